// The merged form's mesh: a structure's merged layers as one mesh2, declared once and shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/cell_merge.h"
#include "geometry/mesh_plan.h"
#include "scene/label_mesh.h"
#include "scene/merged_units.h"
#include "scene/scene_sink.h"

// The objects that writing a structure's geometry made, for the estimate of what POV-Ray
// holds (see DeclaredObjects).
struct GeometryCounts {
  std::uint64_t unions = 0;
  std::uint64_t meshes = 0;
  std::uint64_t prisms = 0;
  std::uint64_t boxes = 0;
  std::uint64_t instances = 0;  // of declared meshes, in a union that gives their texture
  std::uint64_t faces = 0;      // the triangles of the meshes
  GeometryCounts& operator+=(const GeometryCounts& other) {
    unions += other.unions;
    instances += other.instances;
    meshes += other.meshes;
    prisms += other.prisms;
    boxes += other.boxes;
    faces += other.faces;
    return *this;
  }
};

// Writes "mesh2{...}\n" for the triangulated polygons of `outline`: every polygon's top and
// base faces and its walls (a layer of no thickness: one face, no walls), vertices in grid
// steps relative to the mesh's lowest corner and at minus the heights in database units,
// then one "translate" to that corner and one "scale" (all as `units` give them). A mesh of one
// layer takes its texture and puts its tops at z = 0 and its bases at z = 1, placed by "scale
// <1,1,thickness>" and the z of the translation; several layers take "uv_mapping" and a
// "texture_map" of their textures, each face's uv on the key of its layer's texture. Then a prism
// of its rings for each polygon that could not be triangulated or is a boundary's own ring.
// The `labels`, when given, join the mesh after the polygons, each label layer on its own band
// (the one-layer form is then not used), their points in thousandths of a grid step, their tops
// at minus the label's height and their bases 0.2 user units below. Writes nothing for an
// outline without polygons and no labels. Long runs are formatted on up to `workers`
// threads (see writeInBatches); the text does not depend on the count. Returns the objects
// written.
GeometryCounts writeMergedGeometry(SceneSink& scene, const CellOutline& outline,
                                   const MeshPlan& plan, const GeometryUnits& units,
                                   unsigned workers = 0, const LabelMesh* labels = nullptr);

// What writing a structure's geometry left out or drew otherwise.
struct GeometryNotes {
  std::int64_t leftOut = 0;          // shapes that enclose no area
  std::size_t prisms = 0;            // polygons that could not be triangulated
  std::size_t ownShapes = 0;         // shapes that cross themselves too often, drawn apart
  std::vector<FailedShapes> failed;  // shapes Clipper failed on, by layer
  std::size_t labelsLeftOut = 0;     // labels too far out to be drawn (LabelInstances::leftOut)
};

// Adds what a merged `outline` and its mesh `plan` leave to say: the shapes left out, those
// Clipper failed on (by layer), those drawn by themselves, the polygons written as prisms.
void addNotes(GeometryNotes& notes, const CellOutline& outline, const MeshPlan& plan);

// For the tiles as well: "scale S" for a grid of `factor` steps per database unit, and
// "prism{linear_sweep linear_spline ... rotate<-90,0,0>" of all the polygon's rings, each
// closed, on a grid of `factor` steps per database unit (the texture and the end follow).
void writeScaleBy(SceneSink& scene, const GeometryUnits& units, std::int32_t factor);
void writePrismRings(SceneSink& scene, const LayerOutline& layer, const PolygonView& polygon,
                     std::int32_t factor, int shift);
