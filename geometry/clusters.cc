// Clustering a layer's shapes: a sweep over their boxes joins the touching ones.
#include "geometry/clusters.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "geometry/path_outline.h"
#include "geometry/z_order.h"

namespace {

// A shape as the sweep sees it: its reach on the grid (its points' box, widened for a path by
// as far as its outline can stand off the centre line: a mitre, an end extension; empty,
// xmax < xmin, for a shape without points) and what a cluster of it alone needs.
struct SweptShape {
  Box<std::int64_t> box{0, 0, -1, -1};
  const GridPoint* vertices = nullptr;  // the shape's
  std::uint32_t count = 0;
  bool boundary = false;
};

SweptShape sweptShape(const GridShape& shape, std::int64_t factor) {
  SweptShape box;
  box.vertices = shape.vertices;
  box.count = shape.count;
  box.boundary = !shape.isPath;
  if (shape.box.xmax < shape.box.xmin) return box;
  std::int64_t reach = 0;
  if (shape.isPath) {
    const std::int64_t extension =
        shape.pathType == 4 ? std::max(magnitude(shape.bgnExtn), magnitude(shape.endExtn)) : 0;
    reach = (static_cast<std::int64_t>(kMiterLimit) + 1) * magnitude(shape.width) + extension + 1;
  }
  box.box = {(shape.box.xmin - reach) * factor, (shape.box.ymin - reach) * factor,
             (shape.box.xmax + reach) * factor, (shape.box.ymax + reach) * factor};
  return box;
}

std::uint32_t rootOf(std::vector<std::uint32_t>& parent, std::uint32_t i) {
  while (parent[i] != i) {
    parent[i] = parent[parent[i]];
    i = parent[i];
  }
  return i;
}

// Whether `a` reaches as far right as `b` (which starts no further left) and over all its rows.
bool covers(const Box<std::int64_t>& a, const Box<std::int64_t>& b) {
  return a.xmax >= b.xmax && a.ymin <= b.ymin && a.ymax >= b.ymax;
}

// Joins the shapes whose boxes overlap or touch: a sweep along x that keeps the boxes it has
// passed in bands along y, so that a box is compared only with boxes near it.
void joinOverlapping(const std::vector<SweptShape>& shapes, std::vector<std::uint32_t>& parent) {
  // The boxes in the order of their left edges, with the shape each belongs to, so that the
  // sweep reads them in turn.
  struct Item {
    Box<std::int64_t> box;
    std::uint32_t shape;
  };
  std::vector<Item> order;
  order.reserve(shapes.size());
  std::int64_t low = std::numeric_limits<std::int64_t>::max();
  std::int64_t high = std::numeric_limits<std::int64_t>::min();
  double heights = 0;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const Box<std::int64_t>& box = shapes[i].box;
    if (box.xmax < box.xmin) continue;  // no points: a cluster of its own
    order.push_back({box, static_cast<std::uint32_t>(i)});
    low = std::min(low, box.ymin);
    high = std::max(high, box.ymax);
    heights += static_cast<double>(box.ymax) - static_cast<double>(box.ymin) + 1;
  }
  if (order.empty()) return;
  std::sort(order.begin(), order.end(), [](const Item& a, const Item& b) {
    return a.box.xmin != b.box.xmin ? a.box.xmin < b.box.xmin : a.shape < b.shape;
  });
  // Bands of at least half a box's mean height, so that a box lies in a few: boxes that all
  // span the same rows (a pile on one spot, a chain) would otherwise each be in every band.
  const double span = static_cast<double>(high) - static_cast<double>(low) + 1;
  const double fewest = std::min(4 * std::sqrt(static_cast<double>(order.size())),
                                 2 * span * static_cast<double>(order.size()) / heights);
  const std::size_t bands = std::clamp<std::size_t>(static_cast<std::size_t>(fewest), 1, 16384);
  const double perBand =
      static_cast<double>(bands) / (static_cast<double>(high) - static_cast<double>(low) + 1);
  const auto bandOf = [&](std::int64_t y) {
    const double at = (static_cast<double>(y) - static_cast<double>(low)) * perBand;
    return std::min(bands - 1, static_cast<std::size_t>(at));
  };
  std::vector<std::vector<std::uint32_t>> open(bands);  // positions in `order`
  for (std::uint32_t at = 0; at < order.size(); ++at) {
    const Box<std::int64_t>& b = order[at].box;
    const std::size_t last = bandOf(b.ymax);
    for (std::size_t band = bandOf(b.ymin); band <= last; ++band) {
      std::vector<std::uint32_t>& here = open[band];
      bool covered = false;
      for (std::size_t k = 0; k < here.size();) {
        const Item& other = order[here[k]];
        if (other.box.xmax < b.xmin) {  // passed: no later box reaches back to it
          here[k] = here.back();
          here.pop_back();
          continue;
        }
        if (other.box.ymin <= b.ymax && b.ymin <= other.box.ymax) {
          const std::uint32_t x = rootOf(parent, order[at].shape);
          const std::uint32_t y = rootOf(parent, other.shape);
          if (x != y) parent[std::max(x, y)] = std::min(x, y);
          // Of two joined boxes, one that reaches no further right than the other and lies
          // within its rows meets no later box that the other does not meet: it need not stay
          // open. (So that boxes on one spot are not compared with each other.)
          if (covers(other.box, b)) {
            covered = true;
          } else if (covers(b, other.box)) {
            here[k] = here.back();
            here.pop_back();
            continue;
          }
        }
        ++k;
      }
      if (!covered) here.push_back(at);
    }
  }
}

}  // namespace

