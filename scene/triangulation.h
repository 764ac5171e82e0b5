// Triangles of a merged polygon with holes, from GEOS's constrained Delaunay triangulation.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "scene/outline.h"

// Triangulates polygons; holds one GEOS context for its life.
class Triangulator {
 public:
  Triangulator();
  Triangulator(const Triangulator&) = delete;
  Triangulator& operator=(const Triangulator&) = delete;
  ~Triangulator();

  // Fills `triangles` with triangles of `polygon` that cover it exactly, each as three
  // indices into its ring points counted through all rings in order (the outer ring's
  // first point is 0). No new points are made. False, with `triangles` empty, when GEOS
  // cannot triangulate it.
  bool triangulate(const OutlinePolygon& polygon, std::vector<std::array<std::uint32_t, 3>>& triangles);

 private:
  void* context_;
};
