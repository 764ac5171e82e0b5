// Tests of the mesh2 writer of the merged form: its exact text for small outlines (one layer,
// layers in uv bands, a sheet, a prism for what is not triangulated), the numbers it writes,
// and the tiles of large structures.
#include "scene/merged_mesh.h"
#include "scene/merged_tiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

const std::string kMetal = "met1";
const std::string kPoly = "poly.drawing";

LayerOutline layerOf(const std::string& name, float height, float thickness,
                     const std::vector<std::vector<OutlinePoint>>& polygonRings) {
  LayerOutline layer;
  layer.layerName = &name;
  layer.height = height;
  layer.thickness = thickness;
  for (const auto& ring : polygonRings) {
    layer.addRing(ring);
    layer.endPolygon();
  }
  return layer;
}

std::string geometryText(const CellOutline& outline, const MeshPlan& plan, double unit = 0.001,
                         int shift = 0) {
  SceneSink scene;
  writeMergedGeometry(scene, outline, plan, GeometryUnits{unit, shift}, 1);
  return scene.text();
}

TEST(MergedGeometryTest, OneLayerIsOneTexturedSolid) {
  CellOutline outline;
  outline.layers.push_back(
      layerOf(kMetal, 1000, 500, {{{100, 200}, {110, 200}, {110, 210}, {100, 210}}}));
  const MeshPlan plan = planMesh(outline, 1);
  EXPECT_EQ(plan.objectCount(), 1u);
  // Top (z = 0) and base (z = 1) of each corner, relative to the lowest corner; each triangle
  // on top, then below; then two triangles for each wall. The placement stretches z by the
  // thickness and lifts it to the top (-1500), then scales all by the unit.
  EXPECT_EQ(geometryText(outline, plan),
            "mesh2{vertex_vectors{8\n"
            ",<0,0,0>,<0,0,1>,<10,0,0>,<10,0,1>,<10,10,0>,<10,10,1>,<0,10,0>,<0,10,1>\n"
            "}\n"
            "face_indices{12\n"
            ",<0,2,4>,<1,3,5>,<0,4,6>,<1,5,7>,<0,2,3>,<0,3,1>,<2,4,5>,<2,5,3>,<4,6,7>,<4,7,5>,"
            "<6,0,1>,<6,1,7>\n"
            "}\n"
            "texture{tmet1} scale <1,1,500> translate <100,200,-1500> scale 0.001}\n");
  // A sheet of one layer: one face, at its height.
  outline.layers[0].thickness = 0;
  EXPECT_EQ(geometryText(outline, planMesh(outline, 1)),
            "mesh2{vertex_vectors{4\n"
            ",<0,0,0>,<10,0,0>,<10,10,0>,<0,10,0>\n"
            "}\n"
            "face_indices{2\n"
            ",<0,1,2>,<0,2,3>\n"
            "}\n"
            "texture{tmet1} translate <100,200,-1000> scale 0.001}\n");
}

TEST(MergedGeometryTest, LayersTakeTheirKeysOfOneTextureMap) {
  CellOutline outline;
  outline.layers.push_back(layerOf(kMetal, 1000, 500, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}));
  // A sheet of no thickness on half units (grid factor 2): one face, no walls.
  LayerOutline poly = layerOf(kPoly, 206.2f, 0, {{{-1, 0}, {9, 0}, {-1, 7}}});
  poly.gridFactor = 2;
  outline.layers.push_back(poly);
  const MeshPlan plan = planMesh(outline, 1);
  // The metal counts in half units as well, all relative to the lowest corner (the sheet's);
  // the mesh is scaled by half the unit.
  EXPECT_EQ(geometryText(outline, plan),
            "mesh2{vertex_vectors{11\n"
            ",<1,0,-3000>,<1,0,-2000>,<21,0,-3000>,<21,0,-2000>,<21,20,-3000>,<21,20,-2000>,"
            "<1,20,-3000>,<1,20,-2000>\n"
            ",<0,0,-412.4>,<10,0,-412.4>,<0,7,-412.4>\n"
            "}\n"
            "uv_vectors{2,<0.25,0.5>,<0.75,0.5>}\n"
            "face_indices{13\n"
            ",<0,2,4>,<1,3,5>,<0,4,6>,<1,5,7>,<0,2,3>,<0,3,1>,<2,4,5>,<2,5,3>,<4,6,7>,<4,7,5>,"
            "<6,0,1>,<6,1,7>\n"
            ",<8,9,10>\n"
            "}\n"
            "uv_indices{13\n"
            ",<0,0,0>,<0,0,0>,<0,0,0>,<0,0,0>,<0,0,0>,<0,0,0>,<0,0,0>,<0,0,0>,<0,0,0>,<0,0,0>,"
            "<0,0,0>,<0,0,0>\n"
            ",<1,1,1>\n"
            "}\n"
            "uv_mapping texture{function{floor(x*2)/2} texture_map{[0 tmet1][0.5 tpoly_drawing]}} "
            "translate <-1,0,0> scale 0.0005}\n");
}

