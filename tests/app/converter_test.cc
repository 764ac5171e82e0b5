// Tests of the conversion run: the order of its steps, its messages and its exit status.
#include "app/converter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gds/gds_builder.h"
#include "tests/support/captured_console.h"
#include "tests/support/pdk_layouts.h"
#include "tests/support/temp_dir.h"

namespace {

// One complete, shown layer: enough for a run to get past the process file, so that whatever fails
// next comes from a later step.
const char* kProcess =
    "LayerStart: metal1\nLayer: 68\nDatatype: 20\nHeight: 1376\nThickness: 360\nShow: 1\n"
    "LayerEnd\n";

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// Braced initialisers are evaluated from left to right, so the status is asked for before the two
// captured texts are read.
RunResult run(const CommandLine& commandLine) {
  CapturedConsole console;
  Converter converter(commandLine, console);
  return {converter.exitStatus(), console.out(), console.err()};
}

// Compared byte for byte, tabs included. It begins with a line end of its own, which adds to the
// one that reading the process file prints.
const char* kZeroSummary =
    "\nSummary:\n\tPaths:\t\t0\n\tBoundaries:\t0\n\tStrings:\t0\n\tStuctures:\t0\n"
    "\tArrays:\t\t0\n";

}  // namespace

// The cases fail in the order of the run's steps: config file, process file, its layers, then the
// input. Standard output shows how far each one came, since the layer table prints a single line
// end once it has read a process file to its end. It is therefore empty for the first two cases
// and "\n" for the others.
TEST(ConverterTest, RunsThatEndBeforeTheStream) {
  TempDir dir;
  const std::string process = dir.write("process.txt", kProcess);
  // With only a comment line, zero blocks open and zero close, so the table counts as valid but
  // has no layers. That is why this case expects a message other than the one for a file that
  // cannot be opened.
  const std::string empty = dir.write("empty.txt", "# nothing\n");
  const std::string badConfig = dir.write("bad.cfg", "PositionStart\n");
  const std::string scene = dir.path("out.pov");

  struct Case {
    const char* name;
    CommandLine commandLine;
    std::string out;
    std::string err;
  };
  // The command line is filled by position: input, scene, config file, process file, top cell,
  // then two switches left off.
  const std::vector<Case> cases = {
      {"config invalid",
       {dir.path("in.gds"), scene, badConfig, process, {}, false, false},
       "",
       "Invalid config file. There should be equal numbers of PositionStart and PositionEnd "
       "elements! (1 and 0 found respectively)\n"},
      {"process file missing",
       {dir.path("in.gds"), scene, {}, dir.path("none.txt"), {}, false, false},
       "",
       "Unable to open process file \"" + dir.path("none.txt") +
           "\".\nError: Invalid process file\n"},
      {"process file without layers",
       {dir.path("in.gds"), scene, {}, empty, {}, false, false},
       "\n",
       "Error: No layers found in \"" + empty + "\".\n"},
      {"input missing",
       {dir.path("in.gds"), scene, {}, process, {}, false, false},
       "\n",
       "Unable to read " + dir.path("in.gds") + "\n"},
      {"input is a directory",
       {dir.path(""), scene, {}, process, {}, false, false},
       "\n",
       "Unable to read " + dir.path("") + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = run(c.commandLine);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    // All cases share this one path, so a scene left by any of them would show up here.
    EXPECT_FALSE(std::filesystem::exists(scene));
  }
}

TEST(ConverterTest, SceneThatCannotBeOpenedStillClosesWithTheSummary) {
  TempDir dir;
  const std::string process = dir.write("process.txt", kProcess);
  GdsBuilder stream;
  // A library without a single structure: it can be read, so the run gets as far as opening the
  // scene, and every count in the summary stays 0.
  stream.library().endLibrary();
  const std::string input = dir.write(
      "in.gds",
      std::string_view(reinterpret_cast<const char*>(stream.bytes().data()), stream.size()));
  // The folders above the scene do not exist, and the expected error shows that the run does not
  // create them.
  const std::string scene = dir.path("no/such/dir/out.pov");
  RunResult r = run({input, scene, {}, process, {}, false, false});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string("\n") + kZeroSummary);
  EXPECT_EQ(r.err,
            "Error: Unable to write scene file \"" + scene + "\": No such file or directory.\n");
}

// The input is missing in both runs, so both fail, and the error tells which process file was
// read. The one from the config has no layers and stops the run there; the one given directly has
// a layer, so the run goes on to the missing input.
TEST(ConverterTest, ProcessFileChoice) {
  TempDir dir;
  const std::string fromConfig = dir.write("from_config.txt", "# none\n");
  const std::string config =
      dir.write("c.cfg", "GlobalStart\nProcessFile: " + fromConfig + "\nGlobalEnd\n");
  const std::string process = dir.write("process.txt", kProcess);
  const std::string input = dir.path("missing.gds");
  // The config file names the process file...
  RunResult named = run({input, dir.path("o.pov"), config, {}, {}, false, false});
  EXPECT_EQ(named.err, "Error: No layers found in \"" + fromConfig + "\".\n");
  // ...and -p wins over it.
  RunResult overridden = run({input, dir.path("o.pov"), config, process, {}, false, false});
  EXPECT_EQ(overridden.err, "Unable to read " + input + "\n");
}

TEST(ConverterTest, ConvertsARealCell) {
  REQUIRE_LAYOUTS();
  const std::string gds = layoutPath("sky130/sky130_fd_sc_hd__inv_1.gds");
  ASSERT_TRUE(std::filesystem::exists(gds)) << gds;
  TempDir dir;
  const std::string process = std::string(LAYRENDER_SOURCE_DIR) + "/examples/process/sky130.txt";
  const std::string scene = dir.path("inv.pov");
  RunResult r = run({gds, scene, {}, process, {}, false, false});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string text = TempDir::read(scene);
  // A search backwards from position 0 can match only at the very start, so this pins the first
  // line of the scene. The next two checks pin the declaration of the structure and its placement
  // as the last line.
  EXPECT_EQ(text.rfind("#include \"colors.inc\"\n", 0), 0u);
  EXPECT_NE(text.find("#declare str_sky130_fd_sc_hd__inv_1 = union {\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("object { str_sky130_fd_sc_hd__inv_1 }\n"));
  EXPECT_NE(r.out.find("\nSummary:\n\tPaths:\t\t"), std::string::npos);
}

// The layout and the process file are both good here; only the name asked for in the fifth field
// matches no structure. The failure therefore comes from the top cell alone.
TEST(ConverterTest, MissingTopCellWritesNoScene) {
  REQUIRE_LAYOUTS();
  const std::string gds = layoutPath("sky130/sky130_fd_sc_hd__inv_1.gds");
  ASSERT_TRUE(std::filesystem::exists(gds)) << gds;
  TempDir dir;
  const std::string process = std::string(LAYRENDER_SOURCE_DIR) + "/examples/process/sky130.txt";
  const std::string scene = dir.path("inv.pov");
  RunResult r = run({gds, scene, {}, process, std::string("nothere"), false, false});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: Top cell \"nothere\" not found; no instance written.\n");
  // A scene without its top cell is not kept.
  EXPECT_FALSE(std::filesystem::exists(scene));
  // The layout and the process file lie outside this folder, so nothing at all may remain in it,
  // neither the scene nor a file under another name.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path("")));
}
