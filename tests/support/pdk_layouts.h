// The open-PDK layouts that the developers share beside the project, and the process files
// of the examples that draw them.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

inline const std::string kLayouts = LAYRENDER_SOURCE_DIR "/../shared/gds";
// Debian's python3-gdspy serves the system interpreter; a python3 found first on PATH (a
// pyenv, a virtual environment) may lack it.
inline const char* const kPython = "/usr/bin/python3";

struct Pdk {
  const char* folder;
  const char* processFile;
};
inline const Pdk kSky130{"sky130", LAYRENDER_SOURCE_DIR "/examples/process/sky130.txt"};
inline const Pdk kGf180mcu{"gf180mcu", LAYRENDER_SOURCE_DIR "/examples/process/gf180mcu.txt"};

// The layouts of one PDK, sorted; none when its folder is missing (the callers fail then).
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
