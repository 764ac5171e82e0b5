// Merging a structure's shapes per layer with Clipper: path outlines, then one union a layer.
#include "scene/outline.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <limits>
#include <utility>

#include "base/parallel_for.h"

namespace {

// Products of coordinate differences need up to 70 bits.
__extension__ using Wide = __int128;

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// Mitres longer than this many half widths are squared off.
constexpr double kMiterLimit = 2.0;
// Round ends deviate from the true half circle by at most this share of the half width
// (and never by less than a quarter grid step, Clipper's finest).
constexpr double kArcShare = 0.01;
// Cells of fewer shapes are merged on the calling thread alone.
constexpr std::size_t kParallelShapes = 20000;

std::int64_t magnitude(std::int32_t value) {
  return std::llabs(static_cast<long long>(value));
}

// The vertices in grid steps without repeats of the previous vertex; for a closed outline
// also without a repeat of the first vertex at the end.
void toPath(std::span<const GridPoint> points, std::int64_t factor, bool closed, Path& path) {
  path.clear();
  for (const GridPoint& p : points) {
    const IntPoint q(p.x * factor, p.y * factor);
    if (path.empty() || !(path.back() == q)) path.push_back(q);
  }
  while (closed && path.size() > 1 && path.front() == path.back()) path.pop_back();
}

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

// A path's half width and the extensions of its start and end, in grid steps, by its type.
struct PathEnds {
  double half = 0;
  double start = 0;
  double end = 0;
  bool round = false;
};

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

Wide turnOf(const IntPoint& a, const IntPoint& b, const IntPoint& c) {
  return static_cast<Wide>(b.X - a.X) * static_cast<Wide>(c.Y - a.Y) -
         static_cast<Wide>(b.Y - a.Y) * static_cast<Wide>(c.X - a.X);
}

int signOf(Wide value) {
  return value > 0 ? 1 : value < 0 ? -1 : 0;
}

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

// Rings of more corners than this are not tested for crossings: their union tells.
constexpr std::size_t kMostTestedCorners = 32;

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

// Counts a ring's crossings of itself by a sweep up through the heights of its corners, as
// Clipper sweeps: the edges that span the band between two successive heights are kept in
// their order along x at its bottom, and sorting them into their order at its top swaps each
// pair that crosses in the band; a horizontal edge crosses the edges that pass through its
// height within its reach. The sweep reads every edge at every band it spans (a ring of long
// edges that cross every band costs this, and Clipper, the square of its corners), so that it
// stops once it has read `work` of them, or counted more than `most` crossings. Edges that
// only touch, and crossings at a band's edge, may be counted or not: the count tells how much
// work an even-odd fill would make, no more.
class CrossingCount {
 public:
  // Whether `ring` (a path's centre line when not `closed`) crosses itself more than `most`
  // times, or its sweep reads more than `work` edges in bands.
  bool exceeds(const Path& ring, bool closed, std::int64_t most, std::int64_t work) {
    edges_.clear();
    flats_.clear();
    heights_.clear();
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
      const IntPoint& a = ring[i];
      const IntPoint& b = ring[(i + 1) % n];
      heights_.push_back(a.Y);
      if (!closed && i + 1 == n) break;
      if (a.Y == b.Y) {
        flats_.push_back({a.Y, std::min(a.X, b.X), std::max(a.X, b.X)});
        continue;
      }
      const IntPoint& low = a.Y < b.Y ? a : b;
      const IntPoint& high = a.Y < b.Y ? b : a;
      edges_.push_back({low.Y, high.Y, static_cast<double>(low.X),
                        static_cast<double>(high.X - low.X) / static_cast<double>(high.Y - low.Y),
                        0});
    }
    std::sort(heights_.begin(), heights_.end());
    heights_.erase(std::unique(heights_.begin(), heights_.end()), heights_.end());
    std::sort(edges_.begin(), edges_.end(),
              [](const Edge& p, const Edge& q) { return p.bottom < q.bottom; });
    std::sort(flats_.begin(), flats_.end(), [](const Flat& p, const Flat& q) { return p.y < q.y; });
    active_.clear();
    std::int64_t crossings = 0;
    std::size_t nextEdge = 0, nextFlat = 0;
    for (std::size_t h = 0; h < heights_.size(); ++h) {
      // The edges that span the band below are in their order at this height.
      const ClipperLib::cInt y = heights_[h];
      std::erase_if(active_, [&](std::uint32_t e) { return edges_[e].top == y; });
      for (; nextFlat < flats_.size() && flats_[nextFlat].y == y; ++nextFlat) {
        // The edges that pass through the height strictly within its reach.
        const auto left = static_cast<double>(flats_[nextFlat].left);
        const auto right = static_cast<double>(flats_[nextFlat].right);
        const auto from =
            std::partition_point(active_.begin(), active_.end(),
                                 [&](std::uint32_t e) { return edges_[e].xAt(y) <= left; });
        const auto to = std::partition_point(
            from, active_.end(), [&](std::uint32_t e) { return edges_[e].xAt(y) < right; });
        crossings += to - from;
      }
      if (h + 1 == heights_.size()) break;
      const ClipperLib::cInt next = heights_[h + 1];
      // The edges that start here go in by their order at this height, then at the next.
      for (std::size_t e = nextEdge; e < edges_.size() && edges_[e].bottom == y; ++e) {
        edges_[e].x = edges_[e].xAt(next);
      }
      for (const std::uint32_t e : active_) edges_[e].x = edges_[e].xAt(next);
      const auto order = [&](std::uint32_t p, std::uint32_t q) {
        const double xp = edges_[p].xAt(y), xq = edges_[q].xAt(y);
        return xp != xq ? xp < xq : edges_[p].x < edges_[q].x;
      };
      starting_.clear();
      for (; nextEdge < edges_.size() && edges_[nextEdge].bottom == y; ++nextEdge) {
        starting_.push_back(static_cast<std::uint32_t>(nextEdge));
      }
      if (!starting_.empty()) {
        std::sort(starting_.begin(), starting_.end(), order);
        merged_.clear();
        std::size_t i = 0, j = 0;
        while (i < active_.size() || j < starting_.size()) {
          const bool fromActive =
              j == starting_.size() || (i < active_.size() && !order(starting_[j], active_[i]));
          merged_.push_back(fromActive ? active_[i++] : starting_[j++]);
        }
        active_.swap(merged_);
      }
      // Into their order at the next height: each swap is a crossing in the band.
      for (std::size_t i = 1; i < active_.size(); ++i) {
        const std::uint32_t e = active_[i];
        std::size_t k = i;
        for (; k > 0 && edges_[active_[k - 1]].x > edges_[e].x; --k) active_[k] = active_[k - 1];
        active_[k] = e;
        crossings += static_cast<std::int64_t>(i - k);
        if (crossings > most) return true;
      }
      work -= static_cast<std::int64_t>(active_.size());
      if (work < 0) return true;
    }
    return crossings > most;
  }

