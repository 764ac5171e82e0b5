// Changes to a layer table in memory: heights scaled, layers hidden or kept by name, labels off.
#pragma once

#include <string>
#include <vector>

#include "settings/layer_table.h"

struct LayerEdit {
  double zscale = 1;              // heights and thicknesses multiplied
  bool hideLabels = false;        // no text stored; every shape drawn as before
  std::vector<std::string> hide;  // layer names to hide
  std::vector<std::string> only;  // when not empty, the only layer names drawn
};

// Whether texts on `def`'s layer find `def`: it is the first definition of its layer that
// serves datatype -1.
bool isLabelLayer(const LayerTable& table, const LayerDef& def);

// Whether any shown definition is a label layer whose texts are stored.
bool showsLabels(const LayerTable& table);

// The names of `names` that no definition of `table` carries, in their order.
std::vector<std::string> unknownLayerNames(const LayerTable& table,
                                           const std::vector<std::string>& names);

// A copy of `table`, in the same order, with `edit` applied.
LayerTable editedLayers(const LayerTable& table, const LayerEdit& edit);
