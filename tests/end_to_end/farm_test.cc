// End-to-end tests of layrender-picture --farm with the real engines on small pictures: GNU
// parallel here and over ssh to hosts made as network namespaces (one of them failing a unit
// once), a one-node Slurm cluster, and the job folder of --farm script. Each assembled picture
// has exactly the pixels of a single render, each frame those of the single run's frame.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <string>
#include <vector>

#include "app/png_file.h"
#include "gds/gds_builder.h"
#include "tests/support/pdk_layouts.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The built program under test, whose path comes in as a macro of the build. The tests run it
// through a shell command line and judge it by exit status, output text and the files it leaves,
// so paths are pasted unquoted and must hold no spaces.
const std::string kPicture = LAYRENDER_PICTURE_BINARY;
const std::string kSupport = std::string(LAYRENDER_SOURCE_DIR) + "/tests/support/";

// A few squares of sky130's metals, overlapping, and a via: a picture with edges everywhere.
std::string layout(const TempDir& dir) {
  GdsBuilder gds;
  gds.library().structure("top");
  // The two layers run as crossing staircases: the 68/20 shapes climb from (0, 0) to (3500, 1500)
  // while the 69/20 ones descend from (300, 4000) to (2800, 1000). Their edges therefore fall on
  // many rows, and a band put in the wrong place or rendered with another view changes pixels.
  for (int i = 0; i < 6; ++i) {
    gds.boundary(68, 20, rectangle(i * 700, i * 300, i * 700 + 2500, i * 300 + 1800));
    gds.boundary(69, 20, rectangle(i * 500 + 300, 4000 - i * 600, i * 500 + 1300, 5200 - i * 600));
  }
  // The via lies wholly inside the first 68/20 shape, which spans (0, 0) to (2500, 1800).
  gds.boundary(68, 44, rectangle(1000, 1000, 1400, 1400));
  gds.endStructure().endLibrary();
  return dir.write("farm.gds", gds.span());
}

// The decoded pixels of a PNG, empty when it is none.
std::vector<std::uint8_t> pixels(const std::string& path) {
  const PngRead read = readPng(path);
  // This check matters beyond its message: two unreadable pictures would both give an empty vector
  // and compare equal, so without it a comparison of two broken files would pass. It is an EXPECT
  // because ASSERT returns no value and cannot stand in a function that returns one.
  EXPECT_TRUE(read.ok()) << path << " " << read.error;
  return read.picture.pixels;
}

// The names in `folder` other than `kept`: what a run leaves behind.
std::vector<std::string> leftIn(const std::string& folder, const std::vector<std::string>& kept) {
  std::vector<std::string> left;
  // The iterator throws when the folder does not exist, so the tests create it before they run the
  // program. It does not descend into subfolders, but it does name them and hidden entries, so a
  // job folder or a dot file counts as left behind. An empty `kept` asks for a completely empty
  // folder.
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(kept.begin(), kept.end(), name) == kept.end()) left.push_back(name);
  }
  return left;
}

// Shared by the single renders and the farm runs that are compared with them, since pixels can
// only match when size, layers and labels agree. The leading space lets it follow a path directly;
// the 136 rows also decide the band limits that the failure tests name.
const char* const kView = " --pdk sky130 --size 96x136 --labels off";

// The single render of the layout, to compare the farm's pictures with.
std::string single(const TempDir& dir, const std::string& gds, const std::string& extra) {
  // The reference goes to a folder of its own, so that the leftover checks on "out" never see it.
  // With --turntable in `extra`, the frames are single1.png, single2.png and so on beside this
  // path, and the returned name is then not the one to compare. `extra` must begin with a space.
  const std::string out = dir.path("single/single.png");
  fs::create_directories(dir.path("single"));
  const Shell run = shell(kPicture + " " + gds + " " + out + kView + " --threads 2" + extra, dir);
  EXPECT_EQ(run.status, 0) << run.err;
  return out;
}

