// The labels a picture draws: large enough to read, inside the picture, not on one another
// (the larger kept, then the higher layer's), placed through references and arrays, and only
// those of a window.
#include "scene/label_choice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class LabelChoiceTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::optional<std::string> path = findLabelFont(std::nullopt);
    if (!path) GTEST_SKIP() << "POV-Ray's crystal.ttf is not installed";
    font_ = LabelFont::open(*path);
    ASSERT_NE(font_, nullptr);
  }

  // A label of `cell` on the low or the high layer.
  static void label(Cell& cell, float x, float y, std::string_view text, float mag,
                    bool high = false) {
    static const std::string low = "li1_label";
    static const std::string top = "met1_label";
    cell.addText({.x = x,
                  .y = y,
                  .height = high ? 2.0f : 1.0f,
                  .mag = mag,
                  .vJustify = 1,
                  .hJustify = 1,
                  .layerName = high ? &top : &low});
    cell.setTextString(text);
  }

  // A picture of 1000 x 1000 pixels from straight above the square 0..100 (some 8.6 pixels a
  // user unit).
  ReadableLabels choose(const Cell& top, const std::optional<Box<double>>& window = std::nullopt) {
    LabelStrings strings(*font_);
    for (int i = 0; i < library_.count(); ++i) strings.addTexts(library_.cellAt(i)->texts());
    PictureFrame frame;
    frame.xmax = 100;
    frame.ymax = 100;
    PictureView view;
    view.kind = ViewKind::Top;
    view.aspect = 1;
    const PictureViewText text = pictureViewText(frame, view);
    ReadableLabels choice =
        chooseReadableLabels(top, library_, strings, text.projection, 1000, 1000, window);
    EXPECT_EQ(choice.drawn.size() + choice.tooSmall + choice.overlapping + choice.outside +
                  choice.tooMany,
              choice.total);
    return choice;
  }

  CellLibrary library_;
  std::unique_ptr<LabelFont> font_;
};

TEST_F(LabelChoiceTest, SmallLabelsAreLeftOutAndOfOverlappingOnesTheLargerThenTheHigherStays) {
  Cell& top = library_.addCell("top");
  label(top, 20, 20, "VPWR", 2);
  label(top, 20, 20, "VGND", 3);     // larger: kept over VPWR
  label(top, 60, 20, "A", 2);        //
  label(top, 60, 20, "B", 2, true);  // the same size, higher: kept over A
  label(top, 80, 80, "tiny", 0.5);   // about 4 pixels
  label(top, 108, 50, "edge", 2);    // half outside the picture (0..100 and a margin)
  label(top, 40, 70, "   ", 2);      // no ink: not a label
  label(top, 20, 70, "zero", 0);     // no size: not a label
  const ReadableLabels choice = choose(top);
  EXPECT_EQ(choice.total, 6u);
  ASSERT_EQ(choice.drawn.size(), 2u);
  EXPECT_EQ(choice.drawn[0].text, "VGND");
  EXPECT_EQ(choice.drawn[1].text, "B");
  EXPECT_EQ(choice.overlapping, 2u);
  EXPECT_EQ(choice.tooSmall, 1u);
  EXPECT_EQ(choice.outside, 1u);
}

// Through a mirrored, turned and magnified reference and an array, each placed label is drawn
// where the placements put it, with their magnification, mirror and turn.
TEST_F(LabelChoiceTest, PlacedLabelsCarryTheirPlacement) {
  Cell& pin = library_.addCell("pin");
  label(pin, 1, 0, "Q", 1);
  Cell& top = library_.addCell("top");
  top.addRef({.x = 50, .y = 50, .mag = 3, .cellName = &pin.name(), .reflected = 1});
  top.setRefRotation(0, -90, 0);
  top.addArray({.x = 10,
                .y = 10,
                .colX = 40,
                .colY = 10,
                .rowX = 10,
                .rowY = 20,
                .mag = 2,
                .columns = 3,
                .rows = 1,
                .cellName = &pin.name()});
  const ReadableLabels choice = choose(top);
  EXPECT_EQ(choice.total, 4u);
  ASSERT_EQ(choice.drawn.size(), 4u);
  const TextLabel& turned = choice.drawn[0];
  EXPECT_FLOAT_EQ(turned.mag, 3);
  EXPECT_EQ(turned.reflected, 1);
  EXPECT_NEAR(turned.rotation.y, -90, 1e-4);
  EXPECT_NEAR(turned.x, 50, 1e-4);  // (1, 0) mirrored, tripled and turned a quarter: (0, 3)
  EXPECT_NEAR(turned.y, 53, 1e-4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(choice.drawn[static_cast<std::size_t>(i) + 1].x, 12 + 10 * i, 1e-4);
    EXPECT_FLOAT_EQ(choice.drawn[static_cast<std::size_t>(i) + 1].mag, 2);
  }
}

