// Large and geometrically nasty but well-formed streams through the whole conversion, in both
// scene forms: each ends with a complete scene or says why not, and the merged form draws
// exactly the area of the input (each boundary filled even-odd, as the default form's prism
// fills it, then the shapes of a layer united).
#include <gtest/gtest.h>

#include <clipper.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "bench/hostile_streams.h"
#include "gds/gds_builder.h"
#include "gds/record_type.h"
#include "tests/support/conversion_run.h"

namespace {

constexpr int kMet1 = 68;
constexpr int kDrawing = 20;

// The scene's coordinates are read in half database units, the finest grid the merged form
// draws on; the input's outlines are on the database grid (no path here has an odd width),
// so that Clipper rounds the crossings of a boundary as the merged form does.
constexpr double kSteps = 2;

using ClipperLib::Path;
using ClipperLib::Paths;

std::vector<Xy> box(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}

Path pathOf(const std::vector<Xy>& points) {
  Path path;
  for (const Xy& p : points) path.emplace_back(p.first, p.second);
  return path;
}

double areaOf(const Paths& rings) {
  double area = 0;
  for (const Path& ring : rings) area += ClipperLib::Area(ring);
  return area;
}

// Clipper's area of the union of `rings`, each filled even-odd by itself: the input's exact
// area in square database units.
double unionArea(const Paths& rings) {
  Paths all;
  for (const Path& ring : rings) {
    Paths filled;
    ClipperLib::SimplifyPolygon(ring, filled, ClipperLib::pftEvenOdd);
    all.insert(all.end(), filled.begin(), filled.end());
  }
  ClipperLib::Clipper clipper;
  clipper.AddPaths(all, ClipperLib::ptSubject, true);
  Paths united;
  clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  return areaOf(united);
}

// The product of the x scales of the "scale s" and "scale <x,y,z>" in `tail`, which ends at
// the object's last brace.
double xScaleOf(const std::string& tail) {
  double scale = 1;
  for (std::size_t at = tail.find("scale "); at != std::string::npos;
       at = tail.find("scale ", at + 1)) {
    std::istringstream in(tail.substr(at + 6));
    if (tail[at + 6] == '<') in.get();
    double s = 0;
    in >> s;
    scale *= s;
  }
  return scale;
}

// What the merged scene draws: the area of the mesh's top faces and of each prism's rings
// (even-odd, as POV-Ray fills a prism), in square database units (a user unit of 1000); and
// the prisms' rings in half units.
struct Drawn {
  double meshArea = 0;
  double prismArea = 0;
  std::vector<Paths> prisms;
};

Drawn drawnBy(const std::string& scene) {
  Drawn drawn;
  const auto inSteps = [](double v, double scale) {
    return static_cast<ClipperLib::cInt>(std::llround(v * scale * 1000 * kSteps));
  };
  for (std::size_t at = scene.find("mesh2{vertex_vectors{"); at != std::string::npos;
       at = scene.find("mesh2{vertex_vectors{", at + 1)) {
    const std::size_t end = scene.find("}\n", scene.find("face_indices{", at));
    const std::size_t close = scene.find("}\n", end + 2);
    const double scale = xScaleOf(scene.substr(end, close - end));
    std::istringstream in(scene.substr(at + 21));
    std::size_t n = 0;
    char c = 0;
    in >> n;
    std::vector<std::array<double, 3>> v(n);
    for (auto& p : v) in >> c >> c >> p[0] >> c >> p[1] >> c >> p[2] >> c;
    in >> c;  // the vertices' closing brace
    std::string word;
    std::getline(in, word, '{');
    EXPECT_EQ(word, "\nface_indices");
    std::size_t faces = 0;
    in >> faces;
    // The top faces: those level with the lowest level face (z points down).
    std::vector<std::array<std::size_t, 3>> level;
    double top = INFINITY;
    for (std::size_t f = 0; f < faces; ++f) {
      std::array<std::size_t, 3> t{};
      in >> c >> c >> t[0] >> c >> t[1] >> c >> t[2] >> c;
      if (v[t[0]][2] != v[t[1]][2] || v[t[0]][2] != v[t[2]][2]) continue;
      level.push_back(t);
      top = std::min(top, v[t[0]][2]);
    }
    double twice = 0;
    for (const auto& t : level) {
      if (v[t[0]][2] != top) continue;
      Path corners;
      for (const std::size_t i : t)
        corners.emplace_back(inSteps(v[i][0], scale), inSteps(v[i][1], scale));
      twice += std::abs(ClipperLib::Area(corners));
    }
    drawn.meshArea += twice / (kSteps * kSteps);
  }
  for (std::size_t at = scene.find("prism{linear_sweep linear_spline "); at != std::string::npos;
       at = scene.find("prism{linear_sweep linear_spline ", at + 1)) {
    const std::size_t close = scene.find("}\n", at);
    const std::size_t rotated = scene.find(" rotate<-90,0,0>", at);
    const double scale = xScaleOf(scene.substr(rotated, close - rotated));
    std::istringstream in(scene.substr(at + 33));
    double h1 = 0, h2 = 0;
    std::size_t n = 0;
    char c = 0;
    in >> h1 >> c >> h2 >> c >> n;
    Paths rings;
    Path ring;
    for (std::size_t i = 0; i < n; ++i) {
      double x = 0, y = 0;
      in >> c >> c >> x >> c >> y >> c;
      const ClipperLib::IntPoint p(inSteps(x, scale), inSteps(y, scale));
      if (!ring.empty() && p == ring.front()) {
        rings.push_back(ring);
        ring.clear();
      } else {
        ring.push_back(p);
      }
    }
    EXPECT_TRUE(ring.empty()) << "a prism's ring is not closed";
    Paths filled;
    ClipperLib::SimplifyPolygons(rings, filled, ClipperLib::pftEvenOdd);
    drawn.prismArea += areaOf(filled) / (kSteps * kSteps);
    drawn.prisms.push_back(rings);
  }
  return drawn;
}

GdsBuilder& typeFourPath(GdsBuilder& stream, std::int32_t width, std::int32_t bgnExtn,
                         std::int32_t endExtn, const std::vector<Xy>& xy) {
  stream.record(RecordType::Path);
  stream.int16s(RecordType::Layer, {kMet1});
  stream.int16s(RecordType::Datatype, {kDrawing});
  stream.int16s(RecordType::PathType, {4});
  stream.int32s(RecordType::Width, {width});
  stream.int32s(RecordType::BgnExtn, {bgnExtn});
  stream.int32s(RecordType::EndExtn, {endExtn});
  stream.points(xy);
  return stream.record(RecordType::EndEl);
}

// A stream of one structure "top", and the outlines of its shapes that the merged form must
// draw.
struct Case {
  std::string name;
  GdsBuilder stream;
  Paths outlines;
  bool crossesOften = false;  // one boundary drawn as a prism of its own points
  std::string notice;         // that the merged form prints
};

Case hostileCase(const char* name, HostileKind kind, std::int32_t size) {
  Case c{name, hostileStream(kind, size), {}, false, {}};
  const std::int32_t length = 400 * size;
  for (std::int32_t i = 0; i < size; ++i) {
    switch (kind) {
      case HostileKind::kIdentical:
        c.outlines.push_back(pathOf(box(0, 0, 1000, 500)));
        break;
      case HostileKind::kChain:
        c.outlines.push_back(pathOf(box(100 * i, 0, 100 * i + 250, 140)));
        break;
      case HostileKind::kStaircase:
        c.outlines.push_back(pathOf(box(100 * i, 100 * i, 100 * i + 250, 100 * i + 250)));
        break;
      case HostileKind::kGrid:  // flush wires of width 140
        c.outlines.push_back(pathOf(box(0, 400 * i + 130, length, 400 * i + 270)));
        c.outlines.push_back(pathOf(box(400 * i + 130, 0, 400 * i + 270, length)));
        break;
      default:
        break;
    }
  }
  if (kind == HostileKind::kRing) {
    std::vector<Xy> ring = randomWalk(size, 17);
    ring.push_back(ring.front());
    c.outlines.push_back(pathOf(ring));
    c.crossesOften = true;
    c.notice =
        "Notice: Structure top: 1 shape crosses itself too often to be merged; it is drawn by "
        "itself in prisms.\n";
  }
  if (kind == HostileKind::kStar) {
    c.outlines = {
        pathOf({{0, 3000}, {1763, -2427}, {-2853, 927}, {2853, 927}, {-1763, -2427}, {0, 3000}}),
        pathOf({{5000, 0},
                {7000, 0},
                {7000, 2000},
                {5000, 2000},
                {5000, 1},
                {7001, 1},
                {7001, 2001},
                {5000, 2001},
                {5000, 0}}),
        pathOf(box(9000, 0, 10000, 1000))};
  }
  return c;
}

Case boundariesCase(const char* name, const std::vector<std::vector<Xy>>& boundaries) {
  Case c{name, GdsBuilder(), {}, false, {}};
  c.stream.library().structure("top");
  for (const auto& b : boundaries) {
    c.stream.boundary(kMet1, kDrawing, b);
    c.outlines.push_back(pathOf(b));
  }
  c.stream.endStructure().endLibrary();
  return c;
}

// A path of width 20 from (0, 0) to (10000, 0) with the extensions given, and beside it a
// square (so that the structure draws something when the path does not); `from`..`to`: the
// stretch of x it covers, none when equal.
Case extensionCase(const char* name, std::int32_t bgnExtn, std::int32_t endExtn, std::int32_t from,
                   std::int32_t to) {
  Case c{name, GdsBuilder(), {}, false, {}};
  c.stream.library().structure("top");
  typeFourPath(c.stream, 20, bgnExtn, endExtn, {{0, 0}, {10000, 0}});
  c.stream.boundary(kMet1, kDrawing, box(0, 5000, 100, 5100));
  c.stream.endStructure().endLibrary();
  if (from != to) c.outlines.push_back(pathOf(box(from, -10, to, 10)));
  if (from == to) c.notice = "Notice: Structure top: 1 shape that encloses no area is left out.\n";
  c.outlines.push_back(pathOf(box(0, 5000, 100, 5100)));
  return c;
}

std::vector<Case> cases() {
  // A square frame drawn as one ring through a slit: its hole is 100..200.
  const std::vector<Xy> frame = {{0, 0},     {300, 0},   {300, 300}, {0, 300},   {0, 0},
                                 {100, 100}, {100, 200}, {200, 200}, {200, 100}, {100, 100}};
  const std::vector<Xy> notched = {{0, 0},     {300, 0},   {300, 300}, {200, 300}, {200, 100},
                                   {100, 100}, {100, 300}, {0, 300},   {0, 0}};
  std::vector<Case> all;
  all.push_back(hostileCase("identical rectangles", HostileKind::kIdentical, 2000));
  all.push_back(hostileCase("chain", HostileKind::kChain, 2000));
  all.push_back(hostileCase("staircase", HostileKind::kStaircase, 1000));
  all.push_back(hostileCase("grid of wires", HostileKind::kGrid, 30));
  all.push_back(hostileCase("random ring", HostileKind::kRing, 2000));
  all.push_back(hostileCase("star and a ring wound twice", HostileKind::kStar, 1));
  all.push_back(boundariesCase("island touching the hole", {frame, box(100, 100, 150, 150)}));
  all.push_back(boundariesCase("islands touching at a corner",
                               {frame, box(120, 120, 150, 150), box(150, 150, 180, 180)}));
  all.push_back(boundariesCase("island in a notch", {notched, box(100, 100, 150, 200)}));
  all.push_back(extensionCase("start extended back onto the end", -10000, 100, 10000, 10100));
  all.push_back(extensionCase("start extended past the end", -30000, 0, 10000, 30000));
  all.push_back(extensionCase("extensions that leave no length", -6000, -4000, 0, 0));
  return all;
}

TEST(HostileGeometryTest, EachEndsWithTheRightSceneInBothForms) {
  const LayerTable layers = sky130Layers();
  for (Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const ConversionRun plain = runConversion(c.stream.span(), layers);
    const ConversionRun merged =
        runConversion(c.stream.span(), layers, SceneConfig(), std::nullopt, true);
    for (const ConversionRun* run : {&plain, &merged}) {
      EXPECT_TRUE(run->result.complete) << run->err;
      EXPECT_TRUE(endsComplete(run->scene, run == &merged));
      EXPECT_EQ(run->err, "");
    }
    if (!c.notice.empty()) {
      EXPECT_NE(merged.out.find(c.notice), std::string::npos) << merged.out;
    }
    const Drawn drawn = drawnBy(merged.scene);
    const double expected = unionArea(c.outlines);
    if (c.crossesOften) {
      // Drawn as the default form draws it: a prism of its own points, filled even-odd.
      EXPECT_EQ(drawn.meshArea, 0);
      Path ring;
      for (const ClipperLib::IntPoint& p : c.outlines[0]) {
        ring.emplace_back(kSteps * static_cast<double>(p.X), kSteps * static_cast<double>(p.Y));
      }
      ring.pop_back();
      EXPECT_EQ(drawn.prisms, std::vector<Paths>{{ring}});
      continue;
    }
    // The merged polygons are apart, so that their areas add up.
    EXPECT_EQ(drawn.meshArea + drawn.prismArea, expected);
  }
}

}  // namespace
