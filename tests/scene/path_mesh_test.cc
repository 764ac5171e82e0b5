// Tests the path meshes: golden boxes, end extensions by path type, indices, left-out paths.
#include "scene/path_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace {

const std::string kMetal = "met1";

std::string meshOf(std::int32_t pathType, float halfWidth, const std::vector<Point>& line,
                   float bgnExtn = 0, float endExtn = 0, float height = 1, float thickness = 2) {
  Cell cell("C");
  cell.addPath({.pathType = pathType,
                .height = height,
                .thickness = thickness,
                .vertexCount = static_cast<std::int32_t>(line.size()),
                .halfWidth = halfWidth,
                .bgnExtn = bgnExtn,
                .endExtn = endExtn,
                .layerName = &kMetal});
  for (std::size_t i = 0; i < line.size(); ++i) {
    cell.setPathVertex(static_cast<std::int32_t>(i), line[i].x, line[i].y);
  }
  SceneSink scene;
  writePathMesh(scene, cell.paths().back());
  return scene.text();
}

// The "x,y,z" texts of the mesh's vertices in order.
std::vector<std::string> verticesOf(const std::string& mesh) {
  const std::string list = mesh.substr(0, mesh.find("} face_indices"));
  std::vector<std::string> vertices;
  const std::regex vertex("<([^>]*)>");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), vertex);
       it != std::sregex_iterator(); ++it) {
    vertices.push_back((*it)[1]);
  }
  return vertices;
}

const char* kFaces =
    "} face_indices { 12,<0,1,2>,<1,2,3>,<4,5,6>,<5,6,7>,<0,1,5>,<0,4,5>,<2,3,6>,<3,6,7>,"
    "<1,3,7>,<1,5,7>,<0,2,4>,<2,4,6>} texture{tmet1}}\n";

TEST(PathMesh, VerticalPathOfTypeTwoIsLengthenedByTheHalfWidth) {
  EXPECT_EQ(meshOf(2, 1, {{0, 0}, {0, 10}}),
            std::string("mesh2 { vertex_vectors { 8,<1.00,-1.00,-3.00>,<-1.00,-1.00,-3.00>,"
                        "<1.00,-1.00,-1.00>,<-1.00,-1.00,-1.00>,<1.00,11.00,-3.00>,"
                        "<-1.00,11.00,-3.00>,<1.00,11.00,-1.00>,<-1.00,11.00,-1.00>") +
                kFaces);
}

// The start point A and end point B of a vertical path of half width 1, by path type.
TEST(PathMesh, EndExtensionsByPathType) {
  struct Case {
    const char* name;
    std::int32_t pathType;
    float halfWidth;
    float bgnExtn, endExtn;
    const char* first;  // vertex 0: A + w(c, s), top
    const char* fifth;  // vertex 4: B + w(c, s), top
  };
  const Case cases[] = {
      {"type 0 ends at its vertices", 0, 1, 2, 5, "1.00,0.00,-3.00", "1.00,10.00,-3.00"},
      {"negative type", -1, 1, 2, 5, "1.00,0.00,-3.00", "1.00,10.00,-3.00"},
      {"type 1 drawn as type 2", 1, 1, 2, 5, "1.00,-1.00,-3.00", "1.00,11.00,-3.00"},
      {"type 3 not lengthened", 3, 1, 2, 5, "1.00,0.00,-3.00", "1.00,10.00,-3.00"},
      {"type 4 by its extensions", 4, 1, 2, 5, "1.00,-2.00,-3.00", "1.00,15.00,-3.00"},
      {"type 5", 5, 1, 2, 5, "1.00,0.00,-3.00", "1.00,10.00,-3.00"},
      {"negative width: sides exchanged, ends still outwards", 2, -1, 0, 0, "-1.00,-1.00,-3.00",
       "-1.00,11.00,-3.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> v =
        verticesOf(meshOf(c.pathType, c.halfWidth, {{0, 0}, {0, 10}}, c.bgnExtn, c.endExtn));
    ASSERT_EQ(v.size(), 8u);
    EXPECT_EQ(v[0], c.first);
    EXPECT_EQ(v[4], c.fifth);
  }
}

// Only the first segment's start and the last segment's end move; inner joints stay.
TEST(PathMesh, BentPathOfThreeVertices) {
  const std::vector<std::string> v = verticesOf(meshOf(2, 1, {{0, 0}, {10, 0}, {10, 10}}, 0, 0));
  ASSERT_EQ(v.size(), 16u);
  // First segment, eastwards: normal (0, -1), started one half width early.
  EXPECT_EQ(v[0], "-1.00,-1.00,-3.00");
  EXPECT_EQ(v[1], "-1.00,1.00,-3.00");
  EXPECT_EQ(v[4], "10.00,-1.00,-3.00");
  // Second segment, northwards: normal (1, 0), from the joint, ended one half width late.
  EXPECT_EQ(v[8], "11.00,0.00,-3.00");
  EXPECT_EQ(v[9], "9.00,0.00,-3.00");
  EXPECT_EQ(v[12], "11.00,11.00,-3.00");
  EXPECT_EQ(v[13], "9.00,11.00,-3.00");
  EXPECT_EQ(v[15], "9.00,11.00,-1.00");
}

TEST(PathMesh, ZeroLengthSegmentIsABoxAcrossX) {
  const std::vector<std::string> v = verticesOf(meshOf(0, 0.5f, {{5, 5}, {5, 5}}, 0, 0, 0, 1));
  ASSERT_EQ(v.size(), 8u);
  EXPECT_EQ(v[0], "5.50,5.00,-1.00");
  EXPECT_EQ(v[1], "4.50,5.00,-1.00");
  EXPECT_EQ(v[3], "4.50,5.00,-0.00");  // the base of a layer at height 0, negated
  EXPECT_EQ(v[7], "4.50,5.00,-0.00");
}

TEST(PathMesh, CountsAndIndicesOfFourVertices) {
  const std::string mesh = meshOf(0, 1, {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  EXPECT_EQ(mesh.rfind("mesh2 { vertex_vectors { 24,", 0), 0u);
  EXPECT_EQ(verticesOf(mesh).size(), 24u);
  const std::string faces = mesh.substr(mesh.find("} face_indices { "));
  EXPECT_EQ(faces.rfind("} face_indices { 36,<0,1,2>,", 0), 0u);
  EXPECT_NE(faces.find(",<8,9,10>,<9,10,11>,"), std::string::npos);
  EXPECT_NE(faces.find(",<21,22,23>,"), std::string::npos);
  const std::string tail = ",<16,18,20>,<18,20,22>} texture{tmet1}}\n";
  EXPECT_EQ(faces.substr(faces.size() - tail.size()), tail);
  EXPECT_EQ(std::count(mesh.begin(), mesh.end(), '\n'), 1);
}

TEST(PathMesh, NothingForNoWidthOrFewerThanTwoVertices) {
  EXPECT_EQ(meshOf(0, 0, {{0, 0}, {10, 0}}), "");
  EXPECT_EQ(meshOf(2, 1, {{0, 0}}), "");
  EXPECT_EQ(meshOf(2, 1, {}), "");
}

}  // namespace
