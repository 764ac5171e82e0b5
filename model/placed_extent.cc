// The extent of a structure as placed, made once per structure, depth first.
#include "model/placed_extent.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/bottom_up.h"

namespace {

void widen(std::optional<PlacedBox>& box, double x, double y) {
  if (box) {
    box->widen(x, y);
  } else {
    box = PlacedBox{Box<double>::at(x, y)};
  }
}

// Widens the heights of `box`, which holds a shape's or a child's rectangle already, by
// `bottom` and `top`; `first` when they are its first heights.
void widenHeights(PlacedBox& box, double bottom, double top, bool first) {
  box.bottom = first ? bottom : std::min(box.bottom, bottom);
  box.top = first ? top : std::max(box.top, top);
}

// A placement's scale, mirror and turn about its point (which it is moved to).
struct Turn {
  double mag = 1;
  bool reflected = false;
  double cosine = 1;
  double sine = 0;
};

Turn turnOf(float mag, std::int32_t reflected, float rotation) {
  // The stored rotation is the negated GDS2 angle; the scene turns by the angle.
  const double angle = -static_cast<double>(rotation) * std::numbers::pi / 180;
  return {mag, reflected != 0, std::cos(angle), std::sin(angle)};
}

// The child's rectangle placed at (x, y) with `turn`: the rectangle around its four corners.
void widenByPlaced(std::optional<PlacedBox>& box, const PlacedBox& child, const Turn& turn,
                   double x, double y) {
  const bool first = !box;
  const double xs[2] = {child.xmin, child.xmax};
  const double ys[2] = {child.ymin, child.ymax};
  for (double cx : xs) {
    for (double cy : ys) {
      const double px = cx * turn.mag;
      const double py = (turn.reflected ? -cy : cy) * turn.mag;
      widen(box, x + px * turn.cosine - py * turn.sine, y + px * turn.sine + py * turn.cosine);
    }
  }
  widenHeights(*box, child.bottom, child.top, first);
}

// The pitches and counts of an array as the scene loops over it.
struct ArrayGrid {
  double dx = 0;
  double dy = 0;
  std::int32_t cols = 0;
  std::int32_t rows = 0;
};

ArrayGrid gridOf(const CellArray& array) {
  if (isQuarterTurn(array.rotation.y)) {
    return {(array.rowX - array.x) / static_cast<double>(array.rows),
            (array.colY - array.y) / static_cast<double>(array.columns), array.rows, array.columns};
  }
  return {(array.colX - array.x) / static_cast<double>(array.columns),
          (array.rowY - array.y) / static_cast<double>(array.rows), array.columns, array.rows};
}

std::optional<PlacedBox> ownShapes(const Cell& cell, bool texts) {
  std::optional<PlacedBox> box;
  const auto addHeights = [&box](bool first, float height, float thickness) {
    widenHeights(*box, height, static_cast<double>(height) + thickness, first);
  };
  for (const Prism& prism : cell.prisms()) {
    const bool first = !box;
    for (const Point& p : prism.outline()) widen(box, p.x, p.y);
    if (box) addHeights(first, prism.height, prism.thickness);
  }
  for (const PathElement& path : cell.paths()) {
    // The outline lies within the width and the longest end extension of the centre line.
    const double reach =
        std::max({static_cast<double>(path.halfWidth), static_cast<double>(path.bgnExtn),
                  static_cast<double>(path.endExtn), 0.0});
    const bool first = !box;
    for (const Point& p : path.centreLine()) {
      widen(box, p.x - reach, p.y - reach);
      widen(box, p.x + reach, p.y + reach);
    }
    if (box) addHeights(first, path.height, path.thickness);
  }
  if (!texts) return box;
  for (const TextLabel& text : cell.texts()) {
    if (!text.text) continue;
    // The glyphs run from the text's point, about 0.6 of a user unit wide and one high times
    // its magnification, turned about the point; then the scene moves a justified text, in
    // whole user units, by a share of its length across and of one unit down.
    const double length = static_cast<double>(text.text->size());
    const double mag = std::abs(static_cast<double>(text.mag));
    const double radius = std::hypot(0.6 * length * mag, mag);
    const double across = text.hJustify == 0   ? -0.5 * length
                          : text.hJustify == 1 ? -0.25 * length
                                               : 0;
    const double down = text.vJustify == 1 ? -0.5 : text.vJustify == 2 ? -1 : 0;
    const bool turned = text.rotation.y != 0;
    const double x = text.x + (turned ? down : across);
    const double y = text.y + (turned ? across : down);
    const bool first = !box;
    widen(box, x - radius, y - radius);
    widen(box, x + radius, y + radius);
    // Texts are 0.2 thick and hang down from their height.
    widenHeights(*box, text.height - 0.2, text.height, first);
  }
  return box;
}

}  // namespace

std::optional<PlacedBox> placedExtent(const Cell& top, const CellLibrary& library, bool texts) {
  using Box = std::optional<PlacedBox>;
  return bottomUp<Box>(top, library, [texts](const Cell& cell, const auto& placed) {
    Box box = ownShapes(cell, texts);
    // The child's rectangle, or none when it draws nothing or closes a cycle.
    const auto placedChild = [&](const std::string* name) -> const PlacedBox* {
      const Box* child = placed(name);
      return child && *child ? &**child : nullptr;
    };
    for (const CellRef& ref : cell.refs()) {
      if (const PlacedBox* child = placedChild(ref.cellName)) {
        widenByPlaced(box, *child, turnOf(ref.mag, ref.reflected, ref.rotation.y), ref.x, ref.y);
      }
    }
    for (const CellArray& array : cell.arrays()) {
      if (array.columns <= 0 || array.rows <= 0) continue;  // the scene places none
      const PlacedBox* child = placedChild(array.cellName);
      if (!child) continue;
      const ArrayGrid grid = gridOf(array);
      const Turn turn = turnOf(array.mag, array.reflected, array.rotation.y);
      // The placements are a lattice: its four corners bound the rest.
      for (std::int32_t c : {0, std::max(grid.cols - 1, 0)}) {
        for (std::int32_t r : {0, std::max(grid.rows - 1, 0)}) {
          widenByPlaced(box, *child, turn, array.x + grid.dx * c, array.y + grid.dy * r);
        }
      }
    }
    return box;
  });
}
