// Runs the stream reader on an in-memory stream and captures what it printed.
#pragma once

#include <string>

#include "gds/gds_builder.h"
#include "gds/stream_reader.h"
#include "tests/support/captured_console.h"

// Both readStream overloads come down to one readLibrary call on a fresh CapturedConsole, so `out`
// and `err` hold the text of that run alone, next to the result it returned.
struct ReadOutcome {
  StreamResult result;
  std::string out;
  std::string err;
};

// The caller owns `library`, so a test can inspect it after the call.
inline ReadOutcome readStream(std::span<const std::byte> stream, const LayerTable& layers,
                              CellLibrary& library, bool verbose = false) {
  CapturedConsole console(verbose);
  ReadOutcome outcome;
  outcome.result = readLibrary(stream, layers, library, console);
  outcome.out = console.out();
  outcome.err = console.err();
  return outcome;
}

// The library here is local and gone on return, which suits tests that check only the result and
// the printed text.
inline ReadOutcome readStream(const GdsBuilder& stream, const LayerTable& layers,
                              bool verbose = false) {
  CellLibrary library;
  return readStream(stream.span(), layers, library, verbose);
}

inline LayerTable tableOf(std::initializer_list<LayerDef> defs) {
  LayerTable table;
  for (const LayerDef& def : defs) table.addLayer(def);
  return table;
}

// The three-line message of UNITS 0.001 and 1e-9.
inline constexpr const char* kUnitsMessage =
    "DB units/user units = 1000\nSize of DB units in metres = 1e-09\n"
    "Size of user units in m = 1e-06\n\n";
