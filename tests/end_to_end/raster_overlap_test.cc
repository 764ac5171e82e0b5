// The geometry of the scenes of the real open-PDK layouts, seen from straight above: every
// drawn layer of every layout (the hierarchical ones flattened), rendered alone by POV-Ray,
// covers the pixels of the layout's own merged shapes as an independent reader (gdspy) gives
// them (tests/support/raster_overlap.py); so do the cells that a generated hierarchy places
// at every angle, mirror, magnification and array form in the merged form (-m); and a sky130
// shape on the 5 nm grid keeps its edges in the merged form, where the default form's 0.01 um
// numbers move them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "gds/gds_builder.h"
#include "scene/merged_mesh.h"
#include "scene/merged_tiles.h"
#include "tests/support/instrumented.h"
#include "tests/support/pdk_layouts.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

// One line of the overlap report: a layer of a layout in one view.
struct Overlap {
  std::string layout;
  std::string layer;
  std::string view;
  double iou = 0;
  long referencePixels = 0;
};

// Renders every drawn layer of every layout in `files` in the given form and checks each
// view's overlap against `floor`; each layout must draw something. `options` go to the script.
void checkOverlap(const std::vector<std::string>& files, const char* processFile,
                  const std::string& form, double floor, const std::string& options = "") {
  TempDir dir;
  std::string command = std::string(kPython) + " " + LAYRENDER_SOURCE_DIR +
                        "/tests/support/raster_overlap.py --layrender " + LAYRENDER_BINARY +
                        " --process " + processFile + " --work " + dir.path("work");
  if (!form.empty()) command += " --form=" + form;
  if (!options.empty()) command += " " + options;
  for (const std::string& file : files) command += " " + file;
  const Shell run = shell(command, dir);
  ASSERT_EQ(run.status, 0) << "The overlap check failed (it needs POV-Ray and Debian's "
                              "python3-gdspy for "
                           << kPython << "):\n"
                           << run.err;

  std::vector<Overlap> overlaps;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    Overlap o;
    std::string pixel, width, height, iou, reference;
    if (!std::getline(fields, o.layout, '\t') || !std::getline(fields, o.layer, '\t') ||
        !std::getline(fields, o.view, '\t') || !std::getline(fields, pixel, '\t') ||
        !std::getline(fields, width, '\t') || !std::getline(fields, height, '\t') ||
        !std::getline(fields, iou, '\t') || !std::getline(fields, reference, '\t'))
      continue;  // the closing lines
    o.iou = std::stod(iou);
    o.referencePixels = std::stol(reference);
    overlaps.push_back(o);
  }
  std::map<std::string, long> drawn;  // per layout, the pixels of its whole views
  for (const Overlap& o : overlaps) {
    if (o.view == "whole") drawn[o.layout] += o.referencePixels;
    EXPECT_GE(o.iou, floor) << o.layout << ", layer " << o.layer << ", view " << o.view;
  }
  for (const std::string& file : files) {
    EXPECT_GT(drawn[file], 0) << file << ": no layer was rendered";
  }
  const auto worst =
      std::min_element(overlaps.begin(), overlaps.end(),
                       [](const Overlap& a, const Overlap& b) { return a.iou < b.iou; });
  if (worst != overlaps.end()) {
    std::printf("%zu views; worst overlap %.6f: %s, layer %s, view %s\n", overlaps.size(),
                worst->iou, worst->layout.c_str(), worst->layer.c_str(), worst->view.c_str());
  }
}

// The same for every layout of the PDK; they must all be there.
void checkOverlap(const Pdk& pdk, const std::string& form, double floor) {
  const std::vector<std::string> files = layoutsOf(pdk);
  ASSERT_FALSE(files.empty()) << "No real layouts in " << kLayouts << "/" << pdk.folder;
  checkOverlap(files, pdk.processFile, form, floor);
}

