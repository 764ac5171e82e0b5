// A window of the merged form: which placements stay shared, which are cut and which are left
// out; the windows that cannot be cut; renders of every layer of a window that match the
// layout's own shapes cut to it; and a cross-section whose bands stand at the process file's
// heights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/stream_conversion.h"
#include "gds/gds_builder.h"
#include "scene/label_mesh.h"
#include "settings/layer_table.h"
#include "settings/scene_config.h"
#include "tests/support/captured_console.h"
#include "tests/support/instrumented.h"
#include "tests/support/pdk_layouts.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

std::size_t countOf(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++n;
  }
  return n;
}

struct WindowRun {
  ConversionResult result;
  std::string scene;
  std::string out;
  std::string err;
};

// `config`: the scene's settings, given as a config file's text (none: the defaults).
WindowRun convertThrough(const GdsBuilder& gds, const std::optional<Box<std::int64_t>>& window,
                         std::string_view config = {}) {
  CapturedConsole console;
  ConversionRequest request;
  request.layers = LayerTable(kSky130.processFile, console);
  if (!config.empty()) request.config = SceneConfig::fromText(config, console);
  request.topCellName = "top";
  request.inputName = "in.gds";
  request.mergedGeometry = true;
  request.window = window;
  SceneSink scene;
  WindowRun run;
  run.result = convertStream(gds.span(), request, scene, console);
  run.scene = scene.text();
  run.out = console.out();
  run.err = console.err();
  return run;
}

// A square of met1 (68/20) placed by a top of every kind of placement (1 nm units):
//  - at (0, 0), and turned by 45 degrees about (1500, 1500): inside the window below;
//  - at (4000, 0): crossed by its right edge (x = 4500); at (9000, 0): outside;
//  - an array of 10 columns at a pitch of 2000 from (0, 3000): two inside, one crossed, seven
//    outside;
//  - "pair", two squares 2000 apart with a label over each, turned a quarter at (3000, 4000):
//    its first square inside (y up to 5000), its second outside, so the pair is crossed;
//  - magnified by 1.5 at (20000, 0): outside;
// and two labels of its own, one inside.
GdsBuilder placements() {
  GdsBuilder gds;
  gds.library().structure("cell");
  gds.boundary(68, 20, rectangle(0, 0, 1000, 1000)).endStructure();
  gds.structure("pair").sref("cell", {0, 0}).sref("cell", {2000, 0});
  gds.label(68, {500, 500}, "kept").label(68, {2500, 500}, "dropped").endStructure();
  gds.structure("top")
      .sref("cell", {0, 0})
      .sref("cell", {1500, 1500}, Placement().withAngle(45))
      .sref("cell", {4000, 0})
      .sref("cell", {9000, 0})
      .aref("cell", 10, 1, {0, 3000}, {20000, 3000}, {0, 4000})
      .sref("pair", {3000, 4000}, Placement().withAngle(90))
      .sref("cell", {20000, 0}, Placement().withMag(1.5))
      .label(68, {100, 100}, "top_in")
      .label(68, {8000, 100}, "top_out")
      .endStructure()
      .endLibrary();
  return gds;
}

constexpr Box<std::int64_t> kWindow{-100, -100, 4500, 5000};

// The config of a scene whose labels' font cannot be found: they are text objects.
constexpr std::string_view kNoFont = "GlobalStart\nFont: no-such-font.ttf\nGlobalEnd\n";

