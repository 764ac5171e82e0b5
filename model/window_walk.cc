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

#include "model/bottom_up.h"

namespace {

// p -> A p + t, in database units.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1;
  double tx = 0, ty = 0;
  std::pair<double, double> apply(double x, double y) const {
    return {a * x + b * y + tx, c * x + d * y + ty};
  }
};

Affine compose(const Affine& p, const Affine& q) {
  return {p.a * q.a + p.b * q.c, p.a * q.b + p.b * q.d,          p.c * q.a + p.d * q.c,
          p.c * q.b + p.d * q.d, p.a * q.tx + p.b * q.ty + p.tx, p.c * q.tx + p.d * q.ty + p.ty};
}

// A placement's transform as the scene makes it: scaled, mirrored across x, turned by
// `degrees` counter-clockwise (the stored rotation negated), moved to (x, y).
Affine affineOf(double mag, std::int32_t reflected, double degrees, double x, double y) {
  const double angle = degrees * std::numbers::pi / 180;
  const double m = mag;
  const double s = reflected != 0 ? -1 : 1;
  return {m * std::cos(angle),
          -m * std::sin(angle) * s,
          m * std::sin(angle),
          m * std::cos(angle) * s,
          x,
          y};
}

// Magnifications a cut may compose: whole numbers up to this, so that every point stays on
// the grid and far within 64 bits.
constexpr std::int64_t kMostMagnification = std::int64_t{1} << 20;

// An exact transform on the grid: mirrored across x when `reflected`, magnified by the whole
// number `mag`, turned by `quarter` quarter turns counter-clockwise, moved by (dx, dy).
struct Turn {
  int quarter = 0;
  bool reflected = false;
  std::int64_t mag = 1;
  std::int64_t dx = 0;
  std::int64_t dy = 0;

  // The mirror and the turn alone.
  template <typename T>
  std::pair<T, T> orient(T x, T y) const {
    if (reflected) y = -y;
    switch (quarter) {
      case 1:
        return {-y, x};
      case 2:
        return {-x, -y};
      case 3:
        return {y, -x};
      default:
        return {x, y};
    }
  }
  std::pair<std::int64_t, std::int64_t> apply(std::int64_t x, std::int64_t y) const {
    const auto [rx, ry] = orient(x * mag, y * mag);
    return {rx + dx, ry + dy};
  }
  std::pair<double, double> applyReal(double x, double y) const {
    const double m = static_cast<double>(mag);
    const auto [rx, ry] = orient(x * m, y * m);
    return {rx + static_cast<double>(dx), ry + static_cast<double>(dy)};
  }
  // The point that applyReal() takes to (x, y).
  std::pair<double, double> invert(double x, double y) const {
    x -= static_cast<double>(dx);
    y -= static_cast<double>(dy);
    std::pair<double, double> p{x, y};
    switch (quarter) {
      case 1:
        p = {y, -x};
        break;
      case 2:
        p = {-x, -y};
        break;
      case 3:
        p = {-y, x};
        break;
      default:
        break;
    }
    if (reflected) p.second = -p.second;
    const double m = static_cast<double>(mag);
    return {p.first / m, p.second / m};
  }
  Affine affine() const {
    const double m = static_cast<double>(mag);
    const auto [ax, ay] = orient(m, 0.0);
    const auto [bx, by] = orient(0.0, m);
    return {ax, bx, ay, by, static_cast<double>(dx), static_cast<double>(dy)};
  }
  // The angle in degrees counter-clockwise.
  int degrees() const { return 90 * quarter; }
};

// `p` after `q`; none when the magnifications multiply beyond kMostMagnification.
std::optional<Turn> compose(const Turn& p, const Turn& q) {
  if (q.mag > kMostMagnification / p.mag) return std::nullopt;
  const auto [dx, dy] = p.apply(q.dx, q.dy);
  const int quarter = p.reflected ? (p.quarter - q.quarter + 4) % 4 : (p.quarter + q.quarter) % 4;
  return Turn{quarter, p.reflected != q.reflected, p.mag * q.mag, dx, dy};
}

