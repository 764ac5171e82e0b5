// The cell library and the extent computation over the reference hierarchy.
#include "model/cell_library.h"

#include "model/bottom_up.h"

// Owns the cells, finds them by name and works out their extents. Names are looked up by text in
// one map and by interned pointer in another; addCell and internName each update the pointer map,
// so cells and the names that refer to them may arrive in either order. Extents are made bottom up
// and kept in extents_, so elements appended to a cell after its extent was made are not counted.
Cell& CellLibrary::addCell(std::string_view name) {
  cells_.push_back(std::make_unique<Cell>(std::string(name)));
  Cell& cell = *cells_.back();
  // The key views the cell's own name, which stays in place because the cell is held by pointer.
  byName_.emplace(std::string_view(cell.name()), &cell);  // the first cell of a name stays
  // The name was interned before this cell came: its entry is filled now unless an earlier cell
  // holds it.
  if (auto interned = names_.find(cell.name()); interned != names_.end()) {
    Cell*& first = cellOfName_[&*interned];
    if (!first) first = &cell;
  }
  return cell;
}

Cell* CellLibrary::cellAt(std::int32_t index) const {
  if (index < 0 || index >= count()) return nullptr;
  return cells_[static_cast<std::size_t>(index)].get();
}

Cell* CellLibrary::findCell(std::string_view name) const {
  auto found = byName_.find(name);
  return found == byName_.end() ? nullptr : found->second;
}

Cell* CellLibrary::findCell(const std::string* name) const {
  if (!name) return nullptr;
  auto found = cellOfName_.find(name);
  // An interned name without a cell gives null here at once; just a pointer that was not interned
  // falls back to its text.
  return found != cellOfName_.end() ? found->second : findCell(*name);
}

const std::string* CellLibrary::internName(std::string_view name) {
  auto [interned, added] = names_.emplace(name);
  // Elements of an unordered_set keep their addresses when it rehashes, so the pointer can serve
  // as a key and be handed out.
  if (added) cellOfName_.emplace(&*interned, findCell(std::string_view(*interned)));
  return &*interned;
}

Box<float> CellLibrary::extent() {
  // Starts inside out so that the first extent replaces every side; without cells it is returned
  // like this.
  Box<float> result{10000000, 10000000, -10000000, -10000000};
  for (auto it = cells_.rbegin(); it != cells_.rend(); ++it) {
    const Box<float>& e = extentOf(**it);
    if (e.xmax > result.xmax) result.xmax = e.xmax;
    if (e.xmin < result.xmin) result.xmin = e.xmin;
    if (e.ymax > result.ymax) result.ymax = e.ymax;
    if (e.ymin < result.ymin) result.ymin = e.ymin;
  }
  return result;
}

void CellLibrary::reportCycle(const Cell& referencing, const Cell& referenced) {
  // The pair is recorded even while no reporter is set, so a reporter set later is not told of it.
  if (reportedCycles_.emplace(&referencing, &referenced).second && cycleReporter_) {
    cycleReporter_(referencing, referenced);
  }
}

namespace {

void widenByPoints(Box<float>& e, std::span<const Point> points) {
  for (const Point& p : points) e.widen(p.x, p.y);
}

}  // namespace

// The sums are the floats' own, in the order of the placements, so that the camera's digits
// stay as they are.
const Box<float>& CellLibrary::extentOf(const Cell& cell) {
  const auto make = [](const Cell& c, const auto& placed) {
    Box<float> e{1000000, 1000000, -1000000, -1000000};
    for (const Prism& prism : c.prisms()) widenByPoints(e, prism.outline());
    for (const PathElement& path : c.paths()) widenByPoints(e, path.centreLine());
    // The child's rectangle moved by `left` and `bottom` at its low edges and by `right` and
    // `top` at its high ones.
    const auto widenByChild = [&e](const Box<float>& child, float left, float bottom, float right,
                                   float top) {
      if (right + child.xmax > e.xmax) e.xmax = right + child.xmax;
      if (left + child.xmin < e.xmin) e.xmin = left + child.xmin;
      if (top + child.ymax > e.ymax) e.ymax = top + child.ymax;
      if (bottom + child.ymin < e.ymin) e.ymin = bottom + child.ymin;
    };
    for (const CellRef& ref : c.refs()) {
      if (const Box<float>* child = placed(ref.cellName)) {
        widenByChild(*child, ref.x, ref.y, ref.x, ref.y);
      }
    }
    for (const CellArray& array : c.arrays()) {
      if (const Box<float>* child = placed(array.cellName)) {
        // An array at x = 10 with colX = 50 and a child from 0 to 5 spans 10 to 55: low edges move
        // by the origin, high ones by the column and row points.
        widenByChild(*child, array.x, array.y, array.colX, array.rowY);
      }
    }
    // Texts do not count towards the extent, so a cell holding nothing else also gets zeros
    // instead of the inside-out start.
    if (c.prisms().empty() && c.paths().empty() && c.refs().empty() && c.arrays().empty()) {
      e = {0, 0, 0, 0};
    }
    return e;
  };
  const auto pass = [this](const Cell& referencing, const std::string*, const Cell* referenced,
                           bool closesCycle) {
    if (closesCycle) reportCycle(referencing, *referenced);
  };
  // The reference points into extents_ and stays valid as more cells are added to that map.
  return bottomUp(cell, *this, extents_, make, pass);
}
