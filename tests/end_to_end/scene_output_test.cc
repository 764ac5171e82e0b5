// The scene file through the program: a run never writes over its input, and only a scene that
// holds the top cell or the box takes the place of what was at the scene path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gds/gds_builder.h"
#include "tests/support/shell.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const char* kProcess =
    "LayerStart: metal1\nLayer: 68\nDatatype: 20\nHeight: 1376\nThickness: 360\nShow: 1\n"
    "LayerEnd\n";

const std::string kZeroSummary =
    "\nSummary:\n\tPaths:\t\t0\n\tBoundaries:\t0\n\tStrings:\t0\n\tStuctures:\t0\n"
    "\tArrays:\t\t0\n";

const std::string kOldScene = "// the scene of an earlier run\nobject { str_old }\n";

std::string streamText(const GdsBuilder& stream) {
  return std::string(reinterpret_cast<const char*>(stream.bytes().data()), stream.size());
}

// A small cell of its own: a few metal1 rectangles and a label.
std::string cellLayout() {
  GdsBuilder stream;
  stream.library().structure("inv");
  for (std::int32_t i = 0; i < 40; ++i) {
    stream.boundary(68, 20, rectangle(i * 500, 0, i * 500 + 300, 2720));
  }
  stream.label(68, {150, 100}, "A").endStructure().endLibrary();
  return streamText(stream);
}

class SceneOutputTest : public testing::Test {
 protected:
  SceneOutputTest()
      : layout_(cellLayout()),
        process_(dir_.write("process.txt", kProcess)),
        input_(dir_.write("inv.gds", layout_)) {}

  Shell run(const std::string& arguments) {
    return shell(std::string(LAYRENDER_BINARY) + " " + arguments + " -p " + process_, dir_);
  }

  // The names in the folder, leaving out the captured output of the last run.
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_.path(""))) {
      const std::string name = entry.path().filename().string();
      if (name != "shell.out" && name != "shell.err") found.insert(name);
    }
    return found;
  }

  // The scene and the console of a run into a fresh folder, as a reference.
  struct Reference {
    std::string scene;
    Shell console;
  };
  Reference reference(const std::string& input, const std::string& switches) {
    TempDir fresh;
    const std::string scene = fresh.path("fresh.pov");
    Reference ref{"", shell(std::string(LAYRENDER_BINARY) + " " + input + " " + scene + " -p " +
                                process_ + switches,
                            fresh)};
    ref.scene = TempDir::read(scene);
    return ref;
  }

  TempDir dir_;
  const std::string layout_;
  const std::string process_;
  const std::string input_;
};

}  // namespace

// `layrender out.pov inv.gds`: the old scene is no stream, and a missing first path ends the
// run before the scene; either way the layout stays.
TEST_F(SceneOutputTest, SwappedArgumentsLeaveTheLayout) {
  const std::string scene = dir_.path("out.pov");
  for (const bool oldSceneThere : {true, false}) {
    SCOPED_TRACE(oldSceneThere ? "with a scene at the first path" : "without");
    if (oldSceneThere) {
      ASSERT_EQ(run(input_ + " " + scene).status, 0);
    } else {
      fs::remove(scene);
    }
    const std::string oldScene = TempDir::read(scene);
    const std::set<std::string> before = names();

    const Shell r = run(scene + " " + input_);
    EXPECT_EQ(r.status, 1);
    if (oldSceneThere) {
      EXPECT_EQ(r.out, "\n");
      // The scene's first 24 bytes, as C would spell them.
      EXPECT_EQ(r.err, "Error: \"" + scene +
                           "\" is not a GDS2 stream (it begins with "
                           "\"#include \\\"colors.inc\\\"\\n#i...\").\n");
    } else {
      EXPECT_EQ(r.out, "\n");
      EXPECT_EQ(r.err, "Unable to read " + scene + "\n");
    }
    EXPECT_EQ(TempDir::read(input_), layout_);
    EXPECT_EQ(TempDir::read(scene), oldScene);
    EXPECT_EQ(names(), before);
  }
}

TEST_F(SceneOutputTest, TheInputNamedAsItsScene) {
  fs::create_symlink(input_, dir_.path("link.pov"));
  fs::create_hard_link(input_, dir_.path("hard.pov"));
  const fs::path relative = fs::relative(input_, fs::current_path());
  struct Case {
    const char* name;
    std::string input;
    std::string scene;
  };
  const std::vector<Case> cases = {
      {"the same path", input_, input_},
      {"the same file by another spelling", input_, relative.string()},
      {"a link to the input", input_, dir_.path("link.pov")},
      {"the input through a link", dir_.path("link.pov"), input_},
      {"a hard link", input_, dir_.path("hard.pov")},
  };
  const std::set<std::string> before = names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* switches : {"", " -b"}) {
      const Shell r = run(c.input + " " + c.scene + switches);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "\n" + kZeroSummary);
      EXPECT_EQ(r.err, "Error: The scene file \"" + c.scene + "\" is the input file.\n");
      EXPECT_EQ(TempDir::read(input_), layout_);
      EXPECT_TRUE(fs::is_symlink(dir_.path("link.pov")));
      EXPECT_EQ(names(), before);
    }
  }
}

