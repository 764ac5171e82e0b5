// Reading a whole GDS2 stream into the cell library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "base/console.h"
#include "model/cell_library.h"
#include "model/grid_geometry.h"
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
  float unitScale = 0;         // the first UNITS value: user units per database unit
  double metresPerDbUnit = 0;  // the second UNITS value
};

// The kinds of element that lie on a layer.
enum class LayerElement : std::uint8_t { Boundary, Path, Text };

// Told the layer and datatype of each boundary, path and text as its XY record is read, the
// datatype as the layer table is asked for it (-1 for a text and for an element without a
// DATATYPE record), whether the table defines the layer or not.
using LayerObserver =
    std::function<void(LayerElement kind, std::int16_t layer, std::int16_t datatype)>;

// Walks `stream` to ENDLIB: traces every record in verbose mode, prints the reader's notices,
// adds one cell per structure to `library` and stores its elements. `consumed`, when set, is
// told from time to time how many leading bytes of the stream the walk no longer needs;
// `observeLayer`, when set, is told the layer of every element that has one; `grid`, when
// given, receives the integer vertices of every stored boundary and path, and then a stream
// without a usable size of a database unit (none, or one that isUsableUnit refuses) is read at
// one user unit per database unit, as the merged form draws the grid.
StreamResult readLibrary(std::span<const std::byte> stream, const LayerTable& layers,
                         CellLibrary& library, Console& console,
                         const std::function<void(std::size_t)>& consumed = {},
                         const LayerObserver& observeLayer = {}, GridGeometry* grid = nullptr);
