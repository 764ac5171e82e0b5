// The conversion of a picture run: the scene written through layrender -m's conversion.
#include "app/picture_conversion.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

#include "app/message_buffer.h"
#include "scene/merged_units.h"

ConversionRequest pictureRequest(const PictureOptions& o, const std::string& topName,
                                 const PictureView& view, const ChosenProcess& process,
                                 const LayerTable& layers, LayerEdit& edit, PictureFraming& framing,
                                 Console& console) {
  ConversionRequest request;
  // The table the layout was read with stays while its texts are weighed (they name its
  // layers); the conversion gets its own.
  if (const double stretch = stretchCut(o, view, framing.frame, console); stretch > 1) {
    edit.zscale = stretch;
    request.layers = editedLayers(process.table, edit);
  } else {
    request.layers = layers;
  }
  request.topCellName = topName;
  request.inputName = o.inputPath;
  request.mergedGeometry = true;
  request.window = framing.window;
  if (!framing.window) {
    request.viewPower = resolvingPower(std::max(framing.frame.width(), framing.frame.height()));
  }
  request.view = pictureViewText(scaledFrame(framing.frame, powerOfTen(request.viewPower)), view);
  return request;
}

void addReadableLabels(ConversionRequest& request, const PictureLabels& labels,
                       const PictureOptions& o, const Cell& top, const CellLibrary& library,
                       const LayoutUnits& units, const PictureFraming& framing,
                       const PictureView& view, const ChosenProcess& process, LayerEdit& edit,
                       double readZscale, Console& console) {
  if (!labels.weigh) return;
  std::optional<Box<double>> labelWindow;
  if (const std::optional<Box<std::int64_t>>& w = framing.window) {
    const double perGrid = units.unitScale > 0 ? units.unitScale : 1.0;
    labelWindow =
        Box<double>{static_cast<double>(w->xmin) * perGrid, static_cast<double>(w->ymin) * perGrid,
                    static_cast<double>(w->xmax) * perGrid, static_cast<double>(w->ymax) * perGrid};
  }
  // The library's texts name the layers of the table it was read with, which the request
  // holds until the table with every text hidden takes its place; the chosen labels are put
  // on the same layers of that one.
  edit.hideLabels = true;
  LayerTable textsHidden = editedLayers(process.table, edit);
  // Weighed in the layout's own units, as the top's texts stand.
  const PictureViewText ownSize =
      request.viewPower == 0 ? *request.view : pictureViewText(framing.frame, view);
  request.addedTexts = chooseReadableLabelsOf(o, top, library, *labels.fontPath, ownSize,
                                              labelWindow, textsHidden, console);
  request.layers = std::move(textsHidden);
  // At the heights of the stack as stretched for a cut.
  if (readZscale > 0 && edit.zscale != readZscale) {
    for (TextLabel& label : request.addedTexts) {
      label.height = static_cast<float>(label.height * edit.zscale / readZscale);
    }
  }
}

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
