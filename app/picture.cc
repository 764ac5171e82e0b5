// The picture run: options, process file, top structure, labels, frame, scene, then POV-Ray.
#include "app/picture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/farm.h"
#include "app/input_file.h"
#include "app/layer_census.h"
#include "app/message_buffer.h"
#include "app/picture_command_line.h"
#include "app/picture_export.h"
#include "app/picture_files.h"
#include "app/povray_progress.h"
#include "app/povray_run.h"
#include "app/process_choice.h"
#include "app/process_starter.h"
#include "app/stream_conversion.h"
#include "base/parallel_for.h"
#include "model/cell_library.h"
#include "model/names.h"
#include "model/placed_extent.h"
#include "model/top_structure.h"
#include "scene/label_mesh.h"
#include "scene/picture_view.h"
#include "settings/layer_edit.h"
#include "settings/scene_config.h"

namespace fs = std::filesystem;

namespace {

// Labels that are text objects are drawn when the placements copy them at most this many
// times (--labels auto).
constexpr std::uint64_t kLabelCopies = 100000;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string withThousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string text;
  text.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
    text.push_back(digits[i]);
  }
  return text;
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Micrometres per user unit of the stream: 1 when its UNITS say nothing usable.
double micronsPerUserUnit(const StreamResult& read) {
  if (read.unitScale > 0 && read.metresPerDbUnit > 0 && std::isfinite(read.metresPerDbUnit)) {
    const double microns = read.metresPerDbUnit / read.unitScale * 1e6;
    if (microns > 0 && std::isfinite(microns)) return microns;
  }
  return 1;
}

std::string sizeText(const PlacedBox& box, double microns) {
  return fixed(box.width() * microns, 2) + " x " + fixed(box.height() * microns, 2) + " um";
}

// Why a stream's walk ended before ENDLIB: where it was cut, or the reader's own message.
std::string whyNotWhole(StreamEnd end, std::size_t size, const std::string& readerMessage) {
  if (end != StreamEnd::Truncated) return readerMessage;
  return "the stream ended before ENDLIB, at byte " + withThousands(size) + ".";
}

// The process file of the picture and the name its notices use.
struct ChosenProcess {
  LayerTable table;
  std::string name;
  // Named by --process or --pdk: what it draws of the stream is told once the stream is read.
  bool named = false;
};

