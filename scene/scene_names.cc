// Writing sanitised names into the scene without copying them first.
#include "scene/scene_names.h"

#include "model/names.h"

void writeSanitised(SceneSink& scene, std::string_view name) {
  std::size_t clean = 0;  // the leading run that needs no change goes out in one piece
  while (clean < name.size() && isPlainNameByte(name[clean])) ++clean;
  scene.write(name.substr(0, clean));
  for (std::size_t i = clean; i < name.size(); ++i) {
    scene.write(isPlainNameByte(name[i]) ? name[i] : '_');
  }
}
