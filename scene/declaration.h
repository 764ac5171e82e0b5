// The declaration of one structure as a union of its elements, and the element writers.
#pragma once

#include <optional>
#include <string>

#include "model/cell.h"
#include "model/cell_library.h"
#include "scene/scene_names.h"
#include "scene/scene_sink.h"
#include "scene/written_cells.h"

// Writes "#declare str_NAME = union {\n", the cell's prisms, path meshes, references, texts
// and arrays in that order, and "}\n"; then adds the cell to `declared`, the structures the
// scene has declared so far. Does nothing for a cell already declared. A reference or array is
// written only when the structure it names is found in `library` and already declared, so
// that every instance names a declared identifier: placements of missing structures, of the
// cell itself and of cells whose declaration is still in progress (a cycle) are left out.
void writeDeclaration(Cell& cell, SceneSink& scene, const CellLibrary& library,
                      WrittenCells& declared, const std::optional<std::string>& font);

// One boundary: "prism{...}\n". Writes nothing for an outline of fewer than 4 stored
// vertices (fewer than 3 points before the closing repeat), which encloses no area.
void writePrism(SceneSink& scene, const Prism& prism);

// One structure instance: "object{str_NAME ...}\n" (`use`: how the structure is named).
void writeReference(SceneSink& scene, const CellRef& ref,
                    StructureUse use = StructureUse::declared);

// One text label: "text{ttf ...}\n", with `font` or "crystal.ttf". Writes nothing for a
// label without a string.
void writeText(SceneSink& scene, const TextLabel& label, const std::optional<std::string>& font);

// The text as it stands between the quotes of a scene string: a backslash before each byte
// of `escaped` (by default each double quote and each backslash, as a label needs).
void writeEscaped(SceneSink& scene, std::string_view text, std::string_view escaped = "\"\\");