// The merged form is exact on the database grid: every layer's pixels are the shapes' own.
constexpr double kMergedFloor = 0.999;
// The default form prints 0.01 um numbers: on the 5 nm grid of the PDKs an edge moves by up to
// 5 nm, which for the 170 nm contacts of sky130 costs about 11 % of their pixels at 5 nm, and
// the coarser pixels of the large layouts make their small shapes count for more (0.84 seen);
// path bends are open. The floor still catches a layer that is lost, misplaced or mirrored.
constexpr double kDefaultFloor = 0.8;

TEST(RasterOverlap, Sky130MergedFormCoversTheLayoutsShapes) {
  REQUIRE_LAYOUTS();
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  checkOverlap(kSky130, "-m", kMergedFloor);
}

TEST(RasterOverlap, Gf180mcuMergedFormCoversTheLayoutsShapes) {
  REQUIRE_LAYOUTS();
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  checkOverlap(kGf180mcu, "-m", kMergedFloor);
}

TEST(RasterOverlap, IhpSg13g2MergedFormCoversTheLayoutsShapes) {
  REQUIRE_LAYOUTS();
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  checkOverlap(kIhpSg13g2, "-m", kMergedFloor);
}

TEST(RasterOverlap, Sky130DefaultFormStaysWithinItsRounding) {
  REQUIRE_LAYOUTS();
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  checkOverlap(kSky130, "", kDefaultFloor);
}

TEST(RasterOverlap, Gf180mcuDefaultFormStaysWithinItsRounding) {
  REQUIRE_LAYOUTS();
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  checkOverlap(kGf180mcu, "", kDefaultFloor);
}

TEST(RasterOverlap, IhpSg13g2DefaultFormStaysWithinItsRounding) {
  REQUIRE_LAYOUTS();
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  checkOverlap(kIhpSg13g2, "", kDefaultFloor);
}

