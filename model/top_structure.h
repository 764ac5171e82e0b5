// The structures that no other places, and what a structure draws with everything it places.
#pragma once

#include <cstdint>
#include <vector>

#include "model/cell_library.h"

// What a structure draws as placed: its own shapes and texts and those of every structure it
// places, counted once per placement (arrays by their columns and rows). Saturates at the
// largest std::uint64_t.
struct PlacedCounts {
  std::uint64_t shapes = 0;  // boundaries and paths
  std::uint64_t texts = 0;
};

// Counts what `top` draws as placed. A reference that closes a cycle, or names no structure of
// the library, adds nothing.
PlacedCounts placedCounts(const Cell& top, const CellLibrary& library);

// A structure that no other structure places, with what it draws as placed.
struct TopCandidate {
  Cell* cell = nullptr;
  PlacedCounts counts;
};

// The structures that no other places (a reference of a structure to itself does not count),
// in stream order; a second structure of a name already taken is left out, since a name finds
// the first one.
std::vector<TopCandidate> unplacedStructures(const CellLibrary& library);

// The candidate with the most shapes as placed; the first in stream order among equals.
// nullptr when there is none.
const TopCandidate* largestCandidate(const std::vector<TopCandidate>& candidates);
