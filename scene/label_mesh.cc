// Laying out each string of the labels once, placing the labels as its instances, and writing
// both for the merged form.
#include "scene/label_mesh.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "base/saturated.h"
#include "model/placement_transform.h"
#include "scene/memory_estimate.h"
#include "scene/number_format.h"
#include "scene/scene_names.h"

namespace {

// Where POV-Ray looks for a font that is not in the working folder (its library path).
constexpr std::string_view kLibraryFolders[] = {"/usr/share/povray-3.7/include",
                                                "/usr/local/share/povray-3.7/include"};

bool isReadable(const std::string& path) {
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

// A configured name is taken as it stands, even an empty one, for which findLabelFont then finds
// nothing; the default applies only when no name is configured.
std::string labelFontName(const std::optional<std::string>& configured) {
  return configured ? *configured : std::string("crystal.ttf");
}

// Tries the name as given first, so a relative name is looked up in the working folder before the
// library folders, and the first readable path wins. With no font configured the candidates are
// "crystal.ttf", then "/usr/share/povray-3.7/include/crystal.ttf", then the same under /usr/local.
std::optional<std::string> findLabelFont(const std::optional<std::string>& configured) {
  const std::string name = labelFontName(configured);
  if (isReadable(name)) return name;
  // An absolute path names one file, so putting a library folder before it would make no sense; an
  // empty name would yield the folder itself.
  if (name.empty() || name.front() == '/') return std::nullopt;
  for (const std::string_view folder : kLibraryFolders) {
    std::string path(folder);
    path += '/';
    path += name;
    if (isReadable(path)) return path;
  }
  return std::nullopt;
}

// Fills both tables up front, so that kerning() is a plain lookup later. The glyph indices must
// come first, as the kerning loop reads them; the shapes themselves are made on demand by glyph().
LabelFont::LabelFont(std::unique_ptr<GlyphFont> font) : font_(std::move(font)) {
  for (std::size_t b = 0; b < 256; ++b) {
    // Indexed by the raw byte of a string but filled through codeOf, so bytes 128 to 255 all get
    // the glyph of a space, and a carriage return that of a line feed.
    indices_[b] = font_->glyphIndex(codeOf(static_cast<unsigned char>(b)));
  }
  // One row of 128 entries for each left character: the pair 'A' (65), 'V' (86) is at 65 * 128 +
  // 86 = 8406. Pairs with character 0 stay at 0, as a string ends at its first NUL.
  kerning_.assign(128 * 128, 0);
  bool any = false;
  for (std::size_t a = 1; a < 128; ++a) {
    for (std::size_t b = 1; b < 128; ++b) {
      const std::int32_t k = font_->kerning(indices_[a], indices_[b]);
      kerning_[a * 128 + b] = k;
      any = any || k != 0;
    }
  }
  // An empty table stands for a font that kerns no pair, and kerning() must test for it before it
  // indexes.
  if (!any) kerning_.clear();
}

std::unique_ptr<LabelFont> LabelFont::open(const std::string& path) {
  std::unique_ptr<GlyphFont> font = GlyphFont::open(path);
  if (!font) return nullptr;
  return std::make_unique<LabelFont>(std::move(font));
}

// Makes each byte's shape at its first use. call_once lets several threads ask for the same byte
// while one of them makes it and the others wait. Only a pointer is kept, so font_ must hold the
// shape at the same address for as long as this object lives.
const GlyphShape& LabelFont::glyph(unsigned char byte) const {
  std::call_once(made_[byte], [&] { glyphs_[byte] = &font_->glyph(indices_[byte]); });
  return *glyphs_[byte];
}

// Maps both bytes through codeOf, as the table was built, so a byte above 127 is kerned as the
// space that is drawn for it.
std::int32_t LabelFont::kerning(unsigned char left, unsigned char right) const {
  if (kerning_.empty()) return 0;
  const std::uint32_t a = codeOf(left);
  const std::uint32_t b = codeOf(right);
  return a < 128 && b < 128 ? kerning_[a * 128 + b] : 0;
}

namespace {

struct PlacedGlyph {
  const GlyphShape* shape;
  std::int64_t pen;  // glyph steps
  char byte;
};

// The place of each glyph with an outline along the string, as POV-Ray sets them: one after
// another by their advances and the font's kerning, ending at a NUL byte.
void layOut(std::string_view text, const LabelFont& font, std::vector<PlacedGlyph>& placed) {
  placed.clear();
  std::int64_t pen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == 0) break;
    // Kerning belongs between two neighbours, so the first byte has none. The left neighbour is
    // the previous byte of the text, even if it drew nothing, such as a space.
    if (i > 0) pen += font.kerning(static_cast<unsigned char>(text[i - 1]), byte);
    const GlyphShape& shape = font.glyph(byte);
    // Glyphs without ink are not listed, but the pen still moves by their advance below, so the
    // gap of a space stays. The pen counts font units here and is stored in the finer glyph steps
    // of the outlines.
    if (shape.hasInk()) placed.push_back({&shape, pen * kGlyphSteps, text[i]});
    pen += shape.advance;
  }
}

// The string of a text: up to its first NUL byte.
std::string_view stringOf(std::string_view text) {
  // Without a NUL, find gives npos and substr keeps the whole text. Both add() and find() cut the
  // text this way, so their keys agree.
  return text.substr(0, text.find('\0'));
}

// A string's coordinates are millionths of an em: written as such, and its box taken from
// the same numbers, so that a justified edge falls where the anchor puts it.
constexpr int kEmDigits = 6;
constexpr double kEmScale = 1e6;

// Rounds to the nearest millionth: 0.6543217 becomes 654322. writeLabelStrings passes the stored
// coordinates through it again, which gives back the same whole numbers.
std::int64_t emNumber(double ems) {
  return static_cast<std::int64_t>(std::llround(ems * kEmScale));
}

double onEmGrid(double ems) {
  return static_cast<double>(emNumber(ems)) / kEmScale;
}

// FNV-1a of the bytes, after `salt` bytes of 1 (another name where two strings meet on one).
std::uint64_t hashOf(std::string_view text, int salt) {
  std::uint64_t h = 14695981039346656037ull;
  const auto mix = [&h](unsigned char byte) {
    h ^= byte;
    h *= 1099511628211ull;
  };
  for (int i = 0; i < salt; ++i) mix(1);
  for (const char c : text) mix(static_cast<unsigned char>(c));
  return h;
}

// Writes "lbl_" and the 16 hexadecimal digits of the id, highest first: the shift runs from 60
// down to 0 in steps of 4. The 20 characters fill the array with no closing NUL, hence the
// explicit length.
void writeId(SceneSink& scene, std::uint64_t id) {
  char text[20] = {'l', 'b', 'l', '_'};
  for (int i = 0; i < 16; ++i) {
    text[4 + i] = "0123456789abcdef"[(id >> (60 - 4 * i)) & 15];
  }
  scene.write(std::string_view(text, sizeof text));
}

}  // namespace