// A structure as large as a routed block's top: so many shapes that the merged form writes its
// rectangles as boxes, its other small polygons as prisms and its large ones as meshes, in
// tiles. Every kind must cover the shapes' own pixels as the meshes of small cells do.
TEST(RasterOverlap, LargeStructureInBoxesPrismsAndMeshesCoversItsShapes) {
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  // Each layer is rendered alone, so each has enough shapes to be tiled by itself.
  static_assert(kTiledShapes <= 66000);
  GdsBuilder stream;
  stream.library().structure("block");
  // Vias on a 1 um pitch, each alone: boxes.
  for (std::int32_t i = 0; i < 66000; ++i) {
    const std::int32_t x = (i % 250) * 1000 + 415, y = (i / 250) * 1000 + 235;
    stream.boundary(68, 44, {{x, y}, {x + 150, y}, {x + 150, y + 150}, {x, y + 150}, {x, y}});
  }
  // On met1, in rows of 5 um: wires with two bends, flush and extended ends, and octagons
  // (prisms); crosses of two overlapping rectangles, one outline of twelve corners, and
  // squares with a hole (prisms of the merged outlines); combs of 60 teeth, more corners than
  // a prism takes (meshes); and small squares (boxes).
  std::int32_t shapes = 0;
  for (std::int32_t row = 0; shapes < 66000; ++row) {
    const std::int32_t y = row * 5000 + 655;
    for (std::int32_t column = 0; column < 50; ++column) {
      const std::int32_t x = column * 5000 + 1005;
      switch ((row * 50 + column) % 8) {
        case 0:
        case 1:
          stream.path(68, 20, 140,
                      {{x, y}, {x + 2000, y}, {x + 2000, y + 1500}, {x + 3000, y + 1500}},
                      column % 2 == 0 ? 0 : 2);
          break;
        case 2:
          stream.boundary(68, 20,
                          {{x + 300, y},
                           {x + 900, y},
                           {x + 1200, y + 300},
                           {x + 1200, y + 900},
                           {x + 900, y + 1200},
                           {x + 300, y + 1200},
                           {x, y + 900},
                           {x, y + 300},
                           {x + 300, y}});
          break;
        case 3:
          stream.boundary(
              68, 20,
              {{x, y + 400}, {x + 1200, y + 400}, {x + 1200, y + 800}, {x, y + 800}, {x, y + 400}});
          stream.boundary(
              68, 20,
              {{x + 400, y}, {x + 800, y}, {x + 800, y + 1200}, {x + 400, y + 1200}, {x + 400, y}});
          ++shapes;
          break;
        case 4:
          stream.boundary(68, 20,
                          {{x, y}, {x + 1500, y}, {x + 1500, y + 1500}, {x, y + 1500}, {x, y}});
          stream.boundary(68, 20,
                          {{x + 500, y + 500},
                           {x + 500, y + 1000},
                           {x + 1000, y + 1000},
                           {x + 1000, y + 500},
                           {x + 500, y + 500}});
          ++shapes;
          break;
        case 5:
          if (row % 20 == 0) {
            std::vector<Xy> comb{{x, y}};
            for (std::int32_t t = 0; t < 60; ++t) {
              const std::int32_t left = x + t * 60;
              comb.insert(
                  comb.end(),
                  {{left + 30, y}, {left + 30, y + 2000}, {left + 60, y + 2000}, {left + 60, y}});
            }
            comb.insert(comb.end(), {{x + 3600, y - 300}, {x, y - 300}, {x, y}});
            stream.boundary(68, 20, comb);
            break;
          }
          [[fallthrough]];
        default:
          for (std::int32_t k = 0; k < 16; ++k) {
            const std::int32_t u = x + (k % 4) * 1000, v = y + (k / 4) * 1000;
            stream.boundary(68, 20,
                            {{u, v}, {u + 300, v}, {u + 300, v + 300}, {u, v + 300}, {u, v}});
          }
          shapes += 15;
      }
      ++shapes;
    }
  }
  stream.endStructure().endLibrary();
  TempDir dir;
  const std::string path = dir.path("block.gds");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(stream.bytes().data()),
              static_cast<std::streamsize>(stream.size()));
  }
  // The scene has every kind.
  const std::string scene = dir.path("block.pov");
  const Shell convert = shell(std::string(LAYRENDER_BINARY) + " " + path + " " + scene + " -p " +
                                  kSky130.processFile + " -m",
                              dir);
  ASSERT_EQ(convert.status, 0) << convert.err;
  const std::string text = TempDir::read(scene);
  for (const char* kind : {"\nbox{<", "\nprism{", "\nmesh2{", "\nunion{\n"}) {
    EXPECT_NE(text.find(kind), std::string::npos) << kind;
  }
  checkOverlap({path}, kSky130.processFile, "-m", kMergedFloor);
}

// A cell whose shapes tell every turn and mirror apart, on the 5 nm grid, each edge on an odd
// multiple of 5 nm where it can be: on met1 an L and a contact-sized square, on li1 a path with
// a bend and a triangle. It spans 605 x 750 nm from its origin.
void writePlacedCell(GdsBuilder& stream) {
  stream.structure("leaf");
  stream.boundary(68, 20, {{0, 0}, {305, 0}, {305, 95}, {95, 95}, {95, 405}, {0, 405}, {0, 0}});
  stream.boundary(68, 20, rectangle(175, 175, 345, 345));
  stream.path(67, 20, 90, {{45, 505}, {405, 505}, {405, 705}}, 0);
  stream.boundary(67, 20, {{455, 0}, {605, 0}, {455, 150}, {455, 0}});
  stream.endStructure();
}

