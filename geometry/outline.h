// The merged outline of each layer of a structure: the polygons the merge hands the scene.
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
  // Polygons that are pieces of a larger one cut in strips (simple, mostly monotone), rising.
  std::vector<std::size_t> cutPieces;
  std::int32_t ownShapes = 0;  // shapes drawn so (boundaries and paths)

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