 private:
  struct Edge {
    ClipperLib::cInt bottom, top;
    double bottomX, slope;  // x at the bottom, and its change per unit of height
    double x;               // at the top of the band being swept
    double xAt(ClipperLib::cInt y) const {
      return bottomX + static_cast<double>(y - bottom) * slope;
    }
  };
  struct Flat {
    ClipperLib::cInt y, left, right;
  };

  std::vector<Edge> edges_;
  std::vector<Flat> flats_;
  std::vector<ClipperLib::cInt> heights_;
  std::vector<std::uint32_t> active_;
  std::vector<std::uint32_t> starting_;
  std::vector<std::uint32_t> merged_;
};

// A ring that crosses itself more often than this many times its corners (and more than
// kFewCrossings) is not filled through its own union: its even-odd pieces number about its
// crossings, and a ring of n random corners crosses itself some n^2/10 times. The sweep that
// counts them reads at most kSweepShare times its corners' edges in bands (and at least
// kFewSweeps), about what the union would.
constexpr std::int64_t kCrossingShare = 1;
constexpr std::int64_t kFewCrossings = 1024;
constexpr std::int64_t kSweepShare = 64;
constexpr std::int64_t kFewSweeps = 1 << 16;

void appendRing(LayerOutline& layer, const Path& contour) {
  for (const IntPoint& p : contour) layer.points.push_back({p.X, p.Y});
  layer.ringStart.push_back(layer.points.size());
}

// Whether a ring (a path's centre line when not `closed`) of more than kMostTestedCorners
// crosses itself too often to be united (see above).
bool crossesOften(const Path& ring, bool closed, CrossingCount& crossings) {
  const auto n = static_cast<std::int64_t>(ring.size());
  return crossings.exceeds(ring, closed, std::max(kCrossingShare * n, kFewCrossings),
                           std::max(kSweepShare * n, kFewSweeps));
}

// Appends each segment of a path's centre line whose outline crosses itself too often to be
// united, outlined by itself as a polygon of its own (listed in ownRings): the path's own ends
// as addPathOutline draws them, the ends within flush (round on a round path). As the default
// form draws a path, a box a segment. False when none encloses any area.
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

