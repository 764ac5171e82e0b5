// All cells of a stream in stream order, their lookup by name, and bounding rectangles.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "model/box.h"
#include "model/cell.h"

class CellLibrary {
 public:
  // Told of a reference that closes a cycle: the referencing and the referenced cell.
  using CycleReporter = std::function<void(const Cell& referencing, const Cell& referenced)>;

  CellLibrary() = default;
  CellLibrary(const CellLibrary&) = delete;
  CellLibrary& operator=(const CellLibrary&) = delete;

  // Appends a new cell of that name (a name already present makes a second cell).
  Cell& addCell(std::string_view name);
  // The cell at `index` counted from 0 in stream order; nullptr outside the library.
  Cell* cellAt(std::int32_t index) const;
  // The first cell added whose name equals `name` byte for byte; nullptr when none does.
  Cell* findCell(std::string_view name) const;
  // The same for a name given by pointer; an interned name is found without hashing its text.
  Cell* findCell(const std::string* name) const;
  std::int32_t count() const { return static_cast<std::int32_t>(cells_.size()); }
  const std::vector<std::unique_ptr<Cell>>& cells() const { return cells_; }

  // One shared copy of a structure name, for the references and arrays that name it.
  const std::string* internName(std::string_view name);

  // The rectangle (user units) that `cell`'s boundaries and paths cover, and the rectangles of
  // the cells it places, each moved by the placement's point alone (an array's by its column
  // and row points): the default form's camera frame. 0, 0, 0, 0 for a cell without elements.
  // Made once for each cell, depth first; a reference that closes a cycle adds nothing and is
  // reported once.
  const Box<float>& extentOf(const Cell& cell);
  // The union of the extents of all cells, each in its own coordinates.
  Box<float> extent();

  void setCycleReporter(CycleReporter reporter) { cycleReporter_ = std::move(reporter); }

 private:
  void reportCycle(const Cell& referencing, const Cell& referenced);

  std::vector<std::unique_ptr<Cell>> cells_;
  std::unordered_map<std::string_view, Cell*> byName_;
  std::unordered_set<std::string> names_;
  // Every interned name and the first cell of that name (nullptr while there is none).
  std::unordered_map<const std::string*, Cell*> cellOfName_;
  CycleReporter cycleReporter_;
  std::set<std::pair<const Cell*, const Cell*>> reportedCycles_;
  std::unordered_map<const Cell*, Box<float>> extents_;
};