TEST(WindowTest, PlacementsInsideStaySharedThoseCrossedAreCutTheRestLeftOut) {
  const WindowRun run = convertThrough(placements(), kWindow, kNoFont);
  ASSERT_TRUE(run.result.complete) << run.err;
  ASSERT_TRUE(run.result.window.has_value());
  // Shared: the square at (0, 0), the turned one, two of the array's, the pair's first.
  EXPECT_EQ(run.result.window->shared, 5u);
  // Cut: the square at (4000, 0), the array's third, the pair.
  EXPECT_EQ(run.result.window->cut, 3u);
  // Left out: the square at (9000, 0), the magnified one, seven of the array's, the pair's
  // second.
  EXPECT_EQ(run.result.window->leftOut, 10u);
  EXPECT_NE(
      run.out.find("Notice: The window keeps 5 placements whole, cuts 3 and leaves out 10.\n"),
      std::string::npos)
      << run.out;
  // The square is declared once and placed three times and in an array of the two instances
  // inside, all in database units; the pair is not declared: its part inside is the shared
  // square, turned a quarter about the pair's point.
  EXPECT_EQ(countOf(run.scene, "#declare str_cell = "), 1u);
  EXPECT_EQ(countOf(run.scene, "object{str_cell "), 4u);
  EXPECT_EQ(countOf(run.scene, "str_pair"), 0u);
  EXPECT_NE(run.scene.find("object{str_cell translate <0,0,0>*0.001}\n"
                           "object{str_cell rotate <0,0,45> translate <1500,1500,0>*0.001}\n"
                           "object{str_cell rotate <0,0,90> translate <3000,4000,0>*0.001}\n"),
            std::string::npos);
  EXPECT_NE(run.scene.find("#while (colcount < 2)\n"), std::string::npos);
  EXPECT_NE(run.scene.find("object{str_cell translate <0+2000*colcount,3000+1000*rowcount,0>"
                           "*0.001}\n"),
            std::string::npos);
  // The cut squares are one mesh of the top's, in place.
  const std::size_t top = run.scene.find("// str_top\nunion {\n");
  ASSERT_NE(top, std::string::npos);
  EXPECT_EQ(countOf(run.scene.substr(top), "mesh2{"), 1u);
  // Texts whose point lies inside: the top's first and the pair's first, as text objects
  // without the font.
  EXPECT_NE(run.out.find("Notice: The font no-such-font.ttf of the labels cannot be found or "
                         "read; the labels are written as text objects.\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(countOf(run.scene, "text{ttf"), 2u);
  EXPECT_NE(run.scene.find("\"top_in\""), std::string::npos);
  EXPECT_NE(run.scene.find("\"kept\""), std::string::npos);

  // A window over everything keeps every placement whole, the array as an array.
  const WindowRun all =
      convertThrough(placements(), Box<std::int64_t>{-10000, -10000, 50000, 50000});
  ASSERT_TRUE(all.result.window.has_value()) << all.err;
  EXPECT_EQ(all.result.window->shared, 16u);
  EXPECT_EQ(all.result.window->cut, 0u);
  EXPECT_EQ(all.result.window->leftOut, 0u);
  EXPECT_EQ(countOf(all.scene, "#while"), 2u);
  EXPECT_EQ(countOf(all.scene, "object{str_pair() "), 1u);
}

// The text of `scene` from `from` to the first `to` after it (or to its end).
std::string between(const std::string& scene, const std::string& from, const std::string& to) {
  const std::size_t start = scene.find(from);
  if (start == std::string::npos) return {};
  const std::size_t end = scene.find(to, start + from.size());
  return scene.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(WindowTest, WithTheFontFoundTheLabelsOfAWindowAreInstancesOfTheirStrings) {
  if (!findLabelFont(std::nullopt)) GTEST_SKIP() << "POV-Ray's crystal.ttf is not installed";
  // The texts kept, the top's own and the cut pair's, are instances in the top; only their
  // strings are declared.
  const WindowRun run = convertThrough(placements(), kWindow);
  ASSERT_TRUE(run.result.complete) << run.err;
  EXPECT_EQ(countOf(run.scene, "text{"), 0u);
  EXPECT_EQ(run.out.find("cannot be found"), std::string::npos) << run.out;
  const std::string top = run.scene.substr(run.scene.find("// str_top\n"));
  // Each placed once: an instance of each glyph, in one union for the layer.
  EXPECT_EQ(countOf(top, "object{lbl_"), 10u) << top;
  EXPECT_EQ(countOf(top, "texture{tmet1_label}"), 1u);
  EXPECT_EQ(countOf(run.scene, "#declare lbl_"), 8u) << "the glyphs of kept and top_in";

  // Over everything, the pair is declared with its labels as the merged form declares it
  // without a window, and the top's labels are the same instances as there.
  const WindowRun all =
      convertThrough(placements(), Box<std::int64_t>{-10000, -10000, 50000, 50000});
  const WindowRun whole = convertThrough(placements(), std::nullopt);
  ASSERT_TRUE(all.result.complete) << all.err;
  ASSERT_TRUE(whole.result.complete) << whole.err;
  EXPECT_EQ(countOf(all.scene, "text{"), 0u);
  const std::string pair = between(all.scene, "#macro str_pair()", "// str_top");
  EXPECT_EQ(countOf(pair, "texture{tmet1_label}"), 1u) << pair;
  EXPECT_EQ(pair, between(whole.scene, "#macro str_pair()", "// str_top"));
  const std::string labels = between(all.scene, "// str_top\n", "object{str_");
  EXPECT_EQ(countOf(labels, "texture{tmet1_label}"), 1u) << labels;
  EXPECT_EQ(labels, between(whole.scene, "// str_top\n", "object{str_"));
}

TEST(WindowTest, WindowsThatCannotBeCutAreRefusedAndOneOfNothingDrawsNothing) {
  struct Case {
    Box<std::int64_t> window;
    const char* message;  // the error, or nullptr for a scene
  };
  const Case cases[] = {
      {{100000, 100000, 101000, 101000}, nullptr},
      {{0, 0, 0, 100},
       "Error: The window must run from its lower left corner to its upper right one, with "
       "some width and height; no scene written.\n"},
      {{100, 100, 0, 0},
       "Error: The window must run from its lower left corner to its upper right one, with "
       "some width and height; no scene written.\n"},
      {{0, 0, 3000000000LL, 100},
       "Error: The window reaches beyond the stream's 32-bit coordinates (-2147483648 to "
       "2147483647 database units); no scene written.\n"},
      {{-100, -100, 1500, 5000},
       "Error: In top, the window's edge crosses a placement of cell turned by other than "
       "quarter turns; only placements at quarter turns, magnified by whole numbers, can be "
       "cut; no scene written.\n"},
      {{-100, -100, 21000, 5000},
       "Error: In top, the window's edge crosses a placement of cell magnified by other than a "
       "whole number; only placements at quarter turns, magnified by whole numbers, can be "
       "cut; no scene written.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message ? c.message : "nothing");
    const WindowRun run = convertThrough(placements(), c.window);
    if (!c.message) {
      EXPECT_TRUE(run.result.complete) << run.err;
      ASSERT_TRUE(run.result.window.has_value());
      EXPECT_TRUE(run.result.window->empty);
      EXPECT_NE(run.out.find("Notice: The window holds nothing of top; the scene is empty.\n"),
                std::string::npos)
          << run.out;
      EXPECT_TRUE(run.scene.ends_with("// str_top\nunion {\n}\n"));
      continue;
    }
    EXPECT_FALSE(run.result.complete);
    EXPECT_FALSE(run.result.sceneWritten);
    EXPECT_EQ(run.err, c.message);
  }
}

// The layers a window draws, after its cut: those of the structures placed whole (and of
// the structures they place), of the top's shapes inside, of the shapes its edge cuts where
// something is left; not those of shapes outside, or of a shape whose box the edge crosses
// but whose outline lies wholly outside.
TEST(WindowTest, AWindowNamesTheLayersItDrawsAfterTheCut) {
  GdsBuilder gds;
  gds.library().structure("inner");
  gds.boundary(67, 44, rectangle(1200, 1200, 1400, 1400)).endStructure();     // mcon
  gds.structure("leaf").boundary(67, 20, rectangle(1000, 1000, 2000, 2000));  // li1
  gds.sref("inner", {0, 0}).endStructure();
  gds.structure("far").boundary(71, 20, rectangle(0, 0, 1000, 1000)).endStructure();  // met4
  gds.structure("top")
      .sref("leaf", {0, 0})
      .sref("far", {20000, 0})
      .boundary(68, 20, rectangle(-5000, -5000, 15000, 15000))  // met1, cut
      // met2: an L about the window's upper right corner, outside it
      .boundary(69, 20,
                {{-2000, 11000},
                 {12000, 11000},
                 {12000, -2000},
                 {14000, -2000},
                 {14000, 12000},
                 {-2000, 12000},
                 {-2000, 11000}})
      .boundary(70, 20, rectangle(3000, 3000, 4000, 4000))  // met3, inside
      .endStructure()
      .endLibrary();
  const WindowRun window = convertThrough(gds, Box<std::int64_t>{0, 0, 10000, 10000});
  ASSERT_TRUE(window.result.window.has_value()) << window.err;
  EXPECT_EQ(window.result.window->layers, (std::set<std::string>{"li1", "mcon", "met1", "met3"}));
  const WindowRun all = convertThrough(gds, Box<std::int64_t>{-10000, -10000, 30000, 30000});
  ASSERT_TRUE(all.result.window.has_value()) << all.err;
  EXPECT_EQ(all.result.window->layers,
            (std::set<std::string>{"li1", "mcon", "met1", "met2", "met3", "met4"}));
}

TEST(WindowTest, ShapesThatEncloseNoAreaGetTheNoticeOfTheWholeLayout) {
  // Flat outlines (all points on one line) inside the window, crossed by its edge and outside
  // it, beside a square it cuts: the two it reaches are left out and counted, as a conversion
  // of the whole layout counts them.
  GdsBuilder gds;
  gds.library().structure("top");
  gds.boundary(68, 20, {{0, 10}, {1000, 10}, {2000, 10}, {0, 10}});
  gds.boundary(68, 20, {{4000, 20}, {5000, 20}, {4500, 20}, {4000, 20}});
  gds.boundary(68, 20, {{8000, 30}, {9000, 30}, {8500, 30}, {8000, 30}});
  gds.boundary(68, 20, rectangle(4000, 100, 5000, 1100));
  gds.endStructure().endLibrary();
  const WindowRun run = convertThrough(gds, kWindow);
  ASSERT_TRUE(run.result.complete) << run.err;
  EXPECT_EQ(countOf(run.out,
                    "Notice: Structure top: 2 shapes that enclose no area are left "
                    "out.\n"),
            1u)
      << run.out;
  EXPECT_EQ(countOf(run.scene, "mesh2{"), 1u) << run.scene;
}

// The render check of tests/support/raster_overlap.py, converting through the window with
// layrender_window_scene and cutting gdspy's merged shapes to it.
void checkWindowOverlap(const std::string& layout, const Box<std::int64_t>& w) {
  TempDir dir;
  char clip[160];
  const auto um = [](std::int64_t v) { return static_cast<double>(v) / 1000; };
  std::snprintf(clip, sizeof clip, "%.3f,%.3f,%.3f,%.3f", um(w.xmin), um(w.ymin), um(w.xmax),
                um(w.ymax));
  const std::string form = "--form=-m --window=" + std::to_string(w.xmin) + "," +
                           std::to_string(w.ymin) + "," + std::to_string(w.xmax) + "," +
                           std::to_string(w.ymax);
  const std::string command = std::string(kPython) + " " + LAYRENDER_SOURCE_DIR +
                              "/tests/support/raster_overlap.py --layrender " +
                              LAYRENDER_WINDOW_BINARY + " --process " + kSky130.processFile +
                              " --work " + dir.path("work") + " '" + form + "' --clip " + clip +
                              " " + layout;
  const Shell run = shell(command, dir);
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::size_t views = 0;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string path, layer, view, pixel, width, height, iou;
    if (!std::getline(fields, path, '\t') || !std::getline(fields, layer, '\t') ||
        !std::getline(fields, view, '\t') || !std::getline(fields, pixel, '\t') ||
        !std::getline(fields, width, '\t') || !std::getline(fields, height, '\t') ||
        !std::getline(fields, iou, '\t')) {
      continue;
    }
    ++views;
    EXPECT_GE(std::stod(iou), 0.999) << layer << ", view " << view;
  }
  EXPECT_GT(views, 2u) << run.out;
}

constexpr std::uint16_t kMirrored = 0x8000;

// The leaf placed in all eight quarter-turned orientations, on a row of four turned ones and a
// row of four mirrored ones 3 um apart, the first at (x, 1500).
void placeLeafEightWays(GdsBuilder& gds, std::int32_t x) {
  for (int k = 0; k < 8; ++k) {
    Placement p = Placement().withAngle(90.0 * (k % 4));
    if (k >= 4) p = p.withStrans(kMirrored);
    gds.sref("leaf", {x + 3000 * (k % 4), 1500 + 3000 * (k / 4)}, p);
  }
}

// A library begun with the leaf of the generated hierarchies: poly, li1 (paths with flush and
// extended ends) and met1 (a notched outline).
void addLeaf(GdsBuilder& gds) {
  gds.library().structure("leaf");
  gds.boundary(66, 20, rectangle(100, 0, 250, 1200));
  gds.path(67, 20, 170, {{0, 300}, {800, 300}, {800, 1000}}, 0);
  gds.path(67, 20, 170, {{200, 700}, {600, 700}}, 2);
  gds.boundary(68, 20,
               {{0, 0}, {1000, 0}, {1000, 1000}, {600, 1000}, {600, 400}, {0, 400}, {0, 0}});
  gds.endStructure();
}

TEST(WindowTest, RendersOfAWindowThroughABlockMatchItsShapesCutToTheWindow) {
  REQUIRE_LAYOUTS();
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  // Across spm's rows of cells, its routing and one of its met4 straps.
  checkWindowOverlap(layoutPath("sky130/spm_tinytapeout.gds"), {20005, 20015, 60005, 50015});
}

TEST(WindowTest, RendersOfAWindowThroughAGeneratedHierarchyMatchItsShapesCutToTheWindow) {
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  // A leaf of poly, li1 (paths with flush and extended ends) and met1 (a notched outline),
  // placed in all eight quarter-turned orientations and in an array by a block, which the top
  // places turned, mirrored, magnified twice and in an array: the window crosses placements at
  // every level.
  GdsBuilder gds;
  addLeaf(gds);
  gds.structure("block");
  placeLeafEightWays(gds, 1500);
  gds.aref("leaf", 4, 3, {0, 6000}, {6000, 6000}, {0, 10500});
  gds.boundary(68, 20, rectangle(-500, -500, 12000, -200));
  gds.endStructure();
  gds.structure("top");
  gds.sref("block", {0, 0});
  gds.sref("block", {30000, 0}, Placement().withAngle(90));
  gds.sref("block", {30000, 12000}, Placement().withStrans(kMirrored).withAngle(270));
  gds.aref("block", 2, 2, {0, 15000}, {28000, 15000}, {0, 41000});
  gds.sref("block", {14000, 29000}, Placement().withMag(2));
  gds.path(68, 20, 300, {{-1000, 13500}, {40000, 13500}}, 0);
  gds.endStructure().endLibrary();
  TempDir dir;
  const std::string layout = dir.write("hierarchy.gds", gds.span());
  checkWindowOverlap(layout, {5005, 4015, 27005, 30015});
}

TEST(WindowTest, RendersOfAWindowThroughPlacementsOffTheGridMatchItsShapesCutToTheWindow) {
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  // The leaf of the test above, every placement 5 nm off a 10 nm grid (where a placement in
  // hundredths of a micrometre lands 5 nm off): a block places it in all eight orientations,
  // in an array and in a mirrored array of odd pitches; the top places the block moved,
  // turned, mirrored, magnified, in an array, in a mirrored array and in an array turned a
  // quarter. Each window crosses placements at both levels, so that what it keeps whole
  // (references, arrays and sub-arrays) is placed in the top's coordinates through the cuts.
  GdsBuilder gds;
  addLeaf(gds);
  gds.structure("block");
  placeLeafEightWays(gds, 1505);
  gds.aref("leaf", 4, 3, {5, 6000}, {6005, 6000}, {5, 10500});
  gds.aref("leaf", 3, 2, {-2995, -1505}, {1520, -1505}, {-2995, 1505},
           Placement().withStrans(kMirrored));
  gds.boundary(68, 20, rectangle(-500, -500, 12000, -200));
  gds.endStructure();
  gds.structure("top");
  gds.sref("block", {5, -5});
  gds.sref("block", {30005, 5}, Placement().withAngle(90));
  gds.sref("block", {29995, 12005}, Placement().withStrans(kMirrored).withAngle(270));
  gds.aref("block", 2, 2, {5, 15005}, {28015, 15005}, {5, 41015});
  gds.sref("block", {14005, 29005}, Placement().withMag(2));
  gds.aref("block", 2, 2, {50005, 5}, {50005, 34015}, {90015, 5}, Placement().withAngle(90));
  gds.aref("block", 2, 1, {5, -20005}, {30015, -20005}, {5, -5},
           Placement().withStrans(kMirrored).withAngle(180));
  gds.path(68, 20, 300, {{-1000, 13505}, {40000, 13505}}, 0);
  gds.endStructure().endLibrary();
  TempDir dir;
  const std::string layout = dir.write("offgrid.gds", gds.span());
  for (const Box<std::int64_t>& window :
       {Box<std::int64_t>{5005, 4015, 27005, 30015}, Box<std::int64_t>{45005, 5015, 72005, 25015},
        Box<std::int64_t>{3005, -34015, 25005, -12005}}) {
    SCOPED_TRACE(window.xmin);
    const WindowRun run = convertThrough(gds, window);
    ASSERT_TRUE(run.result.window.has_value()) << run.err;
    // Placements kept whole, arrays among them, and placements cut.
    EXPECT_GT(run.result.window->shared, 0u);
    EXPECT_GT(run.result.window->cut, 0u);
    EXPECT_GT(countOf(run.scene, "#while (colcount"), 0u);
    checkWindowOverlap(layout, window);
  }
}

// The camera of a picture's scene: its location and the height its picture spans.
struct SectionCamera {
  double centre = 0;  // the height at the middle of the picture
  double span = 0;
};

SectionCamera cameraOf(const std::string& scene) {
  SectionCamera camera;
  const std::size_t at = scene.find("camera {");
  double x = 0, y = 0, z = 0;
  std::sscanf(scene.c_str() + scene.find("location <", at), "location <%lf,%lf,%lf>", &x, &y, &z);
  camera.centre = -z;  // heights run along -z
  double ux = 0, uy = 0, uz = 0;
  std::sscanf(scene.c_str() + scene.find("up <", at), "up <%lf,%lf,%lf>", &ux, &uy, &uz);
  camera.span = std::abs(uz);
  return camera;
}

TEST(WindowTest, ACrossSectionOfAStandardCellShowsEachLayerAtItsHeightAndThickness) {
  REQUIRE_LAYOUTS();
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  // The drawn layers of sky130_fd_sc_hd__inv_1 and their heights and thicknesses (nm) in the
  // process file; the cut runs across the cell's middle, the lower half kept, at true height.
  struct Layer {
    const char* name;
    double height;
    double thickness;
  };
  const Layer layers[] = {{"nwell", 0, 206.2},   {"diff", 206.2, 120}, {"poly", 326.2, 180},
                          {"licon", 506.2, 430}, {"li1", 936.1, 100},  {"mcon", 1036.1, 340},
                          {"met1", 1376.1, 360}};
  TempDir dir;
  const std::string cell = layoutPath("sky130/sky130_fd_sc_hd__inv_1.gds");
  constexpr int kRows = 400;
  for (const Layer& layer : layers) {
    SCOPED_TRACE(layer.name);
    const Shell run = shell(std::string(LAYRENDER_PICTURE_BINARY) + " " + cell + " " +
                                dir.path("s.png") + " --pdk sky130 --labels off --cut y=1.36 " +
                                "--quality draft --size 400x400 --zscale 1 --keep-scene " +
                                dir.path("s.pov") + " --only " + layer.name,
                            dir);
    ASSERT_EQ(run.status, 0) << run.err;
    const SectionCamera camera = cameraOf(TempDir::read(dir.path("s.pov")));
    ASSERT_GT(camera.span, 0);
    const Shell rows = shell(std::string(kPython) + " " + LAYRENDER_SOURCE_DIR +
                                 "/tests/support/picture_rows.py " + dir.path("s.png"),
                             dir);
    ASSERT_EQ(rows.status, 0) << rows.err;
    std::vector<long> drawn;  // per row
    std::istringstream counts(rows.out);
    for (long n; counts >> n;) drawn.push_back(n);
    ASSERT_EQ(drawn.size(), static_cast<std::size_t>(kRows));
    // Row r's centre stands at this height (um); the substrate lies below 0.
    const auto heightOf = [&](int r) {
      return camera.centre + camera.span / 2 - (r + 0.5) * camera.span / kRows;
    };
    const double low = layer.height / 1000, high = (layer.height + layer.thickness) / 1000;
    const double pixel = camera.span / kRows;
    int first = -1, last = -1;
    for (int r = 0; r < kRows; ++r) {
      const double h = heightOf(r);
      if (h <= 0 || drawn[static_cast<std::size_t>(r)] == 0) continue;  // the substrate, or nothing
      if (first < 0) first = r;
      last = r;
      // Every drawn row lies within the layer's band, to a pixel.
      EXPECT_GE(h, low - pixel) << "row " << r;
      EXPECT_LE(h, high + pixel) << "row " << r;
    }
    ASSERT_GE(first, 0) << "nothing drawn";
    // And the band is filled from its top to its bottom (or to the substrate).
    EXPECT_LE(heightOf(first), high + pixel);
    EXPECT_GE(heightOf(first), high - pixel);
    EXPECT_LE(heightOf(last), std::max(low, pixel) + pixel);
    for (int r = first; r <= last; ++r)
      EXPECT_GT(drawn[static_cast<std::size_t>(r)], 0) << "row " << r;
  }
}

}  // namespace
