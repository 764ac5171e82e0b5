// The one line that says why POV-Ray made no picture: its own reason, the signal that stopped
// it, or what cost the memory it ran out of.
#pragma once

#include <cstdint>
#include <string>

#include "app/povray_progress.h"
#include "app/povray_run.h"

// What POV-Ray holds for one pixel of the picture it renders (measured from 1000x1000 to
// 8000x8000 with POV-Ray 3.7: 17 to 18 bytes a pixel).
inline constexpr std::uint64_t kPixelBytes = 17;

// What a picture's render holds in memory, as known before it starts.
struct RenderCosts {
  int width = 0;
  int height = 0;
  std::uint64_t labels = 0;  // labels as placed that POV-Ray holds as text objects
  std::uint64_t labelBytes = 0;
  std::uint64_t placementBytes = 0;  // the scene's objects as placed, labels left out
  std::uint64_t memory = 0;          // this machine's memory, 0 when unknown
};

// Why POV-Ray, run to write `picture` (beside which it rendered), made no picture, as one
// line: "Error: Unable to write \"o.png\": No space left on device (POV-Ray: Cannot access
// data in file.)", "Error: POV-Ray was stopped by SIGKILL (Killed) ...", the memory it ran out
// of with the largest cost and its option, or its failure with its reason. `sceneKept`: the
// scene stays for a look at its parse error.
std::string renderFailure(const PovrayExit& exit, const PovrayProgress& progress,
                          const RenderCosts& costs, const std::string& picture, bool sceneKept);

// "17.9 GB", "179 MB", "7 KB": a size in units of 1024.
std::string byteText(std::uint64_t bytes);
