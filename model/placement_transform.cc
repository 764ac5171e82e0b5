// The transforms and lattices of placements, in reals and exactly on the grid.
#include "model/placement_transform.h"

#include <cmath>
#include <limits>
#include <numbers>

// Turns stored placements into transforms and array lattices, in two parallel forms. The real form
// (Transform, Affine, Lattice) takes any angle and magnification; the exact form (GridTransform,
// GridPlacement, 64-bit spans) takes quarter turns and whole magnifications, and returns none
// where a result would leave the grid or its range. The quarter-turn test here decides which of an
// array's points runs along x, so code that reads or writes column and row points must apply it
// the same way.
bool isQuarterTurn(float rotation) {
  float reduced = std::fmod(rotation, 360.0f);
  if (reduced <= -180) reduced += 360;
  if (reduced > 180) reduced -= 360;
  return reduced == 90 || reduced == -90;
}

Transform transformOf(double mag, std::int32_t reflected, double degrees) {
  const double angle = degrees * std::numbers::pi / 180;
  return {mag, reflected != 0, std::cos(angle), std::sin(angle)};
}

// For 90 degrees std::cos gives a tiny non-zero value; rounding makes it 0, so right angles leave
// no residue in the products. Other angles pass unchanged.
Transform exactQuarterTransformOf(double mag, std::int32_t reflected, double degrees) {
  Transform transform = transformOf(mag, reflected, degrees);
  if (std::fmod(degrees, 90) == 0) {
    transform.cosine = std::round(transform.cosine);
    transform.sine = std::round(transform.sine);
  }
  return transform;
}

// The offset of `q` goes through the matrix of `p` before the offset of `p` is added, so the order
// of the arguments matters.
Affine compose(const Affine& p, const Affine& q) {
  return {p.a * q.a + p.b * q.c, p.a * q.b + p.b * q.d,          p.c * q.a + p.d * q.c,
          p.c * q.b + p.d * q.d, p.a * q.tx + p.b * q.ty + p.tx, p.c * q.tx + p.d * q.ty + p.ty};
}

// The mirror negates y before the turn, so its sign falls on the second column alone, matching
// Transform::place().
Affine affineOf(const Transform& transform, double x, double y) {
  const double m = transform.mag;
  const double s = transform.reflected ? -1 : 1;
  return {m * transform.cosine,
          -m * transform.sine * s,
          m * transform.sine,
          m * transform.cosine * s,
          x,
          y};
}

double onGridOf(float v, double unit) {
  return std::round(static_cast<double>(v) / unit);
}

// Points are rounded to the grid before the division, so the steps may still be fractions. `exact`
// stays false, and alongX() and alongY() therefore give none.
GridLattice gridLatticeOf(const CellArray& array, double unit) {
  GridLattice lattice;
  static_cast<Lattice<double>&>(lattice) =
      latticeOf<double>(array, [unit](float v) { return onGridOf(v, unit); });
  return lattice;
}

std::optional<GridLattice> exactLatticeOf(const CellArray& array, const GridPlacement& exact) {
  const GridPoint& o = exact.origin;
  // Widened before subtracting, as the difference of two 32-bit coordinates can need 33 bits.
  const std::int64_t columnX = std::int64_t{exact.column.x} - o.x;
  const std::int64_t columnY = std::int64_t{exact.column.y} - o.y;
  const std::int64_t rowX = std::int64_t{exact.row.x} - o.x;
  const std::int64_t rowY = std::int64_t{exact.row.y} - o.y;
  const auto step = [](std::int64_t span, std::int32_t count) {
    return static_cast<double>(span) / static_cast<double>(count);
  };
  // Along x the row point for a quarter turn, else the column point (see latticeOf); the
  // other point must lie across.
  const bool quarter = isQuarterTurn(array.rotation.y);
  if ((quarter ? columnX : rowX) != 0 || (quarter ? rowY : columnY) != 0) return std::nullopt;
  GridLattice lattice;
  lattice.exact = true;
  // cols counts steps along x, whichever of the array's counts that is: a quarter-turned array of
  // 2 columns and 5 rows gets cols 5 and rows 2.
  lattice.cols = quarter ? array.rows : array.columns;
  lattice.rows = quarter ? array.columns : array.rows;
  lattice.spanX = quarter ? rowX : columnX;
  lattice.spanY = quarter ? columnY : rowY;
  lattice.dx = step(lattice.spanX, lattice.cols);
  lattice.dy = step(lattice.spanY, lattice.rows);
  return lattice;
}

