// End to end with the real POV-Ray: small scenes written from models in memory must parse
// and render, and show something where the layout is.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "scene/emission.h"
#include "scene/preamble.h"
#include "tests/support/captured_console.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs an installed POV-Ray on scenes built from in-memory cells and judges the result by its
// pixels. Each test fills cells of the fixture's library, turns the top cell into scene text,
// checks that text for expected fragments, and then renders it to a small picture. The picture is
// reduced to two shares, lit pixels and reddish pixels, which are compared with a minimum.
// Geometry has to be complete before the scene text is made, because the preamble takes the
// library's extent. Without a povray program on PATH the tests are skipped.
std::string findOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(dir) / program;
    if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

struct Render {
  // Stays -1 unless the shell command ended by a normal exit, so death by a signal cannot pass for
  // exit code 0.
  int status = -1;
  std::string log;
  double litShare = 0;    // the share of pixels brighter than the black background
  double metalShare = 0;  // the share of pixels in the metal layer's reddish colour
};

// Fills the two shares of `render` from a binary PPM ("P6", 8 or 16 bits); -1 when unreadable.
void measure(const std::string& ppm, Render& render) {
  // Set before any check, so each early return leaves -1, which is below every minimum the tests
  // ask for.
  render.litShare = render.metalShare = -1;
  std::istringstream in(ppm);
  std::string magic;
  in >> magic;
  if (magic != "P6") return;
  long values[3];
  for (long& value : values) {
    in >> std::ws;
    // A PPM header may carry comment lines between its numbers; they are dropped before width,
    // height and maximum value are read.
    while (in.peek() == '#') {
      std::string comment;
      std::getline(in, comment);
      in >> std::ws;
    }
    in >> value;
  }
  // Exactly one whitespace byte separates the header from the pixels. Skipping more would eat
  // pixel bytes that happen to equal a space or newline and shift all the colours.
  in.get();
  const long pixels = values[0] * values[1];
  const long bytes = values[2] > 255 ? 2 : 1;
  const std::string data(std::istreambuf_iterator<char>(in), {});
  // A truncated picture counts as unreadable. At 64 by 48 with 16-bit samples, 3072 * 3 * 2 =
  // 18432 bytes are needed.
  if (pixels <= 0 || static_cast<long>(data.size()) < pixels * 3 * bytes) return;
  long lit = 0;
  long metal = 0;
  for (long p = 0; p < pixels; ++p) {
    int rgb[3];
    for (long c = 0; c < 3; ++c) {
      // 16-bit PPM samples store the high byte first, so the byte at the sample's start gives a 0
      // to 255 value at either depth. The cast keeps bytes above 127 from turning negative.
      rgb[c] = static_cast<unsigned char>(data[static_cast<std::size_t>((p * 3 + c) * bytes)]);
    }
    lit += rgb[0] > 8 || rgb[1] > 8 || rgb[2] > 8;
    // Red must lead green by more than 30: (100, 60, 50) counts, while (60, 120, 60) is lit but
    // not metal.
    metal += rgb[0] > 40 && rgb[0] > rgb[1] + 30;
  }
  render.litShare = static_cast<double>(lit) / static_cast<double>(pixels);
  render.metalShare = static_cast<double>(metal) / static_cast<double>(pixels);
}

// GoogleTest builds a new fixture for each test, so cells and console output from one test do not
// reach the next.
class PovrayTest : public testing::Test {
 protected:
  void SetUp() override {
    povray_ = findOnPath("povray");
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so povray_ is not empty
    // when a scene is rendered.
    if (povray_.empty()) GTEST_SKIP() << "povray is not on PATH";
    // The order matters: the tests and box() take index 0 as metal and index 1 as poly.
    layers_.addLayer(layerDef("Metal 1", 1000, 500, 1, 0.8f, 0.3f, 0.2f));  // metal texture
    layers_.addLayer(layerDef("poly", 500, 200, 0, 0.2f, 0.9f, 0.2f));      // bare pigment
  }

