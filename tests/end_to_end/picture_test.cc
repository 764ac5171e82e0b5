// End-to-end tests of layrender-picture with the real POV-Ray on small pictures: the top and
// the process file found for every real layout, the framed top filling the picture without
// touching its edges at aspects from 1:3 to 3:1, the labels rule, a window, a turntable, and
// each error's message, exit status and empty picture path.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/picture.h"
#include "app/picture_choice.h"
#include "app/picture_overlay.h"
#include "gds/gds_builder.h"
#include "scene/label_mesh.h"
#include "tests/support/captured_console.h"
#include "tests/support/instrumented.h"
#include "tests/support/pdk_layouts.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

// The build passes the program's path in as a macro, so these tests run the finished program as a
// separate process and judge it by its exit status, its two output streams and the files it
// leaves.
const std::string kPicture = LAYRENDER_PICTURE_BINARY;

// The arguments go into the shell command as they are, so one string may hold several options and
// the shell splits them at the spaces.
Shell picture(const std::string& arguments, const TempDir& dir) {
  return shell(kPicture + " " + arguments, dir);
}

// The last line of `text`, without its line end.
std::string lastLine(const std::string& text) {
  // Trailing line ends are skipped first, so "a\nb\n\n" gives "b": the last other character is at
  // 2, the line end before it at 1, and one character is taken from 2. A text that is empty or
  // holds only line ends gives "".
  const std::size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const std::size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1,
                     end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// What tests/support/picture_coverage.py measures on a picture.
struct Coverage {
  int width = 0, height = 0, left = -1, top = -1, right = -1, bottom = -1, edge = 0;
  long different = 0;
  long drawn = 0;   // pixels that differ from the background
  double axis = 0;  // their principal axis, degrees counter-clockwise from the rows
};

Coverage coverageOf(const std::string& png, const TempDir& dir, const std::string& other = "") {
  const Shell run = shell(std::string(kPython) + " " + LAYRENDER_SOURCE_DIR +
                              "/tests/support/picture_coverage.py " + png + " " + other,
                          dir);
  EXPECT_EQ(run.status, 0) << run.err;
  Coverage c;
  std::istringstream(run.out) >> c.width >> c.height >> c.left >> c.top >> c.right >> c.bottom >>
      c.edge >> c.different >> c.drawn >> c.axis;
  return c;
}

// A square of `size` nm on met1 (68/20) at x, y, in the units of the PDKs (1 nm).
void square(GdsBuilder& gds, int layer, int x, int y, int size) {
  // Only the datatype 20 is fixed here. The layer is the caller's, so 67 and 69 put the same
  // square on the layers below and above met1.
  gds.boundary(layer, 20, rectangle(x, y, x + size, y + size));
}

// A met1 square with a smaller met2 square off its centre, which a turntable shows turning.
std::string turntableLayout(const TempDir& dir) {
  GdsBuilder gds;
  gds.library().structure("top");
  square(gds, 68, 0, 0, 10000);
  square(gds, 69, 2000, 2000, 3000);
  gds.endStructure().endLibrary();
  return dir.write("t.gds", gds.span());
}

// A cell "pin" with a met1 square and one label on met1, placed `columns` x `rows` times
// by "top".
std::string labelledArray(const TempDir& dir, const char* name, int columns, int rows) {
  GdsBuilder gds;
  gds.library().structure("pin");
  square(gds, 68, 0, 0, 1000);
  gds.label(68, {500, 500}, "A").endStructure();
  // An array reference takes the far ends of the whole array, not the step, so the step of 2000 is
  // multiplied by the counts. With 400 x 300 the ends are 800000 and 600000, and the single label
  // of "pin" counts as 120,000 texts.
  gds.structure("top")
      .aref("pin", columns, rows, {0, 0}, {2000 * columns, 0}, {0, 2000 * rows})
      .endStructure()
      .endLibrary();
  return dir.write(name, gds.span());
}

// The hidden files and folders in `dir`: what a run in the making leaves (its render folder,
// its scene, its parts).
std::vector<std::string> partsIn(const TempDir& dir) {
  std::vector<std::string> parts;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path(""))) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".")) parts.push_back(name);
  }
  return parts;
}

}  // namespace

TEST(PictureTest, FindsTheTopAndTheProcessFileOfEveryLayout) {
  REQUIRE_LAYOUTS();
  for (const Pdk* pdk : {&kSky130, &kGf180mcu, &kIhpSg13g2}) {
    const std::vector<std::string> files = layoutsOf(*pdk);
    ASSERT_FALSE(files.empty()) << pdk->folder;
    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      TempDir dir;
      const std::string stem = std::filesystem::path(file).stem().string();
      // The streams whose top is not named as their file; of the IHP library's cells the
      // largest.
      const std::string top = stem == "spm_tinytapeout"             ? "spm"
                              : stem == "gf180mcu_ocd_io__brk2_5lm" ? "gf180mcu_ocd_io__brk2"
                              : stem == "sg13g2_stdcell"            ? "sg13g2_sdfrbp_2"
                                                                    : stem;
      const Shell run = picture(
          file + " " + dir.path("p.png") + " --dry-run --keep-scene " + dir.path("p.pov"), dir);
      ASSERT_EQ(run.status, 0) << run.err;
      const std::string scene = TempDir::read(dir.path("p.pov"));
      EXPECT_NE(scene.find("\n// str_" + top + "\n"), std::string::npos) << run.err;
      EXPECT_NE(run.err.find("Notice: Process file " + std::string(pdk->folder) + " ("),
                std::string::npos)
          << run.err;
      EXPECT_NE(run.out.find("povray -D +I" + dir.path("p.pov") + " +O" + dir.path("p.png")),
                std::string::npos)
          << run.out;
      EXPECT_FALSE(std::filesystem::exists(dir.path("p.png")));
    }
  }
}

