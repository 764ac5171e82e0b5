// The render of a picture run: POV-Ray's command line and its run with a progress bar.
#include "app/picture_render.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "app/turntable_video.h"
#include "base/parallel_for.h"
#include "scene/label_mesh.h"
#include "scene/memory_estimate.h"

namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system's time during a render can't bend the
// result.
double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Builds text for showing only; the render itself gets the arguments as a vector. An argument such
// as "+W800" is added bare, while one holding a space, as in "+Imy chip.pov", is put in single
// quotes.
std::string commandText(const std::string& program, const std::vector<std::string>& arguments) {
  std::string text = program;
  for (const std::string& argument : arguments) {
    const bool plain = argument.find_first_of(" \t'\"\\$`") == std::string::npos;
    text += plain ? " " + argument : " '" + argument + "'";
  }
  return text;
}

}  // namespace

std::optional<std::string> findPovray(const std::string& program, Console& console) {
  std::optional<std::string> povray = findOnPath(program);
  if (!povray) {
    console.errf(
        "Error: POV-Ray is not installed: no %s on the PATH (on Debian: apt-get install "
        "povray).\n",
        program.c_str());
  }
  return povray;
}

// Empty tools and none mean different things: a run that doesn't render succeeds with empty tools,
// even where POV-Ray isn't installed, while none stops the run. ffmpeg is looked for only once
// POV-Ray is found.
std::optional<RenderTools> findRenderTools(bool renders, bool video, const std::string& program,
                                           Console& console) {
  RenderTools tools;
  if (!renders) return tools;
  tools.povray = findPovray(program, console);
  if (!tools.povray) return std::nullopt;
  if (video) {
    tools.ffmpeg = findFfmpeg(console);
    if (!tools.ffmpeg) return std::nullopt;
  }
  return tools;
}

// The order of the first entries matters: showRenderCommand replaces the third one, "+O", by its
// index.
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
  // Draft turns anti-aliasing off. The other two use the adaptive method, where a lower threshold
  // and a greater depth make more pixels take more samples, so Best is much slower than Good.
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
  // A still gets no frame options. A turntable of 36 gets "+KFI1" and "+KFF36", so its frames are
  // numbered from 1, as renderOnFarm counts them too.
  if (o.turntable > 0) {
    arguments.push_back("+KFI1");
    arguments.push_back("+KFF" + std::to_string(o.turntable));
  }
  return arguments;
}

void showRenderCommand(const PictureOptions& o, const std::string& scenePath, double seconds,
                       const std::vector<std::string>& arguments, Console& console) {
  console.outf("Scene written to %s in %.2f s. To render it:\n", scenePath.c_str(), seconds);
  // Works on a copy, and needs at least three arguments with the output option at index 2, as
  // povrayArguments builds them.
  std::vector<std::string> shown = arguments;
  shown[2] = "+O" + o.outputPath;
  console.outf("%s\n", commandText("povray", shown).c_str());
}

// The kept scene's path must be set, as it is read without a test. The scene is put in place
// before the command is shown, so the command names a scene that is already there.
int endDryRun(const PictureOptions& o, const PictureFiles& files, PictureOutput& output,
              double conversionSeconds, Console& console) {
  if (!output.keepScene(console)) return 1;
  showRenderCommand(o, *files.keptScene, conversionSeconds,
                    povrayArguments(o, *files.keptScene, o.outputPath), console);
  return 0;
}

// The farm option must be set, as it is read without a test. The interruption is left for the
// caller to fill in.
FarmRequest farmRequest(const PictureOptions& o, const std::string& executablePath,
                        bool progressBar, const PictureFiles& files, const std::string& scenePath,
                        const std::string& povray, const std::vector<std::string>& arguments) {
  FarmRequest farm;
  farm.engine = *o.farm;
  farm.bands = o.bands;
  farm.hosts = o.hosts;
  farm.slurmArgs = o.slurmArgs;
  farm.wait = !o.noWait;
  farm.farmDir = o.farmDir;
  farm.scenePath = scenePath;
  farm.keepScene = files.keptScene.has_value();
  farm.povray = povray;
  farm.arguments = arguments;
  farm.width = o.width;
  farm.height = o.height;
  farm.turntable = o.turntable;
  farm.threads = o.threads;
  farm.pictures = files.pictures;
  // Looked for beside the running program rather than on the PATH: for /opt/bin/tool this gives
  // /opt/bin/layrender-assemble.
  farm.assembler =
      (std::filesystem::path(executablePath).parent_path() / "layrender-assemble").string();
  farm.progressBar = progressBar;
  return farm;
}

