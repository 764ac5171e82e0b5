// Fitting a camera to a box of the layout, and writing it with its lights as scene text.
#include "scene/picture_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "scene/number_format.h"

namespace {

// A vector of the layout's space: x, y and the height above the substrate (right-handed).
struct Vec {
  double x = 0;
  double y = 0;
  double h = 0;
};
Vec operator+(Vec a, Vec b) {
  return {a.x + b.x, a.y + b.y, a.h + b.h};
}
Vec operator-(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y, a.h - b.h};
}
Vec operator*(double s, Vec a) {
  return {s * a.x, s * a.y, s * a.h};
}
double dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y + a.h * b.h;
}
Vec cross(Vec a, Vec b) {
  return {a.y * b.h - a.h * b.y, a.h * b.x - a.x * b.h, a.x * b.y - a.y * b.x};
}
Vec unit(Vec a) {
  return (1 / std::sqrt(dot(a, a))) * a;
}

// A real of the view: nine significant digits.
std::string sceneReal(double value) {
  char text[kMaxSignificantText];
  return std::string(text, formatSignificant(text, value, 9));
}

// A point in scene coordinates, where the height runs along -z.
std::string scenePoint(Vec v) {
  return '<' + sceneReal(v.x) + ',' + sceneReal(v.y) + ',' + sceneReal(v.h == 0 ? 0.0 : -v.h) + '>';
}

double radians(double degrees) {
  return degrees * std::numbers::pi / 180;
}

// The substrate's thickness below the layers and its margin around the frame's rectangle.
double substrateThickness(const PictureFrame& f) {
  return 0.02 * std::max({f.xmax - f.xmin, f.ymax - f.ymin, f.top - f.bottom, 1e-3});
}

// The corners of the frame with the substrate below it.
std::array<Vec, 8> cornersOf(const PictureFrame& f) {
  const double margin = f.ground ? 0 : substrateThickness(f);
  const double low = std::min(f.bottom, -margin);
  std::array<Vec, 8> corners;
  std::size_t n = 0;
  for (double x : {f.xmin - margin, f.xmax + margin}) {
    for (double y : {f.ymin - margin, f.ymax + margin}) {
      for (double h : {low, f.top}) corners[n++] = {x, y, h};
    }
  }
  return corners;
}

// The half-angles' tangents of the field: in a landscape picture 20 degrees on its narrower
// side, and on its longer side at most what a 16:9 picture has there (about 33 degrees); in a
// portrait one, whose long side looks along a turned layout rather than across it, 20 degrees
// on the longer side. A wider field would swell what lies near the camera.
struct Field {
  double tanX;
  double tanY;
};
Field fieldOf(double aspect) {
  const double narrow = std::tan(radians(20));
  if (aspect >= 1) {
    const double across = std::min(narrow * aspect, narrow * (16.0 / 9));
    return Field{across, across / aspect};
  }
  return Field{narrow * aspect, narrow};
}

// A camera looking along `forward` (unit), with the image's right and up.
struct Camera {
  Vec location;
  Vec forward;
  Vec right;
  Vec up;
};

Camera basisOf(double azimuth, double elevation) {
  const double a = radians(azimuth);
  const double e = radians(std::clamp(elevation, -89.0, 89.0));
  const Vec toCamera{std::cos(e) * std::cos(a), std::cos(e) * std::sin(a), std::sin(e)};
  Camera camera;
  camera.forward = -1 * toCamera;
  camera.right = unit(cross(camera.forward, Vec{0, 0, 1}));
  camera.up = cross(camera.right, camera.forward);
  return camera;
}

// Along one image axis: the least distance back from `centre` at which every corner lies
// within the field `t`, and the sideways shift that centres them.
struct AxisFit {
  double distance;
  double shift;
};
AxisFit fitAxis(const std::array<Vec, 8>& corners, Vec centre, Vec axis, Vec forward, double t) {
  double high = -std::numeric_limits<double>::infinity();
  double low = std::numeric_limits<double>::infinity();
  for (const Vec& corner : corners) {
    const double across = dot(corner - centre, axis);
    const double depth = dot(corner - centre, forward);
    high = std::max(high, across - t * depth);
    low = std::min(low, across + t * depth);
  }
  return {(high - low) / (2 * t), (high + low) / 2};
}

