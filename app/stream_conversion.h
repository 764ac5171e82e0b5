// convertStream: a stream in memory and settings already read to a complete scene.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/console.h"
#include "gds/stream_reader.h"
#include "model/box.h"
#include "model/cell.h"
#include "scene/memory_estimate.h"
#include "scene/picture_view.h"
#include "scene/scene_sink.h"
#include "scene/window_emission.h"
#include "settings/layer_table.h"
#include "settings/scene_config.h"

// What a conversion is asked to do, filled by name (`request.mergedGeometry = true`).
struct ConversionRequest {
  SceneConfig config;
  LayerTable layers;
  // The structure placed by the scene's instance; none: the first of the stream.
  std::optional<std::string> topCellName;
  bool boundingBoxMode = false;
  std::string inputName;  // for messages
  // Each structure's own shapes merged and written once as a shared mesh (-m).
  bool mergedGeometry = false;
  // The memory that POV-Ray may take, in bytes: a scene estimated to need more gets a notice
  // (noticeMemory). 0: this machine's physical memory.
  std::uint64_t memory = 0;
  // In the merged form, only what lies within this rectangle (database units), cut exactly at
  // its edge (emitMergedWindow).
  std::optional<Box<std::int64_t>> window;
  // The camera, lights, background and ambient light written in place of the config's, with
  // the farthest that its camera or a light stands from the layout (user units).
  std::optional<PictureViewText> view;
  // With a view: the power of ten it was made for, a layout too small for POV-Ray at its own
  // size framed 10^viewPower times as large (resolvingPower); the top cell is drawn so too. The
  // scene's own camera chooses its power itself.
  int viewPower = 0;
  // Texts added to the top structure once the stream is read, in its coordinates, their
  // layer names those of `layers`: the labels a picture chose, placed through the hierarchy.
  std::vector<TextLabel> addedTexts;
};

// A layout too small or too large for POV-Ray to resolve from the scene's camera, which
// stands in user units (the merged geometry itself is exact at any usable unit).
struct UnresolvableSpan {
  double span = 0;      // the layout's larger side, user units
  float unitScale = 0;  // the stream's user units per database unit
  std::string why;      // "small" or "large" (unresolvableSpan)
  int power = 0;        // the scene draws it 10^power times as large (resolvingPower)
};

// The notice line of `span`.
std::string unresolvableNotice(const UnresolvableSpan& span);

struct ConversionResult {
  ElementCounts counts;
  // The scene holds everything the stream described: the walk reached ENDLIB and the top
  // cell was found (or bounding-box mode asked for no cells).
  bool complete = false;
  // The scene holds the top cell, or the box of bounding-box mode: from the whole stream or
  // from what was read before it stopped. Without either, it is not worth keeping.
  bool sceneWritten = false;
  // What POV-Ray would hold of the whole scene of either form (not through a window), and the
  // memory it was weighed against: memoryNotice words it when it is more.
  std::optional<SceneEstimate> estimate;
  std::uint64_t memory = 0;
  // With a window: what it kept of the hierarchy (windowNotice words it).
  std::optional<WindowCounts> window;
  // In the merged form, a layout that the scene's camera cannot resolve.
  std::optional<UnresolvableSpan> unresolvable;
};

// Reads `stream`, then writes the preamble, the declarations the top cell needs and its
// instance into `scene`. Messages go to `console`, the notices of the result among them;
// `consumed` is passed on to the reader.
ConversionResult convertStream(std::span<const std::byte> stream, const ConversionRequest& request,
                               SceneSink& scene, Console& console,
                               const std::function<void(std::size_t)>& consumed = {});
