// The merged form's large structures: their geometry written in tiles of boxes, prisms, meshes.
#pragma once

#include <cstddef>

#include "model/grid_geometry.h"
#include "scene/merged_mesh.h"
#include "scene/scene_sink.h"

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
