// The stored boundaries and paths in integer database units, kept for the merged scene form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class Cell;

// One vertex on the database grid, as the stream gives it.
struct GridPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const GridPoint&) const = default;
};

// A boundary or a path of one cell, with its layer's name and stack position in database
// units (as the process file gives them). Its vertices are `count` points from `first` on
// in the cell's point list: a boundary's as read (usually closed by a repeat of the first
// point), a path's centre line.
struct GridShape {
  const std::string* layerName = nullptr;
  float height = 0;
  float thickness = 0;
  std::size_t first = 0;
  std::uint32_t count = 0;
  bool isPath = false;
  std::int16_t pathType = 0;
  std::int32_t width = 0;  // the WIDTH as read; negative is absolute
  std::int32_t bgnExtn = 0;
  std::int32_t endExtn = 0;
};

// The shapes of one cell in the order the reader stored them.
struct CellGrid {
  std::vector<GridPoint> points;
  std::vector<GridShape> shapes;
};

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

  // The size of a database unit in user units, as the last UNITS record gives it (0 before
  // any).
  double userUnit() const { return userUnit_; }
  void setUserUnit(double userUnit) { userUnit_ = userUnit; }

 private:
  std::unordered_map<const Cell*, CellGrid> cells_;
  double userUnit_ = 0;
};
