// The merged form's labels seen from straight above: each label drawn in the structure's mesh
// covers the pixels of POV-Ray's own text object of the same font, string and final transform
// (GDS2's justification against the string's extent, then magnification, mirror and angle
// about the anchor), for every justification, small and large magnifications, turns and a
// mirror.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "gds/gds_builder.h"
#include "scene/label_mesh.h"
#include "tests/support/conversion_run.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

struct LabelCase {
  const char* text;
  int hJustify;  // 0 left, 1 centre, 2 right
  int vJustify;  // 0 top, 1 middle, 2 bottom
  double mag;
  double angle;  // degrees, counter-clockwise
  bool mirrored;
};

// The anchor of every label, in database units (nanometres).
constexpr std::int32_t kAnchorX = 2345;
constexpr std::int32_t kAnchorY = -1215;
// The top of the met1 labels of the sky130 process file, in micrometres.
constexpr double kLabelHeight = 1.9361;
// Pixels per em of the font.
constexpr double kPixelsPerEm = 90;

// The lit pixels of a binary PPM image (P6, one byte a channel, comment lines allowed).
std::vector<bool> litPixels(const std::string& ppm) {
  std::size_t at = 0;
  int fields = 0;  // the magic, width, height and largest value
  while (fields < 4 && at < ppm.size()) {
    if (ppm[at] == '#') {
      at = ppm.find('\n', at);
      if (at == std::string::npos) return {};
    } else if (std::isspace(static_cast<unsigned char>(ppm[at]))) {
      ++at;
      continue;
    } else {
      while (at < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[at]))) ++at;
      ++fields;
    }
  }
  std::vector<bool> lit;
  for (std::size_t i = at + 1; i + 2 < ppm.size(); i += 3) {
    lit.push_back(static_cast<unsigned char>(ppm[i]) > 127);
  }
  return lit;
}

class LabelRender : public testing::TestWithParam<LabelCase> {
 protected:
  // A view from straight above over the anchor and `reach` micrometres around it, one ray per
  // pixel, every surface at its own colour.
  std::string view(double reach, const std::string& body) const {
    const double x = kAnchorX * 0.001;
    const double y = kAnchorY * 0.001;
    std::ostringstream out;
    out.precision(12);
    out << "#default { finish { ambient 1 diffuse 0 } }\n"
        << body << "background { color rgb 0 }\ncamera {\n\torthographic\n\tlocation <" << x << ", "
        << y << ", -1000>\n\tdirection <0, 0, 1>\n\tright <" << 2 * reach << ", 0, 0>\n\tup <0, "
        << 2 * reach << ", 0>\n}\n";
    return out.str();
  }

  std::vector<bool> render(const std::string& name, const std::string& scene, int pixels) {
    const std::string file = dir_.write(name + ".pov", scene);
    const std::string image = dir_.path(name + ".ppm");
    const Shell run =
        shell("povray +I" + file + " +O" + image + " +FP -D -A -P -V +W" + std::to_string(pixels) +
                  " +H" + std::to_string(pixels) + " +WT1 +L/usr/share/povray-3.7/include",
              dir_);
    EXPECT_EQ(run.status, 0) << run.err;
    return litPixels(TempDir::read(image));
  }

  TempDir dir_;
};

TEST_P(LabelRender, MeshCoversPovrayTextObject) {
  const LabelCase& c = GetParam();
  const std::optional<std::string> font = findLabelFont(std::nullopt);
  if (!font || shell("povray --version", dir_).status != 0) {
    GTEST_SKIP() << "POV-Ray and its crystal.ttf are not installed";
  }
  GdsBuilder stream;
  stream.library().structure("top");
  Placement placement = Placement().withMag(c.mag);
  if (c.angle != 0) placement = placement.withAngle(c.angle);
  if (c.mirrored) placement = placement.withStrans(0x8000);
  stream.label(68, {kAnchorX, kAnchorY}, c.text, placement, c.hJustify | (c.vJustify << 2));
  stream.endStructure().endLibrary();
  const ConversionRun merged =
      runConversion(stream.span(), sky130Layers(), SceneConfig(), std::nullopt, true);
  ASSERT_TRUE(merged.result.complete) << merged.err;
  ASSERT_EQ(merged.scene.find("text{"), std::string::npos) << "the label is a text object";
  ASSERT_NE(merged.scene.find("mesh2{"), std::string::npos);

  const double em = std::fabs(c.mag);
  const double reach = em * (0.55 * static_cast<double>(std::string(c.text).size()) + 0.8);
  const int pixels = static_cast<int>(2 * reach / em * kPixelsPerEm);

  const std::string scene = dir_.write("merged.inc", merged.scene);
  const std::vector<bool> drawn =
      render("merged", view(reach, "#include \"" + scene + "\"\n"), pixels);

  // POV-Ray's own text, justified by its extent.
  std::ostringstream text;
  text.precision(12);
  text << "#declare T = text { ttf \"crystal.ttf\" \"" << c.text
       << "\" 0.2, 0 pigment { rgb 1 } }\n"
       << "#declare L = min_extent(T);\n#declare H = max_extent(T);\n"
       << "object { T translate <"
       << (c.hJustify == 0   ? "-L.x"
           : c.hJustify == 1 ? "-(L.x + H.x) / 2"
                             : "-H.x")
       << ", "
       << (c.vJustify == 0   ? "-H.y"
           : c.vJustify == 1 ? "-(L.y + H.y) / 2"
                             : "-L.y")
       << ", 0>\n"
       << "\tscale <" << c.mag << ", " << c.mag << ", 1>" << (c.mirrored ? " scale <1, -1, 1>" : "")
       << " rotate <0, 0, " << c.angle << "> translate <" << kAnchorX * 0.001 << ", "
       << kAnchorY * 0.001 << ", " << -kLabelHeight << "> }\n";
  const std::vector<bool> expected = render("text", view(reach, text.str()), pixels);

  ASSERT_EQ(drawn.size(), expected.size());
  long both = 0, either = 0, reference = 0;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    both += drawn[i] && expected[i];
    either += drawn[i] || expected[i];
    reference += expected[i];
  }
  ASSERT_GT(reference, 100) << "POV-Ray's text shows too little to compare";
  EXPECT_GE(static_cast<double>(both) / static_cast<double>(either), 0.97)
      << c.text << ": " << both << " of " << either << " pixels shared, " << reference
      << " in POV-Ray's text";
}

