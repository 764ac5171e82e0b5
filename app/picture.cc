// The picture run: the steps from a layout to a picture, in the order they run.
#include "app/picture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/farm.h"
#include "app/input_file.h"
#include "app/interruption.h"
#include "app/picture_choice.h"
#include "app/picture_conversion.h"
#include "app/picture_export.h"
#include "app/picture_files.h"
#include "app/picture_frame.h"
#include "app/picture_output.h"
#include "app/picture_overlay.h"
#include "app/picture_publish.h"
#include "app/picture_read.h"
#include "app/picture_render.h"
#include "app/process_choice.h"
#include "app/stream_conversion.h"
#include "app/turntable_video.h"
#include "model/top_structure.h"
#include "scene/label_mesh.h"
#include "scene/merged_units.h"
#include "settings/layer_edit.h"

namespace {

// Whether a glTF file or a page of `kind` may not be written as `o` asks, with the error.
bool exportRefused(const PictureOptions& o, ExportKind kind, Console& console) {
  if (o.turntable > 0 || o.dryRun || o.keepScene || o.farm) {
    console.err(
        "Error: --turntable, --dry-run, --keep-scene and --farm make pictures and scenes; a "
        "glTF file or a page is written without them.\n");
    return true;
  }
  if (auto refusal = exportRefusal(o.outputPath, kind, o.inputPath)) {
    console.errf("%s\n", refusal->c_str());
    return true;
  }
  return false;
}

// The export of the layout that `request` would convert, for the page with the picture's frame
// and the view it opens on: the picture's own, an iso view turned to a long layout as well.
ExportRequest exportRequest(const PictureOptions& o, ExportKind kind,
                            const ConversionRequest& request, bool labels,
                            const PictureFrame& frame, const PictureView& view,
                            std::string pictureCommand, Interruption& interruption) {
  const bool turned = view.kind == ViewKind::Iso && std::isnan(view.azimuth) && !view.section;
  const TurnedView opening =
      turned ? turnedIsoView(frame, view.aspect)
             : TurnedView{defaultAzimuth(view.kind), defaultElevation(view.kind)};
  return ExportRequest{.interruption = interruption,
                       .options = o,
                       .kind = kind,
                       .layers = request.layers,
                       .topName = *request.topCellName,
                       .labels = labels,
                       .window = request.window,
                       .pictureCommand = std::move(pictureCommand),
                       .frame = frame,
                       .azimuth = std::isnan(view.azimuth) ? opening.azimuth : view.azimuth,
                       .elevation = std::isnan(view.elevation) ? opening.elevation : view.elevation,
                       .zoom = view.zoom,
                       .aspect = view.aspect};
}

}  // namespace

