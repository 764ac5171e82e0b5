// The scene file: a new file beside the scene path, renamed over it when the scene is kept.
#include "app/scene_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>

#include "app/interruption.h"

namespace {

// Whether `info` is the file of the program's own standard output or error (as /dev/stdout
// is when the output is redirected to a file): replacing it would cut those off.
bool isConsoleFile(const struct stat& info) {
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat console;
    if (::fstat(fd, &console) == 0 && console.st_dev == info.st_dev &&
        console.st_ino == info.st_ino)
      return true;
  }
  return false;
}

}  // namespace

std::FILE* SceneFile::open(const std::string& path) {
  discard();
  error_ = 0;
  target_ = path;
  struct stat info;
  if (::stat(path.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode) || isConsoleFile(info)) {
      std::FILE* direct = std::fopen(path.c_str(), "w");
      if (!direct) error_ = errno;
      return direct;
    }
    // Through a link, the scene replaces the file it leads to, as writing to it would.
    std::error_code failed;
    const std::filesystem::path resolved = std::filesystem::canonical(path, failed);
    if (!failed) target_ = resolved.string();
  }

  const std::filesystem::path target(target_);
  std::string hidden = ".";  // appended: GCC 12 warns falsely on "." + std::string at -O3
  hidden += target.filename().string();
  hidden += ".";
  const std::string stem = (target.parent_path() / hidden).string();
  std::random_device seed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::uint64_t unique = (std::uint64_t{seed()} << 32) ^ seed();
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(unique));
    std::string name = stem + suffix;
    // 0666 under the umask, as the file would get if it were created at its path.
    int fd = -1;
    const auto create = [&] {
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      return fd >= 0;
    };
    if (interruption_ ? !interruption_->make(name, create) : !create()) {
      if (errno == EEXIST) continue;
      error_ = errno;
      return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "w");
    if (!file) {
      error_ = errno;
      ::close(fd);
      temporary_ = std::move(name);
      discard();
      return nullptr;
    }
    temporary_ = std::move(name);
    return file;
  }
  error_ = EEXIST;
  return nullptr;
}

bool SceneFile::keep() {
  if (temporary_.empty()) return true;
  bool kept = false;
  const auto rename = [&] {
    kept = std::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!kept) {
      error_ = errno;
      ::unlink(temporary_.c_str());
    }
  };
  if (interruption_) {
    interruption_->settle(temporary_, rename);
  } else {
    rename();
  }
  temporary_.clear();
  return kept;
}

void SceneFile::discard() {
  if (temporary_.empty()) return;
  const auto remove = [this] { ::unlink(temporary_.c_str()); };
  if (interruption_) {
    interruption_->settle(temporary_, remove);
  } else {
    remove();
  }
  temporary_.clear();
}
