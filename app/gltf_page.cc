// The page: its HTML, the viewer's bundle and the glTF file as base64.
#include "app/gltf_page.h"

bool pageViewerBuilt() {
  return false;
}

std::string pageText(std::string_view glb, const std::string& topName, const std::string& command) {
  (void)glb;
  (void)topName;
  (void)command;
  return std::string(kPageMark);
}
