// A structure's merged layers as glTF triangles, with tops, bases and walls.
#include "scene/gltf_mesh.h"

#include <cmath>

namespace {

// Twice the signed area of a triangle of points in the plane: positive counter-clockwise.
template <class Point>
double turn(const Point& a, const Point& b, const Point& c) {
  return (static_cast<double>(b.x) - static_cast<double>(a.x)) *
             (static_cast<double>(c.y) - static_cast<double>(a.y)) -
         (static_cast<double>(b.y) - static_cast<double>(a.y)) *
             (static_cast<double>(c.x) - static_cast<double>(a.x));
}

// Adds the vertices of `points` (x, y scaled by `scale`), each at `top` and then, for a solid,
// at `base`; returns the index of the first.
template <class Point>
std::uint32_t addVertices(GltfPrimitive& primitive, std::span<const Point> points, double scale,
                          float top, float base, bool solid) {
  const auto first = static_cast<std::uint32_t>(primitive.vertexCount());
  primitive.pieces.emplace_back(first, primitive.indices.size());
  for (const Point& p : points) {
    const auto x = static_cast<float>(static_cast<double>(p.x) * scale);
    const auto y = static_cast<float>(static_cast<double>(p.y) * scale);
    primitive.positions.insert(primitive.positions.end(), {x, y, top});
    if (solid) primitive.positions.insert(primitive.positions.end(), {x, y, base});
  }
  return first;
}

// The top triangle (counter-clockwise from above) and, for a solid, the base one (clockwise),
// of corners counted through the polygon's points from `first`, each point `step` vertices on.
template <class Point>
void addFaces(GltfPrimitive& primitive, std::span<const Point> points, const Triangle& t,
              std::uint32_t first, bool solid) {
  const std::uint32_t step = solid ? 2 : 1;
  std::uint32_t a = t[0], b = t[1], c = t[2];
  if (turn(points[a], points[b], points[c]) < 0) std::swap(b, c);
  primitive.indices.insert(primitive.indices.end(),
                           {first + step * a, first + step * b, first + step * c});
  if (solid) {
    primitive.indices.insert(primitive.indices.end(),
                             {first + 2 * a + 1, first + 2 * c + 1, first + 2 * b + 1});
  }
}

// The walls of a ring of `n` points whose vertices, from `first`, are each point at its top and
// then at its base. A ring with the inside on its left (an outer ring counter-clockwise, a hole
// clockwise) gets walls that face out.
void addWalls(GltfPrimitive& primitive, std::uint32_t first, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) {
    const auto a = first + static_cast<std::uint32_t>(2 * j);
    const auto b = first + static_cast<std::uint32_t>(2 * ((j + 1) % n));
    primitive.indices.insert(primitive.indices.end(), {a + 1, b + 1, b, a + 1, b, a});
  }
}

}  // namespace

std::uint64_t GltfMesh::triangleCount() const {
  std::uint64_t count = 0;
  for (const GltfPrimitive& primitive : primitives) count += primitive.triangleCount();
  return count;
}

GltfPrimitive& GltfMesh::primitiveOf(const std::string* layerName) {
  for (GltfPrimitive& primitive : primitives) {
    if (primitive.layerName == layerName ||
        (primitive.layerName && layerName && *primitive.layerName == *layerName)) {
      return primitive;
    }
  }
  primitives.push_back(GltfPrimitive{layerName, {}, {}, {}});
  return primitives.back();
}

void addOutline(GltfMesh& mesh, const CellOutline& outline, const MeshPlan& plan) {
  for (const MeshPlan::Piece& piece : plan.pieces) {
    if (piece.triangleCount == 0) {
      ++mesh.leftOut;
      continue;
    }
    const LayerOutline& layer = outline.layers[piece.layer];
    GltfPrimitive& primitive = mesh.primitiveOf(layer.layerName);
    const PolygonView polygon = layer.polygon(piece.polygon);
    const bool solid = layer.thickness != 0;
    const float base = layer.height;
    const float top = layer.height + layer.thickness;
    const double scale = 1.0 / std::max(layer.gridFactor, 1);
    const std::uint32_t first = addVertices(primitive, polygon.points, scale, top, base, solid);
    for (std::size_t t = 0; t < piece.triangleCount; ++t) {
      addFaces(primitive, polygon.points, plan.triangles[piece.firstTriangle + t], first, solid);
    }
    if (!solid) continue;
    std::uint32_t ringFirst = first;
    for (std::size_t r = 0; r < polygon.ringCount(); ++r) {
      const std::size_t n = polygon.ring(r).size();
      addWalls(primitive, ringFirst, n);
      ringFirst += static_cast<std::uint32_t>(2 * n);
    }
  }
}

void addLabels(GltfMesh& mesh, const LabelMesh& labels, double userUnit) {
  const double scale = 1 / userUnit;
  for (const LabelLayer& layer : labels.layers) {
    if (layer.triangles.empty()) continue;
    GltfPrimitive& primitive = mesh.primitiveOf(layer.layerName);
    const auto top = static_cast<float>(static_cast<double>(layer.height) * scale);
    const auto base =
        static_cast<float>((static_cast<double>(layer.height) - kTextThickness) * scale);
    const std::span<const LabelPoint> points(layer.points);
    const std::uint32_t first = addVertices(primitive, points, scale, top, base, true);
    for (const Triangle& t : layer.triangles) addFaces(primitive, points, t, first, true);
    for (std::size_t r = 0; r + 1 < layer.ringStart.size(); ++r) {
      const std::span<const LabelPoint> ring =
          points.subspan(layer.ringStart[r], layer.ringStart[r + 1] - layer.ringStart[r]);
      addWalls(primitive, first + static_cast<std::uint32_t>(2 * layer.ringStart[r]), ring.size());
    }
  }
}
