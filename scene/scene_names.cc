// Writing sanitised names into the scene without copying them first.
#include "scene/scene_names.h"

namespace {

bool isLetterOrDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

void writeSanitised(SceneSink& scene, std::string_view name) {
  std::size_t clean = 0;  // the leading run that needs no change goes out in one piece
  while (clean < name.size() && isLetterOrDigit(name[clean])) ++clean;
  scene.write(name.substr(0, clean));
  for (std::size_t i = clean; i < name.size(); ++i) {
    scene.write(isLetterOrDigit(name[i]) ? name[i] : '_');
  }
}
