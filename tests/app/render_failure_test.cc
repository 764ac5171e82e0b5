// Tests of the line that says why POV-Ray made no picture.
#include "app/render_failure.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace {

// An exit without a signal. started has to be set, since a default PovrayExit counts as a POV-Ray
// that could not be run. The peak is in kilobytes: 179 * 1024 is the 179 MB of the messages.
PovrayExit exited(int status, long peakKilobytes = 179 * 1024) {
  PovrayExit exit;
  exit.started = true;
  exit.status = status;
  exit.peakKilobytes = peakKilobytes;
  return exit;
}

PovrayExit killed(int signal, long peakKilobytes = 179 * 1024) {
  // A process ended by a signal has no exit status, so -1 fills the field.
  PovrayExit exit = exited(-1, peakKilobytes);
  exit.signal = signal;
  return exit;
}

PovrayProgress fed(const std::string& output) {
  PovrayProgress progress;
  progress.feed(output);
  return progress;
}

// 64 bits wide, since a product such as 40 * kGigabyte does not fit in 32.
constexpr std::uint64_t kGigabyte = std::uint64_t{1} << 30;

}  // namespace

TEST(RenderFailureTest, EachCauseInItsOwnWords) {
  RenderCosts small;
  small.width = 1280;
  small.height = 720;
  small.labels = 5;
  small.labelBytes = 7000;
  small.placementBytes = 2 * 1024 * 1024;
  small.memory = 16 * kGigabyte;
  // Each of the three variants makes one cost the largest, and the advice that ends the message
  // follows it: the size here, then the labels, then the placements. 32768 x 32768 is 2^30 pixels,
  // so the 17 GB expected fit 17 bytes a pixel, which also gives 1280 x 720 its 15 MB.
  RenderCosts huge = small;
  huge.width = huge.height = 32768;
  RenderCosts labelled = small;
  labelled.labels = 200000;
  // At 1400 bytes a label, the same as in small, this is 280000000 bytes, or 267 MB of 1024 x 1024
  // bytes.
  labelled.labelBytes = 200000ull * 1400;
  RenderCosts placed = small;
  placed.placementBytes = 40 * kGigabyte;

  struct Case {
    const char* name;
    PovrayExit exit;
    std::string output;
    RenderCosts costs;
    std::string line;
  };
  // POV-Ray's own reason for a failed write comes before the signal that ended it, as the SIGABRT
  // case shows. A kill is linked to memory only from half the machine's upwards: 9 GB of 16
  // qualifies, while 179 MB gets the signal alone.
  const Case cases[] = {
      {"a full disk, POV-Ray's reason passed on", exited(1),
       "Rendered 1024 of 90000 pixels (1%)Cannot access data in file.\n"
       "Fatal error in renderer: Frontend halted render.\n",
       small, "Error: Unable to write \"out/o.png\" (POV-Ray: Cannot access data in file.)"},
      {"a PNG that could not be written", exited(1), "Cannot write PNG data\n", small,
       "Error: Unable to write \"out/o.png\" (POV-Ray: Cannot write PNG data)"},
      {"killed by anyone: the signal, not memory", killed(SIGKILL), "", small,
       "Error: POV-Ray was stopped by SIGKILL (Killed) at 179 MB of memory."},
      {"killed at half the machine's memory", killed(SIGKILL, 9 * 1024 * 1024), "", small,
       "Error: POV-Ray was stopped by SIGKILL (Killed) at 9.0 GB of memory, half this "
       "machine's or more: if memory ran out, the picture takes about 15 MB, the placements "
       "2.0 MB, the 5 labels 6.8 KB: try a smaller --size."},
      {"aborted", killed(SIGABRT), "  what():  Cannot access data in file.\n", small,
       "Error: Unable to write \"out/o.png\" (POV-Ray: Cannot access data in file.)"},
      {"a crash", killed(SIGSEGV), "", small,
       "Error: POV-Ray was stopped by SIGSEGV (Segmentation fault) at 179 MB of memory."},
      {"out of memory at 32768x32768 with 5 labels: the size", exited(1),
       "Fatal error in parser: Out of memory.\n", huge,
       "Error: POV-Ray ran out of memory (peak 179 MB) at 32768x32768; the picture takes about "
       "17 GB, the placements 2.0 MB, the 5 labels 6.8 KB: try a smaller --size."},
      {"out of memory for the labels", exited(1), "Out of memory\n", labelled,
       "Error: POV-Ray ran out of memory (peak 179 MB) at 1280x720; the picture takes about 15 "
       "MB, the placements 2.0 MB, the 200000 labels 267 MB: try --labels off."},
      {"out of memory for the placements", exited(1), "Out of memory\n", placed,
       "Error: POV-Ray ran out of memory (peak 179 MB) at 1280x720; the picture takes about 15 "
       "MB, the placements 40 GB, the 5 labels 6.8 KB: try fewer layers (--hide) or a part of "
       "the layout (--window)."},
      {"a failure with its last error", exited(2), "Fatal error in renderer: Boom.\n", small,
       "Error: POV-Ray failed (exit status 2): Fatal error in renderer: Boom."},
      {"a failure without a word", exited(3), "", small, "Error: POV-Ray failed (exit status 3)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(renderFailure(c.exit, fed(c.output), c.costs, "out/o.png", false), c.line);
  }
  // With started unset, neither the exit status nor the costs enter the message.
  EXPECT_EQ(renderFailure(PovrayExit{}, fed(""), small, "o.png", false),
            "Error: Unable to run POV-Ray.");
}