std::vector<LayerShapes> layersOf(const CellGrid& grid) {
  std::vector<LayerShapes> layers;
  for (std::size_t i = 0; i < grid.shapes().size(); ++i) {
    const GridShape& shape = grid.shapes()[i];
    // Few layers: a search costs less than a hash.
    auto layer = std::find_if(layers.begin(), layers.end(), [&shape](const LayerShapes& l) {
      return l.layerName == shape.layerName && l.height == shape.height &&
             l.thickness == shape.thickness;
    });
    if (layer == layers.end()) {
      layers.push_back({shape.layerName, shape.height, shape.thickness, 1, {}});
      layer = layers.end() - 1;
    }
    layer->shapes.push_back(i);
    if (shape.isPath && magnitude(shape.width) % 2 != 0) layer->gridFactor = 2;
  }
  return layers;
}

LayerClusters clustersOf(const CellGrid& grid, const LayerShapes& layer, bool spatialOrder) {
  const std::size_t n = layer.shapes.size();
  std::vector<SweptShape> swept;
  swept.reserve(n);
  const ChunkedList<GridShape>& shapes = grid.shapes();
  for (std::size_t k = 0; k < n; ++k) {
    if (k + 16 < n) __builtin_prefetch(&shapes[layer.shapes[k + 16]]);
    swept.push_back(sweptShape(shapes[layer.shapes[k]], layer.gridFactor));
  }
  std::vector<std::uint32_t> parent(n);
  for (std::size_t i = 0; i < n; ++i) parent[i] = static_cast<std::uint32_t>(i);
  joinOverlapping(swept, parent);

  // Clusters numbered by their first shape (a root is the smallest index of its cluster).
  LayerClusters result;
  result.clusters.reserve(n);  // most shapes stand alone
  std::vector<std::uint32_t> clusterOf(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t root = rootOf(parent, static_cast<std::uint32_t>(i));
    const SweptShape& b = swept[i];
    if (root == i) {
      clusterOf[i] = static_cast<std::uint32_t>(result.clusters.size());
      result.clusters.push_back({0, 0, b.box, 0, b.vertices, b.count, b.boundary});
    } else {
      clusterOf[i] = clusterOf[root];
    }
    Cluster& c = result.clusters[clusterOf[i]];
    ++c.count;
    c.points += b.count;
    if (b.box.xmin <= b.box.xmax) c.box.widen(b.box);
  }
  std::size_t start = 0;
  for (Cluster& c : result.clusters) {
    c.first = start;
    start += c.count;
    c.count = 0;
  }
  result.members.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    Cluster& c = result.clusters[clusterOf[i]];
    result.members[c.first + c.count++] = layer.shapes[i];
  }
  if (spatialOrder) sortAlongCurve(result.clusters);
  return result;
}