  static LayerDef layerDef(const char* name, float height, float thickness, int metal, float red,
                           float green, float blue) {
    LayerDef def;
    def.name = name;
    def.layer = metal ? 68 : 66;
    def.height = height;
    def.thickness = thickness;
    def.show = 1;
    def.metal = metal;
    def.red = red;
    def.green = green;
    def.blue = blue;
    return def;
  }

  Cell& cell(const char* name) { return library_.addCell(name); }
  const std::string* name(const char* text) { return library_.internName(text); }

  // A rectangle as the reader stores it: four corners and the closing repeat.
  void box(Cell& c, const std::string& layer, float x0, float y0, float x1, float y1) {
    const bool metal = layer == layers_.layers()[0].name;
    // These are the layer table's numbers times the 0.001 passed to writePreamble: 1000 and 500
    // become 1.0 and 0.5 for metal, 500 and 200 become 0.5 and 0.2 for poly. The layer's address
    // is passed on, so callers hand in the name held by the table, not a temporary.
    c.addPrism(metal ? 1.0f : 0.5f, metal ? 0.5f : 0.2f, 5, &layer);
    const Point corners[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int i = 0; i < 5; ++i) c.setPrismVertex(i, corners[i].x, corners[i].y);
  }

  std::string sceneOf(Cell& top, bool boundingBox = false,
                      const std::optional<std::string>& font = std::nullopt) {
    SceneSink scene;
    writePreamble(scene, library_.extent(), SceneConfig(), layers_, 0.001f, boundingBox);
    // In bounding box mode the preamble alone makes up the scene, and no cell is emitted.
    if (!boundingBox) {
      emitCell(top, scene, library_, font, console_);
    }
    return scene.text();
  }

  Render render(const std::string& scene) {
    const std::string input = dir_.write("scene.pov", scene);
    const std::string output = dir_.path("scene.ppm");
    const std::string log = dir_.path("povray.log");
    // +FP selects the PPM output that measure() reads, -D and -P turn off the preview window and
    // the pause at the end, and the empty stdin prevents waiting for input. Stderr is redirected
    // after stdout so that both land in the log.
    const std::string command = povray_ + " +I" + input + " +O" + output +
                                " +FP +W64 +H48 -D -P +Q9 < /dev/null > " + log + " 2>&1";
    Render result;
    const int status = std::system(command.c_str());
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.log = TempDir::read(log);
    measure(TempDir::read(output), result);
    return result;
  }

  // POV-Ray exits 0, reports no parse error (its "Possible Parse Error" about the gamma
  // setting is a warning) and lights at least `share` of the picture.
  Render expectRendered(const std::string& scene, double share) {
    const Render r = render(scene);
    EXPECT_EQ(r.status, 0) << r.log;
    std::istringstream lines(r.log);
    for (std::string line; std::getline(lines, line);) {
      // The harmless warning contains the text of the real error, so a search for "Parse Error"
      // alone would fail on it.
      const bool parseError = line.find("Parse Error") != std::string::npos &&
                              line.find("Possible Parse Error") == std::string::npos;
      EXPECT_FALSE(parseError) << line << "\n" << scene;
    }
    EXPECT_GE(r.litShare, share) << r.log;
    return r;
  }

  std::string povray_;
  LayerTable layers_;
  CellLibrary library_;
  CapturedConsole console_;
  TempDir dir_;
};

