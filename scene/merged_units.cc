// The merged form's units: the shift that keeps a far scene's geometry in POV-Ray's reach.
#include "scene/merged_units.h"

#include <cmath>

namespace {

// POV-Ray drops a hit on a mesh or a prism farther than this many of the object's own units.
constexpr double kPovrayFarthest = 1e7;
// How much farther than the scene's own camera and lights a view must still see the layout.
constexpr double kReachMargin = 10;

// The sides of a layout that the scene's own camera shows whole: below, its numbers of two
// decimals and POV-Ray's least distances lose the layout; above, POV-Ray's single-precision
// meshes and its farthest hits do.
constexpr double kLeastSpan = 0.1;
constexpr double kMostSpan = 1e10;

}  // namespace

double powerOfTen(int exponent) {
  double power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

GeometryUnits geometryUnitsFor(double userUnit, double reach) {
  GeometryUnits units{userUnit, 0, reach};
  while (units.shift < kMostShift &&
         kPovrayFarthest * userUnit * powerOfTen(units.shift) < kReachMargin * reach) {
    ++units.shift;
  }
  return units;
}

bool mayStretch(const GeometryUnits& units, double thickness) {
  return kPovrayFarthest * thickness >= kReachMargin * units.reach;
}

std::string_view unresolvableSpan(double span) {
  if (!(span > 0)) return {};
  if (span < kLeastSpan) return "small";
  if (span > kMostSpan) return "large";
  return {};
}

int resolvingPower(double span) {
  if (unresolvableSpan(span) != "small") return 0;
  return static_cast<int>(std::lround(3 - std::log10(span)));
}

std::string powerOfTenText(int exponent) {
  if (exponent == 0) return {};
  if (exponent > 0) return "1" + std::string(static_cast<std::size_t>(exponent), '0');
  return "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + "1";
}
