// Framing a picture: the box of the top as placed, the rectangle cut out of it, the view.
#include "app/picture_frame.h"

#include <algorithm>
#include <cmath>

#include "app/picture_text.h"
#include "scene/window_emission.h"

// Converts between the layout's units and turns the top's extent, with the window or cut of the
// options, into a frame in user units and a window on the database grid. layoutUnits has to come
// first, because framePicture converts through its result and cutOutOf answers in micrometres.
// stretchCut needs both the frame and the view from pictureView and changes the frame in place,
// while scaledFrame returns a copy. Nothing is kept between calls.
std::int64_t LayoutUnits::gridPoint(double microns) const {
  const bool usable = unitScale > 0 && std::isfinite(unitScale);
  // With 1 um per user unit and a scale of 0.001 this is about 1000 grid steps per micrometre, so
  // 2.5 um lands on 2500. An unusable scale counts as 1, which also avoids a division by zero.
  const double perMicron = 1 / (micronsPerUserUnit * (usable ? unitScale : 1.0f));
  // The clamp keeps the product within what llround can return as a 64-bit integer.
  return static_cast<std::int64_t>(std::llround(std::clamp(microns * perMicron, -1e15, 1e15)));
}

LayoutUnits layoutUnits(const StreamResult& read) {
  LayoutUnits units;
  units.unitScale = read.unitScale;
  if (read.unitScale > 0 && read.metresPerDbUnit > 0 && std::isfinite(read.metresPerDbUnit)) {
    // Metres per database unit over user units per database unit gives metres per user unit: 1e-9
    // / 0.001 * 1e6 = 1 um.
    const double microns = read.metresPerDbUnit / read.unitScale * 1e6;
    // The quotient can still overflow or shrink to zero with two usable inputs; the default of 1
    // then stays.
    if (microns > 0 && std::isfinite(microns)) units.micronsPerUserUnit = microns;
  }
  return units;
}

std::string sizeText(const PlacedBox& box, const LayoutUnits& units) {
  return fixed(units.microns(box.width()), 2) + " x " + fixed(units.microns(box.height()), 2) +
         " um";
}

namespace {

// The rectangle cut out of the layout in micrometres: the window, or what lies on the kept
// side of the cut, with a margin about the top's box.
std::optional<Box<double>> cutOutOf(const PictureOptions& o, const PlacedBox& extent, double margin,
                                    const LayoutUnits& units) {
  if (!o.cut) return o.window;
  const double m = units.microns(margin);
  Box<double> w{units.microns(extent.xmin) - m, units.microns(extent.ymin) - m,
                units.microns(extent.xmax) + m, units.microns(extent.ymax) + m};
  // References into `w`, so that one pair of branches below serves cuts on either axis.
  double& low = o.cut->alongX ? w.xmin : w.ymin;
  double& high = o.cut->alongX ? w.xmax : w.ymax;
  if (o.cut->keepAbove) {
    low = o.cut->at;
    // A cut beyond the box would turn the rectangle inside out, so it keeps at least 1 um: a cut
    // at 12 with the box ending at 10.2 gives 12 to 13, which framePicture then reports as a miss.
    high = std::max(high, low + 1);
  } else {
    high = o.cut->at;
    low = std::min(low, high - 1);
  }
  return w;
}

}  // namespace

