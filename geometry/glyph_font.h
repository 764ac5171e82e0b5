// The glyphs of a TrueType font as triangulated polygons: read with FreeType, curves flattened,
// contours united by the font's own fill rule into outer rings and holes, then triangulated as
// the merged polygons are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "geometry/outline.h"
#include "geometry/triangulation.h"

// Steps of a glyph's points per font unit.
inline constexpr std::int64_t kGlyphSteps = 16;
// Curves are flattened so that no point of a curve lies farther than this from its chords, in
// parts of the font's em.
inline constexpr double kGlyphTolerance = 1.0 / 500;

// One glyph: its polygons in font units times kGlyphSteps, y up, the baseline at y = 0 and the
// origin of its advance at x = 0.
struct GlyphShape {
  std::int32_t advance = 0;  // font units
  std::int32_t bearing = 0;  // left side bearing, font units
  // The polygons: outer rings counter-clockwise, holes clockwise (the layer fields unused).
  LayerOutline outline;
  // The triangles of polygon p: [firstTriangle[p], firstTriangle[p + 1]), each corner counted
  // through the polygon's points as Triangulator gives them.
  std::vector<Triangle> triangles;
  std::vector<std::size_t> firstTriangle{0};
  // Polygons that could not be triangulated, left out.
  std::size_t untriangulated = 0;
  // The box of its points (meaningful when it has points).
  OutlinePoint low;
  OutlinePoint high;

  bool hasInk() const { return !outline.points.empty(); }
};

// An open font file. Glyphs are made when first asked for and kept for the life of the font;
// it may be asked from several threads.
class GlyphFont {
  struct FreeType;  // the library and the face, which open() makes

 public:
  // The font at `path`; nullptr when it cannot be opened or holds no scalable outlines.
  static std::unique_ptr<GlyphFont> open(const std::string& path);
  explicit GlyphFont(std::unique_ptr<FreeType> freeType);

  GlyphFont(const GlyphFont&) = delete;
  GlyphFont& operator=(const GlyphFont&) = delete;
  ~GlyphFont();

  std::int32_t unitsPerEm() const { return unitsPerEm_; }
  std::size_t glyphCount() const { return glyphCount_; }

  // The glyph of character `code`: through the font's Unicode map, then through its Apple Roman
  // map; 0 (the font's missing glyph) when neither holds it.
  std::uint32_t glyphIndex(std::uint32_t code);
  // The glyph `index` (one with no outline when the font cannot load it). The reference stays
  // valid for the life of the font.
  const GlyphShape& glyph(std::uint32_t index);
  // The kerning between two glyphs in font units (0 for a font without kerning).
  std::int32_t kerning(std::uint32_t left, std::uint32_t right);

 private:
  GlyphShape load(std::uint32_t index);

  std::mutex mutex_;
  std::unique_ptr<FreeType> freeType_;
  std::int32_t unitsPerEm_ = 1;
  std::size_t glyphCount_ = 0;
  bool hasKerning_ = false;
  std::deque<GlyphShape> shapes_;  // stable under growth
  std::unordered_map<std::uint32_t, const GlyphShape*> byIndex_;
  Triangulator triangulator_;
};
