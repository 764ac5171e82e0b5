// Tests of the cell merge: each layer's shapes united into outlines: path ends by type,
// mitres, odd widths, degenerate shapes, clusters, and results independent of the threads.
#include "geometry/cell_merge.h"

#include <gtest/gtest.h>

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bench/hostile_streams.h"
#include "geometry/triangulation.h"

namespace {

const std::string kMetal = "met1";
const std::string kPoly = "poly";

using Ring = std::vector<OutlinePoint>;

void addBoundary(CellGrid& grid, const std::vector<GridPoint>& points,
                 const std::string& layer = kMetal) {
  GridShape shape;
  shape.layerName = &layer;
  shape.height = 1000;
  shape.thickness = 500;
  grid.addShape(shape, points);
}

void addRectangle(CellGrid& grid, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                  std::int32_t y1, const std::string& layer = kMetal) {
  addBoundary(grid, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, layer);
}

void addPath(CellGrid& grid, const std::vector<GridPoint>& points, std::int32_t width,
             std::int16_t type = 0, std::int32_t bgnExtn = 0, std::int32_t endExtn = 0,
             const std::string& layer = kMetal) {
  GridShape shape;
  shape.layerName = &layer;
  shape.height = 1000;
  shape.thickness = 500;
  shape.isPath = true;
  shape.pathType = type;
  shape.width = width;
  shape.bgnExtn = bgnExtn;
  shape.endExtn = endExtn;
  grid.addShape(shape, points);
}

Ring ringOf(const PolygonView& polygon, std::size_t r) {
  const auto ring = polygon.ring(r);
  return Ring(ring.begin(), ring.end());
}

// The ring turned to start at its smallest point, so that rings compare by their points.
Ring normalised(Ring ring) {
  std::rotate(ring.begin(),
              std::min_element(ring.begin(), ring.end(),
                               [](const OutlinePoint& a, const OutlinePoint& b) {
                                 return a.x != b.x ? a.x < b.x : a.y < b.y;
                               }),
              ring.end());
  return ring;
}

double signedArea(const Ring& ring) {
  double sum = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const OutlinePoint& a = ring[i];
    const OutlinePoint& b = ring[(i + 1) % ring.size()];
    sum += static_cast<double>(a.x) * static_cast<double>(b.y) -
           static_cast<double>(b.x) * static_cast<double>(a.y);
  }
  return sum / 2;
}

double areaOf(const LayerOutline& layer) {
  double area = 0;
  for (std::size_t p = 0; p < layer.polygonCount(); ++p) {
    const PolygonView polygon = layer.polygon(p);
    for (std::size_t r = 0; r < polygon.ringCount(); ++r) area += signedArea(ringOf(polygon, r));
  }
  return area;
}

// What every merged ring must be: three points or more, none repeated, none on the line of
// its neighbours; outer rings counter-clockwise, holes clockwise; and a polygon that the
// triangulator covers.
void expectValid(const CellOutline& outline) {
  Triangulator triangulator;
  for (const LayerOutline& layer : outline.layers) {
    for (std::size_t p = 0; p < layer.polygonCount(); ++p) {
      const PolygonView polygon = layer.polygon(p);
      for (std::size_t r = 0; r < polygon.ringCount(); ++r) {
        const Ring ring = ringOf(polygon, r);
        ASSERT_GE(ring.size(), 3u);
        for (std::size_t i = 0; i < ring.size(); ++i) {
          const OutlinePoint& a = ring[i];
          const OutlinePoint& b = ring[(i + 1) % ring.size()];
          const OutlinePoint& c = ring[(i + 2) % ring.size()];
          EXPECT_FALSE(a == b);
          EXPECT_NE((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x), 0) << "collinear";
        }
        EXPECT_EQ(signedArea(ring) > 0, r == 0) << "ring " << r << " turns the wrong way";
      }
      std::vector<Triangle> triangles;
      EXPECT_TRUE(triangulator.triangulate(polygon, triangles));
    }
  }
}