// How a boundary went into a union.
enum class BoundaryFill {
  kNone,     // it encloses no area
  kUnited,   // its rings were added to the union
  kOwnRing,  // it crosses itself too often: drawn by its own points, as the default form does
};

// Adds a boundary (without the closing repeat) to `out` as the default form's prism fills it,
// even-odd: counter-clockwise outer rings and clockwise holes.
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

bool collinear(const IntPoint& a, const IntPoint& b, const IntPoint& c) {
  return static_cast<Wide>(b.X - a.X) * static_cast<Wide>(c.Y - b.Y) ==
         static_cast<Wide>(b.Y - a.Y) * static_cast<Wide>(c.X - b.X);
}

// Drops the points of a ring that lie on the line through their neighbours: a union keeps
// the corners of the shapes that met along an edge. (In a strictly simple ring such a point
// lies between its neighbours, so that dropping it changes nothing else.)
void dropCollinear(Path& ring) {
  std::size_t kept = 0;
  for (const IntPoint& p : ring) {
    while (kept >= 2 && collinear(ring[kept - 2], ring[kept - 1], p)) --kept;
    ring[kept++] = p;
  }
  ring.resize(kept);
  // Where the ring closes: its last and first points.
  std::size_t start = 0;
  bool changed = true;
  while (changed && ring.size() - start >= 3) {
    changed = false;
    const std::size_t n = ring.size();
    if (collinear(ring[n - 2], ring[n - 1], ring[start])) {
      ring.pop_back();
      changed = true;
    } else if (collinear(ring[n - 1], ring[start], ring[start + 1])) {
      ++start;
      changed = true;
    }
  }
  ring.erase(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(start));
  if (ring.size() < 3) ring.clear();
}

struct Box {
  ClipperLib::cInt left, bottom, right, top;
  bool contains(const IntPoint& p) const {
    return p.X >= left && p.X <= right && p.Y >= bottom && p.Y <= top;
  }
};

Box boxOf(const Path& ring) {
  Box box{ring[0].X, ring[0].Y, ring[0].X, ring[0].Y};
  for (const IntPoint& p : ring) {
    box.left = std::min(box.left, p.X);
    box.right = std::max(box.right, p.X);
    box.bottom = std::min(box.bottom, p.Y);
    box.top = std::max(box.top, p.Y);
  }
  return box;
}

// The outer rings of a union, found again by a point: a grid of buckets over their boxes.
// (Clipper's own tree of outer rings and holes costs time that grows with the square of the
// ring count when rings are split at touching points.)
class OuterIndex {
 public:
  OuterIndex(const Paths& rings, const std::vector<std::size_t>& outers) : rings_(rings) {
    boxes_.reserve(outers.size());
    areas_.reserve(outers.size());
    for (const std::size_t i : outers) {
      boxes_.push_back(boxOf(rings[i]));
      areas_.push_back(ClipperLib::Area(rings[i]));
    }
    outers_ = outers;
    if (outers.empty()) return;
    whole_ = boxes_[0];
    for (const Box& b : boxes_) {
      whole_.left = std::min(whole_.left, b.left);
      whole_.right = std::max(whole_.right, b.right);
      whole_.bottom = std::min(whole_.bottom, b.bottom);
      whole_.top = std::max(whole_.top, b.top);
    }
    side_ = std::clamp<std::size_t>(
        static_cast<std::size_t>(std::sqrt(static_cast<double>(outers.size()))), 1, 1024);
    buckets_.resize(side_ * side_);
    for (std::size_t o = 0; o < outers.size(); ++o) {
      const std::size_t x0 = column(boxes_[o].left), x1 = column(boxes_[o].right);
      const std::size_t y0 = row(boxes_[o].bottom), y1 = row(boxes_[o].top);
      if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMostBuckets) {
        large_.push_back(o);
        continue;
      }
      for (std::size_t y = y0; y <= y1; ++y) {
        for (std::size_t x = x0; x <= x1; ++x) buckets_[y * side_ + x].push_back(o);
      }
    }
  }

  // The index in `rings` of the smallest outer ring that holds `hole` inside it; none:
  // SIZE_MAX. In a strictly simple union a hole may share corners with other rings (an
  // island that touches it, an outer ring it lies in a notch of), so a ring holds the hole
  // when the hole's first corner off that ring lies inside it.
  std::size_t innermostHolding(const Path& hole) const {
    const Box box = boxOf(hole);
    const double area = -ClipperLib::Area(hole);
    std::size_t best = SIZE_MAX;
    double bestArea = 0;
    const auto fits = [&](std::size_t o) {
      const Box& b = boxes_[o];
      return b.left <= box.left && b.right >= box.right && b.bottom <= box.bottom &&
             b.top >= box.top && areas_[o] > area;
    };
    const auto consider = [&](std::size_t o) {
      if (!fits(o) || (best != SIZE_MAX && areas_[o] >= bestArea)) return;
      const Path& outer = rings_[outers_[o]];
      for (const IntPoint& p : hole) {
        const int at = ClipperLib::PointInPolygon(p, outer);
        if (at == 0) return;
        if (at == 1) break;
      }
      best = o;
      bestArea = areas_[o];
    };
    const IntPoint& p = hole[0];
    if (!outers_.empty() && whole_.contains(p)) {
      // Every hole of a union lies in an outer ring: when one ring alone could hold it, it
      // does (a polygon of many holes has one candidate for each, and a large ring).
      const std::vector<std::size_t>& near = buckets_[row(p.Y) * side_ + column(p.X)];
      std::size_t fitting = 0, only = SIZE_MAX;
      const auto count = [&](std::size_t o) {
        if (!fits(o)) return;
        ++fitting;
        only = o;
      };
      for (const std::size_t o : near) count(o);
      for (const std::size_t o : large_) count(o);
      if (fitting == 1) return outers_[only];
      for (const std::size_t o : near) consider(o);
      for (const std::size_t o : large_) consider(o);
    }
    return best == SIZE_MAX ? SIZE_MAX : outers_[best];
  }

 private:
  static constexpr std::size_t kMostBuckets = 64;

  std::size_t slot(ClipperLib::cInt v, ClipperLib::cInt low, ClipperLib::cInt high) const {
    if (high <= low) return 0;
    const double share = (static_cast<double>(v) - static_cast<double>(low)) /
                         (static_cast<double>(high) - static_cast<double>(low));
    return std::min(side_ - 1,
                    static_cast<std::size_t>(std::max(0.0, share) * static_cast<double>(side_)));
  }
  std::size_t column(ClipperLib::cInt x) const { return slot(x, whole_.left, whole_.right); }
  std::size_t row(ClipperLib::cInt y) const { return slot(y, whole_.bottom, whole_.top); }

  const Paths& rings_;
  std::vector<std::size_t> outers_;
  std::vector<Box> boxes_;
  std::vector<double> areas_;
  Box whole_{};
  std::size_t side_ = 1;
  std::vector<std::vector<std::size_t>> buckets_;
  std::vector<std::size_t> large_;
};

