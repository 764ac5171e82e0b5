// The placed boxes of structures on the grid, made bottom up once each.
#include "model/grid_boxes.h"

#include <algorithm>
#include <cmath>

#include "model/bottom_up.h"

// Boxes a structure from its children's finished boxes, so a parent never walks the shapes below
// its own level. GridBoxes::of() runs bottomUp with done_ as the store of results, and own() joins
// three sources for one cell: shapes widened by shapeReach(), the points of texts, and child boxes
// passed through placedBox(). All coordinates are in database units, with stored floats brought
// back to whole units by onGridOf() before they are used.
std::int64_t shapeReach(const GridShape& shape) {
  if (!shape.isPath) return 0;
  const std::int64_t width = std::abs(static_cast<std::int64_t>(shape.width));
  // Width 5 with end extensions 0 and 3 gives 5 + 3 + 1 = 9; width -5 gives the same.
  return width +
         std::max<std::int64_t>({std::abs(static_cast<std::int64_t>(shape.bgnExtn)),
                                 std::abs(static_cast<std::int64_t>(shape.endExtn)), 0}) +
         1;
}

Box<double> placedBox(const Box<double>& box, const Affine& map, bool exact) {
  std::optional<Box<double>> placed;
  // A turn can make any corner the extreme one, so all four are mapped: (0, 0)-(10, 2) turned by
  // 90 degrees covers x -2 to 0 and y 0 to 10.
  for (double x : {box.xmin, box.xmax}) {
    for (double y : {box.ymin, box.ymax}) {
      const auto [px, py] = map.apply(x, y);
      widen(placed, px, py);
    }
  }
  if (!exact) {
    placed->xmin -= 1;
    placed->ymin -= 1;
    placed->xmax += 1;
    placed->ymax += 1;
  }
  return *placed;
}

const std::optional<Box<double>>& GridBoxes::of(const Cell& root) {
  return bottomUp(root, library_, done_,
                  [this](const Cell& cell, const auto& boxOf) { return own(cell, boxOf); });
}

template <class BoxOf>
std::optional<Box<double>> GridBoxes::own(const Cell& cell, const BoxOf& boxOf) const {
  std::optional<Box<double>> box;
  if (const CellGrid* shapes = grid_.find(cell)) {
    for (const GridShape& shape : shapes->shapes()) {
      // Without vertices the box is the inverted (0, 0, -1, -1), which would pull in points near
      // the origin.
      if (shape.count == 0) continue;
      const double reach = static_cast<double>(shapeReach(shape));
      widen(box, shape.box.xmin - reach, shape.box.ymin - reach);
      widen(box, shape.box.xmax + reach, shape.box.ymax + reach);
    }
  }
  for (const TextLabel& label : cell.texts()) {
    if (label.text) widen(box, onGridOf(label.x, unit_), onGridOf(label.y, unit_));
  }
  const auto childBox = [&](const std::string* name) -> const Box<double>* {
    const std::optional<Box<double>>* child = boxOf(name);
    return child && *child ? &**child : nullptr;
  };
  const auto add = [&](const Box<double>& placed) {
    widen(box, placed.xmin, placed.ymin);
    widen(box, placed.xmax, placed.ymax);
  };
  for (const CellRef& ref : cell.refs()) {
    if (const Box<double>* child = childBox(ref.cellName)) {
      const Transform transform = transformOf(ref.mag, ref.reflected, turnDegrees(ref.rotation.y));
      add(placedBox(*child, affineOf(transform, onGridOf(ref.x, unit_), onGridOf(ref.y, unit_)),
                    false));
    }
  }
  for (const CellArray& array : cell.arrays()) {
    // Also keeps the lattice's steps from being divided by zero.
    if (array.columns <= 0 || array.rows <= 0) continue;
    const Box<double>* child = childBox(array.cellName);
    if (!child) continue;
    const GridLattice lattice = gridLatticeOf(array, unit_);
    const Transform transform =
        transformOf(array.mag, array.reflected, turnDegrees(array.rotation.y));
    // Instances between the corners lie within their boxes. Four columns 10 apart need only
    // offsets 0 and 30; a single column takes offset 0 twice, which changes nothing.
    for (std::int32_t i : {0, std::max(lattice.cols - 1, 0)}) {
      for (std::int32_t j : {0, std::max(lattice.rows - 1, 0)}) {
        add(placedBox(*child,
                      affineOf(transform, onGridOf(array.x, unit_) + i * lattice.dx,
                               onGridOf(array.y, unit_) + j * lattice.dy),
                      false));
      }
    }
  }
  return box;
}
