// Writing the merged layers of a structure as one mesh2 with per-layer texture bands.
#include "scene/merged_geometry.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "base/parallel_for.h"
#include "scene/batch_writer.h"
#include "scene/number_format.h"
#include "scene/scene_names.h"

namespace {

// Polygons triangulated together on one worker, and written together in one batch.
constexpr std::size_t kPlanChunk = 2048;
constexpr std::size_t kWriteBatch = 2048;

// The vertices of a tile of a large structure: about this many, so that the face indices of
// its mesh have five digits.
constexpr std::size_t kTilePoints = 16384;

// The most points (closing points included) of a polygon of a tile that is written as a
// prism: POV-Ray tests every segment of a prism against each ray that enters its box. A
// polygon of more points is meshed.
constexpr std::size_t kPrismPoints = 128;

// Room for any float or double in plain decimal notation, sign and point included, and for
// its point moved by the largest shift.
constexpr std::size_t kMaxDecimalText = 400 + kMostShift + 2;
// Room for an integer of the geometry with its point moved.
constexpr std::size_t kMaxShiftedInt = 21 + kMostShift + 2;

// POV-Ray drops a hit on a mesh or a prism farther than this many of the object's own units.
constexpr double kPovrayFarthest = 1e7;
// How much farther than the scene's own camera and lights a view must still see the layout.
constexpr double kReachMargin = 10;

template <typename Real>
char* formatShortest(char* out, Real value) {
  if (!std::isfinite(value)) {
    value = std::isnan(value) ? Real{0} : std::copysign(std::numeric_limits<Real>::max(), value);
  }
  return std::to_chars(out, out + kMaxDecimalText, value, std::chars_format::fixed).ptr;
}

// The same with its point moved `shift` places to the left.
template <typename Real>
char* formatShortest(char* out, Real value, int shift) {
  return shiftPoint(out, formatShortest(out, value), shift);
}

// `value` in grid steps with its point moved `shift` places to the left.
char* formatSteps(char* out, std::int64_t value, int shift) {
  return shiftPoint(out, formatInt(out, value), shift);
}

double powerOfTen(int exponent) {
  double power = 1;
  for (int i = 0; i < exponent; ++i) power *= 10;
  return power;
}

// What the writer needs of each layer of the mesh.
struct LayerForm {
  std::int64_t k = 1;  // mesh grid steps per layer grid step
  bool solid = false;  // has thickness: top, base and walls
  std::string top;     // the z of its top face, "-1500"
  std::string base;    // the z of its base face (solid layers only)
  std::size_t band = 0;
};

std::size_t faceCount(const MeshPlan::Piece& piece, std::size_t points, bool solid) {
  return solid ? 2 * piece.triangleCount + 2 * points : piece.triangleCount;
}

void writeFace(char*& out, std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  *out++ = ',';
  *out++ = '<';
  out = formatInt(out, static_cast<std::int64_t>(a));
  *out++ = ',';
  out = formatInt(out, static_cast<std::int64_t>(b));
  *out++ = ',';
  out = formatInt(out, static_cast<std::int64_t>(c));
  *out++ = '>';
}

constexpr std::size_t kMaxFaceText = 3 * 21 + 5;

// The layout of the mesh: which layers it holds, where each polygon's vertices start, and
// the corner its vertices are taken from.
struct MeshLayout {
  std::int32_t factor = 1;
  std::vector<LayerForm> layers;
  std::vector<const LayerOutline*> used;   // the layers with triangulated polygons, in order
  std::vector<std::uint64_t> firstVertex;  // by piece
  std::uint64_t vertices = 0;
  std::uint64_t faces = 0;
  std::int64_t minX = 0;
  std::int64_t minY = 0;
  // A mesh of one layer puts its top at z = 0 and its base at z = 1, shorter to write; its
  // placement then stretches and moves them to their heights: "scale <1,1,T>" (empty for a
  // sheet) and the z of the translation.
  std::string stretch;
  std::string lift = "0";
};

MeshLayout layoutOf(const CellOutline& outline, const MeshPlan& plan, int shift) {
  MeshLayout m;
  for (const LayerOutline& layer : outline.layers) m.factor = std::max(m.factor, layer.gridFactor);
  const auto factor = static_cast<float>(m.factor);
  m.layers.resize(outline.layers.size());
  char text[kMaxDecimalText];
  for (std::size_t l = 0; l < outline.layers.size(); ++l) {
    const LayerOutline& layer = outline.layers[l];
    LayerForm& form = m.layers[l];
    form.k = m.factor / std::max(layer.gridFactor, 1);
    form.solid = layer.thickness != 0;
    form.top.assign(text, formatShortest(text, -(layer.height + layer.thickness) * factor, shift));
    form.base.assign(text, formatShortest(text, -layer.height * factor, shift));
    if (!form.solid) form.top = form.base;
  }
  m.minX = std::numeric_limits<std::int64_t>::max();
  m.minY = m.minX;
  m.firstVertex.resize(plan.pieces.size());
  for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
    const MeshPlan::Piece& piece = plan.pieces[i];
    m.firstVertex[i] = m.vertices;
    if (piece.triangleCount == 0) continue;
    const LayerOutline& layer = outline.layers[piece.layer];
    LayerForm& form = m.layers[piece.layer];
    if (m.used.empty() || m.used.back() != &layer) {
      form.band = m.used.size();
      m.used.push_back(&layer);
    }
    const PolygonView polygon = layer.polygon(piece.polygon);
    const std::size_t n = polygon.points.size();
    m.vertices += form.solid ? 2 * n : n;
    m.faces += faceCount(piece, n, form.solid);
    for (const OutlinePoint& p : polygon.points) {
      m.minX = std::min(m.minX, p.x * form.k);
      m.minY = std::min(m.minY, p.y * form.k);
    }
  }
  if (m.used.size() == 1) {
    const LayerOutline& layer = *m.used[0];
    LayerForm& form = m.layers[static_cast<std::size_t>(&layer - outline.layers.data())];
    m.lift = form.top;
    if (form.solid) {
      m.stretch = "scale <1,1,";
      m.stretch.append(text, formatShortest(text, layer.thickness * factor, shift));
      m.stretch += "> ";
    }
    // One character each (assigned as such: GCC 12 warns falsely on a literal here at -O3).
    form.top.assign(1, '0');
    form.base.assign(1, form.solid ? '1' : '0');
  }
  return m;
}