// Polygons of more points or more holes than these are cut in pieces: the time GEOS takes to
// triangulate a polygon grows faster than the square of either.
constexpr std::size_t kMostPolygonPoints = 256;
constexpr std::size_t kMostPolygonHoles = 32;
// How deep a polygon is cut at most (each cut halves its points about).
constexpr int kMostCuts = 40;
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

void collect(Paths& rings, LayerOutline& layer, bool strict, bool cut, int cuts);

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
    const Box box = boxOf(polygon[0]);
    const bool wide = box.right - box.left >= box.top - box.bottom;
    ClipperLib::cInt at = 0;
    bool alongY = !wide;
    if (findCut(polygon, alongY, at) || findCut(polygon, alongY = wide, at)) {
      ClipperLib::Clipper clipper;
      Paths piece;
      for (int side = 0; side < 2; ++side) {
        Box half = box;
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

// The polygons of the union in Clipper's order of their outer rings, each with its holes in
// Clipper's order. A hole belongs to the smallest outer ring that holds it. A polygon of too
// many points or holes is cut in pieces (up to `cuts` deep; see appendPolygon), and a union
// that is not `strict`ly simple is made so polygon by polygon.
void collect(Paths& rings, LayerOutline& layer, bool strict = true, bool cut = false,
             int cuts = kMostCuts) {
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

// A shape's reach on the grid: its points' box, widened for a path by as far as its outline
// can stand off the centre line (a mitre, an end extension). Empty (right < left) for a shape
// without points.
struct ShapeBox {
  std::int64_t left = 0, bottom = 0, right = -1, top = -1;
  const GridPoint* vertices = nullptr;  // the shape's
  std::uint32_t count = 0;
  bool boundary = false;
};

ShapeBox boxOfShape(const GridShape& shape, std::int64_t factor) {
  ShapeBox box;
  box.vertices = shape.vertices;
  box.count = shape.count;
  box.boundary = !shape.isPath;
  if (shape.right < shape.left) return box;
  std::int64_t reach = 0;
  if (shape.isPath) {
    const std::int64_t extension =
        shape.pathType == 4 ? std::max(magnitude(shape.bgnExtn), magnitude(shape.endExtn)) : 0;
    reach = (static_cast<std::int64_t>(kMiterLimit) + 1) * magnitude(shape.width) + extension + 1;
  }
  box.left = (shape.left - reach) * factor;
  box.right = (shape.right + reach) * factor;
  box.bottom = (shape.bottom - reach) * factor;
  box.top = (shape.top + reach) * factor;
  return box;
}

std::uint32_t rootOf(std::vector<std::uint32_t>& parent, std::uint32_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

// Whether `a` reaches as far right as `b` (which starts no further left) and over all its rows.
bool covers(const ShapeBox& a, const ShapeBox& b) {
  return a.right >= b.right && a.bottom <= b.bottom && a.top >= b.top;
}

// Joins the shapes whose boxes overlap or touch: a sweep along x that keeps the boxes it has
// passed in bands along y, so that a box is compared only with boxes near it.
void joinOverlapping(const std::vector<ShapeBox>& boxes, std::vector<std::uint32_t>& parent) {
  // The boxes in the order of their left edges, with the shape each belongs to, so that the
  // sweep reads them in turn.
  struct Item {
    ShapeBox box;
    std::uint32_t shape;
  };
  std::vector<Item> order;
  order.reserve(boxes.size());
  std::int64_t low = std::numeric_limits<std::int64_t>::max();
  std::int64_t high = std::numeric_limits<std::int64_t>::min();
  double heights = 0;
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    if (boxes[i].right < boxes[i].left) continue;  // no points: a cluster of its own
    order.push_back({boxes[i], static_cast<std::uint32_t>(i)});
    low = std::min(low, boxes[i].bottom);
    high = std::max(high, boxes[i].top);
    heights += static_cast<double>(boxes[i].top) - static_cast<double>(boxes[i].bottom) + 1;
  }
  if (order.empty()) return;
  std::sort(order.begin(), order.end(), [](const Item& a, const Item& b) {
    return a.box.left != b.box.left ? a.box.left < b.box.left : a.shape < b.shape;
  });
  // Bands of at least half a box's mean height, so that a box lies in a few: boxes that all
  // span the same rows (a pile on one spot, a chain) would otherwise each be in every band.
  const double span = static_cast<double>(high) - static_cast<double>(low) + 1;
  const double fewest = std::min(4 * std::sqrt(static_cast<double>(order.size())),
                                 2 * span * static_cast<double>(order.size()) / heights);
  const std::size_t bands = std::clamp<std::size_t>(static_cast<std::size_t>(fewest), 1, 16384);
  const double perBand =
      static_cast<double>(bands) / (static_cast<double>(high) - static_cast<double>(low) + 1);
  const auto bandOf = [&](std::int64_t y) {
    const double at = (static_cast<double>(y) - static_cast<double>(low)) * perBand;
    return std::min(bands - 1, static_cast<std::size_t>(at));
  };
  std::vector<std::vector<std::uint32_t>> open(bands);  // positions in `order`
  for (std::uint32_t at = 0; at < order.size(); ++at) {
    const ShapeBox& b = order[at].box;
    const std::size_t last = bandOf(b.top);
    for (std::size_t band = bandOf(b.bottom); band <= last; ++band) {
      std::vector<std::uint32_t>& here = open[band];
      bool covered = false;
      for (std::size_t k = 0; k < here.size();) {
        const Item& other = order[here[k]];
        if (other.box.right < b.left) {  // passed: no later box reaches back to it
          here[k] = here.back();
          here.pop_back();
          continue;
        }
        if (other.box.bottom <= b.top && b.bottom <= other.box.top) {
          const std::uint32_t x = rootOf(parent, order[at].shape);
          const std::uint32_t y = rootOf(parent, other.shape);
          if (x != y) parent[std::max(x, y)] = std::min(x, y);
          // Of two joined boxes, one that reaches no further right than the other and lies
          // within its rows meets no later box that the other does not meet: it need not stay
          // open. (So that boxes on one spot are not compared with each other.)
          if (covers(other.box, b)) {
            covered = true;
          } else if (covers(b, other.box)) {
            here[k] = here.back();
            here.pop_back();
            continue;
          }
        }
        ++k;
      }
      if (!covered) here.push_back(at);
    }
  }
}

// Interleaves the bits of x and y: a key along the Z-order curve.
std::uint64_t zOrder(std::uint32_t x, std::uint32_t y) {
  const auto spread = [](std::uint64_t v) {
    v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
    v = (v | (v << 8)) & 0x00FF00FF00FF00FFull;
    v = (v | (v << 4)) & 0x0F0F0F0F0F0F0F0Full;
    v = (v | (v << 2)) & 0x3333333333333333ull;
    v = (v | (v << 1)) & 0x5555555555555555ull;
    return v;
  };
  return spread(x) | (spread(y) << 1);
}

void sortAlongCurve(std::vector<Cluster>& clusters) {
  if (clusters.size() < 2) return;
  std::int64_t left = clusters[0].left, right = clusters[0].right;
  std::int64_t bottom = clusters[0].bottom, top = clusters[0].top;
  for (const Cluster& c : clusters) {
    left = std::min(left, c.left);
    right = std::max(right, c.right);
    bottom = std::min(bottom, c.bottom);
    top = std::max(top, c.top);
  }
  const auto cell = [](std::int64_t v, std::int64_t low, std::int64_t high) {
    const double share = (static_cast<double>(v) - static_cast<double>(low)) /
                         (static_cast<double>(high) - static_cast<double>(low) + 1);
    return static_cast<std::uint32_t>(std::clamp(share, 0.0, 1.0) * 65535.0);
  };
  std::vector<std::pair<std::uint64_t, std::size_t>> keys(clusters.size());
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    const Cluster& c = clusters[i];
    keys[i] = {zOrder(cell(c.left / 2 + c.right / 2, left, right),
                      cell(c.bottom / 2 + c.top / 2, bottom, top)),
               i};
  }
  std::sort(keys.begin(), keys.end());
  std::vector<Cluster> sorted;
  sorted.reserve(clusters.size());
  for (const auto& key : keys) sorted.push_back(clusters[key.second]);
  clusters = std::move(sorted);
}

// Whether a ring turns the same way at every corner and winds once around: a convex polygon
// without points on its edges, which needs no union. (Its edge directions then turn once
// around, so that the sign of their x steps changes twice; a star that winds twice changes
// it four times.)
bool isStrictlyConvex(const Path& ring) {
  const std::size_t n = ring.size();
  if (n < 3) return false;
  int sign = 0;
  int lastStep = 0;
  int firstStep = 0;
  int changes = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const IntPoint& a = ring[i];
    const IntPoint& b = ring[(i + 1) % n];
    const IntPoint& c = ring[(i + 2) % n];
    const Wide turn = static_cast<Wide>(b.X - a.X) * static_cast<Wide>(c.Y - b.Y) -
                      static_cast<Wide>(b.Y - a.Y) * static_cast<Wide>(c.X - b.X);
    const int s = turn > 0 ? 1 : turn < 0 ? -1 : 0;
    if (s == 0 || (sign != 0 && s != sign)) return false;
    sign = s;
    const int step = b.X > a.X ? 1 : b.X < a.X ? -1 : 0;
    if (step == 0) continue;
    if (firstStep == 0) firstStep = step;
    if (lastStep != 0 && step != lastStep) ++changes;
    lastStep = step;
  }
  if (firstStep != lastStep) ++changes;
  return changes == 2;
}

// Clusters merged together on one worker: about this many shapes, or one larger cluster.
constexpr std::size_t kChunkShapes = 4096;

struct Chunk {
  std::size_t layer;
  std::size_t firstCluster;
  std::size_t lastCluster;
};

void appendOutline(LayerOutline& to, LayerOutline& from) {
  if (to.points.empty() && to.polygonCount() == 0) {
    to.points = std::move(from.points);
    to.ringStart = std::move(from.ringStart);
    to.polygonStart = std::move(from.polygonStart);
    to.ownRings = std::move(from.ownRings);
    to.ownShapes += from.ownShapes;
    return;
  }
  const std::size_t pointBase = to.points.size();
  const std::size_t ringBase = to.ringStart.size() - 1;
  const std::size_t polygonBase = to.polygonCount();
  for (const std::size_t p : from.ownRings) to.ownRings.push_back(polygonBase + p);
  to.ownShapes += from.ownShapes;
  to.points.insert(to.points.end(), from.points.begin(), from.points.end());
  for (std::size_t r = 1; r < from.ringStart.size(); ++r) {
    to.ringStart.push_back(pointBase + from.ringStart[r]);
  }
  for (std::size_t p = 1; p < from.polygonStart.size(); ++p) {
    to.polygonStart.push_back(ringBase + from.polygonStart[p]);
  }
}

// A cluster of more points than this is united without Clipper's strictly simple pass, which
// compares every two points of a ring; its polygons are made so one by one, after the cuts.
constexpr std::size_t kStrictPoints = 1024;

// Shapes of a cluster united in one call of Clipper: at most this many. A larger cluster is
// united in batches of this many shapes and then the batches' unions two by two, since the
// time of one union grows with the square of its outlines (a chain of overlapping shapes, a
// pile on one spot).
constexpr std::size_t kBatchShapes = 256;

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

}  // namespace

