// A boundary made ready for a union: filled even-odd as the default form's prism fills it.
#pragma once

#include <cstddef>

#include "geometry/clipper_paths.h"
#include "geometry/crossing_count.h"

// Rings of more corners than this are not tested for crossings: their union tells.
constexpr std::size_t kMostTestedCorners = 32;

// How a boundary went into a union.
enum class BoundaryFill {
  kNone,     // it encloses no area
  kUnited,   // its rings were added to the union
  kOwnRing,  // it crosses itself too often: drawn by its own points, as the default form does
};

// Adds a boundary (without the closing repeat) to `out` as the default form's prism fills it,
// even-odd: counter-clockwise outer rings and clockwise holes.
BoundaryFill addBoundary(Path& path, Paths& solution, CrossingCount& crossings, Paths& out);
