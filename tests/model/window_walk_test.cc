// Tests of a window's plan: the placements it keeps whole, cuts and leaves out, as data.
#include "model/window_walk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kLayer = "m";

// A top in database units of 0.001 user units that places a square of 0..1000 (the leaf):
// at (0, 0), (4000, 0) and (9000, 0), turned by 45 at (1500, 1500), magnified by 1.5 at
// (20000, 0), and in ten columns 2000 apart at (0, 3000); with a text at (100, 100).
struct Layout {
  CellLibrary library;
  GridGeometry grid;
  Cell* top = nullptr;

  Layout() {
    grid.setUserUnit(0.001);
    Cell& leaf = library.addCell("leaf");
    GridShape square;
    square.layerName = &kLayer;
    grid.of(leaf).addShape(
        square, std::vector<GridPoint>{{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
    top = &library.addCell("top");
    const std::string* name = library.internName("leaf");
    for (const float x : {0.0f, 4.0f, 9.0f}) top->addRef({.x = x, .cellName = name});
    top->addRef({.x = 1.5f, .y = 1.5f, .cellName = name});
    top->setRefRotation(0, -45, 0);
    top->addRef({.x = 20, .mag = 1.5f, .cellName = name});
    top->addArray({.x = 0,
                   .y = 3,
                   .colX = 20,
                   .colY = 3,
                   .rowX = 0,
                   .rowY = 4,
                   .columns = 10,
                   .rows = 1,
                   .cellName = name});
    top->addText({.x = 0.1f, .y = 0.1f});
    top->setTextString("in");
  }
};

TEST(WindowWalkTest, WindowsAgainstThePlacementsKeptCutAndLeftOut) {
  struct Case {
    const char* name;
    Box<std::int64_t> window;
    std::size_t shared, cut, leftOut;
    std::size_t placements, arrays, texts, inside, crossing;
    const char* error;  // the start of the plan's error, or null
  };
  const Case cases[] = {
      // The first square and the turned one inside, the second crossed, the rest outside; of
      // the columns the first two inside (one array of two), the third crossed.
      {"a corner", {-100, -100, 4500, 5000}, 4, 2, 9, 2, 1, 1, 0, 2, nullptr},
      {"around it all", {-10000, -10000, 50000, 50000}, 15, 0, 0, 5, 1, 1, 0, 0, nullptr},
      {"beside it", {30000, 30000, 40000, 40000}, 0, 0, 15, 0, 0, 0, 0, 0, nullptr},
      // The edge through the first square: its shape is copied as a crossed one.
      {"through a square", {-100, -100, 500, 500}, 0, 1, 14, 0, 0, 1, 0, 1, nullptr},
      // The first column alone: a placement of its own, not an array.
      {"one column", {-100, 2950, 1100, 4100}, 1, 0, 14, 1, 0, 0, 0, 0, nullptr},
      {"through the turned square",
       {2000, 2000, 3000, 2900},
       0,
       0,
       15,
       0,
       0,
       0,
       0,
       0,
       "the window's edge crosses a placement of leaf turned by other than quarter turns"},
      {"through the magnified square",
       {20500, -100, 30000, 500},
       0,
       0,
       14,
       0,
       0,
       0,
       0,
       0,
       "the window's edge crosses a placement of leaf magnified by other than a whole number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Layout layout;
    const WindowPlan plan = planWindow(*layout.top, layout.library, layout.grid, c.window);
    if (c.error) {
      ASSERT_TRUE(plan.error);
      EXPECT_EQ(plan.error->rfind(c.error, 0), 0u) << *plan.error;
      continue;
    }
    EXPECT_FALSE(plan.error) << *plan.error;
    EXPECT_EQ(plan.shared, c.shared);
    EXPECT_EQ(plan.cut, c.cut);
    EXPECT_EQ(plan.leftOut, c.leftOut);
    EXPECT_EQ(plan.placements.size(), c.placements);
    EXPECT_EQ(plan.exactPlacements.size(), c.placements);
    EXPECT_EQ(plan.arrays.size(), c.arrays);
    EXPECT_EQ(plan.exactArrays.size(), c.arrays);
    EXPECT_EQ(plan.texts.size(), c.texts);
    EXPECT_EQ(plan.inside.shapes().size(), c.inside);
    EXPECT_EQ(plan.crossing.shapes().size(), c.crossing);
  }
}

// The two columns inside a corner window stay one array in the top's coordinates, and the
// cut square's shape is copied where the top has it.
TEST(WindowWalkTest, SubArraysAndCutShapesInTheTopsCoordinates) {
  Layout layout;
  const WindowPlan plan =
      planWindow(*layout.top, layout.library, layout.grid, {-100, -100, 4500, 5000});
  ASSERT_EQ(plan.arrays.size(), 1u);
  const CellArray& columns = plan.arrays[0];
  EXPECT_EQ(columns.columns, 2);
  EXPECT_EQ(columns.rows, 1);
  EXPECT_FLOAT_EQ(columns.x, 0);
  EXPECT_FLOAT_EQ(columns.y, 3);
  EXPECT_FLOAT_EQ(columns.colX, 4);
  ASSERT_EQ(plan.crossing.shapes().size(), 2u);
  // The second square, then the array's third column.
  EXPECT_EQ(plan.crossing.shapes()[0].points()[0], (GridPoint{4000, 0}));
  EXPECT_EQ(plan.crossing.shapes()[1].points()[0], (GridPoint{4000, 3000}));
  // No numbers of the stream were kept for this top: none are composed.
  EXPECT_FALSE(plan.exactArrays[0]);
}

// Where the reader kept the stream's numbers, a placement inside keeps them, composed through
// the cut placement it lies in.
TEST(WindowWalkTest, TheStreamsNumbersComposeThroughACutPlacement) {
  CellLibrary library;
  GridGeometry grid;
  grid.setUserUnit(0.001);
  Cell& leaf = library.addCell("leaf");
  GridShape square;
  square.layerName = &kLayer;
  grid.of(leaf).addShape(square,
                         std::vector<GridPoint>{{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
  // A pair of leaves at (0, 0) and (5000, 0), placed turned by 90 at (10000, 0).
  Cell& pair = library.addCell("pair");
  const std::string* leafName = library.internName("leaf");
  pair.addRef({.x = 0, .cellName = leafName});
  pair.addRef({.x = 5, .cellName = leafName});
  grid.placementsOf(pair).refs = {{{0, 0}, {0, 0}, {0, 0}, 1, 0},
                                  {{5000, 0}, {5000, 0}, {5000, 0}, 1, 0}};
  Cell& top = library.addCell("top");
  top.addRef({.x = 10, .cellName = library.internName("pair")});
  top.setRefRotation(0, -90, 0);
  grid.placementsOf(top).refs = {{{10000, 0}, {10000, 0}, {10000, 0}, 1, 90}};
  // The window holds the first leaf (at 9900..10000 x 0..100) and crosses the pair.
  const WindowPlan plan = planWindow(top, library, grid, {9000, -100, 11000, 1000});
  ASSERT_FALSE(plan.error);
  EXPECT_EQ(plan.shared, 1u);
  EXPECT_EQ(plan.cut, 1u);
  EXPECT_EQ(plan.leftOut, 1u);
  ASSERT_EQ(plan.exactPlacements.size(), 1u);
  ASSERT_TRUE(plan.exactPlacements[0]);
  EXPECT_EQ(plan.exactPlacements[0]->origin, (GridPoint{10000, 0}));
  EXPECT_EQ(plan.exactPlacements[0]->angle, 90);
  EXPECT_FLOAT_EQ(plan.placements[0].x, 10);
  EXPECT_EQ(plan.placements[0].rotation.y, -90.0f);
}

}  // namespace