// The point `length` units along x, then `height` along y, of a frame turned by `degrees` and
// mirrored about x first when `mirrored`: an array's column or row point, rounded to the grid.
Xy turned(Xy origin, double length, double height, double degrees, bool mirrored) {
  const double a = degrees * std::acos(-1.0) / 180;
  const double y = mirrored ? -height : height;
  return {
      origin.first + static_cast<std::int32_t>(std::lround(length * std::cos(a) - y * std::sin(a))),
      origin.second +
          static_cast<std::int32_t>(std::lround(length * std::sin(a) + y * std::cos(a)))};
}

// An array of `columns` x `rows` instances `dx` and `dy` apart in the frame of the array, as the
// stream holds it: its column and row points turned and mirrored with the instances.
void writeArray(GdsBuilder& stream, const char* cell, int columns, int rows, Xy origin, double dx,
                double dy, double degrees, bool mirrored, double mag = 1) {
  Placement placement = Placement().withStrans(mirrored ? 0x8000 : 0).withAngle(degrees);
  if (mag != 1) placement = placement.withMag(mag);
  stream.aref(cell, columns, rows, origin, turned(origin, columns * dx, 0, degrees, mirrored),
              turned(origin, 0, rows * dy, degrees, mirrored), placement);
}

// Placed cells land where the layout puts them in the merged form: references at every angle
// the stream holds (quarter turns, 37.5 and -142.5 degrees), mirrored and not, magnified by
// exact and inexact factors, and arrays plain, mirrored, quarter-turned and at 37.5 degrees,
// with pitches of whole, half and thirds of a database unit; a cell placed in a placed cell.
// Every origin lies on an odd multiple of 5 nm, which the default form's 10 nm numbers move.
TEST(RasterOverlap, MergedFormPlacesCellsWhereTheLayoutDoes) {
  if (kInstrumented) GTEST_SKIP() << "the render checks run in the uninstrumented build";
  GdsBuilder stream;
  stream.library();
  writePlacedCell(stream);
  // A placed cell that places the leaf turned and mirrored, and in an array at 37.5 degrees.
  stream.structure("mid");
  stream.sref("leaf", {1235, 715}, Placement().withStrans(0x8000).withAngle(90));
  writeArray(stream, "leaf", 2, 2, {1855, 45}, 905, 1005, 37.5, false);
  stream.boundary(68, 20, rectangle(-95, -95, 95, 95));
  stream.endStructure();

  stream.structure("top");
  const double angles[] = {0, 90, 180, 270, 37.5, -142.5};
  for (int mirrored = 0; mirrored < 2; ++mirrored) {
    for (int k = 0; k < 6; ++k) {
      stream.sref("leaf", {1235 + 2000 * k, 1235 + 2000 * mirrored},
                  Placement().withStrans(mirrored ? 0x8000 : 0).withAngle(angles[k]));
    }
  }
  // Magnified: by 2 and 3 (exact), by 0.2 (an inexact double) and by a third.
  stream.sref("leaf", {1235, 4235}, Placement().withStrans(0).withMag(2));
  stream.sref("leaf", {5235, 4235}, Placement().withStrans(0x8000).withMag(3).withAngle(90));
  stream.sref("leaf", {3735, 5235}, Placement().withStrans(0).withMag(0.2).withAngle(180));
  stream.sref("leaf", {8235, 4235},
              Placement().withStrans(0x8000).withMag(1.0 / 3).withAngle(37.5));
  stream.sref("leaf", {10235, 4235}, Placement().withStrans(0).withMag(1.4).withAngle(-142.5));
  // Arrays: plain, mirrored and turned half round, quarter-turned both ways, at 37.5 degrees.
  writeArray(stream, "leaf", 3, 2, {1235, 7235}, 705, 815, 0, false);
  writeArray(stream, "leaf", 2, 3, {5235, 9235}, 705, 815, 180, true);
  writeArray(stream, "leaf", 3, 2, {7235, 7235}, 705, 815, 90, false);
  writeArray(stream, "leaf", 2, 3, {8235, 9235}, 705, 815, 270, true);
  writeArray(stream, "leaf", 2, 2, {10235, 7235}, 905, 1005, 37.5, true);
  // Pitches of 705.5 and 705 1/3 units, and 815.5 in rows.
  stream.aref("leaf", 2, 1, {1235, 10235}, {2646, 10235}, {1235, 11235}, Placement());
  stream.aref("leaf", 3, 2, {3735, 10235}, {5851, 10235}, {3735, 11866}, Placement());
  // The placed cell, turned and mirrored, and at -142.5 degrees magnified.
  stream.sref("mid", {1235, 13235}, Placement().withStrans(0x8000).withAngle(270));
  stream.sref("mid", {8235, 13735}, Placement().withStrans(0).withMag(1.4).withAngle(-142.5));
  stream.endStructure().endLibrary();

  TempDir dir;
  const std::string path = dir.path("placements.gds");
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(stream.bytes().data()),
              static_cast<std::streamsize>(stream.size()));
  }
  // One view of 5 nm pixels over the whole layout.
  checkOverlap({path}, kSky130.processFile, "-m", kMergedFloor, "--max-pixels 8000000");
}