std::optional<PictureFraming> framePicture(const PictureOptions& o, const Cell& top,
                                           const CellLibrary& library, const LayoutUnits& units,
                                           const std::string& processName, Console& console) {
  // The frame is the shapes': labels never move it.
  const std::optional<PlacedBox> shapes = placedExtent(top, library);
  const std::optional<PlacedBox>& extent = shapes;
  if (!shapes) {
    console.errf("Error: %s draws nothing on the shown layers of %s; no picture.\n",
                 top.name().c_str(), processName.c_str());
    return std::nullopt;
  }
  PictureFraming framing;
  PictureFrame& frame = framing.frame;
  frame.xmin = extent->xmin;
  frame.xmax = extent->xmax;
  frame.ymin = extent->ymin;
  frame.ymax = extent->ymax;
  // The heights the top's shapes fill, not those of every layer of the process file.
  frame.bottom = extent->bottom;
  frame.top = extent->top;
  // In user units, 2 % of the longer side: a top of 100 x 40 gets 2 on each side.
  const double margin = 0.02 * std::max(shapes->width(), shapes->height());
  const std::optional<Box<double>> cutOut = cutOutOf(o, *extent, margin, units);
  if (cutOut) {
    frame.ground = Box<double>{shapes->xmin - margin, shapes->ymin - margin, shapes->xmax + margin,
                               shapes->ymax + margin};
    // The whole top in frame with the substrate.
    frame.xmin = std::min(frame.xmin, frame.ground->xmin);
    frame.xmax = std::max(frame.xmax, frame.ground->xmax);
    frame.ymin = std::min(frame.ymin, frame.ground->ymin);
    frame.ymax = std::max(frame.ymax, frame.ground->ymax);
  }
  if (!cutOut) return framing;

  const Box<double>& w = *cutOut;
  // What the window holds of the layout is framed; a window that misses it, alone.
  const double x0 = units.userUnits(w.xmin), x1 = units.userUnits(w.xmax);
  const double y0 = units.userUnits(w.ymin), y1 = units.userUnits(w.ymax);
  // A window that only touches an edge counts as a miss, since the overlap would have no area.
  if (x1 <= shapes->xmin || x0 >= shapes->xmax || y1 <= shapes->ymin || y0 >= shapes->ymax) {
    console.errf(
        "Notice: The window lies outside %s, which covers %s to %s x %s to %s um; the picture "
        "shows nothing.\n",
        top.name().c_str(), fixed(units.microns(shapes->xmin), 2).c_str(),
        fixed(units.microns(shapes->xmax), 2).c_str(),
        fixed(units.microns(shapes->ymin), 2).c_str(),
        fixed(units.microns(shapes->ymax), 2).c_str());
    frame.xmin = x0;
    frame.xmax = x1;
    frame.ymin = y0;
    frame.ymax = y1;
  } else {
    // The overlap of window and shapes: a window from 0 to 50 over shapes from 20 to 80 frames 20
    // to 50. The window handed to the conversion below is still the whole rectangle.
    frame.xmin = std::max(x0, shapes->xmin);
    frame.xmax = std::min(x1, shapes->xmax);
    frame.ymin = std::max(y0, shapes->ymin);
    frame.ymax = std::min(y1, shapes->ymax);
  }
  frame.ground = Box<double>{frame.xmin, frame.ymin, frame.xmax, frame.ymax};
  // Each corner on the nearest grid point.
  framing.window = Box<std::int64_t>{units.gridPoint(w.xmin), units.gridPoint(w.ymin),
                                     units.gridPoint(w.xmax), units.gridPoint(w.ymax)};
  // Asked of the rounded corners, because rounding can bring two edges of a narrow window onto the
  // same grid point.
  if (const std::optional<std::string> refusal = windowRefusal(*framing.window)) {
    console.errf("Error: %s; no picture.\n", refusal->c_str());
    return std::nullopt;
  }
  return framing;
}

PictureView pictureView(const PictureOptions& o) {
  PictureView view;
  view.kind = o.view;
  // An angle that was not given keeps the default of PictureView.
  if (o.azimuth) view.azimuth = *o.azimuth;
  if (o.elevation) view.elevation = *o.elevation;
  view.zoom = o.zoom;
  view.aspect = static_cast<double>(o.width) / o.height;
  if (o.background) view.background = *o.background;
  view.turntableFrames = o.turntable;
  if (o.cut) {
    // Square to the cut face, from the side that was cut away.
    view.section = true;
    // Set after the azimuth option, so the cut wins over it. Keeping the other side turns the view
    // by 180 degrees.
    view.azimuth = o.cut->alongX ? (o.cut->keepAbove ? 180 : 0) : (o.cut->keepAbove ? 270 : 90);
  }
  return view;
}

double stretchCut(const PictureOptions& o, const PictureView& view, PictureFrame& frame,
                  Console& console) {
  // Any given zscale, even 1, turns the automatic stretch off.
  if (!o.cut || o.zscale) return 1;
  const double stretch = sectionStretch(frame, view);
  if (stretch > 1) {
    // Top and bottom are both multiplied, so heights grow from zero and not from the stack's base:
    // 0.2 to 1.4 stretched 3 times becomes 0.6 to 4.2.
    frame.top *= stretch;
    frame.bottom *= stretch;
    console.errf(
        "Notice: Heights stretched %g times (--zscale %g), so that the stack fills a fifth of "
        "the picture's height; --zscale 1 keeps them true.\n",
        stretch, stretch);
  }
  return stretch;
}

PictureFrame scaledFrame(const PictureFrame& frame, double factor) {
  PictureFrame scaled = frame;
  for (double* length :
       {&scaled.xmin, &scaled.ymin, &scaled.xmax, &scaled.ymax, &scaled.bottom, &scaled.top}) {
    *length *= factor;
  }
  // The ground is optional, but when present it must grow by the same factor to stay aligned with
  // the frame.
  if (scaled.ground) {
    for (double* length :
         {&scaled.ground->xmin, &scaled.ground->ymin, &scaled.ground->xmax, &scaled.ground->ymax}) {
      *length *= factor;
    }
  }
  return scaled;
}
