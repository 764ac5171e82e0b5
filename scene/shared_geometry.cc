// Writing the merged layers of a structure as one mesh2 with per-layer texture bands.
#include "scene/shared_geometry.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <vector>

#include "scene/scene_names.h"

namespace {

using Triangle = std::array<std::uint32_t, 3>;

// A polygon of the mesh and its triangles (empty when it goes out as a prism).
struct Piece {
  // An index into the outline's layers, also used to look up the layer's texture band.
  std::size_t layer;
  // Points into the caller's outline, which must outlive the piece.
  const OutlinePolygon* polygon;
  std::vector<Triangle> triangles;
};

std::size_t pointCount(const OutlinePolygon& polygon) {
  std::size_t n = 0;
  for (const auto& ring : polygon.rings) n += ring.size();
  return n;
}

// The leading comma works for the first face too, because a count always precedes the list.
void writeFace(SceneSink& scene, std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  scene.write(",<");
  scene.writeInt(static_cast<std::int64_t>(a));
  scene.write(',');
  scene.writeInt(static_cast<std::int64_t>(b));
  scene.write(',');
  scene.writeInt(static_cast<std::int64_t>(c));
  scene.write('>');
}

// "scale S" for a grid of `factor` steps per database unit.
void writeScaleBy(SceneSink& scene, double userUnit, std::int32_t factor) {
  scene.write("scale ");
  // A database unit of 0.001 on a grid of factor 2 gives a scale of 0.0005 per step.
  writeShortest(scene, userUnit / factor);
}

void writeTexture(SceneSink& scene, const std::vector<const LayerOutline*>& layers) {
  if (layers.size() == 1) {
    scene.write("texture{");
    writeTextureId(scene, *layers[0]->layerName);
    scene.write('}');
    return;
  }
  scene.write("uv_mapping texture{gradient x texture_map{");
  const double bands = static_cast<double>(layers.size());
  for (std::size_t i = 0; i < layers.size(); ++i) {
    // Each texture is entered at both edges of its band, so nothing blends inside it. Two layers A
    // and B give [0 tA][0.5 tA][0.5 tB][1 tB], a sharp change at 0.5.
    for (const std::size_t edge : {i, i + 1}) {
      scene.write('[');
      writeShortest(scene, static_cast<double>(edge) / bands);
      scene.write(' ');
      writeTextureId(scene, *layers[i]->layerName);
      scene.write(']');
    }
  }
  scene.write("}}");
}

// A polygon that GEOS could not triangulate, as a prism of its closed rings.
void writePrismPiece(SceneSink& scene, const LayerOutline& layer, const OutlinePolygon& polygon,
                     std::int32_t factor, double userUnit) {
  // Lifts the layer's coordinates to the mesh's grid: with a factor of 2 and a layer grid of 1, k
  // is 2 and an x of 5 becomes 10.
  const float k = static_cast<float>(factor / layer.gridFactor);
  scene.write("prism{linear_sweep linear_spline ");
  writeShortest(scene, layer.height * static_cast<float>(factor));
  scene.write(',');
  writeShortest(scene, (layer.height + layer.thickness) * static_cast<float>(factor));
  scene.write(',');
  std::size_t n = 0;
  // The prism's point count includes each ring's closing point, so a square counts 5.
  for (const auto& ring : polygon.rings) n += ring.size() + 1;
  scene.writeInt(static_cast<std::int64_t>(n));
  for (const auto& ring : polygon.rings) {
    // Runs one past the end and wraps to repeat the first point, which is how a prism knows that a
    // ring is closed.
    for (std::size_t i = 0; i <= ring.size(); ++i) {
      const OutlinePoint& p = ring[i % ring.size()];
      scene.write(",<");
      scene.writeInt(p.x * static_cast<std::int64_t>(k));
      scene.write(',');
      scene.writeInt(p.y * static_cast<std::int64_t>(k));
      scene.write('>');
    }
  }
  // A prism is swept along y with its outline in x and z. This turn maps the outline's second
  // coordinate to y and a sweep height h to z -h, the same side as the mesh's heights.
  scene.write(" rotate<-90,0,0> texture{");
  writeTextureId(scene, *layer.layerName);
  scene.write("} ");
  writeScaleBy(scene, userUnit, factor);
  scene.write("}\n");
}

}  // namespace

