// The conversion of a picture run: the scene written through layrender -m's conversion.
#pragma once

#include <optional>

#include "app/input_file.h"
#include "app/picture_output.h"
#include "app/stream_conversion.h"
#include "base/console.h"

// Writes the scene of `request`, which names its top (topCellName), from the stream of `input`
// into the scene in the making of `output`. The conversion's warnings and errors go to the
// console's standard error as they come; of its notices, only those a picture needs, worded
// from its result: what POV-Ray would hold when it is more than this machine's memory, what
// the window kept, and a layout too small or too large for POV-Ray to resolve. The result, or
// none after an error on the console, which leaves no scene.
std::optional<ConversionResult> convertPicture(const ConversionRequest& request, InputFile& input,
                                               PictureOutput& output, Console& console);