// A POV-Ray in `folder` that fails every unit whose arguments hold `failing` (once only when
// `once`, then renders as the real one), for the farm's PATH.
void failingPovray(const TempDir& dir, const std::string& folder, const std::string& failing,
                   bool once) {
  // The script pads its arguments with spaces and looks for `failing` between spaces, so +SR33
  // matches only as a whole argument and not within +SR330. For `once`, mkdir serves as an atomic
  // test and mark: it succeeds for the first matching call alone, which exits with 1, while later
  // ones find the folder and go on to the real program. Without `once`, each matching call exits
  // with 3. The final exec passes on the arguments and the exit status unchanged.
  fs::create_directories(folder);
  dir.write(folder + "/povray",
            "#!/bin/sh\n"
            "case \" $* \" in *\" " +
                failing + " \"*)\n" +
                (once ? "  if mkdir " + folder +
                            "/failed-once 2>/dev/null; then\n"
                            "    echo 'stand-in: failing once' >&2; exit 1\n  fi ;;\n"
                      : "  echo 'stand-in: failing' >&2; exit 3 ;;\n") +
                "esac\nexec /usr/bin/povray \"$@\"\n");
  // The shell passes over a file in PATH that is not executable, and the real POV-Ray would then
  // run instead.
  fs::permissions(folder + "/povray", fs::perms::owner_all);
}

// Skips a test whose engine cannot start here (exit 77 of the support scripts), or fails it
// in CI, which never passes by skipping.
#define REQUIRE_STARTED(run)                                                        \
  do {                                                                              \
    if ((run).status == 77) {                                                       \
      if (inCi()) FAIL() << "CI: this test cannot start its engine: " << (run).err; \
      GTEST_SKIP() << "this test cannot start its engine here: " << (run).err;      \
    }                                                                               \
    ASSERT_EQ((run).status, 0) << (run).err;                                        \
  } while (false)

// A macro and not a function, because FAIL and GTEST_SKIP work by returning: from a helper they
// would leave only the helper, and the test would run on without the program. The do-while makes
// it a single statement. It looks in /usr/bin alone, so a program installed elsewhere counts as
// missing.
#define REQUIRE_PROGRAM(name)                                                     \
  do {                                                                            \
    if (!fs::exists(std::string("/usr/bin/") + (name))) {                         \
      if (inCi()) FAIL() << "CI: this test needs " << (name);                     \
      GTEST_SKIP() << "this test needs " << (name) << ", which is not installed"; \
    }                                                                             \
  } while (false)

TEST(Farm, ParallelHereGivesTheSingleRendersPixels) {
  REQUIRE_PROGRAM("parallel");
  const TempDir dir;
  const std::string gds = layout(dir);
  const std::string reference = single(dir, gds, "");
  fs::create_directories(dir.path("out"));
  // Four bands of one picture, each rendered with one thread, against a single render with two
  // threads: equality needs the result to depend neither on the split nor on the thread count.
  const Shell still = shell(kPicture + " " + gds + " " + dir.path("out/still.png") + kView +
                                " --threads 1 --farm parallel --bands 4",
                            dir);
  ASSERT_EQ(still.status, 0) << still.err;
  // rfind with position 0 tests for a prefix. The text after "in " is left out of the comparison
  // because the time differs between runs.
  EXPECT_EQ(still.out.rfind("Wrote " + dir.path("out/still.png") +
                                ": 96x136, 4 bands rendered by GNU parallel in ",
                            0),
            0u)
      << still.out;
  EXPECT_EQ(pixels(dir.path("out/still.png")), pixels(reference));
  EXPECT_EQ(leftIn(dir.path("out"), {"still.png"}), std::vector<std::string>());

  // This call is made for the files it writes, single1.png to single3.png. The path it returns has
  // no frame number and is not used.
  const std::string spin = single(dir, gds, " --turntable 3");
  // No --bands here: with a turntable the units of work are whole frames.
  const Shell frames = shell(kPicture + " " + gds + " " + dir.path("out/spin.png") + kView +
                                 " --threads 1 --turntable 3 --farm parallel",
                             dir);
  ASSERT_EQ(frames.status, 0) << frames.err;
  for (int f = 1; f <= 3; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(pixels(dir.path("out/spin" + std::to_string(f) + ".png")),
              pixels(dir.path("single/single" + std::to_string(f) + ".png")));
  }
  (void)spin;
  // still.png is from the first half of this test, which shares the folder, so it has to be among
  // the names allowed.
  EXPECT_EQ(leftIn(dir.path("out"), {"still.png", "spin1.png", "spin2.png", "spin3.png"}),
            std::vector<std::string>());
}

