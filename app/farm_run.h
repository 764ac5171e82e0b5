// What the farm's run and its engines share: files read and written whole, the job folder's
// guard, the progress line on the terminal and the texts of the last lines.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/farm.h"
#include "app/farm_plan.h"
#include "base/console.h"

class Interruption;

using FarmClock = std::chrono::steady_clock;

double secondsSince(FarmClock::time_point start);

// A file's whole text ("" when it cannot be read), and a file written whole (false on error).
std::string readWhole(const std::string& path);
bool writeWhole(const std::string& path, const std::string& text);
void removeQuietly(const std::string& path);

// Removes the job folder at the end of the run unless released; with an interruption, the
// folder is struck off its list either way.
class FolderGuard {
 public:
  FolderGuard(std::string path, Interruption* interruption)
      : path_(std::move(path)), interruption_(interruption) {}
  ~FolderGuard();
  FolderGuard(const FolderGuard&) = delete;
  FolderGuard& operator=(const FolderGuard&) = delete;
  void release() { remove_ = false; }

 private:
  std::string path_;
  Interruption* interruption_;
  bool remove_ = true;
};

// Draws the progress line on the terminal, at most five times a second.
class FarmProgress {
 public:
  FarmProgress(Console& console, bool shown, std::size_t total, bool frames)
      : console_(console), shown_(shown), total_(total), frames_(frames) {}
  void update(std::size_t done);
  // Ends the progress line, so that what follows starts a line of its own.
  void finish();
  ~FarmProgress() { finish(); }
  FarmProgress(const FarmProgress&) = delete;
  FarmProgress& operator=(const FarmProgress&) = delete;

 private:
  Console& console_;
  bool shown_;
  std::size_t total_;
  bool frames_;
  std::size_t done_ = static_cast<std::size_t>(-1);
  FarmClock::time_point start_ = FarmClock::now();
  FarmClock::time_point drawn_ = start_;
  bool drawnOnce_ = false;
};

// The pictures as the user named them (`shown`), or as the jobs know them: "poster.png" or
// "4 frames, spin1.png to spin4.png".
std::string picturesText(const FarmJob& job, const std::vector<std::string>& shown = {});
// "8 bands", "1 frame".
std::string unitsText(const FarmJob& job);
// The last line of `text` that says something.
std::string lastLine(const std::string& text);

// The hosts' folder for the job in `folder`, under their home: named as the job's folder, so
// that hosts sharing a home keep their jobs apart.
std::string parallelWorkFolder(const std::string& folder);

// The engines, once the job folder holds the scene, the description, the units and their
// scripts; each returns the exit status.
int renderWithParallel(const FarmRequest& r, const FarmJob& job, const std::string& folder,
                       Console& console);
int submitToSlurm(const FarmRequest& r, const FarmJob& job, const std::string& folder,
                  FolderGuard& guard, Console& console);
