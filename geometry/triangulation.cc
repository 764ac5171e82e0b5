// Triangulating merged polygons: fans for convex rings, GEOS for the rest, mapped back to the
// ring points and checked against the polygon's area.
#include "geometry/triangulation.h"

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "geometry/convexity.h"

namespace {

GEOSContextHandle_t handleOf(void* context) {
  return static_cast<GEOSContextHandle_t>(context);
}

// A GEOS geometry that is destroyed with its owner.
struct GeometryDeleter {
  GEOSContextHandle_t context;
  void operator()(GEOSGeometry* geometry) const { GEOSGeom_destroy_r(context, geometry); }
};
using Geometry = std::unique_ptr<GEOSGeometry, GeometryDeleter>;

Wide cross(const OutlinePoint& a, const OutlinePoint& b, const OutlinePoint& c) {
  return turnOf(a.x, a.y, b.x, b.y, c.x, c.y);
}

// True when the counter-clockwise ring turns left at every corner. The merged rings are
// simple, so such a ring is convex, and the fan from its first corner covers it.
bool isConvex(std::span<const OutlinePoint> ring) {
  return convexTurn(ring, [](const OutlinePoint& p) { return std::pair{p.x, p.y}; }) > 0;
}

// Rings of more corners than this go to GEOS without a test for convexity.
constexpr std::size_t kMostFanCorners = 64;

// Polygons of more points or holes are not given to GEOS, whose time grows faster than the
// square of either (a jagged ring of a thousand points takes seconds); the merge cuts large
// polygons below these where it can cut them on the grid.
constexpr std::size_t kMostGeosPoints = 1024;
constexpr std::size_t kMostGeosHoles = 32;

Wide absolute(Wide value) {
  return value < 0 ? -value : value;
}

// Twice the area that the polygon covers: its outer ring's less its holes'.
Wide twiceArea(const PolygonView& polygon) {
  const OutlinePoint origin = polygon.points[0];
  Wide total = 0;
  for (std::size_t r = 0; r < polygon.ringCount(); ++r) {
    const std::span<const OutlinePoint> ring = polygon.ring(r);
    Wide sum = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      sum += cross(origin, ring[i], ring[(i + 1) % ring.size()]);
    }
    total += r == 0 ? absolute(sum) : -absolute(sum);
  }
  return total;
}

// The point turned by `quarters` quarter turns about the origin.
OutlinePoint turned(const OutlinePoint& p, int quarters) {
  switch (quarters) {
    case 1:
      return {-p.y, p.x};
    case 2:
      return {-p.x, -p.y};
    case 3:
      return {p.y, -p.x};
    default:
      return p;
  }
}

// A closed ring of `points` turned by `quarters` (the first point repeated at the end);
// nullptr on failure.
GEOSGeometry* ringOf(GEOSContextHandle_t context, std::span<const OutlinePoint> points,
                     int quarters, std::vector<double>& buffer) {
  buffer.clear();
  for (const OutlinePoint& point : points) {
    const OutlinePoint p = turned(point, quarters);
    buffer.push_back(static_cast<double>(p.x));
    buffer.push_back(static_cast<double>(p.y));
  }
  buffer.push_back(buffer[0]);
  buffer.push_back(buffer[1]);
  GEOSCoordSequence* sequence = GEOSCoordSeq_copyFromBuffer_r(
      context, buffer.data(), static_cast<unsigned>(points.size() + 1), 0, 0);
  if (!sequence) return nullptr;
  return GEOSGeom_createLinearRing_r(context, sequence);  // takes the sequence
}

struct IndexedPoint {
  std::int64_t x;
  std::int64_t y;
  std::uint32_t index;
};

}  // namespace

Triangulator::Triangulator() = default;

Triangulator::~Triangulator() {
  if (context_) GEOS_finish_r(handleOf(context_));
}