TEST(MergedGeometryTest, PolygonsNotTriangulatedArePrisms) {
  CellOutline outline;
  outline.layers.push_back(layerOf(kMetal, 1000, 500, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}));
  LayerOutline holed = layerOf(kPoly, 500, 200, {});
  holed.addRing(std::vector<OutlinePoint>{{0, 0}, {30, 0}, {30, 30}, {0, 30}});
  holed.addRing(std::vector<OutlinePoint>{{10, 10}, {10, 20}, {20, 20}, {20, 10}});
  holed.endPolygon();
  outline.layers.push_back(holed);
  MeshPlan plan = planMesh(outline, 1);
  ASSERT_EQ(plan.pieces.size(), 2u);
  plan.pieces[1].triangleCount = 0;  // as if GEOS had refused it
  plan.prismCount = 1;
  EXPECT_EQ(plan.objectCount(), 2u);
  const std::string text = geometryText(outline, plan);
  // The mesh holds the metal alone, and the holed polygon follows as a prism of both rings.
  EXPECT_NE(text.find("texture{tmet1} scale <1,1,500> translate <0,0,-1500> scale 0.001}\n"),
            std::string::npos);
  EXPECT_EQ(text.find("uv_"), std::string::npos);
  EXPECT_TRUE(text.ends_with(
      "prism{linear_sweep linear_spline 500,700,10,<0,0>,<30,0>,<30,30>,<0,30>,<0,0>,<10,10>,"
      "<10,20>,<20,20>,<20,10>,<10,10> rotate<-90,0,0> texture{tpoly_drawing} scale 0.001}\n"))
      << text;
  // Nothing triangulated, nothing to mesh: prisms only; no polygons: no text.
  plan.pieces[0].triangleCount = 0;
  EXPECT_EQ(geometryText(outline, plan).rfind("prism{", 0), 0u);
  EXPECT_EQ(geometryText(CellOutline(), MeshPlan()), "");
}

