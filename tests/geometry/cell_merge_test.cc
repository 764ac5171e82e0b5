// Tests of the cell merge as a whole: overlapping and touching shapes, a ring around an
// island, degenerate shapes.
#include "geometry/cell_merge.h"

#include <gtest/gtest.h>

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/geometry/merge_fixture.h"

namespace {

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

}  // namespace