bool Triangulator::triangulate(const PolygonView& polygon, std::vector<Triangle>& triangles,
                               bool cutPiece) {
  if (polygon.ringCount() == 0 || polygon.points.size() < 3) return false;
  if (polygon.ringCount() == 1 && polygon.points.size() <= kMostFanCorners) {
    if (isConvex(polygon.points)) {
      const auto n = static_cast<std::uint32_t>(polygon.points.size());
      for (std::uint32_t k = 1; k + 1 < n; ++k) triangles.push_back({0, k, k + 1});
      return true;
    }
  }
  if (cutPiece && polygon.ringCount() == 1 && polygon.points.size() < (std::size_t{1} << 31)) {
    for (const bool alongY : {false, true}) {
      if (triangulateMonotone(polygon.points, alongY, triangles)) return true;
    }
  }
  if (polygon.points.size() > kMostGeosPoints || polygon.ringCount() - 1 > kMostGeosHoles) {
    return false;
  }
  // GEOS 3.11 joins holes to the outer ring wrongly in some layouts of aligned vertices; the
  // same polygon turned by quarter turns is joined another way.
  const std::size_t before = triangles.size();
  for (int quarters = 0; quarters < 4; ++quarters) {
    if (triangulateWithGeos(polygon, quarters, triangles)) return true;
    triangles.resize(before);
    if (polygon.ringCount() == 1) break;
  }
  return false;
}

bool Triangulator::triangulateMonotone(std::span<const OutlinePoint> ring, bool alongY,
                                       std::vector<Triangle>& triangles) {
  const auto n = static_cast<std::uint32_t>(ring.size());
  // The corners in the sweep's order: along the axis, then across it. In that order's
  // coordinates (x and y swapped along y) a counter-clockwise ring turns the other way.
  const auto key = [&](std::uint32_t i) {
    const OutlinePoint& p = ring[i];
    return alongY ? OutlinePoint{p.y, p.x} : p;
  };
  const auto before = [&](std::uint32_t i, std::uint32_t j) {
    const OutlinePoint a = key(i), b = key(j);
    return a.x != b.x ? a.x < b.x : a.y < b.y;
  };
  const auto next = [n](std::uint32_t i) { return i + 1 == n ? 0 : i + 1; };
  const auto previous = [n](std::uint32_t i) { return i == 0 ? n - 1 : i - 1; };
  std::uint32_t first = 0, last = 0;
  for (std::uint32_t i = 1; i < n; ++i) {
    if (before(i, first)) first = i;
    if (before(last, i)) last = i;
  }
  // Monotone: the corners rise from the first to the last both ways round.
  for (std::uint32_t i = first; i != last; i = next(i)) {
    if (!before(i, next(i))) return false;
  }
  for (std::uint32_t i = first; i != last; i = previous(i)) {
    if (!before(i, previous(i))) return false;
  }
  // The two chains merged in order; the forward chain's corners are marked by the top bit.
  constexpr std::uint32_t kForward = 0x80000000u;
  order_.clear();
  order_.push_back(first);
  std::uint32_t f = next(first), b = previous(first);
  while (f != last || b != last) {
    if (b == last || (f != last && before(f, b))) {
      order_.push_back(f | kForward);
      f = next(f);
    } else {
      order_.push_back(b);
      b = previous(b);
    }
  }
  order_.push_back(last);
  // The forward chain runs below the interior (in the sweep's coordinates) when the ring
  // turns left there.
  const Wide forwardSide = alongY ? -1 : 1;
  const std::size_t start = triangles.size();
  Wide covered = 0;
  bool flat = false;
  const auto add = [&](std::uint32_t a, std::uint32_t c, std::uint32_t d) {
    a &= ~kForward;
    c &= ~kForward;
    d &= ~kForward;
    const Wide turn = cross(ring[a], ring[c], ring[d]);
    if (turn == 0) flat = true;
    if (turn < 0) std::swap(c, d);
    covered += absolute(turn);
    triangles.push_back({a, c, d});
  };
  stack_.assign({order_[0], order_[1]});
  for (std::size_t j = 2; j + 1 < order_.size(); ++j) {
    const std::uint32_t u = order_[j];
    if ((u & kForward) != (stack_.back() & kForward)) {
      for (std::size_t i = 0; i + 1 < stack_.size(); ++i) add(u, stack_[i], stack_[i + 1]);
      const std::uint32_t top = stack_.back();
      stack_.assign({top, u});
      continue;
    }
    const Wide side = (u & kForward) ? forwardSide : -forwardSide;
    std::uint32_t popped = stack_.back();
    stack_.pop_back();
    while (!stack_.empty()) {
      const std::uint32_t top = stack_.back();
      const OutlinePoint t = key(top & ~kForward), p = key(popped & ~kForward),
                         q = key(u & ~kForward);
      if (cross(t, p, q) * side <= 0) break;  // the diagonal u-top would leave the ring
      add(u, popped, top);
      popped = top;
      stack_.pop_back();
    }
    stack_.push_back(popped);
    stack_.push_back(u);
  }
  for (std::size_t i = 0; i + 1 < stack_.size(); ++i) add(order_.back(), stack_[i], stack_[i + 1]);
  // Every triangle must enclose area, and together they must cover the ring exactly.
  Wide area = 0;
  for (std::uint32_t i = 0; i < n; ++i) area += cross(ring[0], ring[i], ring[next(i)]);
  if (flat || triangles.size() - start != n - 2 || covered != absolute(area)) {
    triangles.resize(start);
    return false;
  }
  return true;
}