// Undoes the steps of applyReal() in reverse: move, turn, mirror, magnification. The mirror must
// come after the turn is undone, since the two do not commute.
std::pair<double, double> GridTransform::invert(double x, double y) const {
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

Affine GridTransform::affine() const {
  // The matrix columns are the images of (m, 0) and (0, m): a quarter turn with magnification 2
  // gives (0, 2) and (-2, 0).
  const double m = static_cast<double>(mag);
  const auto [ax, ay] = orient(m, 0.0);
  const auto [bx, by] = orient(0.0, m);
  return {ax, bx, ay, by, static_cast<double>(dx), static_cast<double>(dy)};
}

std::optional<GridTransform> compose(const GridTransform& p, const GridTransform& q) {
  // Dividing the limit tests the product without forming it: with p.mag 3, q.mag may be at most
  // 349525.
  if (q.mag > kMostMagnification / p.mag) return std::nullopt;
  const auto [dx, dy] = p.apply(q.dx, q.dy);
  // A mirror reverses the turns inside it: a mirrored `p` with quarter 1 over quarter 3 gives (1 -
  // 3 + 4) % 4 = 2.
  const int quarter = p.reflected ? (p.quarter - q.quarter + 4) % 4 : (p.quarter + q.quarter) % 4;
  return GridTransform{quarter, p.reflected != q.reflected, p.mag * q.mag, dx, dy};
}

bool onGrid(double v) {
  // The size limit stays below 2^53, where doubles still hold each whole number, and lets
  // std::llround fit in 64 bits. NaN fails both comparisons.
  return std::abs(v - std::round(v)) < 1e-6 && std::abs(v) < 9e15;
}

bool isWholeMagnification(double mag) {
  return mag >= 1 && mag <= static_cast<double>(kMostMagnification) && std::round(mag) == mag;
}

std::optional<GridTransform> exactTransformOf(double mag, std::int32_t reflected, double degrees,
                                              double x, double y) {
  if (!isWholeMagnification(mag) || std::fmod(degrees, 90.0) != 0 || !onGrid(x) || !onGrid(y)) {
    return {};
  }
  const long long quarters = std::llround(degrees / 90);
  // The remainder of a negative number is negative in C++, so 4 is added: -90 degrees is -1
  // quarters and becomes 3.
  return GridTransform{static_cast<int>(((quarters % 4) + 4) % 4), reflected != 0,
                       static_cast<std::int64_t>(mag), std::llround(x), std::llround(y)};
}

// 270 degrees reduces to -90 and is stored as 90. Zero is returned apart so that negation does not
// yield a negative zero.
float storedRotation(double degrees) {
  double reduced = std::fmod(degrees, 360.0);
  if (reduced <= -180) reduced += 360;
  if (reduced > 180) reduced -= 360;
  return reduced == 0 ? 0.0f : static_cast<float>(-reduced);
}

std::optional<GridPoint> placedPoint(const GridTransform& transform, std::int64_t x,
                                     std::int64_t y) {
  const auto [px, py] = transform.apply(x, y);
  // The range is tested in 64 bits before the casts, which would otherwise change the value
  // silently.
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  if (px < kLow || px > kHigh || py < kLow || py > kHigh) return std::nullopt;
  return GridPoint{static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)};
}

std::optional<GridPlacement> placedNumbers(const GridTransform& transform, const GridPlacement& own,
                                           std::int64_t x, std::int64_t y) {
  const std::optional<GridPoint> origin = placedPoint(transform, x, y);
  if (!origin) return std::nullopt;
  GridPlacement placed;
  // Column and row points start at the origin, as a reference keeps them; exactSubArray() then
  // sets them for an array.
  placed.origin = placed.column = placed.row = *origin;
  placed.mag = own.mag * static_cast<double>(transform.mag);
  // The sum is not reduced: a turn of 270 with an own angle of 180 gives 450.
  placed.angle = transform.degrees() + (transform.reflected ? -own.angle : own.angle);
  return placed;
}

