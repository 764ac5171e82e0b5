// The conversion of a picture run: the scene written through layrender -m's conversion.
#pragma once

#include <string>

#include "app/input_file.h"
#include "app/stream_conversion.h"
#include "base/console.h"

// Writes the scene of `request`, which names its top (topCellName), at `scenePath` from the
// stream of `input`. The conversion's warnings and errors go to the console's standard error
// as they come; of its notices, only those a picture needs, worded from its result: what
// POV-Ray would hold when it is more than this machine's memory, what the window kept, and a
// layout too small or too large for POV-Ray to resolve. False after an error on the console;
// the scene is then removed unless `keep`.
bool convertPicture(const ConversionRequest& request, InputFile& input,
                    const std::string& scenePath, bool keep, Console& console);
