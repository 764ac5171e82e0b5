// The real open-PDK layouts that the tests read, and the process files of the examples that
// draw them. The one place that knows where the layouts are: the folder the build was
// configured with (the CMake cache variable LAYRENDER_LAYOUTS, which follows the environment
// variable of that name). Without the folder the tests that need it are skipped, except in CI.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

inline const std::string kLayouts = LAYRENDER_LAYOUTS;
// Debian's python3-gdspy serves the system interpreter; a python3 found first on PATH (a
// pyenv, a virtual environment) may lack it.
inline const char* const kPython = "/usr/bin/python3";

struct Pdk {
  const char* folder;
  const char* processFile;
};
inline const Pdk kSky130{"sky130", LAYRENDER_SOURCE_DIR "/examples/process/sky130.txt"};
inline const Pdk kGf180mcu{"gf180mcu", LAYRENDER_SOURCE_DIR "/examples/process/gf180mcu.txt"};
inline const Pdk kIhpSg13g2{"ihp-sg13g2", LAYRENDER_SOURCE_DIR "/examples/process/ihp-sg13g2.txt"};

// The path of one layout, `relativePath` below the layouts folder ("sky130/x.gds").
inline std::string layoutPath(std::string_view relativePath) {
  return (std::filesystem::path(kLayouts) / relativePath).string();
}

// The layouts of one PDK, sorted; none when its folder is missing.
inline std::vector<std::string> layoutsOf(const Pdk& pdk) {
  const std::filesystem::path folder = std::filesystem::path(kLayouts) / pdk.folder;
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().extension() == ".gds") files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Whether the layouts folder holds any layout, in it or in a folder of it.
inline bool haveLayouts() {
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(kLayouts, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (it.depth() > 1) it.disable_recursion_pending();
    if (it->path().extension() == ".gds") return true;
  }
  return false;
}

inline std::string missingLayoutsReason() {
  return "needs the open-PDK layouts, and " + kLayouts +
         " holds none; set LAYRENDER_LAYOUTS to their folder";
}

// CI must never pass by skipping: there a missing folder fails the test.
inline bool inCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

// Opens a test (or a fixture's SetUp) that reads the real layouts: without them the test is
// skipped with the reason, or fails in CI.
#define REQUIRE_LAYOUTS()                                               \
  do {                                                                  \
    if (!haveLayouts()) {                                               \
      if (inCi()) FAIL() << "CI: this test " << missingLayoutsReason(); \
      GTEST_SKIP() << "this test " << missingLayoutsReason();           \
    }                                                                   \
  } while (false)
