// Tests of the structures' boxes on the grid: shapes with their reach, texts, placements.
#include "model/grid_boxes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const std::string kLayer = "m";

void addShape(GridGeometry& grid, const Cell& cell, std::vector<GridPoint> points,
              bool isPath = false, std::int32_t width = 0) {
  GridShape shape;
  shape.layerName = &kLayer;
  shape.isPath = isPath;
  shape.width = width;
  grid.of(cell).addShape(shape, points);
}

const std::vector<GridPoint> kSquare = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}};

TEST(GridBoxesTest, ShapesTextsAndPlacementsAsPlaced) {
  CellLibrary library;
  GridGeometry grid;
  grid.setUserUnit(0.001);
  Cell& leaf = library.addCell("leaf");
  addShape(grid, leaf, kSquare);
  Cell& wire = library.addCell("wire");
  // A path 100 wide: its reach is its width and a unit for an odd half.
  addShape(grid, wire, {{0, 0}, {500, 0}}, true, 100);
  Cell& top = library.addCell("top");
  const std::string* leafName = library.internName("leaf");
  // Turned by 90 (stored -90) at (5000, 0): x from 4000 to 5000, widened by a unit.
  CellRef ref{.x = 5, .y = 0, .cellName = leafName};
  ref.rotation.y = -90;
  top.addRef(ref);
  // Two columns 3000 apart at (0, -4000).
  top.addArray({.x = 0,
                .y = -4,
                .colX = 6,
                .colY = -4,
                .rowX = 0,
                .rowY = -3,
                .columns = 2,
                .rows = 1,
                .cellName = leafName});
  // A text adds its point alone.
  top.addText({.x = -2, .y = 7});
  top.setTextString("t");
  GridBoxes boxes(library, grid, 0.001);
  EXPECT_EQ(boxes.of(leaf), (Box<double>{0, 0, 1000, 1000}));
  EXPECT_EQ(boxes.of(wire), (Box<double>{-101, -101, 601, 101}));
  EXPECT_EQ(boxes.of(top), (Box<double>{-2000, -4001, 5001, 7000}));
  EXPECT_EQ(boxes.childOf(top, leafName), &leaf);
  EXPECT_EQ(boxes.childOf(leaf, library.internName("leaf")), nullptr);  // its own name
  EXPECT_EQ(boxes.childOf(top, library.internName("missing")), nullptr);
}

TEST(GridBoxesTest, NothingDrawnAndCyclesAddNothing) {
  CellLibrary library;
  GridGeometry grid;
  Cell& empty = library.addCell("empty");
  Cell& a = library.addCell("a");
  Cell& b = library.addCell("b");
  addShape(grid, b, kSquare);
  a.addRef({.x = 10, .cellName = library.internName("b")});
  b.addRef({.cellName = library.internName("a")});  // closes a cycle
  a.addRef({.cellName = library.internName("empty")});
  GridBoxes boxes(library, grid, 1);
  EXPECT_FALSE(boxes.of(empty));
  EXPECT_EQ(boxes.of(a), (Box<double>{9, -1, 1011, 1001}));
  EXPECT_EQ(boxes.of(b), (Box<double>{0, 0, 1000, 1000}));
}

TEST(GridBoxesTest, PlacedBoxWidensAnInexactMap) {
  const Box<double> box{0, 0, 10, 20};
  const Affine turned = affineOf(exactQuarterTransformOf(2, 0, 90), 100, 0);
  EXPECT_EQ(placedBox(box, turned, true), (Box<double>{60, 0, 100, 20}));
  EXPECT_EQ(placedBox(box, turned, false), (Box<double>{59, -1, 101, 21}));
}

}  // namespace