void writeVertices(SceneSink& out, const CellOutline& outline, const MeshPlan& plan,
                   const MeshLayout& m, int shift, std::size_t first, std::size_t last) {
  for (std::size_t i = first; i < last; ++i) {
    const MeshPlan::Piece& piece = plan.pieces[i];
    if (piece.triangleCount == 0) continue;
    const LayerForm& form = m.layers[piece.layer];
    const PolygonView polygon = outline.layers[piece.layer].polygon(piece.polygon);
    const std::size_t room = 2 * kMaxShiftedInt + 5 + std::max(form.top.size(), form.base.size());
    for (const OutlinePoint& p : polygon.points) {
      const std::int64_t x = p.x * form.k - m.minX;
      const std::int64_t y = p.y * form.k - m.minY;
      for (const std::string* z : {&form.top, &form.base}) {
        char* o = out.reserve(room);
        *o++ = ',';
        *o++ = '<';
        o = formatSteps(o, x, shift);
        *o++ = ',';
        o = formatSteps(o, y, shift);
        *o++ = ',';
        std::memcpy(o, z->data(), z->size());
        o += z->size();
        *o++ = '>';
        out.commit(o);
        if (!form.solid) break;
      }
    }
    out.write('\n');
  }
}

void writeFaces(SceneSink& out, const CellOutline& outline, const MeshPlan& plan,
                const MeshLayout& m, int, std::size_t first, std::size_t last) {
  for (std::size_t i = first; i < last; ++i) {
    const MeshPlan::Piece& piece = plan.pieces[i];
    if (piece.triangleCount == 0) continue;
    const bool solid = m.layers[piece.layer].solid;
    const std::uint64_t base = m.firstVertex[i];
    const std::uint64_t step = solid ? 2 : 1;
    for (std::size_t t = 0; t < piece.triangleCount; ++t) {
      const Triangle& tri = plan.triangles[piece.firstTriangle + t];
      char* o = out.reserve(2 * kMaxFaceText);
      writeFace(o, base + step * tri[0], base + step * tri[1], base + step * tri[2]);
      if (solid) writeFace(o, base + 2 * tri[0] + 1, base + 2 * tri[1] + 1, base + 2 * tri[2] + 1);
      out.commit(o);
    }
    if (solid) {
      const PolygonView polygon = outline.layers[piece.layer].polygon(piece.polygon);
      std::uint64_t ringStart = base;
      for (std::size_t r = 0; r < polygon.ringCount(); ++r) {
        const std::uint64_t n = polygon.ring(r).size();
        for (std::uint64_t j = 0; j < n; ++j) {
          const std::uint64_t a = ringStart + 2 * j;
          const std::uint64_t b = ringStart + 2 * ((j + 1) % n);
          char* o = out.reserve(2 * kMaxFaceText);
          writeFace(o, a, b, b + 1);
          writeFace(o, a, b + 1, a + 1);
          out.commit(o);
        }
        ringStart += 2 * n;
      }
    }
    out.write('\n');
  }
}

