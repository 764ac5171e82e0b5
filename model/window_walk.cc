// Walking the placements that a window's edge crosses, each under its whole transform.
#include "model/window_walk.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "model/grid_boxes.h"
#include "model/placement_transform.h"

namespace {

enum class Side : std::uint8_t { Inside, Outside, Crossed };

Side sideOf(double lo, double hi, double wlo, double whi) {
  if (lo >= wlo && hi <= whi) return Side::Inside;
  if (hi <= wlo || lo >= whi) return Side::Outside;
  return Side::Crossed;
}

Side combine(Side a, Side b) {
  if (a == Side::Outside || b == Side::Outside) return Side::Outside;
  if (a == Side::Inside && b == Side::Inside) return Side::Inside;
  return Side::Crossed;
}

// The first and last index whose side is Inside (first > last for none).
std::pair<std::int32_t, std::int32_t> insideRun(
    const std::vector<std::pair<std::int32_t, Side>>& sides) {
  std::pair<std::int32_t, std::int32_t> run{0, -1};
  for (const auto& [index, side] : sides) {
    if (side != Side::Inside) continue;
    if (run.second < run.first) run.first = index;
    run.second = index;
  }
  return run;
}

Side sideOf(const Box<double>& box, const Box<double>& w) {
  return combine(sideOf(box.xmin, box.xmax, w.xmin, w.xmax),
                 sideOf(box.ymin, box.ymax, w.ymin, w.ymax));
}

Side sideOf(const Box<double>& box, const Box<std::int64_t>& w) {
  return combine(
      sideOf(box.xmin, box.xmax, static_cast<double>(w.xmin), static_cast<double>(w.xmax)),
      sideOf(box.ymin, box.ymax, static_cast<double>(w.ymin), static_cast<double>(w.ymax)));
}

class Walk {
 public:
  Walk(const CellLibrary& library, const GridGeometry& grid, const Box<std::int64_t>& window,
       WindowPlan& plan)
      : grid_(grid),
        window_(window),
        plan_(plan),
        unit_(isUsableUnit(grid.userUnit()) ? static_cast<float>(grid.userUnit()) : 1.0f),
        boxes_(library, grid, unit_) {}

  void run(const Cell& top) {
    struct Frame {
      const Cell* cell;
      GridTransform turn;
      std::vector<std::pair<const Cell*, GridTransform>> children;
      std::size_t next = 0;
    };
    std::vector<Frame> stack;
    std::unordered_set<const Cell*> onPath;
    const auto enter = [&](const Cell& cell, const GridTransform& turn, bool isTop) {
      onPath.insert(&cell);
      stack.push_back({&cell, turn, {}, 0});
      visit(cell, turn, isTop, onPath, stack.back().children);
    };
    enter(top, GridTransform{}, true);
    while (!stack.empty() && !plan_.error) {
      Frame& frame = stack.back();
      if (frame.next < frame.children.size()) {
        const auto [child, turn] = frame.children[frame.next++];
        if (onPath.contains(child)) continue;
        enter(*child, turn, false);
        continue;
      }
      onPath.erase(frame.cell);
      stack.pop_back();
    }
  }

 private:
  double dbu(float v) const { return onGridOf(v, unit_); }

  // Copies `shape` into `into` under `turn`; false (with the plan's error) when a vertex
  // leaves the 32-bit range.
  bool copy(const GridShape& shape, const GridTransform& turn, CellGrid& into) {
    buffer_.clear();
    for (const GridPoint& p : shape.points()) {
      const std::optional<GridPoint> placed = placedPoint(turn, p.x, p.y);
      if (!placed) {
        plan_.error = "a shape cut by the window lies beyond the 32-bit range of coordinates";
        return false;
      }
      buffer_.push_back(*placed);
    }
    GridShape copied = shape;
    if (shape.isPath && turn.mag != 1) {
      const auto scaled = [&](std::int32_t v, std::int32_t& out) {
        const std::int64_t w = v * turn.mag;
        out = static_cast<std::int32_t>(w);
        return w >= std::numeric_limits<std::int32_t>::min() &&
               w <= std::numeric_limits<std::int32_t>::max();
      };
      if (!scaled(shape.width, copied.width) || !scaled(shape.bgnExtn, copied.bgnExtn) ||
          !scaled(shape.endExtn, copied.endExtn)) {
        plan_.error = "a path cut by the window is magnified beyond the 32-bit range of widths";
        return false;
      }
    }
    into.addShape(copied, buffer_);
    return true;
  }

