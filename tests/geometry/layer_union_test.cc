// Tests of the layer union: holes given to the ring that holds them, and large unions that keep
// their area in bounded pieces.
// The stream writer first: its record type Path would shadow the geometry's Path.
#include "bench/hostile_streams.h"

#include "geometry/layer_union.h"

#include <gtest/gtest.h>

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/geometry/merge_fixture.h"

namespace {

// Shapes that touch holes at corners, lie in notches, cross themselves: each merged layer's
// holes lie in their own rings, every polygon is triangulated, and the area is exactly
// Clipper's area of the union (each boundary filled even-odd, as a prism fills it).
TEST(LayerUnionTest, HolesGoToTheRingThatHoldsThem) {
  const std::vector<GridPoint> frame = {{0, 0},     {300, 0},   {300, 300}, {0, 300},   {0, 0},
                                        {100, 100}, {100, 200}, {200, 200}, {200, 100}, {100, 100}};
  struct Case {
    const char* name;
    std::vector<std::vector<GridPoint>> boundaries;
  };
  const Case cases[] = {
      // A square frame (as one ring through a slit) with an island touching the hole's
      // corner.
      {"island at a corner of the hole", {frame, box(100, 100, 150, 150)}},
      {"two islands touching at a corner",
       {frame, box(120, 120, 150, 150), box(150, 150, 180, 180)}},
      // A U whose notch holds an island touching its inner corner, and a ring round both.
      {"island in a notch",
       {{{0, 0}, {300, 0}, {300, 300}, {200, 300}, {200, 100}, {100, 100}, {100, 300}, {0, 300}},
        box(100, 100, 150, 200),
        {{-100, -100},
         {400, -100},
         {400, 400},
         {-100, 400},
         {-100, -100},
         {-50, -50},
         {-50, 350},
         {350, 350},
         {350, -50},
         {-50, -50}}}},
      {"five-pointed star", {{{0, 300}, {176, -243}, {-285, 93}, {285, 93}, {-176, -243}}}},
      {"random ring", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellGrid grid;
    std::vector<ClipperLib::Path> rings;
    std::vector<std::vector<GridPoint>> boundaries = c.boundaries;
    if (boundaries.empty()) {
      std::vector<GridPoint> walk;
      for (const Xy& p : randomWalk(500, 3)) walk.push_back({p.first, p.second});
      boundaries.push_back(walk);
    }
    for (const auto& b : boundaries) {
      addBoundary(grid, b);
      rings.push_back(pathOf(b));
    }
    const CellOutline outline = mergeCell(grid);
    ASSERT_EQ(outline.layers.size(), 1u);
    EXPECT_TRUE(outline.layers[0].ownRings.empty());
    expectHolesInside(outline.layers[0]);
    if (c.boundaries.empty()) {
      // Its crossings are off the grid, rounded onto it by each union its own way; GEOS
      // refuses some of its slivers (they become prisms).
      EXPECT_NEAR(areaOf(outline.layers[0]), unionArea(rings), 1e-5 * unionArea(rings));
      continue;
    }
    EXPECT_EQ(areaOf(outline.layers[0]), unionArea(rings));
    expectValid(outline);
  }
}

// Large unions whose cost grew with its square: a pile on one spot, chains, a grid of wires
// (one polygon of many holes), a long random ring. Each gives Clipper's area of the union,
// in polygons that are triangulated or of bounded size. (Sizes that the instrumented build
// runs in moments; bench/hostile runs them full size.)
TEST(LayerUnionTest, LargeUnionsKeepTheirArea) {
  const struct {
    HostileKind kind;
    std::int32_t size;
  } cases[] = {{HostileKind::kIdentical, 3000},
               {HostileKind::kChain, 3000},
               {HostileKind::kStaircase, 3000},
               {HostileKind::kGrid, 40},
               {HostileKind::kRing, 800}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    CellGrid grid;
    ClipperLib::Paths outlines;
    const std::int32_t length = 400 * c.size;
    for (std::int32_t i = 0; i < c.size; ++i) {
      std::vector<GridPoint> b;
      switch (c.kind) {
        case HostileKind::kIdentical:
          b = box(0, 0, 1000, 500);
          break;
        case HostileKind::kChain:
          b = box(100 * i, 0, 100 * i + 250, 140);
          break;
        case HostileKind::kStaircase:
          b = box(100 * i, 100 * i, 100 * i + 250, 100 * i + 250);
          break;
        case HostileKind::kGrid:
          addPath(grid, {{0, 400 * i + 200}, {length, 400 * i + 200}}, 140);
          addPath(grid, {{400 * i + 200, 0}, {400 * i + 200, length}}, 140);
          outlines.push_back(pathOf(box(0, 400 * i + 130, length, 400 * i + 270)));
          outlines.push_back(pathOf(box(400 * i + 130, 0, 400 * i + 270, length)));
          continue;
        default:
          break;
      }
      if (c.kind == HostileKind::kRing) {
        for (const Xy& p : randomWalk(c.size, 17)) b.push_back({p.first, p.second});
        i = c.size;
      }
      addBoundary(grid, b);
      outlines.push_back(pathOf(b));
    }
    const CellOutline outline = mergeCell(grid);
    ASSERT_EQ(outline.layers.size(), 1u);
    const LayerOutline& layer = outline.layers[0];
    EXPECT_TRUE(layer.ownRings.empty());
    if (c.kind == HostileKind::kRing) {
      EXPECT_NEAR(areaOf(layer), unionArea(outlines), 1e-5 * unionArea(outlines));
    } else {
      EXPECT_EQ(areaOf(layer), unionArea(outlines));
    }
    expectHolesInside(layer);
    Triangulator triangulator;
    for (std::size_t p = 0; p < layer.polygonCount(); ++p) {
      const PolygonView polygon = layer.polygon(p);
      std::vector<Triangle> triangles;
      // The ring's crossings are off the grid, where no cut is made: its large pieces are
      // left whole (and refused by the triangulator at once).
      if (c.kind == HostileKind::kRing) continue;
      EXPECT_TRUE(triangulator.triangulate(polygon, triangles)) << "polygon " << p;
      EXPECT_LE(polygon.points.size(), 1024u);
      if (std::binary_search(layer.cutPieces.begin(), layer.cutPieces.end(), p)) {
        EXPECT_TRUE(triangulator.triangulate(polygon, triangles, true)) << "piece " << p;
      }
    }
  }
}

// Polygons cut into strips: random rectangles (pieces whose notches reach a line from both
// sides, holes with edges on the lines), diamonds of 45-degree edges, and teeth whose slanted
// edges no line may cross off the grid. The pieces are valid rings of exactly the union's area.
TEST(LayerUnionTest, StripsOfACutPolygonCoverItExactly) {
  std::mt19937 random(11);
  std::uniform_int_distribution<std::int32_t> at(0, 30000);
  std::uniform_int_distribution<std::int32_t> size(10, 1500);
  const std::vector<std::function<std::vector<GridPoint>(std::int32_t)>> kinds = {
      [&](std::int32_t) {
        const std::int32_t x = at(random), y = at(random);
        return box(x, y, x + size(random), y + size(random));
      },
      [](std::int32_t i) {
        const std::int32_t x = 70 * i, y = 30 * (i % 3);
        return std::vector<GridPoint>{{x, y - 100}, {x + 100, y}, {x, y + 100}, {x - 100, y}};
      },
      [](std::int32_t i) {
        const std::int32_t x = 40 * i;
        return std::vector<GridPoint>{
            {x, 0}, {x + 60, 0}, {x + 60, 500 + 7 * (i % 5)}, {x + 30, 600}, {x, 500}};
      },
  };
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    SCOPED_TRACE(k);
    CellGrid grid;
    std::vector<ClipperLib::Path> outlines;
    for (std::int32_t i = 0; i < 1500; ++i) {
      const std::vector<GridPoint> shape = kinds[k](i);
      addBoundary(grid, shape);
      outlines.push_back(pathOf(shape));
    }
    const CellOutline outline = mergeCell(grid);
    ASSERT_EQ(outline.layers.size(), 1u);
    const LayerOutline& layer = outline.layers[0];
    EXPECT_FALSE(layer.cutPieces.empty());
    EXPECT_EQ(areaOf(layer), unionArea(outlines));
    expectHolesInside(layer);
    expectValid(outline);
    Triangulator triangulator;
    for (const std::size_t p : layer.cutPieces) {
      std::vector<Triangle> triangles;
      EXPECT_TRUE(triangulator.triangulate(layer.polygon(p), triangles, true)) << "piece " << p;
    }
  }
}

// A large union of Manhattan shapes is made strip by strip, exactly; one with another edge, or
// of shapes that no line divides, is left to the whole union.
TEST(LayerUnionTest, UnionsInStripsAreTheWholeUnion) {
  std::mt19937 random(5);
  std::uniform_int_distribution<std::int32_t> at(0, 40000);
  std::uniform_int_distribution<std::int32_t> size(10, 2000);
  ClipperLib::Paths shapes;
  for (int i = 0; i < 2000; ++i) {
    const std::int32_t x = at(random), y = at(random);
    shapes.push_back(pathOf(box(x, y, x + size(random), y + size(random))));
  }
  for (std::int32_t i = 0; i < 500; ++i) {
    shapes.push_back(pathOf(box(50000 + 100 * i, 100 * i, 50250 + 100 * i, 250 + 100 * i)));
  }
  ClipperLib::Paths subjects = shapes;
  LayerOutline layer;
  ASSERT_TRUE(uniteInStrips(subjects, layer));
  EXPECT_EQ(areaOf(layer), unionArea(shapes));
  EXPECT_EQ(layer.cutPieces.size(), layer.polygonCount());
  expectHolesInside(layer);
  CellOutline outline;
  outline.layers.push_back(layer);
  expectValid(outline);

  // A chain whose strips are each one rectangle stays one rectangle.
  ClipperLib::Paths chain;
  for (std::int32_t i = 0; i < 1000; ++i) {
    chain.push_back(pathOf(box(100 * i, 0, 100 * i + 250, 140)));
  }
  LayerOutline row;
  ASSERT_TRUE(uniteInStrips(chain, row));
  ASSERT_EQ(row.polygonCount(), 1u);
  EXPECT_EQ(row.polygon(0).points.size(), 4u);
  EXPECT_EQ(areaOf(row), 100150.0 * 140);

  const std::vector<ClipperLib::Paths> left = {
      {pathOf(box(0, 0, 100, 100)), {{0, 0}, {300, 0}, {300, 300}, {200, 300}}},
      {pathOf(box(0, 0, 100, 100)), pathOf(box(0, 0, 100, 100))},
  };
  for (const ClipperLib::Paths& rings : left) {
    ClipperLib::Paths kept = rings;
    LayerOutline none;
    EXPECT_FALSE(uniteInStrips(kept, none));
    EXPECT_EQ(kept, rings);
    EXPECT_EQ(none.polygonCount(), 0u);
  }
}

}  // namespace
