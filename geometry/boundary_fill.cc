// Normalising a boundary: a simple ring as it is, a tangled one through its own union.
#include "geometry/boundary_fill.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Whether the segments ab and cd share a point.
bool meet(const IntPoint& a, const IntPoint& b, const IntPoint& c, const IntPoint& d) {
  const int abc = signOf(turnOf(a, b, c)), abd = signOf(turnOf(a, b, d));
  const int cda = signOf(turnOf(c, d, a)), cdb = signOf(turnOf(c, d, b));
  if (abc * abd < 0 && cda * cdb < 0) return true;
  const auto within = [](const IntPoint& p, const IntPoint& q, const IntPoint& r) {
    return std::min(p.X, q.X) <= r.X && r.X <= std::max(p.X, q.X) && std::min(p.Y, q.Y) <= r.Y &&
           r.Y <= std::max(p.Y, q.Y);
  };
  return (abc == 0 && within(a, b, c)) || (abd == 0 && within(a, b, d)) ||
         (cda == 0 && within(c, d, a)) || (cdb == 0 && within(c, d, b));
}

// Whether a ring of few corners is simple: no edge meets another but at the corner they
// share, and no corner folds back onto its edges.
bool isSimpleRing(const Path& ring) {
  const std::size_t n = ring.size();
  if (n > kMostTestedCorners) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const IntPoint& a = ring[i];
    const IntPoint& b = ring[(i + 1) % n];
    const IntPoint& c = ring[(i + 2) % n];
    const Wide dot = static_cast<Wide>(b.X - a.X) * static_cast<Wide>(c.X - b.X) +
                     static_cast<Wide>(b.Y - a.Y) * static_cast<Wide>(c.Y - b.Y);
    if (turnOf(a, b, c) == 0 && dot < 0) return false;
    // Edges that share no corner: i with i + 2 ... up to the one before i.
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      if (meet(a, b, ring[j], ring[(j + 1) % n])) return false;
    }
  }
  return true;
}

double areaOf(const Paths& rings) {
  double area = 0;
  for (const Path& ring : rings) area += ClipperLib::Area(ring);
  return area;
}

}  // namespace

BoundaryFill addBoundary(Path& path, Paths& solution, CrossingCount& crossings, Paths& out) {
  if (path.size() < 3) return BoundaryFill::kNone;
  // A ring of four corners winds at most once around any point (a bow tie once each way), and
  // so does a simple one: for those both rules fill the same. Where they do, the ring itself
  // goes to the union (which fills it non-zero).
  bool asItIs = path.size() <= 4 || isSimpleRing(path);
  if (!asItIs) {
    if (path.size() > kMostTestedCorners && crossesOften(path, true, crossings)) {
      return BoundaryFill::kOwnRing;
    }
    // Even-odd fills a part of what non-zero fills: the same when the areas agree.
    // Not strictly simple: that takes time with the square of a ring's points, and the
    // union that follows makes it so.
    ClipperLib::Clipper clipper;
    clipper.AddPath(path, ClipperLib::ptSubject, true);
    clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftEvenOdd);
    Paths nonZero;
    clipper.Execute(ClipperLib::ctUnion, nonZero, ClipperLib::pftNonZero);
    asItIs = areaOf(solution) == areaOf(nonZero);
    if (!asItIs) {
      if (solution.empty()) return BoundaryFill::kNone;
      out.insert(out.end(), solution.begin(), solution.end());
      return BoundaryFill::kUnited;
    }
  }
  const double area = ClipperLib::Area(path);
  if (area > 0) {
    out.push_back(path);
    return BoundaryFill::kUnited;
  }
  if (area < 0) {
    ClipperLib::ReversePath(path);
    out.push_back(path);
    return BoundaryFill::kUnited;
  }
  // No net area: all points on one line, or loops of both turns that cancel (a figure of
  // eight). Its own union tells which.
  solution.clear();
  ClipperLib::SimplifyPolygon(path, solution, ClipperLib::pftNonZero);
  if (solution.empty()) return BoundaryFill::kNone;
  out.insert(out.end(), solution.begin(), solution.end());
  return BoundaryFill::kUnited;
}
