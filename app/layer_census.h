// Which layers and datatypes a GDS2 stream draws on, read with the converter's own reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/console.h"
#include "gds/stream_reader.h"

// The elements of a stream that the layer table would look up as one layer and datatype.
struct LayerUse {
  std::int32_t layer = 0;
  // As the layer table is asked for it: -1 for texts and for shapes without a DATATYPE record.
  std::int32_t datatype = -1;
  std::int64_t boundaries = 0;
  std::int64_t paths = 0;
  std::int64_t texts = 0;
};

struct LayerCensus {
  StreamEnd end = StreamEnd::EndLib;
  // By layer, then by datatype, with datatype -1 after the other datatypes of its layer.
  std::vector<LayerUse> uses;
  float unitScale = 0;         // user units per database unit, 0 without a UNITS record
  double metresPerDbUnit = 0;  // 0 without a UNITS record
  std::string firstStructure;  // the converter's top cell without -t; empty without structures
  // The structures that no other structure places, in stream order (names as stored).
  std::vector<std::string> topStructures;
};

// Counts the elements a stream read tells its observer of, by layer and datatype.
class LayerCounter {
 public:
  // Counts into this counter, which must outlive it.
  LayerObserver observer();
  // What was counted, in the order of LayerCensus::uses.
  std::vector<LayerUse> uses() const;

 private:
  std::unordered_map<std::uint32_t, LayerUse> counts_;
  LayerUse* last_ = nullptr;
  std::uint32_t lastKey_ = 0;
};

// Reads the whole stream and counts its boundaries, paths and texts by layer and datatype.
// The reader's messages go to `console`; nothing of the layout is kept.
LayerCensus takeLayerCensus(std::span<const std::byte> stream, Console& console,
                            const std::function<void(std::size_t)>& consumed = {});
