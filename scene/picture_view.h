// The camera, lights, background and substrate of a picture, framed on a box of the layout.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "model/placed_extent.h"

enum class ViewKind { Iso, Top, Front, Side };

// What the picture must hold: a rectangle of the layout in user units and the heights above
// the substrate that its layers fill (user units, up positive).
struct PictureFrame : PlacedBox {
  // The rectangle the substrate covers when it is not the frame's (a window of a larger
  // layout, a layout whose labels reach beyond its shapes): the frame is then fitted as it is.
  // Without it the substrate lies under the frame, a little wider, and is fitted with it.
  std::optional<Box<double>> ground;
};

struct PictureView {
  ViewKind kind = ViewKind::Iso;
  // The camera's direction seen from above, counter-clockwise from +x (270: from the front),
  // and its height above the layout's plane, in degrees; NaN for the view's own.
  double azimuth;
  double elevation;
  double zoom = 1;           // above 1 closer, through a narrower field
  double aspect = 16.0 / 9;  // the picture's width over its height
  std::string background = "rgb <0.10,0.11,0.14>";
  int turntableFrames = 0;  // above 0: one camera per frame, one orbit about the frame
  // A cross-section: the camera level, without perspective, looking along the azimuth's
  // direction square onto a vertical cut face (kind and elevation are then not used).
  bool section = false;
  PictureView();
};

// The azimuth and elevation that `kind` looks from by default.
double defaultAzimuth(ViewKind kind);
double defaultElevation(ViewKind kind);

// The iso view of `frame` in a picture of `aspect` (width over height), turned so that the
// frame's long side runs along the picture's long side, always from the front left so that
// the front and the left side walls show: the default corner (defaultAzimuth,
// defaultElevation) for a frame up to kSquareFrame times as long as it is wide, turning from
// it until kLongFrame times, to kLandscapeTurn degrees off the square view of the long side in
// a landscape picture, and in a portrait one, where the long side runs away from the camera,
// to kPortraitTurn degrees off it from kPortraitElevation above.
struct TurnedView {
  double azimuth;
  double elevation;
};
TurnedView turnedIsoView(const PictureFrame& frame, double aspect);
inline constexpr double kSquareFrame = 1.6;
inline constexpr double kLongFrame = 2.5;
inline constexpr double kLandscapeTurn = 18;
inline constexpr double kPortraitTurn = 6;
inline constexpr double kPortraitElevation = 60;

// The factor by which a cross-section's heights are stretched so that the frame's stack fills
// at least kSectionStack of the picture's height: 1 when it does at true height, else the
// least round factor (1, 1.2, 1.5, 2, 2.5, 3, 4, 5, 6 or 8 times a power of ten) that does.
// `view` is a section; the substrate below the stack is not stretched.
double sectionStretch(const PictureFrame& frame, const PictureView& view);
inline constexpr double kSectionStack = 0.2;

// The share of the picture's width or height that the frame fills on its tighter side.
inline constexpr double kPictureFill = 0.9;

// Where a point of the layout falls in the picture, as the camera (of the first frame) sees
// it. Vectors in the layout's space: x, y and the height above the substrate.
struct PictureProjection {
  bool orthographic = true;
  double location[3] = {0, 0, 1};
  double forward[3] = {0, 0, -1};  // unit
  double right[3] = {1, 0, 0};     // unit
  double up[3] = {0, 1, 0};        // unit
  // What the picture spans across and up: user units without perspective, else per user
  // unit of depth.
  double spanX = 1;
  double spanY = 1;

  // The point (x, y) at height `h` in pixels of a picture `width` by `height`, from its left
  // and its top; nothing for a point behind the camera.
  std::optional<std::array<double, 2>> pixel(double x, double y, double h, int width,
                                             int height) const;
  // The most pixels across that one user unit can take at any point of `frame` (with
  // perspective, at its nearest corner).
  double mostPixelsPerUnit(const PictureFrame& frame, int width) const;
};

struct PictureViewText {
  std::string text;
  double reach = 0;  // the farthest the camera or a light stands from a corner of the frame
  // The width the picture spans in user units: everywhere for an orthographic camera (the top
  // view, a section), else at the depth of the frame's centre, which the camera looks at.
  double width = 0;
  bool orthographic = false;
  PictureProjection projection;
};

// The scene text from the camera to the ambient light, and a substrate below the frame's
// rectangle: the frame fitted to the picture, centred, at `view`'s aspect ratio. For a
// turntable the camera and lights of each frame are chosen by frame_number.
PictureViewText pictureViewText(const PictureFrame& frame, const PictureView& view);
