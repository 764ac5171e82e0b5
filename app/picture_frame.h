// Framing a picture: the box of the top as placed, the rectangle cut out of it, the view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/picture_command_line.h"
#include "base/console.h"
#include "gds/stream_reader.h"
#include "model/box.h"
#include "model/cell_library.h"
#include "model/placed_extent.h"
#include "scene/picture_view.h"

// The layout's lengths in the three units that the picture meets: micrometres (what the
// options and messages say), user units (the scene's) and database units (the window's).
struct LayoutUnits {
  // 1 when the stream's UNITS say nothing usable.
  double micronsPerUserUnit = 1;
  // The stream's first UNITS value, user units per database unit (0 when it gave none).
  float unitScale = 0;

  double microns(double userUnits) const { return userUnits * micronsPerUserUnit; }
  double userUnits(double microns) const { return microns / micronsPerUserUnit; }
  // The point of the database grid nearest `microns`.
  std::int64_t gridPoint(double microns) const;
};

// The units of the stream that `read` read.
LayoutUnits layoutUnits(const StreamResult& read);

// "W x H um" of a box in user units, to two decimals.
std::string sizeText(const PlacedBox& box, const LayoutUnits& units);

// What the picture frames, and what the conversion keeps of the layout.
struct PictureFraming {
  PictureFrame frame;
  // The rectangle the conversion cuts out (database units): the window, or the kept side of
  // the cut. None: the whole top.
  std::optional<Box<std::int64_t>> window;
};

// The frame of `top` as placed (its shapes and the heights they fill: labels never move it),
// with the window or the cut of `o`: a notice when the window misses the top, an error and
// none when the top draws nothing on the shown layers of `processName` or the window cannot
// cut the layout.
std::optional<PictureFraming> framePicture(const PictureOptions& o, const Cell& top,
                                           const CellLibrary& library, const LayoutUnits& units,
                                           const std::string& processName, Console& console);

// The camera of `o`: its view, angles, zoom, aspect ratio, background and turntable; for a
// cut, level and square to the cut face, from the side that was cut away.
PictureView pictureView(const PictureOptions& o);

// A cross-section without --zscale whose stack would fill less than a fifth of the picture's
// height: `frame`'s heights stretched by the factor (sectionStretch) that makes it fill one,
// with a notice. Returns the factor, 1 when nothing is stretched; the layers' heights are
// the caller's to stretch by it.
double stretchCut(const PictureOptions& o, const PictureView& view, PictureFrame& frame,
                  Console& console);

// `frame` with every length, heights included, `factor` times as large: the frame of a layout
// drawn larger than its own size, for a layout too small for POV-Ray (resolvingPower).
PictureFrame scaledFrame(const PictureFrame& frame, double factor);