// Lays out a string and stores its mesh and box under an id, then its split into single glyphs.
// Adding the same string again changes nothing. A string without ink is not stored, so find()
// gives nothing for it and its labels are passed over.
void LabelStrings::add(std::string_view text) {
  text = stringOf(text);
  if (index_.find(std::string(text)) != index_.end()) return;
  std::vector<PlacedGlyph> placed;
  layOut(text, *font_, placed);
  if (placed.empty()) return;
  LabelString string;
  // Glyph steps to ems.
  const double em = 1 / (font_->unitsPerEm() * kGlyphSteps);
  // Limits that any glyph replaces; at least one is there, since an empty layout has returned
  // above.
  double left = std::numeric_limits<double>::max();
  double right = -left;
  double bottom = left;
  double top = -left;
  for (const PlacedGlyph& g : placed) {
    left = std::min(left, static_cast<double>(g.pen + g.shape->low.x));
    right = std::max(right, static_cast<double>(g.pen + g.shape->high.x));
    bottom = std::min(bottom, static_cast<double>(g.shape->low.y));
    top = std::max(top, static_cast<double>(g.shape->high.y));
    const LayerOutline& outline = g.shape->outline;
    for (std::size_t p = 0; p < outline.polygonCount(); ++p) {
      const PolygonView polygon = outline.polygon(p);
      // A polygon's triangles count its points from 0, through its outer ring and holes alike, so
      // they are shifted by the points already in the string. If 10 points precede it, its
      // triangle 0, 1, 2 becomes 10, 11, 12.
      const auto first = static_cast<std::uint32_t>(string.points.size());
      for (std::size_t r = 0; r < polygon.ringCount(); ++r) {
        for (const OutlinePoint& q : polygon.ring(r)) {
          string.points.push_back({onEmGrid(static_cast<double>(g.pen + q.x) * em),
                                   onEmGrid(static_cast<double>(q.y) * em)});
        }
        // The end of this ring is the start of the next, so consecutive entries bound one ring.
        string.ringStart.push_back(string.points.size());
      }
      for (std::size_t t = g.shape->firstTriangle[p]; t < g.shape->firstTriangle[p + 1]; ++t) {
        const Triangle& tri = g.shape->triangles[t];
        string.triangles.push_back({first + tri[0], first + tri[1], first + tri[2]});
      }
    }
  }
  string.left = onEmGrid(left * em);
  string.right = onEmGrid(right * em);
  string.bottom = onEmGrid(bottom * em);
  string.top = onEmGrid(top * em);
  for (int salt = 0;; ++salt) {
    string.id = hashOf(text, salt);
    // The text is known to be new here, so an id already taken belongs to a different string, and
    // the next salt is tried. Ids must be unique, as each one names a declared mesh in the scene.
    if (ids_.emplace(string.id, strings_.size()).second) break;
  }
  const std::size_t self = strings_.size();
  index_.emplace(std::string(text), self);
  strings_.push_back(std::move(string));
  // Each glyph is the string of its one byte, laid out at the pen's 0.
  std::vector<LabelGlyph> glyphs;
  for (const PlacedGlyph& g : placed) {
    const std::string_view byte(&g.byte, 1);
    if (placed.size() > 1) {
      // Goes one level deep at most, as a single byte lays out to one glyph. It may append to
      // strings_ and move its elements, which is why this string is reached through its index
      // `self` and never through a reference held across the call.
      add(byte);
      glyphs.push_back(
          {index_.find(std::string(byte))->second, onEmGrid(static_cast<double>(g.pen) * em)});
    } else {
      // With one inked glyph the string is its own glyph. The pen is 0 even if spaces come before
      // it, because the mesh of the string already contains that offset.
      glyphs.push_back({self, 0});
    }
  }
  strings_[self].glyphs = std::move(glyphs);
}