// A scene path that is a settings file the run reads, by any path to it, is refused as the
// input is: the file stays as it was and the run goes on as when the scene cannot be opened.
TEST_F(SceneOutputTest, TheSettingsFilesNamedAsTheScene) {
  const std::string font = dir_.write("label.ttf", "not really a font");
  const std::string config =
      dir_.write("scene.cfg", "GlobalStart\nFont: " + font + "\nGlobalEnd\n");
  fs::create_symlink(process_, dir_.path("process.pov"));
  struct Case {
    const char* name;
    std::string scene;
    std::string switches;
    const char* file;
  };
  const std::vector<Case> cases = {
      {"the process file", process_, "", "process"},
      {"the process file through a link", dir_.path("process.pov"), "", "process"},
      {"the config file", config, " -c " + config, "config"},
      {"the font file", font, " -c " + config, "font"},
      {"the font file, merged form", font, " -c " + config + " -m", "font"},
  };
  const std::set<std::string> before = names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string kept = TempDir::read(c.scene);
    const Shell r = run(input_ + " " + c.scene + c.switches);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\n" + kZeroSummary);
    EXPECT_EQ(r.err, "Error: The scene file \"" + c.scene + "\" is the " + c.file + " file.\n");
    EXPECT_EQ(TempDir::read(c.scene), kept);
    EXPECT_EQ(names(), before);
  }
}

// A run that writes neither the top cell nor the box keeps its messages and exit status and
// leaves the scene that was there byte for byte, with no file left beside it.
TEST_F(SceneOutputTest, RunsWithoutTheTopCellLeaveTheSceneThatWasThere) {
  const std::string notAStream = dir_.write("text.gds", "not a stream");
  const std::string noStructure =
      dir_.write("empty.gds", streamText(GdsBuilder().library().endLibrary()));
  struct Case {
    const char* name;
    std::string input;
    std::string switches;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"top cell missing", input_, " -t nothere",
       "Error: Top cell \"nothere\" not found; no instance written.\n"},
      {"top cell missing, merged form", input_, " -t nothere -m",
       "Error: Top cell \"nothere\" not found; no instance written.\n"},
      {"no structure in the stream", noStructure, "",
       "Error: No structure found in \"" + noStructure + "\"; no instance written.\n"},
      {"no stream", notAStream, "",
       "Error: \"" + notAStream + "\" is not a GDS2 stream (it begins with \"not a stream\").\n"},
      {"no stream, merged form", notAStream, " -m",
       "Error: \"" + notAStream + "\" is not a GDS2 stream (it begins with \"not a stream\").\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string scene = dir_.write("old.pov", kOldScene);
    ::chmod(scene.c_str(), 0600);
    const std::set<std::string> before = names();
    const Reference today = reference(c.input, c.switches);
    const Shell r = run(c.input + " " + scene + c.switches);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.status, today.console.status);
    EXPECT_EQ(r.out, today.console.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.err, today.console.err);
    EXPECT_EQ(TempDir::read(scene), kOldScene);
    EXPECT_EQ(fs::status(scene).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(names(), before);
  }
}

// A scene that cannot be written whole (here the file size limit stops it at 1 KiB of the
// 6 KiB it needs) is not put in place either.
TEST_F(SceneOutputTest, ASceneNotWrittenWholeLeavesTheOldOne) {
  const std::string scene = dir_.write("old.pov", kOldScene);
  const std::set<std::string> before = names();
  const Shell r = shell("{ trap '' XFSZ; ulimit -f 1; " + std::string(LAYRENDER_BINARY) + " " +
                            input_ + " " + scene + " -p " + LAYRENDER_SOURCE_DIR +
                            "/examples/process/sky130.txt > /dev/null; }",
                        dir_);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: Unable to write scene file \"" + scene + "\": File too large.\n");
  EXPECT_EQ(TempDir::read(scene), kOldScene);
  EXPECT_EQ(names(), before);
}

// On a full disk, the old scene stays whole and the message says why.
TEST_F(SceneOutputTest, AFullDiskLeavesTheOldScene) {
  SmallDisk disk(dir_.path("disk"), 64 * 1024);
  REQUIRE_MOUNTED(disk);
  const std::string scene = disk.write("old.pov", kOldScene);
  disk.fill();
  const Shell r = run(input_ + " " + scene);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "Error: Unable to write scene file \"" + scene + "\": No space left on device.\n");
  EXPECT_EQ(TempDir::read(scene), kOldScene);
  std::set<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(disk.path(""))) {
    left.insert(entry.path().filename().string());
  }
  EXPECT_EQ(left, (std::set<std::string>{"filler", "old.pov"}));
}

