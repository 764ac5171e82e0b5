// The conversion of a picture run: the scene written through layrender -m's conversion.
#pragma once

#include <optional>
#include <string>

#include "app/input_file.h"
#include "app/picture_choice.h"
#include "app/picture_frame.h"
#include "app/picture_output.h"
#include "app/stream_conversion.h"
#include "base/console.h"

// The request of the picture of `o`: the merged form of the top `topName` with `layers`, cut
// to `framing`'s window, seen as `view` frames it. A cross-section too flat to read is
// stretched (stretchCut): `framing`'s frame and `edit`'s heights, and the request's layers
// are then `process`'s table as `edit` makes it. A layout too small for POV-Ray at its own
// size is framed, and drawn, larger by a power of ten (not a window's cut, which stays in the
// layout's own units).
ConversionRequest pictureRequest(const PictureOptions& o, const std::string& topName,
                                 const PictureView& view, const ChosenProcess& process,
                                 const LayerTable& layers, LayerEdit& edit, PictureFraming& framing,
                                 Console& console);

// When `labels` are weighed (--labels auto with the scene's font): the labels a reader can read in
// the picture of `request`, placed in `top` (those of `framing`'s window, with one), added to it;
// the structures' own texts are then not drawn: `edit` hides them and the request's layers
// become `process`'s table as it makes them. At the heights of the stack as stretched for a
// cut, from those of `readZscale` that the layout was read with.
void addReadableLabels(ConversionRequest& request, const PictureLabels& labels,
                       const PictureOptions& o, const Cell& top, const CellLibrary& library,
                       const LayoutUnits& units, const PictureFraming& framing,
                       const PictureView& view, const ChosenProcess& process, LayerEdit& edit,
                       double readZscale, Console& console);

// Writes the scene of `request`, which names its top (topCellName), from the stream of `input`
// into the scene in the making of `output`. The conversion's warnings and errors go to the
// console's standard error as they come; of its notices, only those a picture needs, worded
// from its result: what POV-Ray would hold when it is more than this machine's memory, what
// the window kept, and a layout too small or too large for POV-Ray to resolve. The result, or
// none after an error on the console, which leaves no scene.
std::optional<ConversionResult> convertPicture(const ConversionRequest& request, InputFile& input,
                                               PictureOutput& output, Console& console);