TEST(CellMergeTest, OverlappingAndTouchingShapesBecomeOneOutline) {
  CellGrid grid;
  addRectangle(grid, 0, 0, 100, 50);
  // Overlapping the first, given clockwise, with a repeated point and a point on an edge.
  addBoundary(grid, {{50, 0}, {50, 100}, {100, 100}, {150, 100}, {150, 100}, {150, 0}, {50, 0}});
  addRectangle(grid, 150, 0, 200, 100);  // shares an edge with the second
  addRectangle(grid, 300, 0, 310, 10);   // apart
  const CellOutline outline = mergeCell(grid);
  EXPECT_EQ(outline.leftOut, 0);
  ASSERT_EQ(outline.layers.size(), 1u);
  const LayerOutline& layer = outline.layers[0];
  EXPECT_EQ(layer.layerName, &kMetal);
  EXPECT_EQ(layer.gridFactor, 1);
  ASSERT_EQ(layer.polygonCount(), 2u);
  std::vector<Ring> rings;
  for (std::size_t p = 0; p < 2; ++p) {
    ASSERT_EQ(layer.polygon(p).ringCount(), 1u);
    rings.push_back(normalised(ringOf(layer.polygon(p), 0)));
  }
  std::sort(rings.begin(), rings.end(),
            [](const Ring& a, const Ring& b) { return a[0].x < b[0].x; });
  EXPECT_EQ(rings[0], (Ring{{0, 0}, {200, 0}, {200, 100}, {50, 100}, {50, 50}, {0, 50}}));
  EXPECT_EQ(rings[1], (Ring{{300, 0}, {310, 0}, {310, 10}, {300, 10}}));
  expectValid(outline);
}

TEST(CellMergeTest, RingOfShapesEnclosesAHoleWithAnIslandInIt) {
  CellGrid grid;
  addRectangle(grid, 0, 0, 300, 100);
  addRectangle(grid, 0, 200, 300, 300);
  addRectangle(grid, 0, 0, 100, 300);
  addRectangle(grid, 200, 0, 300, 300);
  addRectangle(grid, 140, 140, 160, 160);   // in the hole
  addRectangle(grid, 0, 0, 50, 50, kPoly);  // another layer: not merged with the metal
  const CellOutline outline = mergeCell(grid);
  ASSERT_EQ(outline.layers.size(), 2u);
  EXPECT_EQ(outline.layers[1].layerName, &kPoly);
  const LayerOutline& metal = outline.layers[0];
  ASSERT_EQ(metal.polygonCount(), 2u);
  const PolygonView frame = metal.polygon(0).ringCount() == 2 ? metal.polygon(0) : metal.polygon(1);
  const PolygonView island =
      metal.polygon(0).ringCount() == 2 ? metal.polygon(1) : metal.polygon(0);
  ASSERT_EQ(frame.ringCount(), 2u);
  EXPECT_EQ(normalised(ringOf(frame, 0)), (Ring{{0, 0}, {300, 0}, {300, 300}, {0, 300}}));
  EXPECT_EQ(normalised(ringOf(frame, 1)), (Ring{{100, 100}, {100, 200}, {200, 200}, {200, 100}}));
  ASSERT_EQ(island.ringCount(), 1u);
  EXPECT_EQ(normalised(ringOf(island, 0)), (Ring{{140, 140}, {160, 140}, {160, 160}, {140, 160}}));
  EXPECT_DOUBLE_EQ(areaOf(metal), 300.0 * 300 - 100 * 100 + 20 * 20);
  expectValid(outline);
}