// Whether the value is a whole number of database units (as far as a float tells).
bool onGrid(double v) {
  return std::abs(v - std::round(v)) < 1e-6 && std::abs(v) < 9e15;
}

bool isWholeMagnification(double mag) {
  return mag >= 1 && mag <= static_cast<double>(kMostMagnification) && std::round(mag) == mag;
}

// The exact turn of a placement at (x, y) turned by `degrees` counter-clockwise, or none:
// turned by other than quarter turns, magnified by other than a whole number, or off the grid.
std::optional<Turn> exactTurn(double mag, std::int32_t reflected, double degrees, double x,
                              double y) {
  if (!isWholeMagnification(mag) || std::fmod(degrees, 90.0) != 0 || !onGrid(x) || !onGrid(y)) {
    return {};
  }
  const long long quarters = std::llround(degrees / 90);
  return Turn{static_cast<int>(((quarters % 4) + 4) % 4), reflected != 0,
              static_cast<std::int64_t>(mag), std::llround(x), std::llround(y)};
}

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

Side sideOf(const Box<double>& box, const Box<double>& w) {
  return combine(sideOf(box.xmin, box.xmax, w.xmin, w.xmax),
                 sideOf(box.ymin, box.ymax, w.ymin, w.ymax));
}

Side sideOf(const Box<double>& box, const Box<std::int64_t>& w) {
  return combine(
      sideOf(box.xmin, box.xmax, static_cast<double>(w.xmin), static_cast<double>(w.xmax)),
      sideOf(box.ymin, box.ymax, static_cast<double>(w.ymin), static_cast<double>(w.ymax)));
}

