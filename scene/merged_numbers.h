// The numbers of the merged form: how they stand for database units, and their text.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "scene/number_format.h"
#include "scene/scene_sink.h"

// How the numbers of the merged geometry stand for database units. Every object holds its
// coordinates in grid steps with the point moved `shift` places to the left (12345 steps are
// "12.345" at a shift of 3), and its scale is userUnit * 10^shift over its grid factor.
// POV-Ray drops a hit on a mesh or a prism farther than 1e7 of the object's own units from the
// ray's start; a shift makes those units larger for a scene seen from far.
struct GeometryUnits {
  double userUnit = 1;  // the size of a database unit in user units
  int shift = 0;        // 0 to kMostShift
};

inline constexpr int kMostShift = 15;

// The units of a scene whose camera and lights stand at most `reach` user units from the
// layout: the least shift at which POV-Ray still sees a mesh of whole database units from ten
// times that far. A shift of 0 (whole grid steps) up to a reach of 1e6 database units.
GeometryUnits geometryUnitsFor(double userUnit, double reach);

// Room for any float or double in plain decimal notation, sign and point included, and for
// its point moved by the largest shift.
constexpr std::size_t kMaxDecimalText = kMaxShortestText + kMostShift + 2;
// Room for an integer of the geometry with its point moved.
constexpr std::size_t kMaxShiftedInt = 21 + kMostShift + 2;

// `value` in grid steps with its point moved `shift` places to the left.
inline char* formatSteps(char* out, std::int64_t value, int shift) {
  return shiftPoint(out, formatInt(out, value), shift);
}

inline double powerOfTen(int exponent) {
  double power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

// Writes `value` as the shortest plain decimal that reads back as the same float ("206.2",
// "-0.5", "1000"); no exponent. An infinity is written as the largest float of its sign,
// NaN as 0, as the default scene form does.
void writeShortest(SceneSink& scene, float value);
// The same for a double ("0.001").
void writeShortest(SceneSink& scene, double value);