// A hundred thousand labels on one point draw one; arrays of labels too small to read are
// counted without a look at each.
TEST_F(LabelChoiceTest, ManyLabelsOnOnePointDrawOne) {
  Cell& top = library_.addCell("top");
  for (int i = 0; i < 100000; ++i) label(top, 50, 50, "net" + std::to_string(i % 97), 2);
  Cell& bit = library_.addCell("bit");
  label(bit, 0, 0, "BL", 0.01f);
  top.addArray({.x = 0,
                .y = 0,
                .colX = 100,
                .rowY = 100,
                .columns = 10000,
                .rows = 10000,
                .cellName = &bit.name()});
  const ReadableLabels choice = choose(top);
  EXPECT_EQ(choice.total, 100000u + 100000000u);
  EXPECT_EQ(choice.drawn.size(), 1u);
  EXPECT_EQ(choice.drawn[0].text, "net0");
  EXPECT_EQ(choice.overlapping, 99999u);
  EXPECT_EQ(choice.tooSmall, 100000000u);
}

// A routed block's pins and nets: names of 4 to 30 characters at random places, sizes and
// quarter turns, overprinting one another. No two labels drawn overlap in the picture (their
// boxes measured again here, from the picture's own projection), and from straight above as
// from an angle none is smaller than 8 pixels.
TEST_F(LabelChoiceTest, NetLabelsDrawnNeverOverlap) {
  Cell& top = library_.addCell("top");
  std::uint32_t seed = 12345;
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int i = 0; i < 3000; ++i) {
    std::string name;
    const std::uint32_t length = 4 + next(27);
    for (std::uint32_t k = 0; k < length; ++k)
      name += "abcdefghijklmnopqrstuvwxyz_[]0123456789"[next(39)];
    label(top, static_cast<float>(next(100)), static_cast<float>(next(100)), name,
          0.5f + static_cast<float>(next(40)) / 10, next(2) == 1);
    if (next(4) == 0) top.setTextRotation(0, -90, 0);
  }
  LabelStrings strings(*font_);
  strings.addTexts(top.texts());
  PictureFrame frame;
  frame.xmax = 100;
  frame.ymax = 100;
  for (const ViewKind kind : {ViewKind::Top, ViewKind::Iso}) {
    PictureView view;
    view.kind = kind;
    view.aspect = 16.0 / 9;
    const PictureProjection projection = pictureViewText(frame, view).projection;
    const ReadableLabels choice =
        chooseReadableLabels(top, library_, strings, projection, 1920, 1080);
    EXPECT_EQ(choice.total, 3000u);
    EXPECT_GT(choice.drawn.size(), 20u);
    EXPECT_GT(choice.overlapping, 1000u);
    std::vector<Box<double>> boxes;
    for (const TextLabel& label : choice.drawn) {
      const LabelString& string = strings.strings().at(*strings.find(*label.text));
      const std::optional<LabelInstance> placed = placeLabel(label, string, 1e300);
      ASSERT_TRUE(placed);
      std::optional<Box<double>> box;
      for (const double u : {string.left, string.right}) {
        for (const double v : {string.bottom, string.top}) {
          const LabelPoint q = placed->place({u, v});
          const auto at = projection.pixel(q.x, q.y, label.height, 1920, 1080);
          ASSERT_TRUE(at);
          widen(box, (*at)[0], (*at)[1]);
        }
      }
      EXPECT_TRUE((Box<double>{0, 0, 1920, 1080}.contains(*box)));
      for (const Box<double>& other : boxes) {
        EXPECT_FALSE(box->xmin < other.xmax && other.xmin < box->xmax && box->ymin < other.ymax &&
                     other.ymin < box->ymax)
            << *label.text;
      }
      boxes.push_back(*box);
    }
  }
}

TEST_F(LabelChoiceTest, AWindowCountsAndDrawsOnlyItsOwnLabels) {
  Cell& pin = library_.addCell("pin");
  label(pin, 0, 0, "A", 2);
  label(pin, 0, 0, "small", 0.1f);
  Cell& top = library_.addCell("top");
  for (int i = 0; i < 5; ++i)
    top.addRef({.x = 10.0f + 20.0f * static_cast<float>(i), .y = 50, .cellName = &pin.name()});
  const ReadableLabels choice = choose(top, Box<double>{0, 0, 45, 100});
  EXPECT_EQ(choice.total, 4u);
  EXPECT_EQ(choice.drawn.size(), 2u);
  EXPECT_EQ(choice.tooSmall, 2u);
}

// A structure placed within what it places (a broken stream) is followed only as deep as the
// library is, so the walk ends and each pass of the cycle counts its labels.
TEST_F(LabelChoiceTest, ACycleOfPlacementsEnds) {
  Cell& a = library_.addCell("a");
  Cell& b = library_.addCell("b");
  label(a, 20, 20, "A", 2);
  label(b, 60, 60, "B", 2);
  a.addRef({.cellName = &b.name()});
  b.addRef({.cellName = &a.name()});
  const ReadableLabels choice = choose(a);
  EXPECT_GE(choice.total, 2u);
  EXPECT_LE(choice.total, 6u);
  ASSERT_EQ(choice.drawn.size(), 2u);
  EXPECT_NE(choice.drawn[0].text, choice.drawn[1].text);
}

}  // namespace
