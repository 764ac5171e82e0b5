// Fuzz target: the process file reader on any text, and the lookups of what it read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/null_console.h"
#include "settings/layer_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const LayerTable table = LayerTable::fromText(text, nullConsole());
  if (!table.isValid()) return 0;
  for (const LayerDef& def : table.layers()) {
    if (table.findLayer(def.layer, def.datatype == -1 ? 0 : def.datatype) == nullptr) std::abort();
  }
  (void)table.highestTop();
  (void)table.lowestHeight();
  return 0;
}