  void refuse(const Cell& child, const char* why) {
    if (plan_.error) return;
    plan_.error = "the window's edge crosses a placement of " + child.name() + " " + why +
                  "; only placements at quarter turns, magnified by whole numbers, can be cut";
  }

  // Adds the cut placement of `child` at `exact` (none: it cannot be cut on the grid) under
  // `turn`; false after an error.
  bool cut(const Cell& child, const GridTransform& turn, const std::optional<GridTransform>& exact,
           double mag, double degrees,
           std::vector<std::pair<const Cell*, GridTransform>>& children) {
    if (!exact) {
      refuse(child, std::fmod(degrees, 90.0) != 0 ? "turned by other than quarter turns"
                    : !isWholeMagnification(mag)  ? "magnified by other than a whole number"
                                                  : "placed off the database grid");
      return false;
    }
    const std::optional<GridTransform> placed = compose(turn, *exact);
    if (!placed) {
      refuse(child, "magnified more than 2^20 times over");
      return false;
    }
    children.emplace_back(&child, *placed);
    ++plan_.cut;
    return true;
  }

  // What the visit of one cell knows of where it stands.
  struct Visit {
    const GridTransform& turn;  // the cell's placement in the top's coordinates
    Affine parent;              // the same as a matrix
    bool isTop;
    std::vector<std::pair<const Cell*, GridTransform>>& children;  // the cut placements found
  };

  void visit(const Cell& cell, const GridTransform& turn, bool isTop,
             const std::unordered_set<const Cell*>& onPath,
             std::vector<std::pair<const Cell*, GridTransform>>& children) {
    const Visit v{turn, turn.affine(), isTop, children};
    if (!visitShapes(cell, turn)) return;
    visitTexts(cell, v);
    const auto placedChild =
        [&](const std::string* name) -> std::pair<const Cell*, const Box<double>*> {
      const Cell* child = boxes_.childOf(cell, name);
      if (!child || onPath.contains(child)) return {nullptr, nullptr};
      const std::optional<Box<double>>& box = boxes_.of(*child);
      return box ? std::pair{child, &*box}
                 : std::pair<const Cell*, const Box<double>*>{nullptr, nullptr};
    };
    // The stream's own numbers of the placements, where the reader kept them all.
    const CellPlacements* kept = grid_.findPlacements(cell);
    const bool keptRefs = kept && kept->refs.size() == cell.refs().size();
    const bool keptArrays = kept && kept->arrays.size() == cell.arrays().size();
    for (std::size_t n = 0; n < cell.refs().size(); ++n) {
      const CellRef& ref = cell.refs()[n];
      const auto [child, box] = placedChild(ref.cellName);
      if (!child) continue;
      if (!visitRef(ref, keptRefs ? &kept->refs[n] : nullptr, *child, *box, v)) return;
    }
    for (std::size_t n = 0; n < cell.arrays().size(); ++n) {
      const CellArray& array = cell.arrays()[n];
      if (array.columns <= 0 || array.rows <= 0) continue;
      const auto [child, box] = placedChild(array.cellName);
      if (!child) continue;
      if (!visitArray(array, keptArrays ? &kept->arrays[n] : nullptr, *child, *box, v)) return;
    }
  }

