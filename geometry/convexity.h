// The turn of three integer points and the one test for a strictly convex ring.
#pragma once

#include <cstddef>
#include <cstdint>

// Products of coordinate differences need up to 70 bits; sums of a few of them a few more.
__extension__ using Wide = __int128;

// (b - a) x (c - a): positive when a, b, c turn left (counter-clockwise), 0 on one line.
inline Wide turnOf(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by,
                   std::int64_t cx, std::int64_t cy) {
  return static_cast<Wide>(bx - ax) * static_cast<Wide>(cy - ay) -
         static_cast<Wide>(by - ay) * static_cast<Wide>(cx - ax);
}

inline int signOf(Wide value) {
  return value > 0 ? 1 : value < 0 ? -1 : 0;
}

// Whether a ring turns the same way at every corner and winds once around: a convex polygon
// without points on its edges. 1 when it turns left (counter-clockwise), -1 when right, 0 when
// it is not so. (Its edge directions then turn once around, so that the sign of their x steps
// changes twice; a star that winds twice changes it four times.) `coords(point)` gives a
// point's x and y.
template <typename Ring, typename Coords>
int convexTurn(const Ring& ring, Coords coords) {
  const std::size_t n = ring.size();
  if (n < 3) return 0;
  int sign = 0;
  int lastStep = 0;
  int firstStep = 0;
  int changes = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const auto [ax, ay] = coords(ring[i]);
    const auto [bx, by] = coords(ring[(i + 1) % n]);
    const auto [cx, cy] = coords(ring[(i + 2) % n]);
    const int s = signOf(turnOf(ax, ay, bx, by, cx, cy));
    if (s == 0 || (sign != 0 && s != sign)) return 0;
    sign = s;
    const int step = bx > ax ? 1 : bx < ax ? -1 : 0;
    if (step == 0) continue;
    if (firstStep == 0) firstStep = step;
    if (lastStep != 0 && step != lastStep) ++changes;
    lastStep = step;
  }
  if (firstStep != lastStep) ++changes;
  return changes == 2 ? sign : 0;
}
