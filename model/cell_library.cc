// The cell library and the extent computation over the reference hierarchy.
#include "model/cell_library.h"

Cell& CellLibrary::addCell(std::string_view name) {
  cells_.push_back(std::make_unique<Cell>(std::string(name)));
  Cell& cell = *cells_.back();
  byName_.emplace(std::string_view(cell.name()), &cell);  // the first cell of a name stays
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
  return found != cellOfName_.end() ? found->second : findCell(*name);
}

const std::string* CellLibrary::internName(std::string_view name) {
  auto [interned, added] = names_.emplace(name);
  if (added) cellOfName_.emplace(&*interned, findCell(std::string_view(*interned)));
  return &*interned;
}

Box<float> CellLibrary::extent() {
  Box<float> result{10000000, 10000000, -10000000, -10000000};
  for (auto it = cells_.rbegin(); it != cells_.rend(); ++it) {
    const Box<float>& e = (*it)->extent(*this);
    if (e.xmax > result.xmax) result.xmax = e.xmax;
    if (e.xmin < result.xmin) result.xmin = e.xmin;
    if (e.ymax > result.ymax) result.ymax = e.ymax;
    if (e.ymin < result.ymin) result.ymin = e.ymin;
  }
  return result;
}

void CellLibrary::reportCycle(const Cell& referencing, const Cell& referenced) {
  if (reportedCycles_.emplace(&referencing, &referenced).second && cycleReporter_) {
    cycleReporter_(referencing, referenced);
  }
}

namespace {

void widenByPoints(Box<float>& e, std::span<const Point> points) {
  for (const Point& p : points) e.widen(p.x, p.y);
}

}  // namespace

// Depth first over the references with a stack of its own, so that the depth of a hierarchy
// never grows the call stack. A reference to a cell whose extent is still being computed
// closes a cycle: it adds nothing and is reported once.
void CellLibrary::computeExtent(Cell& root) {
  if (root.extentCache().state != ExtentState::NotStarted) return;

  struct Frame {
    Cell* cell;
    std::size_t next;  // the next reference, then the next array (after all references)
  };
  std::vector<Frame> stack;
  auto start = [&stack](Cell& cell) {
    cell.extentCache().state = ExtentState::InProgress;
    for (const Prism& prism : cell.prisms())
      widenByPoints(cell.extentCache().extent, prism.outline());
    for (const PathElement& path : cell.paths())
      widenByPoints(cell.extentCache().extent, path.centreLine());
    stack.push_back({&cell, 0});
  };
  // The child a placement adds, or nullptr when it adds nothing (its own name, a missing
  // structure, a cycle). Sets `descend` when the child's extent must be computed first.
  auto childOf = [this](Cell& cell, const std::string* name, bool& descend) -> Cell* {
    descend = false;
    if (!name || *name == cell.name()) return nullptr;
    Cell* child = findCell(name);
    if (!child) return nullptr;
    switch (child->extentCache().state) {
      case ExtentState::NotStarted:
        descend = true;
        return child;
      case ExtentState::InProgress:
        reportCycle(cell, *child);
        return nullptr;
      case ExtentState::Done:
        return child;
    }
    return nullptr;
  };

  start(root);
  while (!stack.empty()) {
    Cell& cell = *stack.back().cell;
    std::size_t& next = stack.back().next;
    Box<float>& e = cell.extentCache().extent;
    Cell* descendInto = nullptr;
    const std::size_t refCount = cell.refs().size();
    const std::size_t total = refCount + cell.arrays().size();
    while (next < total) {
      bool descend = false;
      if (next < refCount) {
        const CellRef& ref = cell.refs()[next];
        Cell* child = childOf(cell, ref.cellName, descend);
        if (descend) {
          descendInto = child;
          break;
        }
        if (child) {
          const Box<float>& c = child->extentCache().extent;
          if (ref.x + c.xmax > e.xmax) e.xmax = ref.x + c.xmax;
          if (ref.x + c.xmin < e.xmin) e.xmin = ref.x + c.xmin;
          if (ref.y + c.ymax > e.ymax) e.ymax = ref.y + c.ymax;
          if (ref.y + c.ymin < e.ymin) e.ymin = ref.y + c.ymin;
        }
      } else {
        const CellArray& array = cell.arrays()[next - refCount];
        Cell* child = childOf(cell, array.cellName, descend);
        if (descend) {
          descendInto = child;
          break;
        }
        if (child) {
          const Box<float>& c = child->extentCache().extent;
          if (array.colX + c.xmax > e.xmax) e.xmax = array.colX + c.xmax;
          if (array.x + c.xmin < e.xmin) e.xmin = array.x + c.xmin;
          if (array.rowY + c.ymax > e.ymax) e.ymax = array.rowY + c.ymax;
          if (array.y + c.ymin < e.ymin) e.ymin = array.y + c.ymin;
        }
      }
      ++next;
    }
    if (descendInto) {
      start(*descendInto);  // `next` stays: the placement is taken again once the child is done
      continue;
    }
    if (cell.prisms().empty() && cell.paths().empty() && cell.refs().empty() &&
        cell.arrays().empty()) {
      e = {0, 0, 0, 0};
    }
    cell.extentCache().state = ExtentState::Done;
    stack.pop_back();
  }
}
