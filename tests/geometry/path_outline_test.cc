// Tests of the path outlines: ends by path type, mitred joins, odd widths on half units, and
// type-4 extensions measured on the original ends.
#include "geometry/path_outline.h"

#include <gtest/gtest.h>

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/geometry/merge_fixture.h"

namespace {

TEST(PathOutlineTest, PathEndsByType) {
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

TEST(PathOutlineTest, MitredJoinsAndOddWidthsOnHalfUnits) {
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

// Type-4 extensions measured on the original end segment: back onto the other end, past it,
// or meeting it, as the default form draws the segment between the two moved ends.
TEST(PathOutlineTest, ExtensionsAreMeasuredOnTheOriginalEnds) {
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

}  // namespace
