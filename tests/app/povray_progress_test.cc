// Tests of reading POV-Ray's console output: phases, progress, frames and failures.
#include "app/povray_progress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// POV-Ray 3.7's output around its progress, as it writes it to standard error.
const char* const kRender =
    "Parser Options\n  Input file: x.pov\n"
    "==== [Parsing...] ==========================================================\n"
    "Parsing 16506K tokens\rParsing 33938K tokens\r\n"
    "Possible Parse Error: assumed_gamma not specified in this POV-Ray 3.7 or later\n"
    "==== [Rendering...] ========================================================\n"
    "Rendered 1024 of 76800 pixels (1%)\rRendered 38400 of 76800 pixels (50%)\r";

}  // namespace

// Feeds console text to PovrayProgress and reads back the phase, token count, traced share, frame
// and failure reasons, which progressLine condenses into one line. The state builds up over the
// calls of feed, so text must arrive in its printed order and each scenario starts with a new
// object. A carriage return ends a progress message just as a newline ends an ordinary line.
TEST(PovrayProgressTest, PhasesAndProgressArriveInPiecesOfAnySize) {
  const std::string text = kRender;
  // One byte at a time splits every line and marker, seven splits them at shifting places, and the
  // full size feeds all at once; the results must not differ.
  for (std::size_t piece : {std::size_t{1}, std::size_t{7}, text.size()}) {
    SCOPED_TRACE(piece);
    PovrayProgress progress;
    EXPECT_EQ(progress.phase(), PovrayProgress::Phase::Starting);
    for (std::size_t at = 0; at < text.size(); at += piece) progress.feed(text.substr(at, piece));
    EXPECT_EQ(progress.phase(), PovrayProgress::Phase::Tracing);
    // The latest count replaces the earlier 16506; counts are not summed.
    EXPECT_EQ(progress.tokens(), 33938);
    EXPECT_DOUBLE_EQ(progress.tracedShare(), 0.5);
    // The text holds "Possible Parse Error", a warning that must not be taken for a failure.
    EXPECT_TRUE(progress.parseError().empty());
    EXPECT_TRUE(progress.lastError().empty());
    EXPECT_FALSE(progress.outOfMemory());
    // Half of ten cells are filled, and 10 seconds spent on 50% leave another 10.
    EXPECT_EQ(progressLine(progress, 10, 10), "[#####.....]  50% traced, 0:10 left");
  }
  PovrayProgress parsing;
  parsing.feed("==== [Parsing...] ====\nParsing 1500K tokens\r");
  EXPECT_EQ(progressLine(parsing, 0, 4), "[....] parsing, 1.5M tokens");
  // The closing message alone sets the share to 1, though no pixel line was ever fed.
  parsing.feed("POV-Ray finished\n");
  EXPECT_EQ(parsing.phase(), PovrayProgress::Phase::Done);
  EXPECT_DOUBLE_EQ(parsing.tracedShare(), 1);
}

TEST(PovrayProgressTest, FramesOfATurntableShareTheBar) {
  PovrayProgress progress;
  progress.feed(
      "Rendering frame 1 of 4\n==== [Rendering...] ====\nRendered 100 of 100 pixels\r"
      "Rendering frame 2 of 4\nParsing 12K tokens\r==== [Rendering...] ====\n"
      "Rendered 50 of 100 pixels\r");
  EXPECT_EQ(progress.frame(), 2);
  EXPECT_EQ(progress.frames(), 4);
  // One whole frame and half of the second, out of four: (1 + 0.5) / 4 = 0.375. That fills 3 of 8
  // cells, and 37.5% is shown cut to 37%.
  EXPECT_DOUBLE_EQ(progress.tracedShare(), 0.375);
  EXPECT_EQ(progressLine(progress, 0, 8), "[###.....] frame 2 of 4,  37% traced");
}

TEST(PovrayProgressTest, TheReasonsOfAFailure) {
  PovrayProgress parse;
  parse.feed(
      "==== [Parsing...] ====\n"
      "File '/tmp/.out.png.part12.pov' line 2: Parse Error: No matching } in 'sphere', End of "
      "File found\n instead\nFatal error in parser: Cannot parse input.\nRender failed\n");
  EXPECT_EQ(parse.parseError(),
            "line 2: Parse Error: No matching } in 'sphere', End of File "
            "found instead");
  EXPECT_EQ(parse.lastError(), "Fatal error in parser: Cannot parse input.");
  EXPECT_FALSE(parse.outOfMemory());

  PovrayProgress memory;
  memory.feed("Parsing 9000K tokens\rFatal error in parser: Out of memory.\n");
  EXPECT_TRUE(memory.outOfMemory());
  EXPECT_EQ(parse.cannot(), "Cannot parse input.");

  // A full disk: POV-Ray's reason between progress lines, and after "what():".
  PovrayProgress full;
  full.feed(
      "Rendered 1024 of 90000 pixels (1%)Cannot access data in file.Rendered 2048 of 90000 "
      "pixels (2%)\rFatal error in renderer: Frontend halted render.\n");
  EXPECT_EQ(full.cannot(), "Cannot access data in file.");
  EXPECT_EQ(full.lastError(), "Fatal error in renderer: Frontend halted render.");
  PovrayProgress aborted;
  aborted.feed(
      "terminate called after throwing an instance of 'pov_base::Exception'\n  what():  Cannot "
      "write PNG data\n");
  EXPECT_EQ(aborted.cannot(), "Cannot write PNG data");

  PovrayProgress allocation;
  allocation.feed("terminate called after throwing an instance of 'std::bad_alloc'\n");
  EXPECT_TRUE(allocation.outOfMemory());
}

// While parsing, with the scene's size, the bar shows the share of the scene parsed, estimated
// from the tokens at kSceneBytesPerToken, and the time that parse has left.
TEST(PovrayProgressTest, ParsingShowsTheShareOfTheSceneAndTheTimeLeft) {
  PovrayProgress progress;
  // 23 MB hold some 10 million tokens.
  progress.setSceneBytes(static_cast<std::uint64_t>(10000000 * kSceneBytesPerToken));
  progress.feed("==== [Parsing...] ====\nParsing 2500K tokens\r");
  EXPECT_DOUBLE_EQ(progress.parsedShare(), 0.25);
  EXPECT_EQ(progressLine(progress, 0, 8, 10), "[##......] parsing 25% of the scene, 0:30 left");
  // More tokens than the estimate: never done before the parse is.
  progress.feed("Parsing 12000K tokens\r");
  EXPECT_DOUBLE_EQ(progress.parsedShare(), 0.99);
  progress.feed("==== [Rendering...] ====\n");
  EXPECT_DOUBLE_EQ(progress.parsedShare(), 1);
  // Without the scene's size: the tokens, as before.
  PovrayProgress unknown;
  unknown.feed("Parsing 1500K tokens\r");
  EXPECT_EQ(progressLine(unknown, 0, 4, 10), "[....] parsing, 1.5M tokens");
}
