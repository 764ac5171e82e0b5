// Choosing what the picture draws: the layers shown, the top structure, the labels.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/picture_command_line.h"
#include "app/picture_frame.h"
#include "app/process_choice.h"
#include "base/console.h"
#include "model/cell_library.h"
#include "scene/label_choice.h"
#include "settings/layer_edit.h"

// The edit of `process`'s layers that `o` asks for (--zscale, --hide, --only); none after an
// error on the console, when --hide or --only names a layer that the process file lacks.
std::optional<LayerEdit> chooseLayers(const PictureOptions& o, const ChosenProcess& process,
                                      Console& console);

// The top structure: the one `o` names (--top, as stored or as written in the stream), or the
// unplaced one with the most shapes as placed, with a notice of the others and their sizes.
// nullptr after an error on the console.
Cell* chooseTop(const PictureOptions& o, CellLibrary& library, const LayoutUnits& units,
                Console& console);

// Whether `choice` draws the labels of a layout whose placements copy `texts` of them, with a
// notice on the console's standard error for auto when there are labels to show (`shown`):
// auto draws them when they are drawn in the merged form's meshes (`inMeshes`), which
// POV-Ray shares between placements, and otherwise as long as the placements copy them at
// most 100,000 times, since POV-Ray holds every copy of a text object.
bool chooseLabels(LabelChoice choice, bool shown, std::uint64_t texts, bool inMeshes,
                  Console& console);

// The labels of a picture: how many its top's placements copy, whether they are drawn, and
// whether auto weighs each one once the frame is known (the scene's font at `fontPath` draws
// them as geometry).
struct PictureLabels {
  std::uint64_t texts = 0;
  bool drawn = false;
  bool weigh = false;
  std::optional<std::string> fontPath;
};

// The labels of the picture of `o` and its `top` in `library`: with the
// scene's font the labels are geometry, and auto weighs each one once the frame is known;
// without it they are text objects, and auto draws them unless they are copied too often
// (chooseLabels). When none are drawn, `edit` hides them and `layers` becomes its edit of
// `process`'s table.
PictureLabels choosePictureLabels(const PictureOptions& o, const ChosenProcess& process,
                                  const Cell& top, const CellLibrary& library, LayerEdit& edit,
                                  LayerTable& layers, Console& console);

// The one notice of --labels auto: how many of how many labels were drawn, and why the others
// were not.
std::string readableLabelsNotice(const ReadableLabels& labels);

// --labels auto with the scene's font at `fontPath`: the labels of `top` a reader can read in
// the picture that `view` frames at `o`'s size (within the window's rectangle, in user units,
// with one), with its notice; placed in the top's coordinates on the layers of `layers`, by
// name. Nothing drawn when the font cannot be read.
std::vector<TextLabel> chooseReadableLabelsOf(const PictureOptions& o, const Cell& top,
                                              const CellLibrary& library,
                                              const std::string& fontPath,
                                              const PictureViewText& view,
                                              const std::optional<Box<double>>& window,
                                              const LayerTable& layers, Console& console);