std::optional<std::size_t> LabelStrings::find(std::string_view text) const {
  const auto found = index_.find(std::string(stringOf(text)));
  if (found == index_.end()) return std::nullopt;
  return found->second;
}

// Finds the matrix and shift that put a string's mesh at its label. The anchor is the fixed point:
// dx and dy first bring the justified point of the string's box to the origin, in ems, and the
// result is then scaled, turned and moved to the anchor. Gives nothing for a label of
// magnification 0, one with values that are not finite, or one that may reach beyond `farthest`.
// The caller fills in the string's index.
std::optional<LabelInstance> placeLabel(const TextLabel& label, const LabelString& string,
                                        double farthest, double anchorGrid) {
  if (label.mag == 0) return std::nullopt;
  // PRESENTATION: horizontally left, centre, right; vertically top, middle, bottom (the
  // unused value 3 as 0).
  const double dx = label.hJustify == 1   ? -(string.left + string.right) / 2
                    : label.hJustify == 2 ? -string.right
                                          : -string.left;
  const double dy = label.vJustify == 1   ? -(string.bottom + string.top) / 2
                    : label.vJustify == 2 ? -string.bottom
                                          : -string.top;
  // One em is one user unit at magnification 1.
  const double scale = static_cast<double>(label.mag);
  const Transform transform =
      exactQuarterTransformOf(scale, label.reflected, turnDegrees(label.rotation.y));
  double ax = label.x;
  double ay = label.y;
  // Moves the anchor to the nearest multiple of the grid: with a grid of 0.001, 1.2344 becomes
  // 1.234. A grid that is zero, negative or not finite leaves it alone.
  if (anchorGrid > 0 && std::isfinite(anchorGrid)) {
    const auto snapped = [anchorGrid](double v) {
      const double steps = std::round(v / anchorGrid);
      // Beyond 1e18 steps, or where the division gives no finite number, the value is kept; a
      // coordinate that is not finite is then refused by the check of `reach`.
      return std::fabs(steps) < 1e18 ? steps * anchorGrid : v;
    };
    ax = snapped(ax);
    ay = snapped(ay);
  }
  // An upper bound, by the triangle inequality, on how far from the origin the label gets: its
  // scaled diagonal, its anchor's distance and its scaled justification. At scale 2, a box of 3 by
  // 4 anchored at (6, 8) without an offset gives 2 * 5 + 10 = 20.
  const double reach =
      std::fabs(scale) * std::hypot(string.right - string.left, string.top - string.bottom) +
      std::hypot(ax, ay) + std::fabs(scale) * std::hypot(dx, dy);
  // Written as a negated `<=` so that a `farthest` that is not a number refuses the label too.
  if (!std::isfinite(reach) || !std::isfinite(transform.cosine) || !(reach <= farthest)) {
    return std::nullopt;
  }
  LabelInstance placed;
  placed.layerName = label.layerName;
  placed.height = label.height;
  // Only the turn and scale are taken from here, with no shift. (xx, xy) is where one em along the
  // baseline goes and (yx, yy) one em upwards, which is why b and c change places.
  const Affine map = affineOf(transform, 0, 0);
  placed.xx = map.a;
  placed.xy = map.c;
  placed.yx = map.b;
  placed.yy = map.d;
  // The justification goes through the matrix, the anchor does not. At scale 2 and a quarter turn
  // (xx 0, xy 2, yx -2, yy 0), dx -0.5 and anchor (10, 20) give (10, 19).
  placed.dx = ax + dx * placed.xx + dy * placed.yx;
  placed.dy = ay + dx * placed.xy + dy * placed.yy;
  return placed;
}