TEST(CellMergeTest, PathEndsByType) {
  struct Case {
    std::int16_t type;
    std::int32_t bgnExtn;
    std::int32_t endExtn;
    Ring ring;
  };
  const Case cases[] = {
      {0, 0, 0, {{0, -10}, {100, -10}, {100, 10}, {0, 10}}},
      {2, 0, 0, {{-10, -10}, {110, -10}, {110, 10}, {-10, 10}}},
      {4, 5, 30, {{-5, -10}, {130, -10}, {130, 10}, {-5, 10}}},
      {4, -20, 0, {{20, -10}, {100, -10}, {100, 10}, {20, 10}}},  // an extension inward
      {3, 7, 7, {{0, -10}, {100, -10}, {100, 10}, {0, 10}}},      // no such type: flush
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CellGrid grid;
    addPath(grid, {{0, 0}, {100, 0}}, 20, c.type, c.bgnExtn, c.endExtn);
    const CellOutline outline = mergeCell(grid);
    ASSERT_EQ(outline.layers.size(), 1u);
    ASSERT_EQ(outline.layers[0].polygonCount(), 1u);
    EXPECT_EQ(normalised(ringOf(outline.layers[0].polygon(0), 0)), c.ring);
  }
  // Round ends: half circles of the half width, close to the true arc.
  CellGrid grid;
  addPath(grid, {{0, 0}, {1000, 0}}, -200, 1);  // a negative width is its magnitude
  const CellOutline outline = mergeCell(grid);
  ASSERT_EQ(outline.layers.size(), 1u);
  const LayerOutline& layer = outline.layers[0];
  ASSERT_EQ(layer.polygonCount(), 1u);
  const Ring ring = ringOf(layer.polygon(0), 0);
  EXPECT_GT(ring.size(), 12u);
  const double pi = std::acos(-1.0);
  // Every point within 1 % of the half width inside the true outline (and half a grid step
  // of rounding); the area short of it by at most twice that share of the circle's.
  EXPECT_NEAR(areaOf(layer), 1000 * 200 + pi * 100 * 100, 0.02 * pi * 100 * 100);
  for (const OutlinePoint& p : ring) {
    const double dx = static_cast<double>(std::clamp<std::int64_t>(p.x, 0, 1000) - p.x);
    const double distance = std::hypot(dx, static_cast<double>(p.y));
    EXPECT_GE(distance, 98.5) << p.x << "," << p.y;
    EXPECT_LE(distance, 100.5) << p.x << "," << p.y;
  }
  expectValid(outline);
}

TEST(CellMergeTest, MitredJoinsAndOddWidthsOnHalfUnits) {
  {
    CellGrid grid;
    addPath(grid, {{0, 0}, {100, 0}, {100, 100}}, 20);
    const CellOutline outline = mergeCell(grid);
    ASSERT_EQ(outline.layers.size(), 1u);
    ASSERT_EQ(outline.layers[0].polygonCount(), 1u);
    EXPECT_EQ(normalised(ringOf(outline.layers[0].polygon(0), 0)),
              (Ring{{0, -10}, {110, -10}, {110, 100}, {90, 100}, {90, 10}, {0, 10}}));
  }
  {
    // An odd width puts the edges on half units: the layer counts in half units, boundaries
    // on it too.
    CellGrid grid;
    addPath(grid, {{0, 0}, {10, 0}}, 5, 2);
    addRectangle(grid, 20, 20, 21, 21);
    addRectangle(grid, 20, 20, 21, 21, kPoly);
    const CellOutline outline = mergeCell(grid);
    ASSERT_EQ(outline.layers.size(), 2u);
    const LayerOutline& metal = outline.layers[0];
    EXPECT_EQ(metal.gridFactor, 2);
    EXPECT_EQ(outline.layers[1].gridFactor, 1);
    ASSERT_EQ(metal.polygonCount(), 2u);
    EXPECT_EQ(normalised(ringOf(metal.polygon(0), 0)),
              (Ring{{-5, -5}, {25, -5}, {25, 5}, {-5, 5}}));
    EXPECT_EQ(normalised(ringOf(metal.polygon(1), 0)),
              (Ring{{40, 40}, {42, 40}, {42, 42}, {40, 42}}));
    EXPECT_EQ(normalised(ringOf(outline.layers[1].polygon(0), 0)),
              (Ring{{20, 20}, {21, 20}, {21, 21}, {20, 21}}));
  }
}

