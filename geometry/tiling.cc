// Cutting a large structure into tiles along the curve through its clusters.
#include "geometry/tiling.h"

#include <algorithm>

#include "base/parallel_for.h"

namespace {

// The vertices of a tile of a large structure: about this many, so that the face indices of
// its mesh have five digits.
constexpr std::size_t kTilePoints = 16384;

}  // namespace

Tiling tilingOf(const CellGrid& grid, unsigned workers) {
  Tiling t;
  t.layers = layersOf(grid);
  t.clusters.resize(t.layers.size());
  parallelFor(
      t.layers.size(), [&](std::size_t l) { t.clusters[l] = clustersOf(grid, t.layers[l], true); },
      workers);
  t.tiles = runsOf(t.clusters, kTilePoints,
                   [](const Cluster& cluster) { return std::max<std::size_t>(cluster.points, 1); });
  return t;
}
