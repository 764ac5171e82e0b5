// Tests of a placement's transform and an array's lattice, in reals and exactly on the grid.
#include "model/placement_transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kLeaf = "leaf";

// GDS2 turns counter-clockwise by ANGLE after the mirror across x and the magnification; the
// stored rotation is the negated angle.
TEST(PlacementTransformTest, PlacesAPointAsTheSceneDoes) {
  struct Case {
    const char* name;
    float mag;
    std::int32_t reflected;
    float stored;                      // the negated angle
    std::pair<double, double> placed;  // (2, 1) placed at (10, 20)
  };
  const Case cases[] = {
      {"moved", 1, 0, 0, {12, 21}},
      {"turned by 90", 1, 0, -90, {9, 22}},
      {"turned by -90", 1, 0, 90, {11, 18}},
      {"mirrored", 1, 1, 0, {12, 19}},
      {"mirrored, then turned by 90", 1, 1, -90, {11, 22}},
      {"magnified, turned by 180", 3, 0, -180, {4, 17}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Transform transform = transformOf(c.mag, c.reflected, turnDegrees(c.stored));
    const auto [x, y] = transform.place(10, 20, 2, 1);
    EXPECT_NEAR(x, c.placed.first, 1e-12);
    EXPECT_NEAR(y, c.placed.second, 1e-12);
    // The matrix form places the point alike.
    const auto [ax, ay] = affineOf(transform, 10, 20).apply(2, 1);
    EXPECT_NEAR(ax, x, 1e-12);
    EXPECT_NEAR(ay, y, 1e-12);
    // With exact quarter turns, whole numbers stay whole.
    const auto [ex, ey] =
        exactQuarterTransformOf(c.mag, c.reflected, turnDegrees(c.stored)).place(10, 20, 2, 1);
    EXPECT_EQ(ex, c.placed.first);
    EXPECT_EQ(ey, c.placed.second);
  }
  // The plain transform keeps the cosine of a quarter turn as the library gives it.
  EXPECT_NE(transformOf(1, 0, 90).cosine, 0);
  EXPECT_EQ(exactQuarterTransformOf(1, 0, 90).cosine, 0);
  EXPECT_EQ(exactQuarterTransformOf(1, 0, 45).cosine, transformOf(1, 0, 45).cosine);
}

TEST(PlacementTransformTest, MatricesComposeAsNestedPlacements) {
  const Transform outer = transformOf(2, 1, 30);
  const Transform inner = transformOf(0.5, 0, -75);
  const Affine both = compose(affineOf(outer, 7, -3), affineOf(inner, 1, 2));
  const auto [ix, iy] = inner.place(1, 2, 4, 5);
  const auto [x, y] = outer.place(7, -3, ix, iy);
  const auto [cx, cy] = both.apply(4, 5);
  EXPECT_NEAR(cx, x, 1e-12);
  EXPECT_NEAR(cy, y, 1e-12);
  // A length grows by the product of the magnifications, whatever the turns and mirrors.
  EXPECT_NEAR(both.scale(), 1, 1e-12);
  EXPECT_NEAR(compose(both, affineOf(transformOf(3, 1, 10), 0, 0)).scale(), 3, 1e-12);
  EXPECT_EQ(Affine{}.scale(), 1);
}

CellArray arrayOf(float x, float y, float colX, float colY, float rowX, float rowY,
                  std::int32_t columns, std::int32_t rows, float stored) {
  CellArray array{.x = x,
                  .y = y,
                  .colX = colX,
                  .colY = colY,
                  .rowX = rowX,
                  .rowY = rowY,
                  .columns = columns,
                  .rows = rows,
                  .cellName = &kLeaf};
  array.rotation.y = stored;
  return array;
}

// Unturned the columns run along x; a quarter turn puts the column point along y, so the loop
// along x runs over the rows. The steps are taken in the precision asked for.
TEST(PlacementTransformTest, LatticeFollowsTheQuarterTurnRule) {
  const CellArray plain = arrayOf(1, 2, 31, 2, 1, 22, 3, 2, 0);
  const Lattice<float> a = latticeOf<float>(plain, storedCoordinate);
  EXPECT_EQ(a.dx, 10);
  EXPECT_EQ(a.dy, 10);
  EXPECT_EQ(a.cols, 3);
  EXPECT_EQ(a.rows, 2);
  for (const float stored : {-90.0f, 90.0f, 270.0f, -270.0f}) {
    SCOPED_TRACE(stored);
    const CellArray turned = arrayOf(1, 2, 1, 32, -9, 2, 3, 2, stored);
    const Lattice<double> b = latticeOf<double>(turned, storedCoordinate);
    EXPECT_EQ(b.dx, -5);
    EXPECT_EQ(b.dy, 10);
    EXPECT_EQ(b.cols, 2);
    EXPECT_EQ(b.rows, 3);
  }
  // In database units of 0.001 user units, from the stored floats.
  const GridLattice grid = gridLatticeOf(arrayOf(0, 0, 0.3f, 0, 0, 0.2f, 3, 2, 0), 0.001);
  EXPECT_EQ(grid.dx, 100);
  EXPECT_EQ(grid.dy, 100);
  EXPECT_FALSE(grid.exact);
  EXPECT_FALSE(grid.alongX(1));
  // The float division of the default form's loop is kept.
  const CellArray third = arrayOf(0, 0, 1, 0, 0, 1, 3, 1, 0);
  EXPECT_EQ(latticeOf<float>(third, storedCoordinate).dx, 1.0f / 3);
  EXPECT_EQ(latticeOf<double>(third, storedCoordinate).dx, 1.0 / 3);
}

// The instances of a lattice column by column, each column's rows in turn, until the visit
// says stop; the float steps widened before they are multiplied.
TEST(PlacementTransformTest, InstancesWalkTheLattice) {
  const Lattice<float> lattice{1.0f / 3, -2, 3, 2};
  std::vector<std::pair<double, double>> seen;
  forEachInstance(lattice, 1, 2, [&](double x, double y) {
    seen.emplace_back(x, y);
    return true;
  });
  const double third = static_cast<double>(1.0f / 3);
  const std::vector<std::pair<double, double>> all{
      {1, 2}, {1, 0}, {1 + third, 2}, {1 + third, 0}, {1 + third * 2, 2}, {1 + third * 2, 0}};
  EXPECT_EQ(seen, all);
  EXPECT_EQ(instanceAt(lattice, 1, 2, 2, 1), all.back());
  std::size_t visits = 0;
  forEachInstance(lattice, 0, 0, [&](double, double) { return ++visits < 3; });
  EXPECT_EQ(visits, 3u);
  forEachInstance(Lattice<double>{1, 1, 0, 4}, 0, 0, [&](double, double) { return ++visits; });
  EXPECT_EQ(visits, 3u);
}

TEST(PlacementTransformTest, ExactLatticeFromTheStreamsPoints) {
  // Columns along x every 1000, rows along y every 500: spans in integers.
  const GridPlacement along{{100, 200}, {3100, 200}, {100, 1200}, 1, 0};
  const std::optional<GridLattice> lattice =
      exactLatticeOf(arrayOf(0, 0, 3, 0, 0, 1, 3, 2, 0), along);
  ASSERT_TRUE(lattice);
  EXPECT_TRUE(lattice->exact);
  EXPECT_EQ(lattice->spanX, 3000);
  EXPECT_EQ(lattice->spanY, 1000);
  EXPECT_EQ(lattice->alongX(2), 2000);
  EXPECT_EQ(lattice->alongY(3), 1500);
  // A third of a unit is no whole step.
  const GridPlacement thirds{{0, 0}, {1000, 0}, {0, 10}, 1, 0};
  const std::optional<GridLattice> third =
      exactLatticeOf(arrayOf(0, 0, 1, 0, 0, 0.01f, 3, 1, 0), thirds);
  ASSERT_TRUE(third);
  EXPECT_FALSE(third->alongX(1));
  EXPECT_EQ(third->alongX(3), 1000);
  // A skewed lattice has none; so has one that runs along the other axes than its turn says.
  const GridPlacement skewed{{0, 0}, {3000, 10}, {0, 1000}, 1, 0};
  EXPECT_FALSE(exactLatticeOf(arrayOf(0, 0, 3, 0.01f, 0, 1, 3, 2, 0), skewed));
  EXPECT_FALSE(exactLatticeOf(arrayOf(0, 0, 3, 0, 0, 1, 3, 2, -90), along));
  // Quarter-turned: the columns run along y.
  const GridPlacement turned{{0, 0}, {0, 3000}, {-1000, 0}, 1, 90};
  const std::optional<GridLattice> up =
      exactLatticeOf(arrayOf(0, 0, 0, 3, -1, 0, 3, 2, -90), turned);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->cols, 2);
  EXPECT_EQ(up->rows, 3);
  EXPECT_EQ(up->spanX, -1000);
  EXPECT_EQ(up->spanY, 3000);
}

