// A walk of the hierarchy below a structure that gives each structure's result once, after the
// results of the structures it places.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/cell.h"
#include "model/cell_library.h"

// Depth first with a stack of its own (hierarchies may be deep). `make(cell, placed)` gives the
// result of `cell`; `placed(name)` is the result of the structure a reference or array of it
// names, or null where that structure is missing, is the cell itself or closes a cycle.
// Returns the result of `top`.
template <class Result, class Make>
Result bottomUp(const Cell& top, const CellLibrary& library, Make make) {
  enum class State : std::uint8_t { InProgress, Done };
  std::unordered_map<const Cell*, State> state;
  std::unordered_map<const Cell*, Result> results;
  struct Frame {
    const Cell* cell;
    std::size_t next;  // the next reference, then the next array
  };
  std::vector<Frame> stack;
  const auto start = [&](const Cell& cell) {
    state[&cell] = State::InProgress;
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
      if (child && !state.contains(child)) {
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
      if (!child || state[child] != State::Done) return nullptr;
      return &results[child];
    };
    Result result = make(cell, placed);
    results[&cell] = std::move(result);
    state[&cell] = State::Done;
    stack.pop_back();
  }
  return std::move(results[&top]);
}