// A rectangle of the stream, in database units.
struct Rectangle {
  std::int32_t xmin, ymin, xmax, ymax;
};

std::int32_t bigEndian32(const unsigned char* p) {
  return static_cast<std::int32_t>((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
                                   (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]});
}

bool onOddFive(std::int32_t v) {
  return v % 5 == 0 && v % 10 != 0;
}

// The first rectangular boundary on layer/datatype whose four edges all lie on odd multiples
// of 5 database units, found by a walk over the stream's records.
std::optional<Rectangle> oddFiveRectangle(const std::string& path, int layer, int datatype) {
  const std::string data = TempDir::read(path);
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  bool boundary = false;
  int l = -1, d = -1;
  std::vector<std::int32_t> xy;
  for (std::size_t at = 0; at + 4 <= data.size();) {
    const std::size_t length = (std::size_t{bytes[at]} << 8) | bytes[at + 1];
    const unsigned type = bytes[at + 2];
    if (length < 4 || at + length > data.size()) break;
    const unsigned char* payload = bytes + at + 4;
    const std::size_t size = length - 4;
    if (type == 0x08) {  // BOUNDARY
      boundary = true;
      l = d = -1;
      xy.clear();
    } else if (type == 0x0D && size >= 2) {  // LAYER
      l = (payload[0] << 8) | payload[1];
    } else if (type == 0x0E && size >= 2) {  // DATATYPE
      d = (payload[0] << 8) | payload[1];
    } else if (type == 0x10 && boundary) {  // XY
      for (std::size_t i = 0; i + 4 <= size; i += 4) xy.push_back(bigEndian32(payload + i));
    } else if (type == 0x11) {  // ENDEL
      if (boundary && l == layer && d == datatype && xy.size() == 10) {
        std::int32_t xs[4], ys[4];
        for (std::size_t i = 0; i < 4; ++i) {
          xs[i] = xy[2 * i];
          ys[i] = xy[2 * i + 1];
        }
        const Rectangle r{*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
                          *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4)};
        bool axisAligned = true;
        for (int i = 0; i < 4; ++i) {
          axisAligned = axisAligned && (xs[i] == r.xmin || xs[i] == r.xmax) &&
                        (ys[i] == r.ymin || ys[i] == r.ymax);
        }
        if (axisAligned && onOddFive(r.xmin) && onOddFive(r.xmax) && onOddFive(r.ymin) &&
            onOddFive(r.ymax))
          return r;
      }
      boundary = false;
    }
    at += length;
  }
  return std::nullopt;
}