TEST(Farm, ATurntablesVideoIsMadeOfTheFarmsFrames) {
  REQUIRE_PROGRAM("parallel");
  REQUIRE_PROGRAM("ffmpeg");
  const TempDir dir;
  const std::string gds = layout(dir);
  fs::create_directories(dir.path("out"));
  // Replaces kView instead of adding to it, as the size differs and would otherwise be given
  // twice. Both runs take this same string, so the frames they encode can be compared.
  const std::string spin = " --size 64x48 --pdk sky130 --labels off --turntable 4";
  const Shell single = shell(kPicture + " " + gds + " " + dir.path("out/single.gif") + spin, dir);
  ASSERT_EQ(single.status, 0) << single.err;
  const Shell farmed = shell(
      kPicture + " " + gds + " " + dir.path("out/farm.gif") + spin + " --threads 1 --farm parallel",
      dir);
  ASSERT_EQ(farmed.status, 0) << farmed.err;
  EXPECT_EQ(farmed.out.rfind("Wrote " + dir.path("out/farm.gif") +
                                 ": 4 frames of 64x48 at 24 a "
                                 "second, converted in ",
                             0),
            0u)
      << farmed.out;
  // The same frames make the same video.
  EXPECT_EQ(TempDir::read(dir.path("out/farm.gif")), TempDir::read(dir.path("out/single.gif")));
  EXPECT_EQ(leftIn(dir.path("out"), {"single.gif", "farm.gif"}), std::vector<std::string>());
  // A job folder, or jobs not waited for, make no video.
  const Shell script =
      shell(kPicture + " " + gds + " " + dir.path("out/later.gif") + spin + " --farm script", dir);
  // The refusal must come as an exit status of 1 with a message that names the way out, a .png for
  // the frames.
  EXPECT_EQ(script.status, 1);
  EXPECT_NE(script.err.find("Error: A turntable's video is made here of the farm's frames: with "
                            "--farm script or --no-wait, give a .png for its frames.\n"),
            std::string::npos)
      << script.err;
}

TEST(Farm, AFailedUnitIsRetriedOnceThenNamed) {
  REQUIRE_PROGRAM("parallel");
  const TempDir dir;
  const std::string gds = layout(dir);
  const std::string reference = single(dir, gds, "");
  fs::create_directories(dir.path("out"));
  // One command for both halves, which differ only in the POV-Ray found first in PATH. The rest of
  // PATH stays behind it, so parallel and the other tools are still found.
  const std::string command = kPicture + " " + gds + " " + dir.path("out/still.png") + kView +
                              " --threads 1 --farm parallel --bands 3";

  // With 136 rows in 3 bands, the second band covers rows 33 to 96, so +SR33, POV-Ray's start row,
  // picks out exactly that unit. A change of the picture's height, the band count or the way rows
  // are divided moves this number, and the failure would then hit no unit.
  failingPovray(dir, dir.path("once"), "+SR33", true);
  const Shell retried = shell("PATH=" + dir.path("once") + ":$PATH " + command, dir);
  ASSERT_EQ(retried.status, 0) << retried.err;
  // Proves that the failure really happened. Without this, a pattern that matched nothing would
  // let the test pass with no retry made.
  EXPECT_TRUE(fs::exists(dir.path("once/failed-once")));
  EXPECT_EQ(pixels(dir.path("out/still.png")), pixels(reference));
  // The good picture must go first, or the check for an empty folder below would find it and could
  // not tell whether the failing run had written one.
  fs::remove(dir.path("out/still.png"));

  failingPovray(dir, dir.path("always"), "+SR33", false);
  const Shell failed = shell("PATH=" + dir.path("always") + ":$PATH " + command, dir);
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("Error: The farm's band 2 (rows 33 to 96) is missing; nothing written "
                            "at " +
                            dir.path("out/still.png") + ".\n"),
            std::string::npos)
      << failed.err;
  // Bands 1 and 3 succeed here, so this also shows that finished parts are cleared away when the
  // picture cannot be assembled.
  EXPECT_EQ(leftIn(dir.path("out"), {}), std::vector<std::string>());
}

