// Uniting outlines with Clipper, cutting large polygons on the grid, finding holes' polygons.
#include "geometry/layer_union.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "geometry/collinear.h"
#include "geometry/hole_index.h"

namespace {

// Polygons of more points or more holes than these are cut in pieces: the time GEOS takes to
// triangulate a polygon grows faster than the square of either.
constexpr std::size_t kMostPolygonPoints = 256;
constexpr std::size_t kMostPolygonHoles = 32;
// Positions tried for a cut, from the middle corner outward.
constexpr std::size_t kCutTries = 64;

// A coordinate of a point: x, or y when `alongY`.
ClipperLib::cInt along(const IntPoint& p, bool alongY) {
  return alongY ? p.Y : p.X;
}

// Whether the line x = c (y = c when `alongY`) meets each edge of `rings` that crosses it
// at a point of the grid, so that a cut there moves no edge.
bool cutsOnGrid(const Paths& rings, ClipperLib::cInt c, bool alongY) {
  for (const Path& ring : rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const IntPoint& a = ring[i];
      const IntPoint& b = ring[(i + 1) % ring.size()];
      const ClipperLib::cInt a0 = along(a, alongY), b0 = along(b, alongY);
      if (std::min(a0, b0) >= c || std::max(a0, b0) <= c) continue;
      const Wide rise = static_cast<Wide>(along(b, !alongY) - along(a, !alongY));
      if (rise != 0 && (static_cast<Wide>(c - a0) * rise) % static_cast<Wide>(b0 - a0) != 0) {
        return false;
      }
    }
  }
  return true;
}

// Where to cut the polygon across x (y when `alongY`): a corner's coordinate near the middle
// strictly inside its box, at which the cut meets every edge on the grid.
bool findCut(const Paths& rings, bool alongY, ClipperLib::cInt& at) {
  std::vector<ClipperLib::cInt> values;
  for (const Path& ring : rings) {
    for (const IntPoint& p : ring) values.push_back(along(p, alongY));
  }
  std::sort(values.begin(), values.end());
  const ClipperLib::cInt low = values.front(), high = values.back();
  values.erase(std::unique(values.begin(), values.end()), values.end());
  const std::size_t middle = values.size() / 2;
  for (std::size_t k = 0; k < kCutTries && k <= values.size(); ++k) {
    const std::size_t i = k % 2 == 0 ? middle + k / 2 : middle - (k + 1) / 2;
    if (i >= values.size() || values[i] <= low || values[i] >= high) continue;
    if (cutsOnGrid(rings, values[i], alongY)) {
      at = values[i];
      return true;
    }
  }
  return false;
}

// The union of `subjects`, strictly simple or not: Clipper makes a union strictly simple in
// time that grows with the square of each ring's points, so that large unions are made
// simple piece by piece.
void uniteOnce(ClipperLib::Clipper& clipper, const Paths& subjects, Paths& solution,
               bool strictlySimple) {
  clipper.Clear();
  clipper.StrictlySimple(strictlySimple);
  clipper.AddPaths(subjects, ClipperLib::ptSubject, true);
  solution.clear();
  clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
}

