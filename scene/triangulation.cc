// Triangulating merged polygons with GEOS and mapping the triangles back to ring points.
#include "scene/triangulation.h"

#include <geos_c.h>

#include <cmath>
#include <memory>
#include <unordered_map>

namespace {

GEOSContextHandle_t handleOf(void* context) {
  return static_cast<GEOSContextHandle_t>(context);
}

struct PointHash {
  std::size_t operator()(const OutlinePoint& p) const {
    return std::hash<std::int64_t>()(p.x * 1000003 ^ p.y);
  }
};

// A GEOS geometry that is destroyed with its owner.
struct GeometryDeleter {
  // The context must still be alive when the geometry is destroyed. `triangulate` meets this
  // because its geometries are locals, gone before the Triangulator finishes the context.
  GEOSContextHandle_t context;
  void operator()(GEOSGeometry* geometry) const { GEOSGeom_destroy_r(context, geometry); }
};
using Geometry = std::unique_ptr<GEOSGeometry, GeometryDeleter>;

// A closed ring of `points` (the first point repeated at the end); nullptr on failure.
GEOSGeometry* ringOf(GEOSContextHandle_t context, const std::vector<OutlinePoint>& points,
                     std::vector<double>& buffer) {
  // The buffer is shared between the rings of a polygon to reuse its memory.
  buffer.clear();
  for (const OutlinePoint& p : points) {
    buffer.push_back(static_cast<double>(p.x));
    buffer.push_back(static_cast<double>(p.y));
  }
  // Needs at least one point; the caller passes rings of three or more.
  buffer.push_back(static_cast<double>(points.front().x));
  buffer.push_back(static_cast<double>(points.front().y));
  GEOSCoordSequence* sequence = GEOSCoordSeq_copyFromBuffer_r(
      context, buffer.data(), static_cast<unsigned>(points.size() + 1), 0, 0);
  if (!sequence) return nullptr;
  return GEOSGeom_createLinearRing_r(context, sequence);  // takes the sequence
}

// Twice the signed area of a ring (positive when counter-clockwise), taken about `origin`
// so that far-away coordinates lose no precision.
double twiceArea(const std::vector<OutlinePoint>& ring, const OutlinePoint& origin) {
  double sum = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const OutlinePoint& a = ring[i];
    // The last point pairs with the first, since the rings are stored open. A counter-clockwise
    // unit square gives 2.
    const OutlinePoint& b = ring[(i + 1) % ring.size()];
    sum += static_cast<double>(a.x - origin.x) * static_cast<double>(b.y - origin.y) -
           static_cast<double>(b.x - origin.x) * static_cast<double>(a.y - origin.y);
  }
  return sum;
}

}  // namespace

// A context that could not be created is null, and `triangulate` then returns false.
Triangulator::Triangulator() : context_(GEOS_init_r()) {}

Triangulator::~Triangulator() {
  GEOS_finish_r(handleOf(context_));
}

