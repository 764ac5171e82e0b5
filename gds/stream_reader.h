// Reading a whole GDS2 stream into the cell library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "model/cell_library.h"
#include "model/grid_geometry.h"
#include "settings/console.h"
#include "settings/layer_table.h"

// How the record walk ended.
enum class StreamEnd {
  EndLib,           // at the ENDLIB record
  UnknownRecord,    // at a record type it does not know (reported)
  MalformedRecord,  // at a record too short for its type (reported)
  Truncated,        // the stream ended before ENDLIB (reported)
};

// The elements whose XY record was read, stored or not.
struct ElementCounts {
  std::int32_t pathCount = 0;
  std::int32_t boundaryCount = 0;
  std::int32_t textCount = 0;
  std::int32_t srefCount = 0;
  std::int32_t arefCount = 0;
};

struct StreamResult {
  StreamEnd end = StreamEnd::EndLib;
  ElementCounts counts;
  float unitScale = 0;
};

// Walks `stream` to ENDLIB: traces every record in verbose mode, prints the reader's notices,
// adds one cell per structure to `library` and stores its elements. `consumed`, when set, is
// told from time to time how many leading bytes of the stream the walk no longer needs.
// `grid`, when given, receives the integer vertices of every stored boundary and path.
StreamResult readLibrary(std::span<const std::byte> stream, const LayerTable& layers,
                         CellLibrary& library, Console& console,
                         const std::function<void(std::size_t)>& consumed = {},
                         GridGeometry* grid = nullptr);
