// Tests of the triangulation of merged polygons: the triangles cover each polygon exactly,
// holes included, with its own points only; what GEOS cannot cover is refused.
#include "geometry/triangulation.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Ring = std::vector<OutlinePoint>;

// A polygon of the rings given, the first outer, as a merged layer holds it.
struct Polygon {
  LayerOutline layer;
  explicit Polygon(const std::vector<Ring>& rings) {
    for (const Ring& ring : rings) layer.addRing(ring);
    layer.endPolygon();
  }
  PolygonView view() const { return layer.polygon(0); }
};

double cross(const OutlinePoint& a, const OutlinePoint& b, const OutlinePoint& c) {
  return static_cast<double>(b.x - a.x) * static_cast<double>(c.y - a.y) -
         static_cast<double>(c.x - a.x) * static_cast<double>(b.y - a.y);
}

// Whether (x, y) lies inside the ring (crossing rule; the points tested are never on an edge).
bool inside(const Ring& ring, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const double xi = static_cast<double>(ring[i].x), yi = static_cast<double>(ring[i].y);
    const double xj = static_cast<double>(ring[j].x), yj = static_cast<double>(ring[j].y);
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// Rings written as "x,y x,y ...", one string a ring.
std::vector<Ring> ringsOf(const std::vector<std::string>& texts) {
  std::vector<Ring> rings;
  for (const std::string& text : texts) {
    Ring ring;
    std::istringstream in(text);
    std::int64_t x = 0, y = 0;
    char comma = 0;
    while (in >> x >> comma >> y) ring.push_back({x, y});
    rings.push_back(ring);
  }
  return rings;
}

TEST(TriangulationTest, TrianglesCoverEachPolygonExactly) {
  struct Case {
    const char* name;
    std::vector<Ring> rings;
    bool cutPieceOnly = false;  // too large for GEOS
  };
  Ring staircase;
  for (std::int64_t i = 0; i < 9; ++i) {
    staircase.push_back({100 * i, 100 * i});
    staircase.push_back({100 * i + 100, 100 * i});
  }
  staircase.push_back({900, 900});
  staircase.push_back({0, 900});
  // Four teeth pointing up.
  Ring comb{{0, 0}, {700, 0}, {700, 300}};
  for (const std::int64_t x : {600, 400, 200}) {
    comb.insert(comb.end(), {{x, 300}, {x, 100}, {x - 100, 100}, {x - 100, 300}});
  }
  comb.push_back({0, 300});
  // Teeth pointing left from a spine: monotone along y alone.
  Ring sideComb{{0, 0}, {300, 0}, {300, 700}, {0, 700}};
  for (const std::int64_t y : {600, 400, 200}) {
    sideComb.insert(sideComb.end(), {{0, y}, {200, y}, {200, y - 100}, {0, y - 100}});
  }
  // A staircase of more points than GEOS is given: only the sweep of a cut piece covers it.
  Ring longStaircase;
  for (std::int64_t i = 0; i < 700; ++i) {
    longStaircase.push_back({100 * i + 100, 100 * i});
    longStaircase.push_back({100 * i + 100, 100 * i + 100});
  }
  for (std::int64_t i = 700; i-- > 0;) {
    longStaircase.push_back({100 * i, 100 * i + 200});
    longStaircase.push_back({100 * i, 100 * i + 100});
  }
  const std::vector<Case> cases = {
      {"triangle", {{{0, 0}, {10, 0}, {0, 10}}}},
      {"rectangle", {{{0, 0}, {2000000000, 0}, {2000000000, 5}, {0, 5}}}},
      {"far from the origin",
       {{{8000000000, -8000000000}, {8000000100, -8000000000}, {8000000100, -7999999900}}}},
      {"L", {{{0, 0}, {200, 0}, {200, 100}, {100, 100}, {100, 300}, {0, 300}}}},
      {"staircase", {staircase}},
      {"comb", {comb}},
      {"comb on its side", {sideComb}},
      {"long staircase", {longStaircase}, true},
      // Corners of both chains at one x, in line with each other.
      {"Z",
       {{{0, 0}, {100, 0}, {100, 100}, {200, 100}, {200, 300}, {100, 300}, {100, 200}, {0, 200}}}},
      {"U on one line",
       {{{0, 0}, {300, 0}, {300, 200}, {200, 200}, {200, 100}, {100, 100}, {100, 200}, {0, 200}}}},
      // Monotone along neither axis.
      {"spiral",
       {{{0, 0},
         {500, 0},
         {500, 500},
         {100, 500},
         {100, 200},
         {300, 200},
         {300, 300},
         {200, 300},
         {200, 400},
         {400, 400},
         {400, 100},
         {0, 100}}}},
      {"hole",
       {{{0, 0}, {300, 0}, {300, 300}, {0, 300}},
        {{100, 100}, {100, 200}, {200, 200}, {200, 100}}}},
      {"two holes",
       {{{0, 0}, {500, 0}, {500, 200}, {0, 200}},
        {{100, 50}, {100, 150}, {200, 150}, {200, 50}},
        {{300, 50}, {300, 150}, {400, 100}}}},
      {"holes beside vertices of the outer ring at their x",
       {{{0, 0}, {100, 0}, {100, 45}, {145, 45}, {145, 0}, {300, 0}, {300, 200}, {0, 200}},
        {{100, 100}, {100, 110}, {145, 110}, {145, 100}},
        {{100, 150}, {100, 160}, {145, 160}, {145, 150}}}},
      // A merged layer that GEOS 3.11 cannot cover as it stands (its holes are joined to the
      // outer ring across an edge); turned by a quarter it can.
      {"holes GEOS joins wrongly unless turned",
       ringsOf(
           {"56885,48229 56845,48229 56845,48468 57320,48468 57320,49203 57796,49203 57796,48840 "
            "57918,48840 57918,48611 60054,48611 60054,49579 60153,49579 60153,48254 59649,48254 "
            "59649,47297 60353,47297 60353,47505 60538,47505 60538,48923 61241,48923 61241,49388 "
            "61279,49388 61279,49163 63903,49163 63903,50763 64503,50763 64503,50882 63903,50882 "
            "63903,51599 63875,51599 63875,52321 64612,52321 64612,50251 64726,50251 64726,48619 "
            "64894,48619 64894,50251 66007,50251 66007,51429 66729,51429 66729,51642 66957,51642 "
            "66957,51023 67346,51023 67346,51932 67123,51932 67123,53903 66729,53903 66729,53970 "
            "66632,53970 66632,54549 65776,54549 65776,56635 62961,56635 62961,56477 62916,56477 "
            "62916,56594 61689,56594 61689,56531 60673,56531 60673,57034 59661,57034 59661,57529 "
            "59538,57529 59538,57034 59063,57034 59063,56183 58909,56183 58909,54221 59434,54221 "
            "59434,53274 59464,53274 59464,52717 60268,52717 60268,51576 60842,51576 60842,51202 "
            "60472,51202 60472,49741 60153,49741 60153,49628 60054,49628 60054,51505 60040,51505 "
            "60040,52014 57800,52014 57800,50193 56988,50193 56988,49627 56807,49627 56807,49803 "
            "55541,49803 55541,48839 55874,48839 55874,48468 56815,48468 56815,48229 55263,48229 "
            "55263,45703 56885,45703",
            "62916,55803 62916,55913 62961,55913 62961,55803",
            "62916,55344 62916,55461 62961,55461 62961,55344",
            "61332,53565 61332,53742 62111,53742 62111,54403 62266,54403 62266,53565",
            "65225,52743 65225,53575 65354,53575 65354,52743",
            "62947,53045 62947,53442 63647,53442 63647,53045"})},
      {"hole in a concave polygon",
       {{{0, 0}, {400, 0}, {400, 400}, {200, 400}, {200, 200}, {0, 200}},
        {{50, 50}, {50, 150}, {350, 150}, {350, 50}}}},
  };
  // Each case as any polygon and as a piece of a cut (swept when monotone).
  Triangulator triangulator;
  for (const Case& c : cases) {
    for (const bool cutPiece : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (cutPiece ? ", a cut piece" : ""));
      const Polygon polygon(c.rings);
      std::vector<Triangle> triangles{{7, 7, 7}};  // kept: the triangles are appended
      if (c.cutPieceOnly && !cutPiece) {
        EXPECT_FALSE(triangulator.triangulate(polygon.view(), triangles));
        continue;
      }
      ASSERT_TRUE(triangulator.triangulate(polygon.view(), triangles, cutPiece));
      ASSERT_FALSE(triangles.empty());
      EXPECT_EQ(triangles[0], (Triangle{7, 7, 7}));
      triangles.erase(triangles.begin());
      const std::size_t points = polygon.view().points.size();
      // Without new points a polygon of n points and h holes has n + 2h - 2 triangles.
      EXPECT_EQ(triangles.size(), points + 2 * (c.rings.size() - 1) - 2);
      double covered = 0;
      const auto& all = polygon.view().points;
      for (const Triangle& t : triangles) {
        ASSERT_LT(t[0], points);
        ASSERT_LT(t[1], points);
        ASSERT_LT(t[2], points);
        const double area = std::abs(cross(all[t[0]], all[t[1]], all[t[2]])) / 2;
        EXPECT_GT(area, 0);
        covered += area;
        // Each triangle lies in the polygon: its centre is inside the outer ring and no hole.
        const double x = (static_cast<double>(all[t[0]].x) + static_cast<double>(all[t[1]].x) +
                          static_cast<double>(all[t[2]].x)) /
                         3;
        const double y = (static_cast<double>(all[t[0]].y) + static_cast<double>(all[t[1]].y) +
                          static_cast<double>(all[t[2]].y)) /
                         3;
        EXPECT_TRUE(inside(c.rings[0], x, y));
        for (std::size_t h = 1; h < c.rings.size(); ++h) EXPECT_FALSE(inside(c.rings[h], x, y));
      }
      double area = 0;
      for (std::size_t r = 0; r < c.rings.size(); ++r) {
        double ring = 0;
        for (std::size_t i = 1; i + 1 < c.rings[r].size(); ++i) {
          ring += cross(c.rings[r][0], c.rings[r][i], c.rings[r][i + 1]) / 2;
        }
        area += r == 0 ? std::abs(ring) : -std::abs(ring);
      }
      EXPECT_DOUBLE_EQ(covered, area);
    }
  }
}

TEST(TriangulationTest, PolygonsThatCannotBeCoveredAreRefused) {
  const std::vector<std::vector<Ring>> refused = {
      {{{0, 0}, {10, 10}, {10, 0}, {0, 10}}},  // a bow tie crosses itself
      {{{0, 0}, {10, 0}}},                     // two points
      {{{0, 0}, {100, 0}, {100, 100}, {0, 100}},
       {{200, 200}, {300, 200}, {300, 300}}},  // hole outside
  };
  Triangulator triangulator;
  for (const auto& rings : refused) {
    const Polygon polygon(rings);
    std::vector<Triangle> triangles{{1, 2, 3}};
    EXPECT_FALSE(triangulator.triangulate(polygon.view(), triangles));
    EXPECT_EQ(triangles, (std::vector<Triangle>{{1, 2, 3}}));
  }
}

}  // namespace
