// Strips of a polygon: the cut lines chosen from its corners, each ring split once over all.
#include "geometry/strip_cut.h"

#include <algorithm>
#include <cstdint>

namespace {

// A slanted edge that spans more candidate lines than this forbids them all rather than
// being tested at each (the test of every line would grow with edges times lines).
constexpr std::size_t kMostTestedLines = 16;

ClipperLib::cInt along(const IntPoint& p, bool alongY) {
  return alongY ? p.Y : p.X;
}

ClipperLib::cInt across(const IntPoint& p, bool alongY) {
  return alongY ? p.X : p.Y;
}

Wide absolute(Wide value) {
  return value < 0 ? -value : value;
}

}  // namespace

std::vector<ClipperLib::cInt> stripCuts(const Paths& rings, bool alongY, std::size_t stripPoints) {
  std::vector<ClipperLib::cInt> values;
  for (const Path& ring : rings) {
    for (const IntPoint& p : ring) values.push_back(along(p, alongY));
  }
  std::vector<ClipperLib::cInt> cuts;
  if (values.empty()) return cuts;
  std::sort(values.begin(), values.end());
  // The distinct coordinates, and before each the count of corners below it.
  std::vector<ClipperLib::cInt> lines;
  std::vector<std::size_t> below;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i == 0 || values[i] != values[i - 1]) {
      lines.push_back(values[i]);
      below.push_back(i);
    }
  }
  below.push_back(values.size());
  const std::size_t count = lines.size();
  if (count < 3) return cuts;

  // Lines at which some edge would be crossed off the grid: +1 where a run of them starts,
  // -1 past its end.
  std::vector<int> offGrid(count + 1, 0);
  for (const Path& ring : rings) {
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const IntPoint& a = ring[i];
      const IntPoint& b = ring[(i + 1) % ring.size()];
      const ClipperLib::cInt a0 = along(a, alongY), b0 = along(b, alongY);
      const Wide run = static_cast<Wide>(b0) - a0;
      const Wide rise = static_cast<Wide>(across(b, alongY)) - across(a, alongY);
      if (run == 0 || rise == 0 || absolute(run) == absolute(rise)) continue;
      const auto first = static_cast<std::size_t>(
          std::upper_bound(lines.begin(), lines.end(), std::min(a0, b0)) - lines.begin());
      const auto last = static_cast<std::size_t>(
          std::lower_bound(lines.begin(), lines.end(), std::max(a0, b0)) - lines.begin());
      if (first >= last) continue;
      if (last - first > kMostTestedLines) {
        ++offGrid[first];
        --offGrid[last];
        continue;
      }
      for (std::size_t k = first; k < last; ++k) {
        if ((static_cast<Wide>(lines[k]) - a0) * rise % run != 0) {
          ++offGrid[k];
          --offGrid[k + 1];
        }
      }
    }
  }

  // Greedy from the low end: each line as far on as keeps the strip within `stripPoints`
  // corners, or the next line that may be drawn when even that one holds more.
  const auto cornersIn = [&](std::size_t from, std::size_t to) {
    return below[to + 1] - below[from];
  };
  std::size_t start = 0;
  std::size_t lastFitting = SIZE_MAX;
  int blocked = 0;
  for (std::size_t k = 0; k + 1 < count; ++k) {
    blocked += offGrid[k];
    if (k == 0 || blocked > 0) continue;
    if (cornersIn(start, k) <= stripPoints) {
      lastFitting = k;
      continue;
    }
    if (lastFitting != SIZE_MAX) {
      cuts.push_back(lines[lastFitting]);
      start = lastFitting;
      lastFitting = SIZE_MAX;
    }
    if (cornersIn(start, k) <= stripPoints) {
      lastFitting = k;
    } else {
      cuts.push_back(lines[k]);
      start = k;
    }
  }
  if (lastFitting != SIZE_MAX && cornersIn(start, count - 1) > stripPoints) {
    cuts.push_back(lines[lastFitting]);
  }
  return cuts;
}