void writeUvIndices(SceneSink& out, const CellOutline& outline, const MeshPlan& plan,
                    const MeshLayout& m, int, std::size_t first, std::size_t last) {
  for (std::size_t i = first; i < last; ++i) {
    const MeshPlan::Piece& piece = plan.pieces[i];
    if (piece.triangleCount == 0) continue;
    const LayerForm& form = m.layers[piece.layer];
    const std::size_t n = outline.layers[piece.layer].polygon(piece.polygon).points.size();
    const std::size_t count = faceCount(piece, n, form.solid);
    char entry[kMaxFaceText];
    char* end = entry;
    writeFace(end, form.band, form.band, form.band);
    const auto size = static_cast<std::size_t>(end - entry);
    for (std::size_t f = 0; f < count; ++f) {
      char* o = out.reserve(size);
      std::memcpy(o, entry, size);
      out.commit(o + size);
    }
    out.write('\n');
  }
}

// Bands of the texture map: a power of two at least as large as the layer count, so that
// the keys and the uv values are exact binary fractions.
std::size_t bandCount(std::size_t layers) {
  std::size_t bands = 2;
  while (bands < layers) bands *= 2;
  return bands;
}

// One layer: its texture. Several: layer i at u = (i + 1/2) / B on the faces, which the
// function floor(u * B) / B turns into exactly i / B, the key of layer i's texture. A value
// on a key takes that texture alone; one between keys (as a gradient would give) would be
// lit once for each of the two textures around it and blended, which costs POV-Ray twice the
// time for every ray that meets the mesh.
void writeTexture(SceneSink& scene, const std::vector<const LayerOutline*>& layers) {
  if (layers.size() == 1) {
    scene.write("texture{");
    writeTextureId(scene, *layers[0]->layerName);
    scene.write('}');
    return;
  }
  const std::size_t bands = bandCount(layers.size());
  scene.write("uv_mapping texture{function{floor(x*");
  scene.writeInt(static_cast<std::int64_t>(bands));
  scene.write(")/");
  scene.writeInt(static_cast<std::int64_t>(bands));
  scene.write("} texture_map{");
  for (std::size_t i = 0; i < layers.size(); ++i) {
    scene.write('[');
    writeShortest(scene, static_cast<double>(i) / static_cast<double>(bands));
    scene.write(' ');
    writeTextureId(scene, *layers[i]->layerName);
    scene.write(']');
  }
  scene.write("}}");
}

