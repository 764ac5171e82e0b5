// Writing the cells that the top cell needs, each declared before its first use.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/console.h"
#include "model/cell_library.h"
#include "scene/memory_estimate.h"
#include "scene/scene_sink.h"
#include "scene/written_cells.h"

// The default form's scene of `top` after the preamble: declares, depth first, every cell that
// `top` reaches and then `top` itself, each once (writeDeclaration), then places `top`
// (writeInstance). Structures that are referenced but missing from `library` are named on the
// console once and their instances left out. Returns the estimate of what POV-Ray holds of
// the scene, the top cell held twice (declared and placed).
SceneEstimate emitCell(Cell& top, SceneSink& scene, CellLibrary& library,
                       const std::optional<std::string>& font, Console& console);

// The same walk with another declaration writer: `declare` is called once for each cell in
// the order emitCell declares them, and must add the cell to `written`; a cell already in
// `written` is not walked again.
void emitCellWith(Cell& top, CellLibrary& library, Console& console, WrittenCells& written,
                  const std::function<void(Cell&)>& declare);

// The closing line that places the top cell: "object { str_NAME }".
void writeInstance(SceneSink& scene, const std::string& name);
