// The boxes that structures cover on the database grid, as placed in their own coordinates.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "model/box.h"
#include "model/cell_library.h"
#include "model/grid_geometry.h"
#include "model/placement_transform.h"

// The reach of a path's outline beyond its centre line's box: the mitre limit of twice the
// half width, the longest end extension, and half a unit for an odd width; 0 for a boundary.
std::int64_t shapeReach(const GridShape& shape);

// The box of `box` under `map`; widened by a database unit when the map is not exact on the
// grid, so that rounding never takes a crossed placement for one inside or outside.
Box<double> placedBox(const Box<double>& box, const Affine& map, bool exact);

// The box (database units) of each structure with what it places, each made once: its shapes
// with their reach, its texts' points, and the boxes of its references and of the corner
// instances of its arrays, each placed as the scene places it and widened by a unit. None for
// a structure that draws nothing. A reference that closes a cycle adds nothing.
class GridBoxes {
 public:
  // `unit`: the size of a database unit in user units.
  GridBoxes(const CellLibrary& library, const GridGeometry& grid, double unit)
      : library_(library), grid_(grid), unit_(unit) {}

  // The structure a placement of `cell` names, or null where it names `cell` or none.
  const Cell* childOf(const Cell& cell, const std::string* name) const {
    return name && *name != cell.name() ? library_.findCell(name) : nullptr;
  }

  const std::optional<Box<double>>& of(const Cell& root);

 private:
  // `boxOf(name)`: the box of a structure this cell places, as bottomUp gives it.
  template <class BoxOf>
  std::optional<Box<double>> own(const Cell& cell, const BoxOf& boxOf) const;

  const CellLibrary& library_;
  const GridGeometry& grid_;
  double unit_;
  std::unordered_map<const Cell*, std::optional<Box<double>>> done_;
};