std::optional<ChosenProcess> chooseProcess(const PictureOptions& o, const PictureEnvironment& env,
                                           std::span<const std::byte> stream, Console& console) {
  MessageBuffer quiet;
  Console settings(quiet.file(), quiet.file());
  const std::vector<std::string> folders =
      processFolders(env.executablePath, env.sourceProcessFolder);
  const auto read = [&](const std::string& path) -> std::optional<ChosenProcess> {
    LayerTable table(path, settings);
    if (!table.isValid() || table.layerCount() == 0) {
      const std::string reason = quiet.lastLine();
      console.errf("Error: Unable to use the process file \"%s\"%s%s\n", path.c_str(),
                   reason.empty() ? "." : ": ", reason.c_str());
      return std::nullopt;
    }
    return ChosenProcess{std::move(table), path, true};
  };
  if (o.processPath) return read(*o.processPath);
  if (o.pdk) {
    const std::optional<std::string> path = shippedProcessFile(folders, *o.pdk);
    if (!path) {
      console.errf("Error: The %s process file is not installed (looked in %s).\n", o.pdk->c_str(),
                   folders.empty() ? "no folder" : folders.front().c_str());
      return std::nullopt;
    }
    return read(*path);
  }

  // The shipped file that draws most of the shapes of those that cover most of them.
  const LayerCensus census = takeLayerCensus(stream, settings);
  if (census.end != StreamEnd::EndLib) {
    console.errf("Error: \"%s\" is not a whole GDS2 stream: %s\n", o.inputPath.c_str(),
                 whyNotWhole(census.end, stream.size(), quiet.lastLine()).c_str());
    return std::nullopt;
  }
  std::vector<ProcessFit> fits;
  std::vector<std::string> paths;
  std::vector<const char*> pdks;
  double best = 0;
  for (const char* pdk : kShippedPdks) {
    const std::optional<std::string> path = shippedProcessFile(folders, pdk);
    if (!path) continue;
    const LayerTable table(*path, settings);
    fits.push_back(table.isValid()
                       ? ProcessFit{shapeCoverage(census, table), drawnShare(census, table)}
                       : ProcessFit{});
    paths.push_back(*path);
    pdks.push_back(pdk);
    best = std::max(best, fits.back().covered);
  }
  const bool anyShipped = !fits.empty();
  if (const std::optional<std::size_t> chosen = bestFit(fits)) {
    console.errf(
        "Notice: Process file %s (%s): its shown layers draw %.0f%% of the shapes; --pdk or "
        "--process chooses another.\n",
        pdks[*chosen], paths[*chosen].c_str(), std::floor(fits[*chosen].drawn * 100));
    std::optional<ChosenProcess> process = read(paths[*chosen]);
    if (process) process->named = false;
    return process;
  }
  console.errf(
      "Notice: No shipped process file covers most of the shapes (%s%.0f%% at most); the "
      "layers are stacked as layrender-process starts them: --process FILE gives the real "
      "stack.\n",
      anyShipped ? "" : "none found, ", std::floor(best * 100));
  LayerTable table = LayerTable::fromText(starterProcessFile(census, "the layout"), settings);
  if (!table.isValid() || table.layerCount() == 0) {
    console.err("Error: The layout draws on no layer; no picture.\n");
    return std::nullopt;
  }
  return ChosenProcess{std::move(table), "layrender-process's starter", false};
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The top structure: named, or the unplaced one with the most shapes, with a notice of the
// others. nullptr after an error.
Cell* chooseTop(const PictureOptions& o, CellLibrary& library, double microns, Console& console) {
  const std::vector<TopCandidate> candidates = unplacedStructures(library);
  const auto candidateNames = [&candidates](std::size_t most) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < candidates.size() && i < most; ++i) {
      names.push_back(candidates[i].cell->name());
    }
    if (candidates.size() > most)
      names.push_back("and " + std::to_string(candidates.size() - most) + " more");
    return joined(names);
  };
  if (o.top) {
    Cell* named = library.findCell(*o.top);
    if (!named) named = library.findCell(sanitisedName(*o.top));
    if (!named) {
      console.errf("Error: No structure \"%s\" in \"%s\"; placed by no other: %s.\n",
                   o.top->c_str(), o.inputPath.c_str(), candidateNames(20).c_str());
    }
    return named;
  }
  const TopCandidate* top = largestCandidate(candidates);
  if (!top) {
    console.errf("Error: \"%s\" holds no structure; no picture.\n", o.inputPath.c_str());
    return nullptr;
  }
  if (candidates.size() > 1) {
    std::string others;
    std::size_t listed = 0;
    for (const TopCandidate& candidate : candidates) {
      if (&candidate == top) continue;
      if (listed++ == 10) {
        others += ", and " + std::to_string(candidates.size() - 11) + " more";
        break;
      }
      const std::optional<PlacedBox> box = placedExtent(*candidate.cell, library);
      others += (others.empty() ? "" : ", ") + candidate.cell->name() + " (" +
                (box ? sizeText(*box, microns) + ", " : "") +
                withThousands(candidate.counts.shapes) +
                (candidate.counts.shapes == 1 ? " shape)" : " shapes)");
    }
    console.errf(
        "Notice: Top structure %s, with %s shapes as placed; also placed by no other: %s. "
        "--top NAME draws another.\n",
        top->cell->name().c_str(), withThousands(top->counts.shapes).c_str(), others.c_str());
  }
  return top->cell;
}

}  // namespace