namespace {

// Keeps the order of the texts. A label without text, with magnification 0 or whose string has no
// stored mesh is skipped without being counted; leftOut counts only those that placeLabel refuses,
// which is why the magnification is tested here first.
template <typename Texts>
LabelInstances instancesOf(const Texts& texts, const LabelStrings& strings, double farthest,
                           double anchorGrid) {
  LabelInstances labels;
  for (const TextLabel& label : texts) {
    if (!label.text || label.mag == 0) continue;
    const std::optional<std::size_t> string = strings.find(*label.text);
    if (!string) continue;
    std::optional<LabelInstance> placed =
        placeLabel(label, strings.strings()[*string], farthest, anchorGrid);
    if (!placed) {
      ++labels.leftOut;
      continue;
    }
    placed->string = *string;
    labels.instances.push_back(*placed);
  }
  return labels;
}

}  // namespace

LabelInstances labelInstancesOf(const std::vector<TextLabel>& texts, const LabelStrings& strings,
                                double farthest, double anchorGrid) {
  return instancesOf(texts, strings, farthest, anchorGrid);
}

LabelInstances labelInstancesOf(const Cell& cell, const LabelStrings& strings, double farthest,
                                double anchorGrid) {
  return instancesOf(cell.texts(), strings, farthest, anchorGrid);
}

