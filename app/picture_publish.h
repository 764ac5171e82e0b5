// The end of a picture run: the rendered parts renamed to the pictures, or nothing left.
#pragma once

#include <cstdint>
#include <string>

#include "app/picture_command_line.h"
#include "app/picture_files.h"
#include "app/picture_render.h"
#include "base/console.h"

// After `render` of the scene at `scenePath` (removed unless kept) to `part` (a turntable's
// frames beside it, as framePath names them): when POV-Ray succeeded and wrote every part,
// renames each over its picture of `files` and prints the last line (the pictures, their
// size, the conversion's `conversionSeconds`, the render's and POV-Ray's peak memory);
// otherwise removes the parts, says why in one line (renderFailure with `labels` and
// `texts`), and returns false, which leaves nothing at the pictures' paths.
bool publishPicture(const PictureOptions& o, const PictureFiles& files,
                    const std::string& scenePath, const std::string& part,
                    const PictureRender& render, double conversionSeconds, bool labels,
                    std::uint64_t texts, Console& console);
