// Reading glyph outlines with FreeType, uniting their contours with Clipper and triangulating
// the polygons.
#include "geometry/glyph_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <clipper.hpp>
#include <cmath>

namespace {

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// The contours of an outline as closed paths in glyph steps, curves cut into chords.
struct Flattener {
  // Set by load() before the outline is walked; it must be above zero, since curveTo() divides by
  // it.
  double tolerance = 1;  // glyph steps
  Paths contours;
  IntPoint last;  // the current point
  // The current point before rounding, updated even when lineTo() stores no point, so that the
  // next curve starts exactly where the previous segment ended.
  double lastX = 0;
  double lastY = 0;

  static double steps(FT_Pos v) { return static_cast<double>(v) * kGlyphSteps; }

  // Rounds to whole steps and drops a point equal to the one before it, so short chords leave no
  // zero-length edges.
  void lineTo(double x, double y) {
    const IntPoint p(std::llround(x), std::llround(y));
    lastX = x;
    lastY = y;
    if (contours.empty()) return;
    Path& path = contours.back();
    if (path.empty() || !(path.back() == p)) path.push_back(p);
  }

  // A curve of `degree` with the control points (x0, y0) ... in steps: chords enough that
  // the curve stays within the tolerance of them.
  void curveTo(const double (&x)[4], const double (&y)[4], int degree) {
    // Zero for evenly spaced control points on a line. For a quadratic (0, 0), (800, 1600), (1600,
    // 0) the difference is (0, -3200), so bend is 3200.
    double bend = 0;  // the largest second difference of the control points
    for (int i = 0; i + 2 <= degree; ++i) {
      bend = std::max(bend,
                      std::hypot(x[i] - 2 * x[i + 1] + x[i + 2], y[i] - 2 * y[i + 1] + y[i + 2]));
    }
    // A chord of parameter length h strays at most |B''| h^2 / 8 from the curve, and |B''| is
    // at most degree * (degree - 1) times the largest second difference.
    const double most = degree * (degree - 1) * bend;
    // Solves most * h^2 / 8 <= tolerance for h = 1 / n. With bend 3200, degree 2 and tolerance 32:
    // most is 6400, 6400 / 256 is 25, so 5 chords.
    const double n = std::ceil(std::sqrt(most / (8 * tolerance)));
    // A straight curve gives n = 0 and still needs one chord to reach its end. Above 256 the cap
    // wins over the tolerance.
    const int count = static_cast<int>(std::clamp(n, 1.0, 256.0));
    // Starts at 1 because the start point is already in the contour; at k = count, t is exactly 1,
    // so the last point is the curve's own end.
    for (int k = 1; k <= count; ++k) {
      const double t = static_cast<double>(k) / count;
      const double s = 1 - t;
      double px = 0;
      double py = 0;
      if (degree == 2) {
        px = s * s * x[0] + 2 * s * t * x[1] + t * t * x[2];
        py = s * s * y[0] + 2 * s * t * y[1] + t * t * y[2];
      } else {
        px = s * s * s * x[0] + 3 * s * s * t * x[1] + 3 * s * t * t * x[2] + t * t * t * x[3];
        py = s * s * s * y[0] + 3 * s * s * t * y[1] + 3 * s * t * t * y[2] + t * t * t * y[3];
      }
      lineTo(px, py);
    }
  }
};

// `user` is the Flattener that load() hands to FT_Outline_Decompose, which passes it on to each
// callback.
Flattener& flattenerOf(void* user) {
  return *static_cast<Flattener*>(user);
}

int moveTo(const FT_Vector* to, void* user) {
  Flattener& f = flattenerOf(user);
  // The new contour must exist before lineTo() runs, or the point would be added to the previous
  // contour.
  f.contours.emplace_back();
  f.lineTo(Flattener::steps(to->x), Flattener::steps(to->y));
  // Zero tells FreeType to go on; any other value would end the decomposition with an error.
  return 0;
}

int lineTo(const FT_Vector* to, void* user) {
  flattenerOf(user).lineTo(Flattener::steps(to->x), Flattener::steps(to->y));
  return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  Flattener& f = flattenerOf(user);
  // The fourth entry only fills the array: curveTo() does not read it for degree 2.
  const double x[4] = {f.lastX, Flattener::steps(control->x), Flattener::steps(to->x), 0};
  const double y[4] = {f.lastY, Flattener::steps(control->y), Flattener::steps(to->y), 0};
  f.curveTo(x, y, 2);
  return 0;
}

int cubicTo(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
  Flattener& f = flattenerOf(user);
  const double x[4] = {f.lastX, Flattener::steps(control1->x), Flattener::steps(control2->x),
                       Flattener::steps(to->x)};
  const double y[4] = {f.lastY, Flattener::steps(control1->y), Flattener::steps(control2->y),
                       Flattener::steps(to->y)};
  f.curveTo(x, y, 3);
  return 0;
}

// Appends the outer ring of `node` and its holes to `shape` as one polygon, then the polygons
// inside its holes.
void addPolygon(const ClipperLib::PolyNode& node, GlyphShape& shape) {
  const auto addRing = [&shape](const Path& ring) {
    for (const IntPoint& p : ring) shape.outline.points.push_back({p.X, p.Y});
    // Records the point count after the ring, which is where the next ring begins.
    shape.outline.ringStart.push_back(shape.outline.points.size());
  };
  addRing(node.Contour);
  for (const ClipperLib::PolyNode* hole : node.Childs) addRing(hole->Contour);
  // The polygon has to be closed before the recursion, or the rings of an island would be added to
  // the polygon around it.
  shape.outline.endPolygon();
  // Levels of the tree alternate between outer rings and holes, so a hole's children are outer
  // rings again and each becomes a polygon of its own.
  for (const ClipperLib::PolyNode* hole : node.Childs) {
    for (const ClipperLib::PolyNode* inner : hole->Childs) addPolygon(*inner, shape);
  }
}

}  // namespace