  // Copies the shapes of `cell` that reach into the window; false after an error.
  bool visitShapes(const Cell& cell, const GridTransform& turn) {
    const CellGrid* shapes = grid_.find(cell);
    if (!shapes) return true;
    // The window in the cell's own coordinates.
    std::optional<Box<double>> local;
    for (std::int64_t x : {window_.xmin, window_.xmax}) {
      for (std::int64_t y : {window_.ymin, window_.ymax}) {
        const auto [lx, ly] = turn.invert(static_cast<double>(x), static_cast<double>(y));
        widen(local, lx, ly);
      }
    }
    const Box<double>& own = *local;
    for (const GridShape& shape : shapes->shapes()) {
      if (shape.count == 0) continue;
      const double reach = static_cast<double>(shapeReach(shape));
      const Box<double> box{shape.box.xmin - reach, shape.box.ymin - reach, shape.box.xmax + reach,
                            shape.box.ymax + reach};
      const Side side = sideOf(box, own);
      if (side == Side::Outside) continue;
      if (!copy(shape, turn, side == Side::Inside ? plan_.inside : plan_.crossing)) return false;
    }
    return true;
  }

  // Keeps the texts of `cell` whose point lies inside the window (closed).
  void visitTexts(const Cell& cell, const Visit& v) {
    for (const TextLabel& label : cell.texts()) {
      if (!label.text) continue;
      const auto [x, y] = v.turn.applyReal(dbu(label.x), dbu(label.y));
      if (x < static_cast<double>(window_.xmin) || x > static_cast<double>(window_.xmax) ||
          y < static_cast<double>(window_.ymin) || y > static_cast<double>(window_.ymax)) {
        continue;
      }
      plan_.texts.push_back(label);
      if (!v.isTop) placeUnder(plan_.texts.back(), v.turn, dbu(label.x), dbu(label.y), unit_);
    }
  }

  // Keeps, leaves out or cuts the reference `ref` of `child` (its own box `box`), with the
  // stream's numbers `stream` where the reader kept them; false after an error.
  bool visitRef(const CellRef& ref, const GridPlacement* stream, const Cell& child,
                const Box<double>& box, const Visit& v) {
    const double x = stream ? stream->origin.x : dbu(ref.x);
    const double y = stream ? stream->origin.y : dbu(ref.y);
    const double mag = stream ? stream->mag : ref.mag;
    const double degrees = stream ? stream->angle : turnDegrees(ref.rotation.y);
    const std::optional<GridTransform> exact = exactTransformOf(mag, ref.reflected, degrees, x, y);
    const Affine map = compose(v.parent, affineOf(transformOf(mag, ref.reflected, degrees), x, y));
    switch (sideOf(placedBox(box, map, exact.has_value()), window_)) {
      case Side::Inside:
        plan_.placements.push_back(ref);
        if (!v.isTop) placeUnder(plan_.placements.back(), v.turn, dbu(ref.x), dbu(ref.y), unit_);
        plan_.exactPlacements.push_back(
            stream ? placedNumbers(v.turn, *stream, stream->origin.x, stream->origin.y)
                   : std::nullopt);
        ++plan_.shared;
        return true;
      case Side::Outside:
        ++plan_.leftOut;
        return true;
      case Side::Crossed:
        return cut(child, v.turn, exact, mag, degrees, v.children);
    }
    return true;
  }

