// The tiles of a large structure: runs of whole clusters of one layer, near each other.
#pragma once

#include <vector>

#include "geometry/clusters.h"
#include "model/grid_geometry.h"

// The layers of a cell, their clusters along a space-filling curve, and the tiles: runs of
// about 16384 vertices of one layer's clusters (whole clusters of touching shapes, so that no
// union crosses two tiles).
struct Tiling {
  std::vector<LayerShapes> layers;
  std::vector<LayerClusters> clusters;
  std::vector<ClusterRun> tiles;
};

// The tiling of `grid`, its layers clustered side by side on up to `workers` threads.
Tiling tilingOf(const CellGrid& grid, unsigned workers = 0);
