// A small file system of the test's own: a tmpfs mounted at a folder while the test runs, for
// a full disk or a read-only one. Mounting needs root; without it the test is skipped with the
// reason, or fails in CI.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/pdk_layouts.h"

class SmallDisk {
 public:
  // `bytes` of room at `folder` (made if missing); read-only when `readOnly`.
  SmallDisk(const std::string& folder, std::size_t bytes, bool readOnly = false) : folder_(folder) {
    std::filesystem::create_directories(folder);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    mounted_ = ::geteuid() == 0 && ::mount("tmpfs", folder.c_str(), "tmpfs",
                                           readOnly ? MS_RDONLY : 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  std::string path(const std::string& name) const { return folder_ + "/" + name; }

  // Writes `name` with `contents` (before the disk is filled).
  std::string write(const std::string& name, const std::string& contents) const {
    std::ofstream(path(name), std::ios::binary) << contents;
    return path(name);
  }
  // Fills what room is left with one file of zeros.
  void fill() const {
    std::ofstream out(path("filler"), std::ios::binary);
    const std::string block(4096, '\0');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

#define REQUIRE_MOUNTED(disk)                                                              \
  do {                                                                                     \
    if (!(disk).mounted()) {                                                               \
      if (inCi()) FAIL() << "CI: this test mounts a small tmpfs, which needs root";        \
      GTEST_SKIP() << "this test mounts a small tmpfs, which needs root (run it as root)"; \
    }                                                                                      \
  } while (false)