// Every orientation of the grid, composed with every other, is their application in turn;
// invert undoes applyReal and the matrix is the same map.
TEST(PlacementTransformTest, GridTransformsComposeExactly) {
  std::vector<GridTransform> all;
  for (int quarter = 0; quarter < 4; ++quarter) {
    for (const bool reflected : {false, true}) {
      all.push_back({quarter, reflected, quarter + 1, 10 * quarter - 7, reflected ? 5 : -3});
    }
  }
  for (const GridTransform& p : all) {
    for (const GridTransform& q : all) {
      const std::optional<GridTransform> pq = compose(p, q);
      ASSERT_TRUE(pq);
      const auto [qx, qy] = q.apply(3, -11);
      EXPECT_EQ(pq->apply(3, -11), p.apply(qx, qy));
    }
    const auto [x, y] = p.applyReal(3.5, -2);
    const auto [bx, by] = p.invert(x, y);
    EXPECT_EQ(bx, 3.5);
    EXPECT_EQ(by, -2);
    EXPECT_EQ(p.affine().apply(3.5, -2), std::make_pair(x, y));
  }
  const GridTransform big{0, false, kMostMagnification, 0, 0};
  EXPECT_TRUE(compose(big, GridTransform{}));
  EXPECT_FALSE(compose(big, GridTransform{0, false, 2, 0, 0}));
}

