// Tests of the unplaced structures and of what a structure draws through its placements.
#include "model/top_structure.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

const std::string kLayer = "m";

void addShapes(Cell& cell, int count) {
  for (int i = 0; i < count; ++i) cell.addPrism(0, 1, 4, &kLayer);
}

std::vector<std::string> namesOf(const std::vector<TopCandidate>& candidates) {
  std::vector<std::string> names;
  for (const TopCandidate& c : candidates) names.push_back(c.cell->name());
  return names;
}

}  // namespace

TEST(TopStructureTest, CountsEveryPlacementThroughReferencesAndArrays) {
  CellLibrary library;
  Cell& leaf = library.addCell("leaf");
  addShapes(leaf, 3);
  leaf.addText({.layerName = &kLayer});
  Cell& row = library.addCell("row");
  row.addArray({.colX = 40,
                .rowY = 10,
                .columns = 4,
                .rows = 1,
                .cellName = library.internName("leaf")});  // 4 copies
  row.addPath({.thickness = 1, .vertexCount = 2, .halfWidth = 1, .layerName = &kLayer});
  Cell& top = library.addCell("top");
  top.addRef({.cellName = library.internName("row")});
  top.addRef({.y = 50, .cellName = library.internName("row")});
  top.addRef({.y = 90, .cellName = library.internName("leaf")});
  addShapes(top, 2);
  // top: 2 own + 2 rows of (4 x 3 + 1) + 3 = 31 shapes; texts 2 x 4 + 1 = 9.
  const PlacedCounts counts = placedCounts(top, library);
  EXPECT_EQ(counts.shapes, 31u);
  EXPECT_EQ(counts.texts, 9u);

  const std::vector<TopCandidate> candidates = unplacedStructures(library);
  ASSERT_EQ(namesOf(candidates), std::vector<std::string>{"top"});
  EXPECT_EQ(candidates[0].counts.shapes, 31u);
}

TEST(TopStructureTest, TheLargestOfSeveralUnplacedStructuresWins) {
  CellLibrary library;
  Cell& fill = library.addCell("fill");  // first in the stream, as in the PDKs' blocks
  addShapes(fill, 5);
  Cell& self = library.addCell("self");  // placing itself does not make it placed
  self.addRef({.cellName = library.internName("self")});
  addShapes(self, 1);
  Cell& block = library.addCell("block");
  block.addArray(
      {.colX = 10, .rowY = 10, .columns = 10, .rows = 10, .cellName = library.internName("cell")});
  Cell& cell = library.addCell("cell");
  addShapes(cell, 2);
  library.addCell("block");  // a second structure of a taken name is not a candidate

  const std::vector<TopCandidate> candidates = unplacedStructures(library);
  EXPECT_EQ(namesOf(candidates), (std::vector<std::string>{"fill", "self", "block"}));
  const TopCandidate* largest = largestCandidate(candidates);
  ASSERT_NE(largest, nullptr);
  EXPECT_EQ(largest->cell->name(), "block");
  EXPECT_EQ(largest->counts.shapes, 200u);
  EXPECT_EQ(largestCandidate({}), nullptr);
}

TEST(TopStructureTest, CyclesMissingCellsAndHugeCountsEndWell) {
  CellLibrary library;
  Cell& a = library.addCell("a");
  Cell& b = library.addCell("b");
  a.addRef({.cellName = library.internName("b")});
  a.addRef({.cellName = library.internName("missing")});
  b.addRef({.cellName = library.internName("a")});  // closes a cycle: adds nothing
  addShapes(a, 1);
  addShapes(b, 1);
  EXPECT_EQ(placedCounts(a, library).shapes, 2u);
  EXPECT_TRUE(unplacedStructures(library).empty());  // each places the other

  // Ten levels of 65535 x 65535 arrays: far beyond 64 bits, held at the largest count.
  CellLibrary deep;
  Cell* previous = &deep.addCell("l0");
  addShapes(*previous, 1);
  for (int level = 1; level <= 10; ++level) {
    Cell& next = deep.addCell("l" + std::to_string(level));
    next.addArray({.colX = 1,
                   .rowY = 1,
                   .columns = 65535,
                   .rows = 65535,
                   .cellName = deep.internName(previous->name())});
    previous = &next;
  }
  EXPECT_EQ(placedCounts(*previous, deep).shapes, std::numeric_limits<std::uint64_t>::max());
}
