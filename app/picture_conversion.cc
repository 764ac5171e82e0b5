// The conversion of a picture run: the scene written through layrender -m's conversion.
#include "app/picture_conversion.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/message_buffer.h"

bool convertPicture(const ConversionRequest& request, InputFile& input,
                    const std::string& scenePath, bool keep, Console& console) {
  std::FILE* sceneFile = std::fopen(scenePath.c_str(), "w");
  if (!sceneFile) {
    console.errf("Error: Unable to write the scene \"%s\".\n", scenePath.c_str());
    return false;
  }
  // The conversion's own notices are layrender's, on its standard output; the picture words
  // the few it passes on from the result.
  MessageBuffer layrenderNotices;
  Console conversion(layrenderNotices.file(), console.errStream());
  SceneSink scene(sceneFile);
  const ConversionResult converted =
      convertStream(input.bytes(), request, scene, conversion,
                    [&input](std::size_t prefix) { input.release(prefix); });
  const bool written = scene.close();
  input.close();
  if (converted.estimate) console.err(memoryNotice(*converted.estimate, converted.memory));
  if (converted.window && !converted.window->empty) {
    console.err(windowNotice(*request.topCellName, *converted.window));
  }
  if (converted.unresolvable) console.err(unresolvableNotice(*converted.unresolvable));
  if (!converted.complete || !written) {
    if (!written) console.errf("Error: Unable to write the scene \"%s\".\n", scenePath.c_str());
    if (!keep) {
      std::error_code ignored;
      std::filesystem::remove(scenePath, ignored);
    }
    return false;
  }
  return true;
}
