// What the record walk keeps between records: the element being read and the reader's fields.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/console.h"
#include "gds/record_type.h"
#include "gds/stream_reader.h"
#include "model/cell.h"
#include "model/cell_library.h"
#include "model/grid_geometry.h"
#include "settings/layer_table.h"

enum class ElementKind : std::uint8_t { None, Boundary, Path, Sref, Aref, Text };

// The attributes read ahead of an element's XY record.
struct ElementState {
  std::int16_t layer = 0;
  float halfWidth = 0;
  std::int16_t pathType = 0;
  ElementKind elementKind = ElementKind::None;
  std::int16_t textType = 0;
  std::int16_t presentation = 0;
  std::uint16_t strans = 0;
  float angle = 0;
  std::int16_t datatype = -1;
  float mag = 1.0f;
  float bgnExtn = 0;
  float endExtn = 0;
  // The structure named by the last SNAME record, interned in the library; none before any.
  const std::string* sname = nullptr;
  std::int16_t rows = 0;
  std::int16_t columns = 0;
  // WIDTH, BGNEXTN and ENDEXTN in database units as read, for the exact geometry.
  std::int32_t widthRead = 0;
  std::int32_t bgnExtnRead = 0;
  std::int32_t endExtnRead = 0;
  // MAG and ANGLE as read, for the exact placements.
  double magRead = 1;
  double angleRead = 0;
};

// One remembered answer of the layer table, so that an element costs no hash lookup.
struct LayerLookup {
  bool valid = false;
  std::int16_t layer = 0;
  std::int16_t datatype = 0;
  const LayerDef* definition = nullptr;
};

struct ReaderState {
  ReaderState(const LayerTable& layerTable, CellLibrary& cellLibrary, Console& out)
      : layers(layerTable), library(cellLibrary), console(out), verbose(out.verbose()) {}

  // Prints "Unsupported GDS2 record type: NAME" the first time a record of `type` is met.
  void showUnsupported(RecordType type);
  // Prints "Incomplete support for GDS2 record type: NAME" the first time (STRANS, PATHTYPE).
  void showIncomplete(RecordType type);

  const LayerTable& layers;
  CellLibrary& library;
  Console& console;
  const bool verbose;

  ElementState element;
  float unitScale = 0;
  double metresPerDbUnit = 0;
  // Told the layer of each boundary, path and text; none for a plain conversion.
  const LayerObserver* layerObserver = nullptr;
  std::array<bool, kRecordTypeCount> noticeShown{};
  ElementCounts counts;
  Cell* currentCell = nullptr;
  std::string libraryName;
  // The last text label of the current cell belongs to the element in hand, so that its
  // STRING record may set the text. Set when a TEXT element is stored; cleared by every
  // element header, every XY record, ENDEL and every new structure.
  bool textStored = false;
  std::array<LayerLookup, 64> layerCache{};
  // Reused for sanitising names, so that names cost no allocation per record.
  std::string nameBuffer;
  // Where the integer vertices of the stored boundaries and paths go; none unless asked.
  GridGeometry* grid = nullptr;
  // The shapes of the cell that received the last grid shape, so that a shape costs no lookup.
  const Cell* gridOwner = nullptr;
  CellGrid* gridCell = nullptr;
  // The same for the placements.
  const Cell* placementOwner = nullptr;
  CellPlacements* placementCell = nullptr;
};