TEST(PictureTest, ProcessFilesBesideTheProgramAndTheStarterForOtherProcesses) {
  TempDir dir;
  GdsBuilder gds;
  gds.library().structure("top");
  square(gds, 68, 0, 0, 10000);
  gds.boundary(5, 0, rectangle(0, 0, 5000, 5000));
  gds.endStructure().endLibrary();
  const std::string input = dir.write("in.gds", gds.span());
  // The installed layout: the program in bin/, its process files in share/layrender/process/.
  std::filesystem::create_directories(dir.path("prefix/bin"));
  std::filesystem::create_directories(dir.path("prefix/share/layrender/process"));
  std::filesystem::copy_file(kPicture, dir.path("prefix/bin/layrender-picture"));
  const std::string installed =
      dir.write("prefix/share/layrender/process/sky130.txt",
                "LayerStart: m1\nLayer: 68\nDatatype: 20\nHeight: 1000\nThickness: 300\nShow: 1\n"
                "LayerEnd\nLayerStart: other\nLayer: 5\nShow: 0\nLayerEnd\n");
  const Shell run = shell(dir.path("prefix/bin/layrender-picture") + " " + input + " " +
                              dir.path("p.png") + " --dry-run",
                          dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Notice: Process file sky130 (" + installed +
                         "): its shown layers draw 50% of the shapes; --pdk or --process "
                         "chooses another.\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(TempDir::read(dir.path("p.pov")).find("#declare tm1 = "), std::string::npos);

  // Layers of no shipped file (230 and 231): the starter's stack, with a notice.
  GdsBuilder foreign;
  foreign.library().structure("chip");
  foreign.boundary(230, 0, rectangle(0, 0, 5000, 5000));
  foreign.boundary(231, 0, rectangle(1000, 1000, 4000, 4000));
  foreign.endStructure().endLibrary();
  const Shell starter = picture(dir.write("foreign.gds", foreign.span()) + " " + dir.path("f.png") +
                                    " --dry-run --keep-scene " + dir.path("f.pov"),
                                dir);
  ASSERT_EQ(starter.status, 0) << starter.err;
  EXPECT_NE(starter.err.find("Notice: No shipped process file covers most of the shapes (0% at "
                             "most); the layers are stacked as layrender-process starts them: "
                             "--process FILE gives the real stack.\n"),
            std::string::npos)
      << starter.err;
  EXPECT_NE(TempDir::read(dir.path("f.pov")).find("#declare tL231_0 = "), std::string::npos);
}

// The shipped file that draws the layout is chosen when another defines its layers too, and a
// named file that draws little of it says so.
TEST(PictureTest, TheProcessFileIsChosenByWhatItDraws) {
  TempDir dir;
  // A logo on gf180mcu's metal5 and metal4 (81/0, 46/0): sky130 knows layer 81 as its hidden
  // areaid, so both files cover every shape.
  GdsBuilder logo;
  logo.library().structure("logo");
  for (int i = 0; i < 6; ++i) logo.boundary(81, 0, rectangle(i * 2000, 0, i * 2000 + 1000, 8000));
  logo.boundary(46, 0, rectangle(0, 9000, 12000, 10000));
  logo.endStructure().endLibrary();
  const Shell chosen =
      picture(dir.write("logo.gds", logo.span()) + " " + dir.path("l.png") + " --dry-run", dir);
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  EXPECT_NE(chosen.err.find("Notice: Process file gf180mcu ("), std::string::npos) << chosen.err;
  EXPECT_NE(chosen.err.find("): its shown layers draw 100% of the shapes"), std::string::npos)
      << chosen.err;

  // sky130's met1 and one areaid marker, drawn with gf180mcu's file: it draws the marker alone.
  GdsBuilder gds;
  gds.library().structure("top");
  for (int i = 0; i < 3; ++i) square(gds, 68, i * 2000, 0, 1000);
  gds.boundary(81, 4, rectangle(0, 0, 6000, 1000));
  gds.endStructure().endLibrary();
  const std::string input = dir.write("sky.gds", gds.span());
  const Shell named = picture(input + " " + dir.path("s.png") + " --pdk gf180mcu --dry-run", dir);
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.err.find("/gf180mcu.txt draws 25% of the layout's shapes; the others lie on its "
                           "hidden layers or on none of its layers: --pdk or --process chooses "
                           "another file.\n"),
            std::string::npos)
      << named.err;
  const Shell right = picture(input + " " + dir.path("s.png") + " --pdk sky130 --dry-run", dir);
  ASSERT_EQ(right.status, 0) << right.err;
  EXPECT_EQ(right.err.find(" draws "), std::string::npos) << right.err;
}

// POV-Ray gets a thread for each processor the process may run on, not for each of the
// machine's; --threads gives another count.
TEST(PictureTest, PovRaysThreadsAreTheProcessorsThePictureMayUse) {
  TempDir dir;
  GdsBuilder gds;
  gds.library().structure("top");
  square(gds, 68, 0, 0, 1000);
  gds.endStructure().endLibrary();
  const std::string input = dir.write("in.gds", gds.span());
  // The first processor of this test's own: the machine's count may be far more.
  cpu_set_t mask;
  CPU_ZERO(&mask);
  ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  std::size_t first = 0;
  while (!CPU_ISSET(first, &mask)) ++first;
  const std::string pinned = "taskset -c " + std::to_string(first) + " " + kPicture + " " + input +
                             " " + dir.path("p.png") + " --dry-run";
  const Shell one = shell(pinned, dir);
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find(" +WT1 "), std::string::npos) << one.out;
  const Shell named = shell(pinned + " --threads 5", dir);
  EXPECT_NE(named.out.find(" +WT5 "), std::string::npos) << named.out;
}

