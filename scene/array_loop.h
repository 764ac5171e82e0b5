// An array reference as two nested POV-Ray loops that place the instances.
#pragma once

#include <cstdint>
#include <optional>

#include "model/cell.h"
#include "scene/scene_sink.h"

// What the loops declare: the outer loop runs colcount over `cols` steps of `dx` in x, the
// inner loop rowcount over `rows` steps of `dy` in y.
struct ArrayLoop {
  float dx = 0;
  float dy = 0;
  std::int32_t cols = 0;
  std::int32_t rows = 0;
};

// The loop values of `array`, or none when it has 0 columns or 0 rows. Unturned (and any
// turn but a quarter turn): column i, row j at (x + i*dx, y + j*dy) with dx, dy the column
// and row pitches taken along x and y. Quarter-turned, the column point lies along y and the
// row point along x: the outer loop then runs over the rows, so that column i, row j stands at
// (x + j*(rowX - x)/rows, y + i*(colY - y)/columns).
std::optional<ArrayLoop> arrayLoopOf(const CellArray& array);

// Writes the "#declare dx ..." lines and the two "#while" loops of `array`; nothing when
// arrayLoopOf gives none.
void writeArray(SceneSink& scene, const CellArray& array);
