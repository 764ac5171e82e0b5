// The walk of the hierarchy below a structure that reaches each structure once, after the
// structures it places: the one walk behind extents, counts, boxes and the order of declarations.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/cell.h"
#include "model/cell_library.h"

// The structure that a placement of `cell` named `name` places, or null where the name is
// missing from `library`, is none or is the cell's own.
inline Cell* placedCell(const Cell& cell, const std::string* name, const CellLibrary& library) {
  return name && *name != cell.name() ? library.findCell(name) : nullptr;
}

// Depth first with a stack of its own (hierarchies may be deep), from `top` (a Cell or a const
// Cell). `isDone(cell)` tells a structure that is finished already, which is not entered again.
// `pass(cell, name, child, closesCycle)` is told of each placement of a cell, its references
// then its arrays in their order, as the walk passes it: `child` as placedCell gives it, and
// `closesCycle` where that structure is still in progress further up the walk. `finish(cell)` is
// called once every structure the cell places is finished or passed over, and must make
// `isDone(cell)` true.
template <class CellType, class IsDone, class Pass, class Finish>
void walkBottomUp(CellType& top, const CellLibrary& library, IsDone isDone, Pass pass,
                  Finish finish) {
  if (isDone(top)) return;
  std::unordered_set<const Cell*> inProgress;
  struct Frame {
    CellType* cell;
    std::size_t next;  // the next reference, then the next array
  };
  std::vector<Frame> stack;
  const auto start = [&](CellType& cell) {
    inProgress.insert(&cell);
    stack.push_back({&cell, 0});
  };
  start(top);
  while (!stack.empty()) {
    CellType& cell = *stack.back().cell;
    std::size_t& next = stack.back().next;
    const std::size_t refCount = cell.refs().size();
    const std::size_t total = refCount + cell.arrays().size();
    CellType* descendInto = nullptr;
    while (next < total && !descendInto) {
      const std::string* name =
          next < refCount ? cell.refs()[next].cellName : cell.arrays()[next - refCount].cellName;
      ++next;
      CellType* child = placedCell(cell, name, library);
      const bool done = child && isDone(*child);
      const bool closesCycle = child && !done && inProgress.contains(child);
      pass(cell, name, child, closesCycle);
      if (child && !done && !closesCycle) descendInto = child;
    }
    if (descendInto) {
      start(*descendInto);
      continue;
    }
    finish(cell);
    inProgress.erase(&cell);
    stack.pop_back();
  }
}

// Passes every placement by.
struct PassBy {
  void operator()(const Cell&, const std::string*, const Cell*, bool) const {}
};

// Each structure's result, made once: `make(cell, placed)` gives the result of `cell`;
// `placed(name)` is the result of the structure a reference or array of it names, or null where
// that structure is missing, is the cell itself or closes a cycle. `results` keeps what earlier
// walks made, which is used as it stands; `pass` is told of each placement as walkBottomUp tells
// it. Returns the result of `top`.
template <class Result, class Make, class Pass = PassBy>
Result& bottomUp(const Cell& top, const CellLibrary& library,
                 std::unordered_map<const Cell*, Result>& results, Make make, Pass pass = {}) {
  walkBottomUp(
      top, library, [&results](const Cell& cell) { return results.contains(&cell); }, pass,
      [&](const Cell& cell) {
        const auto placed = [&](const std::string* name) -> const Result* {
          const Cell* child = placedCell(cell, name, library);
          if (!child) return nullptr;
          const auto found = results.find(child);
          return found != results.end() ? &found->second : nullptr;
        };
        Result result = make(cell, placed);
        results.emplace(&cell, std::move(result));
      });
  return results.at(&top);
}

// The same with a map of its own.
template <class Result, class Make>
Result bottomUp(const Cell& top, const CellLibrary& library, Make make) {
  std::unordered_map<const Cell*, Result> results;
  return std::move(bottomUp(top, library, results, make));
}