TEST(PictureTest, TheLargestUnplacedStructureIsTheTopAndTheOthersAreNamed) {
  TempDir dir;
  GdsBuilder gds;
  gds.library().structure("fill");  // first in the stream, placed by none
  square(gds, 68, 0, 0, 1000);
  gds.endStructure().structure("pin");
  square(gds, 68, 0, 0, 1000);
  gds.endStructure().structure("blank");  // draws nothing
  gds.endStructure().structure("top");
  // Ten by ten copies of the one square in "pin" give "top" its 100 shapes as placed, against 1 in
  // "fill" and 0 in "blank". "pin" is placed by "top", so it is no candidate and the notice must
  // not list it.
  gds.aref("pin", 10, 10, {0, 0}, {20000, 0}, {0, 20000}).endStructure().endLibrary();
  const std::string input = dir.write("tops.gds", gds.span());
  const Shell run = picture(input + " " + dir.path("p.png") + " --pdk sky130 --dry-run", dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Notice: Top structure top, with 100 shapes as placed; also placed by "
                         "no other: fill (1.00 x 1.00 um, 1 shape), blank (0 shapes). --top "
                         "NAME draws another.\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(TempDir::read(dir.path("p.pov")).find("\n// str_top\n"), std::string::npos);
  // Named, a placed structure is drawn alone.
  const Shell named =
      picture(input + " " + dir.path("p.png") + " --pdk sky130 --dry-run --top pin", dir);
  ASSERT_EQ(named.status, 0) << named.err;
  // With --top the choice is the user's, so there is nothing to announce. The scene checked next
  // is the same p.pov, written again by this second run.
  EXPECT_EQ(named.err.find("Notice: Top structure"), std::string::npos);
  EXPECT_NE(TempDir::read(dir.path("p.pov")).find("\n// str_pin\n"), std::string::npos);
}

// Of the conversion's notices the picture passes on those that bear on the render, each once
// on standard error: POV-Ray's memory, what the window kept; never layrender's others.
TEST(PictureTest, PassesOnTheNoticesOfMemoryAndOfTheWindow) {
  TempDir dir;
  GdsBuilder gds;
  gds.library().structure("pin");
  square(gds, 68, 0, 0, 1000);
  gds.endStructure().structure("top");
  gds.aref("pin", 32767, 32767, {0, 0}, {32767 * 2000, 0}, {0, 32767 * 2000});
  gds.sref("missing", {0, 0}).endStructure().endLibrary();
  const std::string input = dir.write("big.gds", gds.span());
  const std::string memory = "Notice: POV-Ray would hold 1073676291 objects for this scene";
  const std::string window =
      "Notice: The window keeps 25 placements whole, cuts 0 and leaves out 1073676264.\n";
  struct Case {
    const char* options;
    const std::string* notice;
  };
  for (const Case& c : {Case{"", &memory}, Case{" --window 0,0,10,10", &window}}) {
    SCOPED_TRACE(c.options);
    const Shell run =
        picture(input + " " + dir.path("p.png") + " --pdk sky130 --dry-run" + c.options, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t at = run.err.find(*c.notice);
    EXPECT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(*c.notice, at + 1), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(c.notice == &memory ? window : memory), std::string::npos);
    EXPECT_EQ(run.err.find("is referenced but not defined"), std::string::npos) << run.err;
  }
}

TEST(PictureTest, TheFramedTopFillsThePictureWithoutTouchingItsEdges) {
  REQUIRE_LAYOUTS();
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  // A routed block, a tall IO cell (75 x 350 um) and a standard cell.
  const std::string layouts[] = {layoutPath("sky130/spm_tinytapeout.gds"),
                                 layoutPath("gf180mcu/gf180mcu_ocd_io__brk2_5lm.gds"),
                                 layoutPath("sky130/sky130_fd_sc_hd__fa_2.gds")};
  struct Size {
    int width, height;
  };
  // The aspects run from 3:1 over square to 1:3. With three layouts and two views this makes 30
  // pictures, small and in draft quality to keep the time down.
  const Size sizes[] = {{300, 100}, {200, 100}, {120, 120}, {100, 200}, {100, 300}};
  for (const std::string& layout : layouts) {
    for (const char* view : {"iso", "top"}) {
      for (const Size& size : sizes) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(layout + ", " + view + ", " + name);
        TempDir dir;
        const Shell run = picture(layout + " " + dir.path("p.png") + " --size " + name +
                                      " --quality draft --view " + view,
                                  dir);
        ASSERT_EQ(run.status, 0) << run.err;
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        // The rest of the line holds times that differ from run to run.
        EXPECT_EQ(lastLine(run.out).rfind(
                      "Wrote " + dir.path("p.png") + ": " + name + ", converted in ", 0),
                  0u)
            << run.out;
        const Coverage c = coverageOf(dir.path("p.png"), dir);
        ASSERT_EQ(c.width, size.width);
        ASSERT_EQ(c.height, size.height);
        // This has to stop the test: with the -1 of an empty picture, the shares and centres
        // computed below would mean nothing.
        ASSERT_GE(c.left, 0) << "nothing drawn";
        EXPECT_EQ(c.edge, 0) << "the layout touches the picture's edge";
        // Both end pixels belong to the drawing, hence the 1 added. Columns 15 to 284 of a picture
        // 300 wide are 270 pixels, a share of 0.9.
        const double across = (c.right - c.left + 1.0) / c.width;
        const double down = (c.bottom - c.top + 1.0) / c.height;
        // The frame fills 90 % of the tighter side with the box about the top's shapes, its
        // labels and their heights; the drawing itself fills at least three quarters of it.
        EXPECT_GE(std::max(across, down), 0.75) << across << " x " << down;
        // The middle of the drawing may lie up to a tenth of the picture away from the picture's
        // own middle. Columns 15 to 284 of 300 give (15 + 284 + 1) / 2 / 300 = 0.5, exactly
        // centred.
        EXPECT_NEAR((c.left + c.right + 1.0) / 2 / c.width, 0.5, 0.1);
        EXPECT_NEAR((c.top + c.bottom + 1.0) / 2 / c.height, 0.5, 0.1);
      }
    }
  }
}

// A layout `ratio` times as long as it is wide (10 um, as an IO cell), along x or along y: a
// met1 strip with met2 bars across it every 20 um and li1 pads between them.
std::string longLayout(const TempDir& dir, int ratio, bool alongX) {
  GdsBuilder gds;
  gds.library().structure("strip");
  const int width = 10000, length = width * ratio;
  const auto box = [&](int layer, int a0, int b0, int a1, int b1) {
    if (alongX) {
      gds.boundary(layer, 20, rectangle(a0, b0, a1, b1));
    } else {
      gds.boundary(layer, 20, rectangle(b0, a0, b1, a1));
    }
  };
  box(68, 0, 0, length, width);
  for (int at = 5000; at + 5000 <= length; at += 20000) {
    box(69, at, 1000, at + 4000, width - 1000);
    box(67, at + 10000, 2500, at + 14000, width - 2500);
  }
  gds.endStructure().endLibrary();
  return dir.write(std::string("long") + std::to_string(ratio) + (alongX ? "x" : "y") + ".gds",
                   gds.span());
}

