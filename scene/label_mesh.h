// The merged form's labels as geometry: each distinct string laid out once as POV-Ray lays out
// a text object of the scene's font and triangulated, and each label placed as GDS2 places a
// label: an instance of its string's mesh, or one instance of a glyph's mesh for each of its
// glyphs, whichever POV-Ray holds in less.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "geometry/glyph_font.h"
#include "model/cell.h"
#include "scene/scene_sink.h"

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

// A point of a label's outline: in ems of the font where a string is laid out, in user units
// where a label is placed.
struct LabelPoint {
  double x = 0;
  double y = 0;
};

// A glyph of a string: the string of its one byte (whose mesh is the glyph's), and how far
// along the baseline the string puts it, in ems.
struct LabelGlyph {
  std::size_t string = 0;
  double pen = 0;
};

// A string laid out once with the scene's font, in ems: x along the baseline from the origin
// of its first glyph, y up, the baseline at 0. Its polygons' points, the rings among them (for
// the walls), their triangles, the box of its ink, and its glyphs with ink.
struct LabelString {
  // Names its mesh, "lbl_" and 16 hexadecimal digits: taken from the string's bytes, so that a
  // string has the same name in every scene (and a window's structures are declared as the
  // whole layout's are).
  std::uint64_t id = 0;
  std::vector<LabelPoint> points;
  std::vector<std::size_t> ringStart{0};
  std::vector<Triangle> triangles;
  double left = 0;
  double right = 0;
  double bottom = 0;
  double top = 0;
  std::vector<LabelGlyph> glyphs;

  // The faces of its declared mesh: its top and its walls.
  std::uint64_t meshFaces() const { return triangles.size() + 2 * points.size(); }
};

// The distinct strings of a scene's labels, each laid out once with the one font of the scene
// (a label's thickness is the same on every layer), in the order they were added; with each
// string of several glyphs, the strings of its glyphs' bytes (before it).
class LabelStrings {
 public:
  explicit LabelStrings(const LabelFont& font) : font_(&font) {}

  // Adds the string of `text`, up to its first NUL byte, unless it is known or has no glyph
  // with an outline. Not to be called while another thread reads.
  void add(std::string_view text);
  // Adds the strings of `texts`.
  template <typename Texts>
  void addTexts(const Texts& texts) {
    for (const TextLabel& label : texts) {
      if (label.text) add(*label.text);
    }
  }
  // The index of `text`'s string, up to its first NUL byte; nothing when it was not added
  // (or draws nothing). Read from any thread.
  std::optional<std::size_t> find(std::string_view text) const;

  const std::vector<LabelString>& strings() const { return strings_; }
  const LabelFont& font() const { return *font_; }

 private:
  const LabelFont* font_;
  std::unordered_map<std::string, std::size_t> index_;
  std::unordered_map<std::uint64_t, std::size_t> ids_;
  std::vector<LabelString> strings_;
};

// A label as an instance of its string: the string's index, its layer, and the placement of
// the string's ems in user units (justification, magnification, mirror, angle and anchor):
// x = xx * u + yx * v + dx, y = xy * u + yy * v + dy.
struct LabelInstance {
  std::size_t string = 0;
  const std::string* layerName = nullptr;
  float height = 0;  // user units: the top at minus this, the base 0.2 below it
  double xx = 1;
  double xy = 0;
  double yx = 0;
  double yy = 1;
  double dx = 0;
  double dy = 0;

  LabelPoint place(LabelPoint em) const {
    return {xx * em.x + yx * em.y + dx, xy * em.x + yy * em.y + dy};
  }
};

// The labels of a structure as instances, in the order of its texts.
struct LabelInstances {
  std::vector<LabelInstance> instances;
  std::size_t leftOut = 0;  // labels too far out to be drawn so

  bool empty() const { return instances.empty(); }
};

// The placement of `label`'s string, whose ink box is `string`'s: justified by PRESENTATION
// against that box, then magnified, reflected and turned about the anchor, then moved to it.
// Nothing for a magnification of 0, or one that would reach farther than `farthest` user
// units from the structure's origin or is not a number. With an `anchorGrid` the anchor is put
// on its nearest multiple: the stream's anchor is a whole number of database units, which the
// stored float keeps to some seven digits only.
std::optional<LabelInstance> placeLabel(const TextLabel& label, const LabelString& string,
                                        double farthest, double anchorGrid = 0);