// The extent of every "<x,y>" pair of the scene's prisms, in nm, that lies within 10 nm of
// `near`: the default form's version of that rectangle.
std::optional<Rectangle> printedPrism(const std::string& scene, const Rectangle& near) {
  std::istringstream lines(scene);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("prism{", 0) != 0) continue;
    std::vector<std::pair<double, double>> points;
    for (std::size_t at = line.find(",<"); at != std::string::npos; at = line.find(",<", at + 2)) {
      double x = 0, y = 0;
      if (std::sscanf(line.c_str() + at, ",<%lf,%lf>", &x, &y) == 2) points.emplace_back(x, y);
    }
    if (points.empty()) continue;
    double xmin = 1e30, ymin = 1e30, xmax = -1e30, ymax = -1e30;
    for (const auto& [x, y] : points) {
      xmin = std::min(xmin, x * 1000);
      xmax = std::max(xmax, x * 1000);
      ymin = std::min(ymin, y * 1000);
      ymax = std::max(ymax, y * 1000);
    }
    const auto close = [](double printed, std::int32_t exact) {
      return printed > exact - 10.5 && printed < exact + 10.5;
    };
    if (close(xmin, near.xmin) && close(xmax, near.xmax) && close(ymin, near.ymin) &&
        close(ymax, near.ymax)) {
      const auto nm = [](double v) { return static_cast<std::int32_t>(v + (v < 0 ? -0.5 : 0.5)); };
      return Rectangle{nm(xmin), nm(ymin), nm(xmax), nm(ymax)};
    }
  }
  return std::nullopt;
}

// The extent of the lit pixels of a binary PPM image, in nm, for pixels of 1 nm whose top left
// corner is at (left, top).
std::optional<Rectangle> litExtent(const std::string& ppm, std::int32_t left, std::int32_t top) {
  std::istringstream header(ppm);
  std::string magic;
  std::vector<long> numbers;
  header >> magic;
  while (numbers.size() < 3 && header) {
    header >> std::ws;
    if (header.peek() == '#') {
      std::string comment;
      std::getline(header, comment);
      continue;
    }
    long n = 0;
    header >> n;
    numbers.push_back(n);
  }
  if (magic != "P6" || numbers.size() < 3 || numbers[2] > 255) return std::nullopt;
  const long width = numbers[0], height = numbers[1];
  const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
  if (ppm.size() < start + static_cast<std::size_t>(width * height * 3)) return std::nullopt;
  long c0 = width, c1 = -1, r0 = height, r1 = -1;
  for (long r = 0; r < height; ++r) {
    for (long c = 0; c < width; ++c) {
      const std::size_t at = start + static_cast<std::size_t>((r * width + c) * 3);
      const auto lit = [&](std::size_t i) { return static_cast<unsigned char>(ppm[i]) > 16; };
      if (lit(at) || lit(at + 1) || lit(at + 2)) {
        c0 = std::min(c0, c);
        c1 = std::max(c1, c);
        r0 = std::min(r0, r);
        r1 = std::max(r1, r);
      }
    }
  }
  if (c1 < 0) return std::nullopt;
  return Rectangle{static_cast<std::int32_t>(left + c0), static_cast<std::int32_t>(top - r1 - 1),
                   static_cast<std::int32_t>(left + c1 + 1), static_cast<std::int32_t>(top - r0)};
}

class FiveNanometreEdge : public ::testing::Test {
 protected:
  // A contact (mcon, 67/44) of a real sky130 cell: 170 nm square, every edge on an odd
  // multiple of 5 nm.
  void SetUp() override {
    REQUIRE_LAYOUTS();
    layout_ = layoutPath("sky130/sky130_fd_sc_hd__inv_1.gds");
    ASSERT_TRUE(std::filesystem::exists(layout_)) << layout_ << " is missing";
    const std::optional<Rectangle> found = oddFiveRectangle(layout_, 67, 44);
    ASSERT_TRUE(found) << "no mcon rectangle with its edges on odd multiples of 5 nm";
    shape_ = *found;
    process_ = dir_.write("mcon.txt",
                          "LayerStart: mcon\nLayer: 67\nDatatype: 44\nHeight: 1036.1\n"
                          "Thickness: 340\nRed: 1\nGreen: 1\nBlue: 1\nFilter: 0\nMetal: 0\n"
                          "Show: 1\nLayerEnd\n");
  }

