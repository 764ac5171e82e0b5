// A layer's shapes in clusters of shapes that may touch: the units of the union.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/box.h"
#include "model/grid_geometry.h"

// The shapes of one layer of a cell: indices into the cell's shapes, in their order.
struct LayerShapes {
  const std::string* layerName = nullptr;
  float height = 0;
  float thickness = 0;
  std::int32_t gridFactor = 1;  // see LayerOutline
  std::vector<std::size_t> shapes;
};

// The cell's shapes by layer, the layers in the order they first occur.
std::vector<LayerShapes> layersOf(const CellGrid& grid);

// Shapes of one layer whose outlines may overlap or touch, united together.
struct Cluster {
  std::size_t first = 0;  // its shapes: `count` entries of the members from `first` on
  std::size_t count = 0;
  Box<std::int64_t> box;   // around them, in grid steps
  std::size_t points = 0;  // their vertices
  // The first shape's vertices, and whether it is a boundary: a cluster of one boundary (the
  // most common kind) is merged without a look at the shape itself.
  const GridPoint* vertices = nullptr;
  std::uint32_t vertexCount = 0;
  bool boundary = false;
};

// The clusters of one layer and their shapes.
struct LayerClusters {
  std::vector<std::size_t> members;  // indices into the cell's shapes, by cluster, in order
  std::vector<Cluster> clusters;

  std::span<const std::size_t> shapesOf(const Cluster& cluster) const {
    return std::span<const std::size_t>(members).subspan(cluster.first, cluster.count);
  }
};

// The layer's shapes in clusters that need no union with each other: shapes whose reach (the
// box of their points, widened for a path by as far as its outline reaches) overlaps or
// touches are in one cluster. Ordered by first shape, or along a space-filling curve through
// the clusters' boxes when `spatialOrder`, so that a run of clusters lies close together.
LayerClusters clustersOf(const CellGrid& grid, const LayerShapes& layer, bool spatialOrder = false);

// A run of consecutive clusters of one layer, handled together: merged on one worker, or
// written as one tile.
struct ClusterRun {
  std::size_t layer;
  std::size_t firstCluster;
  std::size_t lastCluster;
};

// Each layer's clusters cut into runs in their order: a run ends once the `weight` of its
// clusters adds up to `size`.
template <typename Weight>
std::vector<ClusterRun> runsOf(const std::vector<LayerClusters>& layers, std::size_t size,
                               Weight weight) {
  std::vector<ClusterRun> runs;
  for (std::size_t l = 0; l < layers.size(); ++l) {
    std::size_t sum = 0;
    for (std::size_t c = 0; c < layers[l].clusters.size(); ++c) {
      if (sum == 0) runs.push_back({l, c, c});
      runs.back().lastCluster = c + 1;
      sum += weight(layers[l].clusters[c]);
      if (sum >= size) sum = 0;
    }
  }
  return runs;
}
