// Tests of a cell's element lists and their amending operations.
#include "model/cell.h"

#include <gtest/gtest.h>

namespace {

// The elements keep pointers to these names, so the strings must live longer than each test's
// cell.
const std::string kMetal = "metal1";
const std::string kA = "A";
const std::string kB = "B";

}  // namespace

TEST(CellTest, NewCellIsEmpty) {
  Cell cell("top");
  EXPECT_EQ(cell.name(), "top");
  EXPECT_FALSE(cell.hasReferences());
  EXPECT_EQ(cell.refCount(), 0);
  EXPECT_EQ(cell.arrayCount(), 0);
  EXPECT_TRUE(cell.prisms().empty() && cell.paths().empty() && cell.texts().empty());
}

TEST(CellTest, VertexSettersActOnTheLastElementWithinItsBounds) {
  Cell cell("c");
  cell.setPrismVertex(0, 1, 1);  // no prism yet: nothing happens
  cell.addPrism(1, 2, 3, &kMetal);
  cell.addPrism(5, 6, 2, &kMetal);
  // Only the second prism may change, since the setters have no argument to choose an earlier one.
  cell.setPrismVertex(1, 7, 8);
  cell.setPrismVertex(2, 9, 9);   // == vertexCount: ignored
  cell.setPrismVertex(-1, 9, 9);  // ignored
  const Prism& first = cell.prisms()[0];
  const Prism& last = cell.prisms()[1];
  EXPECT_EQ(first.vertexCount, 3);
  // Vertices start at zero, so a write that went to the wrong prism would show here.
  for (const Point& p : first.outline()) EXPECT_EQ(p.x, 0);
  EXPECT_EQ(last.outline()[1].x, 7);
  EXPECT_EQ(last.outline()[1].y, 8);
  // Also shows that index -1 was not clamped to the first vertex.
  EXPECT_EQ(last.outline()[0].x, 0);
  EXPECT_EQ(*last.layerName, "metal1");

  cell.addPath({.pathType = 2,
                .height = 1,
                .thickness = 1,
                .vertexCount = 2,
                .halfWidth = 0.5f,
                .layerName = &kMetal});
  // Paths have their own last element: this writes to the path although prisms exist in the same
  // cell.
  cell.setPathVertex(1, 3, 4);
  EXPECT_EQ(cell.paths().back().centreLine()[1].y, 4);
}

TEST(CellTest, SetOperationsOnEmptyListsChangeNothing) {
  // Each setter amends the last element of its list, so with none there it must return without
  // creating one.
  Cell cell("c");
  cell.setTextString("x");
  cell.setRefRotation(0, 90, 0);
  cell.setArrayRotation(0, 90, 0);
  cell.setTextRotation(0, 90, 0);
  EXPECT_TRUE(cell.texts().empty());
  EXPECT_FALSE(cell.hasReferences());
}

// The text of the last label is set afterwards (by STRING), and a second string replaces
// the first.
TEST(CellTest, TextKeepsTheLastStringItWasGiven) {
  Cell cell("c");
  cell.addText({.x = 1, .y = 2, .layerName = &kMetal});
  // A label without a string is told apart from one whose string is empty.
  EXPECT_FALSE(cell.texts().back().text.has_value());
  cell.setTextString("first");
  cell.setTextString("second");
  EXPECT_EQ(*cell.texts().back().text, "second");
}

TEST(CellTest, ReferenceAndArrayNamesByPosition) {
  Cell cell("c");
  cell.addRef({.cellName = &kA});
  cell.addRef({.cellName = &kB, .reflected = 1});
  // The rotation goes to the second reference alone; the first keeps its zero angle, checked
  // below.
  cell.setRefRotation(0, -90, 0);
  EXPECT_EQ(*cell.refName(1), "B");
  // Positions past the end or below zero give null instead of reading outside the list.
  EXPECT_EQ(cell.refName(2), nullptr);
  EXPECT_EQ(cell.refName(-1), nullptr);
  EXPECT_EQ(cell.refs()[0].rotation.y, 0);
  EXPECT_EQ(cell.refs()[1].rotation.y, -90);
  // References and arrays are numbered separately, so two references leave array position 0 empty.
  EXPECT_EQ(cell.arrayName(0), nullptr);

  Cell arrays("d");
  arrays.addArray({.colX = 30, .rowY = 20, .columns = 3, .rows = 2, .cellName = &kA});
  // An array alone is enough for the cell to count as having references.
  EXPECT_TRUE(arrays.hasReferences());
  EXPECT_EQ(arrays.arrayCount(), 1);
  EXPECT_EQ(*arrays.arrayName(0), "A");
}
