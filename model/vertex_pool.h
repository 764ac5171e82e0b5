// The vertices of a cell's elements in user units, and the pool that holds them.
#pragma once

#include "model/block_pool.h"

// One vertex in user units.
struct Point {
  float x = 0;
  float y = 0;
};

// The vertex arrays of one cell.
using VertexPool = BlockPool<Point, 32>;
