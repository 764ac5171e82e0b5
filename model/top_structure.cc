// Finding the unplaced structures and counting what a structure draws through its placements.
#include "model/top_structure.h"

#include <limits>
#include <unordered_set>

#include "base/saturated.h"
#include "model/bottom_up.h"

namespace {

// Totals shapes and texts from the placed cells upwards, and finds the cells that no other cell
// places. unplacedStructures first marks every placed cell, then runs placedCounts on those left
// over. largestCandidate returns a pointer into the caller's vector, so it lasts only while that
// vector stays unchanged.
std::uint64_t arrayCopies(const CellArray& array) {
  // Must precede the casts, which would turn -1 into a huge unsigned count.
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
      // With 5 own shapes, a 3 by 4 array of a 10-shape child gives 5 + 10 * 12 = 125.
      own.shapes = saturatedSum(own.shapes, saturatedProduct(c.shapes, copies));
      own.texts = saturatedSum(own.texts, saturatedProduct(c.texts, copies));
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
      // Two cells that place each other are both marked, so neither becomes a candidate.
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
    // Strictly greater keeps the earlier of equals, including totals that both saturated: 7, 9, 9
    // picks the second.
    if (!best || candidate.counts.shapes > best->counts.shapes) best = &candidate;
  }
  return best;
}