  // The columns and rows of `lattice` that reach into the window, with their sides, into
  // columns_ and rows_; `first` is the box of the first instance, which the others are moved
  // from along the axes by the parent's turn of the steps, so that each axis of the window sees
  // the columns or the rows alone. Returns whether all lie inside.
  bool latticeSides(const GridLattice& lattice, const Box<double>& first,
                    const GridTransform& turn) {
    const auto [sx, sy] = turn.orient(1, 0);  // where a column step goes
    const bool columnsAlongX = sx != 0;
    const double columnSign = static_cast<double>(columnsAlongX ? sx : sy);
    const auto [tx, ty] = turn.orient(0, 1);
    const double scale = static_cast<double>(turn.mag);
    const double rowSign = static_cast<double>(columnsAlongX ? ty : tx);
    const double wx0 = static_cast<double>(window_.xmin), wx1 = static_cast<double>(window_.xmax);
    const double wy0 = static_cast<double>(window_.ymin), wy1 = static_cast<double>(window_.ymax);
    const auto columnSide = [&](std::int32_t i) {
      const double shift = columnSign * scale * i * lattice.dx;
      return columnsAlongX ? sideOf(first.xmin + shift, first.xmax + shift, wx0, wx1)
                           : sideOf(first.ymin + shift, first.ymax + shift, wy0, wy1);
    };
    const auto rowSide = [&](std::int32_t j) {
      const double shift = rowSign * scale * j * lattice.dy;
      return columnsAlongX ? sideOf(first.ymin + shift, first.ymax + shift, wy0, wy1)
                           : sideOf(first.xmin + shift, first.xmax + shift, wx0, wx1);
    };
    columns_.clear();
    rows_.clear();
    bool allInside = true;
    for (std::int32_t i = 0; i < lattice.cols; ++i) {
      const Side side = columnSide(i);
      allInside = allInside && side == Side::Inside;
      if (side != Side::Outside) columns_.emplace_back(i, side);
    }
    for (std::int32_t j = 0; j < lattice.rows; ++j) {
      const Side side = rowSide(j);
      allInside = allInside && side == Side::Inside;
      if (side != Side::Outside) rows_.emplace_back(j, side);
    }
    return allInside;
  }

  // Keeps, leaves out or cuts the instances of `array` as visitRef does a reference; the
  // instances inside stay an array where there are several. False after an error.
  bool visitArray(const CellArray& array, const GridPlacement* stream, const Cell& child,
                  const Box<double>& box, const Visit& v) {
    // The stream's numbers, unless its lattice is skewed: the instances are then found as
    // the default form places them.
    std::optional<GridLattice> ownLattice = stream ? exactLatticeOf(array, *stream) : std::nullopt;
    if (!ownLattice) stream = nullptr;
    const ArrayVisit a{array,
                       stream,
                       ownLattice ? *ownLattice : gridLatticeOf(array, unit_),
                       stream ? stream->origin.x : dbu(array.x),
                       stream ? stream->origin.y : dbu(array.y),
                       stream ? stream->mag : array.mag,
                       stream ? stream->angle : turnDegrees(array.rotation.y)};
    const bool exactSteps = onGrid(a.lattice.dx) && onGrid(a.lattice.dy);
    const bool exactFirst =
        exactTransformOf(a.mag, array.reflected, a.degrees, a.x, a.y).has_value();
    const Affine first =
        compose(v.parent, affineOf(transformOf(a.mag, array.reflected, a.degrees), a.x, a.y));
    const bool allInside =
        latticeSides(a.lattice, placedBox(box, first, exactFirst && exactSteps), v.turn);
    const std::uint64_t all =
        static_cast<std::uint64_t>(a.lattice.cols) * static_cast<std::uint64_t>(a.lattice.rows);
    const std::uint64_t reached = static_cast<std::uint64_t>(columns_.size()) * rows_.size();
    plan_.leftOut += static_cast<std::size_t>(all - reached);
    if (allInside && v.isTop) {
      plan_.arrays.push_back(array);
      plan_.exactArrays.push_back(
          stream ? std::optional<ExactArray>(ExactArray{*stream, array.columns, array.rows})
                 : std::nullopt);
      plan_.shared += static_cast<std::size_t>(all);
      return true;
    }
    return keepInstances(a, child, v);
  }

  // An array as visitArray sees it: the stream's numbers where they are used, its lattice, and
  // its first instance's point, magnification and angle, database units.
  struct ArrayVisit {
    const CellArray& array;
    const GridPlacement* stream;
    GridLattice lattice;
    double x, y, mag, degrees;
  };