bool Triangulator::triangulateWithGeos(const PolygonView& polygon, int quarters,
                                       std::vector<Triangle>& triangles) {
  if (!context_) context_ = GEOS_init_r();  // made when first needed: most rings are fans
  const GEOSContextHandle_t context = handleOf(context_);
  if (!context || polygon.points.size() >= UINT32_MAX) return false;
  std::vector<GEOSGeometry*> rings;
  for (std::size_t r = 0; r < polygon.ringCount(); ++r) {
    const std::span<const OutlinePoint> ring = polygon.ring(r);
    GEOSGeometry* made = ring.size() >= 3 ? ringOf(context, ring, quarters, buffer_) : nullptr;
    if (!made) {
      for (GEOSGeometry* g : rings) GEOSGeom_destroy_r(context, g);
      return false;
    }
    rings.push_back(made);
  }
  // The polygon takes the rings.
  Geometry shape(GEOSGeom_createPolygon_r(context, rings[0], rings.data() + 1,
                                          static_cast<unsigned>(rings.size() - 1)),
                 GeometryDeleter{context});
  if (!shape) return false;
  Geometry result(GEOSConstrainedDelaunayTriangulation_r(context, shape.get()),
                  GeometryDeleter{context});
  if (!result) return false;

  std::vector<IndexedPoint> sorted;
  sorted.reserve(polygon.points.size());
  for (std::size_t i = 0; i < polygon.points.size(); ++i) {
    const OutlinePoint p = turned(polygon.points[i], quarters);
    sorted.push_back({p.x, p.y, static_cast<std::uint32_t>(i)});
  }
  const auto before = [](const IndexedPoint& a, const IndexedPoint& b) {
    return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.index < b.index;
  };
  std::sort(sorted.begin(), sorted.end(), before);

  const int count = GEOSGetNumGeometries_r(context, result.get());
  if (count <= 0) return false;
  Wide covered = 0;
  double corners[8];
  for (int i = 0; i < count; ++i) {
    const GEOSGeometry* triangle = GEOSGetGeometryN_r(context, result.get(), i);
    const GEOSGeometry* ring = triangle ? GEOSGetExteriorRing_r(context, triangle) : nullptr;
    const GEOSCoordSequence* sequence = ring ? GEOSGeom_getCoordSeq_r(context, ring) : nullptr;
    unsigned size = 0;
    if (!sequence || !GEOSCoordSeq_getSize_r(context, sequence, &size) || size != 4 ||
        !GEOSCoordSeq_copyToBuffer_r(context, sequence, corners, 0, 0)) {
      return false;
    }
    Triangle corner{};
    for (std::size_t k = 0; k < 3; ++k) {
      const double x = corners[2 * k];
      const double y = corners[2 * k + 1];
      if (!(std::fabs(x) < 0x1p62 && std::fabs(y) < 0x1p62)) return false;
      const IndexedPoint key{static_cast<std::int64_t>(x), static_cast<std::int64_t>(y), 0};
      const auto found = std::lower_bound(sorted.begin(), sorted.end(), key, before);
      if (found == sorted.end() || found->x != key.x || found->y != key.y ||
          static_cast<double>(key.x) != x || static_cast<double>(key.y) != y) {
        return false;  // GEOS made a point of its own
      }
      corner[k] = found->index;
    }
    covered += absolute(
        cross(polygon.points[corner[0]], polygon.points[corner[1]], polygon.points[corner[2]]));
    triangles.push_back(corner);
  }
  // The triangles must cover the polygon: their areas add up to its area exactly.
  return covered == twiceArea(polygon);
}