// The sideways shift along `axis` that centres the corners on the picture when the camera
// stands `distance` back from `centre`: where the highest and the lowest projection balance.
// Each projection falls as the shift grows, so their sum does too: halving finds it.
double centringShift(const std::array<Vec, 8>& corners, Vec centre, Vec axis, Vec forward,
                     double distance, double start, double size) {
  const auto balance = [&](double shift) {
    double high = -std::numeric_limits<double>::infinity();
    double low = std::numeric_limits<double>::infinity();
    for (const Vec& corner : corners) {
      const double projected =
          (dot(corner - centre, axis) - shift) / (dot(corner - centre, forward) + distance);
      high = std::max(high, projected);
      low = std::min(low, projected);
    }
    return high + low;
  };
  double below = start - size;
  double above = start + size;
  for (int step = 0; step < 100; ++step) {
    const double middle = (below + above) / 2;
    (balance(middle) > 0 ? below : above) = middle;
  }
  return (below + above) / 2;
}

// The camera's place for one direction at `distance`, centred on both axes.
Camera fitted(const std::array<Vec, 8>& corners, Vec centre, Camera camera, Field field,
              double distance, double size) {
  const AxisFit x =
      fitAxis(corners, centre, camera.right, camera.forward, kPictureFill * field.tanX);
  const AxisFit y = fitAxis(corners, centre, camera.up, camera.forward, kPictureFill * field.tanY);
  const double across =
      centringShift(corners, centre, camera.right, camera.forward, distance, x.shift, size);
  const double upwards =
      centringShift(corners, centre, camera.up, camera.forward, distance, y.shift, size);
  camera.location =
      centre + across * camera.right + upwards * camera.up + (-distance) * camera.forward;
  return camera;
}

double fittingDistance(const std::array<Vec, 8>& corners, Vec centre, const Camera& camera,
                       Field field) {
  const AxisFit x =
      fitAxis(corners, centre, camera.right, camera.forward, kPictureFill * field.tanX);
  const AxisFit y = fitAxis(corners, centre, camera.up, camera.forward, kPictureFill * field.tanY);
  double nearest = 0;  // in front of every corner
  for (const Vec& corner : corners)
    nearest = std::max(nearest, -dot(corner - centre, camera.forward));
  return std::max({x.distance, y.distance, nearest * 1.01});
}

// The least distance back from `centre`, looking at it, at which every corner lies within
// kPictureFill of the field.
double orbitDistance(const std::array<Vec, 8>& corners, Vec centre, const Camera& camera,
                     Field field) {
  double distance = 0;
  for (const Vec& corner : corners) {
    const Vec v = corner - centre;
    const double depth = dot(v, camera.forward);
    distance = std::max(
        {distance, std::abs(dot(v, camera.right)) / (kPictureFill * field.tanX) - depth,
         std::abs(dot(v, camera.up)) / (kPictureFill * field.tanY) - depth, -depth * 1.01});
  }
  return distance;
}

// The farthest of `points` from a corner of the frame.
double farthest(const std::array<Vec, 8>& corners, std::initializer_list<Vec> points) {
  double most = 0;
  for (const Vec& point : points) {
    for (const Vec& corner : corners)
      most = std::max(most, std::sqrt(dot(point - corner, point - corner)));
  }
  return most;
}

void setVec(double (&out)[3], Vec v) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.h;
}

PictureProjection projectionOf(bool orthographic, Vec location, Vec forward, Vec right, Vec up,
                               double spanX, double spanY) {
  PictureProjection p;
  p.orthographic = orthographic;
  setVec(p.location, location);
  setVec(p.forward, unit(forward));
  setVec(p.right, unit(right));
  setVec(p.up, unit(up));
  p.spanX = spanX;
  p.spanY = spanY;
  return p;
}

Vec vecOf(const double (&v)[3]) {
  return {v[0], v[1], v[2]};
}

// The three lights of a view: a key light, a fainter fill light and one high above the layout.
struct Lights {
  Vec key;
  Vec fill;
  Vec high;
};

// The lights of a camera looking along `camera.forward`, `reach` from `centre`: the key light
// above and to the left of the camera, the fill light from the right.
Lights lightsBeside(const Camera& camera, Vec centre, double reach) {
  const Vec back = -1 * camera.forward;
  const Vec key = centre + reach * unit(back + (-0.8) * camera.right + Vec{0, 0, 1.2});
  const Vec fill = centre + reach * unit(back + 0.9 * camera.right + Vec{0, 0, 0.4});
  const Vec high = centre + reach * Vec{0, 0, 1};
  return {key, fill, high};
}

// Writes `lights`; returns the farthest of them and `camera` (the camera's location) from a
// corner.
double writeLights(std::string& out, const std::array<Vec, 8>& corners, Vec camera,
                   const Lights& lights, const std::string& indent = "") {
  out += indent + "light_source {" + scenePoint(lights.key) + " color rgb <0.85,0.83,0.8> }\n";
  out += indent + "light_source {" + scenePoint(lights.fill) + " color rgb 0.3 shadowless }\n";
  out += indent + "light_source {" + scenePoint(lights.high) + " color rgb 0.2 shadowless }\n";
  return farthest(corners, {camera, lights.key, lights.fill, lights.high});
}

