// The render's failure put in words, the costs of memory compared.
#include "app/render_failure.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

// Words the one-line reason why a render gave no picture, from POV-Ray's exit, what its output
// told and the estimated memory costs. renderFailure tests the causes from the most specific to
// the most general and returns at the first that holds: not started, out of memory, parse error,
// failed write, signal, exit status. Their order matters, since several can be true of one run.
bool mentions(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

// Whether POV-Ray's reason is about a file it could not write: its picture or its state file.
bool isWriteReason(const std::string& reason) {
  // Case-sensitive fragments of POV-Ray's messages: "Cannot access data in file." matches by its
  // third test.
  return mentions(reason, "write") || mentions(reason, "Cannot create") ||
         mentions(reason, "access data in file") || mentions(reason, "output file");
}

// Whether the file system of `picture`'s folder has no room left, which POV-Ray does not say.
bool folderIsFull(const std::string& picture) {
  std::string folder = std::filesystem::path(picture).parent_path().string();
  // A bare file name has no parent path, and its folder is the current one.
  if (folder.empty()) folder = ".";
  struct statvfs info {};
  // f_bavail counts the blocks open to ordinary users, so a disk with nothing but reserved blocks
  // left counts as full.
  return ::statvfs(folder.c_str(), &info) == 0 && info.f_bavail == 0;
}

std::string peakText(const PovrayExit& exit) {
  return byteText(static_cast<std::uint64_t>(exit.peakKilobytes) * 1024);
}

// The costs compared, and the option for the largest: "the picture takes about 17.1 GB, the
// placements 2.0 MB, the labels 7.0 KB: try a smaller --size".
std::string memoryAdvice(const RenderCosts& costs) {
  // Sizes below zero count as 0, and the product is formed in 64 bits: 8000 x 8000 x 17 is
  // 1,088,000,000 bytes, shown as 1.0 GB.
  const std::uint64_t picture = std::uint64_t(costs.width > 0 ? costs.width : 0) *
                                std::uint64_t(costs.height > 0 ? costs.height : 0) * kPixelBytes;
  std::string text = "the picture takes about " + byteText(picture) + ", the placements " +
                     byteText(costs.placementBytes);
  if (costs.labels > 0) {
    text += ", the " + std::to_string(costs.labels) + " labels " + byteText(costs.labelBytes);
  }
  // A tie goes to the picture; labels must cost strictly more than placements to be blamed.
  if (picture >= costs.placementBytes && picture >= costs.labelBytes) {
    return text + ": try a smaller --size";
  }
  if (costs.labelBytes > costs.placementBytes) return text + ": try --labels off";
  return text + ": try fewer layers (--hide) or a part of the layout (--window)";
}

std::string signalName(int signal) {
  // The abbreviation comes without its prefix, KILL for SIGKILL, and is null for an unknown
  // signal, which is then shown by number.
  const char* abbreviation = sigabbrev_np(signal);
  const char* description = strsignal(signal);
  std::string text = abbreviation ? "SIG" + std::string(abbreviation) : std::to_string(signal);
  if (description) text += " (" + std::string(description) + ")";
  return text;
}

}  // namespace

std::string byteText(std::uint64_t bytes) {
  const char* units[] = {"bytes", "KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  int unit = 0;
  // Stops at TB, the last of the five units. Values below 10 keep one decimal: 1536 bytes give
  // "1.5 KB", 20480 give "20 KB".
  while (value >= 1024 && unit < 4) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  if (unit == 0) {
    std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  } else {
    std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, units[unit]);
  }
  return text;
}

std::string renderFailure(const PovrayExit& exit, const PovrayProgress& progress,
                          const RenderCosts& costs, const std::string& picture, bool sceneKept) {
  if (!exit.started) return "Error: Unable to run POV-Ray.";
  const std::string size = std::to_string(costs.width) + "x" + std::to_string(costs.height);
  if (progress.outOfMemory()) {
    return "Error: POV-Ray ran out of memory (peak " + peakText(exit) + ") at " + size + "; " +
           memoryAdvice(costs) + ".";
  }
  if (!progress.parseError().empty()) {
    return "Error: POV-Ray could not parse the scene, " + progress.parseError() +
           (sceneKept ? "" : " (--keep-scene FILE keeps the scene)");
  }
  // A reason that is not about writing falls through, to be quoted with the signal or the exit
  // status.
  if (!progress.cannot().empty() && isWriteReason(progress.cannot())) {
    return "Error: Unable to write \"" + picture + "\"" +
           (folderIsFull(picture) ? std::string(": ") + std::strerror(ENOSPC) : "") +
           " (POV-Ray: " + progress.cannot() + ")";
  }
  if (exit.signal != 0) {
    std::string text = "Error: POV-Ray was stopped by " + signalName(exit.signal) + " at " +
                       peakText(exit) + " of memory";
    // The system's out-of-memory killer sends SIGKILL; so may anyone else.
    if (exit.signal == SIGKILL && costs.memory > 0 &&
        static_cast<std::uint64_t>(exit.peakKilobytes) * 1024 >= costs.memory / 2) {
      return text + ", half this machine's or more: if memory ran out, " + memoryAdvice(costs) +
             ".";
    }
    return text + (progress.cannot().empty() ? "." : ": " + progress.cannot());
  }
  const std::string reason = !progress.cannot().empty() ? progress.cannot() : progress.lastError();
  return "Error: POV-Ray failed (exit status " + std::to_string(exit.status) + ")" +
         (reason.empty() ? "." : ": " + reason);
}