TEST(CellMergeTest, DegenerateShapesAreLeftOutOrMadeValid) {
  CellGrid grid;
  addBoundary(grid, {{0, 0}, {10, 0}, {20, 0}, {0, 0}});              // on one line: left out
  addBoundary(grid, {{0, 0}, {10, 10}});                              // two points: left out
  addBoundary(grid, {});                                              // none: left out
  addPath(grid, {{5, 5}, {5, 5}, {5, 5}}, 10);                        // one point: left out
  addPath(grid, {{0, 0}, {100, 0}}, 0);                               // no width: left out
  addBoundary(grid, {{1000, 0}, {1010, 10}, {1010, 0}, {1000, 10}});  // a bow tie: two halves
  // One ring that touches itself at a corner: two squares.
  addBoundary(grid, {{2000, 0},
                     {2010, 0},
                     {2010, 10},
                     {2020, 10},
                     {2020, 20},
                     {2010, 20},
                     {2010, 10},
                     {2000, 10}});
  addPath(grid, {{3000, 0}, {3100, 0}, {3050, 0}}, 10);  // folds back on itself
  // A path that crosses itself.
  addPath(grid, {{4000, 0}, {4100, 0}, {4100, 100}, {4050, 100}, {4050, -50}}, 10, 2);
  const CellOutline outline = mergeCell(grid);
  EXPECT_EQ(outline.leftOut, 5);
  ASSERT_EQ(outline.layers.size(), 1u);
  const LayerOutline& layer = outline.layers[0];
  double bowTie = 0, squares = 0, folded = 0, crossing = 0;
  std::size_t squarePolygons = 0;
  for (std::size_t p = 0; p < layer.polygonCount(); ++p) {
    const PolygonView polygon = layer.polygon(p);
    double area = 0;
    for (std::size_t r = 0; r < polygon.ringCount(); ++r) area += signedArea(ringOf(polygon, r));
    const std::int64_t x = polygon.points[0].x;
    if (x < 1500) bowTie += area;
    if (x >= 1500 && x < 2500) {
      squares += area;
      ++squarePolygons;
    }
    if (x >= 2500 && x < 3500) folded += area;
    if (x >= 3500) crossing += area;
  }
  EXPECT_DOUBLE_EQ(bowTie, 50);
  EXPECT_DOUBLE_EQ(squares, 200);
  EXPECT_EQ(squarePolygons, 2u);  // strictly simple: not one ring through the corner twice
  EXPECT_GT(folded, 100 * 10 - 1);
  EXPECT_GT(crossing, 0);
  expectValid(outline);
}

TEST(CellMergeTest, ClustersGatherShapesThatReachEachOther) {
  CellGrid grid;
  addRectangle(grid, 0, 0, 10, 10);        // 0: touches 2
  addRectangle(grid, 100, 100, 110, 110);  // 1: alone
  addRectangle(grid, 10, 0, 20, 10);       // 2: touches 0 and 3
  addRectangle(grid, 20, 10, 30, 20);      // 3: touches 2 at a corner
  addPath(grid, {{50, 60}, {60, 60}}, 4);  // 4: its end reaches 5 once widened
  addRectangle(grid, 61, 50, 70, 70);      // 5
  const std::vector<LayerShapes> layers = layersOf(grid);
  ASSERT_EQ(layers.size(), 1u);
  for (const bool spatial : {false, true}) {
    const LayerClusters clusters = clustersOf(grid, layers[0], spatial);
    std::vector<std::vector<std::size_t>> found;
    for (const Cluster& c : clusters.clusters) {
      const auto shapes = clusters.shapesOf(c);
      found.emplace_back(shapes.begin(), shapes.end());
    }
    if (spatial) std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::vector<std::size_t>>{{0, 2, 3}, {1}, {4, 5}}));
  }
}