void writeShortest(SceneSink& scene, float value) {
  char text[64];
  // Without a precision argument `to_chars` gives the shortest form that reads back exactly, well
  // within 64 characters, so the error code is not examined.
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  scene.write(std::string_view(text, static_cast<std::size_t>(end - text)));
}

void writeShortest(SceneSink& scene, double value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  scene.write(std::string_view(text, static_cast<std::size_t>(end - text)));
}

// Works in two passes, because a mesh2 states the length of each list before its items. The first
// triangulates and counts; the second writes vertices, faces and uv indices. All lists walk
// `pieces` in the same order, and the indices are right only while they do.
std::int32_t writeSharedGeometry(SceneSink& scene, const CellOutline& outline, double userUnit,
                                 Triangulator& triangulator) {
  // One grid for the whole mesh: the finest that a layer needs.
  std::int32_t factor = 1;
  for (const LayerOutline& layer : outline.layers) factor = std::max(factor, layer.gridFactor);

  std::vector<Piece> pieces;
  std::vector<const LayerOutline*> used;  // the layers with triangulated polygons
  // From a layer's index to its position in `used`. A layer with only prisms keeps 0, which is not
  // read because its pieces are skipped.
  std::vector<std::size_t> band(outline.layers.size(), 0);
  std::int32_t prisms = 0;
  std::int64_t minX = std::numeric_limits<std::int64_t>::max();
  std::int64_t minY = minX;
  std::size_t vertices = 0;
  std::size_t faces = 0;
  for (std::size_t l = 0; l < outline.layers.size(); ++l) {
    const LayerOutline& layer = outline.layers[l];
    const std::int64_t k = factor / layer.gridFactor;
    // A layer of no thickness becomes a single sheet, without base or walls.
    const bool solid = layer.thickness != 0;
    for (const OutlinePolygon& polygon : layer.polygons) {
      Piece piece{l, &polygon, {}};
      // A success leaves at least one triangle, so an empty list marks a prism from here on.
      if (!triangulator.triangulate(polygon, piece.triangles)) {
        ++prisms;
        pieces.push_back(std::move(piece));
        continue;
      }
      // Layers are visited in turn, so comparing with the last entry is enough to add each once.
      if (used.empty() || used.back() != &layer) {
        band[l] = used.size();
        used.push_back(&layer);
      }
      const std::size_t n = pointCount(polygon);
      vertices += solid ? 2 * n : n;
      // A solid square of 4 points and 2 triangles has 8 vertices and 2 * 2 + 2 * 4 = 12 faces; a
      // flat one has 4 and 2.
      faces += piece.triangles.size() * (solid ? 2 : 1) + (solid ? 2 * n : 0);
      for (const auto& ring : polygon.rings) {
        for (const OutlinePoint& p : ring) {
          // The lowest corner is taken in mesh grid steps over triangulated polygons only, since
          // prisms keep absolute coordinates.
          minX = std::min(minX, p.x * k);
          minY = std::min(minY, p.y * k);
        }
      }
      pieces.push_back(std::move(piece));
    }
  }

  if (faces > 0) {
    scene.write("mesh2{vertex_vectors{");
    scene.writeInt(static_cast<std::int64_t>(vertices));
    for (const Piece& piece : pieces) {
      if (piece.triangles.empty()) continue;
      const LayerOutline& layer = outline.layers[piece.layer];
      const std::int64_t k = factor / layer.gridFactor;
      // Heights are multiplied by the factor because the closing scale divides by it: a height of
      // 100 at factor 2 is written as -200.
      const float base = -layer.height * static_cast<float>(factor);
      const float top = -(layer.height + layer.thickness) * static_cast<float>(factor);
      const bool solid = layer.thickness != 0;
      for (const auto& ring : piece.polygon->rings) {
        for (const OutlinePoint& p : ring) {
          // A solid's point writes its top and then its base, so point i of a piece is vertex
          // first + 2i on top and first + 2i + 1 below. The face indices depend on this
          // interleaving.
          for (int side = 0; side < (solid ? 2 : 1); ++side) {
            scene.write(",<");
            scene.writeInt(p.x * k - minX);
            scene.write(',');
            scene.writeInt(p.y * k - minY);
            scene.write(',');
            writeShortest(scene, side == 0 ? top : base);
            scene.write('>');
          }
        }
      }
    }
    scene.write("}\n");
    if (used.size() > 1) {
      scene.write("uv_vectors{");
      scene.writeInt(static_cast<std::int64_t>(used.size()));
      for (std::size_t i = 0; i < used.size(); ++i) {
        scene.write(",<");
        // One uv per layer at the middle of its band, away from the edges: 0.25 and 0.75 for two
        // layers.
        writeShortest(scene, (static_cast<double>(i) + 0.5) / static_cast<double>(used.size()));
        scene.write(",0.5>");
      }
      scene.write("}\n");
    }
    scene.write("face_indices{");
    scene.writeInt(static_cast<std::int64_t>(faces));
    std::uint64_t first = 0;  // the mesh vertex of the piece's first point
    for (const Piece& piece : pieces) {
      if (piece.triangles.empty()) continue;
      const bool solid = outline.layers[piece.layer].thickness != 0;
      const std::uint64_t step = solid ? 2 : 1;
      for (const Triangle& t : piece.triangles) {
        // Triangle corners number the points through all rings of the polygon in order, as the
        // vertices were written.
        writeFace(scene, first + step * t[0], first + step * t[1], first + step * t[2]);
        if (solid) writeFace(scene, first + 2 * t[0] + 1, first + 2 * t[1] + 1, first + 2 * t[2] + 1);
      }
      std::uint64_t ringStart = first;
      for (const auto& ring : piece.polygon->rings) {
        const std::uint64_t n = ring.size();
        for (std::uint64_t j = 0; solid && j < n; ++j) {
          const std::uint64_t a = ringStart + 2 * j;
          const std::uint64_t b = ringStart + 2 * ((j + 1) % n);
          // Each ring edge becomes a wall of two triangles sharing the diagonal from a to b + 1.
          // For a square at vertex 0 the last edge wraps: a is 6 and b is 0, giving (6,0,1) and
          // (6,1,7).
          writeFace(scene, a, b, b + 1);
          writeFace(scene, a, b + 1, a + 1);
        }
        // Advances for flat pieces too, so that the next piece starts at the right vertex.
        ringStart += step * n;
      }
      first = ringStart;
    }
    scene.write("}\n");
    if (used.size() > 1) {
      scene.write("uv_indices{");
      scene.writeInt(static_cast<std::int64_t>(faces));
      for (const Piece& piece : pieces) {
        if (piece.triangles.empty()) continue;
        const bool solid = outline.layers[piece.layer].thickness != 0;
        const std::size_t n = pointCount(*piece.polygon);
        // Must equal the number of faces written for the piece above, as uv indices pair with
        // faces by position.
        const std::size_t count = piece.triangles.size() * (solid ? 2 : 1) + (solid ? 2 * n : 0);
        const std::uint64_t b = band[piece.layer];
        for (std::size_t f = 0; f < count; ++f) writeFace(scene, b, b, b);
      }
      scene.write("}\n");
    }
    writeTexture(scene, used);
    // The shift is in grid steps, so it has to come before the scale.
    scene.write(" translate <");
    scene.writeInt(minX);
    scene.write(',');
    scene.writeInt(minY);
    scene.write(",0> ");
    writeScaleBy(scene, userUnit, factor);
    scene.write("}\n");
  }
  for (const Piece& piece : pieces) {
    if (piece.triangles.empty()) {
      writePrismPiece(scene, outline.layers[piece.layer], *piece.polygon, factor, userUnit);
    }
  }
  return prisms;
}
