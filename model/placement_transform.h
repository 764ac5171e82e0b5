// Where a placement puts its structure: the transform of a reference or an array instance
// (magnification, mirror, turn, point), the lattice of an array's instances with the quarter-turn
// rule, and their exact twins on the database grid.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "model/cell.h"
#include "model/grid_geometry.h"

// Whether a stored rotation is a quarter turn, as array loops lay out their instances: 90 or
// -90 once the angle is reduced into (-180, 180], so that 270 and -270 count as well.
bool isQuarterTurn(float rotation);

// The turn of a placement in degrees counter-clockwise: the stored rotation is the negated
// GDS2 angle.
inline double turnDegrees(float rotation) {
  return -static_cast<double>(rotation);
}

// A placement's magnification, mirror and turn about its point, as the scene makes them: a
// point (x, y) of the placed structure is mirrored across x, magnified, turned, then moved to
// the placement's point.
struct Transform {
  double mag = 1;
  bool reflected = false;
  double cosine = 1;
  double sine = 0;

  // (x, y) placed at (ox, oy).
  std::pair<double, double> place(double ox, double oy, double x, double y) const {
    const double px = x * mag;
    const double py = (reflected ? -y : y) * mag;
    return {ox + px * cosine - py * sine, oy + px * sine + py * cosine};
  }
};

// The transform of a placement turned by `degrees` counter-clockwise.
Transform transformOf(double mag, std::int32_t reflected, double degrees);
// The same with the cosine and sine of a whole number of quarter turns made exact.
Transform exactQuarterTransformOf(double mag, std::int32_t reflected, double degrees);

// p -> A p + t, the transform as a matrix, so that the transforms of nested placements compose.
struct Affine {
  double a = 1, b = 0, c = 0, d = 1;
  double tx = 0, ty = 0;
  std::pair<double, double> apply(double x, double y) const {
    return {a * x + b * y + tx, c * x + d * y + ty};
  }
  // How much it scales a length; the placements are similarities, so the same every way.
  double scale() const { return std::sqrt(std::fabs(a * d - b * c)); }
};

// `p` after `q`.
Affine compose(const Affine& p, const Affine& q);
// `transform` placed at (x, y).
Affine affineOf(const Transform& transform, double x, double y);

// An array's instances as the scene loops over them: (x + i*dx, y + j*dy), i < cols, j < rows.
template <class T>
struct Lattice {
  T dx = 0;
  T dy = 0;
  std::int32_t cols = 0;
  std::int32_t rows = 0;
};

// The lattice of `array`, in the unit and precision that `at` gives its stored coordinates and
// T divides them in. Unturned (and at any turn but a quarter turn) column i, row j stands at
// (x + i*(colX - x)/columns, y + j*(rowY - y)/rows). Quarter-turned, the column point lies along
// y and the row point along x: the loop along x then runs over the rows, so that column i, row
// j stands at (x + j*(rowX - x)/rows, y + i*(colY - y)/columns).
template <class T, class At>
Lattice<T> latticeOf(const CellArray& array, At at) {
  const auto step = [&at](float to, float from, std::int32_t count) -> T {
    return (at(to) - at(from)) / static_cast<T>(count);
  };
  if (isQuarterTurn(array.rotation.y)) {
    return {step(array.rowX, array.x, array.rows), step(array.colY, array.y, array.columns),
            array.rows, array.columns};
  }
  return {step(array.colX, array.x, array.columns), step(array.rowY, array.y, array.rows),
          array.columns, array.rows};
}

// Where column i, row j of `lattice` from (x, y) stands.
template <class T>
std::pair<double, double> instanceAt(const Lattice<T>& lattice, double x, double y, std::int32_t i,
                                     std::int32_t j) {
  return {x + static_cast<double>(lattice.dx) * i, y + static_cast<double>(lattice.dy) * j};
}

// Each instance of `lattice` from (x, y), column by column and row by row within a column,
// until `visit(x, y)` returns false.
template <class T, class Visit>
void forEachInstance(const Lattice<T>& lattice, double x, double y, Visit visit) {
  for (std::int32_t i = 0; i < lattice.cols; ++i) {
    for (std::int32_t j = 0; j < lattice.rows; ++j) {
      const auto [px, py] = instanceAt(lattice, x, y, i, j);
      if (!visit(px, py)) return;
    }
  }
}

// The stored coordinates as they are.
inline float storedCoordinate(float v) {
  return v;
}

// A stored coordinate in database units: the reader stores each as the float of the stream's
// integer times the unit, which the division and rounding undo.
double onGridOf(float v, double unit);

// A lattice in database units, and where it is the stream's own, the spans across all its
// columns and rows in integers: dx is spanX / cols and dy spanY / rows.
struct GridLattice : Lattice<double> {
  bool exact = false;
  std::int64_t spanX = 0;
  std::int64_t spanY = 0;