// The iso view turns to a long layout: its long side along the picture's long side, in a
// landscape and in a portrait picture, whichever way the layout lies; a square layout keeps
// the corner it has always been seen from.
TEST(PictureTest, TheIsoViewTurnsALongLayoutAlongThePicturesLongSide) {
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  TempDir dir;
  struct Size {
    int width, height;
  };
  for (const int ratio : {35, 15, 5}) {
    for (const bool alongX : {true, false}) {
      const std::string input = longLayout(dir, ratio, alongX);
      for (const Size size : {Size{320, 180}, Size{120, 360}}) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE("1:" + std::to_string(ratio) + (alongX ? " along x, " : " along y, ") + name);
        const Shell run = picture(
            input + " " + dir.path("p.png") + " --pdk sky130 --size " + name + " --quality draft",
            dir);
        ASSERT_EQ(run.status, 0) << run.err;
        const Coverage c = coverageOf(dir.path("p.png"), dir);
        const bool landscape = size.width > size.height;
        EXPECT_EQ(c.edge, 0) << "the layout touches the picture's edge";
        const double span =
            landscape ? (c.right - c.left + 1.0) / c.width : (c.bottom - c.top + 1.0) / c.height;
        EXPECT_GE(span, 0.8);
        // The principal axis against the long side: the rows, or the columns.
        const double off = landscape ? std::abs(c.axis) : 90 - std::abs(c.axis);
        EXPECT_LE(off, 20) << c.axis;
        if (ratio == 5 && !landscape) {
          EXPECT_GE(static_cast<double>(c.drawn) / (c.width * c.height), 0.25);
        }
      }
    }
  }
  // Square, and 1.5 times as long: the scene of the corner seen from today.
  for (const int ratio : {1, 3}) {
    GdsBuilder gds;
    gds.library().structure("block");
    square(gds, 68, 0, 0, 10000);
    gds.boundary(69, 20, rectangle(0, 0, 5000 * ratio, 5000));
    gds.endStructure().endLibrary();
    const std::string input = dir.write("block.gds", gds.span());
    for (const char* azimuth : {"", " --azimuth 235"}) {
      const Shell run =
          picture(input + " " + dir.path("p.png") + " --pdk sky130 --dry-run" + azimuth +
                      " --keep-scene " + dir.path(*azimuth ? "b.pov" : "a.pov"),
                  dir);
      ASSERT_EQ(run.status, 0) << run.err;
    }
    EXPECT_EQ(TempDir::read(dir.path("a.pov")), TempDir::read(dir.path("b.pov"))) << ratio;
  }
}

// Auto draws the labels a reader can read at the picture's size: the letters of a small
// array's labels are large, those of a large array's a pixel or two; on draws all, off none.
// Without the font the labels are text objects, off when the placements copy them too often.
TEST(PictureTest, LabelsAutoDrawsWhatCanBeReadOnAllOffNone) {
  TempDir dir;
  const bool font = findLabelFont(std::nullopt).has_value();
  struct Case {
    const char* name;
    int columns, rows;
    const char* option;
    const char* notice;  // empty: none
    bool texts;
  };
  const Case cases[] = {
      {"few.gds", 10, 10, "",
       font ? "Notice: Labels: 100 of 100 drawn (--labels on draws them all, --labels off none)."
            : "Notice: Labels on: 100 texts as placed (--labels off hides them).",
       true},
      {"many.gds", 400, 300, "",
       font ? "Notice: Labels: 0 of 120,000 drawn: 120,000 are smaller than 8 pixels (--labels on "
              "draws them all, --labels off none)."
            : "Notice: Labels off: the placements copy 120,000 texts, more than 100,000 "
              "(--labels on draws them).",
       false},
      {"many.gds", 400, 300, "--labels on", "", true},
      {"few.gds", 10, 10, "--labels off", "", false},
      // The legend reads the layers of the layout as read, after the labels were hidden.
      {"few.gds", 10, 10, "--labels off --legend", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.option);
    const std::string input = labelledArray(dir, c.name, c.columns, c.rows);
    const Shell run = picture(input + " " + dir.path("p.png") + " --pdk sky130 --dry-run " +
                                  c.option + " --keep-scene " + dir.path("p.pov"),
                              dir);
    ASSERT_EQ(run.status, 0) << run.err;
    if (*c.notice) {
      EXPECT_NE(run.err.find(std::string(c.notice) + "\n"), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.err.find("Notice: Labels"), std::string::npos) << run.err;
    }
    // The labels as instances of their strings, in the cell's mesh on its layer's band, or
    // text objects without the font; the shapes stay whatever the labels.
    const std::string scene = TempDir::read(dir.path("p.pov"));
    EXPECT_EQ(scene.find("object{lbl_") != std::string::npos ||
                  scene.find(" tmet1_label]") != std::string::npos ||
                  scene.find("text{ttf") != std::string::npos,
              c.texts);
    EXPECT_NE(scene.find("tmet1"), std::string::npos);
  }
}

// Hostile labels make a valid picture under auto: thousands of characters, every byte value,
// magnifications of 0, 1e-9 and 1e9, a hundred thousand labels on one point, labels far
// outside the shapes; the rule is applied (one notice) and POV-Ray parses the scene.
TEST(PictureTest, HostileLabelsMakeAValidPicture) {
  TempDir dir;
  if (!findLabelFont(std::nullopt) || shell("povray --version", dir).status != 0) {
    GTEST_SKIP() << "POV-Ray and its crystal.ttf are not installed";
  }
  std::string every;
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  std::string many;
  for (int i = 0; i < 3000; ++i) many += static_cast<char>(' ' + i % 95);
  GdsBuilder gds;
  gds.library().structure("top");
  square(gds, 68, 0, 0, 20000);
  gds.label(68, {1000, 1000}, every, Placement().withAngle(37.5), 5);
  gds.label(68, {2000, 2000}, many, Placement().withMag(0.5));
  for (const double mag : {0.0, 1e-9, 1e9, -2.0}) {
    gds.label(68, {5000, 5000}, "MAG", Placement().withMag(mag).withStrans(0x8000), 10);
  }
  for (int i = 0; i < 100000; ++i) gds.label(68, {10000, 10000}, "net" + std::to_string(i % 7));
  gds.label(68, {2000000000, -2000000000}, "far");
  gds.endStructure().endLibrary();
  const std::string input = dir.write("hostile.gds", gds.span());
  const Shell run = picture(
      input + " " + dir.path("p.png") + " --pdk sky130 --dry-run --keep-scene " + dir.path("p.pov"),
      dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Notice: Labels: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(" of 100,006 drawn"), std::string::npos) << run.err;
  const Shell parsed = shell("povray +I" + dir.path("p.pov") + " +O" + dir.path("q.png") +
                                 " -D -P -V +W32 +H18 +WT1 +L/usr/share/povray-3.7/include",
                             dir);
  EXPECT_EQ(parsed.status, 0) << parsed.err;
  EXPECT_EQ((parsed.out + parsed.err).find("Fatal error"), std::string::npos) << parsed.err;
}

