// The merged form's units: the shift that keeps a far scene's geometry in POV-Ray's reach.
#include "scene/merged_units.h"

namespace {

// POV-Ray drops a hit on a mesh or a prism farther than this many of the object's own units.
constexpr double kPovrayFarthest = 1e7;
// How much farther than the scene's own camera and lights a view must still see the layout.
constexpr double kReachMargin = 10;

}  // namespace

double powerOfTen(int exponent) {
  double power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

GeometryUnits geometryUnitsFor(double userUnit, double reach) {
  GeometryUnits units{userUnit, 0};
  while (units.shift < kMostShift &&
         kPovrayFarthest * userUnit * powerOfTen(units.shift) < kReachMargin * reach) {
    ++units.shift;
  }
  return units;
}
