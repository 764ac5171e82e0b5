// Tests of the layer table's edits in memory: heights scaled, layers hidden, labels off.
#include "settings/layer_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

LayerDef def(const char* name, int layer, int datatype, float height, float thickness, int show) {
  LayerDef d;
  d.name = name;
  d.layer = layer;
  d.datatype = datatype;
  d.height = height;
  d.thickness = thickness;
  d.show = show;
  return d;
}

// Layer 68 as the shipped sky130 file has it: drawing, pins, then the block for its texts.
LayerTable metalTable() {
  LayerTable table;
  table.addLayer(def("met1", 68, 20, 1376, 360, 1));
  table.addLayer(def("met1_pin", 68, 16, 1376, 360, 0));
  table.addLayer(def("met1_label", 68, -1, 1936, 0, 1));
  table.addLayer(def("met2", 69, 20, 2006, 360, 1));
  table.addLayer(def("met2_any", 69, -1, 2006, 360, 1));
  table.addLayer(def("met2_late", 69, -1, 3000, 0, 1));  // texts find met2_any first
  return table;
}

std::vector<int> shown(const LayerTable& table) {
  std::vector<int> show;
  for (const LayerDef& d : table.layers()) show.push_back(d.show);
  return show;
}

}  // namespace

TEST(LayerEditTest, LabelLayersAreTheBlocksTextsFind) {
  const LayerTable table = metalTable();
  std::vector<bool> labels;
  for (const LayerDef& d : table.layers()) labels.push_back(isLabelLayer(table, d));
  EXPECT_EQ(labels, (std::vector<bool>{false, false, true, false, true, false}));
  EXPECT_TRUE(showsLabels(table));
  LayerEdit off;
  off.hideLabels = true;
  const LayerTable edited = editedLayers(table, off);
  // The texts hidden, the blocks' shapes still drawn.
  EXPECT_EQ(shown(edited), shown(table));
  for (const LayerDef& d : edited.layers()) EXPECT_FALSE(d.texts) << d.name;
  EXPECT_FALSE(showsLabels(edited));
}

TEST(LayerEditTest, ScaledHeightsAndLayersHiddenOrKeptByName) {
  const LayerTable table = metalTable();
  LayerEdit edit;
  edit.zscale = 4;
  edit.hide = {"met2_any"};
  edit.only = {"met1", "met2_any", "met2_late"};
  const LayerTable edited = editedLayers(table, edit);
  EXPECT_EQ(shown(edited), (std::vector<int>{1, 0, 0, 0, 0, 1}));
  ASSERT_EQ(edited.layers().size(), table.layers().size());
  EXPECT_FLOAT_EQ(edited.layers()[0].height, 5504);
  EXPECT_FLOAT_EQ(edited.layers()[0].thickness, 1440);
  EXPECT_EQ(edited.layers()[2].name, "met1_label");
  // Lookups still find the same blocks, in the same order.
  EXPECT_EQ(edited.findLayer(69, 7)->name, "met2_any");
  EXPECT_EQ(unknownLayerNames(table, {"met1", "metal9", "met2_pin", "met1_pin"}),
            (std::vector<std::string>{"metal9", "met2_pin"}));
}