// A scene seen from far (see merged_units_test.cc) moves the point of every number of its
// geometry, and its scale with it.
TEST(MergedGeometryTest, FarScenesMoveThePointOfEveryNumber) {
  // The solid of OneLayerIsOneTexturedSolid, and the layers of two grids of
  // LayersTakeTheirKeysOfOneTextureMap, at a shift of 2: the same points.
  CellOutline outline;
  outline.layers.push_back(
      layerOf(kMetal, 1000, 500, {{{100, 200}, {110, 200}, {110, 210}, {100, 210}}}));
  EXPECT_EQ(geometryText(outline, planMesh(outline, 1), 0.001, 2),
            "mesh2{vertex_vectors{8\n"
            ",<0,0,0>,<0,0,1>,<0.1,0,0>,<0.1,0,1>,<0.1,0.1,0>,<0.1,0.1,1>,<0,0.1,0>,<0,0.1,1>\n"
            "}\n"
            "face_indices{12\n"
            ",<0,2,4>,<1,3,5>,<0,4,6>,<1,5,7>,<0,2,3>,<0,3,1>,<2,4,5>,<2,5,3>,<4,6,7>,<4,7,5>,"
            "<6,0,1>,<6,1,7>\n"
            "}\n"
            "texture{tmet1} scale <1,1,5> translate <1,2,-15> scale 0.1}\n");
  outline.layers[0] = layerOf(kMetal, 1000, 500, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
  LayerOutline poly = layerOf(kPoly, 206.2f, 0, {{{-1, 0}, {9, 0}, {-1, 7}}});
  poly.gridFactor = 2;
  outline.layers.push_back(poly);
  const std::string text = geometryText(outline, planMesh(outline, 1), 0.001, 3);
  EXPECT_EQ(text.rfind("mesh2{vertex_vectors{11\n,<0.001,0,-3>,<0.001,0,-2>,<0.021,0,-3>,", 0), 0u)
      << text;
  EXPECT_NE(text.find("\n,<0,0,-0.4124>,<0.01,0,-0.4124>,<0,0.007,-0.4124>\n"), std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("translate <-0.001,0,0> scale 0.5}\n")) << text;
  // A polygon that is not triangulated: its prism takes the shift too.
  MeshPlan plan = planMesh(outline, 1);
  plan.pieces[0].triangleCount = 0;
  plan.prismCount = 1;
  EXPECT_NE(geometryText(outline, plan, 0.001, 2)
                .find("prism{linear_sweep linear_spline 20,30,5,<0,0>,<0.2,0>,<0.2,0.2>,<0,0.2>,"
                      "<0,0> rotate<-90,0,0> texture{tmet1} scale 0.05}\n"),
            std::string::npos);
}

// A structure large enough to be written in tiles: rectangles as boxes and other small
// polygons as prisms, in unions that carry the texture and the scale; polygons of many corners
// and layers of no thickness as meshes; the same text on one thread as on four.
TEST(MergedGeometryTest, TilesAreTheSameWhateverTheThreads) {
  CellGrid grid;
  GridShape metal;
  metal.layerName = &kMetal;
  metal.height = 1000;
  metal.thickness = 500;
  GridShape sheet = metal;
  sheet.layerName = &kPoly;
  sheet.thickness = 0;
  const std::size_t side = 260;  // 67600 squares, apart from one another
  for (std::size_t i = 0; i < side * side; ++i) {
    const auto x = static_cast<std::int32_t>(i % side) * 30;
    const auto y = static_cast<std::int32_t>(i / side) * 30;
    grid.addShape(i % 1000 == 0 ? sheet : metal,
                  std::vector<GridPoint>{{x, y}, {x + 20, y}, {x + 20, y + 20}, {x, y + 20}});
  }
  grid.addShape(metal, std::vector<GridPoint>{{0, 0}, {5, 0}, {10, 0}});  // no area
  // An L (a prism) and a comb of 40 teeth (a mesh), away from the squares.
  grid.addShape(metal, std::vector<GridPoint>{
                           {0, -100}, {50, -100}, {50, -90}, {10, -90}, {10, -60}, {0, -60}});
  std::vector<GridPoint> comb{{0, -200}};
  for (std::int32_t t = 0; t < 40; ++t) {
    comb.insert(comb.end(),
                {{t * 4 + 2, -200}, {t * 4 + 2, -150}, {t * 4 + 4, -150}, {t * 4 + 4, -200}});
  }
  comb.insert(comb.end(), {{160, -210}, {0, -210}});
  grid.addShape(metal, comb);
  ASSERT_GE(grid.shapes().size(), kTiledShapes);
  std::string texts[2];
  GeometryNotes notes[2];
  for (int run = 0; run < 2; ++run) {
    SceneSink scene;
    writeTiledGeometry(scene, grid, GeometryUnits{0.001, 0}, notes[run], run == 0 ? 1 : 4);
    texts[run] = scene.text();
  }
  const std::string& text = texts[0];
  EXPECT_EQ(text, texts[1]);
  EXPECT_EQ(notes[0].leftOut, 1);
  EXPECT_EQ(notes[0].prisms, 0u);
  const auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
      ++n;
    }
    return n;
  };
  const std::size_t sheets = (side * side + 999) / 1000;
  EXPECT_EQ(count("\nbox{<"), side * side - sheets);
  EXPECT_NE(text.find("\nbox{<30,0,-1500>,<50,20,-1000>}\n"), std::string::npos);
  EXPECT_NE(text.find("\nprism{linear_sweep linear_spline 1000,1500,7,<50,-90>,<10,-90>,"
                      "<10,-60>,<0,-60>,<0,-100>,<50,-100>,<50,-90> rotate<-90,0,0>}\n"),
            std::string::npos);
  EXPECT_EQ(count("prism{"), 1u);
  // Boxes and prisms go in unions that carry the texture and the scale, which no box and no
  // prism repeats.
  EXPECT_EQ(count("union{\n"), count("}\n texture{tmet1} scale 0.001}\n"));
  EXPECT_EQ(count("texture{tmet1}"), count("union{\n") + 1);  // and the comb's mesh
  // The comb, and the squares of no thickness, in tiles of their own, as meshes.
  EXPECT_EQ(count("texture{tpoly_drawing}"), count("mesh2{") - 1);
  EXPECT_GE(count("mesh2{"), 2u);
  EXPECT_EQ(text.find("uv_"), std::string::npos);

  // Seen from far, the same tiles with the point of every number moved by 2.
  SceneSink far;
  GeometryNotes farNotes;
  const GeometryCounts made = writeTiledGeometry(far, grid, GeometryUnits{0.001, 2}, farNotes, 4);
  const std::string& farText = far.text();
  // What it counts of its objects, for the estimate of POV-Ray's memory.
  EXPECT_EQ(made.boxes, side * side - sheets);
  EXPECT_EQ(made.prisms, 1u);
  EXPECT_EQ(made.unions, count("union{\n"));
  EXPECT_EQ(made.meshes, count("mesh2{"));
  EXPECT_GT(made.faces, 40u * 4);
  EXPECT_NE(farText.find("\nbox{<0.3,0,-15>,<0.5,0.2,-10>}\n"), std::string::npos);
  EXPECT_NE(farText.find("\nprism{linear_sweep linear_spline 10,15,7,<0.5,-0.9>,<0.1,-0.9>,"
                         "<0.1,-0.6>,<0,-0.6>,<0,-1>,<0.5,-1>,<0.5,-0.9> rotate<-90,0,0>}\n"),
            std::string::npos);
  EXPECT_EQ(farText.find(" scale 0.001}"), std::string::npos);
  // The same objects in the same order: the texts differ in their numbers alone.
  const auto shapes = [](const std::string& scene) {
    std::string kinds;
    for (std::size_t at = 0; (at = scene.find_first_of("bpmu", at)) != std::string::npos; ++at) {
      for (const char* kind : {"box{", "prism{", "mesh2{", "union{"}) {
        if (scene.compare(at, std::strlen(kind), kind) == 0) kinds += kind[0];
      }
    }
    return kinds;
  };
  EXPECT_EQ(shapes(farText), shapes(text));
}

}  // namespace
