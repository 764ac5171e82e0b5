// The merged scene form: each structure's own geometry merged into one shared mesh.
#pragma once

#include <optional>
#include <string>

#include "model/cell_library.h"
#include "model/grid_geometry.h"
#include "scene/scene_sink.h"
#include "settings/console.h"

// Writes the declaration of `cell`: its boundaries and paths merged per layer as one mesh2
// (writeSharedGeometry), then its references, texts and arrays as writeDeclaration writes
// them, all in "#declare str_NAME = union {\n ... }\n"; a cell of one object (its mesh, one
// reference or one text) is declared as that object, without the union. Then marks the cell
// written. Shapes that enclose no area are left out and counted in a notice on `console`, as
// are polygons that could not be triangulated (written as prisms). `userUnit` is the size of
// a database unit in user units.
void writeSharedDeclaration(Cell& cell, SceneSink& scene, const CellLibrary& library,
                            const GridGeometry& grid, double userUnit,
                            const std::optional<std::string>& font, Console& console,
                            unsigned workers = 0);

// Declares what `top` reaches and `top` itself in the order of emitCell, in the merged form.
// A stream without a usable size of a database unit (none, or not a positive number from
// 1e-12 to 1e12) is drawn at one user unit per database unit, with a notice.
void emitWholeCell(Cell& top, SceneSink& scene, CellLibrary& library, const GridGeometry& grid,
                   const std::optional<std::string>& font, Console& console, unsigned workers = 0);
