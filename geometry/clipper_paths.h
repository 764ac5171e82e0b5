// Clipper's integer paths as the merge uses them: from the model's points, into an outline.
#pragma once

#include <clipper.hpp>

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

#include "geometry/convexity.h"
#include "geometry/outline.h"
#include "model/box.h"
#include "model/grid_geometry.h"

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// The vertices in grid steps without repeats of the previous vertex; for a closed outline
// also without a repeat of the first vertex at the end.
inline void toPath(std::span<const GridPoint> points, std::int64_t factor, bool closed,
                   Path& path) {
  path.clear();
  for (const GridPoint& p : points) {
    const IntPoint q(p.x * factor, p.y * factor);
    if (path.empty() || !(path.back() == q)) path.push_back(q);
  }
  while (closed && path.size() > 1 && path.front() == path.back()) path.pop_back();
}

// Appends `contour` to `layer` as one ring.
inline void appendRing(LayerOutline& layer, const Path& contour) {
  for (const IntPoint& p : contour) layer.points.push_back({p.X, p.Y});
  layer.ringStart.push_back(layer.points.size());
}

inline Wide turnOf(const IntPoint& a, const IntPoint& b, const IntPoint& c) {
  return turnOf(a.X, a.Y, b.X, b.Y, c.X, c.Y);
}

// See convexTurn; a convex ring needs no union.
inline bool isStrictlyConvex(const Path& ring) {
  return convexTurn(ring, [](const IntPoint& p) { return std::pair{p.X, p.Y}; }) != 0;
}

// The box of a ring's points, on Clipper's grid.
inline Box<ClipperLib::cInt> boxOf(const Path& ring) {
  Box<ClipperLib::cInt> box = Box<ClipperLib::cInt>::at(ring[0].X, ring[0].Y);
  for (const IntPoint& p : ring) box.widen(p.X, p.Y);
  return box;
}