int renderOnFarm(const PictureOptions& o, const std::string& executablePath, bool progressBar,
                 const PictureFiles& files, PictureOutput& output, const RenderTools& tools,
                 double conversionSeconds, Interruption& interruption, Console& console) {
  // The farm links or copies the scene in the making; a kept scene is put in place after.
  FarmRequest farm =
      farmRequest(o, executablePath, progressBar, files, output.scenePath(), *tools.povray,
                  povrayArguments(o, output.scenePath(), output.picturePart()));
  // Overrides the value farmRequest took from the files: the scene must outlast the farm's work,
  // since output.keepScene runs after it.
  farm.keepScene = true;
  farm.interruption = &interruption;
  if (!tools.ffmpeg) {
    const int status = runFarm(farm, console);
    // The scene is handled whether or not the farm succeeded. Failing to keep it turns the status
    // into 1; otherwise the farm's own status is passed on.
    return output.keepScene(console) ? status : 1;
  }
  // A video: the farm's frames go where POV-Ray's would, and are published as its frames.
  farm.pictures.clear();
  for (int f = 1; f <= o.turntable; ++f) {
    farm.pictures.push_back(framePath(output.picturePart(), f, o.turntable));
  }
  farm.lastLine = false;
  const Clock::time_point farmStart = Clock::now();
  // A failed farm run still puts a kept scene in place, but any status other than 0 comes back as
  // 1 here.
  if (runFarm(farm, console) != 0) {
    output.keepScene(console);
    return 1;
  }
  if (!output.publishVideo(o.width, o.height, o.turntable, *tools.ffmpeg, console)) return 1;
  console.outf(
      "Wrote %s: %d frames of %dx%d at %d a second, converted in %.2f s, rendered on the farm "
      "and made into a video in %.1f s.\n",
      o.outputPath.c_str(), o.turntable, o.width, o.height, kTurntableFramesPerSecond,
      conversionSeconds, secondsSince(farmStart));
  return 0;
}

RenderCosts renderCosts(const PictureOptions& o, bool labels, std::uint64_t texts,
                        const ConversionResult& converted) {
  RenderCosts costs;
  costs.width = o.width;
  costs.height = o.height;
  // Labels are counted only when no font file is found for the default font, as they are then
  // costed as text objects, each text at kTextBytes.
  if (labels && !findLabelFont(SceneConfig().getFont())) {
    costs.labels = texts;
    costs.labelBytes = texts * kTextBytes;
  }
  if (converted.estimate) {
    // The labels' share is taken out so it isn't counted twice: 900 MB with 200 MB of labels
    // leaves 700 MB. When the labels outweigh the estimate, the result is 0 rather than a
    // difference below zero.
    costs.placementBytes = converted.estimate->bytes > costs.labelBytes
                               ? converted.estimate->bytes - costs.labelBytes
                               : 0;
  }
  // A memory of 0 means the conversion gave no figure, so the machine's physical memory stands in.
  costs.memory = converted.memory != 0 ? converted.memory : physicalMemory();
  return costs;
}

PictureRender renderPicture(const std::string& povray, const std::vector<std::string>& arguments,
                            bool progressBar, Interruption& interruption, Console& console,
                            std::uint64_t sceneBytes) {
  PictureRender render;
  render.progress.setSceneBytes(sceneBytes);
  const Clock::time_point start = Clock::now();
  std::optional<Clock::time_point> tracingStart;
  // The start of this frame's parse.
  Clock::time_point parsingStart = start;
  int parsingFrame = 1;
  Clock::time_point drawn = start;
  bool barShown = false;
  const auto draw = [&](bool force) {
    if (!progressBar) return;
    const Clock::time_point now = Clock::now();
    // At most one redraw in 200 ms, however often POV-Ray writes; force skips the wait for the
    // last state.
    if (!force && now - drawn < std::chrono::milliseconds(200)) return;
    drawn = now;
    const double tracing = tracingStart ? secondsSince(*tracingStart) : 0;
    // The carriage return goes back to the line's start, and the escape sequence clears what a
    // longer bar left behind.
    console.errf("\r%s\x1b[K",
                 progressLine(render.progress, tracing, 30, secondsSince(parsingStart)).c_str());
    console.flush();
    barShown = true;
  };
  render.exit = runPovray(
      povray, arguments,
      [&](std::string_view text) {
        render.progress.feed(text);
        // The parse clock starts anew with each frame the output reports; the text must be fed
        // first, or the frame number would be the old one.
        if (render.progress.frame() != parsingFrame) {
          parsingFrame = render.progress.frame();
          parsingStart = Clock::now();
        }
        // Set once and never reset, so in a turntable the tracing time runs on from the first
        // frame's tracing across the later frames.
        if (!tracingStart && render.progress.phase() == PovrayProgress::Phase::Tracing) {
          tracingStart = Clock::now();
        }
        draw(false);
      },
      &interruption);
  // The last bar is drawn whatever the time since the one before, then the line is ended so that
  // later messages start on their own. Without a bar no empty line is printed.
  if (barShown) {
    draw(true);
    console.err("\n");
  }
  render.seconds = secondsSince(start);
  return render;
}

// A failed render is still returned as a value, so that publishPicture can say why; none means
// only that the overlay failed. The overlay's time isn't part of the render's seconds, which are
// fixed before it is drawn.
std::optional<PictureRender> renderHere(const PictureOptions& o, const RenderTools& tools,
                                        bool progressBar, const PictureOverlay& overlay,
                                        PictureOutput& output, Interruption& interruption,
                                        Console& console) {
  // With an error code the size query doesn't throw; an unknown size is passed on as 0 and the
  // render goes ahead.
  std::error_code sizeUnknown;
  const std::uintmax_t sceneBytes = std::filesystem::file_size(output.scenePath(), sizeUnknown);
  const PictureRender render =
      renderPicture(*tools.povray, povrayArguments(o, output.scenePath(), output.picturePart()),
                    progressBar, interruption, console, sizeUnknown ? 0 : sceneBytes);
  const bool whole = render.exit.started && render.exit.status == 0 && render.exit.signal == 0;
  if (!overlay.empty() && whole && !drawPictureOverlay(o, output, overlay, console)) {
    return std::nullopt;
  }
  return render;
}
