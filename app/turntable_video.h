// A turntable's frames made into one video or animated picture by ffmpeg.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/console.h"

class Interruption;

// The frame rate of a turntable's video.
inline constexpr int kTurntableFramesPerSecond = 24;

// The full path of ffmpeg on the PATH; none after the error on the console.
std::optional<std::string> findFfmpeg(Console& console);

// Whether `output` names a video that ffmpeg makes of a turntable's frames: .mp4 (H.264),
// .webm (VP9) or .gif (an animated picture that loops), in any case.
bool isVideoPath(const std::string& output);

// Why the video may not be written at `output` (an error line), or none: the file there is
// not a video of the kind its extension names (so it is not written over), or for .mp4 the
// size is odd, which H.264's colour sampling does not take.
std::optional<std::string> videoRefusal(const std::string& output, int width, int height);

// Encodes `frames` (PNG pictures of one size, in order) at `framesPerSecond` with `ffmpeg`
// (its path) into `video`, whose extension names the kind, reading them through numbered
// links made in `workFolder` (an existing folder of the run's own, removed by the caller), so
// that no name is read as a pattern. None when `video` was written and opens as the kind
// asked, else why not (the text after "Unable to write the video ...: "). The frames stay where
// they are; ffmpeg runs in its own process group, which `interruption` stops with the run.
std::optional<std::string> encodeTurntableVideo(const std::string& ffmpeg,
                                                const std::vector<std::string>& frames,
                                                const std::string& video,
                                                const std::string& workFolder,
                                                Interruption* interruption = nullptr,
                                                int framesPerSecond = kTurntableFramesPerSecond);
