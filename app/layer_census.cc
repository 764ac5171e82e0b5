// Counting a stream's elements by layer and datatype through the stream reader's observer.
#include "app/layer_census.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <unordered_set>

#include "model/cell_library.h"
#include "settings/layer_table.h"

namespace {

// One hidden definition for every possible layer number, serving all its datatypes: every
// element finds its layer (so the reader prints no notice per element) and none is stored.
LayerTable everyLayerHidden() {
  LayerTable table;
  LayerDef def;
  // The counter is 32 bits wide because a 16-bit one could never pass 32767, so the loop would not
  // end.
  for (std::int32_t layer = std::numeric_limits<std::int16_t>::min();
       layer <= std::numeric_limits<std::int16_t>::max(); ++layer) {
    def.layer = layer;
    table.addLayer(def);
  }
  return table;
}

// Packs the layer into the high half and the datatype into the low half. Going through uint16_t
// keeps a negative datatype from spreading its sign bits over the layer: layer 5 with datatype -1
// gives 0x0005FFFF.
std::uint32_t keyOf(std::int16_t layer, std::int16_t datatype) {
  return static_cast<std::uint32_t>(static_cast<std::uint16_t>(layer)) << 16 |
         static_cast<std::uint16_t>(datatype);
}

}  // namespace

LayerObserver LayerCounter::observer() {
  return [this](LayerElement kind, std::int16_t layer, std::int16_t datatype) {
    const std::uint32_t key = keyOf(layer, datatype);
    // Successive elements on one layer and datatype skip the map lookup. The kept pointer stays
    // valid because an unordered_map does not move its elements when it grows. The null test is
    // needed for a first element of layer 0, datatype 0, whose key equals the initial lastKey_.
    if (!last_ || key != lastKey_) {
      last_ = &counts_.try_emplace(key, LayerUse{layer, datatype}).first->second;
      lastKey_ = key;
    }
    switch (kind) {
      case LayerElement::Boundary:
        ++last_->boundaries;
        break;
      case LayerElement::Path:
        ++last_->paths;
        break;
      case LayerElement::Text:
        ++last_->texts;
        break;
    }
  };
}

std::vector<LayerUse> LayerCounter::uses() const {
  std::vector<LayerUse> uses;
  uses.reserve(counts_.size());
  for (const auto& [key, use] : counts_) uses.push_back(use);
  // False sorts before true, so datatypes 0, 7 and -1 of one layer come out in that order.
  const auto order = [](const LayerUse& u) {
    return std::make_tuple(u.layer, u.datatype == -1, u.datatype);
  };
  std::sort(uses.begin(), uses.end(),
            [&order](const LayerUse& a, const LayerUse& b) { return order(a) < order(b); });
  return uses;
}

LayerCensus takeLayerCensus(std::span<const std::byte> stream, Console& console,
                            const std::function<void(std::size_t)>& consumed) {
  LayerCounter counter;
  const LayerObserver observer = counter.observer();
  const LayerTable layers = everyLayerHidden();
  CellLibrary library;
  const StreamResult read = readLibrary(stream, layers, library, console, consumed, observer);

  LayerCensus census;
  census.end = read.end;
  census.unitScale = read.unitScale;
  census.metresPerDbUnit = read.metresPerDbUnit;
  // Holds addresses of names, not their text, so the lookup below has to go through internName. A
  // structure's reference to itself is left out: one placed only by itself still counts as a top
  // structure.
  std::unordered_set<const std::string*> placed;
  for (const auto& cell : library.cells()) {
    for (const CellRef& ref : cell->refs()) {
      if (ref.cellName && *ref.cellName != cell->name()) placed.insert(ref.cellName);
    }
    for (const CellArray& array : cell->arrays()) {
      if (array.cellName && *array.cellName != cell->name()) placed.insert(array.cellName);
    }
  }
  for (const auto& cell : library.cells()) {
    const std::string* interned = library.internName(cell->name());
    if (!placed.contains(interned)) census.topStructures.push_back(cell->name());
  }
  if (library.count() > 0) census.firstStructure = library.cellAt(0)->name();
  census.uses = counter.uses();
  return census;
}
