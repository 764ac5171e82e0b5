// Reading the process file into the layer table.
#include <array>
#include <cstdio>
#include <string_view>

#include "settings/layer_table.h"
#include "settings/line_reader.h"
#include "settings/text_file.h"

namespace {

// The ten keys of a layer block, in the order in which their keywords are tested.
enum Key { kLayer, kDatatype, kHeight, kThickness, kRed, kGreen, kBlue, kFilter, kMetal, kShow };
constexpr int kKeyCount = 10;
constexpr std::array<const char*, kKeyCount> kKeyWords = {
    "Layer", "Datatype", "Height", "Thickness", "Red", "Green", "Blue", "Filter", "Metal", "Show"};

// Positions in the keyword list of a process-file line.
constexpr int kLayerStart = 0;
constexpr int kFirstKey = 1;
constexpr int kLayerEnd = kFirstKey + kKeyCount;

int keywordOf(const LineReader& line) {
  return line.firstKeyword({"LayerStart:", "Layer:", "Datatype:", "Height:", "Thickness:", "Red:",
                            "Green:", "Blue:", "Filter:", "Metal:", "Show:", "LayerEnd"});
}

// Scans the key's value from the first column of the line; a line that does not match leaves
// the field as it was.
void scanKey(Key key, const char* line, LayerDef& def) {
  switch (key) {
    case kLayer:
      std::sscanf(line, "Layer: %d", &def.layer);
      break;
    case kDatatype:
      std::sscanf(line, "Datatype: %d", &def.datatype);
      break;
    case kHeight:
      std::sscanf(line, "Height: %f", &def.height);
      break;
    case kThickness:
      std::sscanf(line, "Thickness: %f", &def.thickness);
      break;
    case kRed:
      std::sscanf(line, "Red: %f", &def.red);
      break;
    case kGreen:
      std::sscanf(line, "Green: %f", &def.green);
      break;
    case kBlue:
      std::sscanf(line, "Blue: %f", &def.blue);
      break;
    case kFilter:
      std::sscanf(line, "Filter: %f", &def.filter);
      break;
    case kMetal:
      std::sscanf(line, "Metal: %d", &def.metal);
      break;
    case kShow:
      std::sscanf(line, "Show: %d", &def.show);
      break;
  }
}

// The name of a LayerStart line starts after the twelve characters of "LayerStart: ".
constexpr std::size_t kNameColumn = 12;

}  // namespace

LayerTable::LayerTable(const std::string& path, Console& console) {
  std::optional<std::string> contents = readTextFile(path);
  if (!contents) {
    console.errf("Unable to open process file \"%s\".\n", path.c_str());
    valid_ = false;
    return;
  }
  read(*contents, console);
}

LayerTable LayerTable::fromText(std::string_view contents, Console& console) {
  LayerTable table;
  table.read(contents, console);
  return table;
}

void LayerTable::read(std::string_view contents, Console& console) {
  valid_ = true;
  layerCount_ = 0;
  LineReader line(contents);

  // First pass: the blocks must open and close equally often.
  std::int32_t starts = 0;
  std::int32_t ends = 0;
  while (line.next()) {
    if (line.isComment()) continue;
    if (line.contains("LayerStart")) {
      ++starts;
    } else if (line.contains("LayerEnd")) {
      ++ends;
    }
  }
  if (starts != ends) {
    console.err("Invalid process file. ");
    console.err("There should be equal numbers of LayerStart and LayerEnd elements! ");
    console.errf("(%d and %d found respectively)\n", starts, ends);
    valid_ = false;
    return;
  }
  layerCount_ = starts;

  // Second pass: the blocks and their keys, up to the first error.
  line.rewind();
  bool open = false;
  std::array<bool, kKeyCount> present{};
  LayerDef pending;
  // Stopping at an error: the message names the line, and the table is invalid.
  auto stop = [this] { valid_ = false; };
  while (line.next()) {
    if (line.isComment()) continue;
    const int keyword = keywordOf(line);
    if (keyword < 0) continue;
    if (keyword == kLayerStart) {
      if (open) {
        console.errf(
            "Error: LayerStart without LayerEnd not allowed. LayerEnd should appear before line "
            "%d of process file.\n",
            line.number());
        return stop();
      }
      open = true;
      present.fill(false);
      pending = LayerDef{};
      pending.name = line.valueFrom(kNameColumn);
    } else if (keyword < kLayerEnd) {
      const Key key = static_cast<Key>(keyword - kFirstKey);
      if (!open) {
        console.errf(
            "Error: %s definition outside of LayerStart and LayerEnd on line %d of process "
            "file.\n",
            kKeyWords[key], line.number());
        return stop();
      }
      if (present[key]) {
        console.errf(
            "Warning: Duplicate %s definition on line %d of process file. Ignoring new "
            "definition.\n",
            kKeyWords[key], line.number());
        continue;
      }
      scanKey(key, line.c_str(), pending);
      present[key] = true;
    } else {
      if (!open) {
        console.errf("Error: LayerEnd without LayerStart on line %d of process file.\n",
                     line.number());
        return stop();
      }
      if (!present[kLayer]) {
        console.errf("Error: LayerEnd without Layer on line %d of process file.\n", line.number());
        return stop();
      }
      addLayer(pending);
      if (pending.show == 0 || !present[kHeight] || !present[kThickness]) {
        if (pending.datatype == -1) {
          console.outf("Notice: Not showing layer %d (all datatypes)\n", pending.layer);
        } else {
          console.outf("Notice: Not showing layer %d datatype %d\n", pending.layer,
                       pending.datatype);
        }
      }
      open = false;
    }
  }
  // A block still open here is dropped.
  console.out("\n");
}
