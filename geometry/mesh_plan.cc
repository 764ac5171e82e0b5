// Planning a mesh: the polygons triangulated in runs, side by side on the workers.
#include "geometry/mesh_plan.h"

#include <algorithm>

#include "base/parallel_for.h"

namespace {

// Polygons triangulated together on one worker.
constexpr std::size_t kPlanChunk = 2048;

}  // namespace

// Lists every polygon first, then triangulates fixed runs of them into separate buffers, and joins
// the buffers in run order, so neither the worker count nor which run ends first changes the plan.
MeshPlan planMesh(const CellOutline& outline, unsigned workers) {
  MeshPlan plan;
  for (std::size_t l = 0; l < outline.layers.size(); ++l) {
    // ownRings and cutPieces count from their own layer's first polygon; adding this gives the
    // place in the plan. After a layer of 3 polygons, polygon 2 of the next is piece 5.
    const std::size_t first = plan.pieces.size();
    const std::size_t count = outline.layers[l].polygonCount();
    for (std::size_t p = 0; p < count; ++p) {
      MeshPlan::Piece piece;
      piece.layer = static_cast<std::uint32_t>(l);
      piece.polygon = p;
      plan.pieces.push_back(piece);
    }
    for (const std::size_t p : outline.layers[l].ownRings) plan.pieces[first + p].ownRing = true;
    for (const std::size_t p : outline.layers[l].cutPieces) plan.pieces[first + p].cutPiece = true;
    plan.ownRingCount += outline.layers[l].ownRings.size();
  }
  // Rounded up: 5000 pieces make 3 chunks, the last of 904; no pieces make none.
  const std::size_t chunks = (plan.pieces.size() + kPlanChunk - 1) / kPlanChunk;
  std::vector<std::vector<Triangle>> found(chunks);
  // Chunks share no writable state: each fills its own buffer and its own range of pieces, which
  // must not be resized meanwhile.
  parallelFor(
      chunks,
      [&](std::size_t c) {
        Triangulator triangulator;
        std::vector<Triangle>& triangles = found[c];
        const std::size_t last = std::min(plan.pieces.size(), (c + 1) * kPlanChunk);
        for (std::size_t i = c * kPlanChunk; i < last; ++i) {
          MeshPlan::Piece& piece = plan.pieces[i];
          const std::size_t before = triangles.size();
          if (!piece.ownRing) {
            triangulator.triangulate(outline.layers[piece.layer].polygon(piece.polygon), triangles,
                                     piece.cutPiece);
          }
          piece.firstTriangle = before;  // within the chunk until the chunks are joined
          piece.triangleCount = triangles.size() - before;
        }
      },
      workers);
  std::size_t total = 0;
  for (const auto& triangles : found) total += triangles.size();
  plan.triangles.reserve(total);
  for (std::size_t c = 0; c < chunks; ++c) {
    // Must be read before this chunk's triangles are appended: after a chunk of 10, a piece's
    // first triangle 4 becomes 14.
    const std::size_t offset = plan.triangles.size();
    const std::size_t last = std::min(plan.pieces.size(), (c + 1) * kPlanChunk);
    for (std::size_t i = c * kPlanChunk; i < last; ++i) {
      MeshPlan::Piece& piece = plan.pieces[i];
      piece.firstTriangle += offset;
      // Counts own rings as well as polygons for which the triangulator added nothing.
      if (piece.triangleCount == 0) ++plan.prismCount;
    }
    plan.triangles.insert(plan.triangles.end(), found[c].begin(), found[c].end());
    // Gives the buffer's memory back at once, where clear() would keep its capacity.
    found[c] = std::vector<Triangle>();
  }
  return plan;
}