int runPicture(int argc, const char* const* argv, Console& console, const PictureEnvironment& env) {
  const PictureCommand command = parsePictureCommandLine(argc, argv);
  if (command.exitStatus) {
    console.out(command.output);
    if (!command.error.empty()) console.errf("%s\n", command.error.c_str());
    return *command.exitStatus;
  }
  const PictureOptions& o = command.options;
  const auto started = std::chrono::steady_clock::now();
  // A signal ends the run with nothing written, whatever it is doing.
  Interruption interruption;

  // Nothing is read before every path that will be written is known to be safe. A glTF file
  // or a page is written in place of a picture.
  const std::optional<ExportKind> exportKind = exportKindOf(o.outputPath);
  if (exportKind && exportRefused(o, *exportKind, console)) return 1;
  const std::vector<std::string> folders =
      processFolders(env.executablePath, env.sourceProcessFolder);
  const std::optional<PictureFiles> files =
      pictureFiles(o, exportKind.has_value(), filesRead(o, folders), console);
  if (!files) return 1;
  const bool renders = !o.dryRun && !exportKind;
  const std::optional<std::string> povray =
      renders ? findPovray(env.povray, console) : std::nullopt;
  if (renders && !povray) return 1;
  const std::optional<std::string> ffmpeg =
      renders && files->video ? findFfmpeg(console) : std::nullopt;
  if (renders && files->video && !ffmpeg) return 1;
  InputFile input;
  if (!openLayout(o.inputPath, input, console)) return 1;

  // Choose the process file and its layers shown, read the layout as they draw it, choose the
  // top structure and the labels.
  const std::optional<ChosenProcess> process = chooseProcess(o, folders, input.bytes(), console);
  if (!process) return 1;
  std::optional<LayerEdit> edit = chooseLayers(o, *process, console);
  if (!edit) return 1;
  LayerTable layers = editedLayers(process->table, *edit);
  std::optional<PictureLayout> layout =
      readPictureLayout(o.inputPath, input, layers, *process, console);
  if (!layout) return 1;
  Cell* top = chooseTop(o, *layout->library, layout->units, console);
  if (!top) return 1;
  const PlacedCounts counts = placedCounts(*top, *layout->library);
  // With the scene's font the labels are geometry, and auto weighs each one once the frame is
  // known; without it they are text objects, and auto draws them unless they are copied too
  // often.
  const std::optional<std::string> fontPath = findLabelFont(SceneConfig().getFont());
  const bool weigh =
      o.labels == LabelChoice::Auto && fontPath && showsLabels(layers) && counts.texts > 0;
  const bool labels = weigh || chooseLabels(o.labels, showsLabels(layers), counts.texts,
                                            fontPath.has_value(), console);
  if (!labels) {
    edit->hideLabels = true;
    layers = editedLayers(process->table, *edit);
  }

  // What the overlay shows: the layers drawn (those of a window once it is drawn), the title.
  PictureOverlay overlay;
  if (o.legend) overlay.legend = drawnLayers(*top, *layout->library, layers);
  if (o.title)
    overlay.title = *o.title == "auto" ? autoTitle(top->name(), process->name) : *o.title;
  const double micronsPerUserUnit = layout->units.micronsPerUserUnit;

  // Frame the top as placed, cut out the window, and fit the view to it.
  const std::optional<PictureFraming> framing =
      framePicture(o, *top, *layout->library, layout->units, process->name, console);
  if (!framing) return 1;
  PictureFrame frame = framing->frame;
  const PictureView view = pictureView(o);
  const double readZscale = edit->zscale;
  // The table the layout was read with stays while its texts are weighed (they name its
  // layers); the conversion gets its own.
  ConversionRequest request;
  if (const double stretch = stretchCut(o, view, frame, console); stretch > 1) {
    edit->zscale = stretch;
    request.layers = editedLayers(process->table, *edit);
  } else {
    request.layers = layers;
  }

  // Convert: the scene of layrender -m with the picture's own view (or export the layout).
  request.topCellName = top->name();
  request.inputName = o.inputPath;
  request.mergedGeometry = true;
  request.window = framing->window;
  // A layout too small for POV-Ray at its own size is framed, and drawn, larger by a power of
  // ten (not a window's cut, which stays in the layout's own units).
  if (!framing->window) {
    request.viewPower = resolvingPower(std::max(frame.width(), frame.height()));
  }
  request.view = pictureViewText(scaledFrame(frame, powerOfTen(request.viewPower)), view);
  overlay.zscale = edit->zscale;
  if (o.scaleBar && request.view->width > 0) {
    // The view's width at the layout's own size.
    const double width = request.view->width / powerOfTen(request.viewPower);
    overlay.scaleBar = ScaleBar{o.width / (width * micronsPerUserUnit), request.view->orthographic};
    const double microns = scaleBarMicrons(overlay.scaleBar->pixelsPerMicron, o.width);
    console.errf("Notice: The scale bar is %s long%s.\n", scaleBarText(microns).c_str(),
                 overlay.scaleBar->exact ? "" : " at the centre of the view");
  }
  if (weigh) {
    // Auto: the labels a reader can read in this picture, placed in the top (those of its
    // window, with one); the structures' own texts are then not drawn.
    std::optional<Box<double>> labelWindow;
    if (const std::optional<Box<std::int64_t>>& w = framing->window) {
      const double perGrid = layout->units.unitScale > 0 ? layout->units.unitScale : 1.0;
      labelWindow = Box<double>{
          static_cast<double>(w->xmin) * perGrid, static_cast<double>(w->ymin) * perGrid,
          static_cast<double>(w->xmax) * perGrid, static_cast<double>(w->ymax) * perGrid};
    }
    // The library's texts name the layers of the table it was read with, which the request
    // holds until the table with every text hidden takes its place; the chosen labels are
    // put on the same layers of that one.
    edit->hideLabels = true;
    LayerTable textsHidden = editedLayers(process->table, *edit);
    // Weighed in the layout's own units, as the top's texts stand.
    const PictureViewText ownSize =
        request.viewPower == 0 ? *request.view : pictureViewText(frame, view);
    request.addedTexts = chooseReadableLabelsOf(o, *top, *layout->library, *fontPath, ownSize,
                                                labelWindow, textsHidden, console);
    request.layers = std::move(textsHidden);
    // At the heights of the stack as stretched for a cut.
    if (readZscale > 0 && edit->zscale != readZscale) {
      for (TextLabel& label : request.addedTexts) {
        label.height = static_cast<float>(label.height * edit->zscale / readZscale);
      }
    }
  }
  const bool readAgain = layout->readAgain;
  layout.reset();  // its memory back before the stream is read again
  if (readAgain && !input.open(o.inputPath)) {
    console.errf("Error: Unable to read \"%s\".\n", o.inputPath.c_str());
    return 1;
  }
  if (exportKind) {
    return exportLayout(input.bytes(),
                        exportRequest(o, *exportKind, request, labels, frame, view,
                                      pictureCommandOf(argc, argv), interruption),
                        console);
  }
  PictureOutput output(interruption, o.outputPath, files->pictures, files->keptScene, renders);
  const std::optional<ConversionResult> converted = convertPicture(request, input, output, console);
  if (!converted) return 1;
  // A window's or a cut's legend: the layers it draws.
  if (converted->window) overlay.legend = legendOf(overlay.legend, converted->window->layers);
  const double conversionSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  // Render with POV-Ray, here or on a farm, or for a dry run show the command that would.
  if (o.dryRun) {
    if (!output.keepScene(console)) return 1;
    showRenderCommand(o, *files->keptScene, conversionSeconds,
                      povrayArguments(o, *files->keptScene, o.outputPath), console);
    return 0;
  }
  const std::vector<std::string> arguments =
      povrayArguments(o, output.scenePath(), output.picturePart());
  if (o.farm) {
    // The farm links or copies the scene in the making; a kept scene is put in place after.
    FarmRequest farm = farmRequest(o, env.executablePath, env.progressBar, *files,
                                   output.scenePath(), *povray, arguments);
    farm.keepScene = true;
    farm.interruption = &interruption;
    if (!ffmpeg) {
      const int status = runFarm(farm, console);
      return output.keepScene(console) ? status : 1;
    }
    // A video: the farm's frames go where POV-Ray's would, and are published as its frames.
    farm.pictures.clear();
    for (int f = 1; f <= o.turntable; ++f) {
      farm.pictures.push_back(framePath(output.picturePart(), f, o.turntable));
    }
    farm.lastLine = false;
    const auto farmStart = std::chrono::steady_clock::now();
    if (runFarm(farm, console) != 0) {
      output.keepScene(console);
      return 1;
    }
    if (!output.publishVideo(o.width, o.height, o.turntable, *ffmpeg, console)) return 1;
    console.outf(
        "Wrote %s: %d frames of %dx%d at %d a second, converted in %.2f s, rendered on the farm "
        "and made into a video in %.1f s.\n",
        o.outputPath.c_str(), o.turntable, o.width, o.height, kTurntableFramesPerSecond,
        conversionSeconds,
        std::chrono::duration<double>(std::chrono::steady_clock::now() - farmStart).count());
    return 0;
  }
  std::error_code sizeUnknown;
  const std::uintmax_t sceneBytes = std::filesystem::file_size(output.scenePath(), sizeUnknown);
  const PictureRender render = renderPicture(*povray, arguments, env.progressBar, interruption,
                                             console, sizeUnknown ? 0 : sceneBytes);
  // Drawn over what POV-Ray made, before the pictures are checked and put in place.
  if (!overlay.empty() && render.exit.started && render.exit.status == 0 &&
      render.exit.signal == 0 && !drawPictureOverlay(o, output, overlay, console)) {
    return 1;
  }

  // Publish: the rendered parts renamed to the pictures, or nothing left of them.
  return publishPicture(o, output, ffmpeg, render, conversionSeconds,
                        renderCosts(o, labels, counts.texts, *converted), console)
             ? 0
             : 1;
}