TEST(Farm, AnInterruptionStopsTheUnitsAndLeavesNothing) {
  REQUIRE_PROGRAM("parallel");
  const TempDir dir;
  const std::string gds = layout(dir);
  fs::create_directories(dir.path("out"));
  fs::create_directories(dir.path("slow"));
  // A POV-Ray that notes its process number and never ends. (A job started with & ignores
  // SIGINT, so the run is stopped by SIGTERM.)
  dir.write("slow/povray", "#!/bin/sh\necho $$ >> " + dir.path("pids") + "\nexec sleep 60\n");
  fs::permissions(dir.path("slow/povray"), fs::perms::owner_all);
  // The loop polls for up to 10 seconds (200 times 0.05) until the process file is not empty, so
  // that the signal arrives while a unit is running and not before the farm has started. The
  // subshell keeps the background job and its wait together, and the last echo hands the program's
  // status to the test through the output.
  const Shell run = shell("(PATH=" + dir.path("slow") + ":$PATH " + kPicture + " " + gds + " " +
                              dir.path("out/still.png") + kView +
                              " --threads 1 --farm parallel --bands 2 & picture=$!; "
                              "for i in $(seq 200); do [ -s " +
                              dir.path("pids") +
                              " ] && break; sleep 0.05; done; kill -TERM $picture; wait $picture; "
                              "echo $?)",
                          dir);
  // 143 is 128 + 15, the shell's status for an end by SIGTERM.
  EXPECT_EQ(run.out, "143\n") << run.err;
  EXPECT_NE(run.err.find("Interrupted; nothing written.\n"), std::string::npos) << run.err;
  EXPECT_EQ(leftIn(dir.path("out"), {}), std::vector<std::string>());
  // Every unit's POV-Ray is gone (a second at most).
  const Shell alive =
      shell("for i in $(seq 20); do left=0; for p in $(cat " + dir.path("pids") +
                "); do ps -o stat= -p $p | grep -qv Z && left=1; done; [ $left = 0 ] && "
                "break; sleep 0.05; done; echo $left",
            dir);
  // The script's exec keeps the process number it wrote down, so the numbers in the file are those
  // of the sleeps themselves. A process that is gone prints no state and a zombie prints Z, and
  // neither counts; only one still alive sets left to 1. After 20 rounds the last value is
  // printed.
  EXPECT_EQ(alive.out, "0\n");
}

TEST(Farm, ScriptWritesAJobFolderThatRuns) {
  REQUIRE_PROGRAM("parallel");
  const TempDir dir;
  const std::string gds = layout(dir);
  const std::string reference = single(dir, gds, "");
  fs::create_directories(dir.path("out"));
  const Shell written = shell(
      kPicture + " " + gds + " " + dir.path("out/poster.png") + kView + " --farm script --bands 2",
      dir);
  ASSERT_EQ(written.status, 0) << written.err;
  const std::string folder = dir.path("out/poster.farm");
  // Only the first line is compared; what follows it depends on the commands printed for running
  // the job.
  EXPECT_EQ(written.out.substr(0, written.out.find('\n')),
            "Wrote the job folder " + folder +
                ": 2 bands of scene.pov. To render it and "
                "assemble " +
                dir.path("out/poster.png") + ":");
  // Writing the job folder renders nothing, so the picture may appear only after run-parallel.sh
  // has both rendered the bands and assembled them.
  EXPECT_FALSE(fs::exists(dir.path("out/poster.png")));
  const Shell run = shell("sh " + folder + "/run-parallel.sh", dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(pixels(dir.path("out/poster.png")), pixels(reference));
  // A folder that holds something is not written into.
  const Shell again = shell(kPicture + " " + gds + " " + dir.path("out/other.png") + kView +
                                " --farm script --farm-dir " + folder,
                            dir);
  // The folder is full from the first half of the test, which makes it the case to refuse.
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("Error: The job folder \"" + folder + "\" exists and is not empty"),
            std::string::npos)
      << again.err;
}

