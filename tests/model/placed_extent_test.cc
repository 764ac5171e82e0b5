// Tests of a structure's extent as placed: moved, turned, mirrored, magnified, in arrays.
#include "model/placed_extent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

const std::string kLayer = "m";

void addRectangle(Cell& cell, float x0, float y0, float x1, float y1) {
  cell.addPrism(0, 1, 5, &kLayer);
  cell.setPrismVertex(0, x0, y0);
  cell.setPrismVertex(1, x1, y0);
  cell.setPrismVertex(2, x1, y1);
  cell.setPrismVertex(3, x0, y1);
  cell.setPrismVertex(4, x0, y0);
}

struct Rect {
  double xmin, xmax, ymin, ymax;
};

void expectNear(const PlacedBox& box, const Rect& expected) {
  EXPECT_NEAR(box.xmin, expected.xmin, 1e-4);
  EXPECT_NEAR(box.xmax, expected.xmax, 1e-4);
  EXPECT_NEAR(box.ymin, expected.ymin, 1e-4);
  EXPECT_NEAR(box.ymax, expected.ymax, 1e-4);
}

}  // namespace

TEST(PlacedExtentTest, PlacementsAsTheSceneMakesThem) {
  // The child covers 0..10 x 0..4; each case places it once in "top".
  struct Case {
    const char* name;
    std::function<void(Cell&, const std::string*)> place;
    Rect expected;
  };
  const Case cases[] = {
      {"moved",
       [](Cell& t, const std::string* n) { t.addRef({.x = 100, .y = 50, .cellName = n}); },
       {100, 110, 50, 54}},
      // GDS2 angle 90 (stored negated): x turns into y.
      {"turned by 90",
       [](Cell& t, const std::string* n) {
         t.addRef({.x = 100, .y = 50, .cellName = n});
         t.setRefRotation(0, -90, 0);
       },
       {96, 100, 50, 60}},
      {"mirrored about x",
       [](Cell& t, const std::string* n) { t.addRef({.cellName = n, .reflected = 1}); },
       {0, 10, -4, 0}},
      {"mirrored, then turned by 90",
       [](Cell& t, const std::string* n) {
         t.addRef({.cellName = n, .reflected = 1});
         t.setRefRotation(0, -90, 0);
       },
       {0, 4, 0, 10}},
      {"magnified by 2",
       [](Cell& t, const std::string* n) { t.addRef({.x = 1, .y = 1, .mag = 2, .cellName = n}); },
       {1, 21, 1, 9}},
      {"turned by 45",
       [](Cell& t, const std::string* n) {
         t.addRef({.cellName = n});
         t.setRefRotation(0, -45, 0);
       },
       {-4 * 0.70710678, 10 * 0.70710678, 0, 14 * 0.70710678}},
      // 3 columns of pitch 20, 2 rows of pitch 10: the last copy starts at 40, 10.
      {"array",
       [](Cell& t, const std::string* n) {
         t.addArray({.colX = 60, .rowY = 20, .columns = 3, .rows = 2, .cellName = n});
       },
       {0, 50, 0, 14}},
      // A quarter-turned array takes its pitches along the other axes, as the scene does.
      {"quarter-turned array",
       [](Cell& t, const std::string* n) {
         t.addArray({.colY = 30, .rowX = 40, .columns = 3, .rows = 2, .cellName = n});
         t.setArrayRotation(0, -90, 0);
       },
       {-4, 20, 0, 30}},
      {"array without copies",
       [](Cell& t, const std::string* n) {
         t.addArray({.colX = 60, .rowY = 20, .rows = 2, .cellName = n});
         addRectangle(t, 0, 0, 1, 1);
       },
       {0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellLibrary library;
    addRectangle(library.addCell("child"), 0, 0, 10, 4);
    Cell& top = library.addCell("top");
    c.place(top, library.internName("child"));
    const std::optional<PlacedBox> box = placedExtent(top, library);
    ASSERT_TRUE(box.has_value());
    expectNear(*box, c.expected);
  }
}

TEST(PlacedExtentTest, PathsCountWithTheirWidthAndNothingDrawnIsNone) {
  CellLibrary library;
  Cell& wire = library.addCell("wire");
  Point* points =
      wire.addPath({.thickness = 1, .vertexCount = 2, .halfWidth = 1.5f, .layerName = &kLayer});
  points[0] = {0, 0};
  points[1] = {10, 0};
  expectNear(*placedExtent(wire, library), {-1.5, 11.5, -1.5, 1.5});

  // The heights run from the lowest base to the highest top, through the placements.
  Cell& via = library.addCell("via");
  via.addPrism(4, 2, 4, &kLayer);
  Cell& stack = library.addCell("stack");
  addRectangle(stack, 0, 0, 1, 1);  // from 0, 1 thick
  stack.addRef({.mag = 3, .cellName = library.internName("via")});
  const std::optional<PlacedBox> heights = placedExtent(stack, library);
  ASSERT_TRUE(heights.has_value());
  EXPECT_EQ(heights->bottom, 0);
  EXPECT_EQ(heights->top, 6);
  EXPECT_EQ(placedExtent(wire, library)->top, 1);

  Cell& labels = library.addCell("labels");  // texts count only when asked for
  labels.addText({.x = 5, .y = 5, .height = 3, .mag = 2, .layerName = &kLayer});
  // Justified 0, 0: moved left by half its length, 2; glyphs 4.8 wide and 2 high about 3, 5.
  labels.setTextString("VGND");
  labels.addRef({.cellName = library.internName("missing")});
  EXPECT_FALSE(placedExtent(labels, library).has_value());
  const std::optional<PlacedBox> withTexts = placedExtent(labels, library, true);
  ASSERT_TRUE(withTexts.has_value());
  const double radius = std::hypot(4.8, 2.0);
  expectNear(*withTexts, {3 - radius, 3 + radius, 5 - radius, 5 + radius});
  EXPECT_NEAR(withTexts->bottom, 2.8, 1e-6);
  EXPECT_EQ(withTexts->top, 3);

  Cell& a = library.addCell("a");  // a cycle ends, adding nothing
  Cell& b = library.addCell("b");
  a.addRef({.x = 100, .cellName = library.internName("b")});
  b.addRef({.x = 100, .cellName = library.internName("a")});
  addRectangle(b, 0, 0, 1, 1);
  expectNear(*placedExtent(a, library), {100, 101, 0, 1});
}
