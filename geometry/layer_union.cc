// Uniting outlines with Clipper, cutting large polygons on the grid, finding holes' polygons.
#include "geometry/layer_union.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "geometry/collinear.h"
#include "geometry/hole_index.h"
#include "geometry/strip_cut.h"

namespace {

// Polygons of more points or more holes than these are cut in pieces: the time GEOS takes to
// triangulate a polygon grows faster than the square of either.
constexpr std::size_t kMostPolygonPoints = 256;
constexpr std::size_t kMostPolygonHoles = 32;
// A polygon is cut into strips of about this many corners each.
constexpr std::size_t kStripPoints = 192;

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

// The box of all of `rings`' points.
Box<ClipperLib::cInt> boxOfAll(const Paths& rings) {
  Box<ClipperLib::cInt> box = boxOf(rings[0]);
  for (const Path& ring : rings) box.widen(boxOf(ring));
  return box;
}

// The box of polygon `p` of `layer` when it is a rectangle of one ring.
bool rectangleOf(const LayerOutline& layer, std::size_t p, Box<ClipperLib::cInt>& box) {
  const PolygonView polygon = layer.polygon(p);
  if (polygon.ringCount() != 1 || polygon.points.size() != 4) return false;
  const std::span<const OutlinePoint> q = polygon.points;
  for (std::size_t i = 0; i < 4; ++i) {
    const OutlinePoint& a = q[i];
    const OutlinePoint& b = q[(i + 1) % 4];
    if (a.x != b.x && a.y != b.y) return false;
  }
  box = {std::min({q[0].x, q[1].x, q[2].x}), std::min({q[0].y, q[1].y, q[2].y}),
         std::max({q[0].x, q[1].x, q[2].x}), std::max({q[0].y, q[1].y, q[2].y})};
  return true;
}

// Joins the last two polygons of `layer`, pieces of a cut, into one when they are rectangles
// that share a whole side.
bool joinLastRectangles(LayerOutline& layer) {
  const std::size_t count = layer.polygonCount();
  Box<ClipperLib::cInt> a{}, b{};
  if (count < 2 || !rectangleOf(layer, count - 2, a) || !rectangleOf(layer, count - 1, b)) {
    return false;
  }
  const bool rows = a.ymin == b.ymin && a.ymax == b.ymax && (a.xmax == b.xmin || b.xmax == a.xmin);
  const bool columns =
      a.xmin == b.xmin && a.xmax == b.xmax && (a.ymax == b.ymin || b.ymax == a.ymin);
  if (!rows && !columns) return false;
  // The first rectangle's corners moved out to the pair's box, in their order.
  Box<ClipperLib::cInt> both = a;
  both.widen(b);
  layer.points.resize(layer.points.size() - 4);
  layer.ringStart.pop_back();
  layer.polygonStart.pop_back();
  if (!layer.cutPieces.empty() && layer.cutPieces.back() == count - 1) layer.cutPieces.pop_back();
  for (std::size_t i = layer.points.size() - 4; i < layer.points.size(); ++i) {
    OutlinePoint& p = layer.points[i];
    p.x = p.x == a.xmin ? both.xmin : both.xmax;
    p.y = p.y == a.ymin ? both.ymin : both.ymax;
  }
  return true;
}

// The lines (from stripCuts) to cut `rings` at: across their longer side where lines can be
// drawn there, else across the other; `alongY` tells which.
std::vector<ClipperLib::cInt> linesFor(const Paths& rings, const Box<ClipperLib::cInt>& box,
                                       std::size_t stripPoints, bool& alongY) {
  const bool wide = box.xmax - box.xmin >= box.ymax - box.ymin;
  alongY = !wide;
  std::vector<ClipperLib::cInt> lines = stripCuts(rings, alongY, stripPoints);
  if (lines.empty()) lines = stripCuts(rings, alongY = wide, stripPoints);
  return lines;
}

// Appends the parts of the region that `rings` fill by the non-zero rule between `lines`,
// each strip's polygons as pieces of a cut (see collect), cut again up to `cuts` deep. The
// rings are cut across x alone: Clipper leaves rings joined along a horizontal edge of the
// window where the polygon has an edge on it too, so that cuts across y are made on the rings
// turned a quarter turn (and the pieces turned back), and the window reaches a step beyond
// the rings above and below.
void appendStrips(Paths& rings, bool alongY, const std::vector<ClipperLib::cInt>& lines,
                  LayerOutline& layer, int cuts) {
  if (alongY) {
    for (Path& ring : rings) {
      for (IntPoint& p : ring) p = IntPoint(p.Y, -p.X);
    }
  }
  const Box<ClipperLib::cInt> box = boxOfAll(rings);
  std::vector<Paths> strips;
  cutIntoStrips(rings, false, lines, strips);
  ClipperLib::Clipper clipper;
  Paths piece;
  std::size_t alone = SIZE_MAX;  // the previous strip's polygon when it was its only one
  for (std::size_t k = 0; k < strips.size(); ++k) {
    if (strips[k].empty()) continue;
    std::size_t stripCorners = 0;
    for (const Path& ring : strips[k]) stripCorners += ring.size();
    const bool simple = stripCorners <= kStrictPoints;
    Box<ClipperLib::cInt> window = box;
    --window.ymin;
    ++window.ymax;
    if (k > 0) window.xmin = lines[k - 1];
    if (k < lines.size()) window.xmax = lines[k];
    clipper.Clear();
    clipper.StrictlySimple(simple);
    clipper.AddPaths(strips[k], ClipperLib::ptSubject, true);
    clipper.AddPath({{window.xmin, window.ymin},
                     {window.xmax, window.ymin},
                     {window.xmax, window.ymax},
                     {window.xmin, window.ymax}},
                    ClipperLib::ptClip, true);
    piece.clear();
    clipper.Execute(ClipperLib::ctIntersection, piece, ClipperLib::pftNonZero,
                    ClipperLib::pftNonZero);
    if (alongY) {
      for (Path& ring : piece) {
        for (IntPoint& p : ring) p = IntPoint(-p.Y, p.X);
      }
    }
    const std::size_t before = layer.polygonCount();
    collect(piece, layer, simple, true, cuts - 1);
    // A strip whose one piece is a rectangle that continues the previous strip's one
    // rectangle extends it (a chain of shapes stays one box, not one a strip).
    if (layer.polygonCount() != before + 1) {
      alone = SIZE_MAX;
    } else if (alone == SIZE_MAX || alone + 1 != before || !joinLastRectangles(layer)) {
      alone = before;
    }
  }
}

// Appends a polygon (its outer ring, then its holes; strictly simple when `strict`) to
// `layer`. One of too many points or holes (or, once `cut`, any holes) is cut into strips
// across its longer side, where lines on the grid can be found, and each strip's pieces so
// again; a piece that is not strictly simple is made so before it is appended.
void appendPolygon(Paths& polygon, LayerOutline& layer, bool strict, bool cut, int cuts) {
  std::size_t points = 0;
  for (const Path& ring : polygon) points += ring.size();
  const std::size_t holes = polygon.size() - 1;
  const bool large =
      points > kMostPolygonPoints || holes > (cut ? std::size_t{0} : kMostPolygonHoles);
  if (large && cuts > 0) {
    // Strips of half the polygon at most, so that one of few points and many holes is cut.
    bool alongY = false;
    const std::vector<ClipperLib::cInt> lines =
        linesFor(polygon, boxOf(polygon[0]), std::min(kStripPoints, (points + 1) / 2), alongY);
    if (!lines.empty()) {
      appendStrips(polygon, alongY, lines, layer, cuts);
      return;
    }
  }
  if (!strict) {
    ClipperLib::Clipper clipper;
    Paths simple;
    uniteOnce(clipper, polygon, simple, true);
    collect(simple, layer, true, cut, 0);
    return;
  }
  if (cut) layer.cutPieces.push_back(layer.polygonCount());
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
    if (cut) layer.cutPieces.push_back(layer.polygonCount());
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

bool uniteInStrips(Paths& subjects, LayerOutline& layer) {
  for (const Path& ring : subjects) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const IntPoint& a = ring[i];
      const IntPoint& b = ring[(i + 1) % ring.size()];
      if (a.X != b.X && a.Y != b.Y) return false;
    }
  }
  if (subjects.empty()) return false;
  // Shapes whose corners all lie on their box's sides (a pile on one spot) leave no line to
  // draw: found without sorting their corners.
  const Box<ClipperLib::cInt> box = boxOfAll(subjects);
  bool inside = false;
  for (const Path& ring : subjects) {
    for (const IntPoint& p : ring) {
      inside = inside || (p.X > box.xmin && p.X < box.xmax) || (p.Y > box.ymin && p.Y < box.ymax);
    }
  }
  if (!inside) return false;
  bool alongY = false;
  const std::vector<ClipperLib::cInt> lines = linesFor(subjects, box, kStripPoints, alongY);
  if (lines.empty()) return false;
  appendStrips(subjects, alongY, lines, layer, kMostCuts);
  return true;
}
