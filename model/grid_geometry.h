// The stored boundaries and paths in integer database units, kept for the merged scene form.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/block_pool.h"
#include "model/box.h"
#include "model/chunked_list.h"

class Cell;

// One vertex on the database grid, as the stream gives it.
struct GridPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const GridPoint&) const = default;
};

// A boundary or a path of one cell, with its layer's name and stack position in database
// units (as the process file gives them), and its vertices: a boundary's as read (usually
// closed by a repeat of the first point), a path's centre line.
struct GridShape {
  const std::string* layerName = nullptr;
  float height = 0;
  float thickness = 0;
  GridPoint* vertices = nullptr;  // kept by the cell's CellGrid
  std::uint32_t count = 0;
  bool isPath = false;
  std::int16_t pathType = 0;
  std::int32_t width = 0;  // the WIDTH as read; negative is absolute
  std::int32_t bgnExtn = 0;
  std::int32_t endExtn = 0;
  // The box of the vertices (xmax < xmin without vertices), set by fitBox().
  Box<std::int32_t> box{0, 0, -1, -1};

  std::span<const GridPoint> points() const { return {vertices, count}; }
  void fitBox() {
    if (count == 0) {
      box = {0, 0, -1, -1};
      return;
    }
    box = Box<std::int32_t>::at(vertices[0].x, vertices[0].y);
    for (const GridPoint& p : points()) box.widen(p.x, p.y);
  }
};

// The shapes of one cell in the order the reader stored them. Shapes and vertices are kept in
// blocks that never move, so that a large cell grows without copies.
class CellGrid {
 public:
  CellGrid() = default;
  CellGrid(const CellGrid&) = delete;
  CellGrid& operator=(const CellGrid&) = delete;
  CellGrid(CellGrid&&) = default;
  CellGrid& operator=(CellGrid&&) = default;

  // Appends `shape` with room for its `count` vertices; the caller fills them, then calls
  // fitBox() on the shape returned.
  GridShape& addShape(GridShape shape) {
    shape.vertices = allocate(shape.count);
    return shapes_.push_back(shape);
  }
  // Appends `shape` with a copy of `vertices`.
  void addShape(GridShape shape, std::span<const GridPoint> vertices) {
    shape.count = static_cast<std::uint32_t>(vertices.size());
    GridShape& added = addShape(shape);
    std::copy(vertices.begin(), vertices.end(), added.vertices);
    added.fitBox();
  }
  const ChunkedList<GridShape>& shapes() const { return shapes_; }

 private:
  GridPoint* allocate(std::size_t count) { return vertices_.allocate(count); }

  ChunkedList<GridShape> shapes_;
  BlockPool<GridPoint, 64> vertices_;
};

// A reference (SREF) or an array (AREF) of one cell as the stream gives it, kept for the merged
// form beside the cell's CellRef or CellArray of the same index: its points in database units,
// its magnification and angle (degrees, counter-clockwise) at the stream's own precision.
struct GridPlacement {
  GridPoint origin;
  GridPoint column;  // an array's column point and row point; an SREF's are its origin
  GridPoint row;
  double mag = 1;
  double angle = 0;
};

// The placements of one cell, each list in the order of the cell's own.
struct CellPlacements {
  std::vector<GridPlacement> refs;
  std::vector<GridPlacement> arrays;
};

// Whether `unit`, the size of a database unit in user units as a stream gives it, can place
// a scene: a number from 1e-12 to 1e12.
inline bool isUsableUnit(double unit) {
  return unit >= 1e-12 && unit <= 1e12;
}

// The exact geometry of every cell, filled by the reader when it is asked to keep it.
class GridGeometry {
 public:
  // The shapes of `cell`, made empty on the first call.
  CellGrid& of(const Cell& cell) { return cells_[&cell]; }
  // The shapes of `cell`, or nullptr when it has none.
  const CellGrid* find(const Cell& cell) const {
    const auto found = cells_.find(&cell);
    return found == cells_.end() ? nullptr : &found->second;
  }

  // The placements of `cell`, made empty on the first call.
  CellPlacements& placementsOf(const Cell& cell) { return placements_[&cell]; }
  // The placements of `cell`, or nullptr when it has none.
  const CellPlacements* findPlacements(const Cell& cell) const {
    const auto found = placements_.find(&cell);
    return found == placements_.end() ? nullptr : &found->second;
  }

  // The size of a database unit in user units, as the last UNITS record gives it (0 before
  // any).
  double userUnit() const { return userUnit_; }
  void setUserUnit(double userUnit) { userUnit_ = userUnit; }

 private:
  std::unordered_map<const Cell*, CellGrid> cells_;
  std::unordered_map<const Cell*, CellPlacements> placements_;
  double userUnit_ = 0;
};
