// The first text of every scene: includes, corners, camera, lights, textures, the box.
#pragma once

#include <string_view>

#include "model/box.h"
#include "model/cell.h"
#include "scene/scene_sink.h"
#include "settings/layer_table.h"
#include "settings/scene_config.h"

// The farthest that the preamble's camera or one of its lights stands from a corner of the
// layout's rectangle, in user units.
double viewReach(const Box<float>& extent, const SceneConfig& config);

// `view`, when not empty, is written in place of the config's camera, lights, background and
// ambient light.
void writePreamble(SceneSink& scene, const Box<float>& extent, const SceneConfig& config,
                   const LayerTable& layers, float unitScale, bool boundingBoxMode,
                   std::string_view view = {});