// Copies each label's mesh, already placed, into one mesh for each pair of layer name and height.
// Layer names are compared by address, so labels of one layer must share the same string object.
LabelMesh labelMeshOf(const LabelInstances& labels, const LabelStrings& strings) {
  LabelMesh mesh;
  for (const LabelInstance& label : labels.instances) {
    LabelLayer* layer = nullptr;
    for (LabelLayer& l : mesh.layers) {
      if (l.layerName == label.layerName && l.height == label.height) layer = &l;
    }
    if (!layer) {
      layer = &mesh.layers.emplace_back();
      layer->layerName = label.layerName;
      layer->height = label.height;
    }
    const LabelString& string = strings.strings()[label.string];
    // Indices into a layer's points are 32-bit, so a label that would take them past that range is
    // not added.
    if (layer->points.size() + string.points.size() >= std::numeric_limits<std::uint32_t>::max()) {
      continue;
    }
    const auto first = static_cast<std::uint32_t>(layer->points.size());
    for (const LabelPoint& p : string.points) layer->points.push_back(label.place(p));
    // Starts at 1, because entry 0 of a string is the start of its first ring, which the layer
    // already has as the end of its last one.
    for (std::size_t r = 1; r < string.ringStart.size(); ++r) {
      layer->ringStart.push_back(first + string.ringStart[r]);
    }
    for (const Triangle& tri : string.triangles) {
      layer->triangles.push_back({first + tri[0], first + tri[1], first + tri[2]});
    }
  }
  return mesh;
}

std::uint64_t labelFaces(const LabelInstances& labels, const LabelStrings& strings) {
  std::uint64_t faces = 0;
  for (const LabelInstance& label : labels.instances) {
    const LabelString& string = strings.strings()[label.string];
    // Top and base take each triangle once, and the wall two faces for each edge; a closed ring
    // has as many edges as points. One triangle with 3 points makes 2 + 6 = 8 faces.
    faces += 2 * string.triangles.size() + 2 * string.points.size();
  }
  return faces;
}

// Chooses for each used string whether its labels place one mesh of the whole string or one of
// each glyph, whichever adds less memory, and marks the meshes that must be declared for it.
// `copies` holds the number of labels by string index; a string with none is not declared for its
// own sake, but may be as a glyph of another.
LabelForms labelFormsOf(const LabelStrings& strings, const std::vector<std::uint64_t>& copies) {
  const std::size_t n = strings.strings().size();
  LabelForms forms{std::vector<bool>(n, false), std::vector<bool>(n, false)};
  for (std::size_t i = 0; i < n && i < copies.size(); ++i) {
    if (copies[i] == 0) continue;
    const LabelString& string = strings.strings()[i];
    const std::uint64_t glyphs = string.glyphs.size();
    // Its mesh once, then an instance a copy; or an instance of each glyph a copy.
    const std::uint64_t asMesh = string.meshFaces() * kFaceBytes;
    // The extra instances that splitting costs: 5 glyphs in 10 copies need 50 instances instead of
    // 10, so 40 more. The products saturate, so a huge count stays huge and leads to the whole
    // mesh instead of wrapping round to a small number.
    const std::uint64_t more =
        saturatedProduct(saturatedProduct(glyphs - 1, copies[i]), kInstanceBytes);
    if (glyphs > 1 && more < asMesh) {
      forms.byGlyphs[i] = true;
      for (const LabelGlyph& g : string.glyphs) forms.declared[g.string] = true;
    } else {
      forms.declared[i] = true;
    }
  }
  return forms;
}