TEST(PlacementTransformTest, ExactTransformsOnlyOnTheGrid) {
  struct Case {
    const char* name;
    double mag;
    double degrees;
    double x;
    std::optional<int> quarter;  // none: no exact transform
  };
  const Case cases[] = {
      {"plain", 1, 0, 5, 0},
      {"a quarter turn", 2, 90, 5, 1},
      {"270", 1, 270, 5, 3},
      {"-90", 1, -90, 5, 3},
      {"450", 1, 450, 5, 1},
      {"45 degrees", 1, 45, 5, std::nullopt},
      {"magnified by 1.5", 1.5, 0, 5, std::nullopt},
      {"shrunk", 0.5, 0, 5, std::nullopt},
      {"off the grid", 1, 0, 5.5, std::nullopt},
      {"magnified beyond 2^20", 2097152, 0, 5, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<GridTransform> exact = exactTransformOf(c.mag, 1, c.degrees, c.x, -4);
    ASSERT_EQ(exact.has_value(), c.quarter.has_value());
    if (!exact) continue;
    EXPECT_EQ(exact->quarter, *c.quarter);
    EXPECT_TRUE(exact->reflected);
    EXPECT_EQ(exact->mag, static_cast<std::int64_t>(c.mag));
    EXPECT_EQ(exact->dx, 5);
    EXPECT_EQ(exact->dy, -4);
  }
  EXPECT_EQ(storedRotation(90), -90.0f);
  EXPECT_EQ(storedRotation(270), 90.0f);
  EXPECT_EQ(storedRotation(-180), -180.0f);
  EXPECT_EQ(storedRotation(720), 0.0f);
  EXPECT_FALSE(std::signbit(storedRotation(-360)));
}

// A placement under a transform: its point moved, its turn composed (the other way under a
// mirror), its mirror flipped, its magnification multiplied; in integers, none beyond 32 bits.
TEST(PlacementTransformTest, PlacementsComposeUnderATransform) {
  const GridTransform turn{1, true, 2, 100, 0};  // mirrored, doubled, a quarter turn, moved
  CellRef ref{.x = 0.003f, .y = 0.001f, .mag = 1, .cellName = &kLeaf};
  ref.rotation.y = -30;  // turned by 30
  placeUnder(ref, turn, 3, 1, 0.001f);
  // (3, 1) mirrored (3, -1), doubled (6, -2), turned (2, 6), moved (102, 6).
  EXPECT_FLOAT_EQ(ref.x, 0.102f);
  EXPECT_FLOAT_EQ(ref.y, 0.006f);
  EXPECT_EQ(ref.rotation.y, -60.0f);  // 90 - 30
  EXPECT_EQ(ref.reflected, 1);
  EXPECT_EQ(ref.mag, 2.0f);
  const GridPlacement own{{3, 1}, {3, 1}, {3, 1}, 1.5, 30};
  const std::optional<GridPlacement> numbers = placedNumbers(turn, own, 3, 1);
  ASSERT_TRUE(numbers);
  EXPECT_EQ(numbers->origin, (GridPoint{102, 6}));
  EXPECT_EQ(numbers->mag, 3);
  EXPECT_EQ(numbers->angle, 60);
  EXPECT_FALSE(placedNumbers(GridTransform{0, false, 1, 2147483647, 0}, own, 3, 1));
  EXPECT_FALSE(placedPoint(GridTransform{}, std::int64_t{1} << 31, 0));
}

// The instances a sub-array's loop places are those it was cut from, under the transform.
TEST(PlacementTransformTest, SubArrayPlacesTheSameInstances) {
  const float unit = 1;
  for (const float stored : {0.0f, -90.0f}) {
    for (const GridTransform& turn :
         {GridTransform{}, GridTransform{1, false, 1, 50, -20}, GridTransform{2, true, 3, 0, 7},
          GridTransform{3, true, 1, -5, 0}}) {
      SCOPED_TRACE(std::to_string(stored) + " under " + std::to_string(turn.quarter) +
                   (turn.reflected ? " mirrored" : ""));
      // 5 by 4 instances, 10 apart along the columns and 6 along the rows.
      const CellArray array = stored == 0 ? arrayOf(1, 2, 51, 2, 1, 26, 5, 4, stored)
                                          : arrayOf(1, 2, 1, 52, -23, 2, 5, 4, stored);
      const Lattice<double> lattice = latticeOf<double>(array, storedCoordinate);
      // Columns 1 to 3 of the loop, rows 2 to 3.
      std::set<std::pair<double, double>> want;
      for (int i = 1; i <= 3; ++i) {
        for (int j = 2; j <= 3; ++j) {
          want.insert(turn.applyReal(1 + i * lattice.dx, 2 + j * lattice.dy));
        }
      }
      const CellArray sub = placedSubArray(array, turn, 1, 2, lattice, 1, 3, 2, 2, unit);
      const Lattice<double> placed = latticeOf<double>(sub, storedCoordinate);
      std::set<std::pair<double, double>> got;
      for (int i = 0; i < placed.cols; ++i) {
        for (int j = 0; j < placed.rows; ++j) {
          got.insert({sub.x + i * placed.dx, sub.y + j * placed.dy});
        }
      }
      EXPECT_EQ(got, want);
    }
  }
}

}  // namespace
