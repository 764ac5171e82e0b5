// Laying out, placing and triangulating the labels of a structure for the merged form.
#include "scene/label_mesh.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>

namespace {

// Where POV-Ray looks for a font that is not in the working folder (its library path).
constexpr std::string_view kLibraryFolders[] = {"/usr/share/povray-3.7/include",
                                                "/usr/local/share/povray-3.7/include"};

bool isReadable(const std::string& path) {
  // This checks only the permission to read; whether the file holds a usable font shows when
  // LabelFont::open tries it.
  return !path.empty() && access(path.c_str(), R_OK) == 0;
}

// The character POV-Ray draws for a byte of a string: the bytes above 127 are not ASCII and
// become spaces, and a carriage return is read as a line feed.
std::uint32_t codeOf(unsigned char byte) {
  if (byte >= 128) return ' ';
  if (byte == '\r') return '\n';
  return byte;
}

}  // namespace

std::string labelFontName(const std::optional<std::string>& configured) {
  return configured ? *configured : std::string("crystal.ttf");
}

std::optional<std::string> findLabelFont(const std::optional<std::string>& configured) {
  const std::string name = labelFontName(configured);
  if (isReadable(name)) return name;
  // An absolute name has just been tried as it stands, and joining it to a library folder would
  // name another file. A relative one is tried in the folders in their listed order, and the first
  // readable file wins.
  if (name.empty() || name.front() == '/') return std::nullopt;
  for (const std::string_view folder : kLibraryFolders) {
    std::string path(folder);
    path += '/';
    path += name;
    if (isReadable(path)) return path;
  }
  return std::nullopt;
}

LabelFont::LabelFont(std::unique_ptr<GlyphFont> font) : font_(std::move(font)) {
  // The indices must be filled before the kerning loop below, which reads them.
  for (std::size_t b = 0; b < 256; ++b) {
    indices_[b] = font_->glyphIndex(codeOf(static_cast<unsigned char>(b)));
  }
  kerning_.assign(128 * 128, 0);
  bool any = false;
  for (std::size_t a = 1; a < 128; ++a) {
    for (std::size_t b = 1; b < 128; ++b) {
      const std::int32_t k = font_->kerning(indices_[a], indices_[b]);
      // One row of 128 for each left character: the pair A (65), V (86) is at 65 * 128 + 86 =
      // 8406. Row and column 0 stay zero, since a label ends at its first NUL.
      kerning_[a * 128 + b] = k;
      any = any || k != 0;
    }
  }
  // An empty table stands for a font without kerning, and kerning() tests for it before it
  // indexes.
  if (!any) kerning_.clear();
}

std::unique_ptr<LabelFont> LabelFont::open(const std::string& path) {
  std::unique_ptr<GlyphFont> font = GlyphFont::open(path);
  if (!font) return nullptr;
  return std::make_unique<LabelFont>(std::move(font));
}

const GlyphShape& LabelFont::glyph(unsigned char byte) const {
  // Each byte has a once flag of its own: the first caller stores the pointer, and others asking
  // for the same byte wait until it is set.
  std::call_once(made_[byte], [&] { glyphs_[byte] = &font_->glyph(indices_[byte]); });
  return *glyphs_[byte];
}

std::int32_t LabelFont::kerning(unsigned char left, unsigned char right) const {
  if (kerning_.empty()) return 0;
  // Mapped like the indices, so a byte above 127 kerns as the space that is drawn for it.
  const std::uint32_t a = codeOf(left);
  const std::uint32_t b = codeOf(right);
  return a < 128 && b < 128 ? kerning_[a * 128 + b] : 0;
}

namespace {

struct PlacedGlyph {
  const GlyphShape* shape;
  std::int64_t pen;  // glyph steps
};

// The place of each glyph with an outline along the string, as POV-Ray sets them: one after
// another by their advances and the font's kerning, ending at a NUL byte.
void layOut(std::string_view text, const LabelFont& font, std::vector<PlacedGlyph>& placed) {
  placed.clear();
  std::int64_t pen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0) break;
    // Kerning moves the pen before the glyph is placed, and a glyph without ink still advances it.
    // With advances 500 and 600 and kerning -20, the second glyph stands at 480 font units and the
    // pen ends at 1080.
    if (i > 0) pen += font.kerning(static_cast<unsigned char>(text[i - 1]), byte);
    const GlyphShape& shape = font.glyph(byte);
    if (shape.hasInk()) placed.push_back({&shape, pen * kGlyphSteps});
    pen += shape.advance;
  }
}

LabelLayer& layerFor(LabelMesh& mesh, const TextLabel& label) {
  for (LabelLayer& layer : mesh.layers) {
    if (layer.layerName == label.layerName && layer.height == label.height) return layer;
  }
  LabelLayer& layer = mesh.layers.emplace_back();
  layer.layerName = label.layerName;
  layer.height = label.height;
  return layer;
}

