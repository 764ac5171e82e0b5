// Tests the array loops: golden text, and where the written loops place every instance.
#include "scene/array_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <utility>

namespace {

const std::string kLeaf = "Leaf";

struct ArrayCase {
  float x, y, colX, colY, rowX, rowY;
  std::int32_t columns, rows;
  float rotation;  // as stored: the negated angle
  float mag = 1;
  std::int32_t reflected = 0;
};

std::string arrayText(const ArrayCase& a) {
  Cell cell("C");
  cell.addArray({.x = a.x,
                 .y = a.y,
                 .colX = a.colX,
                 .colY = a.colY,
                 .rowX = a.rowX,
                 .rowY = a.rowY,
                 .mag = a.mag,
                 .columns = a.columns,
                 .rows = a.rows,
                 .cellName = &kLeaf,
                 .reflected = a.reflected});
  if (a.rotation != 0) cell.setArrayRotation(0, a.rotation, 0);
  SceneSink scene;
  writeArray(scene, cell.arrays().back());
  return scene.text();
}

double declared(const std::string& text, const char* name) {
  std::smatch m;
  const bool found =
      std::regex_search(text, m, std::regex(std::string("#declare ") + name + " = ([^;]*);"));
  EXPECT_TRUE(found) << name;
  return found ? std::strtod(m[1].str().c_str(), nullptr) : 0;
}

using Position = std::pair<long, long>;  // in hundredths

Position hundredths(double x, double y) {
  return {std::lround(x * 100), std::lround(y * 100)};
}

// Runs the written loops as POV-Ray does: colcount over cols, rowcount over rows, each
// instance translated to <X+dx*colcount,Y+dy*rowcount,0>.
std::multiset<Position> placed(const std::string& text) {
  const double dx = declared(text, "dx");
  const double dy = declared(text, "dy");
  const long cols = std::lround(declared(text, "cols"));
  const long rows = std::lround(declared(text, "rows"));
  std::smatch m;
  const std::regex translate("translate <([-0-9.]+)\\+dx\\*colcount,([-0-9.]+)\\+dy\\*rowcount,0>");
  EXPECT_TRUE(std::regex_search(text, m, translate));
  const double x = std::strtod(m[1].str().c_str(), nullptr);
  const double y = std::strtod(m[2].str().c_str(), nullptr);
  EXPECT_NE(text.find("#while (colcount < cols)\n\t#declare rowcount = 0;\t#while (rowcount < "
                      "rows)\n"),
            std::string::npos);
  std::multiset<Position> result;
  for (long colcount = 0; colcount < cols; ++colcount) {
    for (long rowcount = 0; rowcount < rows; ++rowcount) {
      result.insert(hundredths(x + dx * static_cast<double>(colcount),
                               y + dy * static_cast<double>(rowcount)));
    }
  }
  return result;
}

// Column i, row j of a quarter-turned array: (x + j(rowX - x)/rows, y + i(colY - y)/columns).
std::multiset<Position> quarterTurnLattice(const ArrayCase& a) {
  std::multiset<Position> result;
  for (int i = 0; i < a.columns; ++i) {
    for (int j = 0; j < a.rows; ++j) {
      result.insert(hundredths(a.x + j * double(a.rowX - a.x) / a.rows,
                               a.y + i * double(a.colY - a.y) / a.columns));
    }
  }
  return result;
}

TEST(ArrayLoop, PlainFormGolden) {
  EXPECT_EQ(arrayText({1, 2, 31, 2, 1, 12, 3, 2, 45, 2, 1}),
            "#declare dx = 10.00;\n"
            "#declare dy = 5.00;\n"
            "#declare colcount = 0;\n"
            "#declare cols = 3;\n"
            "#declare rows = 2;\n"
            "#while (colcount < cols)\n"
            "\t#declare rowcount = 0;\t#while (rowcount < rows)\n"
            "\t\tobject{str_Leaf scale <2.00,2.00,1> scale <1,-1,1> "
            "translate <1.00+dx*colcount,2.00+dy*rowcount,0> "
            "Rotate_Around_Trans(<0,0,-45.00>,<1.00+dx*colcount,2.00+dy*rowcount,0>)}\n"
            "\t\t#declare rowcount = rowcount + 1;\n"
            "\t#end\n"
            "\t#declare colcount = colcount + 1;\n"
            "#end\n");
}

TEST(ArrayLoop, PlainFormPlacesColumnsAlongXAndRowsAlongY) {
  std::multiset<Position> want;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 2; ++j) want.insert(hundredths(1 + 10 * i, 2 + 5 * j));
  }
  EXPECT_EQ(placed(arrayText({1, 2, 31, 2, 1, 12, 3, 2, 0})), want);
}