// "scale S" for a grid of `factor` steps per database unit.
void writeScaleBy(SceneSink& scene, const GeometryUnits& units, std::int32_t factor) {
  scene.write("scale ");
  writeShortest(scene, units.userUnit * powerOfTen(units.shift) / factor);
}

// "prism{linear_sweep linear_spline ... rotate<-90,0,0>" of all the polygon's rings, each
// closed, on a grid of `factor` steps per database unit; the texture and the end follow.
void writePrismRings(SceneSink& scene, const LayerOutline& layer, const PolygonView& polygon,
                     std::int32_t factor, int shift) {
  const std::int64_t k = factor / std::max(layer.gridFactor, 1);
  const auto f = static_cast<float>(factor);
  scene.write("prism{linear_sweep linear_spline ");
  scene.commit(formatShortest(scene.reserve(kMaxDecimalText), layer.height * f, shift));
  scene.write(',');
  scene.commit(
      formatShortest(scene.reserve(kMaxDecimalText), (layer.height + layer.thickness) * f, shift));
  scene.write(',');
  scene.writeInt(static_cast<std::int64_t>(polygon.points.size() + polygon.ringCount()));
  for (std::size_t r = 0; r < polygon.ringCount(); ++r) {
    const std::span<const OutlinePoint> ring = polygon.ring(r);
    for (std::size_t i = 0; i <= ring.size(); ++i) {
      const OutlinePoint& p = ring[i % ring.size()];
      char* o = scene.reserve(2 * kMaxShiftedInt + 4);
      *o++ = ',';
      *o++ = '<';
      o = formatSteps(o, p.x * k, shift);
      *o++ = ',';
      o = formatSteps(o, p.y * k, shift);
      *o++ = '>';
      scene.commit(o);
    }
  }
  scene.write(" rotate<-90,0,0>");
}

// A polygon that could not be triangulated, as a prism of its closed rings.
void writePrismPiece(SceneSink& scene, const LayerOutline& layer, const PolygonView& polygon,
                     std::int32_t factor, const GeometryUnits& units) {
  writePrismRings(scene, layer, polygon, factor, units.shift);
  scene.write(" texture{");
  writeTextureId(scene, *layer.layerName);
  scene.write("} ");
  writeScaleBy(scene, units, factor);
  scene.write("}\n");
}

}  // namespace

GeometryUnits geometryUnitsFor(double userUnit, double reach) {
  GeometryUnits units{userUnit, 0};
  while (units.shift < kMostShift &&
         kPovrayFarthest * userUnit * powerOfTen(units.shift) < kReachMargin * reach) {
    ++units.shift;
  }
  return units;
}

void writeShortest(SceneSink& scene, float value) {
  scene.commit(formatShortest(scene.reserve(kMaxDecimalText), value));
}

void writeShortest(SceneSink& scene, double value) {
  scene.commit(formatShortest(scene.reserve(kMaxDecimalText), value));
}

