// A layout as a glTF 2.0 document: one mesh per structure, declared once, placed by nodes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/console.h"
#include "model/box.h"
#include "model/cell_library.h"
#include "model/grid_geometry.h"
#include "scene/label_mesh.h"
#include "settings/layer_table.h"

// How the placements are written.
enum class GltfPlacements {
  // One node per placement, as the hierarchy places them, every array instance a node: what
  // every glTF reader reads (Blender's importer among them). Past kMostGltfNodes nodes, as
  // Instances.
  Nodes,
  // One node per structure that draws, its placements in the top's coordinates as the
  // instances of EXT_mesh_gpu_instancing (three.js reads them; Blender 3.4 does not); where
  // they form a lattice, one node per row, the rows sharing the accessor of their offsets.
  Instances,
};

// The nodes a document of GltfPlacements::Nodes holds at most.
inline constexpr std::uint64_t kMostGltfNodes = 200000;
// The instances a document holds at most, 40 bytes each.
inline constexpr std::uint64_t kMostGltfInstances = 20000000;

struct GltfRequest {
  const CellLibrary& library;
  const GridGeometry& grid;
  const LayerTable& layers;  // the materials: colour, transparency, metal
  // The font of the labels, drawn in the structures' meshes; none: no labels.
  const LabelFont* labelFont = nullptr;
  // Only what lies within this rectangle, in database units, cut exactly at its edge.
  std::optional<Box<std::int64_t>> window = std::nullopt;
  // The size of a database unit in user units and in metres (the root node's scale).
  double userUnit = 1;
  double metresPerUnit = 1e-9;
  GltfPlacements placements = GltfPlacements::Nodes;
  // The geometry and the instances compressed by EXT_meshopt_compression, losslessly (three.js
  // reads it; Blender 3.4 does not), every index in 32 bits (which costs nothing compressed).
  bool compressed = false;
  std::string generator = "layrender";
  unsigned workers = 0;  // for the merge and the triangulation; 0: one per processor
};

// What a document holds.
struct GltfCounts {
  std::uint64_t meshes = 0;
  std::uint64_t primitives = 0;
  std::uint64_t triangles = 0;  // of the meshes, each counted once
  std::uint64_t nodes = 0;      // all of them, the root included
  std::uint64_t meshNodes = 0;  // the nodes that place a mesh
  std::uint64_t instances = 0;  // the meshes as placed: meshNodes, or the instances
  std::uint64_t placedTriangles = 0;
  bool instanced = false;  // written as GltfPlacements::Instances
};

// The JSON and the binary buffer of a document, and what they hold.
struct GltfDocument {
  std::string json;  // without the buffers: see gltfJson
  std::string bin;   // a multiple of four bytes
  // Compressed: the bytes of the views once decompressed, the buffer that the views name
  // (EXT_meshopt_compression's fallback, which holds no data); 0 when not compressed.
  std::uint64_t decompressedBytes = 0;
  GltfCounts counts;
};

// The document of `top` as `request` asks. Placements of missing structures, of structures
// that draw nothing and those that close a cycle are left out. None after an error on the
// console: a window that cannot be cut, more instances than kMostGltfInstances. Notices on the
// console say what was left out (shapes that enclose no area, polygons that could not be
// triangulated) and when nodes became instances.
std::optional<GltfDocument> buildGltf(const Cell& top, const GltfRequest& request,
                                      Console& console);

// The document's JSON with its buffer at `binUri` (a .gltf beside its .bin), or held in the
// file (empty `binUri`, a .glb).
std::string gltfJson(const GltfDocument& document, const std::string& binUri = {});

// The binary glTF file of `document`: header, JSON chunk, BIN chunk.
std::string glbBytes(const GltfDocument& document);
