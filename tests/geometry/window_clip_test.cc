// Tests of the window's cut of merged outlines: the area inside, valid rings on the grid of
// each layer, nothing outside.
#include "geometry/window_clip.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/geometry/merge_fixture.h"

namespace {

TEST(WindowClipTest, KeepsExactlyTheAreaInsideAsValidPolygons) {
  struct Case {
    const char* name;
    std::vector<std::vector<GridPoint>> boundaries;
    std::vector<GridPoint> path;  // of width 101: edges on half units
    Box<std::int64_t> window;
    double area;  // in the layer's grid steps, square
  };
  const std::vector<GridPoint> frame = {{0, 0},     {300, 0},   {300, 300}, {0, 300},   {0, 0},
                                        {100, 100}, {100, 200}, {200, 200}, {200, 100}, {100, 100}};
  const Case cases[] = {
      // Through the hole: a U of 150 x 300 less the hole's 50 x 100.
      {"frame cut through its hole", {frame}, {}, {150, -50, 400, 400}, 40000},
      // Two squares that touch, cut across both: one polygon.
      {"touching squares",
       {box(0, 0, 100, 100), box(100, 0, 200, 100)},
       {},
       {50, 20, 150, 400},
       100.0 * 80},
      // A path 101 wide, its edges at y = +-50.5, cut at x = 200 and 700 and at y = 20.
      {"odd path", {}, {{0, 0}, {1000, 0}}, {200, -1000, 700, 20}, 4 * 500 * 70.5},
      {"window outside", {box(0, 0, 100, 100)}, {}, {200, 200, 300, 300}, 0},
      {"window around it all", {frame}, {}, {-10, -10, 310, 310}, 300.0 * 300 - 100 * 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellGrid grid;
    for (const auto& b : c.boundaries) addBoundary(grid, b);
    if (!c.path.empty()) addPath(grid, c.path, 101);
    const CellOutline clipped = clipOutline(mergeCell(grid, 1), c.window);
    expectValid(clipped);
    double area = 0;
    for (const LayerOutline& layer : clipped.layers) {
      area += areaOf(layer);
      const std::int64_t f = layer.gridFactor;
      for (const OutlinePoint& p : layer.points) {
        EXPECT_GE(p.x, c.window.xmin * f);
        EXPECT_LE(p.x, c.window.xmax * f);
        EXPECT_GE(p.y, c.window.ymin * f);
        EXPECT_LE(p.y, c.window.ymax * f);
      }
    }
    EXPECT_DOUBLE_EQ(area, c.area);
    EXPECT_EQ(clipped.layers.empty(), c.area == 0);
  }
}

}  // namespace
