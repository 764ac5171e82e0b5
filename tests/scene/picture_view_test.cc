// Tests of the picture's camera: the frame fitted to the picture, centred, at every aspect.
#include "scene/picture_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

struct V {
  double x = 0, y = 0, z = 0;
};
V minus(V a, V b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double dot(V a, V b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The vector after `key` ("\tlocation <") in the first camera of `text`.
V vectorAfter(const std::string& text, const std::string& key) {
  const std::size_t at = text.find(key);
  EXPECT_NE(at, std::string::npos) << key;
  V v;
  if (at == std::string::npos) return v;
  EXPECT_EQ(std::sscanf(text.c_str() + at + key.size(), "<%lf,%lf,%lf>", &v.x, &v.y, &v.z), 3)
      << key;
  return v;
}

// Where the corners of a frame land on the picture, from -0.5 to 0.5 on both axes, as POV-Ray
// projects them through the camera's location, direction, right and up.
struct Spread {
  double left = 1, right = -1, bottom = 1, top = -1;
};
Spread spreadOf(const std::string& text, const PictureFrame& f, double substrate) {
  const V location = vectorAfter(text, "\tlocation ");
  const V direction = vectorAfter(text, "\tdirection ");
  const V right = vectorAfter(text, "\tright ");
  const V up = vectorAfter(text, "\tup ");
  const bool orthographic = text.find("orthographic") != std::string::npos;
  Spread s;
  for (double x : {f.xmin - substrate, f.xmax + substrate}) {
    for (double y : {f.ymin - substrate, f.ymax + substrate}) {
      for (double h : {-substrate, f.top}) {
        const V v = minus(V{x, y, -h}, location);
        const double depth = orthographic ? 1 : dot(v, direction) / dot(direction, direction);
        EXPECT_GT(depth, 0);
        const double u = dot(v, right) / dot(right, right) / depth;
        const double w = dot(v, up) / dot(up, up) / depth;
        s.left = std::min(s.left, u);
        s.right = std::max(s.right, u);
        s.bottom = std::min(s.bottom, w);
        s.top = std::max(s.top, w);
      }
    }
  }
  return s;
}

}  // namespace

TEST(PictureViewTest, EveryViewFitsTheFrameCentredAtEveryAspect) {
  // A block much wider than deep (as a 1922 x 144 um one), a square one and a tall IO cell.
  const PictureFrame frames[] = {{{{0, 0, 1922, 144}, 0, 12}, {}},
                                 {{{-50, -50, 50, 50}, 0, 12}, {}},
                                 {{{10, -40, 85, 310}, 0, 12}, {}}};
  const double half = kPictureFill / 2;
  for (const PictureFrame& frame : frames) {
    const double substrate =
        0.02 * std::max({frame.xmax - frame.xmin, frame.ymax - frame.ymin, frame.top});
    for (ViewKind kind : {ViewKind::Iso, ViewKind::Top, ViewKind::Front, ViewKind::Side}) {
      for (double aspect : {1.0 / 3, 0.5, 1.0, 16.0 / 9, 3.0}) {
        SCOPED_TRACE(std::to_string(frame.xmax - frame.xmin) + " wide, view " +
                     std::to_string(static_cast<int>(kind)) + ", aspect " + std::to_string(aspect));
        PictureView view;
        view.kind = kind;
        view.aspect = aspect;
        const Spread s = spreadOf(pictureViewText(frame, view).text, frame, substrate);
        // Within the fill on both axes, filling it on one, and centred.
        EXPECT_LE(std::max({-s.left, s.right, -s.bottom, s.top}), half + 1e-6);
        EXPECT_NEAR(std::max(s.right - s.left, s.top - s.bottom), 2 * half, 1e-5);
        EXPECT_NEAR(s.left + s.right, 0, 1e-5);
        EXPECT_NEAR(s.bottom + s.top, 0, 1e-5);
      }
    }
  }
}

TEST(PictureViewTest, ZoomNarrowsTheFieldAndATurntableHasOneCameraPerFrame) {
  const PictureFrame frame{{{0, 0, 100, 60}, 0, 10}, {}};
  PictureView view;
  view.aspect = 4.0 / 3;
  view.zoom = 2;
  const Spread zoomed = spreadOf(pictureViewText(frame, view).text, frame, 2);
  EXPECT_NEAR(std::max(zoomed.right - zoomed.left, zoomed.top - zoomed.bottom), 2 * kPictureFill,
              1e-6);

  view.zoom = 1;
  view.turntableFrames = 12;
  const std::string text = pictureViewText(frame, view).text;
  EXPECT_NE(text.find("#switch (frame_number)\n#case (1)\n"), std::string::npos);
  EXPECT_NE(text.find("#case (12)\n"), std::string::npos);
  EXPECT_EQ(text.find("#case (13)"), std::string::npos);
  // Every frame's camera stands at the same height and distance from the frame's axis.
  double firstRadius = -1;
  double firstHeight = 0;
  std::size_t at = 0;
  for (int frameNumber = 1; frameNumber <= 12; ++frameNumber) {
    at = text.find("\tlocation <", at + 1);
    ASSERT_NE(at, std::string::npos);
    const V location = vectorAfter(text.substr(at), "\tlocation ");
    const double radius = std::hypot(location.x - 50, location.y - 30);
    if (firstRadius < 0) {
      firstRadius = radius;
      firstHeight = location.z;
    }
    EXPECT_NEAR(radius, firstRadius, firstRadius * 0.05);
    EXPECT_NEAR(location.z, firstHeight, 1e-6);
  }
}

TEST(PictureViewTest, TheBackgroundAndTheSubstrateOfAWindow) {
  PictureFrame frame{{{10, 10, 20, 20}, 0, 5}, Box<double>{-1, -2, 101, 52}};
  PictureView view;
  view.background = "rgb <1,1,1>";
  const std::string text = pictureViewText(frame, view).text;
  EXPECT_NE(text.find("background { color rgb <1,1,1> }\n"), std::string::npos);
  EXPECT_NE(text.find("box {<-1,-2,0.2> <101,52,0>"), std::string::npos) << text;
}

// The iso view turns to a long frame: its long side across a landscape picture, away from the
// camera in a portrait one, always from the front left; a square frame keeps the corner.
TEST(PictureViewTest, TheIsoViewTurnsToALongFrame) {
  struct Case {
    double width, depth, aspect, azimuth, elevation;
  };
  const Case cases[] = {
      {10, 10, 16.0 / 9, 235, 40}, {10, 7, 16.0 / 9, 235, 40},  {10, 7, 1.0 / 3, 235, 40},
      {35, 1, 16.0 / 9, 252, 40},  {1, 35, 16.0 / 9, 198, 40},  {35, 1, 1.0 / 3, 186, 60},
      {1, 35, 1.0 / 3, 264, 60},   {25, 10, 16.0 / 9, 252, 40}, {10, 0, 16.0 / 9, 252, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.depth));
    PictureFrame frame;
    frame.xmin = 100;
    frame.xmax = 100 + c.width;
    frame.ymax = c.depth;
    const TurnedView view = turnedIsoView(frame, c.aspect);
    EXPECT_DOUBLE_EQ(view.azimuth, c.azimuth);
    EXPECT_DOUBLE_EQ(view.elevation, c.elevation);
  }
  // Between the two, the turn grows with the length.
  PictureFrame frame;
  frame.xmax = 2;
  frame.ymax = 1;
  const double half = turnedIsoView(frame, 16.0 / 9).azimuth;
  EXPECT_GT(half, 235);
  EXPECT_LT(half, 252);
}

// A cut's heights are stretched by the least round factor that makes the stack fill a fifth
// of the picture's height, and not at all when it does at true height.
TEST(PictureViewTest, ACutsStretchIsRoundAndFillsAFifth) {
  PictureView view;
  view.section = true;
  view.azimuth = 90;  // the face spans x
  view.aspect = 16.0 / 9;
  PictureFrame frame;
  frame.xmax = 100;
  frame.ymax = 30;
  frame.top = 1;
  frame.ground = PlacedBox{0, 100, 0, 30, 0, 0};
  // The picture is 100 / 0.9 / (16 / 9) = 62.5 high; a fifth is 12.5.
  EXPECT_DOUBLE_EQ(sectionStretch(frame, view), 15);
  frame.top = 0.5;
  EXPECT_DOUBLE_EQ(sectionStretch(frame, view), 25);
  frame.top = 13;
  EXPECT_DOUBLE_EQ(sectionStretch(frame, view), 1);
  view.azimuth = 0;  // the face spans y: 30 wide, a picture 18.75 high
  frame.top = 1;
  EXPECT_DOUBLE_EQ(sectionStretch(frame, view), 4);
}