MeshPlan planMesh(const CellOutline& outline, unsigned workers) {
  MeshPlan plan;
  for (std::size_t l = 0; l < outline.layers.size(); ++l) {
    const std::size_t first = plan.pieces.size();
    const std::size_t count = outline.layers[l].polygonCount();
    for (std::size_t p = 0; p < count; ++p) {
      MeshPlan::Piece piece;
      piece.layer = static_cast<std::uint32_t>(l);
      piece.polygon = p;
      plan.pieces.push_back(piece);
    }
    for (const std::size_t p : outline.layers[l].ownRings) plan.pieces[first + p].ownRing = true;
    plan.ownRingCount += outline.layers[l].ownRings.size();
  }
  const std::size_t chunks = (plan.pieces.size() + kPlanChunk - 1) / kPlanChunk;
  std::vector<std::vector<Triangle>> found(chunks);
  parallelFor(
      chunks,
      [&](std::size_t c) {
        Triangulator triangulator;
        std::vector<Triangle>& triangles = found[c];
        const std::size_t last = std::min(plan.pieces.size(), (c + 1) * kPlanChunk);
        for (std::size_t i = c * kPlanChunk; i < last; ++i) {
          MeshPlan::Piece& piece = plan.pieces[i];
          const std::size_t before = triangles.size();
          if (!piece.ownRing) {
            triangulator.triangulate(outline.layers[piece.layer].polygon(piece.polygon), triangles);
          }
          piece.firstTriangle = before;  // within the chunk until the chunks are joined
          piece.triangleCount = triangles.size() - before;
        }
      },
      workers);
  std::size_t total = 0;
  for (const auto& triangles : found) total += triangles.size();
  plan.triangles.reserve(total);
  for (std::size_t c = 0; c < chunks; ++c) {
    const std::size_t offset = plan.triangles.size();
    const std::size_t last = std::min(plan.pieces.size(), (c + 1) * kPlanChunk);
    for (std::size_t i = c * kPlanChunk; i < last; ++i) {
      MeshPlan::Piece& piece = plan.pieces[i];
      piece.firstTriangle += offset;
      if (piece.triangleCount == 0) ++plan.prismCount;
    }
    plan.triangles.insert(plan.triangles.end(), found[c].begin(), found[c].end());
    found[c] = std::vector<Triangle>();
  }
  return plan;
}

GeometryCounts writeMergedGeometry(SceneSink& scene, const CellOutline& outline,
                                   const MeshPlan& plan, const GeometryUnits& units,
                                   unsigned workers) {
  const MeshLayout m = layoutOf(outline, plan, units.shift);
  GeometryCounts counts;
  // "name{count\n", the pieces' lines as `format` writes them, "}\n".
  const auto writeBlock = [&](const char* name, std::uint64_t count, auto format) {
    scene.write(name);
    scene.writeInt(static_cast<std::int64_t>(count));
    scene.write('\n');
    writeInBatches(
        scene, plan.pieces.size(), kWriteBatch,
        [&](SceneSink& out, std::size_t first, std::size_t last) {
          format(out, outline, plan, m, units.shift, first, last);
        },
        workers);
    scene.write("}\n");
  };
  if (m.faces > 0) {
    counts.meshes = 1;
    counts.faces = m.faces;
    scene.write("mesh2{");
    writeBlock("vertex_vectors{", m.vertices, writeVertices);
    if (m.used.size() > 1) {
      scene.write("uv_vectors{");
      scene.writeInt(static_cast<std::int64_t>(m.used.size()));
      for (std::size_t i = 0; i < m.used.size(); ++i) {
        scene.write(",<");
        writeShortest(
            scene, (static_cast<double>(i) + 0.5) / static_cast<double>(bandCount(m.used.size())));
        scene.write(",0.5>");
      }
      scene.write("}\n");
    }
    writeBlock("face_indices{", m.faces, writeFaces);
    if (m.used.size() > 1) writeBlock("uv_indices{", m.faces, writeUvIndices);
    writeTexture(scene, m.used);
    scene.write(' ');
    scene.write(m.stretch);
    scene.write("translate <");
    char* o = scene.reserve(2 * kMaxShiftedInt + 1);
    o = formatSteps(o, m.minX, units.shift);
    *o++ = ',';
    scene.commit(formatSteps(o, m.minY, units.shift));
    scene.write(',');
    scene.write(m.lift);
    scene.write("> ");
    writeScaleBy(scene, units, m.factor);
    scene.write("}\n");
  }
  for (const MeshPlan::Piece& piece : plan.pieces) {
    if (piece.triangleCount != 0) continue;
    const LayerOutline& layer = outline.layers[piece.layer];
    writePrismPiece(scene, layer, layer.polygon(piece.polygon), m.factor, units);
    ++counts.prisms;
  }
  return counts;
}

