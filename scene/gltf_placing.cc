// Placements as the glTF document's nodes take them.
#include "scene/gltf_placing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Lists what a structure or a window places, in database units, and does the arithmetic for
// putting it on nodes. The placementsOf overloads take the grid's exact placements where they can
// and the reader's numbers otherwise. localOf turns positions into a shared node's axes, and
// lineLength tests whether these form matching lines. lineLength reorders its vector, so
// LocalPlacing::member is what ties an entry to its placement afterwards.
void cosSin(double degrees, double& c, double& s) {
  double reduced = std::fmod(degrees, 360.0);
  // fmod keeps the sign of its argument: -90 stays -90 and becomes 270 here, quarter 3, for a
  // cosine of 0 and a sine of -1.
  if (reduced < 0) reduced += 360;
  if (reduced == 0 || reduced == 90 || reduced == 180 || reduced == 270) {
    const int quarter = static_cast<int>(reduced / 90);
    static constexpr double kCos[] = {1, 0, -1, 0};
    static constexpr double kSin[] = {0, 1, 0, -1};
    c = kCos[quarter];
    s = kSin[quarter];
    return;
  }
  if (std::fmod(reduced, 45.0) ==
      0) {  // the half of a quarter turn, as a rotation's quaternion takes it
    const int eighth = static_cast<int>(reduced / 45);  // 1, 3, 5, 7
    const double half = std::sqrt(0.5);
    c = eighth == 1 || eighth == 7 ? half : -half;
    s = eighth < 4 ? half : -half;
    return;
  }
  const double radians = reduced * std::numbers::pi / 180;
  c = std::cos(radians);
  s = std::sin(radians);
}

Affine affineOf(const Placing& p) {
  return affineOf(exactQuarterTransformOf(p.mag, p.mirrored ? 1 : 0, p.angle), p.x, p.y);
}

Placing placingOf(const Affine& t) {
  // A mirror about x leaves the first column (a, c) alone, so the angle is read from it; the
  // mirror shows as a negative determinant, whose size is the magnification squared.
  const double det = t.a * t.d - t.b * t.c;
  Placing p;
  p.x = t.tx;
  p.y = t.ty;
  p.mag = std::sqrt(std::fabs(det));
  p.mirrored = det < 0;
  p.angle = std::atan2(t.c, t.a) * 180 / std::numbers::pi;
  return p;
}

// Undoes the turn, the mirror and the magnification of `common`, but does not subtract its x and
// y. common.mag must not be 0. With `common` at 90 degrees and magnification 2, (4, 10) becomes
// (5, -2), or (5, 2) when mirrored.
std::array<double, 2> localOf(const Placing& p, const Placing& common) {
  double c = 1, s = 0;
  cosSin(common.angle, c, s);
  const double flip = common.mirrored ? -1 : 1;
  return {(c * p.x + s * p.y) / common.mag, flip * (c * p.y - s * p.x) / common.mag};
}

std::size_t lineLength(std::vector<LocalPlacing>& local, bool rows) {
  const auto across = [rows](const LocalPlacing& l) { return rows ? l.v : l.u; };
  const auto along = [rows](const LocalPlacing& l) { return rows ? l.u : l.v; };
  std::sort(local.begin(), local.end(), [&](const LocalPlacing& a, const LocalPlacing& b) {
    return across(a) != across(b) ? across(a) < across(b) : along(a) < along(b);
  });
  std::size_t length = 1;
  while (length < local.size() && across(local[length]) == across(local[0])) ++length;
  if (local.size() % length != 0) return 0;
  // Rows at v 0 with u 0, 10, 20 and at v 5 with u 3, 13, 23 give 3: a line may start elsewhere,
  // but its offsets must match exactly, with no tolerance.
  for (std::size_t start = length; start < local.size(); start += length) {
    for (std::size_t k = 0; k < length; ++k) {
      const LocalPlacing& l = local[start + k];
      if (across(l) != across(local[start]) ||
          along(l) - along(local[start]) != along(local[k]) - along(local[0])) {
        return 0;
      }
    }
    // A longer line would otherwise pass as two: after a first row at u 0, 10, a row at 0, 10, 20,
    // 30 splits into halves with the same offsets.
    if (start + length < local.size() && across(local[start + length]) == across(local[start])) {
      return 0;
    }
  }
  return length;
}

