// Fitting a camera to a box of the layout, and writing it with its lights as scene text.
#include "scene/picture_view.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <vector>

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

// A point in scene coordinates, where the height runs along -z.
std::string scenePoint(Vec v) {
  char text[96];
  std::snprintf(text, sizeof text, "<%.6g,%.6g,%.6g>", v.x, v.y, v.h == 0 ? 0.0 : -v.h);
  return text;
}

double radians(double degrees) {
  return degrees * std::numbers::pi / 180;
}

// The substrate's thickness below the layers and its margin around the frame's rectangle.
double substrateThickness(const PictureFrame& f) {
  return 0.02 * std::max({f.xmax - f.xmin, f.ymax - f.ymin, f.top - f.bottom, 1e-3});
}

std::array<Vec, 8> cornersOf(const PictureFrame& f) {
  const double low = std::min(f.bottom, -substrateThickness(f));
  std::array<Vec, 8> corners;
  int n = 0;
  for (double x : {f.xmin, f.xmax}) {
    for (double y : {f.ymin, f.ymax}) {
      for (double h : {low, f.top}) corners[n++] = {x, y, h};
    }
  }
  return corners;
}

// The half-angles' tangents of the field: 20 degrees on the picture's narrower side.
struct Field {
  double tanX;
  double tanY;
};
Field fieldOf(double aspect) {
  const double narrow = std::tan(radians(20));
  return aspect >= 1 ? Field{narrow * aspect, narrow} : Field{narrow, narrow / aspect};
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

// The camera's distance and place for one direction: every corner within kPictureFill of
// the field, centred on both axes.
Camera fitted(const std::array<Vec, 8>& corners, Vec centre, Camera camera, Field field,
              double distance) {
  const AxisFit x =
      fitAxis(corners, centre, camera.right, camera.forward, kPictureFill * field.tanX);
  const AxisFit y = fitAxis(corners, centre, camera.up, camera.forward, kPictureFill * field.tanY);
  camera.location =
      centre + x.shift * camera.right + y.shift * camera.up + (-distance) * camera.forward;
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

void append(std::string& out, const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  out += text;
}

// The camera and its lights: a key light above and to the left of the camera, a fainter one
// from the right, and one high above the layout.
void writeCamera(std::string& out, const Camera& camera, Field field, double zoom, Vec centre,
                 double reach, const std::string& indent) {
  out += indent + "camera {\n";
  out += indent + "\tlocation " + scenePoint(camera.location) + "\n";
  out += indent + "\tdirection " + scenePoint(zoom * camera.forward) + "\n";
  out += indent + "\tright " + scenePoint((2 * field.tanX) * camera.right) + "\n";
  out += indent + "\tup " + scenePoint((2 * field.tanY) * camera.up) + "\n";
  out += indent + "}\n";
  const Vec back = -1 * camera.forward;
  const Vec key = centre + reach * unit(back + (-0.8) * camera.right + Vec{0, 0, 1.2});
  const Vec fill = centre + reach * unit(back + 0.9 * camera.right + Vec{0, 0, 0.4});
  const Vec high = centre + reach * Vec{0, 0, 1};
  out += indent + "light_source {" + scenePoint(key) + " color rgb <0.85,0.83,0.8> }\n";
  out += indent + "light_source {" + scenePoint(fill) + " color rgb 0.3 shadowless }\n";
  out += indent + "light_source {" + scenePoint(high) + " color rgb 0.2 shadowless }\n";
}

}  // namespace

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

std::string pictureViewText(const PictureFrame& frame, const PictureView& view) {
  const double azimuth = std::isnan(view.azimuth) ? defaultAzimuth(view.kind) : view.azimuth;
  const double elevation =
      std::isnan(view.elevation) ? defaultElevation(view.kind) : view.elevation;
  const double zoom = view.zoom > 0 ? view.zoom : 1;
  const double aspect = view.aspect > 0 ? view.aspect : 1;
  const std::array<Vec, 8> corners = cornersOf(frame);
  const Vec centre{(frame.xmin + frame.xmax) / 2, (frame.ymin + frame.ymax) / 2,
                   (frame.bottom + frame.top) / 2};
  const double size =
      std::max({frame.xmax - frame.xmin, frame.ymax - frame.ymin, frame.top - frame.bottom, 1e-3});
  const double reach = 4 * size;
  std::string out;

  if (view.kind == ViewKind::Top && view.turntableFrames == 0) {
    // Straight down, without perspective: the rectangle fills the tighter side.
    const double width = frame.xmax - frame.xmin;
    const double height = frame.ymax - frame.ymin;
    double across = std::max(width, height * aspect) / kPictureFill / zoom;
    if (across <= 0) across = 1;
    const Vec location{centre.x, centre.y, frame.top + reach};
    out += "camera {\n\torthographic\n\tlocation " + scenePoint(location) + "\n";
    out += "\tdirection <0,0,1>\n";
    append(out, "\tright <%.6g,0,0>\n", across);
    append(out, "\tup <0,%.6g,0>\n}\n", across / aspect);
    Camera above;
    above.forward = {0, 0, -1};
    above.right = {1, 0, 0};
    above.up = {0, 1, 0};
    const Vec key = centre + reach * unit(Vec{-0.6, -0.8, 2});
    const Vec fill = centre + reach * unit(Vec{0.7, 0.2, 1.5});
    out += "light_source {" + scenePoint(key) + " color rgb <0.85,0.83,0.8> }\n";
    out += "light_source {" + scenePoint(fill) + " color rgb 0.3 shadowless }\n";
    out += "light_source {" + scenePoint(centre + reach * Vec{0, 0, 1}) +
           " color rgb 0.2 shadowless }\n";
  } else {
    const Field field = fieldOf(aspect);
    const int frames = std::max(view.turntableFrames, 1);
    // One distance for every frame, so that the orbit keeps its radius.
    double distance = 0;
    std::vector<Camera> cameras;
    for (int i = 0; i < frames; ++i) {
      const Camera basis = basisOf(azimuth + 360.0 * i / frames, elevation);
      distance = std::max(distance, fittingDistance(corners, centre, basis, field));
      cameras.push_back(basis);
    }
    if (view.turntableFrames == 0) {
      writeCamera(out, fitted(corners, centre, cameras.front(), field, distance), field, zoom,
                  centre, reach + distance, "");
    } else {
      out += "#switch (frame_number)\n";
      for (int i = 0; i < frames; ++i) {
        out += "#case (" + std::to_string(i + 1) + ")\n";
        writeCamera(out, fitted(corners, centre, cameras[i], field, distance), field, zoom, centre,
                    reach + distance, "\t");
        out += "#break\n";
      }
      out += "#end\n";
    }
  }

  out += "background { color " + view.background + " }\n";
  out += "global_settings { ambient_light rgb <1,1,1> }\n";
  // The substrate: a slab of silicon under the layers, a little wider than the frame.
  const double thickness = substrateThickness(frame);
  const double margin = thickness;
  out += "box {" + scenePoint({frame.xmin - margin, frame.ymin - margin, -thickness}) + " " +
         scenePoint({frame.xmax + margin, frame.ymax + margin, std::min(frame.bottom, 0.0)}) +
         " pigment { rgb <0.24,0.25,0.28> } finish { ambient 0.2 diffuse 0.6 } }\n";
  return out;
}
