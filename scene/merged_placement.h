// The merged form's references and arrays, placed in database units at the meshes' scale.
#pragma once

#include "model/cell.h"
#include "model/grid_geometry.h"
#include "scene/merged_units.h"
#include "scene/scene_names.h"
#include "scene/scene_sink.h"

// One structure instance: "object{str_NAME [scale <1,-1,1> ][scale <M,M,1> ][rotate <0,0,A> ]
// translate <X,Y,0>*S}\n", mirrored about x, magnified and turned about its origin as the
// stream gives it, then moved to its origin in grid steps as the meshes write them (the point
// moved by `units.shift`), times the meshes' scale S. The magnification and the angle (reduced
// into (-360, 360)) are written as the shortest decimals that read back as the stream's own
// doubles; an angle of 0 or a magnification of 1 is left out. `ref` gives the name and the
// mirror, `placement` the numbers; `use` how the structure is named.
void writeMergedReference(SceneSink& scene, const CellRef& ref, const GridPlacement& placement,
                          const GeometryUnits& units, StructureUse use = StructureUse::declared);

// An array: two "#while" loops over colcount and rowcount that place, as writeMergedReference
// does, the instance of column i and row j at origin + i * (column point - origin) / columns
// + j * (row point - origin) / rows, at any angle. Each step is written in whole grid steps, in
// half steps where it takes them, and otherwise as the product over the count that POV-Ray
// divides itself; so each instance stands where the layout puts it. Nothing for an array of 0
// columns or 0 rows.
void writeMergedArray(SceneSink& scene, const CellArray& array, const GridPlacement& placement,
                      const GeometryUnits& units, StructureUse use = StructureUse::declared);