bool Triangulator::triangulate(const OutlinePolygon& polygon,
                               std::vector<std::array<std::uint32_t, 3>>& triangles) {
  triangles.clear();
  const GEOSContextHandle_t context = handleOf(context_);
  if (!context || polygon.rings.empty()) return false;
  std::vector<double> buffer;
  std::vector<GEOSGeometry*> rings;
  for (const auto& ring : polygon.rings) {
    // A ring of fewer than three points encloses nothing and fails the whole polygon.
    GEOSGeometry* made = ring.size() >= 3 ? ringOf(context, ring, buffer) : nullptr;
    if (!made) {
      // No polygon owns these rings yet, so each has to be destroyed here.
      for (GEOSGeometry* r : rings) GEOSGeom_destroy_r(context, r);
      return false;
    }
    rings.push_back(made);
  }
  // The polygon takes the rings.
  Geometry shape(GEOSGeom_createPolygon_r(context, rings[0], rings.data() + 1,
                                          static_cast<unsigned>(rings.size() - 1)),
                 GeometryDeleter{context});
  if (!shape) return false;
  // A constrained triangulation keeps the ring edges and adds no points of its own, which is what
  // lets every corner be mapped back to a ring point.
  Geometry result(GEOSConstrainedDelaunayTriangulation_r(context, shape.get()),
                  GeometryDeleter{context});
  if (!result) return false;

  std::unordered_map<OutlinePoint, std::uint32_t, PointHash> index;
  std::uint32_t next = 0;
  for (const auto& ring : polygon.rings) {
    // A repeated point keeps its first number, but the counter still advances, so numbers stay
    // equal to positions: A, B, A, C gives A 0, B 1 and C 3.
    for (const OutlinePoint& p : ring) index.emplace(p, next++);
  }
  const int count = GEOSGetNumGeometries_r(context, result.get());
  // Room for the four x, y pairs of a closed triangle. The size is checked before the copy, which
  // would otherwise overrun it.
  double corners[8];
  for (int i = 0; i < count; ++i) {
    const GEOSGeometry* triangle = GEOSGetGeometryN_r(context, result.get(), i);
    const GEOSGeometry* ring = triangle ? GEOSGetExteriorRing_r(context, triangle) : nullptr;
    const GEOSCoordSequence* sequence = ring ? GEOSGeom_getCoordSeq_r(context, ring) : nullptr;
    unsigned size = 0;
    if (!sequence || !GEOSCoordSeq_getSize_r(context, sequence, &size) || size != 4 ||
        !GEOSCoordSeq_copyToBuffer_r(context, sequence, corners, 0, 0)) {
      triangles.clear();
      return false;
    }
    std::array<std::uint32_t, 3> corner{};
    for (int k = 0; k < 3; ++k) {
      const OutlinePoint p{static_cast<std::int64_t>(corners[2 * k]),
                           static_cast<std::int64_t>(corners[2 * k + 1])};
      const auto found = index.find(p);
      // The casts above drop fractions, so a corner at 2.5 could match a ring point at 2.
      // Comparing back with the double rejects it.
      if (found == index.end() || static_cast<double>(p.x) != corners[2 * k] ||
          static_cast<double>(p.y) != corners[2 * k + 1]) {
        triangles.clear();
        return false;
      }
      corner[static_cast<std::size_t>(k)] = found->second;
    }
    triangles.push_back(corner);
  }
  // The triangles must cover the polygon: their areas add up to its area.
  const OutlinePoint origin = polygon.rings[0][0];
  double area = 0;
  for (std::size_t r = 0; r < polygon.rings.size(); ++r) {
    const double ringArea = twiceArea(polygon.rings[r], origin);
    // The first ring is the outside and the others are holes. Absolute values make the result
    // independent of the direction in which the rings run.
    area += r == 0 ? std::fabs(ringArea) : -std::fabs(ringArea);
  }
  double covered = 0;
  std::vector<const OutlinePoint*> points;
  for (const auto& ring : polygon.rings) {
    // Lists the points in the order that `index` numbered them, so a triangle's corners index it
    // directly.
    for (const OutlinePoint& p : ring) points.push_back(&p);
  }
  for (const auto& t : triangles) {
    const OutlinePoint& a = *points[t[0]];
    const OutlinePoint& b = *points[t[1]];
    const OutlinePoint& c = *points[t[2]];
    // Twice the triangle's area, the same measure as `area`, with the sign dropped because either
    // winding may come back.
    covered += std::fabs(static_cast<double>(b.x - a.x) * static_cast<double>(c.y - a.y) -
                         static_cast<double>(c.x - a.x) * static_cast<double>(b.y - a.y));
  }
  // The tolerance is relative, as the sums are rounded doubles: for a doubled area of 2000000 it
  // is 0.002. Refusing an empty list here is what lets `writeSharedGeometry` read emptiness as a
  // failure.
  if (triangles.empty() || std::fabs(covered - area) > 1e-9 * std::fabs(area)) {
    triangles.clear();
    return false;
  }
  return true;
}
