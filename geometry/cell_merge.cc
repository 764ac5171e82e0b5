// Merging a structure's shapes per layer with Clipper: path outlines, then one union a layer.
#include "geometry/cell_merge.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "base/parallel_for.h"
#include "geometry/boundary_fill.h"
#include "geometry/clipper_paths.h"
#include "geometry/crossing_count.h"
#include "geometry/layer_union.h"
#include "geometry/path_outline.h"

namespace {

// Cells of fewer shapes are merged on the calling thread alone.
constexpr std::size_t kParallelShapes = 20000;

// Clusters merged together on one worker: about this many shapes, or one larger cluster.
constexpr std::size_t kChunkShapes = 4096;

// Joins one chunk's polygons onto the layer. The indices in `from` count from its own start, so
// each is shifted by what `to` already holds. The layer fields and `failed` are not carried over;
// mergeCell sets and sums those itself.
void appendOutline(LayerOutline& to, LayerOutline& from) {
  // An empty target takes the vectors over whole: with nothing before them, the indices already
  // hold.
  if (to.points.empty() && to.polygonCount() == 0) {
    to.points = std::move(from.points);
    to.ringStart = std::move(from.ringStart);
    to.polygonStart = std::move(from.polygonStart);
    to.ownRings = std::move(from.ownRings);
    to.cutPieces = std::move(from.cutPieces);
    to.ownShapes += from.ownShapes;
    return;
  }
  // All three bases are taken before anything is appended, since the inserts below change the
  // sizes they come from.
  const std::size_t pointBase = to.points.size();
  const std::size_t ringBase = to.ringStart.size() - 1;
  const std::size_t polygonBase = to.polygonCount();
  for (const std::size_t p : from.ownRings) to.ownRings.push_back(polygonBase + p);
  for (const std::size_t p : from.cutPieces) to.cutPieces.push_back(polygonBase + p);
  to.ownShapes += from.ownShapes;
  to.points.insert(to.points.end(), from.points.begin(), from.points.end());
  // Starts at 1 because the leading 0 of `from` is the end already stored last in `to`. With ends
  // 0, 4, 7 in `to` and 0, 5 in `from`, the result is 0, 4, 7, 12.
  for (std::size_t r = 1; r < from.ringStart.size(); ++r) {
    to.ringStart.push_back(pointBase + from.ringStart[r]);
  }
  for (std::size_t p = 1; p < from.polygonStart.size(); ++p) {
    to.polygonStart.push_back(ringBase + from.polygonStart[p]);
  }
}

}  // namespace

// Scratch kept between clusters so that its buffers are reused; each use clears or overwrites what
// the last one left.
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

// Holds the grid by reference, so the grid must outlive the merger.
ClusterMerger::ClusterMerger(const CellGrid& grid)
    : grid_(grid), state_(std::make_unique<State>()) {}

// Defined here, where State is complete, as the unique_ptr needs to delete it.
ClusterMerger::~ClusterMerger() = default;