// A scene with the top cell or the box takes the place of the old one, complete or from what
// was read before the stream stopped, with the mode a new file gets; through a link, it
// replaces the file the link leads to.
TEST_F(SceneOutputTest, ScenesWithTheTopCellOrTheBoxReplaceTheOldOne) {
  const std::string cut = dir_.write("cut.gds", layout_.substr(0, layout_.size() / 2));
  // The library's header, without a structure or ENDLIB.
  const std::string noStructure = dir_.write("header.gds", streamText(GdsBuilder().library()));
  fs::create_directory(dir_.path("scenes"));
  dir_.write("scenes/target.pov", kOldScene);
  fs::create_symlink(dir_.path("scenes/target.pov"), dir_.path("link.pov"));
  struct Case {
    const char* name;
    std::string input;
    std::string switches;
    int status;
  };
  const std::vector<Case> cases = {
      {"complete", input_, "", 0},
      {"complete, merged form", input_, " -m", 0},
      {"the stream cut", cut, "", 1},
      {"the box", input_, " -b", 0},
      {"the box of a stream cut before its first structure", noStructure, " -b", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reference today = reference(c.input, c.switches);
    ASSERT_FALSE(today.scene.empty());
    // The path named, and the file in its place.
    for (const auto& [named, file] :
         {std::pair{"old.pov", "old.pov"}, std::pair{"link.pov", "scenes/target.pov"}}) {
      const std::string scenePath = dir_.path(named);
      const std::string written = dir_.write(file, kOldScene);
      ::chmod(written.c_str(), 0600);
      const std::set<std::string> before = names();
      const Shell r = shell("umask 027; " + std::string(LAYRENDER_BINARY) + " " + c.input + " " +
                                scenePath + " -p " + process_ + c.switches,
                            dir_);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(r.out, today.console.out);
      EXPECT_EQ(r.err, today.console.err);
      EXPECT_EQ(TempDir::read(written), today.scene);
      EXPECT_EQ(fs::status(written).permissions(),
                fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
      EXPECT_TRUE(fs::is_symlink(dir_.path("link.pov")));
      EXPECT_EQ(names(), before);
      EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path("scenes")), {}), 1);
    }
  }
}

// Where no new file can be made beside the scene path, the run says as it did when the scene
// could not be opened, with the system's reason. A folder that does not exist, or a file in
// place of the folder, cannot be written even by root.
TEST_F(SceneOutputTest, AFolderThatCannotBeWritten) {
  const std::pair<std::string, const char*> cases[] = {
      {dir_.path("no/such/folder/out.pov"), "No such file or directory"},
      {input_ + "/out.pov", "Not a directory"},
      {dir_.path(""), "Is a directory"}};
  for (const auto& [scene, reason] : cases) {
    SCOPED_TRACE(scene);
    const std::set<std::string> before = names();
    const Shell r = run(input_ + " " + scene);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\n" + kZeroSummary);
    EXPECT_EQ(r.err, "Error: Unable to write scene file \"" + scene + "\": " + reason + ".\n");
    EXPECT_EQ(names(), before);
    EXPECT_EQ(TempDir::read(input_), layout_);
  }
}

// A FIFO and the program's own standard output are written directly, as they always were.
TEST_F(SceneOutputTest, AFifoAndStandardOutputAreWrittenDirectly) {
  const Reference today = reference(input_, "");
  const std::string fifo = dir_.path("scene.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::set<std::string> before = names();
  // The reader runs beside the program; both give up after a while rather than hang.
  const Shell r = shell("{ timeout 20 cat " + fifo + " > " + dir_.path("got.pov") +
                            " & timeout 20 " + LAYRENDER_BINARY + " " + input_ + " " + fifo +
                            " -p " + process_ + "; status=$?; wait; exit $status; }",
                        dir_);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, today.console.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(TempDir::read(dir_.path("got.pov")), today.scene);
  EXPECT_TRUE(fs::is_fifo(fifo));
  fs::remove(dir_.path("got.pov"));
  EXPECT_EQ(names(), before);

  // Standard output as a pipe, and as a file in this folder: the scene and the summary both
  // reach the pipe; the file, opened twice, gets whichever writes last at each offset, as
  // before; nothing is left beside it.
  const std::string toStandardOutput =
      std::string(LAYRENDER_BINARY) + " " + input_ + " /dev/stdout -p " + process_;
  const Shell piped = shell("{ " + toStandardOutput + " | cat; }", dir_);
  EXPECT_EQ(piped.status, 0);
  EXPECT_NE(piped.out.find(today.scene), std::string::npos);
  EXPECT_NE(piped.out.find("\nSummary:\n"), std::string::npos);
  const Shell redirected = shell(toStandardOutput, dir_);
  EXPECT_EQ(redirected.status, 0);
  EXPECT_NE(redirected.out.find("\nSummary:\n"), std::string::npos);
  EXPECT_EQ(names(), before);
}
