// The merged form's units for scenes seen from near and far.
#include "scene/merged_units.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// POV-Ray loses a mesh or a prism seen from farther than 1e7 of its own units. A scene whose
// camera or lights stand far enough that ten times their distance passes that, in whole
// database units, moves the point of every number of its geometry.
TEST(MergedUnitsTest, FarScenesMoveThePoint) {
  const struct {
    double userUnit;
    double reach;
    int shift;
  } cases[] = {
      {0.001, 0, 0},     {0.001, 1000, 0},      {0.001, 1000.5, 1}, {0.001, 13700, 2},
      {0.001, 34000, 2}, {0.001, 100001, 3},    {1, 1e6, 0},        {1, 1.1e6, 1},
      {1e-12, 1, 6},     {0.001, HUGE_VAL, 15}, {0.001, NAN, 0},
  };
  for (const auto& c : cases) {
    const GeometryUnits units = geometryUnitsFor(c.userUnit, c.reach);
    EXPECT_EQ(units.shift, c.shift) << c.userUnit << " " << c.reach;
    EXPECT_EQ(units.userUnit, c.userUnit);
  }
}

}  // namespace