std::vector<LayerShapes> layersOf(const CellGrid& grid) {
  std::vector<LayerShapes> layers;
  for (std::size_t i = 0; i < grid.shapes().size(); ++i) {
    const GridShape& shape = grid.shapes()[i];
    // Few layers: a search costs less than a hash.
    auto layer = std::find_if(layers.begin(), layers.end(), [&shape](const LayerShapes& l) {
      return l.layerName == shape.layerName && l.height == shape.height &&
             l.thickness == shape.thickness;
    });
    if (layer == layers.end()) {
      layers.push_back({shape.layerName, shape.height, shape.thickness, 1, {}});
      layer = layers.end() - 1;
    }
    layer->shapes.push_back(i);
    if (shape.isPath && magnitude(shape.width) % 2 != 0) layer->gridFactor = 2;
  }
  return layers;
}

LayerClusters clustersOf(const CellGrid& grid, const LayerShapes& layer, bool spatialOrder) {
  const std::size_t n = layer.shapes.size();
  std::vector<ShapeBox> boxes;
  boxes.reserve(n);
  const ChunkedList<GridShape>& shapes = grid.shapes();
  for (std::size_t k = 0; k < n; ++k) {
    if (k + 16 < n) __builtin_prefetch(&shapes[layer.shapes[k + 16]]);
    boxes.push_back(boxOfShape(shapes[layer.shapes[k]], layer.gridFactor));
  }
  std::vector<std::uint32_t> parent(n);
  for (std::size_t i = 0; i < n; ++i) parent[i] = static_cast<std::uint32_t>(i);
  joinOverlapping(boxes, parent);

  // Clusters numbered by their first shape (a root is the smallest index of its cluster).
  LayerClusters result;
  result.clusters.reserve(n);  // most shapes stand alone
  std::vector<std::uint32_t> clusterOf(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t root = rootOf(parent, static_cast<std::uint32_t>(i));
    const ShapeBox& b = boxes[i];
    if (root == i) {
      clusterOf[i] = static_cast<std::uint32_t>(result.clusters.size());
      result.clusters.push_back(
          {0, 0, b.left, b.bottom, b.right, b.top, 0, b.vertices, b.count, b.boundary});
    } else {
      clusterOf[i] = clusterOf[root];
    }
    Cluster& c = result.clusters[clusterOf[i]];
    ++c.count;
    c.points += b.count;
    if (b.left <= b.right) {
      c.left = std::min(c.left, b.left);
      c.right = std::max(c.right, b.right);
      c.bottom = std::min(c.bottom, b.bottom);
      c.top = std::max(c.top, b.top);
    }
  }
  std::size_t start = 0;
  for (Cluster& c : result.clusters) {
    c.first = start;
    start += c.count;
    c.count = 0;
  }
  result.members.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    Cluster& c = result.clusters[clusterOf[i]];
    result.members[c.first + c.count++] = layer.shapes[i];
  }
  if (spatialOrder) sortAlongCurve(result.clusters);
  return result;
}