TEST_F(PovrayTest, BoundariesOfMetalAndPigmentLayers) {
  Cell& top = cell("top");
  const std::string& metal = layers_.layers()[0].name;
  const std::string& poly = layers_.layers()[1].name;
  box(top, metal, 0, 0, 10, 4);
  box(top, poly, 2, -2, 4, 8);
  // Three corners need four vertices, since the first is repeated at the end. The setters name no
  // prism, so they have to follow the addPrism call they belong to.
  top.addPrism(0.5f, 0.2f, 4, &poly);  // a triangle
  top.setPrismVertex(0, 6, 5);
  top.setPrismVertex(1, 9, 5);
  top.setPrismVertex(2, 9, 8);
  top.setPrismVertex(3, 6, 5);
  const std::string scene = sceneOf(top);
  ASSERT_NE(scene.find("#declare tpoly = pigment{"), std::string::npos);
  ASSERT_NE(scene.find("texture{tpoly}"), std::string::npos);
  // The space in "Metal 1" has become an underscore, because a POV-Ray identifier cannot contain
  // spaces.
  ASSERT_NE(scene.find("texture{tMetal_1}"), std::string::npos);
  expectRendered(scene, 0.3);
}

TEST_F(PovrayTest, PathsOfEveryType) {
  Cell& top = cell("top");
  const std::string& metal = layers_.layers()[0].name;
  for (std::int32_t type = 0; type <= 5; ++type) {
    // Paths start 2 units apart and their last vertex rises 1.5, so the bent centre lines of
    // neighbouring types do not cross.
    const float y = 2.0f * static_cast<float>(type);
    top.addPath({.pathType = type,
                 .height = 1.0f,
                 .thickness = 0.5f,
                 .vertexCount = 3,
                 .halfWidth = 0.4f,
                 .bgnExtn = 0.3f,
                 .endExtn = 0.6f,
                 .layerName = &metal});
    top.setPathVertex(0, 0, y);
    top.setPathVertex(1, 8, y);
    top.setPathVertex(2, 9, y + 1.5f);
  }
  top.addPath({.pathType = 2,
               .height = 1.0f,
               .thickness = 0.5f,
               .vertexCount = 2,
               .halfWidth = -0.3f,
               .layerName = &metal});  // a negative width
  top.setPathVertex(0, 11, 0);
  top.setPathVertex(1, 11, 10);
  const std::string scene = sceneOf(top);
  ASSERT_NE(scene.find("mesh2 {"), std::string::npos);
  expectRendered(scene, 0.1);
}

// Labels on the metal layer in front of a box of the green layer: the labels are the only
// metal-coloured pixels.
TEST_F(PovrayTest, TextLabels) {
  Cell& top = cell("top");
  const std::string& metal = layers_.layers()[0].name;
  const std::string& poly = layers_.layers()[1].name;
  box(top, poly, -6, -3, 6, 3);
  top.addText({.height = 1.0f, .mag = 2, .vJustify = 1, .hJustify = 1, .layerName = &metal});
  top.setTextString("A\"b\\c");
  top.addText({.x = -4, .y = -2, .height = 1.0f, .layerName = &metal, .reflected = 1});
  top.setTextString("VDD");
  top.setTextRotation(0, -90, 0);
  top.addText({.x = 3, .y = 1, .height = 1.0f, .vJustify = 2, .hJustify = 2, .layerName = &metal});
  top.setTextString("");
  const std::string scene = sceneOf(top);
  // Quote and backslash must each be escaped in the scene, or the string literal would end early
  // or lose a character.
  ASSERT_NE(scene.find("\"A\\\"b\\\\c\""), std::string::npos);
  // Of 3072 pixels, 0.005 is 15.36, so at least 16 must be reddish. The green box cannot supply
  // them, as its red is below its green.
  EXPECT_GE(expectRendered(scene, 0.2).metalShare, 0.005);
}