// Random rectangles and paths on two layers, enough for the merge to run on workers: the
// outline is the same on one thread as on four, and its area is that of one Clipper union of
// all the shapes at once.
TEST(CellMergeTest, ClusteredUnionIsTheWholeUnionWhateverTheThreads) {
  CellGrid grid;
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int32_t> at(0, 200000);
  std::uniform_int_distribution<std::int32_t> size(10, 3000);
  ClipperLib::Paths metal;
  for (int i = 0; i < 24000; ++i) {
    const std::int32_t x = at(random), y = at(random), w = size(random), h = size(random);
    const std::string& layer = i % 3 == 0 ? kPoly : kMetal;
    if (i % 7 == 0) {
      addPath(grid, {{x, y}, {x + w, y}, {x + w, y + h}}, 2 * (w % 50) + 10, 0, 0, 0, layer);
    } else {
      addRectangle(grid, x, y, x + w, y + h, layer);
      if (&layer == &kMetal) {
        metal.push_back({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
      }
    }
  }
  const CellOutline one = mergeCell(grid, 1);
  const CellOutline four = mergeCell(grid, 4);
  ASSERT_EQ(one.layers.size(), four.layers.size());
  for (std::size_t l = 0; l < one.layers.size(); ++l) {
    EXPECT_EQ(one.layers[l].points, four.layers[l].points);
    EXPECT_EQ(one.layers[l].ringStart, four.layers[l].ringStart);
    EXPECT_EQ(one.layers[l].polygonStart, four.layers[l].polygonStart);
  }
  // The metal's rectangles alone, against one union of them.
  CellGrid rectangles;
  for (const auto& r : metal)
    addRectangle(rectangles, static_cast<std::int32_t>(r[0].X), static_cast<std::int32_t>(r[0].Y),
                 static_cast<std::int32_t>(r[2].X), static_cast<std::int32_t>(r[2].Y));
  const CellOutline merged = mergeCell(rectangles);
  ClipperLib::Clipper clipper;
  clipper.AddPaths(metal, ClipperLib::ptSubject, true);
  ClipperLib::Paths united;
  clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  double expected = 0;
  for (const auto& ring : united) expected += ClipperLib::Area(ring);
  ASSERT_EQ(merged.layers.size(), 1u);
  EXPECT_DOUBLE_EQ(areaOf(merged.layers[0]), expected);
  expectValid(merged);
}

// Clipper's own area of the union of `paths`, each filled even-odd by itself, then united.
double unionArea(const std::vector<ClipperLib::Path>& rings) {
  ClipperLib::Paths all;
  for (const ClipperLib::Path& ring : rings) {
    ClipperLib::Paths filled;
    ClipperLib::SimplifyPolygon(ring, filled, ClipperLib::pftEvenOdd);
    all.insert(all.end(), filled.begin(), filled.end());
  }
  ClipperLib::Clipper clipper;
  clipper.AddPaths(all, ClipperLib::ptSubject, true);
  ClipperLib::Paths united;
  clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  double area = 0;
  for (const auto& ring : united) area += ClipperLib::Area(ring);
  return area;
}

ClipperLib::Path pathOf(const std::vector<GridPoint>& points) {
  ClipperLib::Path path;
  for (const GridPoint& p : points) path.emplace_back(p.x, p.y);
  return path;
}

std::vector<GridPoint> box(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Every hole lies inside its own outer ring: each of its points inside or on it.
void expectHolesInside(const LayerOutline& layer) {
  for (std::size_t p = 0; p < layer.polygonCount(); ++p) {
    const PolygonView polygon = layer.polygon(p);
    ClipperLib::Path outer;
    for (const OutlinePoint& q : polygon.ring(0)) outer.emplace_back(q.x, q.y);
    for (std::size_t r = 1; r < polygon.ringCount(); ++r) {
      for (const OutlinePoint& q : polygon.ring(r)) {
        EXPECT_NE(ClipperLib::PointInPolygon(ClipperLib::IntPoint(q.x, q.y), outer), 0)
            << "polygon " << p << " hole " << r;
      }
    }
  }
}

// Shapes that touch holes at corners, lie in notches, cross themselves: each merged layer's
// holes lie in their own rings, every polygon is triangulated, and the area is exactly
// Clipper's area of the union (each boundary filled even-odd, as a prism fills it).
TEST(CellMergeTest, HolesGoToTheRingThatHoldsThem) {
  const std::vector<GridPoint> frame = {{0, 0},     {300, 0},   {300, 300}, {0, 300},   {0, 0},
                                        {100, 100}, {100, 200}, {200, 200}, {200, 100}, {100, 100}};
  struct Case {
    const char* name;
    std::vector<std::vector<GridPoint>> boundaries;
  };
  const Case cases[] = {
      // A square frame (as one ring through a slit) with an island touching the hole's
      // corner.
      {"island at a corner of the hole", {frame, box(100, 100, 150, 150)}},
      {"two islands touching at a corner",
       {frame, box(120, 120, 150, 150), box(150, 150, 180, 180)}},
      // A U whose notch holds an island touching its inner corner, and a ring round both.
      {"island in a notch",
       {{{0, 0}, {300, 0}, {300, 300}, {200, 300}, {200, 100}, {100, 100}, {100, 300}, {0, 300}},
        box(100, 100, 150, 200),
        {{-100, -100},
         {400, -100},
         {400, 400},
         {-100, 400},
         {-100, -100},
         {-50, -50},
         {-50, 350},
         {350, 350},
         {350, -50},
         {-50, -50}}}},
      {"five-pointed star", {{{0, 300}, {176, -243}, {-285, 93}, {285, 93}, {-176, -243}}}},
      {"random ring", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellGrid grid;
    std::vector<ClipperLib::Path> rings;
    std::vector<std::vector<GridPoint>> boundaries = c.boundaries;
    if (boundaries.empty()) {
      std::vector<GridPoint> walk;
      for (const Xy& p : randomWalk(500, 3)) walk.push_back({p.first, p.second});
      boundaries.push_back(walk);
    }
    for (const auto& b : boundaries) {
      addBoundary(grid, b);
      rings.push_back(pathOf(b));
    }
    const CellOutline outline = mergeCell(grid);
    ASSERT_EQ(outline.layers.size(), 1u);
    EXPECT_TRUE(outline.layers[0].ownRings.empty());
    expectHolesInside(outline.layers[0]);
    if (c.boundaries.empty()) {
      // Its crossings are off the grid, rounded onto it by each union its own way; GEOS
      // refuses some of its slivers (they become prisms).
      EXPECT_NEAR(areaOf(outline.layers[0]), unionArea(rings), 1e-5 * unionArea(rings));
      continue;
    }
    EXPECT_EQ(areaOf(outline.layers[0]), unionArea(rings));
    expectValid(outline);
  }
}

// Even-odd, as the default form's prism fills a boundary: the star's pentagon is empty, a
// square wound twice is not filled where it winds twice; paths keep their outline.
TEST(CellMergeTest, BoundariesAreFilledEvenOdd) {
  CellGrid grid;
  addBoundary(grid, {{0, 3000}, {1763, -2427}, {-2853, 927}, {2853, 927}, {-1763, -2427}});
  const CellOutline star = mergeCell(grid);
  ASSERT_EQ(star.layers.size(), 1u);
  EXPECT_EQ(star.layers[0].polygonCount(), 5u);  // the five points, apart
  EXPECT_EQ(
      areaOf(star.layers[0]),
      unionArea({pathOf({{0, 3000}, {1763, -2427}, {-2853, 927}, {2853, 927}, {-1763, -2427}})}));
  CellGrid twice;
  addBoundary(
      twice,
      {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
  const CellOutline none = mergeCell(twice);
  EXPECT_EQ(none.layers.size(), 0u);
  EXPECT_EQ(none.leftOut, 1);
  // A path that crosses itself is its outline united: the crossing is filled.
  CellGrid path;
  addPath(path, {{0, 0}, {100, 0}, {100, 100}, {50, 100}, {50, -50}}, 10);
  const CellOutline crossing = mergeCell(path);
  ASSERT_EQ(crossing.layers.size(), 1u);
  ASSERT_EQ(crossing.layers[0].polygonCount(), 1u);
  EXPECT_EQ(crossing.layers[0].polygon(0).ringCount(), 2u);
}

// Type-4 extensions measured on the original end segment: back onto the other end, past it,
// or meeting it, as the default form draws the segment between the two moved ends.
TEST(CellMergeTest, ExtensionsAreMeasuredOnTheOriginalEnds) {
  struct Case {
    std::int32_t bgnExtn;
    std::int32_t endExtn;
    Ring ring;  // empty: left out
  };
  const Case cases[] = {
      {-10000, 100, {{10000, -10}, {10100, -10}, {10100, 10}, {10000, 10}}},
      {-30000, 0, {{10000, -10}, {30000, -10}, {30000, 10}, {10000, 10}}},
      {-6000, -4000, {}},
      {-5000, -5000, {}},
  };
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(k);
    CellGrid grid;
    addPath(grid, {{0, 0}, {10000, 0}}, 20, 4, c.bgnExtn, c.endExtn);
    const CellOutline outline = mergeCell(grid);
    if (c.ring.empty()) {
      EXPECT_EQ(outline.layers.size(), 0u);
      EXPECT_EQ(outline.leftOut, 1);
      continue;
    }
    ASSERT_EQ(outline.layers.size(), 1u);
    ASSERT_EQ(outline.layers[0].polygonCount(), 1u);
    EXPECT_EQ(normalised(ringOf(outline.layers[0].polygon(0), 0)), c.ring);
  }
  // Three points whose ends both meet the middle one: nothing, not a square.
  CellGrid grid;
  addPath(grid, {{0, 0}, {1000, 0}, {2000, 0}}, 1000, 4, -1000, -1000);
  EXPECT_EQ(mergeCell(grid).layers.size(), 0u);
}

// Large unions whose cost grew with its square: a pile on one spot, chains, a grid of wires
// (one polygon of many holes), a long random ring. Each gives Clipper's area of the union,
// in polygons that are triangulated or of bounded size. (Sizes that the instrumented build
// runs in moments; bench/hostile runs them full size.)
TEST(CellMergeTest, LargeUnionsKeepTheirArea) {
  const struct {
    HostileKind kind;
    std::int32_t size;
  } cases[] = {{HostileKind::kIdentical, 3000},
               {HostileKind::kChain, 3000},
               {HostileKind::kStaircase, 3000},
               {HostileKind::kGrid, 40},
               {HostileKind::kRing, 800}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    CellGrid grid;
    ClipperLib::Paths outlines;
    const std::int32_t length = 400 * c.size;
    for (std::int32_t i = 0; i < c.size; ++i) {
      std::vector<GridPoint> b;
      switch (c.kind) {
        case HostileKind::kIdentical:
          b = box(0, 0, 1000, 500);
          break;
        case HostileKind::kChain:
          b = box(100 * i, 0, 100 * i + 250, 140);
          break;
        case HostileKind::kStaircase:
          b = box(100 * i, 100 * i, 100 * i + 250, 100 * i + 250);
          break;
        case HostileKind::kGrid:
          addPath(grid, {{0, 400 * i + 200}, {length, 400 * i + 200}}, 140);
          addPath(grid, {{400 * i + 200, 0}, {400 * i + 200, length}}, 140);
          outlines.push_back(pathOf(box(0, 400 * i + 130, length, 400 * i + 270)));
          outlines.push_back(pathOf(box(400 * i + 130, 0, 400 * i + 270, length)));
          continue;
        default:
          break;
      }
      if (c.kind == HostileKind::kRing) {
        for (const Xy& p : randomWalk(c.size, 17)) b.push_back({p.first, p.second});
        i = c.size;
      }
      addBoundary(grid, b);
      outlines.push_back(pathOf(b));
    }
    const CellOutline outline = mergeCell(grid);
    ASSERT_EQ(outline.layers.size(), 1u);
    const LayerOutline& layer = outline.layers[0];
    EXPECT_TRUE(layer.ownRings.empty());
    if (c.kind == HostileKind::kRing) {
      EXPECT_NEAR(areaOf(layer), unionArea(outlines), 1e-5 * unionArea(outlines));
    } else {
      EXPECT_EQ(areaOf(layer), unionArea(outlines));
    }
    expectHolesInside(layer);
    Triangulator triangulator;
    for (std::size_t p = 0; p < layer.polygonCount(); ++p) {
      const PolygonView polygon = layer.polygon(p);
      std::vector<Triangle> triangles;
      // The ring's crossings are off the grid, where no cut is made: its large pieces are
      // left whole (and refused by the triangulator at once).
      if (c.kind == HostileKind::kRing) continue;
      EXPECT_TRUE(triangulator.triangulate(polygon, triangles)) << "polygon " << p;
      EXPECT_LE(polygon.points.size(), 1024u);
    }
  }
}

Ring ringFrom(const std::vector<GridPoint>& points) {
  Ring ring;
  for (const GridPoint& p : points) ring.push_back({p.x, p.y});
  return ring;
}

// Boundaries that cross themselves more often than they have corners (a random walk, random
// corners anywhere in the 32-bit range as the fuzzer makes them), or whose sweep would read
// long edges across very many bands (a comb of teeth of as many lengths), are their own
// rings: their points as given, listed in ownRings, while the shapes around them are united
// as ever. One that crosses itself less often is filled through its union. A path whose
// centre line crosses itself so often is drawn a segment at a time.
TEST(CellMergeTest, BoundariesThatCrossThemselvesOftenAreTheirOwnRings) {
  std::vector<GridPoint> walk;
  for (const Xy& p : randomWalk(2000, 17)) walk.push_back({p.first, p.second});
  std::vector<GridPoint> scattered;
  std::mt19937 random(5);
  std::uniform_int_distribution<std::int32_t> anywhere(-2147483647, 2147483647);
  for (int i = 0; i < 1500; ++i) scattered.push_back({anywhere(random), anywhere(random)});
  std::vector<GridPoint> comb{{0, -100}};
  for (std::int32_t i = 0; i < 1000; ++i) {
    const std::int32_t top = 1000 + (i * 7919) % 100000;
    for (const GridPoint p : {GridPoint{100 * i + 20, 0}, GridPoint{100 * i + 20, top},
                              GridPoint{100 * i + 80, top}, GridPoint{100 * i + 80, 0}}) {
      comb.push_back(p);
    }
  }
  comb.push_back({100000, -100});
  std::vector<GridPoint> fewCrossings;
  for (const Xy& p : randomWalk(800, 17)) fewCrossings.push_back({p.first, p.second});
  const struct {
    const char* name;
    const std::vector<GridPoint>& ring;
    bool own;
  } cases[] = {{"random walk", walk, true},
               {"random corners", scattered, true},
               {"comb", comb, true},
               {"few crossings", fewCrossings, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CellGrid grid;
    addBoundary(grid, c.ring);
    // Two rectangles that overlap each other within the ring's reach.
    addRectangle(grid, -10, -10, 10, 10);
    addRectangle(grid, 0, 0, 30, 20);
    const CellOutline outline = mergeCell(grid);
    ASSERT_EQ(outline.layers.size(), 1u);
    const LayerOutline& layer = outline.layers[0];
    if (!c.own) {
      EXPECT_TRUE(layer.ownRings.empty());
      continue;
    }
    ASSERT_EQ(layer.ownRings.size(), 1u);
    const std::size_t own = layer.ownRings[0];
    EXPECT_EQ(ringOf(layer.polygon(own), 0), ringFrom(c.ring));
    // The rectangles alone, as one polygon.
    ASSERT_EQ(layer.polygonCount(), 2u);
    const PolygonView rest = layer.polygon(1 - own);
    EXPECT_EQ(rest.ringCount(), 1u);
    EXPECT_EQ(signedArea(ringOf(rest, 0)), 20.0 * 20 + 30 * 20 - 10 * 10);
  }
  // A path along the random walk: each segment by itself, a rectangle 20 wide, the start
  // extended by 5 (type 4), the joins flush.
  CellGrid path;
  addPath(path, walk, 20, 4, 5, 0);
  const CellOutline segments = mergeCell(path);
  EXPECT_EQ(segments.ownShapes, 1);
  ASSERT_EQ(segments.layers.size(), 1u);
  const LayerOutline& apart = segments.layers[0];
  ASSERT_EQ(apart.ownRings.size(), walk.size() - 1);
  ASSERT_EQ(apart.polygonCount(), walk.size() - 1);
  for (std::size_t p = 0; p < apart.polygonCount(); ++p) {
    const Ring ring = ringOf(apart.polygon(p), 0);
    ASSERT_EQ(ring.size(), 4u);
    const double length = std::hypot(walk[p + 1].x - walk[p].x, walk[p + 1].y - walk[p].y);
    // Corners rounded onto the grid: within a unit of each.
    EXPECT_NEAR(signedArea(ring), 20 * (length + (p == 0 ? 5 : 0)), 2 * length + 50) << p;
  }
  // Among many shapes merged on several threads, each own ring keeps its place.
  CellGrid many;
  for (std::int32_t i = 0; i < 10500; ++i) addRectangle(many, 0, 100 * i, 50, 100 * i + 50);
  addBoundary(many, walk);
  for (std::int32_t i = 0; i < 10500; ++i) addRectangle(many, 200, 100 * i, 250, 100 * i + 50);
  addBoundary(many, scattered);
  const CellOutline outline = mergeCell(many, 4);
  ASSERT_EQ(outline.layers.size(), 1u);
  const LayerOutline& layer = outline.layers[0];
  ASSERT_EQ(layer.ownRings.size(), 2u);
  EXPECT_EQ(outline.ownShapes, 2);
  EXPECT_EQ(ringOf(layer.polygon(layer.ownRings[0]), 0), ringFrom(walk));
  EXPECT_EQ(ringOf(layer.polygon(layer.ownRings[1]), 0), ringFrom(scattered));
}

}  // namespace
