// Tests the merged form's placements: whole, half and other steps, mirrors, magnifications,
// angles and the far-camera shift, as text.
#include "scene/merged_placement.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kLeaf = "leaf";

TEST(MergedPlacementTest, ReferencesInGridStepsAtTheMeshesScale) {
  struct Case {
    const char* name;
    GridPlacement placement;
    std::int32_t reflected;
    GeometryUnits units;
    const char* text;
  };
  const Case cases[] = {
      {"plain, on odd nanometres",
       {{35135, -15755}, {}, {}, 1, 0},
       0,
       {0.001, 0},
       "object{str_leaf translate <35135,-15755,0>*0.001}\n"},
      {"mirrored, magnified, turned",
       {{-5, 7}, {}, {}, 1.0 / 3, 37.5},
       1,
       {0.001, 0},
       "object{str_leaf scale <1,-1,1> scale <0.3333333333333333,0.3333333333333333,1> "
       "rotate <0,0,37.5> translate <-5,7,0>*0.001}\n"},
      {"angles reduced exactly to under a turn",
       {{0, 0}, {}, {}, 1, -3690},
       0,
       {0.001, 0},
       "object{str_leaf rotate <0,0,-90> translate <0,0,0>*0.001}\n"},
      {"a whole turn is none",
       {{0, 0}, {}, {}, 1, 720},
       0,
       {0.001, 0},
       "object{str_leaf translate <0,0,0>*0.001}\n"},
      {"seen from far: the point moved as in the meshes",
       {{2147483647, -2147483648}, {}, {}, 1e9, 270},
       0,
       {0.001, 4},
       "object{str_leaf scale <1000000000,1000000000,1> rotate <0,0,270> "
       "translate <214748.3647,-214748.3648,0>*10}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CellRef ref{.x = 0, .y = 0, .mag = 1, .cellName = &kLeaf, .reflected = c.reflected};
    SceneSink scene;
    writeMergedReference(scene, ref, c.placement, c.units);
    EXPECT_EQ(scene.text(), c.text);
  }
}

// Each step of an array in whole steps where it is whole, in half steps where it is half, and
// otherwise as the distance that POV-Ray divides by the count; the column and the row point
// both count along x and y, so that any turn of the array places its instances.
TEST(MergedPlacementTest, ArraysStepByTheirPointsOverTheirCounts) {
  struct Case {
    const char* name;
    GridPlacement placement;
    std::int32_t columns, rows;
    GeometryUnits units;
    const char* line;  // the instance
  };
  const Case cases[] = {
      {"plain, whole steps",
       {{1235, 7235}, {3350, 7235}, {1235, 8865}, 1, 0},
       3,
       2,
       {0.001, 0},
       "\t\tobject{str_leaf translate <1235+705*colcount,7235+815*rowcount,0>*0.001}\n"},
      {"half and thirds of a step",
       {{0, 0}, {1411, 0}, {0, -2117}, 1, 0},
       2,
       3,
       {0.001, 0},
       "\t\tobject{str_leaf translate <0+705.5*colcount,0-2117*rowcount/3,0>*0.001}\n"},
      {"quarter-turned: the columns run along y",
       {{7235, 7235}, {7235, 9350}, {5605, 7235}, 1, 90},
       3,
       2,
       {0.001, 0},
       "\t\tobject{str_leaf rotate <0,0,90> translate <7235-815*rowcount,7235+705*colcount,0>"
       "*0.001}\n"},
      {"at 37.5 degrees, seen from far",
       {{10235, 7235}, {12390, 8889}, {11459, 5640}, 1, 37.5},
       3,
       2,
       {0.001, 2},
       "\t\tobject{str_leaf rotate <0,0,37.5> translate <102.35+21.55*colcount/3+6.12*rowcount,"
       "72.35+16.54*colcount/3-7.975*rowcount,0>*0.1}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CellArray array{.mag = 1, .columns = c.columns, .rows = c.rows, .cellName = &kLeaf};
    SceneSink scene;
    writeMergedArray(scene, array, c.placement, c.units);
    const std::string expected = "#declare colcount = 0;\n#while (colcount < " +
                                 std::to_string(c.columns) +
                                 ")\n\t#declare rowcount = 0;\n\t#while (rowcount < " +
                                 std::to_string(c.rows) + ")\n" + c.line +
                                 "\t\t#declare rowcount = rowcount + 1;\n\t#end\n\t#declare "
                                 "colcount = colcount + 1;\n#end\n";
    EXPECT_EQ(scene.text(), expected);
  }
  // No instances, nothing written.
  for (const auto& [columns, rows] : {std::pair{0, 3}, std::pair{3, 0}}) {
    SceneSink scene;
    const CellArray array{.mag = 1, .columns = columns, .rows = rows, .cellName = &kLeaf};
    writeMergedArray(scene, array, {{0, 0}, {100, 0}, {0, 100}, 1, 0}, {0.001, 0});
    EXPECT_EQ(scene.text(), "");
  }
}

}  // namespace