namespace {

struct Tile {
  std::size_t layer;
  std::size_t firstCluster;
  std::size_t lastCluster;
};

struct Tiling {
  std::vector<LayerShapes> layers;
  std::vector<LayerClusters> clusters;
  std::vector<Tile> tiles;
};

Tiling tilingOf(const CellGrid& grid, unsigned workers) {
  Tiling t;
  t.layers = layersOf(grid);
  t.clusters.resize(t.layers.size());
  parallelFor(
      t.layers.size(), [&](std::size_t l) { t.clusters[l] = clustersOf(grid, t.layers[l], true); },
      workers);
  for (std::size_t l = 0; l < t.layers.size(); ++l) {
    std::size_t points = 0;
    for (std::size_t c = 0; c < t.clusters[l].clusters.size(); ++c) {
      if (points == 0) t.tiles.push_back({l, c, c});
      t.tiles.back().lastCluster = c + 1;
      points += std::max<std::size_t>(t.clusters[l].clusters[c].points, 1);
      if (points >= kTilePoints) points = 0;
    }
  }
  return t;
}

bool isRectangle(const PolygonView& polygon) {
  if (polygon.ringCount() != 1 || polygon.points.size() != 4) return false;
  const std::span<const OutlinePoint> p = polygon.points;
  return (p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y) ||
         (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x);
}

// "x,y,z" of a corner of a box.
char* writeCorner(char* out, const OutlinePoint& p, const std::string& z, int shift) {
  out = formatSteps(out, p.x, shift);
  *out++ = ',';
  out = formatSteps(out, p.y, shift);
  *out++ = ',';
  std::memcpy(out, z.data(), z.size());
  return out + z.size();
}

// "box{<x,y,top>,<x,y,base>" for a rectangle of a solid layer on its own grid.
void writeBox(SceneSink& scene, const PolygonView& rectangle, const std::string& top,
              const std::string& base, int shift) {
  const std::span<const OutlinePoint> p = rectangle.points;
  char* o = scene.reserve(4 * kMaxShiftedInt + 12 + top.size() + base.size());
  std::memcpy(o, "box{<", 5);
  o = writeCorner(o + 5, p[0], top, shift);
  std::memcpy(o, ">,<", 3);
  o = writeCorner(o + 3, p[2], base, shift);
  *o++ = '>';
  scene.commit(o);
}

// A solid layer's polygons of a tile, placed once: each rectangle a box and each other
// polygon of at most kPrismPoints points a prism, together in one union that carries the
// layer's texture and the scale (a box scaled or moved needs no transform of its own, and
// neither takes a texture of its own: a box costs POV-Ray about a quarter of what a mesh of
// the same rectangle does); one such object alone carries them itself. Larger polygons are moved to
// `rest` (as its one layer), to be meshed.
GeometryCounts writeSolidTile(SceneSink& scene, const LayerOutline& layer, CellOutline& rest,
                              const GeometryUnits& units) {
  GeometryCounts counts;
  LayerOutline large;
  large.layerName = layer.layerName;
  large.height = layer.height;
  large.thickness = layer.thickness;
  large.gridFactor = layer.gridFactor;
  const std::int32_t factor = std::max(layer.gridFactor, 1);
  const auto f = static_cast<float>(factor);
  char text[kMaxDecimalText];
  const std::string top(text,
                        formatShortest(text, -(layer.height + layer.thickness) * f, units.shift));
  const std::string base(text, formatShortest(text, -layer.height * f, units.shift));

  const std::size_t count = layer.polygonCount();
  std::size_t simple = 0;
  for (std::size_t p = 0; p < count; ++p) {
    const PolygonView polygon = layer.polygon(p);
    if (polygon.points.size() + polygon.ringCount() <= kPrismPoints) ++simple;
  }
  const auto finish = [&] {
    scene.write(" texture{");
    writeTextureId(scene, *layer.layerName);
    scene.write("} ");
    writeScaleBy(scene, units, factor);
    scene.write('}');
  };
  if (simple > 1) scene.write("union{\n");
  for (std::size_t p = 0; p < count; ++p) {
    const PolygonView polygon = layer.polygon(p);
    if (polygon.points.size() + polygon.ringCount() > kPrismPoints) {
      if (std::binary_search(layer.ownRings.begin(), layer.ownRings.end(), p)) {
        large.ownRings.push_back(large.polygonCount());
      }
      for (std::size_t r = 0; r < polygon.ringCount(); ++r) large.addRing(polygon.ring(r));
      large.endPolygon();
      continue;
    }
    if (isRectangle(polygon)) {
      writeBox(scene, polygon, top, base, units.shift);
      ++counts.boxes;
    } else {
      writePrismRings(scene, layer, polygon, factor, units.shift);
      ++counts.prisms;
    }
    if (simple == 1) finish();
    scene.write(simple > 1 ? "}\n" : "\n");
  }
  if (simple > 1) {
    finish();
    scene.write('\n');
    counts.unions = 1;
  }
  if (large.polygonCount() > 0) rest.layers.push_back(std::move(large));
  return counts;
}

}  // namespace