bool chooseLabels(LabelChoice choice, bool shown, std::uint64_t texts, bool inMeshes,
                  Console& console) {
  if (choice != LabelChoice::Auto) return choice == LabelChoice::On;
  if (!shown || texts == 0) return true;  // nothing to decide
  // In the meshes a label costs nothing per copy; a text object is held by every copy.
  if (!inMeshes && texts > kLabelCopies) {
    console.errf(
        "Notice: Labels off: the placements copy %s texts, more than %s (--labels on draws "
        "them).\n",
        withThousands(texts).c_str(), withThousands(kLabelCopies).c_str());
    return false;
  }
  console.errf("Notice: Labels on: %s texts as placed (--labels off hides them).\n",
               withThousands(texts).c_str());
  return true;
}

namespace {

std::vector<std::string> povrayArguments(const PictureOptions& o, const std::string& scene,
                                         const std::string& image) {
  const unsigned threads = o.threads > 0 ? o.threads : usableProcessors();
  std::vector<std::string> arguments = {"-D",
                                        "+I" + scene,
                                        "+O" + image,
                                        "+FN",
                                        "+W" + std::to_string(o.width),
                                        "+H" + std::to_string(o.height),
                                        "+WT" + std::to_string(threads)};
  switch (o.quality) {
    case Quality::Draft:
      arguments.push_back("-A");
      break;
    case Quality::Good:
      arguments.insert(arguments.end(), {"+A0.3", "+AM2", "+R2"});
      break;
    case Quality::Best:
      arguments.insert(arguments.end(), {"+A0.05", "+AM2", "+R4"});
      break;
  }
  if (o.turntable > 0) {
    arguments.push_back("+KFI1");
    arguments.push_back("+KFF" + std::to_string(o.turntable));
  }
  return arguments;
}

// What to say when POV-Ray did not make the picture, in one line.
std::string renderFailure(const PovrayExit& exit, const PovrayProgress& progress,
                          const PictureOptions& o, bool labels, std::uint64_t texts) {
  if (!exit.started) return "Error: Unable to run POV-Ray.";
  if (progress.outOfMemory() || exit.signal == SIGKILL) {
    return "Error: POV-Ray ran out of memory (peak " +
           fixed(static_cast<double>(exit.peakKilobytes) / 1024, 0) + " MB) at " +
           std::to_string(o.width) + "x" + std::to_string(o.height) +
           (labels && texts > 0 ? " with " + withThousands(texts) + " labels: try --labels off"
                                : ": try a smaller --size") +
           " or fewer layers (--hide).";
  }
  if (!progress.parseError().empty()) {
    return "Error: POV-Ray could not parse the scene, " + progress.parseError() +
           (o.keepScene ? "" : " (--keep-scene FILE keeps the scene)");
  }
  if (exit.signal != 0) {
    return "Error: POV-Ray was stopped by signal " + std::to_string(exit.signal) + " (" +
           strsignal(exit.signal) + ").";
  }
  return "Error: POV-Ray failed (exit status " + std::to_string(exit.status) + ")" +
         (progress.lastError().empty() ? "." : ": " + progress.lastError());
}

void removeQuietly(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

std::string commandText(const std::string& program, const std::vector<std::string>& arguments) {
  std::string text = program;
  for (const std::string& argument : arguments) {
    const bool plain = argument.find_first_of(" \t'\"\\$`") == std::string::npos;
    text += plain ? " " + argument : " '" + argument + "'";
  }
  return text;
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
  const Clock::time_point started = Clock::now();

  // A glTF file or a page in place of a picture.
  const std::optional<ExportKind> exportKind = exportKindOf(o.outputPath);
  if (exportKind) {
    if (o.turntable > 0 || o.dryRun || o.keepScene || o.farm) {
      console.err(
          "Error: --turntable, --dry-run, --keep-scene and --farm make pictures and scenes; a "
          "glTF file or a page is written without them.\n");
      return 1;
    }
    if (auto refusal = exportRefusal(o.outputPath, *exportKind, o.inputPath)) {
      console.errf("%s\n", refusal->c_str());
      return 1;
    }
  }

  // Nothing is read before every path that will be written is known to be safe.
  std::vector<std::string> pictures;
  if (o.turntable > 0) {
    for (int frame = 1; frame <= o.turntable; ++frame) {
      pictures.push_back(framePath(o.outputPath, frame, o.turntable));
    }
  } else {
    pictures.push_back(o.outputPath);
  }
  if (!o.dryRun && !exportKind) {
    for (const std::string& picture : pictures) {
      if (auto refusal = pictureRefusal(picture, o.inputPath)) {
        console.errf("%s\n", refusal->c_str());
        return 1;
      }
    }
  }
  const std::optional<std::string> keptScene =
      o.keepScene ? o.keepScene
      : o.dryRun  ? std::optional<std::string>(scenePathBeside(o.outputPath))
                  : std::nullopt;
  if (keptScene) {
    if (auto refusal = sceneRefusal(*keptScene, o.inputPath)) {
      console.errf("%s\n", refusal->c_str());
      return 1;
    }
    const fs::path scene = fs::absolute(*keptScene).lexically_normal();
    for (const std::string& picture : pictures) {
      if (fs::absolute(picture).lexically_normal() == scene) {
        console.errf("Error: The scene \"%s\" would be the picture; give it another name.\n",
                     keptScene->c_str());
        return 1;
      }
    }
  }
  std::optional<std::string> povray;
  if (!o.dryRun && !exportKind) {
    povray = findOnPath(env.povray);
    if (!povray) {
      console.errf(
          "Error: POV-Ray is not installed: no %s on the PATH (on Debian: apt-get install "
          "povray).\n",
          env.povray.c_str());
      return 1;
    }
  }

  InputFile input;
  if (!input.open(o.inputPath)) {
    console.errf("Error: Unable to read \"%s\".\n", o.inputPath.c_str());
    return 1;
  }
  if (const std::optional<std::string>& refusal = input.refusal()) {
    console.errf("Error: \"%s\" %s.\n", o.inputPath.c_str(), refusal->c_str());
    return 1;
  }
  std::optional<ChosenProcess> process = chooseProcess(o, env, input.bytes(), console);
  if (!process) return 1;
  for (const std::vector<std::string>* names : {&o.hide, &o.only}) {
    const std::vector<std::string> unknown = unknownLayerNames(process->table, *names);
    if (unknown.empty()) continue;
    std::vector<std::string> all;
    for (const LayerDef& def : process->table.layers()) {
      if (all.empty() || all.back() != def.name) all.push_back(def.name);
    }
    console.errf("Error: No layer %s in %s; its layers: %s.\n", joined(unknown).c_str(),
                 process->name.c_str(), joined(all).c_str());
    return 1;
  }
  LayerEdit edit;
  edit.zscale = o.zscale;
  edit.hide = o.hide;
  edit.only = o.only;
  LayerTable layers = editedLayers(process->table, edit);

  // The layout as the picture will draw it, to choose the top, the labels and the frame.
  // Held until the conversion reads the stream again, for the merged form.
  auto held = std::make_unique<CellLibrary>();
  CellLibrary& library = *held;
  MessageBuffer readerMessages;
  Console reader(readerMessages.file(), readerMessages.file());
  // A file is read again for the conversion, so that this read gives its memory back as it
  // goes; a pipe is read once and held.
  const bool again = input.isFile(o.inputPath);
  // A named process file: what it draws of the stream is counted as the stream is read.
  LayerCounter counter;
  const StreamResult read = readLibrary(
      input.bytes(), layers, library, reader,
      [&](std::size_t prefix) {
        if (again) input.release(prefix);
      },
      process->named ? counter.observer() : LayerObserver{});
  if (read.end != StreamEnd::EndLib) {
    console.errf("Error: \"%s\" is not a whole GDS2 stream: %s\n", o.inputPath.c_str(),
                 whyNotWhole(read.end, input.bytes().size(), readerMessages.lastLine()).c_str());
    return 1;
  }
  if (process->named) {
    LayerCensus census;
    census.uses = counter.uses();
    console.err(drawnShareNotice(process->name, drawnShare(census, process->table)));
  }
  const double microns = micronsPerUserUnit(read);
  Cell* top = chooseTop(o, library, microns, console);
  if (!top) return 1;
  const PlacedCounts counts = placedCounts(*top, library);
  // The conversion draws the labels in the meshes when it finds the scene's font.
  const bool labels = chooseLabels(o.labels, showsLabels(layers), counts.texts,
                                   findLabelFont(SceneConfig().getFont()).has_value(), console);
  if (!labels) {
    edit.hideLabels = true;
    layers = editedLayers(process->table, edit);
  }

  // The frame holds the labels; the substrate lies under the shapes.
  const std::optional<PlacedBox> shapes = placedExtent(*top, library);
  const std::optional<PlacedBox> extent = placedExtent(*top, library, labels);
  if (!shapes || !extent) {
    console.errf("Error: %s draws nothing on the shown layers of %s; no picture.\n",
                 top->name().c_str(), process->name.c_str());
    return 1;
  }
  PictureFrame frame;
  frame.xmin = extent->xmin;
  frame.xmax = extent->xmax;
  frame.ymin = extent->ymin;
  frame.ymax = extent->ymax;
  // The heights the top's shapes fill, not those of every layer of the process file.
  frame.bottom = extent->bottom;
  frame.top = extent->top;
  const double margin = 0.02 * std::max(shapes->width(), shapes->height());
  // The rectangle cut out of the layout, in micrometres: the window, or what lies on the kept
  // side of the cut.
  std::optional<Box<double>> cutOut = o.window;
  if (o.cut) {
    const double m = margin * microns;
    Box<double> w{extent->xmin * microns - m, extent->ymin * microns - m,
                  extent->xmax * microns + m, extent->ymax * microns + m};
    double& low = o.cut->alongX ? w.xmin : w.ymin;
    double& high = o.cut->alongX ? w.xmax : w.ymax;
    if (o.cut->keepAbove) {
      low = o.cut->at;
      high = std::max(high, low + 1);
    } else {
      high = o.cut->at;
      low = std::min(low, high - 1);
    }
    cutOut = w;
  }
  if (labels || cutOut) {
    frame.ground = Box<double>{shapes->xmin - margin, shapes->ymin - margin, shapes->xmax + margin,
                               shapes->ymax + margin};
    // The whole top in frame: its labels and the substrate.
    frame.xmin = std::min(frame.xmin, frame.ground->xmin);
    frame.xmax = std::max(frame.xmax, frame.ground->xmax);
    frame.ymin = std::min(frame.ymin, frame.ground->ymin);
    frame.ymax = std::max(frame.ymax, frame.ground->ymax);
  }
  std::optional<Box<std::int64_t>> window;
  if (cutOut) {
    const Box<double>& w = *cutOut;
    // What the window holds of the layout is framed; a window that misses it, alone.
    const double x0 = w.xmin / microns, x1 = w.xmax / microns;
    const double y0 = w.ymin / microns, y1 = w.ymax / microns;
    if (x1 <= shapes->xmin || x0 >= shapes->xmax || y1 <= shapes->ymin || y0 >= shapes->ymax) {
      console.errf(
          "Notice: The window lies outside %s, which covers %s to %s x %s to %s um; the picture "
          "shows nothing.\n",
          top->name().c_str(), fixed(shapes->xmin * microns, 2).c_str(),
          fixed(shapes->xmax * microns, 2).c_str(), fixed(shapes->ymin * microns, 2).c_str(),
          fixed(shapes->ymax * microns, 2).c_str());
      frame.xmin = x0;
      frame.xmax = x1;
      frame.ymin = y0;
      frame.ymax = y1;
    } else {
      frame.xmin = std::max(x0, shapes->xmin);
      frame.xmax = std::min(x1, shapes->xmax);
      frame.ymin = std::max(y0, shapes->ymin);
      frame.ymax = std::min(y1, shapes->ymax);
    }
    frame.ground = Box<double>{frame.xmin, frame.ymin, frame.xmax, frame.ymax};
    // Micrometres to database units, each corner on the nearest grid point.
    const bool usable = read.unitScale > 0 && std::isfinite(read.unitScale);
    const double perMicron = 1 / (microns * (usable ? read.unitScale : 1.0f));
    const auto grid = [perMicron](double um) {
      return static_cast<std::int64_t>(std::llround(std::clamp(um * perMicron, -1e15, 1e15)));
    };
    window = Box<std::int64_t>{grid(w.xmin), grid(w.ymin), grid(w.xmax), grid(w.ymax)};
    if (const std::optional<std::string> refusal = windowRefusal(*window)) {
      console.errf("Error: %s; no picture.\n", refusal->c_str());
      return 1;
    }
  }
  PictureView view;
  view.kind = o.view;
  if (o.azimuth) view.azimuth = *o.azimuth;
  if (o.elevation) view.elevation = *o.elevation;
  view.zoom = o.zoom;
  view.aspect = static_cast<double>(o.width) / o.height;
  if (o.background) view.background = *o.background;
  view.turntableFrames = o.turntable;
  if (o.cut) {
    // Square to the cut face, from the side that was cut away.
    view.section = true;
    view.azimuth = o.cut->alongX ? (o.cut->keepAbove ? 180 : 0) : (o.cut->keepAbove ? 270 : 90);
  }
  const PictureViewText viewText = pictureViewText(frame, view);

  // The scene, through the conversion of layrender -m, with the picture's own view.
  const std::optional<std::string> topName = top->name();
  held.reset();
  if (again && !input.open(o.inputPath)) {
    console.errf("Error: Unable to read \"%s\".\n", o.inputPath.c_str());
    return 1;
  }
  if (exportKind) {
    ExportRequest request{
        o, *exportKind, layers, *topName, labels, window, pictureCommandOf(argc, argv), frame};
    request.azimuth = std::isnan(view.azimuth) ? defaultAzimuth(view.kind) : view.azimuth;
    request.elevation = std::isnan(view.elevation) ? defaultElevation(view.kind) : view.elevation;
    request.zoom = view.zoom;
    return exportLayout(input.bytes(), request, console);
  }
  const std::string scenePath = keptScene ? *keptScene : partPath(o.outputPath, ".pov");
  std::FILE* sceneFile = std::fopen(scenePath.c_str(), "w");
  if (!sceneFile) {
    console.errf("Error: Unable to write the scene \"%s\".\n", scenePath.c_str());
    return 1;
  }
  const SceneConfig config;
  ConversionRequest request{config, layers, topName, false, o.inputPath, true, 0};
  request.window = window;
  MessageBuffer conversionNotices;
  Console conversion(conversionNotices.file(), console.errStream());
  SceneSink scene(sceneFile);
  const ConversionResult converted = convertStream(
      input.bytes(), request, scene, conversion,
      [&input](std::size_t prefix) { input.release(prefix); }, viewText.text, viewText.reach);
  const bool written = scene.close();
  input.close();
  // Of the conversion's notices, only the warning that POV-Ray would run out of memory.
  const std::string notices = conversionNotices.text();
  for (const char* kept :
       {"Notice: POV-Ray would hold", "Notice: The window keeps", "Notice: The layout spans"}) {
    for (std::size_t at = notices.find(kept); at != std::string::npos;
         at = notices.find(kept, at + 1)) {
      console.err(std::string_view(notices).substr(at, notices.find('\n', at) + 1 - at));
    }
  }
  if (!converted.complete || !written) {
    if (!written) console.errf("Error: Unable to write the scene \"%s\".\n", scenePath.c_str());
    if (!keptScene) removeQuietly(scenePath);
    return 1;
  }
  const double conversionSeconds = secondsSince(started);

  const std::string part = partPath(o.outputPath, ".png");
  const std::vector<std::string> arguments = povrayArguments(o, scenePath, part);
  if (o.dryRun) {
    console.outf("Scene written to %s in %.2f s. To render it:\n", scenePath.c_str(),
                 conversionSeconds);
    std::vector<std::string> shown = arguments;
    shown[2] = "+O" + o.outputPath;
    console.outf("%s\n", commandText("povray", shown).c_str());
    return 0;
  }

  if (o.farm) {
    // The render step on many machines: the same scene and arguments, cut into units.
    FarmRequest farm;
    farm.engine = *o.farm;
    farm.bands = o.bands;
    farm.hosts = o.hosts;
    farm.slurmArgs = o.slurmArgs;
    farm.wait = !o.noWait;
    farm.farmDir = o.farmDir;
    farm.scenePath = scenePath;
    farm.keepScene = keptScene.has_value();
    farm.povray = *povray;
    farm.arguments = arguments;
    farm.width = o.width;
    farm.height = o.height;
    farm.turntable = o.turntable;
    farm.threads = o.threads;
    farm.pictures = pictures;
    farm.assembler = (fs::path(env.executablePath).parent_path() / "layrender-assemble").string();
    farm.progressBar = env.progressBar;
    return runFarm(farm, console);
  }

  // Rendering, with the progress on standard error.
  PovrayProgress progress;
  const Clock::time_point renderStart = Clock::now();
  std::optional<Clock::time_point> tracingStart;
  Clock::time_point drawn = renderStart;
  bool barShown = false;
  const auto draw = [&](bool force) {
    if (!env.progressBar) return;
    const Clock::time_point now = Clock::now();
    if (!force && now - drawn < std::chrono::milliseconds(200)) return;
    drawn = now;
    const double tracing = tracingStart ? secondsSince(*tracingStart) : 0;
    console.errf("\r%s\x1b[K", progressLine(progress, tracing).c_str());
    console.flush();
    barShown = true;
  };
  const PovrayExit exit = runPovray(*povray, arguments, [&](std::string_view text) {
    progress.feed(text);
    if (!tracingStart && progress.phase() == PovrayProgress::Phase::Tracing) {
      tracingStart = Clock::now();
    }
    draw(false);
  });
  if (barShown) {
    draw(true);
    console.err("\n");
  }
  const double renderSeconds = secondsSince(renderStart);
  if (!keptScene) removeQuietly(scenePath);

  std::vector<std::string> parts;
  if (o.turntable > 0) {
    for (int f = 1; f <= o.turntable; ++f) parts.push_back(framePath(part, f, o.turntable));
  } else {
    parts.push_back(part);
  }
  bool made = exit.started && exit.status == 0 && exit.signal == 0;
  for (const std::string& p : parts) {
    std::error_code error;
    made = made && fs::is_regular_file(p, error);
  }
  if (!made) {
    for (const std::string& p : parts) removeQuietly(p);
    const bool noPicture = exit.started && exit.status == 0 && exit.signal == 0;
    console.errf("%s\n", noPicture
                             ? ("Error: POV-Ray wrote no picture at " + part + ".").c_str()
                             : renderFailure(exit, progress, o, labels, counts.texts).c_str());
    return 1;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::error_code error;
    fs::rename(parts[i], pictures[i], error);
    if (error) {
      for (std::size_t j = i; j < parts.size(); ++j) removeQuietly(parts[j]);
      console.errf("Error: Unable to write the picture \"%s\": %s.\n", pictures[i].c_str(),
                   error.message().c_str());
      return 1;
    }
  }
  const std::string what = o.turntable > 0 ? std::to_string(o.turntable) + " frames, " +
                                                 pictures.front() + " to " + pictures.back()
                                           : pictures.front();
  console.outf(
      "Wrote %s: %dx%d, converted in %.2f s, rendered in %.1f s, POV-Ray's peak memory %.0f "
      "MB.\n",
      what.c_str(), o.width, o.height, conversionSeconds, renderSeconds,
      static_cast<double>(exit.peakKilobytes) / 1024);
  return 0;
}
