// One conversion from a stream in memory and settings already read to a complete scene.
#include "app/conversion.h"

#include "model/cell_library.h"
#include "model/grid_geometry.h"
#include "scene/emission.h"
#include "scene/preamble.h"
#include "scene/whole_emission.h"

// Reads a GDS2 stream into a cell library and writes the scene from it. The preamble comes after
// the read because it needs the extent and unit scale found there; bounding box mode ends with it,
// and otherwise the top cell's geometry follows. The result keeps two answers apart: whether the
// stream reached its end record, and whether the scene got its content.
ConversionResult convertStream(std::span<const std::byte> stream, const ConversionRequest& request,
                               SceneSink& scene, Console& console,
                               const std::function<void(std::size_t)>& consumed) {
  CellLibrary library;
  library.setCycleReporter([&console](const Cell& referencing, const Cell& referenced) {
    console.errf(
        "Warning: Reference cycle between structures %s and %s; the reference that closes it is "
        "left out.\n",
        referencing.name().c_str(), referenced.name().c_str());
  });

  // The merged form needs the shapes on the database grid as well.
  GridGeometry grid;
  // Grid shapes are gathered just for the merged form; bounding box mode returns before any cell
  // is emitted and has no use for them.
  GridGeometry* const keptGrid =
      request.mergedGeometry && !request.boundingBoxMode ? &grid : nullptr;
  StreamResult read = readLibrary(stream, request.layers, library, console, consumed, {}, keptGrid);
  ConversionResult result;
  result.counts = read.counts;
  result.complete = read.end == StreamEnd::EndLib;

  writePreamble(scene, library.extent(), request.config, request.layers, read.unitScale,
                request.boundingBoxMode);
  if (request.boundingBoxMode) {
    result.sceneWritten = true;
    return result;
  }

  Cell* top = request.topCellName ? library.findCell(*request.topCellName) : library.cellAt(0);
  if (!top) {
    if (library.count() == 0) {
      console.errf("Error: No structure found in \"%s\"; no instance written.\n",
                   request.inputName.c_str());
    } else {
      // Without a requested name the first cell is taken, so with cells present a missing top
      // means a name was given and topCellName holds a value.
      console.errf("Error: Top cell \"%s\" not found; no instance written.\n",
                   request.topCellName->c_str());
    }
    result.complete = false;
    return result;
  }
  if (request.mergedGeometry) {
    emitWholeCell(*top, scene, library, grid, request.config.getFont(), console);
  } else {
    emitCell(*top, scene, library, request.config.getFont(), console);
    writeInstance(scene, top->name());
  }
  result.sceneWritten = true;
  return result;
}