template <typename Texts>
LabelMesh meshOf(const Texts& texts, const LabelFont& font, double farthest) {
  LabelMesh mesh;
  std::vector<PlacedGlyph> placed;
  for (const TextLabel& label : texts) {
    if (!label.text) continue;
    layOut(*label.text, font, placed);
    // A string with nothing to draw, such as spaces alone, or a magnification of 0 is passed over
    // without counting in `leftOut`.
    if (placed.empty() || label.mag == 0) continue;

    // The box of the laid-out string, glyph steps.
    double left = std::numeric_limits<double>::max();
    // The box starts inside out so that the first glyph sets all four sides; the test above
    // ensures that there is one.
    double right = -left;
    double bottom = left;
    double top = -left;
    for (const PlacedGlyph& g : placed) {
      left = std::min(left, static_cast<double>(g.pen + g.shape->low.x));
      right = std::max(right, static_cast<double>(g.pen + g.shape->high.x));
      bottom = std::min(bottom, static_cast<double>(g.shape->low.y));
      top = std::max(top, static_cast<double>(g.shape->high.y));
    }
    // PRESENTATION: horizontally left, centre, right; vertically top, middle, bottom (the
    // unused value 3 as 0).
    const double dx = label.hJustify == 1   ? -(left + right) / 2
                      : label.hJustify == 2 ? -right
                                            : -left;
    // Both shifts bring the justified point of the box to the origin, where scaling, mirroring and
    // turning leave it in place. A box from -20 to 80 in y moves by -80 for top, -30 for middle
    // and 20 for bottom.
    const double dy = label.vJustify == 1   ? -(bottom + top) / 2
                      : label.vJustify == 2 ? -bottom
                                            : -top;
    // One em is one user unit at magnification 1; the stored rotation is the negated angle.
    const double scale = static_cast<double>(label.mag) / (font.unitsPerEm() * kGlyphSteps);
    const double flip = label.reflected != 0 ? -1 : 1;
    const double angle = -static_cast<double>(label.rotation.y) * std::numbers::pi / 180;
    double c = std::cos(angle);
    double s = std::sin(angle);
    // Quarter turns exactly.
    if (std::fmod(static_cast<double>(label.rotation.y), 90) == 0) {
      // The cosine of a quarter turn comes out as a tiny number instead of 0, which would tilt
      // upright edges slightly. A stored rotation of -90 gives exactly c = 0, s = 1.
      c = std::round(c);
      s = std::round(s);
    }
    const double ax = label.x;
    const double ay = label.y;
    // An upper bound on how far a point of the label can lie from the coordinate origin: the box's
    // diagonal, the label's own distance and the shift, added up.
    const double reach = std::fabs(scale) * std::hypot(right - left, top - bottom) +
                         std::hypot(ax, ay) + std::fabs(scale) * std::hypot(dx, dy);
    // Written as a negated comparison so that a NaN also leaves the label out.
    if (!std::isfinite(reach) || !std::isfinite(c) || !(reach <= farthest)) {
      ++mesh.leftOut;
      continue;
    }

    // Looked up after the reach test, so a label dropped there opens no layer.
    LabelLayer& layer = layerFor(mesh, label);
    std::size_t points = layer.points.size();
    for (const PlacedGlyph& g : placed) points += g.shape->outline.points.size();
    // Triangles hold 32-bit point indices. The total is checked before the first point is added,
    // so a label goes in whole or not at all.
    if (points >= std::numeric_limits<std::uint32_t>::max()) {
      ++mesh.leftOut;
      continue;
    }
    for (const PlacedGlyph& g : placed) {
      const LayerOutline& outline = g.shape->outline;
      for (std::size_t p = 0; p < outline.polygonCount(); ++p) {
        const PolygonView polygon = outline.polygon(p);
        // A glyph's triangles count from the first point of their polygon, so they are offset by
        // the points already in the layer: with 100 there, corners 0, 1, 2 become 100, 101, 102.
        const auto first = static_cast<std::uint32_t>(layer.points.size());
        for (std::size_t r = 0; r < polygon.ringCount(); ++r) {
          for (const OutlinePoint& q : polygon.ring(r)) {
            // Shift and scale come first, then the mirroring in y, then the turn, and the label's
            // point is added last.
            const double x = (static_cast<double>(g.pen + q.x) + dx) * scale;
            const double y = (static_cast<double>(q.y) + dy) * scale * flip;
            layer.points.push_back({ax + x * c - y * s, ay + x * s + y * c});
          }
          // Pushed after the ring's points, so the entry is the end of this ring and the start of
          // the next.
          layer.ringStart.push_back(layer.points.size());
        }
        for (std::size_t t = g.shape->firstTriangle[p]; t < g.shape->firstTriangle[p + 1]; ++t) {
          const Triangle& tri = g.shape->triangles[t];
          layer.triangles.push_back({first + tri[0], first + tri[1], first + tri[2]});
        }
      }
    }
  }
  return mesh;
}

}  // namespace

// Both overloads share one template, so a cell's own texts and a plain list, such as the texts of
// a WindowPlan, are laid out and left out by the same rules.
LabelMesh labelMeshOf(const Cell& cell, const LabelFont& font, double farthest) {
  return meshOf(cell.texts(), font, farthest);
}

LabelMesh labelMeshOf(const std::vector<TextLabel>& texts, const LabelFont& font, double farthest) {
  return meshOf(texts, font, farthest);
}
