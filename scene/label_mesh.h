// The merged form's labels as geometry: each text laid out as POV-Ray lays out a text object of
// the scene's font, placed as GDS2 places a label, and triangulated for the structure's mesh.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "geometry/glyph_font.h"
#include "model/cell.h"

// The thickness of a text, in user units, as the default form writes it.
inline constexpr double kTextThickness = 0.2;

// The font that the scene names for its labels (the configured one, else "crystal.ttf"), found
// where POV-Ray looks for it: as named (from the working folder), then in POV-Ray's library
// folders. Nothing when it is in none of them.
std::optional<std::string> findLabelFont(const std::optional<std::string>& configured);

// The name the scene gives the font of its labels.
std::string labelFontName(const std::optional<std::string>& configured);

// A font as POV-Ray's text objects use it: each byte of a string drawn with the glyph POV-Ray
// takes for it. Made once per scene; read from any thread.
class LabelFont {
 public:
  // The font at `path`; nullptr when FreeType cannot read it.
  static std::unique_ptr<LabelFont> open(const std::string& path);
  explicit LabelFont(std::unique_ptr<GlyphFont> font);

  GlyphFont& font() const { return *font_; }
  // The glyph of a byte of a label (the string ends at a NUL byte, which has none), made when
  // first asked for.
  const GlyphShape& glyph(unsigned char byte) const;
  std::uint32_t glyphIndex(unsigned char byte) const { return indices_[byte]; }
  // The kerning between the glyphs of two bytes, font units.
  std::int32_t kerning(unsigned char left, unsigned char right) const;
  double unitsPerEm() const { return font_->unitsPerEm(); }

 private:
  std::unique_ptr<GlyphFont> font_;
  std::array<std::uint32_t, 256> indices_{};
  mutable std::array<std::once_flag, 256> made_;
  mutable std::array<const GlyphShape*, 256> glyphs_{};
  std::vector<std::int32_t> kerning_;  // 128 x 128 by bytes, empty without kerning
};

// A point of a label's outline in user units.
struct LabelPoint {
  double x = 0;
  double y = 0;
};

// The labels of one label layer at one height: their polygons' points, the rings among them
// (for the walls) and their triangles, corners counted through all the layer's points.
struct LabelLayer {
  const std::string* layerName = nullptr;
  float height = 0;  // user units: the tops at minus this, the bases 0.2 below them
  std::vector<LabelPoint> points;
  std::vector<std::size_t> ringStart{0};
  std::vector<Triangle> triangles;
};

// A structure's labels drawn as geometry, by layer in the order the layers first occur.
struct LabelMesh {
  std::vector<LabelLayer> layers;
  std::size_t leftOut = 0;  // labels too far out to be drawn so

  bool empty() const { return layers.empty(); }
};

// The texts of `cell` laid out with `font`: justified by PRESENTATION against the box of the
// laid-out string, then magnified, reflected and turned about the anchor, then moved to it.
// A text of no glyph with an outline, or of magnification 0, draws nothing; one that would
// reach farther than `farthest` user units from the structure's origin is left out (counted).
LabelMesh labelMeshOf(const Cell& cell, const LabelFont& font, double farthest = 1e12);
// The same of a list of texts, as though one structure held them.
LabelMesh labelMeshOf(const std::vector<TextLabel>& texts, const LabelFont& font,
                      double farthest = 1e12);

// How far out a label may reach, in user units, for its points to keep their places in the
// mesh's numbers: 10^15 database units.
inline double farthestLabel(double userUnit) {
  return 1e15 * userUnit;
}
