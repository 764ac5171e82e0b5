// Triangles of a merged polygon with holes: a fan for a convex ring (most shapes are
// rectangles), a sweep for a monotone piece of a cut polygon, otherwise GEOS's constrained
// Delaunay triangulation.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "geometry/outline.h"

// Three corners of a triangle as indices into a polygon's points, counted through all its
// rings in order (the outer ring's first point is 0).
using Triangle = std::array<std::uint32_t, 3>;

// Triangulates polygons; holds one GEOS context for its life (one per thread).
class Triangulator {
 public:
  Triangulator();
  Triangulator(const Triangulator&) = delete;
  Triangulator& operator=(const Triangulator&) = delete;
  ~Triangulator();

  // Appends to `triangles` triangles of `polygon` that cover it exactly, without new points.
  // False, with `triangles` as it was, when GEOS cannot triangulate it or its triangles do
  // not cover it, or when it has more than 1024 points or 32 holes (too slow for GEOS). A
  // `cutPiece` (see LayerOutline::cutPieces) without holes that is monotone along x or y is
  // triangulated by a sweep in linear time (GEOS's Delaunay pass would only reshape its
  // triangles, at many times the cost).
  bool triangulate(const PolygonView& polygon, std::vector<Triangle>& triangles,
                   bool cutPiece = false);

 private:
  bool triangulateWithGeos(const PolygonView& polygon, int quarters,
                           std::vector<Triangle>& triangles);
  bool triangulateMonotone(std::span<const OutlinePoint> ring, bool alongY,
                           std::vector<Triangle>& triangles);

  void* context_ = nullptr;
  std::vector<double> buffer_;
  std::vector<std::uint32_t> order_;  // the monotone sweep's corners and stack
  std::vector<std::uint32_t> stack_;
};