// The camera and its lights (lightsBeside). Returns the farthest of them from a corner.
double writeCamera(std::string& out, const std::array<Vec, 8>& corners, const Camera& camera,
                   Field field, double zoom, Vec centre, double reach,
                   const std::string& indent = "") {
  out += indent + "camera {\n";
  out += indent + "\tlocation " + scenePoint(camera.location) + "\n";
  out += indent + "\tdirection " + scenePoint(zoom * camera.forward) + "\n";
  out += indent + "\tright " + scenePoint((2 * field.tanX) * camera.right) + "\n";
  out += indent + "\tup " + scenePoint((2 * field.tanY) * camera.up) + "\n";
  out += indent + "}\n";
  return writeLights(out, corners, camera.location, lightsBeside(camera, centre, reach), indent);
}

// What every kind of view starts from: the camera's direction, the zoom and the picture's
// aspect, and the frame's corners, centre and size, and how far the lights stand from it.
struct ViewSetting {
  double azimuth;
  double elevation;
  double zoom;
  double aspect;
  std::array<Vec, 8> corners;
  Vec centre;
  double size;
  double reach;
};

ViewSetting viewSettingOf(const PictureFrame& frame, const PictureView& view) {
  // The iso view turns to a long frame unless the azimuth is given; a given elevation stands.
  const bool turn = view.kind == ViewKind::Iso && view.turntableFrames == 0 && !view.section &&
                    std::isnan(view.azimuth);
  const TurnedView turned =
      turn ? turnedIsoView(frame, view.aspect > 0 ? view.aspect : 1)
           : TurnedView{defaultAzimuth(view.kind), defaultElevation(view.kind)};
  ViewSetting s;
  s.azimuth = std::isnan(view.azimuth) ? turned.azimuth : view.azimuth;
  s.elevation = std::isnan(view.elevation) ? turned.elevation : view.elevation;
  s.zoom = view.zoom > 0 ? view.zoom : 1;
  s.aspect = view.aspect > 0 ? view.aspect : 1;
  s.corners = cornersOf(frame);
  s.centre = Vec{(frame.xmin + frame.xmax) / 2, (frame.ymin + frame.ymax) / 2,
                 (frame.bottom + frame.top) / 2};
  s.size =
      std::max({frame.xmax - frame.xmin, frame.ymax - frame.ymin, frame.top - frame.bottom, 1e-3});
  s.reach = 4 * s.size;
  return s;
}

// A cross-section: level and square to the face, without perspective, the frame's corners as
// they stand across the picture.
PictureViewText sectionView(const ViewSetting& s) {
  const Camera basis = basisOf(s.azimuth, 0);
  double low[2] = {std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::infinity()};
  double high[2] = {-std::numeric_limits<double>::infinity(),
                    -std::numeric_limits<double>::infinity()};
  for (const Vec& corner : s.corners) {
    const double along[2] = {dot(corner - s.centre, basis.right), dot(corner - s.centre, basis.up)};
    for (int i = 0; i < 2; ++i) {
      low[i] = std::min(low[i], along[i]);
      high[i] = std::max(high[i], along[i]);
    }
  }
  double across = std::max(high[0] - low[0], (high[1] - low[1]) * s.aspect) / kPictureFill / s.zoom;
  if (across <= 0) across = 1;
  const Vec middle =
      s.centre + ((low[0] + high[0]) / 2) * basis.right + ((low[1] + high[1]) / 2) * basis.up;
  const Vec location = middle + (-s.reach) * basis.forward;
  PictureViewText view;
  view.projection =
      projectionOf(true, location, basis.forward, basis.right, basis.up, across, across / s.aspect);
  view.text += "camera {\n\torthographic\n\tlocation " + scenePoint(location) + "\n";
  view.text += "\tdirection " + scenePoint(basis.forward) + "\n";
  view.text += "\tright " + scenePoint(across * basis.right) + "\n";
  view.text += "\tup " + scenePoint((across / s.aspect) * basis.up) + "\n}\n";
  view.width = across;
  view.orthographic = true;
  view.reach = writeLights(view.text, s.corners, location, lightsBeside(basis, s.centre, s.reach));
  return view;
}

