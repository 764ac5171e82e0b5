// A merged outline cut to an axis-aligned rectangle of the layout.
#pragma once

#include "geometry/outline.h"
#include "model/box.h"

// The part of `outline` within `window` (in database units; each layer's points are in grid
// steps of its own grid factor), as polygons of the same kind: strictly simple, outer rings
// counter-clockwise and holes clockwise, no point on the line through its neighbours, large
// polygons cut in pieces as the merge cuts them. The cut edges run along the window's sides,
// so that a mesh of the result closes the cut shapes there with walls of their own. A polygon
// drawn by itself (LayerOutline::ownRings) is cut by itself, filled even-odd, and stays so.
// Layers left without polygons are dropped; the counts of shapes left out, failed or drawn
// by themselves are kept.
CellOutline clipOutline(const CellOutline& outline, const Box<std::int64_t>& window);