  std::string convert(const std::string& form) {
    const std::string scene = dir_.path("scene" + form + ".pov");
    const Shell run = shell(std::string(LAYRENDER_BINARY) + " " + layout_ + " " + scene + " -p " +
                                process_ + (form.empty() ? "" : " " + form),
                            dir_);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    return scene;
  }

  // The shape's extent as POV-Ray draws it: a view of 1 nm pixels from straight above over
  // the shape and 45 nm around it (no other contact is that close), one ray per pixel centre.
  std::optional<Rectangle> rendered(const std::string& scene) {
    const std::int32_t left = shape_.xmin - 45, right = shape_.xmax + 45;
    const std::int32_t bottom = shape_.ymin - 45, top = shape_.ymax + 45;
    std::ostringstream wrapper;
    wrapper.precision(12);
    wrapper << "#default { finish { ambient 1 diffuse 0 } }\n#include \"" << scene << "\"\n"
            << "background { color rgb 0 }\ncamera {\n\torthographic\n\tlocation <"
            << (left + right) * 0.0005 << ", " << (bottom + top) * 0.0005 << ", -1000>\n"
            << "\tdirection <0, 0, 1>\n\tright <" << (right - left) * 0.001 << ", 0, 0>\n"
            << "\tup <0, " << (top - bottom) * 0.001 << ", 0>\n}\n";
    const std::string view = dir_.write("view.pov", wrapper.str());
    const std::string image = dir_.path("view.ppm");
    const Shell render =
        shell("povray +I" + view + " +O" + image + " +FP -D -A -P -V +W" +
                  std::to_string(right - left) + " +H" + std::to_string(top - bottom) + " +WT1",
              dir_);
    EXPECT_EQ(render.status, 0) << render.err;
    return litExtent(TempDir::read(image), left, top);
  }

  TempDir dir_;
  std::string layout_;
  std::string process_;
  Rectangle shape_{};
};

void expectEdgesMovedBy(const Rectangle& seen, const Rectangle& exact, std::int32_t by,
                        const char* what) {
  const auto moved = [by](std::int32_t a, std::int32_t b) { return a - b == by || b - a == by; };
  EXPECT_TRUE(moved(seen.xmin, exact.xmin)) << what << ": left edge " << seen.xmin << " nm";
  EXPECT_TRUE(moved(seen.xmax, exact.xmax)) << what << ": right edge " << seen.xmax << " nm";
  EXPECT_TRUE(moved(seen.ymin, exact.ymin)) << what << ": bottom edge " << seen.ymin << " nm";
  EXPECT_TRUE(moved(seen.ymax, exact.ymax)) << what << ": top edge " << seen.ymax << " nm";
}

TEST_F(FiveNanometreEdge, DefaultFormMovesEachEdgeBy5nm) {
  const std::string scene = convert("");
  const std::optional<Rectangle> printed = printedPrism(TempDir::read(scene), shape_);
  ASSERT_TRUE(printed) << "no prism near the shape in the default form's scene";
  expectEdgesMovedBy(*printed, shape_, 5, "printed");
  const std::optional<Rectangle> seen = rendered(scene);
  ASSERT_TRUE(seen) << "the render shows nothing";
  expectEdgesMovedBy(*seen, *printed, 0, "rendered against printed");
  expectEdgesMovedBy(*seen, shape_, 5, "rendered");
}

TEST_F(FiveNanometreEdge, MergedFormKeepsEachEdge) {
  const std::optional<Rectangle> seen = rendered(convert("-m"));
  ASSERT_TRUE(seen) << "the render shows nothing";
  expectEdgesMovedBy(*seen, shape_, 0, "rendered");
}

}  // namespace