  // The distance of `i` steps along x (or y), where the lattice is exact and it is whole.
  std::optional<std::int64_t> alongX(std::int64_t i) const { return along(i, spanX, cols); }
  std::optional<std::int64_t> alongY(std::int64_t j) const { return along(j, spanY, rows); }

 private:
  std::optional<std::int64_t> along(std::int64_t i, std::int64_t span, std::int32_t count) const {
    if (!exact || (i * span) % count != 0) return std::nullopt;
    return i * span / count;
  }
};

// The lattice of `array` from its stored points, in database units of `unit` user units.
GridLattice gridLatticeOf(const CellArray& array, double unit);
// The lattice of `array` from the stream's own points, when they run along the axes as
// latticeOf takes them (the columns along x, or along y for a quarter turn); none for a
// skewed lattice.
std::optional<GridLattice> exactLatticeOf(const CellArray& array, const GridPlacement& exact);

// Magnifications an exact transform may compose: whole numbers up to this, so that every point
// stays on the grid and far within 64 bits.
inline constexpr std::int64_t kMostMagnification = std::int64_t{1} << 20;

// An exact transform on the grid: mirrored across x when `reflected`, magnified by the whole
// number `mag`, turned by `quarter` quarter turns counter-clockwise, moved by (dx, dy).
struct GridTransform {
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
  std::pair<double, double> invert(double x, double y) const;
  Affine affine() const;
  // The angle in degrees counter-clockwise.
  int degrees() const { return 90 * quarter; }
};

// `p` after `q`; none when the magnifications multiply beyond kMostMagnification.
std::optional<GridTransform> compose(const GridTransform& p, const GridTransform& q);

// Whether the value is a whole number of database units (as far as a float tells).
bool onGrid(double v);
bool isWholeMagnification(double mag);

// The exact transform of a placement at (x, y) turned by `degrees` counter-clockwise, or none:
// turned by other than quarter turns, magnified by other than a whole number, or off the grid.
std::optional<GridTransform> exactTransformOf(double mag, std::int32_t reflected, double degrees,
                                              double x, double y);

// The rotation to store for a placement turned by `degrees` counter-clockwise: the angle
// negated, within (-180, 180].
float storedRotation(double degrees);

// The point (x, y) under `transform`; none beyond the 32-bit range.
std::optional<GridPoint> placedPoint(const GridTransform& transform, std::int64_t x,
                                     std::int64_t y);

// The exact numbers of a placement at (x, y) with the stream's `own` magnification and angle,
// under `transform`: its point moved, its angle turned (the other way when the transform
// mirrors), its magnification multiplied. None beyond the 32-bit range.
std::optional<GridPlacement> placedNumbers(const GridTransform& transform, const GridPlacement& own,
                                           std::int64_t x, std::int64_t y);

// An array kept whole with its numbers in database units: its instances at origin + i *
// (column - origin) / columns + j * (row - origin) / rows, i < columns, j < rows.
struct ExactArray {
  GridPlacement placement;
  std::int32_t columns = 0;
  std::int32_t rows = 0;
};

// A reference, an array or a text (stored in user units of `unit` database units) at (x, y),
// database units, placed under `transform`: its point moved, its turn and mirror composed, its
// magnification multiplied.
template <typename Placed>
void placeUnder(Placed& placed, const GridTransform& transform, double x, double y, float unit) {
  const auto [px, py] = transform.applyReal(x, y);
  placed.x = static_cast<float>(px) * unit;
  placed.y = static_cast<float>(py) * unit;
  const double own = turnDegrees(placed.rotation.y);
  placed.rotation.y = storedRotation(transform.degrees() + (transform.reflected ? -own : own));
  placed.reflected = (transform.reflected != (placed.reflected != 0)) ? 1 : 0;
  placed.mag *= static_cast<float>(transform.mag);
}

// The instances [c0, c0 + cols) x [r0, r0 + rows) of `array` (whose lattice of its stored
// points is `lattice`, its first instance at (x, y), database units) placed under `transform`:
// an array in the top's coordinates whose loop places the same instances, turned, mirrored and
// magnified as `transform` and the array make them.
CellArray placedSubArray(const CellArray& array, const GridTransform& transform, double x, double y,
                         const Lattice<double>& lattice, std::int32_t c0, std::int32_t cols,
                         std::int32_t r0, std::int32_t rows, float unit);

// The exact numbers of the sub-array placedSubArray makes, from the stream's `own` numbers and
// lattice: none when a corner of the instances kept is off the grid or beyond the 32-bit range.
std::optional<ExactArray> exactSubArray(const CellArray& array, const GridPlacement& own,
                                        const GridLattice& lattice, const GridTransform& transform,
                                        std::int32_t c0, std::int32_t cols, std::int32_t r0,
                                        std::int32_t rows);
