// The extent of a structure as placed, made once per structure, depth first.
#include "model/placed_extent.h"

#include <algorithm>
#include <cmath>

#include "model/bottom_up.h"
#include "model/placement_transform.h"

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

// The child's rectangle placed at (x, y) by `transform`: the rectangle around its four corners.
void widenByPlaced(std::optional<PlacedBox>& box, const PlacedBox& child,
                   const Transform& transform, double x, double y) {
  const bool first = !box;
  for (double cx : {child.xmin, child.xmax}) {
    for (double cy : {child.ymin, child.ymax}) {
      const auto [px, py] = transform.place(x, y, cx, cy);
      widen(box, px, py);
    }
  }
  widenHeights(*box, child.bottom, child.top, first);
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
        widenByPlaced(box, *child, transformOf(ref.mag, ref.reflected, turnDegrees(ref.rotation.y)),
                      ref.x, ref.y);
      }
    }
    for (const CellArray& array : cell.arrays()) {
      if (array.columns <= 0 || array.rows <= 0) continue;  // the scene places none
      const PlacedBox* child = placedChild(array.cellName);
      if (!child) continue;
      const Lattice<double> grid = latticeOf<double>(array, storedCoordinate);
      const Transform transform =
          transformOf(array.mag, array.reflected, turnDegrees(array.rotation.y));
      // The placements are a lattice: its four corners bound the rest.
      for (std::int32_t c : {0, std::max(grid.cols - 1, 0)}) {
        for (std::int32_t r : {0, std::max(grid.rows - 1, 0)}) {
          widenByPlaced(box, *child, transform, array.x + grid.dx * c, array.y + grid.dy * r);
        }
      }
    }
    return box;
  });
}