// Hosts made by tests/support/farm_hosts.sh, removed at the end however the test went.
class FarmHosts : public ::testing::Test {
 protected:
  void TearDown() override {
    // GoogleTest calls TearDown after a failed assertion or a skip in the test body too, so hosts
    // that came up only in part are also taken down.
    shell("bash " + kSupport + "farm_hosts.sh down " + dir.path("hosts"), dir);
  }
  // A member and not a local of the test, because TearDown still needs the path after the test
  // body has returned.
  TempDir dir;
};

TEST_F(FarmHosts, ParallelOverSshSendsTheSceneAndBringsTheBandsBack) {
  REQUIRE_PROGRAM("parallel");
  const std::string gds = layout(dir);
  const std::string reference = single(dir, gds, "");
  // Three hosts; the second's POV-Ray fails the first unit it is given.
  const Shell up =
      shell("bash " + kSupport + "farm_hosts.sh up " + dir.path("hosts") + " 3 2", dir);
  REQUIRE_STARTED(up);
  fs::create_directories(dir.path("out"));
  // The first line of the file becomes the ssh command that GNU parallel uses. Its newline is cut
  // off and the value is quoted, since it may hold several words that must stay one assignment.
  const std::string ssh = "PARALLEL_SSH='" +
                          TempDir::read(dir.path("hosts/ssh"))
                              .substr(0, TempDir::read(dir.path("hosts/ssh")).find('\n')) +
                          "' ";
  const Shell still =
      shell(ssh + kPicture + " " + gds + " " + dir.path("out/still.png") + kView +
                " --threads 1 --farm parallel --hosts " + dir.path("hosts/hosts") + " --bands 5",
            dir);
  ASSERT_EQ(still.status, 0) << still.err;
  EXPECT_EQ(pixels(dir.path("out/still.png")), pixels(reference));
  // Shows that the retry was exercised: had host 2 received no unit, the pixels would match
  // without any failure to recover from.
  EXPECT_TRUE(fs::exists(dir.path("hosts/host2/failed-once"))) << "host 2 was given no unit";
  for (int h = 1; h <= 3; ++h) {
    // The hosts' folders are cleaned: nothing of the job is left in their homes.
    EXPECT_EQ(leftIn(dir.path("hosts/host" + std::to_string(h) + "/home"), {".parallel"}),
              std::vector<std::string>());
  }
  EXPECT_EQ(leftIn(dir.path("out"), {"still.png"}), std::vector<std::string>());

  const std::string spin = single(dir, gds, " --turntable 4");
  const Shell frames =
      shell(ssh + kPicture + " " + gds + " " + dir.path("out/spin.png") + kView +
                " --threads 1 --turntable 4 --farm parallel --hosts " + dir.path("hosts/hosts"),
            dir);
  ASSERT_EQ(frames.status, 0) << frames.err;
  for (int f = 1; f <= 4; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(pixels(dir.path("out/spin" + std::to_string(f) + ".png")),
              pixels(dir.path("single/single" + std::to_string(f) + ".png")));
  }
  (void)spin;
}

// A one-node Slurm cluster made by tests/support/slurm_cluster.sh, stopped at the end.
class FarmSlurm : public ::testing::Test {
 protected:
  void TearDown() override {
    shell("bash " + kSupport + "slurm_cluster.sh down " + dir.path("slurm"), dir);
  }
  TempDir dir;
};

