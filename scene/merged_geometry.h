// A structure's own geometry as one mesh2 of all its merged layers, declared once and shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geometry/cell_merge.h"
#include "scene/scene_sink.h"
#include "geometry/triangulation.h"

// The triangles of every polygon of a cell's merged layers, found before the mesh is written
// (its counts come first).
struct MeshPlan {
  struct Piece {
    std::uint32_t layer = 0;  // in the outline
    std::size_t polygon = 0;  // in its layer
    std::size_t firstTriangle = 0;
    std::size_t triangleCount = 0;  // 0: not triangulated, written as a prism
    bool ownRing = false;           // drawn by itself (LayerOutline::ownRings): a prism
  };
  std::vector<Piece> pieces;  // every polygon, layer by layer
  std::vector<Triangle> triangles;
  std::size_t prismCount = 0;    // the pieces written as prisms
  std::size_t ownRingCount = 0;  // of them, the polygons drawn by themselves

  // The objects writeMergedGeometry writes: the mesh (when a polygon is triangulated) and
  // one prism for each polygon that is not.
  std::size_t objectCount() const { return (prismCount < pieces.size() ? 1 : 0) + prismCount; }
};

// How the numbers of the merged geometry stand for database units. Every object holds its
// coordinates in grid steps with the point moved `shift` places to the left (12345 steps are
// "12.345" at a shift of 3), and its scale is userUnit * 10^shift over its grid factor.
// POV-Ray drops a hit on a mesh or a prism farther than 1e7 of the object's own units from the
// ray's start; a shift makes those units larger for a scene seen from far.
struct GeometryUnits {
  double userUnit = 1;  // the size of a database unit in user units
  int shift = 0;        // 0 to kMostShift
};

inline constexpr int kMostShift = 15;

// The units of a scene whose camera and lights stand at most `reach` user units from the
// layout: the least shift at which POV-Ray still sees a mesh of whole database units from ten
// times that far. A shift of 0 (whole grid steps) up to a reach of 1e6 database units.
GeometryUnits geometryUnitsFor(double userUnit, double reach);

// Triangulates the polygons of `outline`, side by side on up to `workers` threads (0: one
// per processor) when there are many; the plan does not depend on the count.
MeshPlan planMesh(const CellOutline& outline, unsigned workers = 0);

// The objects that writing a structure's geometry made, for the estimate of what POV-Ray
// holds (see DeclaredObjects).
struct GeometryCounts {
  std::uint64_t unions = 0;
  std::uint64_t meshes = 0;
  std::uint64_t prisms = 0;
  std::uint64_t boxes = 0;
  std::uint64_t faces = 0;  // the triangles of the meshes
  GeometryCounts& operator+=(const GeometryCounts& other) {
    unions += other.unions;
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
// Writes nothing for an outline without polygons. Long runs are formatted on up to `workers`
// threads (see writeInBatches); the text does not depend on the count. Returns the objects
// written.
GeometryCounts writeMergedGeometry(SceneSink& scene, const CellOutline& outline,
                                   const MeshPlan& plan, const GeometryUnits& units,
                                   unsigned workers = 0);

// What writing a structure's geometry left out or drew otherwise.
struct GeometryNotes {
  std::int64_t leftOut = 0;          // shapes that enclose no area
  std::size_t prisms = 0;            // polygons that could not be triangulated
  std::size_t ownShapes = 0;         // shapes that cross themselves too often, drawn apart
  std::vector<FailedShapes> failed;  // shapes Clipper failed on, by layer
};

// Structures of at least this many shapes are written in tiles (writeTiledGeometry).
inline constexpr std::size_t kTiledShapes = 65536;

// Writes a large structure's geometry (a flat top, placed once) in tiles: runs of about 16384
// vertices of one layer's shapes along a space-filling curve (whole clusters of touching
// shapes, so that no union crosses two tiles). In a tile of a layer with thickness, each
// merged rectangle is a "box{<x,y,top>,<x,y,base>}" and each other polygon of at most 128
// points (closing points included) a "prism{... rotate<-90,0,0>}", all in one
// "union{\n...\n texture{t...} scale S}\n" (an object alone takes the texture and scale
// itself), in grid steps; larger polygons, and every polygon of a layer of no thickness, are
// one mesh (writeMergedGeometry). Each tile is merged, triangulated and formatted by itself on
// up to `workers` threads (0: one per processor) and written in order; the text does not
// depend on the count. Returns the objects written.
GeometryCounts writeTiledGeometry(SceneSink& scene, const CellGrid& grid,
                                  const GeometryUnits& units, GeometryNotes& notes,
                                  unsigned workers = 0);

// Writes `value` as the shortest plain decimal that reads back as the same float ("206.2",
// "-0.5", "1000"); no exponent. An infinity is written as the largest float of its sign,
// NaN as 0, as the default scene form does.
void writeShortest(SceneSink& scene, float value);
// The same for a double ("0.001").
void writeShortest(SceneSink& scene, double value);
