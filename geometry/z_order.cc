// The Z-order key of a point and the clusters sorted by it.
#include "geometry/z_order.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

// Orders clusters so that neighbours in the plane tend to be neighbours in the list. Each box
// centre is scaled to a 16-bit cell within the common bounds, and zOrder interleaves the two cell
// numbers, x in the even bits and y in the odd: x = 3, y = 1 gives 5 | 2 = 7.
std::uint64_t zOrder(std::uint32_t x, std::uint32_t y) {
  const auto spread = [](std::uint64_t v) {
    v = (v | (v << 16)) & 0x0000FFFF0000FFFFull;
    v = (v | (v << 8)) & 0x00FF00FF00FF00FFull;
    v = (v | (v << 4)) & 0x0F0F0F0F0F0F0F0Full;
    v = (v | (v << 2)) & 0x3333333333333333ull;
    v = (v | (v << 1)) & 0x5555555555555555ull;
    return v;
  };
  return spread(x) | (spread(y) << 1);
}

void sortAlongCurve(std::vector<Cluster>& clusters) {
  if (clusters.size() < 2) return;
  Box<std::int64_t> all = clusters[0].box;
  for (const Cluster& c : clusters) all.widen(c.box);
  const auto cell = [](std::int64_t v, std::int64_t low, std::int64_t high) {
    // The added 1 keeps the divisor above zero when all boxes share one coordinate. With bounds 0
    // to 9, v = 5 gives 0.5 and cell 32767.
    const double share = (static_cast<double>(v) - static_cast<double>(low)) /
                         (static_cast<double>(high) - static_cast<double>(low) + 1);
    return static_cast<std::uint32_t>(std::clamp(share, 0.0, 1.0) * 65535.0);
  };
  std::vector<std::pair<std::uint64_t, std::size_t>> keys(clusters.size());
  for (std::size_t i = 0; i < clusters.size(); ++i) {
    const Cluster& c = clusters[i];
    // Halving before adding keeps the sum within 64 bits.
    keys[i] = {zOrder(cell(c.box.xmin / 2 + c.box.xmax / 2, all.xmin, all.xmax),
                      cell(c.box.ymin / 2 + c.box.ymax / 2, all.ymin, all.ymax)),
               i};
  }
  // Equal keys fall back to the index, so such clusters keep their order.
  std::sort(keys.begin(), keys.end());
  std::vector<Cluster> sorted;
  sorted.reserve(clusters.size());
  for (const auto& key : keys) sorted.push_back(clusters[key.second]);
  clusters = std::move(sorted);
}
