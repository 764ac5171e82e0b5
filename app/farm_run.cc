// The farm's shared pieces: whole files, the folder's guard, the progress line, the texts.
#include "app/farm_run.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/interruption.h"

namespace fs = std::filesystem;

// Holds the small helpers around a farm run: elapsed time, files read and written in one go,
// removal of the job folder, the progress line and short texts for messages. The guard does its
// work in its destructor, through the interruption when there is one. The progress line is redrawn
// in place by update until finish ends it, and its wording comes from a function that keeps no
// state.
double secondsSince(FarmClock::time_point start) {
  return std::chrono::duration<double>(FarmClock::now() - start).count();
}

std::string readWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool writeWhole(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  // Closing writes out what is still buffered, so an error there, such as a full disk, shows in
  // the check that follows.
  file.close();
  return !file.fail();
}

void removeQuietly(const std::string& path) {
  // The error code keeps file system errors from being thrown, which matters as the guard's
  // destructor calls this.
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

FolderGuard::~FolderGuard() {
  if (path_.empty()) return;
  // After release() this does nothing, but the interruption is still called with the path.
  const auto settle = [this] {
    if (remove_) removeQuietly(path_);
  };
  if (interruption_) {
    interruption_->settle(path_, settle);
  } else {
    settle();
  }
}

void FarmProgress::update(std::size_t done) {
  if (!shown_) return;
  const FarmClock::time_point now = FarmClock::now();
  // A new count is drawn at once, an unchanged one after 200 ms. `done_` starts at the largest
  // value, so the first call draws.
  if (done == done_ && now - drawn_ < std::chrono::milliseconds(200)) return;
  done_ = done;
  drawn_ = now;
  // The escape sequence clears what a longer line before has left on the right.
  console_.errf("\r%s\x1b[K",
                farmProgressLine(done, total_, frames_, secondsSince(start_)).c_str());
  console_.flush();
  drawnOnce_ = true;
}

void FarmProgress::finish() {
  if (drawnOnce_) console_.err("\n");
  // The destructor calls finish again, and this keeps it from adding a second line break.
  drawnOnce_ = false;
}

std::string farmProgressLine(std::size_t done, std::size_t total, bool frames, double seconds) {
  std::string line = std::to_string(done) + " of " + std::to_string(total) +
                     (frames ? " frames" : " bands") + " done";
  if (done == total) return line;
  if (done == 0) return line + ", time left not known yet";
  // The mean time per finished unit is applied to the rest: 2 of 8 done in 50 s gives 25 s each
  // and "2 min 30 s left". The returns above keep a count of 0 from being divided by.
  const double left = seconds / static_cast<double>(done) * static_cast<double>(total - done);
  const long whole = std::lround(left);
  char text[64];
  if (whole >= 60) {
    std::snprintf(text, sizeof text, ", %ld min %ld s left", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, ", %ld s left", whole);
  }
  return line + text;
}

std::string picturesText(const FarmJob& job, const std::vector<std::string>& shown) {
  // The list chosen must not be empty, as its first entry is read.
  const std::vector<std::string>& pictures = shown.empty() ? job.pictures : shown;
  return job.frames ? std::to_string(pictures.size()) + " frames, " + pictures.front() + " to " +
                          pictures.back()
                    : pictures.front();
}

std::string unitsText(const FarmJob& job) {
  const std::size_t n = job.units.size();
  return std::to_string(n) +
         (job.frames ? (n == 1 ? " frame" : " frames") : (n == 1 ? " band" : " bands"));
}

std::string lastLine(const std::string& text) {
  // Blank lines at the end are skipped: "start\nfailed\n\n" gives "failed".
  std::size_t end = text.find_last_not_of("\r\n \t");
  if (end == std::string::npos) return {};
  const std::size_t start = text.find_last_of('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end + 1 - (start == std::string::npos ? 0 : start + 1));
}

std::string parallelWorkFolder(const std::string& folder) {
  // The path must not end in a slash, since its file name would then be empty.
  return ".layrender-farm/" + fs::path(folder).filename().string();
}
