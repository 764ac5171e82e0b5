// The glyphs of the scene's font as triangulated polygons, and labels laid out and placed with
// them: POV-Ray's advances and missing glyphs, GDS2's justification about the anchor, and
// strings of any bytes.
#include "scene/label_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "geometry/convexity.h"

namespace {

class LabelMeshTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::optional<std::string> path = findLabelFont(std::nullopt);
    if (!path) GTEST_SKIP() << "POV-Ray's crystal.ttf is not installed";
    font_ = LabelFont::open(*path);
    ASSERT_NE(font_, nullptr) << *path;
  }

  // A label's outline as placed, in user units.
  struct Placed {
    std::vector<LabelPoint> points;
    std::size_t triangles = 0;
    std::size_t leftOut = 0;
    bool empty() const { return points.empty(); }
  };

  // One label of `text` on one layer at (1, 2) user units.
  Placed meshOf(std::string_view text, float mag = 1, int h = 0, int v = 2, float angle = 0,
                bool mirrored = false) {
    Cell cell("c");
    cell.addText({.x = 1,
                  .y = 2,
                  .height = 3,
                  .mag = mag,
                  .vJustify = v,
                  .hJustify = h,
                  .layerName = &layer_,
                  .reflected = mirrored ? 1 : 0});
    cell.setTextString(text);
    if (angle != 0) cell.setTextRotation(0, -angle, 0);
    LabelStrings strings(*font_);
    strings.addTexts(cell.texts());
    const LabelInstances labels = labelInstancesOf(cell, strings);
    Placed placed;
    placed.leftOut = labels.leftOut;
    for (const LabelInstance& label : labels.instances) {
      const LabelString& string = strings.strings().at(label.string);
      for (const LabelPoint& p : string.points) placed.points.push_back(label.place(p));
      placed.triangles += string.triangles.size();
    }
    return placed;
  }

  struct Box {
    double left, bottom, right, top;
  };
  static Box boxOf(const Placed& mesh) {
    Box box{1e300, 1e300, -1e300, -1e300};
    for (const LabelPoint& p : mesh.points) {
      box = {std::min(box.left, p.x), std::min(box.bottom, p.y), std::max(box.right, p.x),
             std::max(box.top, p.y)};
    }
    return box;
  }

  const std::string layer_ = "met1_label";
  std::unique_ptr<LabelFont> font_;
};

// Twice the area of a glyph polygon's rings (outer less holes), and of its triangles.
Wide ringArea(const PolygonView& polygon) {
  Wide total = 0;
  for (std::size_t r = 0; r < polygon.ringCount(); ++r) {
    const auto ring = polygon.ring(r);
    for (std::size_t i = 0; i < ring.size(); ++i) {
      total += turnOf(0, 0, ring[i].x, ring[i].y, ring[(i + 1) % ring.size()].x,
                      ring[(i + 1) % ring.size()].y);
    }
  }
  return total;
}

TEST_F(LabelMeshTest, GlyphsAreCoveredByTheirTrianglesHolesIncluded) {
  for (const char c : std::string("AB8gO%@iI_")) {
    SCOPED_TRACE(std::string(1, c));
    const GlyphShape& glyph = font_->glyph(static_cast<unsigned char>(c));
    ASSERT_TRUE(glyph.hasInk());
    EXPECT_EQ(glyph.untriangulated, 0u);
    std::size_t rings = 0;
    for (std::size_t p = 0; p < glyph.outline.polygonCount(); ++p) {
      const PolygonView polygon = glyph.outline.polygon(p);
      rings += polygon.ringCount();
      EXPECT_GT(ringArea(polygon), 0) << "outer rings counter-clockwise, larger than holes";
      Wide covered = 0;
      for (std::size_t t = glyph.firstTriangle[p]; t < glyph.firstTriangle[p + 1]; ++t) {
        const Triangle& tri = glyph.triangles[t];
        const Wide turn =
            turnOf(polygon.points[tri[0]].x, polygon.points[tri[0]].y, polygon.points[tri[1]].x,
                   polygon.points[tri[1]].y, polygon.points[tri[2]].x, polygon.points[tri[2]].y);
        covered += turn < 0 ? -turn : turn;
      }
      EXPECT_EQ(covered, ringArea(polygon));
    }
    const std::string_view name(&c, 1);
    EXPECT_GE(rings, name.find_first_of("B8%") == 0   ? 3u
                     : name.find_first_of("AOg") == 0 ? 2u
                                                      : 1u)
        << "its holes";
    EXPECT_GE(glyph.outline.polygonCount(), name.find_first_of("i%") == 0 ? 2u : 1u);
  }
  // Made once: the same glyph whichever byte asks for it.
  EXPECT_EQ(&font_->font().glyph(font_->glyphIndex('A')), &font_->glyph('A'));
  EXPECT_EQ(GlyphFont::open("/nonexistent/font.ttf"), nullptr);
  EXPECT_EQ(LabelFont::open(std::string(LAYRENDER_SOURCE_DIR) + "/README.md"), nullptr);
}