// The top view: straight down, without perspective, the rectangle filling the tighter side.
PictureViewText topView(const PictureFrame& frame, const ViewSetting& s) {
  const double margin = frame.ground ? 0 : substrateThickness(frame);
  const double width = frame.xmax - frame.xmin + 2 * margin;
  const double height = frame.ymax - frame.ymin + 2 * margin;
  double across = std::max(width, height * s.aspect) / kPictureFill / s.zoom;
  if (across <= 0) across = 1;
  const Vec location{s.centre.x, s.centre.y, frame.top + s.reach};
  PictureViewText view;
  view.projection = projectionOf(true, location, Vec{0, 0, -1}, Vec{1, 0, 0}, Vec{0, 1, 0}, across,
                                 across / s.aspect);
  view.text += "camera {\n\torthographic\n\tlocation " + scenePoint(location) + "\n";
  view.text += "\tdirection <0,0,1>\n";
  view.text += "\tright <" + sceneReal(across) + ",0,0>\n";
  view.text += "\tup <0," + sceneReal(across / s.aspect) + ",0>\n}\n";
  view.width = across;
  view.orthographic = true;
  const Lights lights{s.centre + s.reach * unit(Vec{-0.6, -0.8, 2}),
                      s.centre + s.reach * unit(Vec{0.7, 0.2, 1.5}),
                      s.centre + s.reach * Vec{0, 0, 1}};
  view.reach = writeLights(view.text, s.corners, location, lights);
  return view;
}

// A view in perspective from the setting's direction, at the least distance that holds the
// frame, centred.
PictureViewText perspectiveView(const ViewSetting& s) {
  const Field field = fieldOf(s.aspect);
  const Camera basis = basisOf(s.azimuth, s.elevation);
  const double distance = fittingDistance(s.corners, s.centre, basis, field);
  const Camera camera = fitted(s.corners, s.centre, basis, field, distance, s.size);
  PictureViewText view;
  view.width = 2 * field.tanX * distance / s.zoom;
  view.projection = projectionOf(false, camera.location, camera.forward, camera.right, camera.up,
                                 2 * field.tanX / s.zoom, 2 * field.tanY / s.zoom);
  view.reach =
      writeCamera(view.text, s.corners, camera, field, s.zoom, s.centre, s.reach + distance);
  return view;
}

// A turntable of `frames` frames: an orbit about the frame's centre, the camera looking at it,
// at one distance that holds the frame in every frame; each frame's camera and lights chosen by
// frame_number, the projection the first frame's.
PictureViewText turntableView(const ViewSetting& s, int frames) {
  const Field field = fieldOf(s.aspect);
  double distance = 0;
  for (int i = 0; i < frames; ++i) {
    distance = std::max(distance,
                        orbitDistance(s.corners, s.centre,
                                      basisOf(s.azimuth + 360.0 * i / frames, s.elevation), field));
  }
  PictureViewText view;
  view.width = 2 * field.tanX * distance / s.zoom;
  view.text += "#switch (frame_number)\n";
  for (int i = 0; i < frames; ++i) {
    Camera camera = basisOf(s.azimuth + 360.0 * i / frames, s.elevation);
    camera.location = s.centre + (-distance) * camera.forward;
    if (i == 0) {
      view.projection = projectionOf(false, camera.location, camera.forward, camera.right,
                                     camera.up, 2 * field.tanX / s.zoom, 2 * field.tanY / s.zoom);
    }
    view.text += "#case (" + std::to_string(i + 1) + ")\n";
    view.reach = std::max(view.reach, writeCamera(view.text, s.corners, camera, field, s.zoom,
                                                  s.centre, s.reach + distance, "\t"));
    view.text += "#break\n";
  }
  view.text += "#end\n";
  return view;
}

// The background, the ambient light and the substrate: a slab of silicon under the layers, a
// little wider than the frame.
void writeGround(std::string& out, const PictureFrame& frame, const std::string& background) {
  out += "background { color " + background + " }\n";
  out += "global_settings { ambient_light rgb <1,1,1> }\n";
  const double thickness = substrateThickness(frame);
  const Box<double> ground = frame.ground
                                 ? *frame.ground
                                 : Box<double>{frame.xmin - thickness, frame.ymin - thickness,
                                               frame.xmax + thickness, frame.ymax + thickness};
  out += "box {" + scenePoint({ground.xmin, ground.ymin, -thickness}) + " " +
         scenePoint({ground.xmax, ground.ymax, std::min(frame.bottom, 0.0)}) +
         " pigment { rgb <0.24,0.25,0.28> } finish { ambient 0.2 diffuse 0.6 } }\n";
}

}  // namespace

