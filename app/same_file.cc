// Two paths compared by the file they lead to.
#include "app/same_file.h"

#include <sys/stat.h>

bool isSameFile(const std::string& a, const std::string& b) {
  struct stat left;
  struct stat right;
  return ::stat(a.c_str(), &left) == 0 && ::stat(b.c_str(), &right) == 0 &&
         left.st_dev == right.st_dev && left.st_ino == right.st_ino;
}