struct ClusterMerger::State {
  State() : offset(kMiterLimit) {}
  ClipperLib::ClipperOffset offset;
  ClipperLib::Clipper clipper;
  Path path;
  Paths subjects;
  std::vector<std::size_t> shapeEnds;  // where each shape's rings start in `subjects`, and end
  Paths solution;
  Paths pieces;
  CrossingCount crossings;
  std::vector<const Cluster*> order;
};

ClusterMerger::ClusterMerger(const CellGrid& grid)
    : grid_(grid), state_(std::make_unique<State>()) {}

ClusterMerger::~ClusterMerger() = default;

void ClusterMerger::merge(const LayerClusters& clusters, std::size_t first, std::size_t last,
                          std::int32_t gridFactor, LayerOutline& out, std::int32_t& leftOut) {
  State& s = *state_;
  const std::int64_t factor = gridFactor;
  // In the order of the shapes in memory (a run of clusters along the curve comes from all over
  // the cell), so that the reads go one way; the vertices ahead are asked for early.
  s.order.clear();
  for (std::size_t c = first; c < last; ++c) s.order.push_back(&clusters.clusters[c]);
  std::sort(s.order.begin(), s.order.end(),
            [](const Cluster* a, const Cluster* b) { return a->first < b->first; });
  for (std::size_t k = 0; k < s.order.size(); ++k) {
    if (k + 8 < s.order.size()) {
      const Cluster& ahead = *s.order[k + 8];
      __builtin_prefetch(ahead.vertices);
      __builtin_prefetch(ahead.vertices + ahead.vertexCount);
    }
    const Cluster& cluster = *s.order[k];
    if (cluster.count == 1 && cluster.boundary) {
      toPath({cluster.vertices, cluster.vertexCount}, factor, true, s.path);
      if (isStrictlyConvex(s.path)) {
        if (!ClipperLib::Orientation(s.path)) ClipperLib::ReversePath(s.path);
        appendRing(out, s.path);
        out.endPolygon();
        continue;
      }
    }
    const std::span<const std::size_t> shapes = clusters.shapesOf(cluster);
    s.subjects.clear();
    s.shapeEnds.assign(1, 0);
    for (const std::size_t i : shapes) {
      const GridShape& shape = grid_.shapes()[i];
      toPath(shape.points(), factor, !shape.isPath, s.path);
      const std::size_t before = s.subjects.size();
      if (!s.shapeEnds.empty() && s.shapeEnds.back() != before) s.shapeEnds.push_back(before);
      try {
        if (shape.isPath) {
          const PathEnds ends = endsOf(shape, factor);
          bool drawn = false;
          if (s.path.size() > kMostTestedCorners && crossesOften(s.path, false, s.crossings)) {
            drawn = addSegmentsApart(ends, s.path, s.offset, s.solution, s.pieces, out);
            if (drawn) ++out.ownShapes;
          } else {
            drawn = s.path.size() >= 2 &&
                    addPathOutline(ends, s.path, s.offset, s.solution, s.subjects);
          }
          if (!drawn) ++leftOut;
        } else {
          const BoundaryFill fill = addBoundary(s.path, s.solution, s.crossings, s.subjects);
          if (fill == BoundaryFill::kNone) ++leftOut;
          if (fill == BoundaryFill::kOwnRing) {
            out.ownRings.push_back(out.polygonCount());
            appendRing(out, s.path);
            out.endPolygon();
            ++out.ownShapes;
          }
        }
      } catch (const std::exception&) {  // Clipper's, or its memory
        s.subjects.resize(before);
        ++out.failed;
      }
    }
    if (s.subjects.empty()) continue;
    if (s.shapeEnds.back() != s.subjects.size()) s.shapeEnds.push_back(s.subjects.size());
    // A large union is made strictly simple polygon by polygon, after the cuts.
    const bool strict = shapes.size() <= kBatchShapes && cluster.points <= kStrictPoints;
    try {
      unite(s.clipper, s.subjects, s.shapeEnds, s.solution, strict);
      collect(s.solution, out, strict);
    } catch (const std::exception&) {
      out.failed += static_cast<std::int32_t>(shapes.size());
    }
  }
}