// The texts of `texts` as instances of `strings` (to which they were all added). A text of no
// glyph with an outline, or of magnification 0, draws nothing; one that would reach farther
// than `farthest` user units from the structure's origin is left out (counted). Anchors on
// `anchorGrid` as placeLabel puts them.
LabelInstances labelInstancesOf(const std::vector<TextLabel>& texts, const LabelStrings& strings,
                                double farthest = 1e12, double anchorGrid = 0);
// The same of a structure's texts.
LabelInstances labelInstancesOf(const Cell& cell, const LabelStrings& strings,
                                double farthest = 1e12, double anchorGrid = 0);

// Labels drawn in their structure's mesh instead (a structure placed so often that instances
// in every copy would cost more than the glyphs' faces held once): the labels of one label
// layer at one height, their polygons' points in user units, the rings among them (for the
// walls) and their triangles, corners counted through all the layer's points.
struct LabelLayer {
  const std::string* layerName = nullptr;
  float height = 0;  // user units: the tops at minus this, the bases 0.2 below them
  std::vector<LabelPoint> points;
  std::vector<std::size_t> ringStart{0};
  std::vector<Triangle> triangles;
};

// A structure's labels drawn in its mesh, by layer in the order the layers first occur.
struct LabelMesh {
  std::vector<LabelLayer> layers;

  bool empty() const { return layers.empty(); }
};

// The instances of `labels` (of `strings`) as geometry of the structure's mesh.
LabelMesh labelMeshOf(const LabelInstances& labels, const LabelStrings& strings);

// The faces that `labels` (of `strings`) add to a mesh: tops, bases and walls.
std::uint64_t labelFaces(const LabelInstances& labels, const LabelStrings& strings);

// How the labels drawn as instances are drawn, by string: each instance of a string either
// one instance of its mesh or one of each of its glyphs' meshes; and which strings' meshes a
// scene declares for that.
struct LabelForms {
  std::vector<bool> byGlyphs;
  std::vector<bool> declared;
};

// Chooses for each string of `strings` the form in which POV-Ray holds its instances in less,
// `copies` (by string) being the copies of its instances that the scene makes: its mesh once
// and an instance per copy, or an instance per glyph per copy (the glyphs' meshes, a few
// dozen in a scene, are left out of the sum). A string of one glyph is its glyph's mesh.
LabelForms labelFormsOf(const LabelStrings& strings, const std::vector<std::uint64_t>& copies);

// What POV-Ray holds of one copy of `labels` drawn as instances, one a label (of its string's
// mesh: the least they cost, before each string's form is chosen), and the union of each
// layer's.
std::uint64_t labelInstanceBytes(const LabelInstances& labels);

// "#declare lbl_ID = mesh2{...}\n" for each string of `strings` that `forms` declares (by
// index): its top face at z = 0 and its walls down to 0.2 user units (no base face: POV-Ray's
// faces are seen from both sides), its x and y in ems. Returns the faces written.
std::uint64_t writeLabelStrings(SceneSink& scene, const LabelStrings& strings,
                                const LabelForms& forms);

// The objects that writeLabelInstances writes: unions, objects with a texture of their own, and
// instances in a union.
struct LabelObjects {
  std::uint64_t unions = 0;
  std::uint64_t objects = 0;
  std::uint64_t instances = 0;
};

// The instances of `labels`, each layer's in one union that gives them its texture,
// "union{\nobject{lbl_ID matrix<...>}\n...texture{tLAYER}}\n", in the order the layers first
// occur (a layer of one instance as "object{lbl_ID matrix<...> texture{tLAYER}}\n"): each label
// an instance of its string's mesh, or of each of its glyphs' meshes, as `forms` says.
LabelObjects writeLabelInstances(SceneSink& scene, const LabelInstances& labels,
                                 const LabelStrings& strings, const LabelForms& forms);

// How far out a label may reach, in user units, for its points to keep their places in the
// mesh's numbers: 10^15 database units.
inline double farthestLabel(double userUnit) {
  return 1e15 * userUnit;
}
// The grid of the labels' anchors, in user units: a thousandth of a database unit.
inline double labelAnchorGrid(double userUnit) {
  return userUnit / 1000;
}