// The labels never move the frame: the camera of the default picture is that of --labels off
// and of --labels on, on a routed block whose net labels reach beyond its shapes.
TEST(PictureTest, LabelsLeaveTheFrameAsTheShapesMakeIt) {
  REQUIRE_LAYOUTS();
  TempDir dir;
  const std::string spm = layoutPath("sky130/spm_tinytapeout.gds");
  std::string cameras[3];
  const char* options[] = {"", "--labels off", "--labels on"};
  for (int i = 0; i < 3; ++i) {
    const Shell run = picture(spm + " " + dir.path("p.png") + " --top spm --dry-run " + options[i] +
                                  " --keep-scene " + dir.path("p.pov"),
                              dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string scene = TempDir::read(dir.path("p.pov"));
    cameras[i] =
        scene.substr(scene.find("camera {"), scene.find("background") - scene.find("camera {"));
    if (i == 0) {
      EXPECT_NE(run.err.find("Notice: Labels: "), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(" of 5,439 drawn: "), std::string::npos) << run.err;
    }
  }
  EXPECT_EQ(cameras[0], cameras[1]);
  EXPECT_EQ(cameras[2], cameras[1]);
}

TEST(PictureTest, LabelsAutoTurnsOffTextObjectsCopiedTooOftenButNotLabelsInTheMeshes) {
  struct Case {
    LabelChoice choice;
    bool shown;
    // The count needs 64 bits: 5,000,000,000 texts, as nested arrays can reach, do not fit in 32.
    std::uint64_t texts;
    bool inMeshes;
    bool on;
    const char* notice;
  };
  // The limit itself is still allowed: 100,000 text objects stay on and 100,001 go off. Labels in
  // the meshes have no limit. Where the labels are not shown or there are none, Auto answers on
  // without a notice, and On and Off are obeyed silently.
  const Case cases[] = {
      {LabelChoice::Auto, true, 100000, false, true,
       "Notice: Labels on: 100,000 texts as placed (--labels off hides them).\n"},
      {LabelChoice::Auto, true, 100001, false, false,
       "Notice: Labels off: the placements copy 100,001 texts, more than 100,000 (--labels on "
       "draws them).\n"},
      {LabelChoice::Auto, true, 5000000000, true, true,
       "Notice: Labels on: 5,000,000,000 texts as placed (--labels off hides them).\n"},
      {LabelChoice::Auto, false, 5000000000, false, true, ""},
      {LabelChoice::Auto, true, 0, false, true, ""},
      {LabelChoice::On, true, 5000000000, false, true, ""},
      {LabelChoice::Off, true, 10, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.texts) + (c.inMeshes ? " in the meshes" : " text objects"));
    // A new console for each case, so that the text compared below is this case's notice alone and
    // an empty notice proves silence.
    CapturedConsole console;
    EXPECT_EQ(chooseLabels(c.choice, c.shown, c.texts, c.inMeshes, console), c.on);
    EXPECT_EQ(console.err(), c.notice);
  }
}

TEST(PictureTest, AWindowShowsOnlyItsRegion) {
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  // li1 and met1 at 0..10 um, met2 at 120..130 um, and mcon, which lies between li1 and
  // met1, alone at 60..70 um: hiding it leaves the layout's box as it was.
  GdsBuilder gds;
  gds.library().structure("top");
  square(gds, 67, 0, 0, 10000);
  square(gds, 68, 0, 0, 10000);
  square(gds, 69, 120000, 0, 10000);
  gds.boundary(67, 44, rectangle(60000, 0, 70000, 10000));
  gds.endStructure().endLibrary();
  TempDir dir;
  const std::string input = dir.write("w.gds", gds.span());
  // Every picture in this test shares its size, quality and process, so two pictures can differ
  // only through the options given here. The path is returned so that it can go straight to
  // coverageOf.
  const auto render = [&](const std::string& name, const std::string& options) {
    const Shell run = picture(
        input + " " + dir.path(name) + " --pdk sky130 --size 120x90 --quality draft " + options,
        dir);
    EXPECT_EQ(run.status, 0) << run.err;
    return dir.path(name);
  };
  for (const char* view : {"iso", "top"}) {
    SCOPED_TRACE(view);
    const std::string v = std::string(" --view ") + view;
    // The window on the first square: hiding the mcon square changes nothing.
    const std::string window = render("a.png", "--window 0,0,10,10" + v);
    const std::string hidden = render("b.png", "--window 0,0,10,10 --hide mcon" + v);
    // Not one pixel may differ, since the hidden square at 60 to 70 um lies outside the window of
    // 0 to 10 um. The comparison of the whole layout below shows that hiding mcon does change a
    // picture that includes it.
    EXPECT_EQ(coverageOf(window, dir, hidden).different, 0);
    // Without it the mcon square shows.
    const std::string whole = render("c.png", v.substr(1));
    const std::string wholeHidden = render("d.png", "--hide mcon" + v);
    // More than 20 of the 120 x 90 = 10,800 pixels must change, so a few stray pixels are not
    // taken for the square.
    EXPECT_GT(coverageOf(whole, dir, wholeHidden).different, 20);
    // A window is framed as the whole top is.
    const Coverage c = coverageOf(window, dir);
    EXPECT_GE(std::max((c.right - c.left + 1.0) / c.width, (c.bottom - c.top + 1.0) / c.height),
              0.8);
  }
  // A window that misses the layout is a picture of nothing but the substrate, with a notice.
  const Shell run =
      picture(input + " " + dir.path("e.png") +
                  " --pdk sky130 --size 120x90 --quality draft --window 20,20,30,30 --keep-scene " +
                  dir.path("e.pov"),
              dir);
  EXPECT_EQ(run.status, 0) << run.err;
  // The window spans 20 to 30 um both ways. It lies within the layout's 0 to 130 um across but
  // above its 0 to 10 um, so missing in one direction is enough. This is a notice and not an
  // error: the exit status stays 0.
  EXPECT_NE(run.err.find("Notice: The window lies outside top, which covers 0.00 to 130.00 x 0.00 "
                         "to 10.00 um; the picture shows nothing.\n"),
            std::string::npos)
      << run.err;
  // The top is still declared, as a union with no members, and the scene ends there.
  EXPECT_TRUE(TempDir::read(dir.path("e.pov")).ends_with("// str_top\nunion {\n}\n"));
}

