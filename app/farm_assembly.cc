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

// Joins the problems into one sentence, with "; " between them and " and " before the last: three
// give "a; b and c". Each must therefore read as a unit's name followed by what is wrong with it.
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
  // Each band read once down to its last row (which checks what it gives), its rows copied;
  // the picture is written only when every band was read.
  std::vector<std::string> problems;
  PngPicture whole;
  for (const FarmUnit& unit : job.units) {
    const std::string path = folder + "/" + unit.file;
    if (!fs::exists(path)) {
      // A bad band does not end the loop, so that one error line can name every unit at fault.
      problems.push_back(unitName(unit) + " is missing");
      continue;
    }
    PngRead band = readPngRows(path, static_cast<std::uint32_t>(unit.lastRow));
    if (!band.ok()) {
      problems.push_back(unitName(unit) + " " + band.error);
      continue;
    }
    const PngPicture& picture = band.picture;
    // Each band's picture must have the full size of the still, not just the band's height; this
    // is why a row has the same index in the band and in the whole.
    if (picture.width != static_cast<std::uint32_t>(job.width) ||
        picture.height != static_cast<std::uint32_t>(job.height)) {
      problems.push_back(unitName(unit) + " is " + std::to_string(picture.width) + " x " +
                         std::to_string(picture.height) + " pixels, not " +
                         std::to_string(job.width) + " x " + std::to_string(job.height));
      continue;
    }
    // The first good band becomes the whole picture, and later bands overwrite their own rows in
    // it. Its pixels must therefore have room for the rows of every band, not only its own.
    if (whole.pixels.empty()) {
      whole = std::move(band.picture);
      continue;
    }
    // The row copy takes its byte count from `whole`, which fits the band only when width,
    // channels and bit depth all agree.
    if (picture.channels != whole.channels || picture.bitDepth != whole.bitDepth) {
      problems.push_back(unitName(unit) + " has other samples than the others");
      continue;
    }
    const std::size_t bytes = whole.rowBytes();
    // Unit rows count from 1 with the last included, picture rows from 0: a band of rows 101 to
    // 200 copies y = 100 to 199.
    for (int row = unit.firstRow - 1; row < unit.lastRow; ++row) {
      const auto y = static_cast<std::uint32_t>(row);
      std::memcpy(whole.row(y).data(), picture.row(y).data(), bytes);
    }
  }
  if (!problems.empty()) return missingLine(problems, job);
  return writePng(job.pictures.front(), whole);
}

std::optional<std::string> assembleFrames(const std::string& folder, const FarmJob& job) {
  const auto width = static_cast<std::uint32_t>(job.width);
  const auto height = static_cast<std::uint32_t>(job.height);
  std::vector<std::string> problems;
  for (const FarmUnit& unit : job.units) {
    const std::string path = folder + "/" + unit.file;
    // Every frame is checked before the first is moved, so a damaged one is normally found while
    // nothing has been touched.
    if (auto problem = wholePngProblem(path, width, height)) {
      problems.push_back(unitName(unit) + " " + (fs::exists(path) ? *problem : "is missing"));
    }
  }
  if (!problems.empty()) return missingLine(problems, job);
  for (std::size_t i = 0; i < job.units.size(); ++i) {
    const std::string from = folder + "/" + job.units[i].file;
    // Frame i belongs to picture i, so units and pictures must have the same order and length.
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
      // Frames before i are already in place; they are removed again so that a failure leaves no
      // partial turntable.
      for (std::size_t j = 0; j < i; ++j) fs::remove(job.pictures[j], error);
      return failure;
    }
  }
  return std::nullopt;
}

}  // namespace

// renderWithParallel comes here with the job it holds in memory, the executable through
// assembleFarmFolder with the job read back from farm.txt.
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