// The box of `box` under `map`; widened by a database unit when the map is not exact on the
// grid, so that rounding never takes a crossed placement for one inside or outside.
Box<double> placedBox(const Box<double>& box, const Affine& map, bool exact) {
  std::optional<Box<double>> placed;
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

// The reach of a path's outline beyond its centre line's box: the mitre limit of twice the
// half width, the longest end extension, and half a unit for an odd width.
std::int64_t reachOf(const GridShape& shape) {
  if (!shape.isPath) return 0;
  const std::int64_t width = std::abs(static_cast<std::int64_t>(shape.width));
  return width +
         std::max<std::int64_t>({std::abs(static_cast<std::int64_t>(shape.bgnExtn)),
                                 std::abs(static_cast<std::int64_t>(shape.endExtn)), 0}) +
         1;
}

// An array's instances as the scene loops over them: (x + i*dx, y + j*dy), i < cols, j < rows,
// in database units.
struct Lattice {
  double dx = 0;
  double dy = 0;
  std::int32_t cols = 0;
  std::int32_t rows = 0;
  // From the stream's integers: dx is spanX / cols and dy spanY / rows.
  bool exact = false;
  std::int64_t spanX = 0;
  std::int64_t spanY = 0;

  // The distance of `i` steps along x (or y), in integers where it is whole.
  std::optional<std::int64_t> alongX(std::int64_t i) const { return along(i, spanX, cols); }
  std::optional<std::int64_t> alongY(std::int64_t j) const { return along(j, spanY, rows); }

 private:
  std::optional<std::int64_t> along(std::int64_t i, std::int64_t span, std::int32_t count) const {
    if (!exact || (i * span) % count != 0) return std::nullopt;
    return i * span / count;
  }
};

// A stored coordinate in database units: the reader stores each as the float of the stream's
// integer times the unit, which the division and rounding undo.
double onGridOf(float v, double unit) {
  return std::round(static_cast<double>(v) / unit);
}

Lattice latticeOf(const CellArray& array, double unit) {
  const auto step = [unit](float to, float from, std::int32_t count) {
    return (onGridOf(to, unit) - onGridOf(from, unit)) / static_cast<double>(count);
  };
  if (isQuarterTurn(array.rotation.y)) {
    return {step(array.rowX, array.x, array.rows), step(array.colY, array.y, array.columns),
            array.rows, array.columns};
  }
  return {step(array.colX, array.x, array.columns), step(array.rowY, array.y, array.rows),
          array.columns, array.rows};
}

// The lattice of `array` from the stream's own points, when they run along the axes as
// latticeOf takes them (the columns along x, or along y for a quarter turn); none for a
// skewed lattice.
std::optional<Lattice> exactLatticeOf(const CellArray& array, const GridPlacement& exact) {
  const GridPoint& o = exact.origin;
  const std::int64_t columnX = std::int64_t{exact.column.x} - o.x;
  const std::int64_t columnY = std::int64_t{exact.column.y} - o.y;
  const std::int64_t rowX = std::int64_t{exact.row.x} - o.x;
  const std::int64_t rowY = std::int64_t{exact.row.y} - o.y;
  const auto step = [](std::int64_t span, std::int32_t count) {
    return static_cast<double>(span) / static_cast<double>(count);
  };
  if (isQuarterTurn(array.rotation.y)) {
    if (columnX != 0 || rowY != 0) return std::nullopt;
    return Lattice{step(rowX, array.rows),
                   step(columnY, array.columns),
                   array.rows,
                   array.columns,
                   true,
                   rowX,
                   columnY};
  }
  if (columnY != 0 || rowX != 0) return std::nullopt;
  return Lattice{step(columnX, array.columns),
                 step(rowY, array.rows),
                 array.columns,
                 array.rows,
                 true,
                 columnX,
                 rowY};
}

// The boxes of the structures as placed in their own coordinates, each made once.
class Boxes {
 public:
  Boxes(const CellLibrary& library, const GridGeometry& grid, double unit)
      : library_(library), grid_(grid), unit_(unit) {}

  const Cell* childOf(const Cell& cell, const std::string* name) const {
    return name && *name != cell.name() ? library_.findCell(name) : nullptr;
  }

  const std::optional<Box<double>>& of(const Cell& root) {
    return bottomUp(root, library_, done_,
                    [this](const Cell& cell, const auto& boxOf) { return own(cell, boxOf); });
  }

 private:
  // `boxOf(name)`: the box of a structure this cell places, as bottomUp gives it.
  std::optional<Box<double>> own(const Cell& cell, const auto& boxOf) const {
    std::optional<Box<double>> box;
    if (const CellGrid* shapes = grid_.find(cell)) {
      for (const GridShape& shape : shapes->shapes()) {
        if (shape.count == 0) continue;
        const double reach = static_cast<double>(reachOf(shape));
        widen(box, shape.left - reach, shape.bottom - reach);
        widen(box, shape.right + reach, shape.top + reach);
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
        add(placedBox(*child,
                      affineOf(ref.mag, ref.reflected, -static_cast<double>(ref.rotation.y),
                               onGridOf(ref.x, unit_), onGridOf(ref.y, unit_)),
                      false));
      }
    }
    for (const CellArray& array : cell.arrays()) {
      if (array.columns <= 0 || array.rows <= 0) continue;
      const Box<double>* child = childBox(array.cellName);
      if (!child) continue;
      const Lattice lattice = latticeOf(array, unit_);
      for (std::int32_t i : {0, std::max(lattice.cols - 1, 0)}) {
        for (std::int32_t j : {0, std::max(lattice.rows - 1, 0)}) {
          add(placedBox(*child,
                        affineOf(array.mag, array.reflected, -static_cast<double>(array.rotation.y),
                                 onGridOf(array.x, unit_) + i * lattice.dx,
                                 onGridOf(array.y, unit_) + j * lattice.dy),
                        false));
        }
      }
    }
    return box;
  }

  const CellLibrary& library_;
  const GridGeometry& grid_;
  double unit_;
  std::unordered_map<const Cell*, std::optional<Box<double>>> done_;
};

// The rotation to store for a placement turned by `degrees` counter-clockwise: the angle
// negated, within (-180, 180].
float storedRotation(double degrees) {
  double reduced = std::fmod(degrees, 360.0);
  if (reduced <= -180) reduced += 360;
  if (reduced > 180) reduced -= 360;
  return reduced == 0 ? 0.0f : static_cast<float>(-reduced);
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
      Turn turn;
      std::vector<std::pair<const Cell*, Turn>> children;
      std::size_t next = 0;
    };
    std::vector<Frame> stack;
    std::unordered_set<const Cell*> onPath;
    const auto enter = [&](const Cell& cell, const Turn& turn, bool isTop) {
      onPath.insert(&cell);
      stack.push_back({&cell, turn, {}, 0});
      visit(cell, turn, isTop, onPath, stack.back().children);
    };
    enter(top, Turn{}, true);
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

  float user(double v) const { return static_cast<float>(v) * unit_; }

  // The placement or text's transform composed with `turn`: its point, mirror and rotation.
  template <typename Placed>
  void place(Placed& placed, const Turn& turn, double x, double y) const {
    const auto [px, py] = turn.applyReal(x, y);
    placed.x = user(px);
    placed.y = user(py);
    const double own = -static_cast<double>(placed.rotation.y);
    placed.rotation.y = storedRotation(turn.degrees() + (turn.reflected ? -own : own));
    placed.reflected = (turn.reflected != (placed.reflected != 0)) ? 1 : 0;
    placed.mag *= static_cast<float>(turn.mag);
  }

  // The instances [c0, c0 + cols) x [r0, r0 + rows) of `array` (whose own lattice is
  // `lattice`, its first instance at (x, y), database units) placed under `turn`: an array in
  // the top's coordinates whose loop places the same instances, turned, mirrored and magnified
  // as `turn` and the array make them.
  CellArray subArrayOf(const CellArray& array, const Turn& turn, double x, double y,
                       const Lattice& lattice, std::int32_t c0, std::int32_t cols, std::int32_t r0,
                       std::int32_t rows) const {
    CellArray placed = array;
    const double firstX = x + c0 * lattice.dx;
    const double firstY = y + r0 * lattice.dy;
    place(placed, turn, firstX, firstY);
    const auto [x0, y0] = turn.applyReal(firstX, firstY);
    const double m = static_cast<double>(turn.mag);
    // Where one step along each of the array's own axes goes in the top's coordinates.
    const auto [cx, cy] = turn.orient(m * lattice.dx, 0.0);
    const auto [rx, ry] = turn.orient(0.0, m * lattice.dy);
    const bool columnsAlongX = turn.orient(1, 0).first != 0;
    const std::int32_t alongX = columnsAlongX ? cols : rows;
    const std::int32_t alongY = columnsAlongX ? rows : cols;
    const double stepX = columnsAlongX ? cx : rx;
    const double stepY = columnsAlongX ? ry : cy;
    const float endX = user(x0 + alongX * stepX);
    const float endY = user(y0 + alongY * stepY);
    // The loop runs along x over the columns, or over the rows for a quarter turn.
    placed.colX = placed.x;
    placed.colY = placed.y;
    placed.rowX = placed.x;
    placed.rowY = placed.y;
    if (isQuarterTurn(placed.rotation.y)) {
      placed.rows = alongX;
      placed.rowX = endX;
      placed.columns = alongY;
      placed.colY = endY;
    } else {
      placed.columns = alongX;
      placed.colX = endX;
      placed.rows = alongY;
      placed.rowY = endY;
    }
    return placed;
  }

  // The point (x, y) of the cell under `turn`; none beyond the 32-bit range.
  static std::optional<GridPoint> placedPoint(const Turn& turn, std::int64_t x, std::int64_t y) {
    const auto [px, py] = turn.apply(x, y);
    constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
    if (px < kLow || px > kHigh || py < kLow || py > kHigh) return std::nullopt;
    return GridPoint{static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)};
  }

  // The exact numbers of a placement at (x, y) of the cell, with the stream's `own`
  // magnification and angle, under `turn`: its point moved, its angle turned (the other way
  // when the turn mirrors), its magnification multiplied. None beyond the 32-bit range.
  static std::optional<GridPlacement> placedNumbers(const Turn& turn, const GridPlacement& own,
                                                    std::int64_t x, std::int64_t y) {
    const std::optional<GridPoint> origin = placedPoint(turn, x, y);
    if (!origin) return std::nullopt;
    GridPlacement placed;
    placed.origin = placed.column = placed.row = *origin;
    placed.mag = own.mag * static_cast<double>(turn.mag);
    placed.angle = turn.degrees() + (turn.reflected ? -own.angle : own.angle);
    return placed;
  }

  // Copies `shape` into `into` under `turn`; false (with the plan's error) when a vertex
  // leaves the 32-bit range.
  bool copy(const GridShape& shape, const Turn& turn, CellGrid& into) {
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
  bool cut(const Cell& child, const Turn& turn, const std::optional<Turn>& exact, double mag,
           double degrees, std::vector<std::pair<const Cell*, Turn>>& children) {
    if (!exact) {
      refuse(child, std::fmod(degrees, 90.0) != 0 ? "turned by other than quarter turns"
                    : !isWholeMagnification(mag)  ? "magnified by other than a whole number"
                                                  : "placed off the database grid");
      return false;
    }
    const std::optional<Turn> placed = compose(turn, *exact);
    if (!placed) {
      refuse(child, "magnified more than 2^20 times over");
      return false;
    }
    children.emplace_back(&child, *placed);
    ++plan_.cut;
    return true;
  }

  void visit(const Cell& cell, const Turn& turn, bool isTop,
             const std::unordered_set<const Cell*>& onPath,
             std::vector<std::pair<const Cell*, Turn>>& children) {
    // The window in the cell's own coordinates.
    std::optional<Box<double>> local;
    for (std::int64_t x : {window_.xmin, window_.xmax}) {
      for (std::int64_t y : {window_.ymin, window_.ymax}) {
        const auto [lx, ly] = turn.invert(static_cast<double>(x), static_cast<double>(y));
        widen(local, lx, ly);
      }
    }
    const Box<double>& own = *local;
    if (const CellGrid* shapes = grid_.find(cell)) {
      for (const GridShape& shape : shapes->shapes()) {
        if (shape.count == 0) continue;
        const double reach = static_cast<double>(reachOf(shape));
        const Box<double> box{shape.left - reach, shape.bottom - reach, shape.right + reach,
                              shape.top + reach};
        const Side side = sideOf(box, own);
        if (side == Side::Outside) continue;
        if (!copy(shape, turn, side == Side::Inside ? plan_.inside : plan_.crossing)) return;
      }
    }
    for (const TextLabel& label : cell.texts()) {
      if (!label.text) continue;
      const auto [x, y] = turn.applyReal(dbu(label.x), dbu(label.y));
      if (x < static_cast<double>(window_.xmin) || x > static_cast<double>(window_.xmax) ||
          y < static_cast<double>(window_.ymin) || y > static_cast<double>(window_.ymax)) {
        continue;
      }
      plan_.texts.push_back(label);
      if (!isTop) place(plan_.texts.back(), turn, dbu(label.x), dbu(label.y));
    }
    const Affine parent = turn.affine();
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
      const GridPlacement* stream = keptRefs ? &kept->refs[n] : nullptr;
      const double x = stream ? stream->origin.x : dbu(ref.x);
      const double y = stream ? stream->origin.y : dbu(ref.y);
      const double mag = stream ? stream->mag : ref.mag;
      const double degrees = stream ? stream->angle : -static_cast<double>(ref.rotation.y);
      const std::optional<Turn> exact = exactTurn(mag, ref.reflected, degrees, x, y);
      const Affine map = compose(parent, affineOf(mag, ref.reflected, degrees, x, y));
      switch (sideOf(placedBox(*box, map, exact.has_value()), window_)) {
        case Side::Inside:
          plan_.placements.push_back(ref);
          if (!isTop) place(plan_.placements.back(), turn, dbu(ref.x), dbu(ref.y));
          plan_.exactPlacements.push_back(
              stream ? placedNumbers(turn, *stream, stream->origin.x, stream->origin.y)
                     : std::nullopt);
          ++plan_.shared;
          break;
        case Side::Outside:
          ++plan_.leftOut;
          break;
        case Side::Crossed:
          if (!cut(*child, turn, exact, mag, degrees, children)) return;
          break;
      }
    }
    for (std::size_t n = 0; n < cell.arrays().size(); ++n) {
      const CellArray& array = cell.arrays()[n];
      if (array.columns <= 0 || array.rows <= 0) continue;
      const auto [child, box] = placedChild(array.cellName);
      if (!child) continue;
      // The stream's numbers, unless its lattice is skewed: the instances are then found as
      // the default form places them.
      const GridPlacement* stream = keptArrays ? &kept->arrays[n] : nullptr;
      std::optional<Lattice> ownLattice = stream ? exactLatticeOf(array, *stream) : std::nullopt;
      if (!ownLattice) stream = nullptr;
      const Lattice lattice = ownLattice ? *ownLattice : latticeOf(array, unit_);
      const double x = stream ? stream->origin.x : dbu(array.x);
      const double y = stream ? stream->origin.y : dbu(array.y);
      const double mag = stream ? stream->mag : array.mag;
      const double degrees = stream ? stream->angle : -static_cast<double>(array.rotation.y);
      // An instance's point: in integers where the lattice is the stream's and it is whole.
      const auto instanceX = [&](std::int32_t i) {
        const std::optional<std::int64_t> d = lattice.alongX(i);
        return d ? x + static_cast<double>(*d) : x + i * lattice.dx;
      };
      const auto instanceY = [&](std::int32_t j) {
        const std::optional<std::int64_t> d = lattice.alongY(j);
        return d ? y + static_cast<double>(*d) : y + j * lattice.dy;
      };
      const bool exactSteps = onGrid(lattice.dx) && onGrid(lattice.dy);
      const bool exactFirst = exactTurn(mag, array.reflected, degrees, x, y).has_value();
      // The first instance's box; the others are moved along the axes by the parent's turn
      // of the steps, so each axis of the window sees the columns or the rows alone.
      const Affine first = compose(parent, affineOf(mag, array.reflected, degrees, x, y));
      const Box<double> b0 = placedBox(*box, first, exactFirst && exactSteps);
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
        return columnsAlongX ? sideOf(b0.xmin + shift, b0.xmax + shift, wx0, wx1)
                             : sideOf(b0.ymin + shift, b0.ymax + shift, wy0, wy1);
      };
      const auto rowSide = [&](std::int32_t j) {
        const double shift = rowSign * scale * j * lattice.dy;
        return columnsAlongX ? sideOf(b0.ymin + shift, b0.ymax + shift, wy0, wy1)
                             : sideOf(b0.xmin + shift, b0.xmax + shift, wx0, wx1);
      };
      const std::uint64_t all =
          static_cast<std::uint64_t>(lattice.cols) * static_cast<std::uint64_t>(lattice.rows);
      // The columns and rows that reach into the window, by the sides of their ends: a
      // column's side changes once at most on the way in and once on the way out, so that
      // the inner ones are found from the ends of each run.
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
      const std::uint64_t reached = static_cast<std::uint64_t>(columns_.size()) * rows_.size();
      plan_.leftOut += static_cast<std::size_t>(all - reached);
      if (allInside && isTop) {
        plan_.arrays.push_back(array);
        plan_.exactArrays.push_back(
            stream ? std::optional<ExactArray>(ExactArray{*stream, array.columns, array.rows})
                   : std::nullopt);
        plan_.shared += static_cast<std::size_t>(all);
        continue;
      }
      // The instances inside: the columns inside by the rows inside, each a run, since the
      // instances move one way along each axis. Several stay an array.
      const auto insideRun = [](const std::vector<std::pair<std::int32_t, Side>>& sides) {
        std::pair<std::int32_t, std::int32_t> run{0, -1};
        for (const auto& [index, side] : sides) {
          if (side != Side::Inside) continue;
          if (run.second < run.first) run.first = index;
          run.second = index;
        }
        return run;
      };
      const auto [c0, c1] = insideRun(columns_);
      const auto [r0, r1] = insideRun(rows_);
      const bool subArray = c1 >= c0 && r1 >= r0 && (c1 > c0 || r1 > r0);
      // The lattice of the stored points, which the default form's numbers follow.
      const Lattice stored = latticeOf(array, unit_);
      if (subArray) {
        plan_.arrays.push_back(subArrayOf(array, turn, dbu(array.x), dbu(array.y), stored, c0,
                                          c1 - c0 + 1, r0, r1 - r0 + 1));
        plan_.exactArrays.push_back(
            stream ? exactSubArray(array, *stream, lattice, turn, c0, c1 - c0 + 1, r0, r1 - r0 + 1)
                   : std::nullopt);
        plan_.shared +=
            static_cast<std::size_t>(c1 - c0 + 1) * static_cast<std::size_t>(r1 - r0 + 1);
      }
      for (const auto& [i, columnSideOf] : columns_) {
        for (const auto& [j, rowSideOf] : rows_) {
          const double ix = instanceX(i);
          const double iy = instanceY(j);
          if (combine(columnSideOf, rowSideOf) == Side::Inside) {
            if (subArray) continue;
            CellRef ref{.x = 0,
                        .y = 0,
                        .mag = array.mag,
                        .cellName = array.cellName,
                        .rotation = array.rotation,
                        .reflected = array.reflected};
            place(ref, turn, dbu(array.x) + i * stored.dx, dbu(array.y) + j * stored.dy);
            plan_.placements.push_back(ref);
            const std::optional<std::int64_t> ox = lattice.alongX(i);
            const std::optional<std::int64_t> oy = lattice.alongY(j);
            plan_.exactPlacements.push_back(
                stream && ox && oy
                    ? placedNumbers(turn, *stream, stream->origin.x + *ox, stream->origin.y + *oy)
                    : std::nullopt);
            ++plan_.shared;
            continue;
          }
          const std::optional<Turn> exact = exactTurn(mag, array.reflected, degrees, ix, iy);
          if (!cut(*child, turn, exact, mag, degrees, children)) return;
        }
      }
    }
  }

  // The exact numbers of the sub-array subArrayOf makes, from the stream's `own` numbers and
  // lattice: none when a corner of the instances kept is off the grid or beyond the 32-bit
  // range.
  static std::optional<ExactArray> exactSubArray(const CellArray& array, const GridPlacement& own,
                                                 const Lattice& lattice, const Turn& turn,
                                                 std::int32_t c0, std::int32_t cols,
                                                 std::int32_t r0, std::int32_t rows) {
    const std::optional<std::int64_t> x0 = lattice.alongX(c0);
    const std::optional<std::int64_t> x1 = lattice.alongX(std::int64_t{c0} + cols);
    const std::optional<std::int64_t> y0 = lattice.alongY(r0);
    const std::optional<std::int64_t> y1 = lattice.alongY(std::int64_t{r0} + rows);
    if (!x0 || !x1 || !y0 || !y1) return std::nullopt;
    const std::int64_t fx = own.origin.x + *x0;
    const std::int64_t fy = own.origin.y + *y0;
    std::optional<GridPlacement> placed = placedNumbers(turn, own, fx, fy);
    // The ends of the instances kept along x and along y.
    const std::optional<GridPoint> endX = placedPoint(turn, own.origin.x + *x1, fy);
    const std::optional<GridPoint> endY = placedPoint(turn, fx, own.origin.y + *y1);
    if (!placed || !endX || !endY) return std::nullopt;
    // The columns run along x, or along y for a quarter turn (see exactLatticeOf).
    if (isQuarterTurn(array.rotation.y)) {
      placed->column = *endY;
      placed->row = *endX;
      return ExactArray{*placed, rows, cols};
    }
    placed->column = *endX;
    placed->row = *endY;
    return ExactArray{*placed, cols, rows};
  }

  const GridGeometry& grid_;
  const Box<std::int64_t> window_;
  WindowPlan& plan_;
  float unit_;
  Boxes boxes_;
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