// crystal.ttf as POV-Ray measures it: every glyph 1065/2048 em apart, missing characters as
// the font's box of 1536/2048, bytes above 127 as spaces, a NUL ending the string.
TEST_F(LabelMeshTest, LayoutFollowsPovraysAdvancesAndGlyphs) {
  const auto width = [&](std::string_view text) {
    const Box box = boxOf(meshOf(text));
    return box.right - box.left;
  };
  const double advance = 1065.0 / 2048;
  const double letter = width("I");
  EXPECT_NEAR(letter, 531.0 / 2048, 1e-3);
  EXPECT_NEAR(width("II"), advance + letter, 1e-3);
  EXPECT_NEAR(width("I I"), 2 * advance + letter, 1e-3);
  EXPECT_NEAR(width("I\xffI"), 2 * advance + letter, 1e-3);
  EXPECT_NEAR(width("I\x7fI"), width("I\x01I"), 1e-9);  // the missing glyph
  EXPECT_GT(width("I\x7fI"), 2 * advance + letter);
  EXPECT_NEAR(width("I\bI"), advance + letter, 1e-3);  // a glyph of no advance
  const Placed cut = meshOf(std::string("IA\0IIII", 7));
  EXPECT_NEAR(boxOf(cut).right - boxOf(cut).left, width("IA"), 1e-12);
  EXPECT_TRUE(meshOf("").empty());
  EXPECT_TRUE(meshOf("   \xa0\t").empty());
  EXPECT_TRUE(meshOf(std::string("\0AB", 3)).empty());
  // Every byte value, and a label of thousands of characters.
  std::string every;
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  const Placed all = meshOf(every);
  EXPECT_GT(all.triangles, 1000u);
  std::string many = "I";
  for (int i = 0; i < 4998; ++i) many += static_cast<char>('A' + i % 26);
  EXPECT_NEAR(width(many + "I"), 4999 * advance + letter, 1e-3);
}

// A font with kerning: POV-Ray's text "AV" of timrom.ttf reaches 1.278 em, the V drawn 0.187 em
// closer than its advance puts it ("AA": 1.486).
TEST_F(LabelMeshTest, KerningAsPovrayAppliesIt) {
  const std::optional<std::string> path = findLabelFont(std::string("timrom.ttf"));
  if (!path) GTEST_SKIP() << "POV-Ray's timrom.ttf is not installed";
  font_ = LabelFont::open(*path);
  ASSERT_NE(font_, nullptr);
  const auto width = [&](std::string_view text) {
    const Box box = boxOf(meshOf(text));
    return box.right - box.left;
  };
  // POV-Ray starts the string at its first glyph's ink, so its extent is the ink's width.
  EXPECT_NEAR(width("AV"), 1.278, 1e-3);
  EXPECT_NEAR(width("AA"), 1.486, 1e-3);
}

// A label stays on its anchor: the box of the centred string is centred on it, and the left,
// top corner of a left, top label is at it, at any magnification, angle and mirror.
TEST_F(LabelMeshTest, JustificationIsAboutTheAnchorAtAnySizeAndAngle) {
  struct Case {
    float mag;
    float angle;
    bool mirrored;
  };
  for (const Case& c : {Case{1, 0, false}, Case{0.1f, 90, false}, Case{3, 37.5f, false},
                        Case{2, 180, true}, Case{-2, 0, false}, Case{1e-4f, 270, true}}) {
    SCOPED_TRACE(std::to_string(c.mag) + " " + std::to_string(c.angle));
    const Box centred = boxOf(meshOf("VPWR", c.mag, 1, 1, c.angle, c.mirrored));
    const double size = std::fabs(c.mag);
    if (std::fmod(c.angle, 90.0f) == 0) {
      EXPECT_NEAR((centred.left + centred.right) / 2, 1, 1e-9 * size + 1e-12);
      EXPECT_NEAR((centred.bottom + centred.top) / 2, 2, 1e-9 * size + 1e-12);
    }
    // The left top corner: the string's first point, turned.
    const Placed corner = meshOf("VPWR", c.mag, 0, 0, c.angle, c.mirrored);
    const Box upright = boxOf(meshOf("VPWR", c.mag, 0, 0, 0, c.mirrored));
    if (c.angle == 0 && c.mag > 0) {
      EXPECT_NEAR(upright.left, 1, 1e-9);
      EXPECT_NEAR(c.mirrored ? upright.bottom : upright.top, 2, 1e-9);
    }
    // Every point keeps its distance from the anchor whatever the angle.
    const Placed& turned = corner;
    const Placed straight = meshOf("VPWR", c.mag, 0, 0, 0, c.mirrored);
    ASSERT_EQ(turned.points.size(), straight.points.size());
    for (std::size_t i = 0; i < turned.points.size(); i += 7) {
      EXPECT_NEAR(std::hypot(turned.points[i].x - 1, turned.points[i].y - 2),
                  std::hypot(straight.points[i].x - 1, straight.points[i].y - 2), 1e-9 * size);
    }
  }
}

