// Finding the unplaced structures and counting what a structure draws through its placements.
#include "model/top_structure.h"

#include <limits>
#include <unordered_set>

#include "model/bottom_up.h"

namespace {

// Totals build from the bottom up: a structure's own shapes and texts, plus each child's finished
// totals times the copies placed, in arithmetic that stops at the maximum instead of wrapping.
// Candidates take two passes, one marking what other structures place, one counting what stays
// unmarked. Two structures that place each other are both marked, so neither becomes a candidate.
constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();

std::uint64_t add(std::uint64_t a, std::uint64_t b) {
  // Compares before adding, since the sum itself could wrap.
  return a > kMost - b ? kMost : a + b;
}

std::uint64_t times(std::uint64_t a, std::uint64_t b) {
  // Also keeps the division below from dividing by zero.
  if (a == 0 || b == 0) return 0;
  return a > kMost / b ? kMost : a * b;
}

std::uint64_t arrayCopies(const CellArray& array) {
  // A negative count cast to unsigned would become a huge number of copies.
  if (array.columns <= 0 || array.rows <= 0) return 0;
  return static_cast<std::uint64_t>(array.columns) * static_cast<std::uint64_t>(array.rows);
}

}  // namespace

PlacedCounts placedCounts(const Cell& top, const CellLibrary& library) {
  return bottomUp<PlacedCounts>(top, library, [](const Cell& cell, const auto& placed) {
    PlacedCounts own;
    own.shapes = cell.prisms().size() + cell.paths().size();
    own.texts = cell.texts().size();
    const auto place = [&](const std::string* name, std::uint64_t copies) {
      const PlacedCounts* child = placed(name);
      if (!child) return;  // missing, or closing a cycle
      const PlacedCounts& c = *child;
      // A child of 3 shapes in a 4 by 5 array adds 60.
      own.shapes = add(own.shapes, times(c.shapes, copies));
      own.texts = add(own.texts, times(c.texts, copies));
    };
    for (const CellRef& ref : cell.refs()) place(ref.cellName, 1);
    for (const CellArray& array : cell.arrays()) place(array.cellName, arrayCopies(array));
    return own;
  });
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
    // Marks land on the first structure of a name, so a later namesake is never marked and needs
    // the second test.
    if (placed.contains(cell.get()) || library.findCell(cell->name()) != cell.get()) continue;
    candidates.push_back({cell.get(), placedCounts(*cell, library)});
  }
  return candidates;
}

// The result points into `candidates` and lasts only as long as its elements stay in place.
const TopCandidate* largestCandidate(const std::vector<TopCandidate>& candidates) {
  const TopCandidate* best = nullptr;
  for (const TopCandidate& candidate : candidates) {
    if (!best || candidate.counts.shapes > best->counts.shapes) best = &candidate;
  }
  return best;
}
