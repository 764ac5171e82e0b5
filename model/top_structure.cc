// Finding the unplaced structures and counting what a structure draws through its placements.
#include "model/top_structure.h"

#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();

std::uint64_t add(std::uint64_t a, std::uint64_t b) {
  return a > kMost - b ? kMost : a + b;
}

std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  if (a == 0 || b == 0) return 0;
  return a > kMost / b ? kMost : a * b;
}

std::uint64_t arrayCopies(const CellArray& array) {
  if (array.columns <= 0 || array.rows <= 0) return 0;
  return static_cast<std::uint64_t>(array.columns) * static_cast<std::uint64_t>(array.rows);
}

}  // namespace

// Depth first with a stack of its own (hierarchies may be deep); each structure's counts are
// made once, after those of the structures it places.
PlacedCounts placedCounts(const Cell& top, const CellLibrary& library) {
  enum class State : std::uint8_t { InProgress, Done };
  std::unordered_map<const Cell*, State> state;
  std::unordered_map<const Cell*, PlacedCounts> counts;
  struct Frame {
    const Cell* cell;
    std::size_t next;  // the next reference, then the next array
  };
  std::vector<Frame> stack;
  const auto start = [&](const Cell& cell) {
    state[&cell] = State::InProgress;
    stack.push_back({&cell, 0});
  };
  start(top);
  while (!stack.empty()) {
    const Cell& cell = *stack.back().cell;
    std::size_t& next = stack.back().next;
    const std::size_t refCount = cell.refs().size();
    const std::size_t total = refCount + cell.arrays().size();
    const Cell* descendInto = nullptr;
    for (; next < total; ++next) {
      const std::string* name =
          next < refCount ? cell.refs()[next].cellName : cell.arrays()[next - refCount].cellName;
      const Cell* child = name && *name != cell.name() ? library.findCell(name) : nullptr;
      if (child && !state.contains(child)) {
        descendInto = child;
        break;
      }
    }
    if (descendInto) {
      start(*descendInto);
      continue;
    }
    PlacedCounts own;
    own.shapes = cell.prisms().size() + cell.paths().size();
    own.texts = cell.texts().size();
    const auto place = [&](const std::string* name, std::uint64_t copies) {
      const Cell* child = name && *name != cell.name() ? library.findCell(name) : nullptr;
      if (!child || state[child] != State::Done) return;  // missing, or closing a cycle
      const PlacedCounts& c = counts[child];
      own.shapes = add(own.shapes, times(c.shapes, copies));
      own.texts = add(own.texts, times(c.texts, copies));
    };
    for (const CellRef& ref : cell.refs()) place(ref.cellName, 1);
    for (const CellArray& array : cell.arrays()) place(array.cellName, arrayCopies(array));
    counts[&cell] = own;
    state[&cell] = State::Done;
    stack.pop_back();
  }
  return counts[&top];
}

std::vector<TopCandidate> unplacedStructures(const CellLibrary& library) {
  std::unordered_set<const Cell*> placed;
  for (const auto& cell : library.cells()) {
    const auto mark = [&](const std::string* name) {
      if (!name || *name == cell->name()) return;
      if (const Cell* child = library.findCell(name)) placed.insert(child);
    };
    for (const CellRef& ref : cell->refs()) mark(ref.cellName);
    for (const CellArray& array : cell->arrays()) mark(array.cellName);
  }
  std::vector<TopCandidate> candidates;
  for (const auto& cell : library.cells()) {
    if (placed.contains(cell.get()) || library.findCell(cell->name()) != cell.get()) continue;
    candidates.push_back({cell.get(), placedCounts(*cell, library)});
  }
  return candidates;
}

const TopCandidate* largestCandidate(const std::vector<TopCandidate>& candidates) {
  const TopCandidate* best = nullptr;
  for (const TopCandidate& candidate : candidates) {
    if (!best || candidate.counts.shapes > best->counts.shapes) best = &candidate;
  }
  return best;
}