namespace {

// A step of an array: exact where the count divides it.
double step(std::int64_t span, std::int32_t count) {
  // Dividing as integers avoids rounding a large span to double first. `count` must not be 0;
  // placementsOf drops such arrays beforehand.
  if (span % count == 0) return static_cast<double>(span / count);
  return static_cast<double>(span) / count;
}

Placed placedOf(const Cell* cell, const GridPlacement& g, bool mirrored) {
  Placed p;
  p.cell = cell;
  p.origin = {static_cast<double>(g.origin.x), static_cast<double>(g.origin.y), g.angle, g.mag,
              mirrored};
  return p;
}

Placed placedOf(const Cell* cell, const GridPlacement& g, bool mirrored, std::int32_t columns,
                std::int32_t rows) {
  Placed p = placedOf(cell, g, mirrored);
  p.array = true;
  p.columns = columns;
  p.rows = rows;
  // g.column lies `columns` steps from the origin, one past the last instance: a span of 3000 over
  // 3 columns is a step of 1000.
  p.columnX = step(std::int64_t{g.column.x} - g.origin.x, columns);
  p.columnY = step(std::int64_t{g.column.y} - g.origin.y, columns);
  p.rowX = step(std::int64_t{g.row.x} - g.origin.x, rows);
  p.rowY = step(std::int64_t{g.row.y} - g.origin.y, rows);
  return p;
}

// The same from the reader's numbers in user units, where the grid kept no exact placements.
Placed placedOf(const Cell* cell, const CellRef& ref, double userUnit) {
  Placed p;
  p.cell = cell;
  // Placing counts angles counter-clockwise and the reader's rotation.z the other way, hence the
  // sign.
  p.origin = {ref.x / userUnit, ref.y / userUnit, -static_cast<double>(ref.rotation.z), ref.mag,
              ref.reflected != 0};
  return p;
}

Placed placedOf(const Cell* cell, const CellArray& array, double userUnit) {
  Placed p;
  p.cell = cell;
  p.array = true;
  p.origin = {array.x / userUnit, array.y / userUnit, -static_cast<double>(array.rotation.z),
              array.mag, array.reflected != 0};
  p.columns = array.columns;
  p.rows = array.rows;
  const double columns = array.columns, rows = array.rows;
  p.columnX = (static_cast<double>(array.colX) - array.x) / columns / userUnit;
  p.columnY = (static_cast<double>(array.colY) - array.y) / columns / userUnit;
  p.rowX = (static_cast<double>(array.rowX) - array.x) / rows / userUnit;
  p.rowY = (static_cast<double>(array.rowY) - array.y) / rows / userUnit;
  return p;
}

}  // namespace

std::vector<Placed> placementsOf(const Cell& cell, const CellPlacements* exact, double userUnit,
                                 const DrawingCell& drawing) {
  // Entries are paired by position, so a list of another length is not used at all; references and
  // arrays are judged apart.
  const bool exactRefs = exact && exact->refs.size() == cell.refs().size();
  const bool exactArrays = exact && exact->arrays.size() == cell.arrays().size();
  std::vector<Placed> list;
  std::size_t i = 0;
  for (const CellRef& ref : cell.refs()) {
    if (const Cell* c = drawing(ref.cellName)) {
      list.push_back(exactRefs ? placedOf(c, exact->refs[i], ref.reflected != 0)
                               : placedOf(c, ref, userUnit));
    }
    // Advanced for skipped references too, or later ones would take a neighbour's exact placement.
    ++i;
  }
  i = 0;
  for (const CellArray& array : cell.arrays()) {
    // Asked before the counts are checked, since `drawing` expects one call per array, even an
    // empty one.
    const Cell* c = drawing(array.cellName);
    if (c && array.columns > 0 && array.rows > 0) {
      list.push_back(exactArrays ? placedOf(c, exact->arrays[i], array.reflected != 0,
                                            array.columns, array.rows)
                                 : placedOf(c, array, userUnit));
    }
    ++i;
  }
  return list;
}

std::vector<Placed> placementsOf(const WindowPlan& plan, double userUnit,
                                 const DrawingCell& drawing) {
  std::vector<Placed> list;
  for (std::size_t i = 0; i < plan.placements.size(); ++i) {
    const CellRef& ref = plan.placements[i];
    const Cell* cell = drawing(ref.cellName);
    if (!cell) continue;
    list.push_back(plan.exactPlacements[i]
                       ? placedOf(cell, *plan.exactPlacements[i], ref.reflected != 0)
                       : placedOf(cell, ref, userUnit));
  }
  for (std::size_t i = 0; i < plan.arrays.size(); ++i) {
    const CellArray& array = plan.arrays[i];
    const Cell* cell = drawing(array.cellName);
    if (!cell) continue;
    if (const std::optional<ExactArray>& exact = plan.exactArrays[i]) {
      // The exact array brings its own counts, which are used in place of array.columns and
      // array.rows.
      if (exact->columns <= 0 || exact->rows <= 0) continue;
      list.push_back(
          placedOf(cell, exact->placement, array.reflected != 0, exact->columns, exact->rows));
    } else if (array.columns > 0 && array.rows > 0) {
      list.push_back(placedOf(cell, array, userUnit));
    }
  }
  return list;
}