// A string's glyphs, each the string of its one byte moved along the baseline by its pen, give
// the string's own points (to the millionth of an em they are written on), with the kerning of
// a font that has it.
TEST_F(LabelMeshTest, GlyphsAlongTheirPensMakeTheString) {
  for (const char* fontName : {"crystal.ttf", "timrom.ttf"}) {
    const std::optional<std::string> path = findLabelFont(std::string(fontName));
    if (!path) continue;
    const std::unique_ptr<LabelFont> font = LabelFont::open(*path);
    ASSERT_NE(font, nullptr);
    LabelStrings strings(*font);
    for (const char* text : {"AV", "I I", "net_12[3]",
                             "A\x7f"
                             "\xe9"
                             "B",
                             "WAVE"}) {
      strings.add(text);
      const LabelString& string = strings.strings()[*strings.find(text)];
      std::vector<LabelPoint> placed;
      for (const LabelGlyph& glyph : string.glyphs) {
        const LabelString& one = strings.strings().at(glyph.string);
        EXPECT_EQ(one.glyphs.size(), 1u);
        for (const LabelPoint& p : one.points) placed.push_back({p.x + glyph.pen, p.y});
      }
      ASSERT_EQ(placed.size(), string.points.size()) << fontName << " " << text;
      for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_NEAR(placed[i].x, string.points[i].x, 1.01e-6) << fontName << " " << text;
        EXPECT_EQ(placed[i].y, string.points[i].y) << fontName << " " << text;
      }
    }
  }
}

// A string drawn a few times is its glyphs' instances, one drawn often enough for its faces
// to pay is its own mesh's, a string of one glyph is that glyph's; a string not drawn is not
// declared.
TEST_F(LabelMeshTest, EachStringTakesTheFormThatCostsLess) {
  LabelStrings strings(*font_);
  for (const char* text : {"A", "net_12", "bl"}) strings.add(text);
  const auto index = [&](const char* text) { return *strings.find(text); };
  std::vector<std::uint64_t> copies(strings.strings().size(), 0);
  copies[index("A")] = 1;
  copies[index("net_12")] = 3;
  LabelForms forms = labelFormsOf(strings, copies);
  EXPECT_TRUE(forms.declared[index("A")]);
  EXPECT_FALSE(forms.byGlyphs[index("A")]);
  EXPECT_TRUE(forms.byGlyphs[index("net_12")]);
  EXPECT_FALSE(forms.declared[index("net_12")]);
  for (const char* glyph : {"n", "e", "t", "_", "1", "2"})
    EXPECT_TRUE(forms.declared[index(glyph)]);
  EXPECT_FALSE(forms.declared[index("bl")]);
  EXPECT_FALSE(forms.declared[index("b")]);
  copies[index("net_12")] = 100000;
  forms = labelFormsOf(strings, copies);
  EXPECT_FALSE(forms.byGlyphs[index("net_12")]);
  EXPECT_TRUE(forms.declared[index("net_12")]);
  EXPECT_FALSE(forms.declared[index("n")]);
}

TEST_F(LabelMeshTest, MagnificationsOfNoSizeOrBeyondReachDrawNothing) {
  EXPECT_TRUE(meshOf("A", 0).empty());
  EXPECT_EQ(meshOf("A", 0).leftOut, 0u);
  for (const float mag : {1e30f, -1e30f, INFINITY, NAN}) {
    const Placed mesh = meshOf("A", mag);
    EXPECT_TRUE(mesh.empty());
    EXPECT_EQ(mesh.leftOut, 1u);
  }
  EXPECT_FALSE(meshOf("A", 1e9f).empty());
}

}  // namespace
