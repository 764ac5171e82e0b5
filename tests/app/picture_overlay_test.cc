// Tests of where the legend goes over a picture: the top left corner unless the layout lies
// under it there and another corner, clear of the title, has less of it.
#include "app/picture_overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "app/png_file.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 180;

// A block of the layout, from (x0, y0) up to (x1, y1), in its colour or in another.
struct Block {
  std::uint32_t x0, y0, x1, y1;
  bool other = false;
};

constexpr std::uint8_t kBackground[] = {89, 93, 105};
constexpr std::uint8_t kLayout[] = {40, 200, 60};
constexpr std::uint8_t kOther[] = {200, 180, 60};

// A picture of the background's colour with the layout's blocks on it.
PngPicture pictureWith(std::initializer_list<Block> blocks) {
  PngPicture picture{kWidth, kHeight, 3, 8, {}};
  picture.pixels.resize(picture.rowBytes() * kHeight);
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      std::uint8_t* p = picture.row(y).data() + 3 * std::size_t{x};
      const std::uint8_t* colour = kBackground;
      for (const Block& b : blocks) {
        if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1) colour = b.other ? kOther : kLayout;
      }
      std::copy(colour, colour + 3, p);
    }
  }
  return picture;
}

// The centre of the pixels of pure red (the legend's one swatch), or none.
std::optional<std::pair<double, double>> swatchCentre(const PngPicture& picture) {
  double sx = 0, sy = 0, n = 0;
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.row(y).data() + 3 * std::size_t{x};
      if (p[0] == 255 && p[1] == 0 && p[2] == 0) {
        sx += x;
        sy += y;
        ++n;
      }
    }
  }
  if (n == 0) return std::nullopt;
  return std::pair{sx / n, sy / n};
}

}  // namespace

TEST(PictureOverlayTest, TheLegendGoesWhereLessOfTheLayoutLiesUnderIt) {
  struct Case {
    const char* what;
    PngPicture picture;
    std::string title;
    Corner corner;
  };
  const std::string wide(40, 'W');
  const Case cases[] = {
      {"an empty picture", pictureWith({}), "", Corner::TopLeft},
      {"the top left corner free", pictureWith({{120, 40, 320, 180}}), "", Corner::TopLeft},
      {"the layout at the top left", pictureWith({{0, 0, 160, 90}}), "", Corner::TopRight},
      {"the layout along the top", pictureWith({{0, 0, 320, 60}}), "", Corner::BottomRight},
      {"along the left, the top right under the title", pictureWith({{0, 0, 100, 180}}), wide,
       Corner::BottomRight},
      {"as much under every corner", pictureWith({{4, 4, 316, 176}}), "", Corner::TopLeft},
      // The edge: 38 % of the other colour, 36 % background, 26 % the layout's; the other
      // colour's top right corner is not taken for free.
      {"no colour on most of the edge", pictureWith({{0, 0, 40, 180}, {40, 0, 320, 100, true}}), "",
       Corner::TopLeft},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.path("p.png");
    ASSERT_FALSE(writePng(path, c.picture));
    PictureOverlay overlay;
    overlay.legend = {{"red", 1, 0, 0}};
    overlay.title = c.title;
    Corner corner = Corner::TopLeft;
    ASSERT_FALSE(drawOverlay(path, overlay, &corner));
    EXPECT_EQ(corner, c.corner);
    const PngRead read = readPng(path);
    ASSERT_TRUE(read.ok()) << read.error;
    const std::optional<std::pair<double, double>> swatch = swatchCentre(read.picture);
    ASSERT_TRUE(swatch);
    const bool right = c.corner == Corner::TopRight || c.corner == Corner::BottomRight;
    const bool bottom = c.corner == Corner::BottomRight || c.corner == Corner::BottomLeft;
    EXPECT_EQ(swatch->first > kWidth / 2.0, right);
    EXPECT_EQ(swatch->second > kHeight / 2.0, bottom);
  }

  // A corner given is kept (a turntable's frames after its first).
  const std::string path = dir.path("given.png");
  ASSERT_FALSE(writePng(path, pictureWith({})));
  PictureOverlay overlay;
  overlay.legend = {{"red", 1, 0, 0}};
  overlay.legendCorner = Corner::BottomLeft;
  ASSERT_FALSE(drawOverlay(path, overlay));
  const PngRead read = readPng(path);
  ASSERT_TRUE(read.ok()) << read.error;
  const std::optional<std::pair<double, double>> swatch = swatchCentre(read.picture);
  ASSERT_TRUE(swatch);
  EXPECT_LT(swatch->first, kWidth / 2.0);
  EXPECT_GT(swatch->second, kHeight / 2.0);
  releaseOverlayFonts();
}
