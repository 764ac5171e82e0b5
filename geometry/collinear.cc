// Dropping the points of a ring that lie on the line through their neighbours.
#include "geometry/collinear.h"

bool collinear(const IntPoint& a, const IntPoint& b, const IntPoint& c) {
  return static_cast<Wide>(b.X - a.X) * static_cast<Wide>(c.Y - b.Y) ==
         static_cast<Wide>(b.Y - a.Y) * static_cast<Wide>(c.X - b.X);
}

void dropCollinear(Path& ring) {
  std::size_t kept = 0;
  for (const IntPoint& p : ring) {
    while (kept >= 2 && collinear(ring[kept - 2], ring[kept - 1], p)) --kept;
    ring[kept++] = p;
  }
  ring.resize(kept);
  // Where the ring closes: its last and first points.
  std::size_t start = 0;
  bool changed = true;
  while (changed && ring.size() - start >= 3) {
    changed = false;
    const std::size_t n = ring.size();
    if (collinear(ring[n - 2], ring[n - 1], ring[start])) {
      ring.pop_back();
      changed = true;
    } else if (collinear(ring[n - 1], ring[start], ring[start + 1])) {
      ++start;
      changed = true;
    }
  }
  ring.erase(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(start));
  if (ring.size() < 3) ring.clear();
}
