// Merging a structure's shapes per layer with Clipper: path outlines, then one union a layer.
#include "scene/outline.h"

#include <algorithm>
#include <clipper.hpp>
#include <cmath>
#include <cstdlib>
#include <span>

namespace {

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// Mitres longer than this many half widths are squared off.
constexpr double kMiterLimit = 2.0;
// Round ends deviate from the true half circle by at most this share of the half width
// (and never by less than a quarter grid step, Clipper's finest).
constexpr double kArcShare = 0.01;

// The shapes of one layer, and the grid factor they need.
struct Group {
  const std::string* layerName = nullptr;
  float height = 0;
  float thickness = 0;
  std::int32_t factor = 1;
  std::vector<std::size_t> shapes;
};

std::span<const GridPoint> pointsOf(const CellGrid& grid, const GridShape& shape) {
  if (shape.first > grid.points.size()) return {};
  const std::size_t count = std::min(shape.count, grid.points.size() - shape.first);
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

// Moves the end point `end` away from `next` by `length` grid steps along their line.
void extend(IntPoint& end, const IntPoint& next, double length) {
  if (length == 0) return;
  const double dx = static_cast<double>(end.X - next.X);
  const double dy = static_cast<double>(end.Y - next.Y);
  const double norm = std::hypot(dx, dy);
  end.X += static_cast<ClipperLib::cInt>(std::llround(dx / norm * length));
  end.Y += static_cast<ClipperLib::cInt>(std::llround(dy / norm * length));
}

std::int64_t magnitude(std::int32_t value) {
  return std::llabs(static_cast<long long>(value));
}

// Adds the outline of a path (at least two distinct vertices in `path`) to `out`.
void addPathOutline(const GridShape& shape, std::int64_t factor, Path& path,
                    ClipperLib::ClipperOffset& offset, Paths& solution, Paths& out) {
  const double half = static_cast<double>(magnitude(shape.width) * factor) / 2;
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
  out.insert(out.end(), solution.begin(), solution.end());
}

void collect(const ClipperLib::PolyNode& outer, std::vector<OutlinePolygon>& polygons) {
  const auto ring = [](const Path& contour) {
    std::vector<OutlinePoint> points;
    points.reserve(contour.size());
    for (const IntPoint& p : contour) points.push_back({p.X, p.Y});
    return points;
  };
  OutlinePolygon polygon;
  polygon.rings.push_back(ring(outer.Contour));
  for (const ClipperLib::PolyNode* hole : outer.Childs) polygon.rings.push_back(ring(hole->Contour));
  polygons.push_back(std::move(polygon));
  for (const ClipperLib::PolyNode* hole : outer.Childs) {
    for (const ClipperLib::PolyNode* island : hole->Childs) collect(*island, polygons);
  }
}

}  // namespace

CellOutline mergeCell(const CellGrid& grid) {
  CellOutline result;
  std::vector<Group> groups;
  for (std::size_t i = 0; i < grid.shapes.size(); ++i) {
    const GridShape& shape = grid.shapes[i];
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

  Path path;
  Paths subjects;
  Paths solution;
  ClipperLib::ClipperOffset offset(kMiterLimit);
  for (const Group& group : groups) {
    subjects.clear();
    for (const std::size_t i : group.shapes) {
      const GridShape& shape = grid.shapes[i];
      toPath(pointsOf(grid, shape), group.factor, !shape.isPath, path);
      if (shape.isPath) {
        if (path.size() < 2) {
          ++result.leftOut;
          continue;
        }
        addPathOutline(shape, group.factor, path, offset, solution, subjects);
        continue;
      }
      const double area = path.size() < 3 ? 0 : ClipperLib::Area(path);
      if (area == 0) {
        ++result.leftOut;
        continue;
      }
      if (area < 0) ClipperLib::ReversePath(path);
      subjects.push_back(path);
    }
    if (subjects.empty()) continue;
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    clipper.AddPaths(subjects, ClipperLib::ptSubject, true);
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    LayerOutline layer{group.layerName, group.height, group.thickness, group.factor, {}};
    for (const ClipperLib::PolyNode* outer : tree.Childs) collect(*outer, layer.polygons);
    if (!layer.polygons.empty()) result.layers.push_back(std::move(layer));
  }
  return result;
}
