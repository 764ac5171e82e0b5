// The memory-sharing scene form: each structure's own geometry merged into one shared mesh.
#pragma once

#include <optional>
#include <string>

#include "model/cell_library.h"
#include "model/grid_geometry.h"
#include "scene/scene_sink.h"
#include "scene/triangulation.h"
#include "settings/console.h"

// Writes "#declare str_NAME = union {\n", the cell's boundaries and paths merged per layer
// as one mesh2 (writeSharedGeometry), its references, texts and arrays as writeDeclaration
// writes them, and "}\n"; then marks the cell written. Shapes that enclose no area are left
// out and counted in a notice on `console`.
void writeSharedDeclaration(Cell& cell, SceneSink& scene, const CellLibrary& library,
                            const GridGeometry& grid, const std::optional<std::string>& font,
                            Triangulator& triangulator, Console& console);

// Declares what `top` reaches and `top` itself in the order of emitCell, in the shared form.
void emitWholeCell(Cell& top, SceneSink& scene, CellLibrary& library, const GridGeometry& grid,
                   const std::optional<std::string>& font, Console& console);