void cutIntoStrips(const Paths& rings, bool alongY, const std::vector<ClipperLib::cInt>& cuts,
                   std::vector<Paths>& strips) {
  const std::size_t stripCount = cuts.size() + 1;
  strips.assign(stripCount, Paths());
  const auto point = [alongY](ClipperLib::cInt a, ClipperLib::cInt b) {
    return alongY ? IntPoint(b, a) : IntPoint(a, b);
  };
  // The current ring's points in each strip it reaches, and those strips; each point is
  // numbered along the ring, so that a gap in a strip's numbers is a stretch outside it.
  std::vector<Path> part(stripCount);
  std::vector<ClipperLib::cInt> lowest(stripCount), highest(stripCount);
  std::vector<std::size_t> firstNumber(stripCount), lastNumber(stripCount);
  std::vector<std::size_t> reached;
  // A stretch outside the strip, from `from` to `to` on one of its lines, goes one step
  // beyond that line (where the window cuts it off) rather than along it: edges that run both
  // ways along a strip's edge would be left in the union's rings.
  const auto detour = [&](std::size_t strip, Path& to, IntPoint from, IntPoint back) {
    if (from == back) return;
    const ClipperLib::cInt line = along(from, alongY);
    const ClipperLib::cInt beyond =
        strip < cuts.size() && line == cuts[strip] ? line + 1 : line - 1;
    to.push_back(point(beyond, across(from, alongY)));
    to.push_back(point(beyond, across(back, alongY)));
  };
  std::size_t number = 0;
  const auto put = [&](std::size_t strip, const IntPoint& p) {
    Path& to = part[strip];
    const ClipperLib::cInt v = along(p, alongY);
    if (to.empty()) {
      reached.push_back(strip);
      lowest[strip] = highest[strip] = v;
      firstNumber[strip] = number;
    } else {
      lowest[strip] = std::min(lowest[strip], v);
      highest[strip] = std::max(highest[strip], v);
      if (number > lastNumber[strip] + 1) detour(strip, to, to.back(), p);
    }
    lastNumber[strip] = number;
    to.push_back(p);
  };
  for (const Path& ring : rings) {
    reached.clear();
    number = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const IntPoint& a = ring[i];
      const IntPoint& b = ring[(i + 1) % ring.size()];
      const ClipperLib::cInt a0 = along(a, alongY), b0 = along(b, alongY);
      // The corner goes to its strip, and to the next one too when it lies on their line.
      const auto at =
          static_cast<std::size_t>(std::lower_bound(cuts.begin(), cuts.end(), a0) - cuts.begin());
      put(at, a);
      if (at < cuts.size() && cuts[at] == a0) put(at + 1, a);
      ++number;
      if (a0 == b0) continue;
      // The lines strictly between a and b, in the edge's direction: each crossing point
      // ends one strip's part and starts the next one's.
      const auto first = static_cast<std::size_t>(
          std::upper_bound(cuts.begin(), cuts.end(), std::min(a0, b0)) - cuts.begin());
      const auto last = static_cast<std::size_t>(
          std::lower_bound(cuts.begin(), cuts.end(), std::max(a0, b0)) - cuts.begin());
      const ClipperLib::cInt a1 = across(a, alongY);
      const Wide run = static_cast<Wide>(b0) - a0;
      const Wide rise = static_cast<Wide>(across(b, alongY)) - a1;
      for (std::size_t n = 0; n < last - first; ++n) {
        const std::size_t k = a0 < b0 ? first + n : last - 1 - n;
        const ClipperLib::cInt c = cuts[k];
        const auto y = static_cast<ClipperLib::cInt>(a1 + (static_cast<Wide>(c) - a0) * rise / run);
        const IntPoint crossing = point(c, y);
        put(k, crossing);
        put(k + 1, crossing);
        ++number;
      }
    }
    for (const std::size_t s : reached) {
      Path& p = part[s];
      // A part of fewer than three points, or all on one line, bounds nothing.
      if (p.size() >= 3 && lowest[s] < highest[s]) {
        if (firstNumber[s] + number > lastNumber[s] + 1) detour(s, p, p.back(), p.front());
        strips[s].push_back(std::move(p));
      }
      p.clear();
    }
  }
}
