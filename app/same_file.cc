// Two paths compared by the file they lead to.
#include "app/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

// Compares paths by device and inode, so that links to one file match; samePlace also handles
// paths that do not exist yet.
bool isSameFile(const std::string& a, const std::string& b) {
  struct stat left;
  struct stat right;
  return ::stat(a.c_str(), &left) == 0 && ::stat(b.c_str(), &right) == 0 &&
         left.st_dev == right.st_dev && left.st_ino == right.st_ino;
}

bool samePlace(const std::string& a, const std::string& b) {
  std::error_code error;
  if (std::filesystem::equivalent(a, b, error)) return true;
  // Resolves the part of the path that exists and normalizes the rest, so a file still to be
  // written can be compared.
  const std::filesystem::path left = std::filesystem::weakly_canonical(a, error);
  if (error) return false;
  const std::filesystem::path right = std::filesystem::weakly_canonical(b, error);
  return !error && left == right;
}