TEST_F(PovrayTest, TurnedMirroredAndMagnifiedReferences) {
  Cell& top = cell("top");
  Cell& leaf = cell("leaf");
  const std::string& metal = layers_.layers()[0].name;
  const std::string& poly = layers_.layers()[1].name;
  box(leaf, metal, 0, 0, 3, 1);
  box(leaf, poly, 0, 0, 1, 2);
  const float turns[] = {0, -90, 90, 180, -45};
  for (int i = 0; i < 5; ++i) {
    // Odd indices are mirrored, which pairs mirroring with the turns -90 and 180; index 4 combines
    // -45 with magnification 1.5 at x = 16.
    top.addRef({.x = 4.0f * static_cast<float>(i),
                .mag = i == 4 ? 1.5f : 1,
                .cellName = name("leaf"),
                .reflected = i % 2});
    if (turns[i] != 0) top.setRefRotation(0, turns[i], 0);
  }
  top.addRef({.cellName = name("missing")});  // left out, named on the console
  top.addRef({.cellName = name("top")});      // itself: left out
  const std::string scene = sceneOf(top);
  // Comparing the whole output also checks that the self-reference is dropped without a message.
  EXPECT_EQ(console_.out(),
            "Notice: Structure missing is referenced but not defined; its instances are left "
            "out.\n");
  ASSERT_NE(scene.find("Rotate_Around_Trans"), std::string::npos);
  expectRendered(scene, 0.05);
}

TEST_F(PovrayTest, ArraysInBothForms) {
  Cell& top = cell("top");
  Cell& leaf = cell("leaf");
  const std::string& metal = layers_.layers()[0].name;
  box(leaf, metal, 0, 0, 1, 1);
  const std::string* leafName = name("leaf");
  top.addArray({.colX = 6, .rowY = 4, .columns = 3, .rows = 2, .cellName = leafName});  // plain
  // The col and row values are absolute points, not steps: from (10, 0) the columns run to (10, 6)
  // and the rows to (6, 0), which is 6 / 3 = 2 and 4 / 2 = 2 per element.
  top.addArray({.x = 10,
                .colX = 10,
                .colY = 6,
                .rowX = 6,
                .columns = 3,
                .rows = 2,
                .cellName = leafName,
                .reflected = 1});  // ANGLE -90, mirrored
  // The stored turn has the opposite sign to the layout angle: 90 here for ANGLE -90, and -90
  // below for ANGLE 90.
  top.setArrayRotation(0, 90, 0);
  top.addArray({.y = 10,
                .colY = 16,
                .rowX = -4,
                .rowY = 10,
                .columns = 3,
                .rows = 2,
                .cellName = leafName});  // ANGLE 90
  top.setArrayRotation(0, -90, 0);
  top.addArray({.x = 10,
                .y = 10,
                .colX = 10,
                .colY = 16,
                .rowX = -4,
                .rowY = 10,
                .mag = 0.5f,
                .columns = 3,
                .rows = 2,
                .cellName = leafName});  // ANGLE 270
  top.setArrayRotation(0, -270, 0);
  // The column point (0, -4) equals the origin, so the extent gives no column direction; the
  // single column needs no step.
  top.addArray({.y = -4,
                .colY = -4,
                .rowX = 8,
                .rowY = -4,
                .columns = 1,
                .rows = 2,
                .cellName = leafName});  // a zero column extent
  top.setArrayRotation(0, -180, 0);
  const std::string scene = sceneOf(top);
  std::size_t arrays = 0;
  // Each search restarts one past the previous match, so the loop advances and counts every
  // declaration once, one for each of the five arrays.
  for (std::size_t at = scene.find("#declare cols = "); at != std::string::npos;
       at = scene.find("#declare cols = ", at + 1)) {
    ++arrays;
  }
  ASSERT_EQ(arrays, 5u);
  expectRendered(scene, 0.05);
}

TEST_F(PovrayTest, BoundingBoxMode) {
  Cell& top = cell("top");
  // The box is still needed, since it gives the library the extent that the preamble draws.
  box(top, layers_.layers()[0].name, 0, 0, 10, 6);
  const std::string scene = sceneOf(top, true);
  ASSERT_EQ(scene.find("union"), std::string::npos);
  expectRendered(scene, 0.3);
}

}  // namespace
