// Bands put together row by row, frames moved into place, every unit checked first.
#include "app/farm_assembly.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "app/picture_files.h"
#include "app/png_file.h"

namespace fs = std::filesystem;

namespace {

std::string missingLine(const std::vector<std::string>& problems, const FarmJob& job) {
  std::string text = "Error: The farm's ";
  for (std::size_t i = 0; i < problems.size(); ++i) {
    if (i > 0) text += i + 1 == problems.size() ? " and " : "; ";
    text += problems[i];
  }
  return text + "; nothing written at " +
         (job.frames ? job.pictures.front() + " to " + job.pictures.back() : job.pictures.front()) +
         ".";
}

std::optional<std::string> assembleBands(const std::string& folder, const FarmJob& job) {
  const auto width = static_cast<std::uint32_t>(job.width);
  const auto height = static_cast<std::uint32_t>(job.height);
  std::vector<std::string> problems;
  for (const FarmUnit& unit : job.units) {
    const std::string path = folder + "/" + unit.file;
    if (auto problem = wholePngProblem(path, width, height)) {
      problems.push_back(unitName(unit) + " " + (fs::exists(path) ? *problem : "is missing"));
    }
  }
  if (!problems.empty()) return missingLine(problems, job);
  PngPicture whole;
  for (const FarmUnit& unit : job.units) {
    PngRead band = readPng(folder + "/" + unit.file);
    if (!band.ok()) return missingLine({unitName(unit) + " " + band.error}, job);
    if (unit.number == 1) {
      whole = std::move(band.picture);
      continue;
    }
    if (band.picture.channels != whole.channels || band.picture.bitDepth != whole.bitDepth) {
      return missingLine({unitName(unit) + " has other samples than band 1"}, job);
    }
    const std::size_t bytes = whole.rowBytes();
    for (int row = unit.firstRow - 1; row < unit.lastRow; ++row) {
      const auto y = static_cast<std::uint32_t>(row);
      std::memcpy(whole.row(y).data(), band.picture.row(y).data(), bytes);
    }
  }
  return writePng(job.pictures.front(), whole);
}

std::optional<std::string> assembleFrames(const std::string& folder, const FarmJob& job) {
  const auto width = static_cast<std::uint32_t>(job.width);
  const auto height = static_cast<std::uint32_t>(job.height);
  std::vector<std::string> problems;
  for (const FarmUnit& unit : job.units) {
    const std::string path = folder + "/" + unit.file;
    if (auto problem = wholePngProblem(path, width, height)) {
      problems.push_back(unitName(unit) + " " + (fs::exists(path) ? *problem : "is missing"));
    }
  }
  if (!problems.empty()) return missingLine(problems, job);
  for (std::size_t i = 0; i < job.units.size(); ++i) {
    const std::string from = folder + "/" + job.units[i].file;
    const std::string& to = job.pictures[i];
    std::error_code error;
    fs::rename(from, to, error);
    std::optional<std::string> failure;
    if (error) {
      // Another file system: written beside the frame's path and renamed over it.
      PngRead frame = readPng(from);
      failure = frame.ok() ? writePng(to, frame.picture)
                           : std::optional<std::string>(
                                 missingLine({unitName(job.units[i]) + " " + frame.error}, job));
    }
    if (failure) {
      for (std::size_t j = 0; j < i; ++j) fs::remove(job.pictures[j], error);
      return failure;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> assembleFarmJob(const std::string& folder, const FarmJob& job) {
  return job.frames ? assembleFrames(folder, job) : assembleBands(folder, job);
}

std::optional<std::string> assembleFarmFolder(const std::string& folder) {
  const std::string path = folder + "/farm.txt";
  std::ifstream file(path, std::ios::binary);
  if (!file) return "Error: Unable to read \"" + path + "\": " + std::strerror(errno) + ".";
  std::ostringstream text;
  text << file.rdbuf();
  std::string error;
  const std::optional<FarmJob> job = readJobDescription(text.str(), error);
  if (!job) return "Error: \"" + path + "\" " + error + ".";
  return assembleFarmJob(folder, *job);
}