// A quarter turn puts the column point along y and the row point along x; the written loops
// must still stand column i, row j where the lattice has it, for either direction and for
// the stored angles that reduce to a quarter turn.
TEST(ArrayLoop, QuarterTurnFormPlacesEveryInstanceOnTheLattice) {
  struct Case {
    const char* name;
    ArrayCase array;
    const char* turn;
  };
  const Case cases[] = {
      // ANGLE 90: columns run up +y, rows along -x.
      {"stored -90", {3, 4, 3, 34, -7, 4, 3, 2, -90}, "Rotate_Around_Trans(<0,0,90.00>,"},
      // ANGLE -90: columns run down -y, rows along +x.
      {"stored 90", {3, 4, 3, -26, 13, 4, 3, 2, 90}, "Rotate_Around_Trans(<0,0,-90.00>,"},
      {"stored 270", {3, 4, 3, 34, -7, 4, 3, 2, 270}, "Rotate_Around_Trans(<0,0,-270.00>,"},
      {"stored -270", {3, 4, 3, -26, 13, 4, 3, 2, -270}, "Rotate_Around_Trans(<0,0,270.00>,"},
      {"one row of four", {0, 0, 0, 8, 5, 0, 4, 1, -90}, "Rotate_Around_Trans(<0,0,90.00>,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = arrayText(c.array);
    EXPECT_EQ(placed(text), quarterTurnLattice(c.array));
    EXPECT_EQ(placed(text).size(), std::size_t(c.array.columns * c.array.rows));
    EXPECT_NE(text.find(c.turn), std::string::npos) << text;
  }
  const std::string text = arrayText({3, 4, 3, 34, -7, 4, 3, 2, -90});
  EXPECT_EQ(declared(text, "dx"), -5);
  EXPECT_EQ(declared(text, "dy"), 10);
  EXPECT_EQ(declared(text, "cols"), 2);
  EXPECT_EQ(declared(text, "rows"), 3);
}

TEST(ArrayLoop, QuarterTurnRecognition) {
  const float quarter[] = {90, -90, 270, -270, 450, -450, 630};
  const float other[] = {0, 180, -180, 360, 45, 89.99f, -90.01f, 135};
  for (float r : quarter) EXPECT_TRUE(isQuarterTurn(r)) << r;
  for (float r : other) EXPECT_FALSE(isQuarterTurn(r)) << r;
}

TEST(ArrayLoop, ZeroCountsSkipButZeroExtentsStay) {
  EXPECT_EQ(arrayText({0, 0, 30, 0, 0, 20, 0, 2, 0}), "");
  EXPECT_EQ(arrayText({0, 0, 30, 0, 0, 20, 3, 0, 0}), "");
  EXPECT_EQ(arrayText({0, 0, 0, 30, -20, 0, 0, 2, -90}), "");
  // One column whose column point lies on the origin, turned by 180 as IO cells have it.
  const std::string text = arrayText({5, 5, 5, 5, 5, 25, 1, 2, 180});
  EXPECT_EQ(text.rfind("#declare dx = 0.00;\n#declare dy = 10.00;\n", 0), 0u) << text;
  EXPECT_EQ(placed(text), (std::multiset<Position>{hundredths(5, 5), hundredths(5, 15)}));
  // A stored 270 with a plain-form extent of 0 is not lost either.
  EXPECT_NE(arrayText({0, 0, 0, 30, -20, 0, 3, 2, 270}), "");
}

}  // namespace