CellOutline mergeCell(const CellGrid& grid, unsigned workers) {
  const std::vector<LayerShapes> layers = layersOf(grid);
  if (grid.shapes().size() < kParallelShapes) workers = 1;

  std::vector<LayerClusters> clusters(layers.size());
  parallelFor(
      layers.size(), [&](std::size_t l) { clusters[l] = clustersOf(grid, layers[l]); }, workers);

  std::vector<Chunk> chunks;
  for (std::size_t l = 0; l < layers.size(); ++l) {
    std::size_t shapes = 0;
    for (std::size_t c = 0; c < clusters[l].clusters.size(); ++c) {
      if (shapes == 0) chunks.push_back({l, c, c});
      chunks.back().lastCluster = c + 1;
      shapes += clusters[l].clusters[c].count;
      if (shapes >= kChunkShapes) shapes = 0;
    }
  }
  std::vector<LayerOutline> pieces(chunks.size());
  std::vector<std::int32_t> leftOut(chunks.size(), 0);
  parallelFor(
      chunks.size(),
      [&](std::size_t k) {
        const Chunk& chunk = chunks[k];
        ClusterMerger merger(grid);
        merger.merge(clusters[chunk.layer], chunk.firstCluster, chunk.lastCluster,
                     layers[chunk.layer].gridFactor, pieces[k], leftOut[k]);
      },
      workers);

  CellOutline result;
  std::size_t k = 0;
  for (std::size_t l = 0; l < layers.size(); ++l) {
    LayerOutline layer;
    layer.layerName = layers[l].layerName;
    layer.height = layers[l].height;
    layer.thickness = layers[l].thickness;
    layer.gridFactor = layers[l].gridFactor;
    for (; k < chunks.size() && chunks[k].layer == l; ++k) {
      result.leftOut += leftOut[k];
      layer.failed += pieces[k].failed;
      appendOutline(layer, pieces[k]);
      pieces[k] = LayerOutline();
    }
    if (layer.failed > 0) result.failed.push_back({layer.layerName, layer.failed});
    result.ownShapes += layer.ownShapes;
    if (layer.polygonCount() > 0) result.layers.push_back(std::move(layer));
  }
  return result;
}