std::optional<std::array<double, 2>> PictureProjection::pixel(double x, double y, double h,
                                                              int width, int height) const {
  const Vec d = Vec{x, y, h} - vecOf(location);
  const double depth = dot(d, vecOf(forward));
  double across = dot(d, vecOf(right));
  double upwards = dot(d, vecOf(up));
  if (!orthographic) {
    if (!(depth > 0)) return std::nullopt;
    across /= depth;
    upwards /= depth;
  }
  return std::array<double, 2>{(0.5 + across / spanX) * width, (0.5 - upwards / spanY) * height};
}

double PictureProjection::mostPixelsPerUnit(const PictureFrame& frame, int width) const {
  if (orthographic) return width / spanX;
  double nearest = std::numeric_limits<double>::infinity();
  for (const Vec& corner : cornersOf(frame)) {
    nearest = std::min(nearest, dot(corner - vecOf(location), vecOf(forward)));
  }
  nearest = std::max(nearest, 1e-9 * std::max(1.0, std::fabs(frame.xmax - frame.xmin)));
  return width / spanX / nearest;
}

PictureView::PictureView()
    : azimuth(std::numeric_limits<double>::quiet_NaN()),
      elevation(std::numeric_limits<double>::quiet_NaN()) {}

double defaultAzimuth(ViewKind kind) {
  switch (kind) {
    case ViewKind::Iso:
      return 235;
    case ViewKind::Top:
    case ViewKind::Front:
      return 270;
    case ViewKind::Side:
      return 0;
  }
  return 270;
}

double defaultElevation(ViewKind kind) {
  switch (kind) {
    case ViewKind::Iso:
      return 40;
    case ViewKind::Top:
      return 90;
    case ViewKind::Front:
    case ViewKind::Side:
      return 20;
  }
  return 40;
}

TurnedView turnedIsoView(const PictureFrame& frame, double aspect) {
  const TurnedView corner{defaultAzimuth(ViewKind::Iso), defaultElevation(ViewKind::Iso)};
  const double width = std::max(frame.xmax - frame.xmin, 0.0);
  const double depth = std::max(frame.ymax - frame.ymin, 0.0);
  const double shorter = std::min(width, depth);
  const double longer = std::max(width, depth);
  if (!(longer > 0)) return corner;
  const double ratio = shorter > 0 ? longer / shorter : kLongFrame;
  if (ratio <= kSquareFrame) return corner;
  // From the front (270) x runs across the picture and y away from the camera; from the left
  // (180) the other way round.
  const bool landscape = aspect >= 1;
  const bool acrossIsX = (width >= depth) == landscape;
  const double turn = landscape ? kLandscapeTurn : kPortraitTurn;
  const TurnedView turned{acrossIsX ? 270 - turn : 180 + turn,
                          landscape ? corner.elevation : kPortraitElevation};
  const double t =
      std::min(1.0, std::log(ratio / kSquareFrame) / std::log(kLongFrame / kSquareFrame));
  return {corner.azimuth + t * (turned.azimuth - corner.azimuth),
          corner.elevation + t * (turned.elevation - corner.elevation)};
}

double sectionStretch(const PictureFrame& frame, const PictureView& view) {
  const double azimuth = std::isnan(view.azimuth) ? defaultAzimuth(view.kind) : view.azimuth;
  const double zoom = view.zoom > 0 ? view.zoom : 1;
  const double aspect = view.aspect > 0 ? view.aspect : 1;
  const double stack = frame.top - frame.bottom;
  if (!(stack > 0)) return 1;
  // The face's width across the picture, as the section's camera frames it.
  const Camera basis = basisOf(azimuth, 0);
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (const Vec& corner : cornersOf(frame)) {
    low = std::min(low, dot(corner, basis.right));
    high = std::max(high, dot(corner, basis.right));
  }
  // While the width fills the picture, the picture's height in the scene's units is fixed.
  const double pictureHeight = (high - low) / kPictureFill / zoom / aspect;
  const double needed = kSectionStack * pictureHeight / stack;
  if (!(needed > 1) || !std::isfinite(needed)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(needed)));
  for (const double step : {1.0, 1.2, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0}) {
    if (step * power >= needed * (1 - 1e-12)) return step * power;
  }
  return 10 * power;
}

PictureViewText pictureViewText(const PictureFrame& frame, const PictureView& view) {
  const ViewSetting setting = viewSettingOf(frame, view);
  PictureViewText text;
  if (view.section) {
    text = sectionView(setting);
  } else if (view.kind == ViewKind::Top && view.turntableFrames == 0) {
    text = topView(frame, setting);
  } else if (view.turntableFrames == 0) {
    text = perspectiveView(setting);
  } else {
    text = turntableView(setting, view.turntableFrames);
  }
  writeGround(text.text, frame, view.background);
  return text;
}
