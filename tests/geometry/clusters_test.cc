// Tests of the clusters: shapes that reach each other gathered, and the union of clusters the
// whole union on any number of threads.
#include "geometry/clusters.h"

#include <gtest/gtest.h>

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/geometry/merge_fixture.h"

namespace {

TEST(ClustersTest, ClustersGatherShapesThatReachEachOther) {
  CellGrid grid;
  addRectangle(grid, 0, 0, 10, 10);        // 0: touches 2
  addRectangle(grid, 100, 100, 110, 110);  // 1: alone
  addRectangle(grid, 10, 0, 20, 10);       // 2: touches 0 and 3
  addRectangle(grid, 20, 10, 30, 20);      // 3: touches 2 at a corner
  addPath(grid, {{50, 60}, {60, 60}}, 4);  // 4: its end reaches 5 once widened
  addRectangle(grid, 61, 50, 70, 70);      // 5
  const std::vector<LayerShapes> layers = layersOf(grid);
  ASSERT_EQ(layers.size(), 1u);
  for (const bool spatial : {false, true}) {
    const LayerClusters clusters = clustersOf(grid, layers[0], spatial);
    std::vector<std::vector<std::size_t>> found;
    for (const Cluster& c : clusters.clusters) {
      const auto shapes = clusters.shapesOf(c);
      found.emplace_back(shapes.begin(), shapes.end());
    }
    if (spatial) std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::vector<std::size_t>>{{0, 2, 3}, {1}, {4, 5}}));
  }
}

// Random rectangles and paths on two layers, enough for the merge to run on workers: the
// outline is the same on one thread as on four, and its area is that of one Clipper union of
// all the shapes at once.
TEST(ClustersTest, ClusteredUnionIsTheWholeUnionWhateverTheThreads) {
  CellGrid grid;
  std::mt19937 random(7);
  std::uniform_int_distribution<std::int32_t> at(0, 200000);
  std::uniform_int_distribution<std::int32_t> size(10, 3000);
  ClipperLib::Paths metal;
  for (int i = 0; i < 24000; ++i) {
    const std::int32_t x = at(random), y = at(random), w = size(random), h = size(random);
    const std::string& layer = i % 3 == 0 ? kPoly : kMetal;
    if (i % 7 == 0) {
      addPath(grid, {{x, y}, {x + w, y}, {x + w, y + h}}, 2 * (w % 50) + 10, 0, 0, 0, layer);
    } else {
      addRectangle(grid, x, y, x + w, y + h, layer);
      if (&layer == &kMetal) {
        metal.push_back({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
      }
    }
  }
  const CellOutline one = mergeCell(grid, 1);
  const CellOutline four = mergeCell(grid, 4);
  ASSERT_EQ(one.layers.size(), four.layers.size());
  for (std::size_t l = 0; l < one.layers.size(); ++l) {
    EXPECT_EQ(one.layers[l].points, four.layers[l].points);
    EXPECT_EQ(one.layers[l].ringStart, four.layers[l].ringStart);
    EXPECT_EQ(one.layers[l].polygonStart, four.layers[l].polygonStart);
  }
  // The metal's rectangles alone, against one union of them.
  CellGrid rectangles;
  for (const auto& r : metal)
    addRectangle(rectangles, static_cast<std::int32_t>(r[0].X), static_cast<std::int32_t>(r[0].Y),
                 static_cast<std::int32_t>(r[2].X), static_cast<std::int32_t>(r[2].Y));
  const CellOutline merged = mergeCell(rectangles);
  ClipperLib::Clipper clipper;
  clipper.AddPaths(metal, ClipperLib::ptSubject, true);
  ClipperLib::Paths united;
  clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  double expected = 0;
  for (const auto& ring : united) expected += ClipperLib::Area(ring);
  ASSERT_EQ(merged.layers.size(), 1u);
  EXPECT_DOUBLE_EQ(areaOf(merged.layers[0]), expected);
  expectValid(merged);
}

}  // namespace
