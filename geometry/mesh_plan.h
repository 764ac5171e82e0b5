// The mesh plan of a cell's merged layers: each polygon's triangles, or none for a prism.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/outline.h"
#include "geometry/triangulation.h"

// The triangles of every polygon of a cell's merged layers, found before the mesh is written
// (its counts come first).
struct MeshPlan {
  struct Piece {
    std::uint32_t layer = 0;  // in the outline
    std::size_t polygon = 0;  // in its layer
    std::size_t firstTriangle = 0;
    std::size_t triangleCount = 0;  // 0: not triangulated, written as a prism
    bool ownRing = false;           // drawn by itself (LayerOutline::ownRings): a prism
    bool cutPiece = false;          // a piece of a cut (LayerOutline::cutPieces)
  };
  std::vector<Piece> pieces;  // every polygon, layer by layer
  std::vector<Triangle> triangles;
  std::size_t prismCount = 0;    // the pieces written as prisms
  std::size_t ownRingCount = 0;  // of them, the polygons drawn by themselves

  // The objects the scene makes of the plan: one mesh (when a polygon is triangulated) and
  // one prism for each polygon that is not.
  std::size_t objectCount() const { return (prismCount < pieces.size() ? 1 : 0) + prismCount; }
};

// Triangulates the polygons of `outline`, side by side on up to `workers` threads (0: one
// per processor) when there are many; the plan does not depend on the count.
MeshPlan planMesh(const CellOutline& outline, unsigned workers = 0);
