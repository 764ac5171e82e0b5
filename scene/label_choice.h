// The labels a reader can read in a picture: those whose letters are large enough at its size
// and framing, and of those that would overlap, the larger, then the higher layer's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/box.h"
#include "model/cell.h"
#include "model/cell_library.h"
#include "scene/label_mesh.h"
#include "scene/picture_view.h"

// Letters (one em of the font) smaller than this many pixels are not drawn.
inline constexpr double kReadablePixels = 8;

// What the choice drew and why it left the others out.
struct ReadableLabels {
  // The labels drawn, placed through the hierarchy into the top's coordinates, on their own
  // layers.
  std::vector<TextLabel> drawn;
  std::uint64_t total = 0;        // the labels placed in the top (in the window, with one)
  std::uint64_t tooSmall = 0;     // letters smaller than kReadablePixels
  std::uint64_t overlapping = 0;  // on a larger label, or one of a higher layer
  std::uint64_t outside = 0;      // not wholly inside the picture
  std::uint64_t tooMany = 0;      // beyond the most the choice looks at (kMostLabelsLooked)
};

// The most placed labels the choice weighs one by one; a picture of 1920x1080 holds some
// 30,000 labels of 8 pixels side by side, far fewer.
inline constexpr std::uint64_t kMostLabelsLooked = 2000000;

// The placed labels of `top` (every text of it and of the structures it places, each
// placement counted) that a picture of `width` by `height` pixels seen through `projection`
// can show readably: a label whose em spans fewer than kReadablePixels is left out, as is one
// not wholly inside the picture; of labels whose boxes in the picture overlap, the one of the
// larger letters is kept, then the one of the higher layer, then the first in the stream.
// With a `window` (user units), only the labels whose anchors lie in it are counted and
// drawn. The strings of every text must be in `strings`; a text of no ink draws nothing and
// is not counted.
ReadableLabels chooseReadableLabels(const Cell& top, const CellLibrary& library,
                                    const LabelStrings& strings,
                                    const PictureProjection& projection, int width, int height,
                                    const std::optional<Box<double>>& window = std::nullopt);
