// Identifiers of the scene: "str_" and a structure name, "t" and a layer name.
#pragma once

#include <string_view>

#include "scene/scene_sink.h"

// Writes `name` with every byte that is not an ASCII letter or digit replaced by '_', the
// rule that model/names.h applies to structure names.
void writeSanitised(SceneSink& scene, std::string_view name);

// "str_NAME": the identifier declared for a structure.
inline void writeStructureId(SceneSink& scene, std::string_view name) {
  scene.write("str_");
  writeSanitised(scene, name);
}

// How a placement names its structure: by the identifier it is declared as, or by a call of the
// macro that makes it where it is called ("str_NAME()": a structure placed once, which POV-Ray
// then holds once instead of as a declaration and its copy).
enum class StructureUse { declared, called };

// "str_NAME", or "str_NAME()" for a call.
inline void writeStructureUse(SceneSink& scene, std::string_view name, StructureUse use) {
  writeStructureId(scene, name);
  if (use == StructureUse::called) scene.write("()");
}

// "tNAME": the texture identifier of a layer.
inline void writeTextureId(SceneSink& scene, std::string_view layerName) {
  scene.write('t');
  writeSanitised(scene, layerName);
}
