// Reading a whole GDS2 stream into the cell library: the walk and how it ended.
#include "gds/stream_reader.h"

#include "gds/reader_state.h"
#include "gds/record_walk.h"

StreamResult readLibrary(std::span<const std::byte> stream, const LayerTable& layers,
                         CellLibrary& library, Console& console,
                         const std::function<void(std::size_t)>& consumed,
                         const LayerObserver& observeLayer, GridGeometry* grid) {
  ReaderState state(layers, library, console);
  if (observeLayer) state.layerObserver = &observeLayer;
  state.grid = grid;
  // Without a UNITS record the kept geometry is drawn at one user unit per database unit.
  if (grid) state.unitScale = 1;
  StreamResult result;
  result.end = walkRecords(stream, state, consumed);
  if (result.end == StreamEnd::Truncated) {
    console.err("Warning: The stream ended before ENDLIB; the scene holds what was read.\n");
  }
  if (consumed) consumed(stream.size());
  result.counts = state.counts;
  result.unitScale = state.unitScale;
  result.metresPerDbUnit = state.metresPerDbUnit;
  return result;
}
