// Merging a structure's shapes per layer with Clipper: path outlines, then one union a layer.
#include "scene/outline.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "scene/parallel_for.h"

namespace {

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// Mitres longer than this many half widths are squared off.
constexpr double kMiterLimit = 2.0;
// Round ends deviate from the true half circle by at most this share of the half width
// (and never by less than a quarter grid step, Clipper's finest).
constexpr double kArcShare = 0.01;
// Cells of fewer shapes are merged on the calling thread alone.
constexpr std::size_t kParallelShapes = 20000;

// The shapes of one layer, and the grid factor they need.
struct Group {
  const std::string* layerName = nullptr;
  float height = 0;
  float thickness = 0;
  std::int32_t factor = 1;
  std::vector<std::size_t> shapes;
};

// What merging one layer gives.
struct Merged {
  LayerOutline layer;
  std::int32_t leftOut = 0;
};

std::int64_t magnitude(std::int32_t value) {
  return std::llabs(static_cast<long long>(value));
}

std::span<const GridPoint> pointsOf(const CellGrid& grid, const GridShape& shape) {
  if (shape.first > grid.points.size()) return {};
  const std::size_t count = std::min<std::size_t>(shape.count, grid.points.size() - shape.first);
  return {grid.points.data() + shape.first, count};
}

// The vertices in grid steps without repeats of the previous vertex; for a closed outline
// also without a repeat of the first vertex at the end.
void toPath(std::span<const GridPoint> points, std::int64_t factor, bool closed, Path& path) {
  path.clear();
  for (const GridPoint& p : points) {
    const IntPoint q(p.x * factor, p.y * factor);
    if (path.empty() || !(path.back() == q)) path.push_back(q);
  }
  while (closed && path.size() > 1 && path.front() == path.back()) path.pop_back();
}

// Moves the end point `end` away from `next` by `length` grid steps along their line (toward
// it for a negative length).
void extend(IntPoint& end, const IntPoint& next, double length) {
  if (length == 0) return;
  const double dx = static_cast<double>(end.X - next.X);
  const double dy = static_cast<double>(end.Y - next.Y);
  const double norm = std::hypot(dx, dy);
  end.X += static_cast<ClipperLib::cInt>(std::llround(dx / norm * length));
  end.Y += static_cast<ClipperLib::cInt>(std::llround(dy / norm * length));
}

// Adds the outline of a path (at least two distinct vertices in `path`) to `out`; false when
// it encloses no area.
bool addPathOutline(const GridShape& shape, std::int64_t factor, Path& path,
                    ClipperLib::ClipperOffset& offset, Paths& solution, Paths& out) {
  const double half = static_cast<double>(magnitude(shape.width) * factor) / 2;
  if (half == 0) return false;
  double start = 0;
  double end = 0;
  if (shape.pathType == 2) {
    start = end = half;
  } else if (shape.pathType == 4) {
    start = static_cast<double>(shape.bgnExtn) * static_cast<double>(factor);
    end = static_cast<double>(shape.endExtn) * static_cast<double>(factor);
  }
  extend(path.front(), path[1], start);
  extend(path.back(), path[path.size() - 2], end);
  offset.Clear();
  offset.ArcTolerance = std::max(0.25, half * kArcShare);
  offset.AddPath(path, ClipperLib::jtMiter,
                 shape.pathType == 1 ? ClipperLib::etOpenRound : ClipperLib::etOpenButt);
  solution.clear();
  offset.Execute(solution, half);
  if (solution.empty()) return false;
  out.insert(out.end(), solution.begin(), solution.end());
  return true;
}

// Adds a boundary (without the closing repeat) to `out`, counter-clockwise; false when it
// encloses no area.
bool addBoundary(Path& path, Paths& solution, Paths& out) {
  if (path.size() < 3) return false;
  const double area = ClipperLib::Area(path);
  if (area > 0) {
    out.push_back(path);
    return true;
  }
  if (area < 0) {
    ClipperLib::ReversePath(path);
    out.push_back(path);
    return true;
  }
  // No net area: all points on one line, or loops of both turns that cancel (a figure of
  // eight). Its own union tells which.
  solution.clear();
  ClipperLib::SimplifyPolygon(path, solution, ClipperLib::pftNonZero);
  if (solution.empty()) return false;
  out.insert(out.end(), solution.begin(), solution.end());
  return true;
}

void appendRing(LayerOutline& layer, const Path& contour) {
  for (const IntPoint& p : contour) layer.points.push_back({p.X, p.Y});
  layer.ringStart.push_back(layer.points.size());
}

struct Box {
  ClipperLib::cInt left, bottom, right, top;
  bool contains(const IntPoint& p) const {
    return p.X >= left && p.X <= right && p.Y >= bottom && p.Y <= top;
  }
};

Box boxOf(const Path& ring) {
  Box box{ring[0].X, ring[0].Y, ring[0].X, ring[0].Y};
  for (const IntPoint& p : ring) {
    box.left = std::min(box.left, p.X);
    box.right = std::max(box.right, p.X);
    box.bottom = std::min(box.bottom, p.Y);
    box.top = std::max(box.top, p.Y);
  }
  return box;
}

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
    for (const Box& b : boxes_) {
      whole_.left = std::min(whole_.left, b.left);
      whole_.right = std::max(whole_.right, b.right);
      whole_.bottom = std::min(whole_.bottom, b.bottom);
      whole_.top = std::max(whole_.top, b.top);
    }
    side_ = std::clamp<std::size_t>(
        static_cast<std::size_t>(std::sqrt(static_cast<double>(outers.size()))), 1, 1024);
    buckets_.resize(side_ * side_);
    for (std::size_t o = 0; o < outers.size(); ++o) {
      const std::size_t x0 = column(boxes_[o].left), x1 = column(boxes_[o].right);
      const std::size_t y0 = row(boxes_[o].bottom), y1 = row(boxes_[o].top);
      if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMostBuckets) {
        large_.push_back(o);
        continue;
      }
      for (std::size_t y = y0; y <= y1; ++y) {
        for (std::size_t x = x0; x <= x1; ++x) buckets_[y * side_ + x].push_back(o);
      }
    }
  }

  // The index in `rings` of the smallest outer ring that holds `p` inside it; none: SIZE_MAX.
  std::size_t innermostHolding(const IntPoint& p) const {
    std::size_t best = SIZE_MAX;
    double bestArea = 0;
    const auto consider = [&](std::size_t o) {
      if (!boxes_[o].contains(p) || (best != SIZE_MAX && areas_[o] >= bestArea)) return;
      if (ClipperLib::PointInPolygon(p, rings_[outers_[o]]) == 0) return;
      best = o;
      bestArea = areas_[o];
    };
    if (!outers_.empty() && whole_.contains(p)) {
      for (const std::size_t o : buckets_[row(p.Y) * side_ + column(p.X)]) consider(o);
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
  std::size_t column(ClipperLib::cInt x) const { return slot(x, whole_.left, whole_.right); }
  std::size_t row(ClipperLib::cInt y) const { return slot(y, whole_.bottom, whole_.top); }

  const Paths& rings_;
  std::vector<std::size_t> outers_;
  std::vector<Box> boxes_;
  std::vector<double> areas_;
  Box whole_{};
  std::size_t side_ = 1;
  std::vector<std::vector<std::size_t>> buckets_;
  std::vector<std::size_t> large_;
};

// The polygons of the union in Clipper's order of their outer rings, each with its holes in
// Clipper's order. A hole belongs to the smallest outer ring around it.
void collect(const Paths& rings, LayerOutline& layer) {
  std::vector<std::size_t> outers;
  std::vector<std::size_t> holes;
  for (std::size_t i = 0; i < rings.size(); ++i) {
    if (rings[i].size() < 3) continue;
    (ClipperLib::Orientation(rings[i]) ? outers : holes).push_back(i);
  }
  std::vector<std::vector<std::size_t>> holesOf(rings.size());
  if (!holes.empty()) {
    const OuterIndex index(rings, outers);
    for (const std::size_t h : holes) {
      const std::size_t outer = index.innermostHolding(rings[h][0]);
      if (outer != SIZE_MAX) holesOf[outer].push_back(h);
    }
  }
  for (const std::size_t o : outers) {
    appendRing(layer, rings[o]);
    for (const std::size_t h : holesOf[o]) appendRing(layer, rings[h]);
    layer.endPolygon();
  }
}

Merged mergeGroup(const CellGrid& grid, const Group& group) {
  Merged merged;
  Path path;
  Paths subjects;
  Paths solution;
  ClipperLib::ClipperOffset offset(kMiterLimit);
  subjects.reserve(group.shapes.size());
  for (const std::size_t i : group.shapes) {
    const GridShape& shape = grid.shapes[i];
    toPath(pointsOf(grid, shape), group.factor, !shape.isPath, path);
    const bool drawn = shape.isPath ? path.size() >= 2 && addPathOutline(shape, group.factor, path,
                                                                         offset, solution, subjects)
                                    : addBoundary(path, solution, subjects);
    if (!drawn) ++merged.leftOut;
  }
  merged.layer.layerName = group.layerName;
  merged.layer.height = group.height;
  merged.layer.thickness = group.thickness;
  merged.layer.gridFactor = group.factor;
  if (subjects.empty()) return merged;
  ClipperLib::Clipper clipper;
  clipper.StrictlySimple(true);
  clipper.AddPaths(subjects, ClipperLib::ptSubject, true);
  subjects = Paths();
  clipper.Execute(ClipperLib::ctUnion, solution, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  collect(solution, merged.layer);
  return merged;
}

}  // namespace

CellOutline mergeCell(const CellGrid& grid, unsigned workers) {
  std::vector<Group> groups;
  for (std::size_t i = 0; i < grid.shapes.size(); ++i) {
    const GridShape& shape = grid.shapes[i];
    // Few layers: a search of the groups costs less than a hash.
    auto group = std::find_if(groups.begin(), groups.end(), [&shape](const Group& g) {
      return g.layerName == shape.layerName && g.height == shape.height &&
             g.thickness == shape.thickness;
    });
    if (group == groups.end()) {
      groups.push_back({shape.layerName, shape.height, shape.thickness, 1, {}});
      group = groups.end() - 1;
    }
    group->shapes.push_back(i);
    if (shape.isPath && magnitude(shape.width) % 2 != 0) group->factor = 2;
  }

  std::vector<Merged> merged(groups.size());
  parallelFor(
      groups.size(), [&](std::size_t g) { merged[g] = mergeGroup(grid, groups[g]); },
      grid.shapes.size() < kParallelShapes ? 1 : workers);

  CellOutline result;
  for (Merged& m : merged) {
    result.leftOut += m.leftOut;
    if (m.layer.polygonCount() > 0) result.layers.push_back(std::move(m.layer));
  }
  return result;
}