void ClusterMerger::merge(const LayerClusters& clusters, std::size_t first, std::size_t last,
                          std::int32_t gridFactor, LayerOutline& out, std::int32_t& leftOut) {
  State& s = *state_;
  const std::int64_t factor = gridFactor;
  // In the order of the shapes in memory (a run of clusters along the curve comes from all over
  // the cell), so that the reads go one way; the vertices ahead are asked for early.
  s.order.clear();
  for (std::size_t c = first; c < last; ++c) s.order.push_back(&clusters.clusters[c]);
  // `first` differs for every cluster, so the order, and with it the order of the polygons in
  // `out`, is fully determined.
  std::sort(s.order.begin(), s.order.end(),
            [](const Cluster* a, const Cluster* b) { return a->first < b->first; });
  for (std::size_t k = 0; k < s.order.size(); ++k) {
    if (k + 8 < s.order.size()) {
      const Cluster& ahead = *s.order[k + 8];
      __builtin_prefetch(ahead.vertices);
      __builtin_prefetch(ahead.vertices + ahead.vertexCount);
    }
    const Cluster& cluster = *s.order[k];
    // The cluster's own vertices are those of its first shape, so they stand for the whole cluster
    // only when it has one. A strictly convex ring would come out of a union unchanged, so only
    // its winding is set.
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
      // A path keeps a last vertex equal to its first, since that closing segment has to be drawn.
      toPath(shape.points(), factor, !shape.isPath, s.path);
      const std::size_t before = s.subjects.size();
      // A shape that added no rings gets no entry: shapes adding 1, 0 and 2 rings give 0, 1, 3,
      // the last pushed after the loop.
      if (!s.shapeEnds.empty() && s.shapeEnds.back() != before) s.shapeEnds.push_back(before);
      try {
        if (shape.isPath) {
          const PathEnds ends = endsOf(shape, factor);
          bool drawn = false;
          // Segments drawn apart go straight to `out` and take no part in the cluster's union.
          if (s.path.size() > kMostTestedCorners && crossesOften(s.path, false, s.crossings)) {
            drawn = addSegmentsApart(ends, s.path, s.offset, s.solution, s.pieces, out);
            if (drawn) ++out.ownShapes;
          } else {
            // A path whose vertices all coincide is down to one point here, has no direction to
            // outline and counts as left out.
            drawn = s.path.size() >= 2 &&
                    addPathOutline(ends, s.path, s.offset, s.solution, s.subjects);
          }
          if (!drawn) ++leftOut;
        } else {
          const BoundaryFill fill = addBoundary(s.path, s.solution, s.crossings, s.subjects);
          if (fill == BoundaryFill::kNone) ++leftOut;
          if (fill == BoundaryFill::kOwnRing) {
            // Taken before endPolygon, so the count is the index the new polygon is about to get.
            out.ownRings.push_back(out.polygonCount());
            appendRing(out, s.path);
            out.endPolygon();
            ++out.ownShapes;
          }
        }
      } catch (const std::exception&) {  // Clipper's, or its memory
        // Drops the rings a failed shape had already added, so that the union sees whole shapes
        // only and `shapeEnds` stays valid.
        s.subjects.resize(before);
        ++out.failed;
      }
    }
    if (s.subjects.empty()) continue;
    if (s.shapeEnds.back() != s.subjects.size()) s.shapeEnds.push_back(s.subjects.size());
    // A large union is made strictly simple polygon by polygon, after the cuts.
    const bool strict = shapes.size() <= kBatchShapes && cluster.points <= kStrictPoints;
    try {
      // Strips are tried only for a large cluster; when they decline it, the ordinary union takes
      // it whole.
      if (strict || !uniteInStrips(s.subjects, out)) {
        unite(s.clipper, s.subjects, s.shapeEnds, s.solution, strict);
        collect(s.solution, out, strict);
      }
    } catch (const std::exception&) {
      out.failed += static_cast<std::int32_t>(shapes.size());
    }
  }
}

// Works in three stages: layers are clustered, runs of clusters are merged into one slot per
// chunk, and the slots are joined in order on the calling thread. Tasks write only their own
// slots, so no lock is needed.
CellOutline mergeCell(const CellGrid& grid, unsigned workers) {
  const std::vector<LayerShapes> layers = layersOf(grid);
  if (grid.shapes().size() < kParallelShapes) workers = 1;

  std::vector<LayerClusters> clusters(layers.size());
  parallelFor(
      layers.size(), [&](std::size_t l) { clusters[l] = clustersOf(grid, layers[l]); }, workers);

  // The chunk size does not depend on `workers`, which keeps the polygon order the same for any
  // thread count.
  const std::vector<ClusterRun> chunks =
      runsOf(clusters, kChunkShapes, [](const Cluster& cluster) { return cluster.count; });
  std::vector<LayerOutline> pieces(chunks.size());
  std::vector<std::int32_t> leftOut(chunks.size(), 0);
  parallelFor(
      chunks.size(),
      [&](std::size_t k) {
        const ClusterRun& chunk = chunks[k];
        ClusterMerger merger(grid);
        merger.merge(clusters[chunk.layer], chunk.firstCluster, chunk.lastCluster,
                     layers[chunk.layer].gridFactor, pieces[k], leftOut[k]);
      },
      workers);

  CellOutline result;
  // Runs on across the layers, so the chunks must come grouped by layer in ascending order.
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
      // Releases the chunk's memory before the next one is appended.
      pieces[k] = LayerOutline();
    }
    // Reported even when the layer has no polygons and is dropped below; it must come before the
    // move.
    if (layer.failed > 0) result.failed.push_back({layer.layerName, layer.failed});
    result.ownShapes += layer.ownShapes;
    if (layer.polygonCount() > 0) result.layers.push_back(std::move(layer));
  }
  return result;
}
