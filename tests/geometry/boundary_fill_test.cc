// Tests of the boundary fill: even-odd, and boundaries that cross themselves too often drawn by
// themselves.
// The stream writer first: its record type Path would shadow the geometry's Path.
#include "bench/hostile_streams.h"

#include "geometry/boundary_fill.h"

#include <gtest/gtest.h>

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/geometry/merge_fixture.h"

namespace {

// Even-odd, as the default form's prism fills a boundary: the star's pentagon is empty, a
// square wound twice is not filled where it winds twice; paths keep their outline.
TEST(BoundaryFillTest, BoundariesAreFilledEvenOdd) {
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

// Boundaries that cross themselves more often than they have corners (a random walk, random
// corners anywhere in the 32-bit range as the fuzzer makes them), or whose sweep would read
// long edges across very many bands (a comb of teeth of as many lengths), are their own
// rings: their points as given, listed in ownRings, while the shapes around them are united
// as ever. One that crosses itself less often is filled through its union. A path whose
// centre line crosses itself so often is drawn a segment at a time.
TEST(BoundaryFillTest, BoundariesThatCrossThemselvesOftenAreTheirOwnRings) {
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
