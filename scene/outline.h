// The merged outline of each layer of a structure: its boundaries and path outlines united.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "model/grid_geometry.h"

// A point of a merged outline, in grid steps (database units times the grid factor).
struct OutlinePoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
  bool operator==(const OutlinePoint&) const = default;
};

// One polygon of a merged layer: its outer ring, then its holes, all points in one run.
struct PolygonView {
  std::span<const OutlinePoint> points;
  // Where each ring starts, counted from the layer's first point, and where the last ends:
  // one more entry than the polygon has rings.
  std::span<const std::size_t> ringBounds;

  std::size_t ringCount() const { return ringBounds.size() - 1; }
  std::span<const OutlinePoint> ring(std::size_t r) const {
    return points.subspan(ringBounds[r] - ringBounds[0], ringBounds[r + 1] - ringBounds[r]);
  }
};

// The union of one layer's shapes in a structure. Rings are not closed by a repeated point
// and have no two successive points on one line; outer rings run counter-clockwise, holes
// clockwise; no two rings cross or touch. The exceptions are the polygons listed in
// `ownRings`, which may overlap the rest and each other: a boundary that crosses itself too
// often to be united, one ring of its own points (repeats dropped) in its own order, filled
// even-odd; or a segment of a path whose centre line does, outlined by itself.
struct LayerOutline {
  const std::string* layerName = nullptr;
  float height = 0;     // database units, as the process file gives it
  float thickness = 0;  // database units
  // Grid steps per database unit: 1, or 2 when a path of odd width puts its edges on half
  // units.
  std::int32_t gridFactor = 1;
  // Shapes left out because Clipper failed on them (an exception): each cluster it failed to
  // unite, and each shape it failed to outline.
  std::int32_t failed = 0;
  std::vector<OutlinePoint> points;
  std::vector<std::size_t> ringStart{0};     // ring r: points [ringStart[r], ringStart[r + 1])
  std::vector<std::size_t> polygonStart{0};  // polygon p: rings [polygonStart[p], ...[p + 1])
  std::vector<std::size_t> ownRings;         // polygons drawn by themselves, rising
  std::int32_t ownShapes = 0;                // shapes drawn so (boundaries and paths)

  std::size_t polygonCount() const { return polygonStart.size() - 1; }
  PolygonView polygon(std::size_t p) const {
    const std::size_t firstRing = polygonStart[p];
    const std::size_t lastRing = polygonStart[p + 1];
    return {std::span<const OutlinePoint>(points).subspan(
                ringStart[firstRing], ringStart[lastRing] - ringStart[firstRing]),
            std::span<const std::size_t>(ringStart).subspan(firstRing, lastRing - firstRing + 1)};
  }
  // Appends a ring; a polygon's outer ring comes first, then its holes, then endPolygon().
  void addRing(std::span<const OutlinePoint> ring) {
    points.insert(points.end(), ring.begin(), ring.end());
    ringStart.push_back(points.size());
  }
  void endPolygon() { polygonStart.push_back(ringStart.size() - 1); }
};

// Shapes of one layer that Clipper failed on, left out.
struct FailedShapes {
  const std::string* layerName = nullptr;
  std::int32_t count = 0;
};

// The merged outlines of a cell, one per layer in the order the layers first occur (a layer
// whose shapes all vanish is left out), and the count of shapes left out because they enclose
// no area: boundaries of no area, paths of width 0 or of fewer than two distinct points.
struct CellOutline {
  std::vector<LayerOutline> layers;
  std::int32_t leftOut = 0;
  std::vector<FailedShapes> failed;  // by layer, in the order of the layers
  std::int32_t ownShapes = 0;        // shapes drawn by themselves, all layers
};

// How the shapes of a cell are merged. Path ends by type: 0 flush, 1 round (a half circle of
// the half width), 2 extended by the half width, 4 extended by BGNEXTN and ENDEXTN; any other
// type is flush. Joins are mitred, squared off where a mitre would reach further than twice
// the half width (a sharp turn or a path that folds back). Boundaries that cross themselves
// are filled even-odd, as the default form's prisms are: through their own union, or, when a
// boundary crosses itself more often than it has corners, as its own ring (see ownRings). A
// path whose centre line does is drawn a segment at a time, as the default form draws it.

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
  std::int64_t left = 0, bottom = 0, right = 0, top = 0;  // a box around them, in grid steps
  std::size_t points = 0;                                 // their vertices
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