// A layout at a user unit of 1e-12 spans 1e-7 user units, too little for POV-Ray at its own
// size: the picture frames and draws it 10^10 times as large, the same picture as at 1e-3;
// one at 1e6 gets the notice that the camera shows little of it.
TEST(PictureTest, UnitsTooSmallForPovrayAreDrawnLargerAndTooLargeOnesGetANotice) {
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  TempDir dir;
  const auto render = [&](double userUnit) {
    GdsBuilder gds;
    gds.library(userUnit, userUnit * 1e-6).structure("top");
    square(gds, 68, 0, 0, 100000);
    gds.boundary(69, 20, {{0, 50000}, {100000, 50000}, {50000, 100000}, {0, 50000}});
    gds.sref("leaf", {10000, 10000}).endStructure();
    gds.structure("leaf");
    square(gds, 67, 0, 0, 20000);
    gds.endStructure().endLibrary();
    const std::string name = "u" + std::to_string(std::lround(std::log10(userUnit)));
    const std::string input = dir.write(name + ".gds", gds.span());
    return picture(input + " " + dir.path(name + ".png") +
                       " --pdk sky130 --size 120x90 --quality draft --labels off",
                   dir);
  };
  const Shell usual = render(1e-3);
  ASSERT_EQ(usual.status, 0) << usual.err;
  const Shell small = render(1e-12);
  EXPECT_EQ(small.status, 0) << small.err;
  EXPECT_NE(small.err.find("Notice: The layout spans 1e-07 user units (1e-12 per database unit), "
                           "too small for POV-Ray to resolve: the scene draws it, its camera and "
                           "its lights 1e+10 times as large.\n"),
            std::string::npos)
      << small.err;
  EXPECT_EQ(coverageOf(dir.path("u-3.png"), dir, dir.path("u-12.png")).different, 0);
  const Shell large = render(1e6);
  EXPECT_NE(large.err.find("Notice: The layout spans 1e+11 user units (1e+06 per database unit), "
                           "too large for POV-Ray to resolve from the scene's camera"),
            std::string::npos)
      << large.err;
}

TEST(PictureTest, ATurntableWritesItsFrames) {
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  TempDir dir;
  const std::string input = turntableLayout(dir);
  const Shell run = picture(input + " " + dir.path("spin.png") +
                                " --pdk sky130 --size 64x48 --quality draft --turntable 3",
                            dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(lastLine(run.out).rfind("Wrote 3 frames, " + dir.path("spin1.png") + " to " +
                                        dir.path("spin3.png") + ": 64x48, ",
                                    0),
            0u)
      << run.out;
  for (const char* frame : {"spin1.png", "spin2.png", "spin3.png"}) {
    EXPECT_EQ(coverageOf(dir.path(frame), dir).width, 64) << frame;
  }
  EXPECT_GT(coverageOf(dir.path("spin1.png"), dir, dir.path("spin2.png")).different, 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path("spin.png")));
  EXPECT_TRUE(partsIn(dir).empty());
}

// A turntable to .mp4 or .gif is one file, made by ffmpeg of its frames, which are gone after;
// a file there that is no such video is not written over, and H.264 takes no odd size.
TEST(PictureTest, ATurntableToAVideoIsOneFileOfItsFrames) {
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  TempDir dir;
  const std::string input = turntableLayout(dir);
  const std::string options = " --pdk sky130 --size 64x48 --quality draft --turntable 12";
  for (const char* name : {"spin.mp4", "spin.gif"}) {
    SCOPED_TRACE(name);
    const Shell run = picture(input + " " + dir.path(name) + options, dir);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lastLine(run.out).rfind("Wrote " + dir.path(name) +
                                          ": 12 frames of 64x48 at 24 a "
                                          "second, converted in ",
                                      0),
              0u)
        << run.out;
    const Shell probe = shell(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=nb_read_frames,width,height -of csv=p=0 " +
            dir.path(name),
        dir);
    ASSERT_EQ(probe.status, 0) << probe.err;
    EXPECT_EQ(probe.out, "64,48,12\n");
  }
  // Nothing else: no frames, no parts (but the shell's own output).
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path(""))) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("shell.")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"spin.gif", "spin.mp4", "t.gds"}));

  const std::string notes = dir.write("notes.mp4", "my notes\n");
  const Shell kept = picture(input + " " + notes + options, dir);
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(lastLine(kept.err), "Error: \"" + notes +
                                    "\" exists and is not a .mp4 video; the video is not "
                                    "written over it.");
  EXPECT_EQ(TempDir::read(notes), "my notes\n");
  const Shell odd = picture(input + " " + dir.path("odd.mp4") +
                                " --pdk sky130 --size 65x48 --quality draft --turntable 3",
                            dir);
  EXPECT_EQ(odd.status, 1);
  EXPECT_EQ(lastLine(odd.err),
            "Error: An .mp4 video takes an even width and height (H.264's colour sampling), not "
            "65x48; a .webm or .gif takes any.");
  EXPECT_TRUE(partsIn(dir).empty());
}