struct GlyphFont::FreeType {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  FT_CharMap unicode = nullptr;
  FT_CharMap roman = nullptr;
  ~FreeType() {
    // The face goes first because it belongs to the library. The null checks let open() drop a
    // half-opened object on its early returns.
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

GlyphFont::GlyphFont(std::unique_ptr<FreeType> freeType) : freeType_(std::move(freeType)) {
  // The face must already be open here; open() makes sure of that before it constructs the font.
  const FT_Face face = freeType_->face;
  unitsPerEm_ = std::max<std::int32_t>(face->units_per_EM, 1);
  glyphCount_ = static_cast<std::size_t>(std::max<FT_Long>(face->num_glyphs, 0));
  hasKerning_ = FT_HAS_KERNING(face);
  for (FT_Int i = 0; i < face->num_charmaps; ++i) {
    const FT_CharMap map = face->charmaps[i];
    // The first map of each encoding wins. The maps belong to the face and are not freed
    // separately.
    if (map->encoding == FT_ENCODING_UNICODE && !freeType_->unicode) freeType_->unicode = map;
    if (map->encoding == FT_ENCODING_APPLE_ROMAN && !freeType_->roman) freeType_->roman = map;
  }
}

// Defined here because unique_ptr needs the complete FreeType type to delete it.
GlyphFont::~GlyphFont() = default;

std::unique_ptr<GlyphFont> GlyphFont::open(const std::string& path) {
  auto freeType = std::make_unique<FreeType>();
  if (FT_Init_FreeType(&freeType->library) != 0) return nullptr;
  if (FT_New_Face(freeType->library, path.c_str(), 0, &freeType->face) != 0) return nullptr;
  if (!FT_IS_SCALABLE(freeType->face) || freeType->face->units_per_EM == 0) return nullptr;
  return std::make_unique<GlyphFont>(std::move(freeType));
}

std::uint32_t GlyphFont::glyphIndex(std::uint32_t code) {
  // Choosing a charmap changes the shared face, so the choice and the lookup must happen under one
  // lock.
  const std::lock_guard<std::mutex> lock(mutex_);
  for (const FT_CharMap map : {freeType_->unicode, freeType_->roman}) {
    if (!map || FT_Set_Charmap(freeType_->face, map) != 0) continue;
    if (const FT_UInt index = FT_Get_Char_Index(freeType_->face, code); index != 0) return index;
  }
  return 0;
}

const GlyphShape& GlyphFont::glyph(std::uint32_t index) {
  // Held through load() as well, which uses the shared face and triangulator. A glyph that fails
  // to load is stored too, as an empty shape, and is not tried again.
  const std::lock_guard<std::mutex> lock(mutex_);
  if (const auto found = byIndex_.find(index); found != byIndex_.end()) return *found->second;
  shapes_.push_back(load(index));
  byIndex_.emplace(index, &shapes_.back());
  return shapes_.back();
}

std::int32_t GlyphFont::kerning(std::uint32_t left, std::uint32_t right) {
  if (!hasKerning_) return 0;
  const std::lock_guard<std::mutex> lock(mutex_);
  FT_Vector delta{0, 0};
  // Unscaled kerning is in font units like the advance, not in glyph steps like the outline.
  if (FT_Get_Kerning(freeType_->face, left, right, FT_KERNING_UNSCALED, &delta) != 0) return 0;
  return static_cast<std::int32_t>(std::clamp<FT_Pos>(delta.x, INT32_MIN, INT32_MAX));
}

// The caller must hold mutex_. A glyph that cannot be loaded has zero metrics; a failure after the
// metrics are read keeps them and leaves the outline empty.
GlyphShape GlyphFont::load(std::uint32_t index) {
  GlyphShape shape;
  const FT_Face face = freeType_->face;
  if (index >= glyphCount_ ||
      FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) {
    return shape;
  }
  const FT_GlyphSlot slot = face->glyph;
  shape.advance = static_cast<std::int32_t>(
      std::clamp<FT_Pos>(slot->metrics.horiAdvance, INT32_MIN, INT32_MAX));
  shape.bearing = static_cast<std::int32_t>(
      std::clamp<FT_Pos>(slot->metrics.horiBearingX, INT32_MIN, INT32_MAX));
  // A glyph without points, such as a space, ends here with its advance set.
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return shape;

  Flattener flattener;
  // For an em of 1000 units this is 1000 / 500 * 16 = 32 steps, or 2 font units.
  flattener.tolerance = kGlyphTolerance * unitsPerEm_ * kGlyphSteps;
  // Zeroed so that FreeType's shift and delta leave the coordinates as they are.
  FT_Outline_Funcs funcs{};
  funcs.move_to = moveTo;
  funcs.line_to = lineTo;
  funcs.conic_to = conicTo;
  funcs.cubic_to = cubicTo;
  if (FT_Outline_Decompose(&slot->outline, &funcs, &flattener) != 0) return shape;
  // Clipper closes rings itself, so a final point that repeats the first is redundant.
  for (Path& contour : flattener.contours) {
    while (contour.size() > 1 && contour.front() == contour.back()) contour.pop_back();
  }

  // TrueType fills by the non-zero winding rule; other outlines may say even-odd.
  const ClipperLib::PolyFillType fill = (slot->outline.flags & FT_OUTLINE_EVEN_ODD_FILL)
                                            ? ClipperLib::pftEvenOdd
                                            : ClipperLib::pftNonZero;
  // A tree rather than flat paths, because addPolygon() needs to know which hole lies in which
  // outer ring.
  ClipperLib::PolyTree tree;
  try {
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    for (const Path& contour : flattener.contours) {
      if (contour.size() >= 3) clipper.AddPath(contour, ClipperLib::ptSubject, true);
    }
    if (!clipper.Execute(ClipperLib::ctUnion, tree, fill, fill)) return shape;
  } catch (const ClipperLib::clipperException&) {
    return shape;
  }
  for (const ClipperLib::PolyNode* node : tree.Childs) addPolygon(*node, shape);

  LayerOutline& outline = shape.outline;
  LayerOutline kept;
  for (std::size_t p = 0; p < outline.polygonCount(); ++p) {
    const PolygonView polygon = outline.polygon(p);
    // Remembered so that triangles written before a failure can be cut off again.
    const std::size_t before = shape.triangles.size();
    if (!triangulator_.triangulate(polygon, shape.triangles)) {
      shape.triangles.resize(before);
      ++shape.untriangulated;
      continue;
    }
    for (std::size_t r = 0; r < polygon.ringCount(); ++r) kept.addRing(polygon.ring(r));
    kept.endPolygon();
    // Pushed only for kept polygons, so indices match `kept`. If three polygons give 4 triangles,
    // a failure and 2, firstTriangle is 0, 4, 6.
    shape.firstTriangle.push_back(shape.triangles.size());
  }
  // Replaced only after the loop, which still reads from `outline`; the box below then covers kept
  // polygons alone.
  outline = std::move(kept);
  if (!outline.points.empty()) {
    shape.low = shape.high = outline.points[0];
    for (const OutlinePoint& p : outline.points) {
      shape.low = {std::min(shape.low.x, p.x), std::min(shape.low.y, p.y)};
      shape.high = {std::max(shape.high.x, p.x), std::max(shape.high.y, p.y)};
    }
  }
  return shape;
}
