// The outer rings of a union found again by a point, so that each hole finds its polygon.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "geometry/clipper_paths.h"

// The outer rings of a union, found again by a point: a grid of buckets over their boxes.
// (Clipper's own tree of outer rings and holes costs time that grows with the square of the
// ring count when rings are split at touching points.)
class OuterIndex {
 public:
  OuterIndex(const Paths& rings, const std::vector<std::size_t>& outers) : rings_(rings) {
    boxes_.reserve(outers.size());
    areas_.reserve(outers.size());
    for (const std::size_t i : outers) {
      boxes_.push_back(boxOf(rings[i]));
      areas_.push_back(ClipperLib::Area(rings[i]));
    }
    outers_ = outers;
    if (outers.empty()) return;
    whole_ = boxes_[0];
    for (const Box<ClipperLib::cInt>& b : boxes_) whole_.widen(b);
    side_ = std::clamp<std::size_t>(
        static_cast<std::size_t>(std::sqrt(static_cast<double>(outers.size()))), 1, 1024);
    buckets_.resize(side_ * side_);
    for (std::size_t o = 0; o < outers.size(); ++o) {
      const std::size_t x0 = column(boxes_[o].xmin), x1 = column(boxes_[o].xmax);
      const std::size_t y0 = row(boxes_[o].ymin), y1 = row(boxes_[o].ymax);
      if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMostBuckets) {
        large_.push_back(o);
        continue;
      }
      for (std::size_t y = y0; y <= y1; ++y) {
        for (std::size_t x = x0; x <= x1; ++x) buckets_[y * side_ + x].push_back(o);
      }
    }
  }

  // The index in `rings` of the smallest outer ring that holds `hole` inside it; none:
  // SIZE_MAX. In a strictly simple union a hole may share corners with other rings (an
  // island that touches it, an outer ring it lies in a notch of), so a ring holds the hole
  // when the hole's first corner off that ring lies inside it.
  std::size_t innermostHolding(const Path& hole) const {
    const Box<ClipperLib::cInt> box = boxOf(hole);
    const double area = -ClipperLib::Area(hole);
    std::size_t best = SIZE_MAX;
    double bestArea = 0;
    const auto fits = [&](std::size_t o) {
      const Box<ClipperLib::cInt>& b = boxes_[o];
      return b.contains(box) && areas_[o] > area;
    };
    const auto consider = [&](std::size_t o) {
      if (!fits(o) || (best != SIZE_MAX && areas_[o] >= bestArea)) return;
      const Path& outer = rings_[outers_[o]];
      for (const IntPoint& p : hole) {
        const int at = ClipperLib::PointInPolygon(p, outer);
        if (at == 0) return;
        if (at == 1) break;
      }
      best = o;
      bestArea = areas_[o];
    };
    const IntPoint& p = hole[0];
    if (!outers_.empty() && whole_.contains(p.X, p.Y)) {
      // Every hole of a union lies in an outer ring: when one ring alone could hold it, it
      // does (a polygon of many holes has one candidate for each, and a large ring).
      const std::vector<std::size_t>& near = buckets_[row(p.Y) * side_ + column(p.X)];
      std::size_t fitting = 0, only = SIZE_MAX;
      const auto count = [&](std::size_t o) {
        if (!fits(o)) return;
        ++fitting;
        only = o;
      };
      for (const std::size_t o : near) count(o);
      for (const std::size_t o : large_) count(o);
      if (fitting == 1) return outers_[only];
      for (const std::size_t o : near) consider(o);
      for (const std::size_t o : large_) consider(o);
    }
    return best == SIZE_MAX ? SIZE_MAX : outers_[best];
  }

 private:
  static constexpr std::size_t kMostBuckets = 64;

  std::size_t slot(ClipperLib::cInt v, ClipperLib::cInt low, ClipperLib::cInt high) const {
    if (high <= low) return 0;
    const double share = (static_cast<double>(v) - static_cast<double>(low)) /
                         (static_cast<double>(high) - static_cast<double>(low));
    return std::min(side_ - 1,
                    static_cast<std::size_t>(std::max(0.0, share) * static_cast<double>(side_)));
  }
  std::size_t column(ClipperLib::cInt x) const { return slot(x, whole_.xmin, whole_.xmax); }
  std::size_t row(ClipperLib::cInt y) const { return slot(y, whole_.ymin, whole_.ymax); }

  const Paths& rings_;
  std::vector<std::size_t> outers_;
  std::vector<Box<ClipperLib::cInt>> boxes_;
  std::vector<double> areas_;
  Box<ClipperLib::cInt> whole_{};
  std::size_t side_ = 1;
  std::vector<std::vector<std::size_t>> buckets_;
  std::vector<std::size_t> large_;
};
