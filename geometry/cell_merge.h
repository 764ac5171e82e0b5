// The merge of a cell: each layer's clusters united side by side into its outline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "geometry/clusters.h"
#include "geometry/outline.h"
#include "model/grid_geometry.h"

// How the shapes of a cell are merged. Path ends by type: 0 flush, 1 round (a half circle of
// the half width), 2 extended by the half width, 4 extended by BGNEXTN and ENDEXTN; any other
// type is flush. Joins are mitred, squared off where a mitre would reach further than twice
// the half width (a sharp turn or a path that folds back). Boundaries that cross themselves
// are filled even-odd, as the default form's prisms are: through their own union, or, when a
// boundary crosses itself more often than it has corners, as its own ring (see ownRings). A
// path whose centre line does is drawn a segment at a time, as the default form draws it.

// Unites the shapes of each cluster and appends the polygons to `out` (whose layer fields it
// leaves alone, but for `failed`), counting the shapes that enclose no area in `leftOut`. A
// shape that Clipper fails to outline, or a cluster it fails to unite, is left out and
// counted in `out.failed`. Keeps its Clipper
// objects from call to call; one per thread.
class ClusterMerger {
 public:
  explicit ClusterMerger(const CellGrid& grid);
  ClusterMerger(const ClusterMerger&) = delete;
  ClusterMerger& operator=(const ClusterMerger&) = delete;
  ~ClusterMerger();

  // Merges the clusters [first, last) of `clusters`.
  void merge(const LayerClusters& clusters, std::size_t first, std::size_t last,
             std::int32_t gridFactor, LayerOutline& out, std::int32_t& leftOut);

 private:
  struct State;
  const CellGrid& grid_;
  std::unique_ptr<State> state_;
};

// The whole cell merged: each layer's clusters in order. Clusters are merged side by side on
// up to `workers` threads (0: one per processor) when the cell is large; the result does not
// depend on the count.
CellOutline mergeCell(const CellGrid& grid, unsigned workers = 0);
