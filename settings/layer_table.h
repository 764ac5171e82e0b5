// The process file's layer definitions and their lookup by layer and datatype.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/console.h"

// One layer of the process file. Heights and thicknesses are in database units.
struct LayerDef {
  std::string name;
  std::int32_t layer = 0;
  std::int32_t datatype = -1;  // -1: every datatype of the layer
  float height = 0;
  float thickness = 0;
  std::int32_t show = 0;
  float red = 0;
  float green = 0;
  float blue = 0;
  float filter = 0;
  std::int32_t metal = 0;
  // Whether texts that find this definition are stored. Only an edit in memory clears it (the
  // picture's labels off): the layer's shapes are drawn all the same.
  bool texts = true;
};

class LayerTable {
 public:
  // An empty, valid table.
  LayerTable() = default;
  // Reads the process file at `path`, reporting on `console`; ask isValid() afterwards.
  LayerTable(const std::string& path, Console& console);
  // Reads a process file's contents that are already in memory.
  static LayerTable fromText(std::string_view contents, Console& console);

  bool isValid() const { return valid_; }
  std::int32_t layerCount() const { return layerCount_; }
  // The stored definitions in file order. Their addresses stay fixed for the table's life.
  const std::deque<LayerDef>& layers() const { return layers_; }

  // The first definition in file order whose layer equals `layer` and whose datatype is -1
  // or equals `datatype`; nullptr when none does.
  const LayerDef* findLayer(std::int32_t layer, std::int32_t datatype) const;

  // Greatest height + thickness over the shown layers, -10000 when none is shown.
  float highestTop() const;
  // Least height over the shown layers, 10000 when none is shown.
  float lowestHeight() const;

  // Appends a copy of `def` at the end of the list.
  void addLayer(const LayerDef& def);

 private:
  void read(std::string_view contents, Console& console);

  std::deque<LayerDef> layers_;
  // Positions in layers_ of the definitions of each layer number, in file order.
  std::unordered_map<std::int32_t, std::vector<std::uint32_t>> byLayer_;
  std::int32_t layerCount_ = 0;
  bool valid_ = true;
};