TEST(PictureTest, EachErrorEndsWithItsMessageAndLeavesNothing) {
  TempDir dir;
  GdsBuilder gds;
  gds.library().structure("top");
  square(gds, 68, 0, 0, 10000);
  gds.endStructure().endLibrary();
  const std::string input = dir.write("in.gds", gds.span());
  const std::string stream = TempDir::read(input);
  const std::string cut = dir.write("cut.gds", stream.substr(0, stream.size() - 6));
  const std::string other = dir.write("other.png", stream);  // a GDS2 stream by its contents
  const std::string notes = dir.write("notes.png", "my notes\n");
  const std::string process = dir.write(
      "two.txt",
      "LayerStart: m1\nLayer: 68\nDatatype: 20\nHeight: 1000\nThickness: 300\nShow: 1\nLayerEnd\n"
      "LayerStart: m2\nLayer: 69\nDatatype: 20\nHeight: 2000\nThickness: 300\nShow: 1\n"
      "LayerEnd\n");
  const std::string badProcess = dir.write("bad.txt", "LayerStart: m1\nLayer: 68\n");
  // Stand-ins for POV-Ray that start the picture and fail as it may.
  std::filesystem::create_directories(dir.path("bin"));
  const auto fake = [&](const char* name, const char* message) {
    const std::string folder = dir.path(name);
    std::filesystem::create_directories(folder);
    const std::string script = folder + "/povray";
    dir.write(std::string(name) + "/povray",
              std::string("#!/bin/sh\nfor a; do case $a in +O*) echo part > \"${a#+O}\";; esac; "
                          "done\necho \"") +
                  message + "\" >&2\nexit 1\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return "PATH=" + folder + ":$PATH ";
  };
  const std::string parseFails =
      fake("parse", "File '/x/.p.png.part1.pov' line 7: Parse Error: Expected 'object', } found");
  const std::string memoryFails = fake("memory", "Fatal error in parser: Out of memory.");
  const std::string out = dir.path("p.png");

  struct Case {
    std::string command;
    std::string message;  // the last line of standard error, whole or up to "..."
    std::string picture;  // the path that must not change
  };
  const Case cases[] = {
      {kPicture + " " + other + " " + other,
       "Error: The picture \"" + other + "\" is the layout itself; nothing written.", other},
      {kPicture + " " + input + " " + other,
       "Error: \"" + other + "\" is a GDS2 stream; the picture is not written over it.", other},
      {kPicture + " " + input + " " + notes,
       "Error: \"" + notes +
           "\" exists and is not a PNG picture; the picture is not written over "
           "it.",
       notes},
      {kPicture + " " + input + " " + out + " --keep-scene " + input,
       "Error: The scene \"" + input + "\" is the layout itself; nothing written.", out},
      {kPicture + " " + input + " " + out + " --keep-scene " + out,
       "Error: The scene \"" + out + "\" would be the picture; give it another name.", out},
      {kPicture + " " + dir.path("missing.gds") + " " + out,
       "Error: Unable to read \"" + dir.path("missing.gds") + "\".", out},
      {kPicture + " " + cut + " " + out + " --pdk sky130",
       "Error: \"" + cut + "\" is not a whole GDS2 stream: ...", out},
      {kPicture + " " + input + " " + out + " --pdk sky130 --top nope",
       "Error: No structure \"nope\" in \"" + input + "\"; placed by no other: top.", out},
      {kPicture + " " + input + " " + out + " --process " + process + " --hide m3,m1,m4",
       "Error: No layer m3, m4 in " + process + "; its layers: m1, m2.", out},
      {kPicture + " " + input + " " + out + " --process " + badProcess,
       "Error: Unable to use the process file \"" + badProcess + "\": ...", out},
      {kPicture + " " + input + " " + out + " --process " + process + " --only m2",
       "Error: top draws nothing on the shown layers of " + process + "; no picture.", out},
      {kPicture + " " + input + " " + out + " --pdk sky130 --window 0,0,3000000,10",
       "Error: The window reaches beyond the stream's 32-bit coordinates (-2147483648 to "
       "2147483647 database units); no picture.",
       out},
      {kPicture + " " + input + " " + out + " --zoom -1",
       "Error: --zoom takes a number above 0, not \"-1\".", out},
      {"PATH=" + dir.path("bin") + " " + kPicture + " " + input + " " + out,
       "Error: POV-Ray is not installed: no povray on the PATH (on Debian: apt-get install "
       "povray).",
       out},
      {parseFails + kPicture + " " + input + " " + out + " --pdk sky130",
       "Error: POV-Ray could not parse the scene, line 7: Parse Error: Expected 'object', } "
       "found (--keep-scene FILE keeps the scene)",
       out},
      {memoryFails + kPicture + " " + input + " " + out + " --pdk sky130 --size 64x48",
       "Error: POV-Ray ran out of memory (peak ...", out},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::string before =
        std::filesystem::exists(c.picture) ? TempDir::read(c.picture) : "(none)";
    const Shell run = shell(c.command, dir);
    EXPECT_EQ(run.status, 1);
    const std::string line = lastLine(run.err);
    const std::size_t dots = c.message.find("...");
    if (dots == std::string::npos) {
      EXPECT_EQ(line, c.message) << run.err;
    } else {
      EXPECT_EQ(line.substr(0, dots), c.message.substr(0, dots)) << run.err;
    }
    EXPECT_EQ(std::filesystem::exists(c.picture) ? TempDir::read(c.picture) : "(none)", before);
    EXPECT_TRUE(partsIn(dir).empty());
  }
}

// Read as IHP SG13G2 with no option, the SRAM macro seen from above shows each of Metal1 to
// Metal4 in its own colour wherever the layout's own shapes (gdspy's) put it on top.
TEST(PictureTest, TheIhpSramFromAboveShowsItsFourMetalsWhereTheLayoutHasThem) {
  REQUIRE_LAYOUTS();
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  TempDir dir;
  const std::string layout = layoutPath("ihp-sg13g2/RM_IHPSG13_1P_256x8_c3_bm_bist.gds");
  const Shell run = picture(layout + " " + dir.path("p.png") +
                                " --view top --labels off --size 2400x1200 --dry-run "
                                "--keep-scene " +
                                dir.path("p.pov"),
                            dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Notice: Process file ihp-sg13g2 ("), std::string::npos) << run.err;
  // The picture's scene rendered one ray a pixel, as a PPM for the script.
  const Shell render = shell("povray +I" + dir.path("p.pov") + " +O" + dir.path("p.ppm") +
                                 " +FP +W2400 +H1200 -A -D -V +WT4",
                             dir);
  ASSERT_EQ(render.status, 0) << render.err;
  const Shell seen =
      shell(std::string(kPython) + " " + LAYRENDER_SOURCE_DIR +
                "/tests/support/picture_layers.py " + dir.path("p.pov") + " " + dir.path("p.ppm") +
                " " + kIhpSg13g2.processFile + " " + layout + " Metal1 Metal2 Metal3 Metal4",
            dir);
  ASSERT_EQ(seen.status, 0) << seen.err;
  std::istringstream lines(seen.out);
  int metals = 0;
  for (std::string name; lines >> name;) {
    long pixels = 0;
    double share = 0;
    lines >> pixels >> share;
    SCOPED_TRACE(name);
    EXPECT_GE(pixels, 1000);
    EXPECT_GE(share, 0.9);
    ++metals;
  }
  EXPECT_EQ(metals, 4) << seen.out;
}

// A cut through a routed block with no --zscale is stretched, with a notice, until the stack
// fills a fifth of the picture's height and every layer's band, the thinnest (li1, 0.1 um)
// included, is at least 3 pixels high at 1920x1080; each layer told by a colour of its own.
TEST(PictureTest, ACutWithoutZscaleIsStretchedUntilEveryLayersBandReads) {
  REQUIRE_LAYOUTS();
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  TempDir dir;
  const std::string script =
      std::string(kPython) + " " + LAYRENDER_SOURCE_DIR + "/tests/support/picture_bands.py ";
  const std::string process = dir.path("coloured.txt");
  ASSERT_EQ(shell(script + "recolour " + kSky130.processFile + " " + process, dir).status, 0);
  const std::string cut = layoutPath("sky130/spm_tinytapeout.gds") + " " + dir.path("p.png") +
                          " --cut y=40 --process " + process + " --dry-run --keep-scene " +
                          dir.path("p.pov");
  const Shell run = picture(cut, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Notice: Heights stretched 2 times (--zscale 2), so that the stack "
                         "fills a fifth of the picture's height; --zscale 1 keeps them true.\n"),
            std::string::npos)
      << run.err;
  const Shell render = shell("povray +I" + dir.path("p.pov") + " +O" + dir.path("p.ppm") +
                                 " +FP +W1920 +H1080 -A -D -V +WT4",
                             dir);
  ASSERT_EQ(render.status, 0) << render.err;
  const Shell bands = shell(script + "measure " + dir.path("p.ppm") + " " + process, dir);
  ASSERT_EQ(bands.status, 0) << bands.err;
  std::istringstream lines(bands.out);
  int layers = 0;
  for (std::string name; lines >> name;) {
    long pixels = 0, band = 0;
    lines >> pixels >> band;
    EXPECT_GE(band, 3) << name;
    ++layers;
  }
  EXPECT_GE(layers, 14) << bands.out;  // the whole stack but a layer the cut may miss

  // Heights as given: no stretch.
  const Shell given = picture(cut + " --zscale 1", dir);
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_EQ(given.err.find("Heights stretched"), std::string::npos) << given.err;
}

// The legend of a window or of a cut lists the layers it draws: met1 everywhere, met2 only in
// the corner that the window and the kept side of the cut leave out.
TEST(PictureTest, AWindowsOrACutsLegendListsTheLayersItDraws) {
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  GdsBuilder gds;
  gds.library().structure("top");
  gds.boundary(68, 20, rectangle(0, 0, 100000, 60000));
  square(gds, 69, 70000, 45000, 12000);
  gds.endStructure().endLibrary();
  TempDir dir;
  const std::string input = dir.write("o.gds", gds.span());
  const std::string script =
      std::string(kPython) + " " + LAYRENDER_SOURCE_DIR + "/tests/support/picture_marks.py ";
  struct Case {
    const char* options;
    bool met2;  // listed
  };
  const Case cases[] = {
      {"", true},
      {" --window 10,10,60,40", false},
      {" --cut y=40", false},
      {" --cut y=40 --keep above", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const Shell run =
        picture(input + " " + dir.path("legend.png") +
                    " --pdk sky130 --size 320x180 --quality draft --legend" + c.options,
                dir);
    ASSERT_EQ(run.status, 0) << run.err;
    // The swatches of met1 (0.3,0.5,1.0) and met2 (0.95,0.45,0.75).
    const Shell colours =
        shell(script + "colours " + dir.path("legend.png") + " 4c7fff f272bf", dir);
    ASSERT_EQ(colours.status, 0) << colours.err;
    std::istringstream counts(colours.out);
    std::string hex;
    long met1 = 0, met2 = 0;
    counts >> hex >> met1 >> hex >> met2;
    EXPECT_GE(met1, 100) << "met1 has no swatch";
    if (c.met2) {
      EXPECT_GE(met2, 100) << "met2 has no swatch";
    } else {
      EXPECT_LT(met2, 20) << "met2 lies outside";
    }
  }
}

// Over the rendered picture: the legend's swatches in the colours of exactly the layers drawn,
// the top view's scale bar its stated length to within a pixel, and a title that changes no
// pixel outside its box.
TEST(PictureTest, TheLegendScaleBarAndTitleAreDrawnOverThePicture) {
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  // li1, met1 and met2 of sky130 (of its 16 drawn layers), 100 um across.
  GdsBuilder gds;
  gds.library().structure("top");
  gds.boundary(67, 20, rectangle(0, 0, 100000, 60000));
  square(gds, 68, 10000, 10000, 40000);
  square(gds, 69, 60000, 10000, 30000);
  gds.endStructure().endLibrary();
  TempDir dir;
  const std::string input = dir.write("o.gds", gds.span());
  const std::string common = " --pdk sky130 --size 320x180 --quality draft --view top";
  const auto render = [&](const std::string& name, const std::string& options) {
    const Shell run = picture(input + " " + dir.path(name) + common + options, dir);
    EXPECT_EQ(run.status, 0) << run.err;
    return run;
  };
  const std::string script =
      std::string(kPython) + " " + LAYRENDER_SOURCE_DIR + "/tests/support/picture_marks.py ";

  // The swatches: li1 (0.65,0.35,0.85), met1 (0.3,0.5,1.0), met2 (0.95,0.45,0.75); not poly
  // (0.85,0.1,0.1), met3 (0.3,0.85,0.85) or met4 (0.95,0.8,0.25), which the layout lacks.
  render("legend.png", " --legend");
  const Shell colours = shell(
      script + "colours " + dir.path("legend.png") + " a659d9 4c7fff f272bf d91919 4cd9d9 f2cc3f",
      dir);
  ASSERT_EQ(colours.status, 0) << colours.err;
  std::istringstream counts(colours.out);
  for (const bool drawn : {true, true, true, false, false, false}) {
    std::string hex;
    long count = 0;
    counts >> hex >> count;
    if (drawn) {
      EXPECT_GE(count, 100) << hex << " has no swatch";
    } else {
      EXPECT_LT(count, 20) << hex << " is no layer of the layout";
    }
  }

  // The bar: 20 um of a picture whose width spans the scene's `right`.
  const Shell bar = render("bar.png", " --scale-bar --keep-scene " + dir.path("bar.pov"));
  EXPECT_NE(bar.err.find("Notice: The scale bar is 20 \xc2\xb5m long.\n"), std::string::npos)
      << bar.err;
  const std::string scene = TempDir::read(dir.path("bar.pov"));
  double across = 0;
  ASSERT_EQ(std::sscanf(scene.c_str() + scene.find("\tright <"), "\tright <%lf", &across), 1);
  const Shell run = shell(script + "bar " + dir.path("bar.png"), dir);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NEAR(std::stod(run.out), 20 * 320 / across, 1.0);

  // The title: the picture without it but inside its box.
  render("plain.png", "");
  render("title.png", " --title 'A top view'");
  const Shell differ =
      shell(script + "differ " + dir.path("plain.png") + " " + dir.path("title.png"), dir);
  ASSERT_EQ(differ.status, 0) << differ.err;
  int left = 0, top = 0, right = 0, bottom = 0;
  std::istringstream(differ.out) >> left >> top >> right >> bottom;
  ASSERT_GE(left, 0) << "no title drawn";
  const OverlayBox box = titleBox("A top view", 320, 180);
  EXPECT_GE(left, std::floor(box.left));
  EXPECT_GE(top, std::floor(box.top));
  EXPECT_LE(right, std::ceil(box.left + box.width));
  EXPECT_LE(bottom, std::ceil(box.top + box.height));
}