TEST_F(FarmSlurm, JobArrayAndAssemblingJob) {
  const std::string gds = layout(dir);
  const std::string reference = single(dir, gds, "");
  const Shell up = shell("bash " + kSupport + "slurm_cluster.sh up " + dir.path("slurm"), dir);
  REQUIRE_STARTED(up);
  // A prefix for the program's command line: it points the Slurm tools at the test's own cluster
  // and stops a run after 300 seconds, so that a job that never starts fails the test instead of
  // hanging it.
  const std::string slurm = "SLURM_CONF=" + dir.path("slurm/slurm.conf") + " timeout 300 ";
  fs::create_directories(dir.path("out"));
  const Shell still = shell(slurm + kPicture + " " + gds + " " + dir.path("out/still.png") + kView +
                                " --threads 1 --farm slurm --bands 4 --slurm-args '--time=10'",
                            dir);
  ASSERT_EQ(still.status, 0) << still.err;
  // The prefix ends before the job number, which the cluster assigns.
  EXPECT_EQ(still.out.rfind("Submitted 4 bands as job array ", 0), 0u) << still.out;
  EXPECT_EQ(pixels(dir.path("out/still.png")), pixels(reference));
  EXPECT_EQ(leftIn(dir.path("out"), {"still.png"}), std::vector<std::string>());

  const std::string spin = single(dir, gds, " --turntable 4");
  const Shell frames = shell(slurm + kPicture + " " + gds + " " + dir.path("out/spin.png") + kView +
                                 " --threads 1 --turntable 4 --farm slurm",
                             dir);
  ASSERT_EQ(frames.status, 0) << frames.err;
  EXPECT_EQ(frames.out.rfind("Submitted 4 frames as job array ", 0), 0u) << frames.out;
  for (int f = 1; f <= 4; ++f) {
    SCOPED_TRACE(f);
    EXPECT_EQ(pixels(dir.path("out/spin" + std::to_string(f) + ".png")),
              pixels(dir.path("single/single" + std::to_string(f) + ".png")));
  }
  (void)spin;

  // A signal while the jobs run cancels them: nothing written, nothing left, nothing queued.
  fs::create_directories(dir.path("slow"));
  dir.write("slow/povray", "#!/bin/sh\necho $$ >> " + dir.path("pids") + "\nexec sleep 60\n");
  // As in the test with GNU parallel, this POV-Ray must be executable to be found before the real
  // one. The wait below is longer, up to 20 seconds (400 times 0.05), as jobs have to be scheduled
  // before they start.
  fs::permissions(dir.path("slow/povray"), fs::perms::owner_all);
  const Shell stopped = shell("(PATH=" + dir.path("slow") + ":$PATH " + slurm + kPicture + " " +
                                  gds + " " + dir.path("out/stopped.png") + kView +
                                  " --threads 1 --farm slurm --bands 2 & picture=$!; "
                                  "for i in $(seq 400); do [ -s " +
                                  dir.path("pids") +
                                  " ] && break; sleep 0.05; done; kill -TERM $picture; wait "
                                  "$picture; echo $?)",
                              dir);
  // The signal goes to timeout, which passes it on to the program and ends with the program's
  // status, so the value is again 128 + 15.
  EXPECT_EQ(stopped.out, "143\n") << stopped.err;
  const Shell queue =
      shell("for i in $(seq 50); do [ -z \"$(SLURM_CONF=" + dir.path("slurm/slurm.conf") +
                " squeue -h -t PENDING,RUNNING,CONFIGURING -o %i)\" ] && break; sleep 0.1; done; "
                "SLURM_CONF=" +
                dir.path("slurm/slurm.conf") + " squeue -h -t PENDING,RUNNING,CONFIGURING -o %i",
            dir);
  // Cancelling takes a moment, so the queue is polled for up to 5 seconds before the listing that
  // counts. squeue runs without its header line, which makes an empty output mean no job pending,
  // configuring or running.
  EXPECT_EQ(queue.out, "") << "jobs left in the queue";

  // A unit that fails twice: named, nothing at the picture's path, nothing left.
  failingPovray(dir, dir.path("always"), "+SR33", false);
  const Shell failed =
      shell("PATH=" + dir.path("always") + ":$PATH " + slurm + kPicture + " " + gds + " " +
                dir.path("out/broken.png") + kView + " --threads 1 --farm slurm --bands 3",
            dir);
  EXPECT_EQ(failed.status, 1);
  // The reason between the band and "nothing written" is what the failing script printed to its
  // error output, so this also checks that a job's own message reaches the user.
  EXPECT_NE(failed.err.find("not done: band 2 (rows 33 to 96): stand-in: failing; nothing written "
                            "at " +
                            dir.path("out/broken.png") + ".\n"),
            std::string::npos)
      << failed.err;
  EXPECT_FALSE(fs::exists(dir.path("out/broken.png")));
  // The list holds the pictures of the earlier successful runs. stopped.png and broken.png are not
  // in it, so a trace of either the cancelled or the failed run would show up here.
  EXPECT_EQ(
      leftIn(dir.path("out"), {"still.png", "spin1.png", "spin2.png", "spin3.png", "spin4.png"}),
      std::vector<std::string>());
}

}  // namespace