namespace {

// The objects that one label adds as instances in `forms`.
std::uint64_t instancesOfLabel(const LabelInstance& label, const LabelStrings& strings,
                               const LabelForms& forms) {
  return label.string < forms.byGlyphs.size() && forms.byGlyphs[label.string]
             ? strings.strings()[label.string].glyphs.size()
             : 1;
}

// The layers of `labels`, in the order they first occur.
std::vector<const std::string*> layersOf(const LabelInstances& labels) {
  std::vector<const std::string*> layers;
  for (const LabelInstance& label : labels.instances) {
    // Compares the addresses of the names, as labelMeshOf does.
    if (std::find(layers.begin(), layers.end(), label.layerName) == layers.end()) {
      layers.push_back(label.layerName);
    }
  }
  return layers;
}

}  // namespace

// Counts one instance for each label and one union for each layer, whatever form labelFormsOf
// chooses.
std::uint64_t labelInstanceBytes(const LabelInstances& labels) {
  return labels.instances.size() * kInstanceBytes + layersOf(labels).size() * kUnionBytes;
}

// Writes a mesh for each string marked in `forms` and returns the number of faces written. It must
// get the same `forms` as writeLabelInstances, which refers to these meshes by id.
std::uint64_t writeLabelStrings(SceneSink& scene, const LabelStrings& strings,
                                const LabelForms& forms) {
  std::uint64_t faces = 0;
  char text[kMaxDecimalText];
  const std::string base(text, formatShortest(text, kTextThickness));
  // Three numbers of up to 21 characters and the five signs around them. The comma comes first
  // because each face follows the count or another face.
  constexpr std::size_t kFaceRoom = 3 * 21 + 5;
  const auto face = [&scene](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    char* o = scene.reserve(kFaceRoom);
    *o++ = ',';
    *o++ = '<';
    o = formatInt(o, static_cast<std::int64_t>(a));
    *o++ = ',';
    o = formatInt(o, static_cast<std::int64_t>(b));
    *o++ = ',';
    o = formatInt(o, static_cast<std::int64_t>(c));
    *o++ = '>';
    scene.commit(o);
  };
  for (std::size_t i = 0; i < strings.strings().size(); ++i) {
    if (i >= forms.declared.size() || !forms.declared[i]) continue;
    const LabelString& string = strings.strings()[i];
    scene.write("#declare ");
    writeId(scene, string.id);
    scene.write(" = mesh2{vertex_vectors{");
    scene.writeInt(static_cast<std::int64_t>(2 * string.points.size()));
    // Each point at the top, then at the base.
    for (const LabelPoint& p : string.points) {
      // Point p becomes vertex 2p at the top and 2p + 1 at the base; the face indices below rely
      // on this order.
      for (const bool top : {true, false}) {
        char* o = scene.reserve(2 * kMaxShiftedInt + base.size() + 5);
        *o++ = ',';
        *o++ = '<';
        o = formatSteps(o, emNumber(p.x), kEmDigits);
        *o++ = ',';
        o = formatSteps(o, emNumber(p.y), kEmDigits);
        *o++ = ',';
        if (top) {
          *o++ = '0';
        } else {
          std::memcpy(o, base.data(), base.size());
          o += base.size();
        }
        *o++ = '>';
        scene.commit(o);
      }
    }
    // The top and the walls: POV-Ray's faces are seen from both sides, so the top stands for
    // the base as well, 0.2 user units off, and a string costs a quarter fewer faces.
    const std::uint64_t count = string.meshFaces();
    // The count stands before the list, so meshFaces() must equal what the two loops below write:
    // the triangles and two faces for each ring edge.
    scene.write("}\nface_indices{");
    scene.writeInt(static_cast<std::int64_t>(count));
    for (const Triangle& tri : string.triangles) {
      face(2 * std::uint64_t{tri[0]}, 2 * std::uint64_t{tri[1]}, 2 * std::uint64_t{tri[2]});
    }
    // The walls: two faces for each edge of a ring.
    for (std::size_t r = 0; r + 1 < string.ringStart.size(); ++r) {
      const std::uint64_t start = 2 * string.ringStart[r];
      const std::uint64_t n = string.ringStart[r + 1] - string.ringStart[r];
      for (std::uint64_t j = 0; j < n; ++j) {
        const std::uint64_t a = start + 2 * j;
        // The remainder closes the ring. For 4 points starting at point 3, start is 6, and the
        // last edge runs from a = 12 back to b = 6, with the faces 12, 6, 7 and 12, 7, 13.
        const std::uint64_t b = start + 2 * ((j + 1) % n);
        face(a, b, b + 1);
        face(a, b + 1, a + 1);
      }
    }
    scene.write("}}\n");
    faces += count;
  }
  return faces;
}

