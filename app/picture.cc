// The picture run: the steps from a layout to a picture, in the order they run.
#include "app/picture.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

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
#include "settings/layer_edit.h"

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
  const std::optional<PictureStart> start = startPicture(o, env, console);
  if (!start) return 1;
  InputFile input;
  if (!openLayout(o.inputPath, input, console)) return 1;

  // Choose the process file and its layers shown, read the layout as they draw it, choose the
  // top structure and the labels.
  const std::optional<ChosenProcess> process =
      chooseProcess(o, start->folders, input.bytes(), console);
  if (!process) return 1;
  std::optional<LayerEdit> edit = chooseLayers(o, *process, console);
  if (!edit) return 1;
  // The layout points into the table it is read with, which lives as long as the layout; the
  // labels' choice may hide the texts in `layers`, the copy that the conversion reads with.
  const LayerTable readLayers = editedLayers(process->table, *edit);
  LayerTable layers = readLayers;
  std::optional<PictureLayout> layout =
      readPictureLayout(o.inputPath, input, readLayers, *process, console);
  if (!layout) return 1;
  Cell* top = chooseTop(o, *layout->library, layout->units, console);
  if (!top) return 1;
  const PictureLabels labels =
      choosePictureLabels(o, *process, *top, *layout->library, *edit, layers, console);

  // Frame the top as placed, cut out the window, and fit the view to it.
  std::optional<PictureFraming> framing =
      framePicture(o, *top, *layout->library, layout->units, process->name, console);
  if (!framing) return 1;
  const PictureView view = pictureView(o);
  const double readZscale = edit->zscale;

  // Convert: the scene of layrender -m with the picture's own view (or export the layout).
  ConversionRequest request =
      pictureRequest(o, top->name(), view, *process, layers, *edit, *framing, console);
  PictureOverlay overlay =
      pictureOverlay(o, *top, *layout->library, layers, process->name,
                     layout->units.micronsPerUserUnit, edit->zscale, request, console);
  addReadableLabels(request, labels, o, *top, *layout->library, layout->units, *framing, view,
                    *process, *edit, readZscale, console);
  if (!releaseLayout(layout, input, o.inputPath, console)) return 1;
  if (start->exportKind) {
    return exportLayout(input.bytes(),
                        exportRequest(o, *start->exportKind, request, labels.drawn, framing->frame,
                                      view, pictureCommandOf(argc, argv), interruption),
                        console);
  }
  PictureOutput output(interruption, o.outputPath, start->files.pictures, start->files.keptScene,
                       start->renders);
  const std::optional<ConversionResult> converted = convertPicture(request, input, output, console);
  if (!converted) return 1;
  // A window's or a cut's legend: the layers it draws.
  if (converted->window) overlay.legend = legendOf(overlay.legend, converted->window->layers);
  const double conversionSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  // Render with POV-Ray, here or on a farm, or for a dry run show the command that would.
  if (o.dryRun) return endDryRun(o, start->files, output, conversionSeconds, console);
  if (o.farm) {
    return renderOnFarm(o, env.executablePath, env.progressBar, start->files, output, start->tools,
                        conversionSeconds, interruption, console);
  }
  const std::optional<PictureRender> render =
      renderHere(o, start->tools, env.progressBar, overlay, output, interruption, console);
  if (!render) return 1;

  // Publish: the rendered parts renamed to the pictures, or nothing left of them.
  return publishPicture(o, output, start->tools.ffmpeg, *render, conversionSeconds,
                        renderCosts(o, labels.drawn, labels.texts, *converted), console)
             ? 0
             : 1;
}
