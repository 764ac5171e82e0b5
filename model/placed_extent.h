// The rectangle a structure covers as placed: through its references and arrays with their
// turns, mirrors and magnifications.
#pragma once

#include <optional>

#include "model/box.h"
#include "model/cell_library.h"

// A rectangle in user units, in double precision, and the heights that the shapes over it
// fill (from the lowest base to the highest top).
struct PlacedBox : Box<double> {
  double bottom = 0;
  double top = 0;
  bool operator==(const PlacedBox&) const = default;
};

// The box that `top`'s boundaries and paths (paths with their width and end extensions)
// and those of every structure it places cover, each placement moved, scaled, mirrored and
// turned as the scene places it. With `texts`, each text adds the square about its point,
// moved as the scene moves a justified text, that holds its glyphs at any turn. None when
// nothing is drawn. A reference that closes a cycle, or names no structure of the library,
// adds nothing.
std::optional<PlacedBox> placedExtent(const Cell& top, const CellLibrary& library,
                                      bool texts = false);
