// Signals to a run of either program: POV-Ray stopped with its whole process group, no file of
// the run left behind, the picture and the scene as they were, one line and the signal's
// exit status; and no POV-Ray outlives a caller killed outright.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gds/gds_builder.h"
#include "tests/support/child_run.h"
#include "tests/support/instrumented.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const char* kProcess =
    "LayerStart: metal1\nLayer: 68\nDatatype: 20\nHeight: 1376\nThickness: 360\nShow: 1\n"
    "LayerEnd\n";

struct Interrupt {
  int signal;
  int status;
};
constexpr Interrupt kInterrupts[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};

// The hidden files and folders of `dir`: whatever a run made there for itself.
std::vector<std::string> hiddenIn(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path(""))) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".")) names.push_back(name);
  }
  return names;
}

// Enough boundaries that the verbose trace overfills a pipe: the run waits for a reader with
// its scene half written.
std::string manyBoundaries(const TempDir& dir) {
  GdsBuilder gds;
  gds.library().structure("top");
  for (std::int32_t i = 0; i < 4000; ++i) {
    gds.boundary(68, 20, rectangle(i * 500, 0, i * 500 + 300, 2720));
  }
  gds.endStructure().endLibrary();
  return dir.write("in.gds", gds.span());
}

}  // namespace

TEST(InterruptionTest, ASignalDuringTheConversionLeavesTheSceneAsItWas) {
  TempDir dir;
  const std::string input = manyBoundaries(dir);
  const std::string process = dir.write("process.txt", kProcess);
  const std::string scene = dir.write("out.pov", "// the scene of an earlier run\n");
  for (const Interrupt& interrupt : kInterrupts) {
    SCOPED_TRACE(interrupt.signal);
    ChildRun run({LAYRENDER_BINARY, input, scene, "-p", process, "-v"}, dir.path("err.txt"), true);
    // The scene is in the making once its new file is there; the full pipe holds the run.
    ASSERT_TRUE(ChildRun::until([&] { return !hiddenIn(dir).empty(); }, 30));
    ASSERT_FALSE(run.wait(0.05)) << run.err();
    run.signal(interrupt.signal);
    EXPECT_EQ(run.wait(30), interrupt.status);
    EXPECT_EQ(run.err(), "Interrupted; nothing written.\n");
    EXPECT_EQ(TempDir::read(scene), "// the scene of an earlier run\n");
    EXPECT_TRUE(hiddenIn(dir).empty());
  }
}

namespace {

// A square on sky130's met1, rendered long enough at its best quality on one thread for the
// test to stop it midway.
std::string square(const TempDir& dir) {
  GdsBuilder gds;
  gds.library().structure("top");
  gds.boundary(68, 20, rectangle(0, 0, 10000, 10000));
  gds.endStructure().endLibrary();
  return dir.write("in.gds", gds.span());
}

// Whether POV-Ray's state file is anywhere under `dir`: it is tracing.
bool tracing(const TempDir& dir) {
  std::error_code error;
  for (fs::recursive_directory_iterator it(dir.path(""), error), end; it != end;
       it.increment(error)) {
    if (error) return false;
    if (it->path().extension() == ".pov-state") return true;
  }
  return false;
}

// A small picture that stands at OUT before the run.
const std::string kOldPicture = std::string("\x89PNG\r\n\x1a\n", 8) + "an earlier picture";

std::vector<std::string> renderCommand(const std::string& input, const std::string& out) {
  return {LAYRENDER_PICTURE_BINARY,
          input,
          out,
          "--pdk",
          "sky130",
          "--size",
          "2400x1800",
          "--quality",
          "best",
          "--threads",
          "1"};
}

}  // namespace

TEST(InterruptionTest, ASignalDuringTheRenderStopsPovrayAndLeavesThePictureAsItWas) {
  TempDir dir;
  const std::string input = square(dir);
  const std::string out = dir.write("out.png", kOldPicture);
  for (const Interrupt& interrupt : kInterrupts) {
    SCOPED_TRACE(interrupt.signal);
    ChildRun run(renderCommand(input, out), dir.path("err.txt"), false);
    ASSERT_TRUE(ChildRun::until([&] { return tracing(dir); }, 60)) << run.err();
    const std::vector<pid_t> povray = ChildRun::childrenOf(run.pid());
    ASSERT_EQ(povray.size(), 1u);
    run.signal(interrupt.signal);
    EXPECT_EQ(run.wait(30), interrupt.status) << run.err();
    EXPECT_EQ(run.err(), "Interrupted; nothing written.\n");
    // POV-Ray led a group of its own, and nothing of it is left.
    EXPECT_TRUE(ChildRun::until([&] { return !ChildRun::groupAlive(povray[0]); }, 5));
    EXPECT_EQ(TempDir::read(out), kOldPicture);
    EXPECT_TRUE(hiddenIn(dir).empty());
    EXPECT_FALSE(tracing(dir));
  }
}

// Killed outright, the caller cleans up nothing, but POV-Ray dies with it.
TEST(InterruptionTest, NoPovrayOutlivesItsCaller) {
  TempDir dir;
  const std::string input = square(dir);
  ChildRun run(renderCommand(input, dir.path("out.png")), dir.path("err.txt"), false);
  ASSERT_TRUE(ChildRun::until([&] { return tracing(dir); }, 60)) << run.err();
  const std::vector<pid_t> povray = ChildRun::childrenOf(run.pid());
  ASSERT_EQ(povray.size(), 1u);
  run.signal(SIGKILL);
  EXPECT_EQ(run.wait(30), -SIGKILL);
  EXPECT_TRUE(ChildRun::until([&] { return !ChildRun::groupAlive(povray[0]); }, 5));
}

// During the picture's conversion (a layout large enough that it takes a while): the render
// folder and the kept scene in the making go, the old scene and picture stay.
TEST(InterruptionTest, ASignalDuringThePicturesConversionLeavesNoSceneInTheMaking) {
  TempDir dir;
  GdsBuilder gds;
  gds.library().structure("top");
  for (std::int32_t i = 0; i < 200000; ++i) {
    const std::int32_t x = (i % 1000) * 1000, y = (i / 1000) * 1000;
    gds.boundary(68, 20, rectangle(x, y, x + 700, y + 700));
  }
  gds.endStructure().endLibrary();
  const std::string input = dir.write("in.gds", gds.span());
  const std::string out = dir.write("out.png", kOldPicture);
  const std::string scene = dir.write("kept.pov", "// an earlier scene\n");
  ChildRun run({LAYRENDER_PICTURE_BINARY, input, out, "--pdk", "sky130", "--size", "64x48",
                "--keep-scene", scene},
               dir.path("err.txt"), false);
  // The render folder and the kept scene's new file are made as the conversion starts.
  ASSERT_TRUE(ChildRun::until([&] { return hiddenIn(dir).size() >= 2; }, 60)) << run.err();
  run.signal(SIGTERM);
  EXPECT_EQ(run.wait(30), 143) << run.err();
  EXPECT_TRUE(run.err().ends_with("Interrupted; nothing written.\n")) << run.err();
  EXPECT_EQ(TempDir::read(out), kOldPicture);
  EXPECT_EQ(TempDir::read(scene), "// an earlier scene\n");
  EXPECT_TRUE(hiddenIn(dir).empty());
}
