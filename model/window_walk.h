// The hierarchy seen through a window: which placements stay shared, which are cut, which are
// left out, and the shapes of those cut in the top structure's coordinates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/box.h"
#include "model/cell_library.h"
#include "model/grid_geometry.h"
#include "model/placement_transform.h"

// What the window keeps of a top structure. A placement (an array's instance counted by
// itself) whose placed extent lies wholly inside the window stays a placement of its
// structure; one wholly outside is left out; one that the window's edge crosses is cut: its
// own shapes that lie wholly inside, and those that the edge crosses, are copied into the
// top's coordinates, and its placements are seen through the window in turn. The top
// structure is cut so itself.
struct WindowPlan {
  // The placements kept whole, in the top's coordinates: the top's own references as they
  // are, the others moved, turned and mirrored by the placements they lie in.
  std::vector<CellRef> placements;
  // The arrays of instances inside, in the top's coordinates: the top's own arrays that lie
  // wholly inside as they are, and of any other array the instances inside (when more than
  // one), moved, turned, mirrored and magnified by the placements it lies in.
  std::vector<CellArray> arrays;
  // Beside each of `placements` and `arrays` (same index), its numbers in database units as
  // the stream gives them, composed in integers through the cut placements it lies in: none
  // where the reader kept no exact placements of the structure it lies in, where an array's
  // lattice is skewed or puts the instances kept off the grid, or where a point leaves the
  // 32-bit range. An array's columns and rows are counted along its column and row points.
  std::vector<std::optional<GridPlacement>> exactPlacements;
  std::vector<std::optional<ExactArray>> exactArrays;
  // The texts whose point lies inside (closed), in the top's coordinates.
  std::vector<TextLabel> texts;
  // The shapes of the cut structures, in the top's database units: those wholly inside the
  // window, and those the window's edge crosses (to be cut once merged).
  CellGrid inside;
  CellGrid crossing;
  std::size_t shared = 0;   // placements kept whole
  std::size_t cut = 0;      // placements cut (the top not counted)
  std::size_t leftOut = 0;  // placements wholly outside
  // Set when a placement that the edge crosses cannot be cut on the grid (turned by other
  // than quarter turns, magnified by other than a whole number, or placed off the grid) or a cut
  // shape leaves the 32-bit range: no cut is made then.
  std::optional<std::string> error;
};

// The plan of `top` through `window` (database units), its shapes from `grid`. Placements of
// structures that draw nothing, are missing or close a cycle are left out, uncounted.
WindowPlan planWindow(const Cell& top, const CellLibrary& library, const GridGeometry& grid,
                      const Box<std::int64_t>& window);
