// A structure's merged layers as the triangles of a glTF mesh: one primitive per layer, its
// vertices in the structure's own database units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "geometry/cell_merge.h"
#include "geometry/mesh_plan.h"
#include "scene/label_mesh.h"

// The triangles of one layer of a structure: x, y on the database grid (a half unit where a
// path of odd width puts an edge), z the height above the substrate, all in database units as
// float32 (exact for a structure within 2^24 units of its origin), and three indices a triangle.
// Seen from outside, each triangle runs counter-clockwise: tops face up, bases down, walls out.
struct GltfPrimitive {
  const std::string* layerName = nullptr;
  std::vector<float> positions;  // x, y, z of each vertex
  std::vector<std::uint32_t> indices;
  // Where each polygon's (or label layer's) vertices and indices begin: its triangles use its
  // vertices alone, so that the primitive can be cut between them.
  std::vector<std::pair<std::uint32_t, std::size_t>> pieces;

  std::size_t vertexCount() const { return positions.size() / 3; }
  std::size_t triangleCount() const { return indices.size() / 3; }
};

// The primitives of one structure, by layer in the order the layers first occur (labels on
// their own layers' primitives), and the polygons that could not be triangulated, left out.
struct GltfMesh {
  std::vector<GltfPrimitive> primitives;
  std::size_t leftOut = 0;

  bool empty() const { return primitives.empty(); }
  std::uint64_t triangleCount() const;
  // The primitive of `layerName`, added at the end when there is none yet.
  GltfPrimitive& primitiveOf(const std::string* layerName);
};

// Adds the triangulated polygons of `outline` (as `plan` triangulates them): each polygon's top
// at height + thickness, its base at height and the walls between (a layer of no thickness: its
// top alone). Polygons the plan leaves to prisms are counted in `mesh.leftOut`.
void addOutline(GltfMesh& mesh, const CellOutline& outline, const MeshPlan& plan);

// Adds the labels of `labels`, whose points are in user units of `userUnit` each: their tops at
// the label's height, their bases kTextThickness user units below.
void addLabels(GltfMesh& mesh, const LabelMesh& labels, double userUnit);