GeometryCounts writeTiledGeometry(SceneSink& scene, const CellGrid& grid,
                                  const GeometryUnits& units, GeometryNotes& notes,
                                  unsigned workers) {
  const Tiling t = tilingOf(grid, workers);
  std::atomic<std::int64_t> leftOut{0};
  std::atomic<std::size_t> prisms{0};
  std::atomic<std::size_t> ownShapes{0};
  std::vector<std::int32_t> failed(t.tiles.size(), 0);
  // Each batch's counts, added up in order once all are written.
  std::vector<GeometryCounts> counts(t.tiles.size());
  writeInBatches(
      scene, t.tiles.size(), 1,
      [&](SceneSink& out, std::size_t first, std::size_t last) {
        ClusterMerger merger(grid);
        for (std::size_t i = first; i < last; ++i) {
          const Tile& tile = t.tiles[i];
          const LayerShapes& shapes = t.layers[tile.layer];
          CellOutline outline;
          LayerOutline layer;
          layer.layerName = shapes.layerName;
          layer.height = shapes.height;
          layer.thickness = shapes.thickness;
          layer.gridFactor = shapes.gridFactor;
          merger.merge(t.clusters[tile.layer], tile.firstCluster, tile.lastCluster,
                       shapes.gridFactor, layer, outline.leftOut);
          failed[i] = layer.failed;
          ownShapes += static_cast<std::size_t>(layer.ownShapes);
          if (layer.thickness != 0) {
            counts[i] += writeSolidTile(out, layer, outline, units);
          } else if (layer.polygonCount() > 0) {
            outline.layers.push_back(std::move(layer));
          }
          const MeshPlan plan = planMesh(outline, 1);
          counts[i] += writeMergedGeometry(out, outline, plan, units, 1);
          leftOut += outline.leftOut;
          prisms += plan.prismCount - plan.ownRingCount;
        }
      },
      workers);
  notes.leftOut += leftOut;
  notes.prisms += prisms;
  notes.ownShapes += ownShapes;
  for (std::size_t i = 0; i < t.tiles.size(); ++i) {
    if (failed[i] == 0) continue;
    const std::string* name = t.layers[t.tiles[i].layer].layerName;
    if (notes.failed.empty() || notes.failed.back().layerName != name) {
      notes.failed.push_back({name, 0});
    }
    notes.failed.back().count += failed[i];
  }
  GeometryCounts total;
  for (const GeometryCounts& tile : counts) total += tile;
  return total;
}