// Writes the labels of each layer as one object, so that the texture is given once for the layer.
// In the result, `objects` counts the layers written as a single bare instance, while `unions` and
// `instances` count the others.
LabelObjects writeLabelInstances(SceneSink& scene, const LabelInstances& labels,
                                 const LabelStrings& strings, const LabelForms& forms) {
  // Without the sign of a zero ("-0").
  const auto number = [&scene](double v) {
    scene.commit(formatShortest(scene.reserve(kMaxDecimalText), v == 0 ? 0.0 : v));
  };
  // "object{lbl_ID matrix<...>": the mesh of `string` moved `pen` ems along the label's
  // baseline.
  const auto instance = [&](const LabelInstance& label, std::size_t string, double pen) {
    scene.write("object{");
    writeId(scene, strings.strings()[string].id);
    scene.write(" matrix<");
    for (const double v : {label.xx, label.xy}) {
      number(v);
      scene.write(',');
    }
    scene.write("0,");
    for (const double v : {label.yx, label.yy}) {
      number(v);
      scene.write(',');
    }
    scene.write("0,0,0,1,");
    const LabelPoint at = label.place({pen, 0});
    number(at.x);
    scene.write(',');
    number(at.y);
    scene.write(',');
    // Heights run towards negative z: the top of the letters, at 0 in the mesh, lands at -height,
    // and their base lies kTextThickness below it.
    scene.commit(formatShortest(scene.reserve(kMaxDecimalText), -label.height));
    scene.write('>');
  };
  const auto texture = [&scene](const std::string* layerName) {
    scene.write("texture{");
    writeTextureId(scene, layerName ? std::string_view(*layerName) : std::string_view());
    scene.write('}');
  };
  // The labels by layer, in the order the layers first occur.
  LabelObjects written;
  for (const std::string* layer : layersOf(labels)) {
    std::uint64_t count = 0;
    for (const LabelInstance& label : labels.instances) {
      if (label.layerName == layer) count += instancesOfLabel(label, strings, forms);
    }
    // Each label adds at least one instance, so a count of 1 means a single label placed as one
    // mesh, and the loop below writes exactly one object.
    if (count == 1) {
      // One instance takes the texture itself: POV-Ray warns of a union of one.
      for (const LabelInstance& label : labels.instances) {
        if (label.layerName != layer) continue;
        instance(label, label.string, 0);
        scene.write(' ');
        texture(layer);
        scene.write("}\n");
      }
      ++written.objects;
      continue;
    }
    scene.write("union{\n");
    for (const LabelInstance& label : labels.instances) {
      if (label.layerName != layer) continue;
      // The same test as in the count above, so `count` matches the objects written into the
      // union.
      if (instancesOfLabel(label, strings, forms) > 1) {
        for (const LabelGlyph& g : strings.strings()[label.string].glyphs) {
          instance(label, g.string, g.pen);
          scene.write("}\n");
        }
      } else {
        instance(label, label.string, 0);
        scene.write("}\n");
      }
    }
    texture(layer);
    scene.write("}\n");
    ++written.unions;
    written.instances += count;
  }
  return written;
}
