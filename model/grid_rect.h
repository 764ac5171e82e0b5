// A rectangle on the database grid: a window of the layout.
#pragma once

#include <cstdint>

// From (x0, y0) to (x1, y1) in database units, x0 < x1 and y0 < y1.
struct GridRect {
  std::int64_t x0 = 0;
  std::int64_t y0 = 0;
  std::int64_t x1 = 0;
  std::int64_t y1 = 0;
  bool operator==(const GridRect&) const = default;
};