  // Keeps the instances inside of those that columns_ and rows_ reach, and cuts the others: the
  // columns inside by the rows inside, each a run, since the instances move one way along each
  // axis. Several stay an array. False after an error.
  bool keepInstances(const ArrayVisit& a, const Cell& child, const Visit& v) {
    const CellArray& array = a.array;
    const GridLattice& lattice = a.lattice;
    // An instance's point: in integers where the lattice is the stream's and it is whole.
    const auto instanceX = [&](std::int32_t i) {
      const std::optional<std::int64_t> d = lattice.alongX(i);
      return d ? a.x + static_cast<double>(*d) : a.x + i * lattice.dx;
    };
    const auto instanceY = [&](std::int32_t j) {
      const std::optional<std::int64_t> d = lattice.alongY(j);
      return d ? a.y + static_cast<double>(*d) : a.y + j * lattice.dy;
    };
    const auto [c0, c1] = insideRun(columns_);
    const auto [r0, r1] = insideRun(rows_);
    const bool subArray = c1 >= c0 && r1 >= r0 && (c1 > c0 || r1 > r0);
    // The lattice of the stored points, which the default form's numbers follow.
    const GridLattice stored = gridLatticeOf(array, unit_);
    if (subArray) {
      plan_.arrays.push_back(placedSubArray(array, v.turn, dbu(array.x), dbu(array.y), stored, c0,
                                            c1 - c0 + 1, r0, r1 - r0 + 1, unit_));
      plan_.exactArrays.push_back(a.stream ? exactSubArray(array, *a.stream, lattice, v.turn, c0,
                                                           c1 - c0 + 1, r0, r1 - r0 + 1)
                                           : std::nullopt);
      plan_.shared += static_cast<std::size_t>(c1 - c0 + 1) * static_cast<std::size_t>(r1 - r0 + 1);
    }
    for (const auto& [i, columnSideOf] : columns_) {
      for (const auto& [j, rowSideOf] : rows_) {
        if (combine(columnSideOf, rowSideOf) != Side::Inside) {
          const std::optional<GridTransform> exact =
              exactTransformOf(a.mag, array.reflected, a.degrees, instanceX(i), instanceY(j));
          if (!cut(child, v.turn, exact, a.mag, a.degrees, v.children)) return false;
          continue;
        }
        if (subArray) continue;
        CellRef ref{.x = 0,
                    .y = 0,
                    .mag = array.mag,
                    .cellName = array.cellName,
                    .rotation = array.rotation,
                    .reflected = array.reflected};
        placeUnder(ref, v.turn, dbu(array.x) + i * stored.dx, dbu(array.y) + j * stored.dy, unit_);
        plan_.placements.push_back(ref);
        const std::optional<std::int64_t> ox = lattice.alongX(i);
        const std::optional<std::int64_t> oy = lattice.alongY(j);
        plan_.exactPlacements.push_back(
            a.stream && ox && oy ? placedNumbers(v.turn, *a.stream, a.stream->origin.x + *ox,
                                                 a.stream->origin.y + *oy)
                                 : std::nullopt);
        ++plan_.shared;
      }
    }
    return true;
  }

  const GridGeometry& grid_;
  const Box<std::int64_t> window_;
  WindowPlan& plan_;
  float unit_;
  GridBoxes boxes_;
  std::vector<GridPoint> buffer_;
  std::vector<std::pair<std::int32_t, Side>> columns_;
  std::vector<std::pair<std::int32_t, Side>> rows_;
};

}  // namespace

WindowPlan planWindow(const Cell& top, const CellLibrary& library, const GridGeometry& grid,
                      const Box<std::int64_t>& window) {
  WindowPlan plan;
  Walk(library, grid, window, plan).run(top);
  return plan;
}
