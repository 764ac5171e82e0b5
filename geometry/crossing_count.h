// Counting a ring's crossings of itself, and the rule for a ring too tangled to be united.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "geometry/clipper_paths.h"

// Counts a ring's crossings of itself by a sweep up through the heights of its corners, as
// Clipper sweeps: the edges that span the band between two successive heights are kept in
// their order along x at its bottom, and sorting them into their order at its top swaps each
// pair that crosses in the band; a horizontal edge crosses the edges that pass through its
// height within its reach. The sweep reads every edge at every band it spans (a ring of long
// edges that cross every band costs this, and Clipper, the square of its corners), so that it
// stops once it has read `work` of them, or counted more than `most` crossings. Edges that
// only touch, and crossings at a band's edge, may be counted or not: the count tells how much
// work an even-odd fill would make, no more.
class CrossingCount {
 public:
  // Whether `ring` (a path's centre line when not `closed`) crosses itself more than `most`
  // times, or its sweep reads more than `work` edges in bands.
  bool exceeds(const Path& ring, bool closed, std::int64_t most, std::int64_t work) {
    edges_.clear();
    flats_.clear();
    heights_.clear();
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
      const IntPoint& a = ring[i];
      const IntPoint& b = ring[(i + 1) % n];
      heights_.push_back(a.Y);
      if (!closed && i + 1 == n) break;
      if (a.Y == b.Y) {
        flats_.push_back({a.Y, std::min(a.X, b.X), std::max(a.X, b.X)});
        continue;
      }
      const IntPoint& low = a.Y < b.Y ? a : b;
      const IntPoint& high = a.Y < b.Y ? b : a;
      edges_.push_back({low.Y, high.Y, static_cast<double>(low.X),
                        static_cast<double>(high.X - low.X) / static_cast<double>(high.Y - low.Y),
                        0});
    }
    std::sort(heights_.begin(), heights_.end());
    heights_.erase(std::unique(heights_.begin(), heights_.end()), heights_.end());
    std::sort(edges_.begin(), edges_.end(),
              [](const Edge& p, const Edge& q) { return p.bottom < q.bottom; });
    std::sort(flats_.begin(), flats_.end(), [](const Flat& p, const Flat& q) { return p.y < q.y; });
    active_.clear();
    std::int64_t crossings = 0;
    std::size_t nextEdge = 0, nextFlat = 0;
    for (std::size_t h = 0; h < heights_.size(); ++h) {
      // The edges that span the band below are in their order at this height.
      const ClipperLib::cInt y = heights_[h];
      std::erase_if(active_, [&](std::uint32_t e) { return edges_[e].top == y; });
      for (; nextFlat < flats_.size() && flats_[nextFlat].y == y; ++nextFlat) {
        // The edges that pass through the height strictly within its reach.
        const auto left = static_cast<double>(flats_[nextFlat].left);
        const auto right = static_cast<double>(flats_[nextFlat].right);
        const auto from =
            std::partition_point(active_.begin(), active_.end(),
                                 [&](std::uint32_t e) { return edges_[e].xAt(y) <= left; });
        const auto to = std::partition_point(
            from, active_.end(), [&](std::uint32_t e) { return edges_[e].xAt(y) < right; });
        crossings += to - from;
      }
      if (h + 1 == heights_.size()) break;
      const ClipperLib::cInt next = heights_[h + 1];
      // The edges that start here go in by their order at this height, then at the next.
      for (std::size_t e = nextEdge; e < edges_.size() && edges_[e].bottom == y; ++e) {
        edges_[e].x = edges_[e].xAt(next);
      }
      for (const std::uint32_t e : active_) edges_[e].x = edges_[e].xAt(next);
      const auto order = [&](std::uint32_t p, std::uint32_t q) {
        const double xp = edges_[p].xAt(y), xq = edges_[q].xAt(y);
        return xp != xq ? xp < xq : edges_[p].x < edges_[q].x;
      };
      starting_.clear();
      for (; nextEdge < edges_.size() && edges_[nextEdge].bottom == y; ++nextEdge) {
        starting_.push_back(static_cast<std::uint32_t>(nextEdge));
      }
      if (!starting_.empty()) {
        std::sort(starting_.begin(), starting_.end(), order);
        merged_.clear();
        std::size_t i = 0, j = 0;
        while (i < active_.size() || j < starting_.size()) {
          const bool fromActive =
              j == starting_.size() || (i < active_.size() && !order(starting_[j], active_[i]));
          merged_.push_back(fromActive ? active_[i++] : starting_[j++]);
        }
        active_.swap(merged_);
      }
      // Into their order at the next height: each swap is a crossing in the band.
      for (std::size_t i = 1; i < active_.size(); ++i) {
        const std::uint32_t e = active_[i];
        std::size_t k = i;
        for (; k > 0 && edges_[active_[k - 1]].x > edges_[e].x; --k) active_[k] = active_[k - 1];
        active_[k] = e;
        crossings += static_cast<std::int64_t>(i - k);
        if (crossings > most) return true;
      }
      work -= static_cast<std::int64_t>(active_.size());
      if (work < 0) return true;
    }
    return crossings > most;
  }

 private:
  struct Edge {
    ClipperLib::cInt bottom, top;
    double bottomX, slope;  // x at the bottom, and its change per unit of height
    double x;               // at the top of the band being swept
    double xAt(ClipperLib::cInt y) const {
      return bottomX + static_cast<double>(y - bottom) * slope;
    }
  };
  struct Flat {
    ClipperLib::cInt y, left, right;
  };

  std::vector<Edge> edges_;
  std::vector<Flat> flats_;
  std::vector<ClipperLib::cInt> heights_;
  std::vector<std::uint32_t> active_;
  std::vector<std::uint32_t> starting_;
  std::vector<std::uint32_t> merged_;
};

// A ring that crosses itself more often than this many times its corners (and more than
// kFewCrossings) is not filled through its own union: its even-odd pieces number about its
// crossings, and a ring of n random corners crosses itself some n^2/10 times. The sweep that
// counts them reads at most kSweepShare times its corners' edges in bands (and at least
// kFewSweeps), about what the union would.
constexpr std::int64_t kCrossingShare = 1;
constexpr std::int64_t kFewCrossings = 1024;
constexpr std::int64_t kSweepShare = 64;
constexpr std::int64_t kFewSweeps = 1 << 16;

// Whether a ring (a path's centre line when not `closed`) of more than kMostTestedCorners
// crosses itself too often to be united (see above).
inline bool crossesOften(const Path& ring, bool closed, CrossingCount& crossings) {
  const auto n = static_cast<std::int64_t>(ring.size());
  return crossings.exceeds(ring, closed, std::max(kCrossingShare * n, kFewCrossings),
                           std::max(kSweepShare * n, kFewSweeps));
}
