// The glTF document of a layout: placements as nodes with their exact numbers, arrays as nodes
// or instances, meshes on the grid with their faces turned out, and what cannot be written.
#include "scene/gltf_export.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gds/gds_builder.h"
#include "gds/stream_reader.h"
#include "scene/label_mesh.h"
#include "tests/support/captured_console.h"

namespace {

constexpr const char* kProcess =
    "LayerStart: met1\nLayer: 68\nDatatype: 20\nHeight: 1000\nThickness: 360\nRed: 0.2\n"
    "Green: 0.4\nBlue: 0.9\nFilter: 0.25\nMetal: 1\nShow: 1\nLayerEnd\n"
    "LayerStart: poly\nLayer: 66\nDatatype: 20\nHeight: 0\nThickness: 0\nRed: 0.8\nGreen: 0.1\n"
    "Blue: 0.1\nFilter: 0\nMetal: 0\nShow: 1\nLayerEnd\n"
    // The texts of 68, which find no block with a datatype.
    "LayerStart: met1lbl\nLayer: 68\nHeight: 1360\nThickness: 200\nRed: 1\nGreen: 1\nBlue: 1\n"
    "Filter: 0\nMetal: 0\nShow: 1\nLayerEnd\n";

struct Exported {
  std::optional<GltfDocument> document;
  std::string out;
  std::string err;
};

Exported exportOf(const GdsBuilder& gds, const char* top,
                  GltfPlacements placements = GltfPlacements::Nodes,
                  std::optional<Box<std::int64_t>> window = std::nullopt,
                  const LabelFont* font = nullptr) {
  CapturedConsole console;
  const LayerTable layers = LayerTable::fromText(kProcess, console);
  CellLibrary library;
  GridGeometry grid;
  const StreamResult read = readLibrary(gds.span(), layers, library, console, {}, {}, &grid);
  EXPECT_EQ(read.end, StreamEnd::EndLib);
  GltfRequest request{library, grid, layers};
  request.userUnit = grid.userUnit();
  request.placements = placements;
  request.window = window;
  request.workers = 1;
  request.labelFont = font;
  Exported e;
  e.document = buildGltf(*library.findCell(top), request, console);
  e.out = console.out();
  e.err = console.err();
  return e;
}

// A square of met1 from (0, 0) to (1000, 1000) in "leaf".
void addLeaf(GdsBuilder& gds) {
  gds.structure("leaf").boundary(68, 20, {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
  gds.endStructure();
}

TEST(GltfExportTest, PlacementsAreNodesWithTheStreamsExactNumbers) {
  GdsBuilder gds;
  gds.library();
  addLeaf(gds);
  gds.structure("top");
  // Mirrored, then magnified by 2 and turned a quarter, at (1000, -500).
  gds.sref("leaf", {1000, -500}, Placement().withStrans(0x8000).withMag(2).withAngle(90));
  gds.sref("leaf", {-3, 7}, Placement().withAngle(180));
  // 3 columns over 1000 and 2 rows over 1001: steps of 1000 / 3 and 500.5.
  gds.aref("leaf", 3, 2, {0, 0}, {1000, 0}, {0, 1001});
  gds.boundary(66, 20, {{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}});
  gds.endStructure().endLibrary();
  const Exported e = exportOf(gds, "top");
  ASSERT_TRUE(e.document) << e.err;
  const std::string json = gltfJson(*e.document);
  for (
      const char* expected : {
          // The root: database units (1 nm) to metres, z up to glTF's y.
          R"("name":"layrender","matrix":[0.000000001,0,0,0,0,0,-0.000000001,0,0,0.000000001,0,0,0,0,0,1])",
          R"({"name":"leaf","translation":[1000,-500,0],"rotation":[0,0,0.7071067811865476,0.7071067811865476],"scale":[2,-2,1],"mesh":0})",
          R"({"name":"leaf","translation":[-3,7,0],"rotation":[0,0,1,0],"mesh":0})",
          R"({"name":"leaf[3x2]","children":)",
          R"({"name":"leaf[0,0]","mesh":0})",
          R"({"name":"leaf[2,1]","translation":[666.6666666666666,500.5,0],"mesh":0})",
          // Materials from the process file: colour, alpha from the filter, metal.
          R"({"name":"met1","pbrMetallicRoughness":{"baseColorFactor":[0.20000000298023224,0.4000000059604645,0.8999999761581421,0.75],"metallicFactor":1,"roughnessFactor":0.35},"alphaMode":"BLEND","doubleSided":true})",
      }) {
    EXPECT_NE(json.find(expected), std::string::npos) << expected << "\nin\n" << json;
  }
  const GltfCounts& c = e.document->counts;
  EXPECT_EQ(c.meshes, 2u);      // leaf and top's own poly
  EXPECT_EQ(c.meshNodes, 9u);   // 2 + 6 leaves, the top
  EXPECT_EQ(c.nodes, 11u);      // and the root and the array's node
  EXPECT_EQ(c.triangles, 14u);  // a box: 12; a sheet of no thickness: 2
  EXPECT_FALSE(c.instanced);

  // The same as instances: one node per mesh, each leaf's placement in the top's coordinates.
  const Exported i = exportOf(gds, "top", GltfPlacements::Instances);
  ASSERT_TRUE(i.document) << i.err;
  EXPECT_TRUE(i.document->counts.instanced);
  EXPECT_EQ(i.document->counts.instances, 9u);
  const std::string instanced = gltfJson(*i.document);
  EXPECT_NE(instanced.find(R"("extensionsUsed":["EXT_mesh_gpu_instancing"])"), std::string::npos);
  EXPECT_NE(instanced.find(R"("EXT_mesh_gpu_instancing":{"attributes":{"TRANSLATION":)"),
            std::string::npos);
}

// The vertices of the first primitive, as the buffer holds them.
std::vector<float> firstPositions(const GltfDocument& document, std::size_t count) {
  std::vector<float> v(count * 3);
  std::memcpy(v.data(), document.bin.data(), v.size() * sizeof(float));
  return v;
}

TEST(GltfExportTest, VerticesStayOnTheGridAndFacesTurnOutward) {
  GdsBuilder gds;
  gds.library();
  // A square far out, each corner a whole number that float32 still holds: 2^24 - 1.
  constexpr std::int32_t far = 16777215;
  gds.structure("top").boundary(
      68, 20, {{far - 3, far - 3}, {far, far - 3}, {far, far}, {far - 3, far}, {far - 3, far - 3}});
  gds.endStructure().endLibrary();
  const Exported e = exportOf(gds, "top");
  ASSERT_TRUE(e.document) << e.err;
  const std::vector<float> p = firstPositions(*e.document, 8);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_TRUE(p[3 * i] == far || p[3 * i] == far - 3) << p[3 * i];
    EXPECT_TRUE(p[3 * i + 2] == 1000 || p[3 * i + 2] == 1360) << p[3 * i + 2];
  }
  // Each triangle's normal points away from the box's centre.
  const std::size_t indicesAt = 8 * 3 * sizeof(float);
  std::vector<std::uint16_t> index(36);
  std::memcpy(index.data(), e.document->bin.data() + indicesAt, index.size() * 2);
  const double centre[3] = {far - 1.5, far - 1.5, 1180};
  for (std::size_t t = 0; t < 12; ++t) {
    const float* a = &p[3 * index[3 * t]];
    const float* b = &p[3 * index[3 * t + 1]];
    const float* c = &p[3 * index[3 * t + 2]];
    const double u[3] = {b[0] - a[0], b[1] - a[1], double(b[2]) - a[2]};
    const double w[3] = {c[0] - a[0], c[1] - a[1], double(c[2]) - a[2]};
    const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                         u[0] * w[1] - u[1] * w[0]};
    const double out[3] = {a[0] - centre[0], a[1] - centre[1], a[2] - centre[2]};
    EXPECT_GT(n[0] * out[0] + n[1] * out[1] + n[2] * out[2], 0) << "triangle " << t;
  }
}

TEST(GltfExportTest, CyclesMissingStructuresAndEmptyLayoutsGiveValidDocuments) {
  GdsBuilder gds;
  gds.library();
  addLeaf(gds);
  gds.structure("a").sref("b", {0, 0}).sref("leaf", {0, 0}).sref("nowhere", {5, 5});
  gds.endStructure();
  gds.structure("b").sref("a", {10, 0}).endStructure();
  gds.structure("empty").endStructure();
  gds.endLibrary();
  const Exported cycle = exportOf(gds, "a");
  ASSERT_TRUE(cycle.document) << cycle.err;
  EXPECT_EQ(cycle.document->counts.meshNodes, 1u);  // the leaf; b closes the cycle
  const Exported empty = exportOf(gds, "empty");
  ASSERT_TRUE(empty.document) << empty.err;
  EXPECT_EQ(empty.document->counts.meshes, 0u);
  EXPECT_TRUE(empty.document->bin.empty());
  // No buffer, no views, no accessors: an empty but valid document.
  EXPECT_EQ(gltfJson(*empty.document).find("buffer"), std::string::npos);
}

TEST(GltfExportTest, HugeArraysBecomeInstancesOrAClearError) {
  GdsBuilder gds;
  gds.library();
  addLeaf(gds);
  gds.structure("big").aref("leaf", 1000, 1000, {0, 0}, {1000000, 0}, {0, 1000000});
  gds.endStructure();
  gds.structure("huge").aref("big", 100, 1, {0, 0}, {100000000, 0}, {0, 1});
  gds.endStructure().endLibrary();
  const Exported big = exportOf(gds, "big");
  ASSERT_TRUE(big.document) << big.err;
  EXPECT_TRUE(big.document->counts.instanced);
  EXPECT_NE(big.out.find("written as instances"), std::string::npos) << big.out;
  EXPECT_EQ(big.document->counts.instances, 1000000u);
  // As rows: one node per row, moved by the row's offset, all sharing the one accessor of the
  // 1,000 columns' offsets (12 bytes each): the file grows with columns + rows.
  const std::string json = gltfJson(*big.document);
  for (
      const char* expected : {
          R"({"name":"leaf[*,0]","mesh":0,"extensions":{"EXT_mesh_gpu_instancing":{"attributes":{"TRANSLATION":2}}}})",
          R"({"name":"leaf[*,999]","translation":[0,999000,0],"mesh":0,"extensions":{"EXT_mesh_gpu_instancing":{"attributes":{"TRANSLATION":2}}}})",
          R"("componentType":5126,"count":1000,"type":"VEC3"})",
      }) {
    EXPECT_NE(json.find(expected), std::string::npos) << expected;
  }
  EXPECT_EQ(big.document->counts.meshNodes, 1000u);
  EXPECT_LT(big.document->bin.size(), 20000u);
  // The last column's offset, exact.
  float last[3];
  std::memcpy(last, big.document->bin.data() + big.document->bin.size() - 12, sizeof last);
  EXPECT_EQ(last[0], 999000.0f);
  EXPECT_EQ(last[1], 0.0f);
  const Exported huge = exportOf(gds, "huge");
  EXPECT_FALSE(huge.document);
  EXPECT_NE(huge.err.find("Error: huge places its structures 100,000,000 times"), std::string::npos)
      << huge.err;
}

// As instances, a lattice of placements (an array, or placements that repeat one row) is one
// node per line sharing an accessor of the offsets along it; what is no lattice, and lines
// that would cost more than their instances, stay one node of instances.
TEST(GltfExportTest, LatticesOfInstancesAreLinesSharingTheirOffsets) {
  struct Case {
    const char* what;
    void (*place)(GdsBuilder&);
    std::uint64_t meshNodes;
  };
  const Case cases[] = {
      {"an array of 20 x 10: a node per row",
       [](GdsBuilder& g) {
         g.aref("leaf", 20, 10, {0, 0}, {40000, 0}, {0, 30000});
       },
       10},
      {"turned a quarter, 10 x 20: a node per line of 20",
       [](GdsBuilder& g) {
         g.aref("leaf", 10, 20, {0, 0}, {0, 30000}, {-40000, 0}, Placement().withAngle(90));
       },
       10},
      {"loose placements in staggered rows, mirrored",
       [](GdsBuilder& g) {
         for (int j = 0; j < 8; ++j) {
           for (int i = 0; i < 30; ++i) {
             g.sref("leaf", {i * 2000 + (j % 2) * 1000, j * 3000}, Placement().withStrans(0x8000));
           }
         }
       },
       8},
      {"an array and one placement off its lattice: no lattice",
       [](GdsBuilder& g) {
         g.aref("leaf", 20, 10, {0, 0}, {40000, 0}, {0, 30000});
         g.sref("leaf", {7, 7});
       },
       1},
      {"an array of 5 x 2: lines would cost more",
       [](GdsBuilder& g) {
         g.aref("leaf", 5, 2, {0, 0}, {10000, 0}, {0, 6000});
       },
       1},
  };
  for (const Case& c : cases) {
    GdsBuilder gds;
    gds.library();
    addLeaf(gds);
    gds.structure("top");
    c.place(gds);
    gds.endStructure().endLibrary();
    const Exported i = exportOf(gds, "top", GltfPlacements::Instances);
    ASSERT_TRUE(i.document) << c.what << ": " << i.err;
    const Exported n = exportOf(gds, "top");
    ASSERT_TRUE(n.document) << c.what << ": " << n.err;
    EXPECT_EQ(i.document->counts.meshNodes, c.meshNodes) << c.what;
    EXPECT_EQ(i.document->counts.instances, n.document->counts.meshNodes) << c.what;
  }
}

TEST(GltfExportTest, AWindowKeepsWhatLiesInsideCutAtItsEdge) {
  GdsBuilder gds;
  gds.library();
  addLeaf(gds);
  gds.structure("top").sref("leaf", {0, 0}).sref("leaf", {5000, 0});
  gds.boundary(66, 20, {{0, 0}, {3000, 0}, {3000, 100}, {0, 100}, {0, 0}});
  gds.endStructure().endLibrary();
  const Exported e =
      exportOf(gds, "top", GltfPlacements::Nodes, Box<std::int64_t>{-10, -10, 2000, 2000});
  ASSERT_TRUE(e.document) << e.err;
  EXPECT_EQ(e.document->counts.meshNodes, 2u);  // the leaf inside, the top's cut poly
  const std::string json = gltfJson(*e.document);
  // The poly cut at x = 2000.
  EXPECT_NE(json.find(R"("max":[2000,100,0])"), std::string::npos) << json;
}

TEST(GltfExportTest, LabelsAreNodesOfOneMeshPerStringOrInTheMeshesOfInstances) {
  const std::optional<std::string> path = findLabelFont(std::nullopt);
  if (!path) GTEST_SKIP() << "POV-Ray's crystal.ttf is not installed";
  const std::unique_ptr<LabelFont> font = LabelFont::open(*path);
  ASSERT_TRUE(font);
  GdsBuilder gds;
  gds.library();
  gds.structure("leaf").boundary(68, 20, {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}});
  gds.label(68, {100, 100}, "VDD").label(68, {500, 500}, "VDD").label(68, {900, 900}, "GND");
  gds.endStructure();
  gds.structure("top").sref("leaf", {0, 0}).sref("leaf", {2000, 0}).endStructure().endLibrary();
  const Exported e = exportOf(gds, "top", GltfPlacements::Nodes, std::nullopt, font.get());
  ASSERT_TRUE(e.document) << e.err;
  const std::string json = gltfJson(*e.document);
  // Two strings on one layer: two meshes beside the leaf's; three label nodes in each leaf.
  EXPECT_EQ(e.document->counts.meshes, 3u);
  EXPECT_EQ(e.document->counts.meshNodes, 2u + 6u);
  EXPECT_NE(json.find(R"({"name":"VDD","primitives":[{"attributes":{"POSITION":)"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find(R"({"name":"GND","translation":[)"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("name":"met1lbl")"), std::string::npos) << json;
  const Exported i = exportOf(gds, "top", GltfPlacements::Instances, std::nullopt, font.get());
  ASSERT_TRUE(i.document) << i.err;
  EXPECT_EQ(i.document->counts.meshes, 1u);  // the labels drawn in the leaf's mesh
  EXPECT_GT(i.document->counts.triangles, e.document->counts.triangles);
}

}  // namespace
