// The layer table: appending definitions and looking them up.
#include "settings/layer_table.h"

// Stores definitions in file order with an index by layer number, so a lookup scans one layer's
// entries while the height queries scan all shown ones.
void LayerTable::addLayer(const LayerDef& def) {
  // The size before the append is the new definition's position, so this line must come first.
  byLayer_[def.layer].push_back(static_cast<std::uint32_t>(layers_.size()));
  layers_.push_back(def);
}

const LayerDef* LayerTable::findLayer(std::int32_t layer, std::int32_t datatype) const {
  auto found = byLayer_.find(layer);
  if (found == byLayer_.end()) return nullptr;
  for (std::uint32_t index : found->second) {
    const LayerDef& def = layers_[index];
    // File order decides: a -1 entry listed before an exact datatype match hides it.
    if (def.datatype == -1 || def.datatype == datatype) return &def;
  }
  return nullptr;
}

float LayerTable::highestTop() const {
  float top = -10000;
  for (const LayerDef& def : layers_) {
    if (def.show != 0 && def.height + def.thickness > top) top = def.height + def.thickness;
  }
  return top;
}

float LayerTable::lowestHeight() const {
  float lowest = 10000;
  for (const LayerDef& def : layers_) {
    if (def.show != 0 && def.height < lowest) lowest = def.height;
  }
  return lowest;
}
