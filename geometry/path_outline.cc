// Path outlines with Clipper's offset: the ends moved by their extensions, then widened.
#include "geometry/path_outline.h"

#include <cmath>

namespace {

// The end point `end` moved away from `next` by `length` grid steps along their line (toward
// it for a negative length).
IntPoint extended(const IntPoint& end, const IntPoint& next, double length) {
  if (length == 0) return end;
  const double dx = static_cast<double>(end.X - next.X);
  const double dy = static_cast<double>(end.Y - next.Y);
  const double norm = std::hypot(dx, dy);
  return IntPoint(end.X + static_cast<ClipperLib::cInt>(std::llround(dx / norm * length)),
                  end.Y + static_cast<ClipperLib::cInt>(std::llround(dy / norm * length)));
}

}  // namespace

PathEnds endsOf(const GridShape& shape, std::int64_t factor) {
  PathEnds ends;
  ends.half = static_cast<double>(magnitude(shape.width) * factor) / 2;
  ends.round = shape.pathType == 1;
  if (shape.pathType == 2) {
    ends.start = ends.end = ends.half;
  } else if (shape.pathType == 4) {
    ends.start = static_cast<double>(shape.bgnExtn) * static_cast<double>(factor);
    ends.end = static_cast<double>(shape.endExtn) * static_cast<double>(factor);
  }
  return ends;
}

// Adds the outline of a path (at least two distinct vertices in `path`) to `out`; false when
// it encloses no area.
bool addPathOutline(const PathEnds& ends, Path& path, ClipperLib::ClipperOffset& offset,
                    Paths& solution, Paths& out) {
  if (ends.half == 0) return false;
  // Both ends along the original end segments, as the default form draws them: an extension
  // that reaches past the other end of a two-point path turns it around, and one that meets
  // it leaves no length.
  const std::size_t n = path.size();
  const IntPoint first = extended(path[0], path[1], ends.start);
  const IntPoint last = extended(path[n - 1], path[n - 2], ends.end);
  path.front() = first;
  path.back() = last;
  // Clipper draws a path of one point as a square: none is drawn.
  if (std::all_of(path.begin() + 1, path.end(), [&](const IntPoint& p) { return p == first; })) {
    return false;
  }
  offset.Clear();
  offset.ArcTolerance = std::max(0.25, ends.half * kArcShare);
  offset.AddPath(path, ClipperLib::jtMiter,
                 ends.round ? ClipperLib::etOpenRound : ClipperLib::etOpenButt);
  solution.clear();
  offset.Execute(solution, ends.half);
  if (solution.empty()) return false;
  out.insert(out.end(), solution.begin(), solution.end());
  return true;
}

bool addSegmentsApart(const PathEnds& ends, const Path& path, ClipperLib::ClipperOffset& offset,
                      Paths& solution, Paths& pieces, LayerOutline& out) {
  bool drawn = false;
  Path segment(2);
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    segment[0] = path[i];
    segment[1] = path[i + 1];
    PathEnds these = ends;
    if (i > 0) these.start = 0;
    if (i + 2 < path.size()) these.end = 0;
    pieces.clear();
    if (!addPathOutline(these, segment, offset, solution, pieces)) continue;
    for (Path& ring : pieces) {
      if (!ClipperLib::Orientation(ring)) ClipperLib::ReversePath(ring);
      out.ownRings.push_back(out.polygonCount());
      appendRing(out, ring);
      out.endPolygon();
    }
    drawn = true;
  }
  return drawn;
}
