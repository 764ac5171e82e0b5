// The merged outline of each layer of a structure: its boundaries and path outlines united.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/grid_geometry.h"

// A point of a merged outline, in grid steps (database units times the layer's grid factor).
struct OutlinePoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
  bool operator==(const OutlinePoint&) const = default;
};

// One piece of a merged layer: its outer ring, then its holes. Rings are not closed by a
// repeated point; no two rings cross.
struct OutlinePolygon {
  std::vector<std::vector<OutlinePoint>> rings;
};

// The union of one layer's shapes in a structure.
struct LayerOutline {
  const std::string* layerName = nullptr;
  float height = 0;     // database units, as the process file gives it
  float thickness = 0;  // database units
  // Grid steps per database unit: 1, or 2 when a path of odd width puts its edges on half
  // units.
  std::int32_t gridFactor = 1;
  std::vector<OutlinePolygon> polygons;
};

// The merged outlines of a cell, one per layer in the order the layers first occur, and the
// count of shapes left out because they enclose no area (boundaries of fewer than three
// distinct points or of no area, paths of fewer than two distinct points).
struct CellOutline {
  std::vector<LayerOutline> layers;
  std::int32_t leftOut = 0;
};

// Path ends by type: 0 flush, 1 round (a half circle of the half width), 2 extended by the
// half width, 4 extended by BGNEXTN and ENDEXTN; any other type is flush. Joins are mitred,
// squared off where a mitre would reach further than twice the half width (a sharp turn or
// a path that folds back).
CellOutline mergeCell(const CellGrid& grid);
