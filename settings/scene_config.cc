// The built-in scene configuration.
#include "settings/scene_config.h"

SceneConfig::SceneConfig() {
  LookAt.ZMod = 0;
}
