// A walk of the hierarchy below a structure that gives each structure's result once, after the
// results of the structures it places.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/cell.h"
#include "model/cell_library.h"

// Depth first with a stack of its own (hierarchies may be deep). `make(cell, placed)` gives the
// result of `cell`; `placed(name)` is the result of the structure a reference or array of it
// names, or null where that structure is missing, is the cell itself or closes a cycle.
// `results` keeps what earlier walks made, which is used as it stands; returns the result of
// `top`.
template <class Result, class Make>
Result& bottomUp(const Cell& top, const CellLibrary& library,
                 std::unordered_map<const Cell*, Result>& results, Make make) {
  if (const auto found = results.find(&top); found != results.end()) return found->second;
  std::unordered_set<const Cell*> inProgress;
  struct Frame {
    const Cell* cell;
    std::size_t next;  // the next reference, then the next array
  };
  std::vector<Frame> stack;
  const auto start = [&](const Cell& cell) {
    inProgress.insert(&cell);
    stack.push_back({&cell, 0});
  };
  const auto childOf = [&library](const Cell& cell, const std::string* name) -> const Cell* {
    return name && *name != cell.name() ? library.findCell(name) : nullptr;
  };
  start(top);
  while (!stack.empty()) {
    const Cell& cell = *stack.back().cell;
    std::size_t& next = stack.back().next;
    const std::size_t refCount = cell.refs().size();
    const std::size_t total = refCount + cell.arrays().size();
    const Cell* descendInto = nullptr;
    for (; next < total; ++next) {
      const Cell* child = childOf(cell, next < refCount ? cell.refs()[next].cellName
                                                        : cell.arrays()[next - refCount].cellName);
      if (child && !results.contains(child) && !inProgress.contains(child)) {
        descendInto = child;
        break;
      }
    }
    if (descendInto) {
      start(*descendInto);
      continue;
    }
    const auto placed = [&](const std::string* name) -> const Result* {
      const Cell* child = childOf(cell, name);
      if (!child) return nullptr;
      const auto found = results.find(child);
      return found != results.end() ? &found->second : nullptr;
    };
    Result result = make(cell, placed);
    results.emplace(&cell, std::move(result));
    inProgress.erase(&cell);
    stack.pop_back();
  }
  return results.at(&top);
}

// The same with a map of its own.
template <class Result, class Make>
Result bottomUp(const Cell& top, const CellLibrary& library, Make make) {
  std::unordered_map<const Cell*, Result> results;
  return std::move(bottomUp(top, library, results, make));
}
