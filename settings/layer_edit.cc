// Editing a copy of a layer table: scaled heights, hidden layers and labels.
#include "settings/layer_edit.h"

#include <algorithm>

namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

bool isLabelLayer(const LayerTable& table, const LayerDef& def) {
  // The comparison is by address, so `def` must be an element of `table` itself: an equal copy is
  // no match, nor is a second definition of the same layer with datatype -1.
  return def.datatype == -1 && table.findLayer(def.layer, -1) == &def;
}

bool showsLabels(const LayerTable& table) {
  return std::any_of(table.layers().begin(), table.layers().end(), [&table](const LayerDef& def) {
    return def.show != 0 && def.texts && isLabelLayer(table, def);
  });
}

std::vector<std::string> unknownLayerNames(const LayerTable& table,
                                           const std::vector<std::string>& names) {
  std::vector<std::string> unknown;
  for (const std::string& name : names) {
    const bool known = std::any_of(table.layers().begin(), table.layers().end(),
                                   [&name](const LayerDef& def) { return def.name == name; });
    if (!known) unknown.push_back(name);
  }
  return unknown;
}

LayerTable editedLayers(const LayerTable& table, const LayerEdit& edit) {
  LayerTable edited;
  for (const LayerDef& def : table.layers()) {
    LayerDef copy = def;
    copy.height = static_cast<float>(def.height * edit.zscale);
    copy.thickness = static_cast<float>(def.thickness * edit.zscale);
    // A name in both lists ends up hidden, and no step turns on a layer whose `show` is already 0.
    if (contains(edit.hide, def.name)) copy.show = 0;
    if (!edit.only.empty() && !contains(edit.only, def.name)) copy.show = 0;
    // The texts only: a label layer's block may catch shapes of datatypes drawn nowhere else.
    if (edit.hideLabels) copy.texts = false;
    // Hidden definitions are stored as well. If one were dropped, `findLayer` could pass its
    // shapes on to a later definition of the same layer, which would then draw them.
    edited.addLayer(copy);
  }
  return edited;
}
