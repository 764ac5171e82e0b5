// Cutting a large polygon across one axis into many strips in one pass.
#pragma once

#include <cstddef>
#include <vector>

#include "geometry/clipper_paths.h"

// The cut lines x = c (y = c when `alongY`) for `rings` (a polygon: its outer ring and its
// holes), rising: corner coordinates strictly inside the polygon's box, at each of which the
// line meets every edge it crosses on a grid point, chosen so that each strip between two
// lines holds about `stripPoints` corners at most (more where the corners on one line alone
// are more). Empty when no line can be drawn.
std::vector<ClipperLib::cInt> stripCuts(const Paths& rings, bool alongY, std::size_t stripPoints);

// The rings of each strip between the lines `cuts` (from stripCuts; strip k lies between
// line k - 1 and line k, the first and last are open to one side): each ring of `rings` with
// its edges split where they cross a line, and of those points the ones in the strip, in the
// ring's order, each stretch outside the strip replaced by a step just beyond its line.
// (Each point strictly inside the strip so keeps its winding number, so that the strip's
// rings intersected with the strip by the non-zero rule are the polygon's part in it.) A
// strip that a ring only touches gets nothing of it.
void cutIntoStrips(const Paths& rings, bool alongY, const std::vector<ClipperLib::cInt>& cuts,
                   std::vector<Paths>& strips);
