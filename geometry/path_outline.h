// The outline of a path on the grid: its ends by type, mitred joins, segments drawn apart.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "geometry/clipper_paths.h"
#include "model/grid_geometry.h"

// Mitres longer than this many half widths are squared off.
constexpr double kMiterLimit = 2.0;
// Round ends deviate from the true half circle by at most this share of the half width
// (and never by less than a quarter grid step, Clipper's finest).
constexpr double kArcShare = 0.01;

inline std::int64_t magnitude(std::int32_t value) {
  return std::llabs(static_cast<long long>(value));
}

// A path's half width and the extensions of its start and end, in grid steps, by its type.
struct PathEnds {
  double half = 0;
  double start = 0;
  double end = 0;
  bool round = false;
};

PathEnds endsOf(const GridShape& shape, std::int64_t factor);

// Adds the outline of a path (at least two distinct vertices in `path`) to `out`; false when
// it encloses no area.
bool addPathOutline(const PathEnds& ends, Path& path, ClipperLib::ClipperOffset& offset,
                    Paths& solution, Paths& out);

// Appends each segment of a path's centre line whose outline crosses itself too often to be
// united, outlined by itself as a polygon of its own (listed in ownRings): the path's own ends
// as addPathOutline draws them, the ends within flush (round on a round path). As the default
// form draws a path, a box a segment. False when none encloses any area.
bool addSegmentsApart(const PathEnds& ends, const Path& path, ClipperLib::ClipperOffset& offset,
                      Paths& solution, Paths& pieces, LayerOutline& out);
