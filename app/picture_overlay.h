// What is drawn over a rendered picture: a legend, a scale bar and a title, with Cairo, crisp
// at any size and never moving the framing.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/cell_library.h"
#include "settings/layer_table.h"

// A drawn layer as the legend shows it: its name in the process file and its colour.
struct LegendEntry {
  std::string name;
  double red = 0;
  double green = 0;
  double blue = 0;
};

// The shown layers of `layers` that the shapes of `top` as placed draw on (not its labels,
// which are no material), in the order of the process file.
std::vector<LegendEntry> drawnLayers(const Cell& top, const CellLibrary& library,
                                     const LayerTable& layers);

// The entries of `legend` whose layer is one of `drawn` (a window's or a cut's layers, as the
// conversion drew them), in the legend's order.
std::vector<LegendEntry> legendOf(const std::vector<LegendEntry>& legend,
                                  const std::set<std::string>& drawn);

// A scale bar: pixels per micrometre at the picture's scale, exact for an orthographic view
// (the top view, a cross-section), else at the depth the camera looks at.
struct ScaleBar {
  double pixelsPerMicron = 0;
  bool exact = true;
};

// The length of the bar, a round 1, 2 or 5 times a power of ten micrometres, the longest
// that spans at most a quarter of `width` pixels; its text ("20 um", "0.5 um").
double scaleBarMicrons(double pixelsPerMicron, int width);
std::string scaleBarText(double microns);

// A corner of the picture.
enum class Corner { TopLeft, TopRight, BottomRight, BottomLeft };

struct PictureOverlay {
  std::vector<LegendEntry> legend;  // empty: no legend
  // The legend's corner; none: the top left one, unless the layout lies under it there and
  // another corner (free of the title and the scale bar) has less of it under the legend.
  std::optional<Corner> legendCorner;
  double zscale = 1;  // the legend says a stretch other than 1
  std::optional<ScaleBar> scaleBar;
  std::string title;  // empty: none

  bool empty() const { return legend.empty() && !scaleBar && title.empty(); }
};

// The box of the title (left, top, width, height in pixels) on a picture of `width` x
// `height`: centred at the top.
struct OverlayBox {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;
};
OverlayBox titleBox(const std::string& title, int width, int height);

// Draws `overlay` over the PNG picture at `path` and writes it back (through a file beside
// it, renamed when whole), the legend's corner put in `corner` when given. None when drawn,
// else why not. The layout is told from the background, the colour most common on the
// picture's edge, by the pixels that differ from it.
std::optional<std::string> drawOverlay(const std::string& path, const PictureOverlay& overlay,
                                       Corner* corner = nullptr);

// Cairo's and fontconfig's caches of fonts given back, once the run draws no more.
void releaseOverlayFonts();

// The title of --title auto: the top structure's name and the PDK of the process file named
// `processName` (a shipped file's PDK, else the file's name without its folder), or the name
// alone for layrender-process's starter.
std::string autoTitle(const std::string& top, const std::string& processName);

class PictureOutput;
struct PictureOptions;
struct ConversionRequest;
class Console;

// What the overlay of `o` shows over the picture of `top` in `library`: the layers of `layers`
// that it draws (drawnLayers), the stretch `zscale` of the stack, the title (--title auto:
// autoTitle of the process file named `processName`) and the scale bar of the view that
// `request` frames, at the layout's own size (`micronsPerUserUnit`), with its notice on the
// console's standard error.
PictureOverlay pictureOverlay(const PictureOptions& o, const Cell& top, const CellLibrary& library,
                              const LayerTable& layers, const std::string& processName,
                              double micronsPerUserUnit, double zscale,
                              const ConversionRequest& request, Console& console);

// Draws `overlay` over every picture POV-Ray wrote for `output` (a turntable's frames each);
// false after the error line.
bool drawPictureOverlay(const PictureOptions& o, const PictureOutput& output,
                        const PictureOverlay& overlay, Console& console);
