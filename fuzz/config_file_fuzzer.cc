// Fuzz target: the config file reader on any text, then the preamble built from what it read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/null_console.h"
#include "scene/preamble.h"
#include "settings/scene_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const SceneConfig config = SceneConfig::fromText(text, nullConsole());
  if (!config.isValid()) return 0;
  static const LayerTable noLayers;
  SceneSink scene;
  writePreamble(scene, Box<float>{-5, -3, 5, 3}, config, noLayers, 0.001f, true);
  return 0;
}