// Appends a polygon (its outer ring, then its holes; strictly simple when `strict`) to
// `layer`. One of too many points or holes (or, once `cut`, any holes) is cut in two across
// its longer side, where a cut on the grid can be found, and so on; a piece that is not
// strictly simple is made so before it is appended.
void appendPolygon(Paths& polygon, LayerOutline& layer, bool strict, bool cut, int cuts) {
  std::size_t points = 0;
  for (const Path& ring : polygon) points += ring.size();
  const std::size_t holes = polygon.size() - 1;
  const bool large =
      points > kMostPolygonPoints || holes > (cut ? std::size_t{0} : kMostPolygonHoles);
  if (large && cuts > 0) {
    const RingBox box = boxOf(polygon[0]);
    const bool wide = box.right - box.left >= box.top - box.bottom;
    ClipperLib::cInt at = 0;
    bool alongY = !wide;
    if (findCut(polygon, alongY, at) || findCut(polygon, alongY = wide, at)) {
      ClipperLib::Clipper clipper;
      Paths piece;
      for (int side = 0; side < 2; ++side) {
        RingBox half = box;
        ClipperLib::cInt& edge =
            alongY ? (side == 0 ? half.top : half.bottom) : (side == 0 ? half.right : half.left);
        edge = at;
        const Path window{{half.left, half.bottom},
                          {half.right, half.bottom},
                          {half.right, half.top},
                          {half.left, half.top}};
        clipper.Clear();
        clipper.StrictlySimple(false);
        clipper.AddPaths(polygon, ClipperLib::ptSubject, true);
        clipper.AddPath(window, ClipperLib::ptClip, true);
        piece.clear();
        clipper.Execute(ClipperLib::ctIntersection, piece, ClipperLib::pftNonZero,
                        ClipperLib::pftNonZero);
        collect(piece, layer, false, true, cuts - 1);
      }
      return;
    }
  }
  if (!strict) {
    ClipperLib::Clipper clipper;
    Paths simple;
    uniteOnce(clipper, polygon, simple, true);
    collect(simple, layer, true, false, 0);
    return;
  }
  for (const Path& ring : polygon) appendRing(layer, ring);
  layer.endPolygon();
}

}  // namespace

void collect(Paths& rings, LayerOutline& layer, bool strict, bool cut, int cuts) {
  std::vector<std::size_t> outers;
  std::vector<std::size_t> holes;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    dropCollinear(rings[i]);
    if (rings[i].size() < 3) continue;
    (ClipperLib::Orientation(rings[i]) ? outers : holes).push_back(i);
  }
  std::vector<std::vector<std::size_t>> holesOf(rings.size());
  if (!holes.empty()) {
    const OuterIndex index(rings, outers);
    for (const std::size_t h : holes) {
      const std::size_t outer = index.innermostHolding(rings[h]);
      if (outer != SIZE_MAX) holesOf[outer].push_back(h);
    }
  }
  Paths polygon;
  for (const std::size_t o : outers) {
    std::size_t points = rings[o].size();
    for (const std::size_t h : holesOf[o]) points += rings[h].size();
    if (!strict || points > kMostPolygonPoints ||
        holesOf[o].size() > (cut ? std::size_t{0} : kMostPolygonHoles)) {
      polygon.assign(1, std::move(rings[o]));
      for (const std::size_t h : holesOf[o]) polygon.push_back(std::move(rings[h]));
      appendPolygon(polygon, layer, strict, cut, cuts);
      continue;
    }
    appendRing(layer, rings[o]);
    for (const std::size_t h : holesOf[o]) appendRing(layer, rings[h]);
    layer.endPolygon();
  }
}

// The union of `subjects`, whose shapes' rings start at `shapeEnds` (the last entry their
// end): strictly simple when `strict`, else in batches (see kBatchShapes).
void unite(ClipperLib::Clipper& clipper, const Paths& subjects,
           const std::vector<std::size_t>& shapeEnds, Paths& solution, bool strict) {
  const std::size_t shapes = shapeEnds.size() - 1;
  if (shapes <= kBatchShapes) {
    uniteOnce(clipper, subjects, solution, strict);
    return;
  }
  std::vector<Paths> level;
  Paths batch;
  for (std::size_t first = 0; first < shapes; first += kBatchShapes) {
    const std::size_t last = std::min(shapes, first + kBatchShapes);
    batch.assign(subjects.begin() + static_cast<std::ptrdiff_t>(shapeEnds[first]),
                 subjects.begin() + static_cast<std::ptrdiff_t>(shapeEnds[last]));
    level.emplace_back();
    uniteOnce(clipper, batch, level.back(), false);
  }
  while (level.size() > 1) {
    std::vector<Paths> next;
    for (std::size_t i = 0; i < level.size(); i += 2) {
      next.emplace_back();
      if (i + 1 == level.size()) {
        next.back() = std::move(level[i]);
        continue;
      }
      Paths& both = level[i];
      both.insert(both.end(), std::make_move_iterator(level[i + 1].begin()),
                  std::make_move_iterator(level[i + 1].end()));
      uniteOnce(clipper, both, next.back(), false);
    }
    level = std::move(next);
  }
  solution = std::move(level[0]);
}
