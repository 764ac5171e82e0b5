// The placements a structure gives its glTF nodes: which are asked for and kept, in what order,
// and their numbers from the stream's integers or from the reader's user units.
#include "scene/gltf_placing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/cell_library.h"

namespace {

// References A, B and arrays C (2 x 3), D (no columns), E (1 x 1); B draws nothing. Every name
// is asked for once in the cell's order (the order decides which structure is made first, and
// so the meshes' indices), and only those that draw are kept, D left out.
TEST(GltfPlacingTest, KeepsThePlacementsThatDrawInTheirOrder) {
  CellLibrary library;
  Cell cell("top");
  const Cell leaf("leaf");
  for (const char* name : {"A", "B"}) cell.addRef({.cellName = library.internName(name)});
  cell.addArray({.columns = 2, .rows = 3, .cellName = library.internName("C")});
  cell.addArray({.columns = 0, .rows = 3, .cellName = library.internName("D")});
  cell.addArray({.columns = 1, .rows = 1, .cellName = library.internName("E")});
  std::string asked;
  const DrawingCell drawing = [&](const std::string* name) -> const Cell* {
    asked += *name;
    return *name == "B" ? nullptr : &leaf;
  };
  const std::vector<Placed> list = placementsOf(cell, nullptr, 1, drawing);
  EXPECT_EQ(asked, "ABCDE");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_FALSE(list[0].array);
  EXPECT_EQ(list[1].count(), 6u);
  EXPECT_TRUE(list[2].array);
  EXPECT_EQ(list[2].count(), 1u);
}

// The same array from the stream's integers and from the reader's floats in user units of
// 1000 database units: its origin, turn, mirror and steps alike, an instance at origin + i
// columns + j rows.
TEST(GltfPlacingTest, AnArraysNumbersFromTheGridOrFromUserUnits) {
  CellLibrary library;
  Cell cell("top");
  const Cell leaf("leaf");
  cell.addArray({.x = 1,
                 .y = 2,
                 .colX = 7,
                 .colY = 2,
                 .rowX = 1,
                 .rowY = 5.5,
                 .mag = 2,
                 .columns = 3,
                 .rows = 7,
                 .cellName = library.internName("leaf"),
                 .rotation = {0, 0, -90},
                 .reflected = 1});
  const DrawingCell drawing = [&](const std::string*) { return &leaf; };
  CellPlacements exact;
  exact.arrays.push_back({{1000, 2000}, {7000, 2000}, {1000, 5500}, 2, 90});
  // Numbers of two arrays for the cell's one: not the stream's own, so none of them are used.
  CellPlacements partial;
  partial.arrays = {GridPlacement{}, exact.arrays[0]};
  for (const CellPlacements* grid : {&exact, &partial, static_cast<CellPlacements*>(nullptr)}) {
    SCOPED_TRACE(grid == &exact ? "exact" : grid ? "partial" : "none");
    const std::vector<Placed> list = placementsOf(cell, grid, 0.001, drawing);
    ASSERT_EQ(list.size(), 1u);
    const Placed& p = list[0];
    EXPECT_EQ(p.cell, &leaf);
    EXPECT_EQ(p.count(), 21u);
    const Placing at = p.at(2, 6);
    EXPECT_DOUBLE_EQ(at.x, 1000 + 2 * 2000);
    EXPECT_DOUBLE_EQ(at.y, 2000 + 6 * 500);
    EXPECT_EQ(at.angle, 90);
    EXPECT_EQ(at.mag, 2);
    EXPECT_TRUE(at.mirrored);
  }
}

}  // namespace
