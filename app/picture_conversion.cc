// The conversion of a picture run: the scene written through layrender -m's conversion.
#include "app/picture_conversion.h"

#include <cstdio>

#include "app/message_buffer.h"

std::optional<ConversionResult> convertPicture(const ConversionRequest& request, InputFile& input,
                                               PictureOutput& output, Console& console) {
  std::FILE* sceneFile = output.openScene(console);
  if (!sceneFile) return std::nullopt;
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
  if (!output.sceneClosed(written, scene.error(), console)) return std::nullopt;
  if (!converted.complete) {
    output.discardScene();
    return std::nullopt;
  }
  return converted;
}
