// Runs the whole conversion on an in-memory stream and keeps the scene and both streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/stream_conversion.h"
#include "tests/support/captured_console.h"
#include "tests/support/pdk_layouts.h"
#include "tests/support/temp_dir.h"

struct ConversionRun {
  ConversionResult result;
  std::string scene;
  std::string out;
  std::string err;
};

// `merged`: the merged form (-m); `memory`: what POV-Ray may take (0: this machine's memory).
inline ConversionRun runConversion(std::span<const std::byte> stream, const LayerTable& layers,
                                   const SceneConfig& config = SceneConfig(),
                                   const std::optional<std::string>& topCell = std::nullopt,
                                   bool merged = false, std::uint64_t memory = 0) {
  CapturedConsole console;
  SceneSink scene;
  ConversionRequest request;
  request.config = config;
  request.layers = layers;
  request.topCellName = topCell;
  request.inputName = "in.gds";
  request.mergedGeometry = merged;
  request.memory = memory;
  ConversionRun run;
  run.result = convertStream(stream, request, scene, console);
  run.scene = scene.text();
  run.out = console.out();
  run.err = console.err();
  return run;
}

// Whether a scene ends as a complete one does: with the instance line of the top cell in the
// default form, with the top cell written in place (after a comment of its name) in the
// merged form.
inline bool endsComplete(const std::string& scene, bool merged) {
  if (!merged) {
    const std::size_t line =
        scene.rfind('\n', scene.size() - std::min<std::size_t>(scene.size(), 2));
    return scene.ends_with(" }\n") && scene.compare(line + 1, 13, "object { str_") == 0;
  }
  return scene.ends_with("}\n") && scene.find("\n// str_") != std::string::npos;
}

inline std::vector<std::byte> bytesOf(std::string_view text) {
  const auto* data = reinterpret_cast<const std::byte*>(text.data());
  return std::vector<std::byte>(data, data + text.size());
}

// The bytes of one of the real layouts ("sky130/x.gds"); none when it is missing.
inline std::vector<std::byte> layoutBytes(std::string_view relativePath) {
  return bytesOf(TempDir::read(layoutPath(relativePath)));
}

// The sky130 process file of the examples.
inline LayerTable sky130Layers() {
  CapturedConsole console;
  return LayerTable(std::string(LAYRENDER_SOURCE_DIR) + "/examples/process/sky130.txt", console);
}

// The same with its label layers hidden.
inline LayerTable sky130LayersWithoutLabels() {
  std::string process =
      TempDir::read(std::string(LAYRENDER_SOURCE_DIR) + "/examples/process/sky130.txt");
  for (std::size_t at = process.find("_label\n"); at != std::string::npos;
       at = process.find("_label\n", at + 1)) {
    const std::size_t show = process.find("Show: 1", at);
    const std::size_t end = process.find("LayerEnd", at);
    if (show < end) process[show + 6] = '0';
  }
  TempDir dir;
  CapturedConsole console;
  return LayerTable(dir.write("sky130.txt", process), console);
}
