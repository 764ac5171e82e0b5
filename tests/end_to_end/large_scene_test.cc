// Scenes at the limits of POV-Ray, in both forms: chips seen from so far that POV-Ray loses
// shapes written in whole database units, and placements of more objects than this machine's
// memory holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "app/converter.h"
#include "gds/gds_builder.h"
#include "tests/support/conversion_run.h"
#include "tests/support/shell.h"

namespace {

// The pixels of a binary PPM of 8 bits a channel, empty when it is not one.
std::vector<unsigned char> pixelsOf(const std::string& ppm, long width, long height) {
  std::istringstream in(ppm);
  std::string magic;
  in >> magic >> std::ws;
  while (in.peek() == '#') {
    std::string comment;
    std::getline(in, comment);
  }
  long w = 0, h = 0, most = 0;
  in >> w >> h >> most;
  in.get();
  const auto size = static_cast<std::size_t>(width * height * 3);
  if (magic != "P6" || w != width || h != height || most != 255) return {};
  const std::string data(std::istreambuf_iterator<char>(in), {});
  if (data.size() < size) return {};
  return std::vector<unsigned char>(data.begin(), data.begin() + static_cast<long>(size));
}

constexpr long kWidth = 64;
constexpr long kHeight = 48;

// The picture POV-Ray renders of `scene` with the scene's own camera.
std::vector<unsigned char> render(const std::string& scene, const TempDir& dir) {
  const std::string input = dir.write("scene.pov", scene);
  const std::string output = dir.path("scene.ppm");
  const Shell run =
      shell("povray +I" + input + " +O" + output + " +FP +W" + std::to_string(kWidth) + " +H" +
                std::to_string(kHeight) + " -D -P -V +WT2",
            dir);
  EXPECT_EQ(run.status, 0) << run.err;
  return pixelsOf(TempDir::read(output), kWidth, kHeight);
}

double share(const std::vector<unsigned char>& pixels, bool (*test)(const unsigned char*),
             const std::vector<unsigned char>* other = nullptr) {
  long count = 0;
  for (std::size_t p = 0; p + 2 < pixels.size(); p += 3) {
    if (other) {
      bool near = true;
      for (std::size_t c = 0; c < 3; ++c) {
        near = near && std::abs(int{pixels[p + c]} - int{(*other)[p + c]}) <= 24;
      }
      count += near;
    } else {
      count += test(&pixels[p]);
    }
  }
  return static_cast<double>(count) / static_cast<double>(kWidth * kHeight);
}

bool hasPovray() {
  return std::system("command -v povray > /dev/null 2>&1") == 0;
}

// A square chip of `size` nm on a 1 nm grid: met1 over all of it, poly on its middle, and a
// met2 triangle over its upper half; `tiled`, with 66,000 vias over it as well, so many shapes
// that the merged form writes boxes and prisms in tiles.
GdsBuilder chip(std::int32_t size, bool tiled) {
  GdsBuilder stream;
  stream.library().structure("chip");
  stream.boundary(68, 20, rectangle(0, 0, size, size));
  stream.boundary(66, 20, rectangle(size / 4, size / 4, size / 4 * 3, size / 2));
  stream.boundary(69, 20, {{0, size / 2}, {size, size / 2}, {size / 2, size}, {0, size / 2}});
  if (tiled) {
    const std::int32_t pitch = size / 260;
    for (std::int32_t i = 0; i < 66000; ++i) {
      const std::int32_t x = (i % 260) * pitch, y = (i / 260) * pitch;
      stream.boundary(68, 44, rectangle(x, y, x + 150, y + 150));
    }
  }
  stream.endStructure().endLibrary();
  return stream;
}

// POV-Ray drops hits on a mesh or prism farther than 1e7 of its own units: in whole
// nanometres, a chip seen from beyond 10 mm. The scene's own camera looks at a 12 mm chip from
// 10.8 mm and at a 30 mm chip from 27 mm; the merged form draws them as the default form does.
TEST(LargeSceneTest, FarChipsShowWithTheScenesOwnCamera) {
  if (!hasPovray()) GTEST_SKIP() << "povray is not on PATH";
  const LayerTable layers = sky130Layers();
  TempDir dir;
  for (const std::int32_t size : {12000000, 30000000}) {
    for (const bool tiled : {false, true}) {
      SCOPED_TRACE(std::to_string(size) + (tiled ? " nm, tiled" : " nm"));
      const GdsBuilder stream = chip(size, tiled);
      const ConversionRun plain = runConversion(stream.span(), layers);
      const ConversionRun merged =
          runConversion(stream.span(), layers, SceneConfig(), std::nullopt, true);
      ASSERT_TRUE(plain.result.complete && merged.result.complete) << merged.err;
      // Every number of the merged geometry in tenths of a micrometre.
      EXPECT_EQ(merged.scene.find(" scale 0.001}"), std::string::npos);
      EXPECT_NE(merged.scene.find(" scale 0.1}"), std::string::npos);
      const std::vector<unsigned char> expected = render(plain.scene, dir);
      const std::vector<unsigned char> seen = render(merged.scene, dir);
      ASSERT_FALSE(expected.empty() || seen.empty());
      EXPECT_GT(share(expected, [](const unsigned char* p) { return p[0] + p[1] + p[2] > 48; }),
                0.5);
      EXPECT_GE(share(seen, nullptr, &expected), 0.97);
    }
  }
}

// Shapes over the whole 32-bit range of the grid, and a path 1e9 units wide: the scene's own
// camera stands four thousand kilometres above them, in micrometres, and the merged form's
// single-layer meshes, whose heights are stretched from 0 to 1, must still be in POV-Ray's reach.
TEST(LargeSceneTest, ShapesOverTheWholeGridShowWithTheScenesOwnCamera) {
  if (!hasPovray()) GTEST_SKIP() << "povray is not on PATH";
  const LayerTable layers = sky130Layers();
  TempDir dir;
  constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
  std::vector<Xy> star;
  for (int i = 0; i <= 5; ++i) {
    const double a = M_PI / 2 + i * 4 * M_PI / 5;
    star.emplace_back(static_cast<std::int32_t>(std::lround(2.1e9 * std::cos(a))),
                      static_cast<std::int32_t>(std::lround(2.1e9 * std::sin(a))));
  }
  star.back() = star.front();
  struct Case {
    const char* name;
    GdsBuilder stream;
  };
  std::vector<Case> cases;
  const auto add = [&cases](const char* name, auto&& draw) {
    Case c{name, GdsBuilder()};
    c.stream.library().structure("top");
    draw(c.stream);
    c.stream.endStructure().endLibrary();
    cases.push_back(std::move(c));
  };
  add("a rectangle", [&](GdsBuilder& s) { s.boundary(68, 20, rectangle(lo, lo, hi, hi)); });
  add("a star", [&](GdsBuilder& s) { s.boundary(68, 20, star); });
  add("a bow tie", [&](GdsBuilder& s) {
    s.boundary(68, 20, {{lo, lo}, {hi, hi}, {hi, lo}, {lo, hi}, {lo, lo}});
  });
  add("a path 1e9 wide", [&](GdsBuilder& s) {
    s.path(68, 20, 1000000000, {{-1000000000, 0}, {1000000000, 0}});
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ConversionRun plain = runConversion(c.stream.span(), layers);
    const ConversionRun merged =
        runConversion(c.stream.span(), layers, SceneConfig(), std::nullopt, true);
    ASSERT_TRUE(plain.result.complete && merged.result.complete) << merged.err;
    EXPECT_EQ(merged.out.find("Notice: The layout spans"), std::string::npos) << merged.out;
    const std::vector<unsigned char> expected = render(plain.scene, dir);
    const std::vector<unsigned char> seen = render(merged.scene, dir);
    ASSERT_FALSE(expected.empty() || seen.empty());
    EXPECT_GT(share(expected, [](const unsigned char* p) { return p[0] + p[1] + p[2] > 48; }),
              0.15);
    EXPECT_GE(share(seen, nullptr, &expected), 0.97);
  }
}

// Every usable unit is drawn exactly, but the camera stands in user units: a layout of 1e5
// database units (a rectangle, a triangle, a placed leaf and a label) at 1e-6 or 1e5 user units
// each shows as at 1e-3. At 1e-7 and 1e-12 POV-Ray cannot resolve it at its own size, and the
// merged form draws it, its camera and lights larger by a power of ten, with a notice; at 1e6
// the notice says that the scene's camera shows little of it.
TEST(LargeSceneTest, UnitsTheCameraCannotResolveAreDrawnLargerOrGetANotice) {
  if (!hasPovray()) GTEST_SKIP() << "povray is not on PATH";
  const LayerTable layers = sky130Layers();
  TempDir dir;
  const auto layout = [](double userUnit) {
    GdsBuilder stream;
    // The top first: the merged form's scene draws the first structure.
    stream.library(userUnit, userUnit * 1e-6).structure("top");
    stream.boundary(68, 20, rectangle(0, 0, 100000, 50000));
    stream.boundary(69, 20, {{0, 50000}, {100000, 50000}, {50000, 100000}, {0, 50000}});
    stream.sref("leaf", {10000, 70000}).sref("leaf", {70000, 70000});
    stream.label(68, {50000, 25000}, "VDD", Placement().withMag(5000 * userUnit));
    stream.endStructure().structure("leaf");
    stream.boundary(68, 20, rectangle(0, 0, 20000, 20000));
    stream.endStructure().endLibrary();
    return stream;
  };
  const ConversionRun usual =
      runConversion(layout(1e-3).span(), layers, SceneConfig(), std::nullopt, true);
  const std::vector<unsigned char> expected = render(usual.scene, dir);
  ASSERT_GT(share(expected, [](const unsigned char* p) { return p[0] + p[1] + p[2] > 48; }), 0.5);
  struct Case {
    double userUnit;
    bool drawn;          // as at 1e-3
    const char* notice;  // none where the layout shows at its own size
  };
  const std::vector<Case> cases = {
      {1e-6, true, nullptr},
      {1e5, true, nullptr},
      {1e-7, true,
       "Notice: The layout spans 0.01 user units (1e-07 per database unit), too small for POV-Ray "
       "to resolve: the scene draws it, its camera and its lights 100000 times as large.\n"},
      {1e-12, true,
       "Notice: The layout spans 1e-07 user units (1e-12 per database unit), too small for "
       "POV-Ray to resolve: the scene draws it, its camera and its lights 1e+10 times as large.\n"},
      {1e6, false,
       "Notice: The layout spans 1e+11 user units (1e+06 per database unit), too large for "
       "POV-Ray to resolve from the scene's camera: the scene holds the whole geometry, exact, but "
       "that camera shows little of it or none.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.userUnit);
    const ConversionRun merged =
        runConversion(layout(c.userUnit).span(), layers, SceneConfig(), std::nullopt, true);
    ASSERT_TRUE(merged.result.complete) << merged.err;
    if (c.drawn) {
      EXPECT_GE(share(render(merged.scene, dir), nullptr, &expected), 0.97);
    }
    const std::size_t at = merged.out.find("Notice: The layout spans");
    if (!c.notice) {
      EXPECT_EQ(at, std::string::npos) << merged.out;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << merged.out;
    EXPECT_EQ(merged.out.substr(at, merged.out.find('\n', at) + 1 - at), c.notice);
    EXPECT_EQ(merged.out.find("Notice: The layout spans", at + 1), std::string::npos);
    // The default form goes on without a word, as it always has.
    const ConversionRun plain = runConversion(layout(c.userUnit).span(), layers);
    EXPECT_EQ(plain.out.find("Notice: The layout spans"), std::string::npos);
  }
}

// A leaf of `rectangles` rectangles side by side and, with `label`, a text.
void leaf(GdsBuilder& stream, int rectangles, bool label) {
  stream.structure("leaf");
  for (std::int32_t i = 0; i < rectangles; ++i) {
    stream.boundary(68, 20, rectangle(i * 500, 0, i * 500 + 300, 2720));
  }
  if (label) stream.label(67, {10, 10}, "A");
  stream.endStructure();
}

// An array of columns by rows of the leaf in the top cell.
GdsBuilder array(int rectangles, int columns, int rows) {
  GdsBuilder stream;
  stream.library();
  leaf(stream, rectangles, false);
  stream.structure("top").aref("leaf", columns, rows, {0, 0}, {columns * 10000, 0},
                               {0, rows * 10000});
  stream.endStructure().endLibrary();
  return stream;
}

// Twelve levels, each a 2 x 2 array of the level below: 4^12 copies of the leaf.
GdsBuilder doubling() {
  GdsBuilder stream;
  stream.library();
  leaf(stream, 1, true);
  std::string below = "leaf";
  for (int level = 1; level <= 12; ++level) {
    const std::string name = "level" + std::to_string(level);
    const std::int32_t pitch = 10000 << (level - 1);
    stream.structure(name).aref(below, 2, 2, {0, 0}, {2 * pitch, 0}, {0, 2 * pitch});
    stream.endStructure();
    below = name;
  }
  stream.endStructure().endLibrary();
  return stream;
}

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// Placements convert in a moment into scenes that POV-Ray cannot hold: the conversion says
// so before the summary, with its estimate, in either form, and writes the same scene.
TEST(LargeSceneTest, PlacementsBeyondThisMachinesMemoryGetANotice) {
  const LayerTable layers = sky130Layers();
  const struct {
    const char* name;
    GdsBuilder stream;
    std::uint64_t memory;  // 0: this machine's
    bool plain;            // a notice in the default form
    bool merged;           // and in the merged form
  } cases[] = {
      // Copies of 20 prisms and their union in the default form, one shared mesh with -m.
      {"1000 x 1000 of 20 rectangles", array(20, 1000, 1000), 24 * kGiB, true, false},
      {"32767 x 32767", array(1, 32767, 32767), 0, true, true},
      {"twelve levels of doubling", doubling(), 24 * kGiB, true, true},
      {"100 x 100 of 20 rectangles", array(20, 100, 100), 0, false, false},
  };
  for (const auto& c : cases) {
    for (const bool merged : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (merged ? ", -m" : ""));
      const std::optional<std::string> top =
          std::string(c.name).starts_with("twelve") ? "level12" : "top";
      const ConversionRun run =
          runConversion(c.stream.span(), layers, SceneConfig(), top, merged, c.memory);
      ASSERT_TRUE(run.result.complete) << run.err;
      const bool notice = run.out.find("Notice: POV-Ray would hold ") != std::string::npos;
      EXPECT_EQ(notice, merged ? c.merged : c.plain) << run.out;
      // The result carries the estimate that the notice words, for a caller to word it again.
      ASSERT_TRUE(run.result.estimate.has_value());
      const std::string worded = memoryNotice(*run.result.estimate, run.result.memory);
      EXPECT_EQ(worded.empty(), !notice);
      if (notice) {
        EXPECT_NE(run.out.find(worded), std::string::npos) << worded;
      }
      // The notice changes nothing of the scene.
      const ConversionRun quiet = runConversion(c.stream.span(), layers, SceneConfig(), top, merged,
                                                std::numeric_limits<std::uint64_t>::max());
      EXPECT_EQ(quiet.scene, run.scene);
      EXPECT_EQ(quiet.out.find("POV-Ray would hold"), std::string::npos);
    }
  }
}

// The figures of the notice: 32767 x 32767 copies of a leaf that the merged form declares as
// one mesh of a rectangle (12 triangles), each copy 1700 bytes, the declaration itself, and the
// top cell's union: 1,073,676,291 objects, about 1700 GB.
TEST(LargeSceneTest, TheNoticeGivesTheEstimateAndTheMemory) {
  const ConversionRun run = runConversion(array(1, 32767, 32767).span(), sky130Layers(),
                                          SceneConfig(), std::string("top"), true, 64 * kGiB);
  EXPECT_NE(run.out.find("Notice: POV-Ray would hold 1073676291 objects for this scene, about "
                         "1700 GB, more than the 64 GB of memory of this machine: it would run "
                         "out of memory before rendering.\n"),
            std::string::npos)
      << run.out;
  // With the program's own run, on this machine: once, before the summary.
  TempDir dir;
  const std::string input = dir.path("in.gds");
  {
    const GdsBuilder stream = array(1, 32767, 32767);
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.bytes().data()),
               static_cast<std::streamsize>(stream.size()));
  }
  CapturedConsole console;
  CommandLine commandLine;
  commandLine.inputPath = input;
  commandLine.outputPath = dir.path("out.pov");
  commandLine.processPath = std::string(LAYRENDER_SOURCE_DIR) + "/examples/process/sky130.txt";
  commandLine.topCellName = "top";
  const Converter converter(commandLine, console);
  EXPECT_EQ(converter.exitStatus(), 0);
  const std::string out = console.out();
  const std::size_t notice = out.find("Notice: POV-Ray would hold ");
  ASSERT_NE(notice, std::string::npos) << out;
  EXPECT_EQ(out.find("Notice: POV-Ray would hold ", notice + 1), std::string::npos);
  EXPECT_LT(notice, out.find("\nSummary:\n"));
}

}  // namespace
