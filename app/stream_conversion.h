// convertStream: a stream in memory and settings already read to a complete scene.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/console.h"
#include "gds/stream_reader.h"
#include "model/box.h"
#include "scene/scene_sink.h"
#include "scene/window_emission.h"
#include "settings/layer_table.h"
#include "settings/scene_config.h"

struct ConversionResult {
  ElementCounts counts;
  // The scene holds everything the stream described: the walk reached ENDLIB and the top
  // cell was found (or bounding-box mode asked for no cells).
  bool complete = false;
  // The scene holds the top cell, or the box of bounding-box mode: from the whole stream or
  // from what was read before it stopped. Without either, it is not worth keeping.
  bool sceneWritten = false;
  // With a window: what it kept of the hierarchy.
  std::optional<WindowCounts> window;
};

struct ConversionRequest {
  const SceneConfig& config;
  const LayerTable& layers;
  const std::optional<std::string>& topCellName;
  bool boundingBoxMode = false;
  std::string inputName;  // for messages
  // Each structure's own shapes merged and written once as a shared mesh (-m).
  bool mergedGeometry = false;
  // The memory that POV-Ray may take, in bytes: a scene estimated to need more gets a notice
  // (noticeMemory). 0: this machine's physical memory.
  std::uint64_t memory = 0;
  // In the merged form, only what lies within this rectangle (database units), cut exactly at
  // its edge (emitMergedWindow).
  std::optional<Box<std::int64_t>> window = std::nullopt;
};

// Reads `stream`, then writes the preamble, the declarations the top cell needs and its
// instance into `scene`. Messages go to `console`; `consumed` is passed on to the reader.
// `view`, when not empty, is the scene text of the camera, lights, background and ambient
// light, written in place of the config's; `viewReach` is then the farthest that its camera
// or a light stands from the layout, in user units.
ConversionResult convertStream(std::span<const std::byte> stream, const ConversionRequest& request,
                               SceneSink& scene, Console& console,
                               const std::function<void(std::size_t)>& consumed = {},
                               std::string_view view = {}, double viewReach = 0);