CellArray placedSubArray(const CellArray& array, const GridTransform& transform, double x, double y,
                         const Lattice<double>& lattice, std::int32_t c0, std::int32_t cols,
                         std::int32_t r0, std::int32_t rows, float unit) {
  CellArray placed = array;
  const double firstX = x + c0 * lattice.dx;
  const double firstY = y + r0 * lattice.dy;
  // Sets the point, rotation, mirror and magnification of the copy; the rotation must be final
  // before the quarter-turn test below reads it.
  placeUnder(placed, transform, firstX, firstY, unit);
  const auto [x0, y0] = transform.applyReal(firstX, firstY);
  const double m = static_cast<double>(transform.mag);
  // Where one step along each of the array's own axes goes in the top's coordinates.
  const auto [cx, cy] = transform.orient(m * lattice.dx, 0.0);
  const auto [rx, ry] = transform.orient(0.0, m * lattice.dy);
  // Under an odd number of quarter turns the lattice's x steps run along y, so counts and steps
  // change places.
  const bool columnsAlongX = transform.orient(1, 0).first != 0;
  const std::int32_t alongX = columnsAlongX ? cols : rows;
  const std::int32_t alongY = columnsAlongX ? rows : cols;
  const double stepX = columnsAlongX ? cx : rx;
  const double stepY = columnsAlongX ? ry : cy;
  // The end lies one step past the last instance, because latticeOf() divides the span by the
  // count: 3 instances 10 apart from 100 end at 130, and (130 - 100) / 3 is 10 again.
  const float endX = static_cast<float>(x0 + alongX * stepX) * unit;
  const float endY = static_cast<float>(y0 + alongY * stepY) * unit;
  // The loop runs along x over the columns, or over the rows for a quarter turn.
  placed.colX = placed.x;
  placed.colY = placed.y;
  placed.rowX = placed.x;
  placed.rowY = placed.y;
  // Tests the composed rotation, not the array's own, since latticeOf() will read the result by
  // it.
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

std::optional<ExactArray> exactSubArray(const CellArray& array, const GridPlacement& own,
                                        const GridLattice& lattice, const GridTransform& transform,
                                        std::int32_t c0, std::int32_t cols, std::int32_t r0,
                                        std::int32_t rows) {
  // Only the first instance and the end of the range need whole distances: a span of 100 over 8
  // columns steps by 12.5, so c0 = 2 gives 25 while c0 = 1 gives none.
  const std::optional<std::int64_t> x0 = lattice.alongX(c0);
  const std::optional<std::int64_t> x1 = lattice.alongX(std::int64_t{c0} + cols);
  const std::optional<std::int64_t> y0 = lattice.alongY(r0);
  const std::optional<std::int64_t> y1 = lattice.alongY(std::int64_t{r0} + rows);
  if (!x0 || !x1 || !y0 || !y1) return std::nullopt;
  const std::int64_t fx = own.origin.x + *x0;
  const std::int64_t fy = own.origin.y + *y0;
  std::optional<GridPlacement> placed = placedNumbers(transform, own, fx, fy);
  // The ends of the instances kept along x and along y.
  const std::optional<GridPoint> endX = placedPoint(transform, own.origin.x + *x1, fy);
  // Each end is moved from the array's own axes by `transform`, so under a quarter turn endX may
  // differ from the origin in y.
  const std::optional<GridPoint> endY = placedPoint(transform, fx, own.origin.y + *y1);
  if (!placed || !endX || !endY) return std::nullopt;
  // The columns run along x, or along y for a quarter turn (see exactLatticeOf).
  if (isQuarterTurn(array.rotation.y)) {
    // Here the array's own rotation decides, because the ends still belong to its own columns and
    // rows. The lattice's y count is then the number of columns, hence the swapped counts.
    placed->column = *endY;
    placed->row = *endX;
    return ExactArray{*placed, rows, cols};
  }
  placed->column = *endX;
  placed->row = *endY;
  return ExactArray{*placed, cols, rows};
}
