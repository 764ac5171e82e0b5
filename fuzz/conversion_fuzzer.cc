// Fuzz target: the whole conversion of an in-memory stream with the sky130 process file, in
// both scene forms, the merged form's texts drawn in its meshes or, without the font, as text
// objects.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "app/stream_conversion.h"
#include "fuzz/null_console.h"

namespace {

const LayerTable& processLayers() {
  static const LayerTable table = [] {
    LayerTable layers(LAYRENDER_SOURCE_DIR "/examples/process/sky130.txt", nullConsole());
    if (!layers.isValid() || layers.layerCount() == 0) std::abort();
    return layers;
  }();
  return table;
}

// Small inputs also run the verbose trace, which formats every record it meets.
constexpr std::size_t kVerboseBelow = 1 << 14;

// The scene's font, and one that cannot be found: the merged form then writes its texts as text
// objects, as the default form does.
const SceneConfig& configFor(std::size_t size) {
  static const SceneConfig withFont;
  static const SceneConfig withoutFont =
      SceneConfig::fromText("GlobalStart\nFont: no such font.ttf\nGlobalEnd\n", nullConsole());
  return size % 2 == 0 ? withFont : withoutFont;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Inputs of even and odd length take either font.
  const SceneConfig& config = configFor(size);
  static const std::optional<std::string> noTopCell;
  Console& console = nullConsole(size < kVerboseBelow);
  const std::span<const std::byte> stream(reinterpret_cast<const std::byte*>(data), size);
  // Both scene forms: the default one and the merged one (-m).
  ConversionResult results[2];
  for (const bool merged : {false, true}) {
    SceneSink scene;
    const ConversionRequest request{config, processLayers(), noTopCell, false, "fuzz.gds", merged};
    const ConversionResult result = convertStream(stream, request, scene, console);
    // A complete scene ends with the instance of the top cell, or in the merged form with the
    // top cell written in place after a comment of its name.
    const std::string& text = scene.text();
    const bool ends = merged ? text.ends_with("}\n") && text.find("\n// str_") != std::string::npos
                             : text.rfind("object { str_") != std::string::npos;
    if (result.complete && !ends) std::abort();
    results[merged ? 1 : 0] = result;
  }
  // The form changes the scene, not what was read.
  if (results[0].complete != results[1].complete ||
      results[0].counts.boundaryCount != results[1].counts.boundaryCount ||
      results[0].counts.pathCount != results[1].counts.pathCount)
    std::abort();
  return 0;
}