// Labels of every byte value, NUL bytes, thousands of characters, no characters and
// magnifications of no size, negative or huge make a scene POV-Ray reads without a complaint,
// its labels all in the mesh.
TEST(LabelScene, HostileLabelsMakeAValidScene) {
  TempDir dir;
  if (!findLabelFont(std::nullopt) || shell("povray --version", dir).status != 0) {
    GTEST_SKIP() << "POV-Ray and its crystal.ttf are not installed";
  }
  std::string every;
  for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
  std::string many;
  for (int i = 0; i < 3000; ++i) many += static_cast<char>(' ' + i % 95);
  GdsBuilder stream;
  stream.library().structure("top");
  stream.boundary(68, 20, rectangle(0, 0, 4000, 3000));
  stream.label(68, {10, 10}, every, Placement().withAngle(37.5), 5);
  stream.label(68, {20, 10}, std::string("A\0B\0", 4));
  stream.label(68, {30, 10}, many, Placement().withMag(0.01));
  stream.label(68, {40, 10}, "");
  stream.label(68, {40, 10}, "\"\\\"");
  for (const double mag : {0.0, -2.0, 1e9, 1e30, 1e-9}) {
    stream.label(68, {50, 10}, "MAG", Placement().withMag(mag).withStrans(0x8000), 10);
  }
  stream.endStructure().endLibrary();
  const ConversionRun merged =
      runConversion(stream.span(), sky130Layers(), SceneConfig(), std::nullopt, true);
  ASSERT_TRUE(merged.result.complete) << merged.err;
  EXPECT_EQ(merged.scene.find("text{"), std::string::npos);
  EXPECT_NE(merged.out.find("Notice: Structure top: 1 label lies too far out to be drawn; it is "
                            "left out.\n"),
            std::string::npos)
      << merged.out;
  const std::string scene = dir.write("hostile.pov", merged.scene);
  const Shell run = shell("povray +I" + scene + " +O" + dir.path("hostile.png") +
                              " -D -P -V +W32 +H24 +WT1 +L/usr/share/povray-3.7/include",
                          dir);
  EXPECT_EQ(run.status, 0) << run.err;
  // POV-Ray's own "Possible Parse Error" of the preamble's gamma aside, no error.
  const std::string said = run.out + run.err;
  for (std::size_t at = said.find("Parse Error"); at != std::string::npos;
       at = said.find("Parse Error", at + 1)) {
    EXPECT_EQ(said.compare(at < 9 ? 0 : at - 9, 9, "Possible "), 0) << said;
  }
  EXPECT_EQ(said.find("Fatal error"), std::string::npos) << said;
}

// The name of a case: "VGND_right_top_mag0_5_turn37_5".
std::string caseName(const testing::TestParamInfo<LabelCase>& test) {
  const LabelCase& c = test.param;
  std::string name;
  for (const char* t = c.text; *t; ++t) {
    if (std::isalnum(static_cast<unsigned char>(*t))) name += *t;
  }
  name += std::string("_") + (c.hJustify == 0 ? "left" : c.hJustify == 1 ? "centre" : "right");
  name += std::string("_") + (c.vJustify == 0 ? "top" : c.vJustify == 1 ? "middle" : "bottom");
  const auto number = [](double v) {
    std::string text = std::to_string(v);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    for (char& ch : text) ch = ch == '.' ? '_' : ch;
    return text;
  };
  name += "_mag" + number(c.mag) + "_turn" + number(c.angle);
  if (c.mirrored) name += "_mirrored";
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    Labels, LabelRender,
    testing::Values(LabelCase{"VPWR", 0, 0, 1, 0, false}, LabelCase{"VPWR", 1, 0, 1, 0, false},
                    LabelCase{"VPWR", 2, 0, 1, 0, false}, LabelCase{"Q_N", 0, 1, 1, 0, false},
                    LabelCase{"Q_N", 1, 1, 1, 0, false}, LabelCase{"Q_N", 2, 1, 1, 0, false},
                    LabelCase{"gA8", 0, 2, 1, 0, false}, LabelCase{"gA8", 1, 2, 1, 0, false},
                    LabelCase{"gA8", 2, 2, 1, 0, false}, LabelCase{"A1", 1, 1, 0.1, 0, false},
                    LabelCase{"clk@%", 2, 0, 3, 0, false}, LabelCase{"VGND", 0, 2, 1, 90, false},
                    LabelCase{"VGND", 2, 0, 0.5, 37.5, false}, LabelCase{"D[3]", 1, 2, 1, 0, true},
                    LabelCase{"R&W", 0, 0, 0.1, 37.5, true}),
    caseName);

}  // namespace
