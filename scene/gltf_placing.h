// The glTF document's placements: a placement's numbers as a node takes them, the transform
// they make, and the placements of a structure (or of a window) that draw, each array with the
// steps between its instances.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/cell.h"
#include "model/grid_geometry.h"
#include "model/placement_transform.h"
#include "model/window_walk.h"

// Cosine and sine of an angle in degrees, exact at the quarter turns and their halves.
void cosSin(double degrees, double& c, double& s);

// A placement's numbers: mirrored about x, magnified, turned about its origin, then moved.
struct Placing {
  double x = 0;
  double y = 0;
  double angle = 0;  // degrees, counter-clockwise
  double mag = 1;
  bool mirrored = false;
  double z = 0;  // a label's lift to its height
};

// The transform of a placement, as the placement module makes it (the quarter turns exact).
Affine affineOf(const Placing& p);
// A transform of turns, mirrors and magnifications as the numbers a node takes.
Placing placingOf(const Affine& t);
// Where `p` lies in the axes of a node turned, magnified and mirrored as `common`.
std::array<double, 2> localOf(const Placing& p, const Placing& common);

// A placement in the axes of a node (see localOf), with its index among the node's placements.
struct LocalPlacing {
  double u, v;
  std::size_t member;
};

// The length of the lines of `local`, sorted here by rows (along u, a line per v) or by
// columns, where every line holds the same offsets from its first placement as the first
// line; else 0.
std::size_t lineLength(std::vector<LocalPlacing>& local, bool rows);

// A reference (one instance) or an array of a structure that draws, with its steps between
// instances in database units.
struct Placed {
  const Cell* cell = nullptr;
  Placing origin;
  double columnX = 0, columnY = 0, rowX = 0, rowY = 0;
  std::int32_t columns = 1;
  std::int32_t rows = 1;
  bool array = false;

  std::uint64_t count() const {
    return static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows);
  }
  Placing at(std::int32_t i, std::int32_t j) const {
    Placing p = origin;
    p.x += i * columnX + j * rowX;
    p.y += i * columnY + j * rowY;
    return p;
  }
};

// The structure a placement names where it draws; none where it is missing, closes a cycle or
// draws nothing. Asked once per reference and array, in their order.
using DrawingCell = std::function<const Cell*(const std::string* name)>;

// The placements of `cell` whose structures draw, its references then its arrays (an array of
// no columns or no rows left out): with the stream's numbers where `exact` holds them all, else
// with the reader's numbers in user units of `userUnit` database units.
std::vector<Placed> placementsOf(const Cell& cell, const CellPlacements* exact, double userUnit,
                                 const DrawingCell& drawing);

// The same of the placements that `plan` keeps whole in a window, in the top's coordinates.
std::vector<Placed> placementsOf(const WindowPlan& plan, double userUnit,
                                 const DrawingCell& drawing);
