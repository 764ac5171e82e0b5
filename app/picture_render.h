// The render of a picture run: POV-Ray's command line and its run with a progress bar.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/farm.h"
#include "app/interruption.h"
#include "app/picture_command_line.h"
#include "app/picture_files.h"
#include "app/picture_output.h"
#include "app/picture_overlay.h"
#include "app/povray_progress.h"
#include "app/povray_run.h"
#include "app/render_failure.h"
#include "app/stream_conversion.h"
#include "base/console.h"

// The full path of POV-Ray's `program` on the PATH; none after the error on the console.
std::optional<std::string> findPovray(const std::string& program, Console& console);

// The programs of a run that `renders` (POV-Ray's `program`, and ffmpeg when it makes a
// `video`), none of them when it does not; none after the error on the console when one is
// missing.
std::optional<RenderTools> findRenderTools(bool renders, bool video, const std::string& program,
                                           Console& console);

// POV-Ray's arguments for rendering `scene` to `image` as `o` asks: headless, PNG, the size,
// the threads (--threads, else every processor it may run on), the quality's anti-aliasing, a
// turntable's frames.
std::vector<std::string> povrayArguments(const PictureOptions& o, const std::string& scene,
                                         const std::string& image);

// For --dry-run: on the console's standard output, where the scene was written in how many
// `seconds`, and the POV-Ray command of `arguments` that renders it to OUT.
void showRenderCommand(const PictureOptions& o, const std::string& scenePath, double seconds,
                       const std::vector<std::string>& arguments, Console& console);

// A dry run's end: the scene of `output` put in place as `files` keep it, and the command that
// would render it shown (showRenderCommand) with the `conversionSeconds` it took. The exit
// status of the run.
int endDryRun(const PictureOptions& o, const PictureFiles& files, PictureOutput& output,
              double conversionSeconds, Console& console);

// The render of `o` on many machines (--farm): the scene at `scenePath` and POV-Ray's
// `arguments` for a single render, cut into units, assembled by layrender-assemble beside the
// program at `executablePath`, to the pictures of `files`.
FarmRequest farmRequest(const PictureOptions& o, const std::string& executablePath,
                        bool progressBar, const PictureFiles& files, const std::string& scenePath,
                        const std::string& povray, const std::vector<std::string>& arguments);

// Renders the scene of `output` on the farm (--farm) with POV-Ray's arguments for a single
// render of the picture, then puts a kept scene in place; for a video, the farm's frames are made
// into the video with its last line, which tells how long the conversion took
// (`conversionSeconds`). The exit status of the run.
int renderOnFarm(const PictureOptions& o, const std::string& executablePath, bool progressBar,
                 const PictureFiles& files, PictureOutput& output, const RenderTools& tools,
                 double conversionSeconds, Interruption& interruption, Console& console);

// What the render of `o` holds, as known before it starts, for the advice when POV-Ray runs
// out of memory: the scene's objects as `converted` estimated them, and the `texts` labels
// drawn when `labels`, which cost little in the meshes and every copy as text objects.
RenderCosts renderCosts(const PictureOptions& o, bool labels, std::uint64_t texts,
                        const ConversionResult& converted);

struct PictureRender {
  PovrayExit exit;
  PovrayProgress progress;  // what POV-Ray's output told
  double seconds = 0;
};

// Runs `povray` with `arguments`, with a progress bar on the console's standard error when
// `progressBar`; `interruption` stops it when a signal ends the run.
PictureRender renderPicture(const std::string& povray, const std::vector<std::string>& arguments,
                            bool progressBar, Interruption& interruption, Console& console,
                            std::uint64_t sceneBytes = 0);

// Renders the scene of `output` here with `tools`' POV-Ray, as renderPicture does, its
// progress measured against the scene's size, and draws `overlay` over what POV-Ray made when
// it ran to its end and succeeded, before the pictures are checked and put in place. None
// after the overlay's error on the console.
std::optional<PictureRender> renderHere(const PictureOptions& o, const RenderTools& tools,
                                        bool progressBar, const PictureOverlay& overlay,
                                        PictureOutput& output, Interruption& interruption,
                                        Console& console);
