// Writing the merged layers of a structure as one mesh2 with per-layer texture bands.
#include "scene/merged_mesh.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "base/parallel_for.h"
#include "geometry/tiling.h"
#include "scene/batch_writer.h"
#include "scene/number_format.h"
#include "scene/scene_names.h"

namespace {

// Polygons written together in one batch.
constexpr std::size_t kWriteBatch = 2048;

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

// Labels are not on the grid: their points are written in thousandths of a mesh step.
constexpr int kLabelDigits = 3;
constexpr double kLabelScale = 1000;

// A label's coordinate in mesh steps as the whole number of thousandths that is written (a
// height beyond the numbers at the largest of them; labels reach at most 10^15 database units).
std::int64_t labelNumber(double steps) {
  constexpr double kMost = 9e18;
  const double value = std::clamp(steps * kLabelScale, -kMost, kMost);
  return std::isnan(value) ? 0 : static_cast<std::int64_t>(std::llround(value));
}

// The layout of the mesh: which layers it holds, where each polygon's vertices start, and
// the corner its vertices are taken from.
struct MeshLayout {
  std::int32_t factor = 1;
  std::vector<LayerForm> layers;
  std::vector<const LayerOutline*> used;  // the layers with triangulated polygons, in order
  // The texture of each band: those of `used`, then those of the label layers.
  std::vector<const std::string*> bands;
  // The label layers: their heights in mesh steps, and their bands.
  const LabelMesh* labels = nullptr;
  std::vector<std::string> labelTop;
  std::vector<std::string> labelBase;
  std::vector<std::size_t> labelBand;
  double labelSteps = 1;                   // mesh steps per user unit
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

MeshLayout layoutOf(const CellOutline& outline, const MeshPlan& plan, const GeometryUnits& units,
                    const LabelMesh* labels) {
  const int shift = units.shift;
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
  for (const LayerOutline* layer : m.used) m.bands.push_back(layer->layerName);
  if (labels && !labels->empty()) {
    m.labels = labels;
    m.labelSteps = m.factor / units.userUnit;
    for (const LabelLayer& layer : labels->layers) {
      m.labelBand.push_back(m.bands.size());
      m.bands.push_back(layer.layerName);
      const double top = -static_cast<double>(layer.height) * m.labelSteps;
      m.labelTop.emplace_back(text, formatSteps(text, labelNumber(top), shift + kLabelDigits));
      m.labelBase.emplace_back(text,
                               formatSteps(text, labelNumber(top + kTextThickness * m.labelSteps),
                                           shift + kLabelDigits));
      m.vertices += 2 * layer.points.size();
      m.faces += 2 * layer.triangles.size() + 2 * layer.points.size();
      for (const LabelPoint& p : layer.points) {
        m.minX = std::min(m.minX, static_cast<std::int64_t>(std::floor(p.x * m.labelSteps)));
        m.minY = std::min(m.minY, static_cast<std::int64_t>(std::floor(p.y * m.labelSteps)));
      }
    }
  }
  // A sheet is not stretched; a solid layer only where POV-Ray still reaches the mesh.
  if (m.used.size() == 1 && !m.labels &&
      (m.used[0]->thickness == 0 ||
       mayStretch(units, static_cast<double>(m.used[0]->thickness) * units.userUnit))) {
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

// One vertex ",<x,y,z>": x and y in grid steps shown with `digits` decimals, z as given.
void writeVertex(SceneSink& out, std::size_t room, std::int64_t x, std::int64_t y, int digits,
                 const std::string& z) {
  char* o = out.reserve(room);
  *o++ = ',';
  *o++ = '<';
  o = formatSteps(o, x, digits);
  *o++ = ',';
  o = formatSteps(o, y, digits);
  *o++ = ',';
  std::memcpy(o, z.data(), z.size());
  o += z.size();
  *o++ = '>';
  out.commit(o);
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
      writeVertex(out, room, x, y, shift, form.top);
      if (form.solid) writeVertex(out, room, x, y, shift, form.base);
    }
    out.write('\n');
  }
}

// The label layers' vertices: each point at its layer's top, then at its base.
void writeLabelVertices(SceneSink& out, const MeshLayout& m, int shift) {
  const std::int64_t minX = m.minX * static_cast<std::int64_t>(kLabelScale);
  const std::int64_t minY = m.minY * static_cast<std::int64_t>(kLabelScale);
  const int digits = shift + kLabelDigits;
  for (std::size_t l = 0; l < m.labels->layers.size(); ++l) {
    const LabelLayer& layer = m.labels->layers[l];
    const std::size_t room = 2 * kMaxShiftedInt + 2 * kLabelDigits + 5 +
                             std::max(m.labelTop[l].size(), m.labelBase[l].size());
    for (const LabelPoint& p : layer.points) {
      const std::int64_t x = labelNumber(p.x * m.labelSteps) - minX;
      const std::int64_t y = labelNumber(p.y * m.labelSteps) - minY;
      writeVertex(out, room, x, y, digits, m.labelTop[l]);
      writeVertex(out, room, x, y, digits, m.labelBase[l]);
    }
    out.write('\n');
  }
}

// The walls of a ring of `n` points whose vertices, from `start`, are each point at the top and
// then at the base: two faces for each edge.
void writeWalls(SceneSink& out, std::uint64_t start, std::uint64_t n) {
  for (std::uint64_t j = 0; j < n; ++j) {
    const std::uint64_t a = start + 2 * j;
    const std::uint64_t b = start + 2 * ((j + 1) % n);
    char* o = out.reserve(2 * kMaxFaceText);
    writeFace(o, a, b, b + 1);
    writeFace(o, a, b + 1, a + 1);
    out.commit(o);
  }
}

// The label layers' faces: tops, bases and walls, the vertices following the polygons'.
void writeLabelFaces(SceneSink& out, const MeshLayout& m, std::uint64_t first) {
  for (const LabelLayer& layer : m.labels->layers) {
    for (const Triangle& tri : layer.triangles) {
      char* o = out.reserve(2 * kMaxFaceText);
      writeFace(o, first + 2 * tri[0], first + 2 * tri[1], first + 2 * tri[2]);
      writeFace(o, first + 2 * tri[0] + 1, first + 2 * tri[1] + 1, first + 2 * tri[2] + 1);
      out.commit(o);
    }
    for (std::size_t r = 0; r + 1 < layer.ringStart.size(); ++r) {
      writeWalls(out, first + 2 * layer.ringStart[r], layer.ringStart[r + 1] - layer.ringStart[r]);
    }
    first += 2 * layer.points.size();
    out.write('\n');
  }
}

// The uv indices of `count` faces on one band, as a line.
void writeBandIndices(SceneSink& out, std::size_t band, std::size_t count) {
  char entry[kMaxFaceText];
  char* end = entry;
  writeFace(end, band, band, band);
  const auto size = static_cast<std::size_t>(end - entry);
  for (std::size_t f = 0; f < count; ++f) {
    char* o = out.reserve(size);
    std::memcpy(o, entry, size);
    out.commit(o + size);
  }
  out.write('\n');
}

// The label layers' uv indices: each face on its layer's band.
void writeLabelUvIndices(SceneSink& out, const MeshLayout& m) {
  for (std::size_t l = 0; l < m.labels->layers.size(); ++l) {
    const LabelLayer& layer = m.labels->layers[l];
    const std::size_t count = 2 * layer.triangles.size() + 2 * layer.points.size();
    writeBandIndices(out, m.labelBand[l], count);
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
        writeWalls(out, ringStart, n);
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
    writeBandIndices(out, form.band, count);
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
void writeTexture(SceneSink& scene, const std::vector<const std::string*>& layers) {
  const auto name = [](const std::string* n) {
    return n ? std::string_view(*n) : std::string_view();
  };
  if (layers.size() == 1) {
    scene.write("texture{");
    writeTextureId(scene, name(layers[0]));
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
    scene.writeShortest(static_cast<double>(i) / static_cast<double>(bands));
    scene.write(' ');
    writeTextureId(scene, name(layers[i]));
    scene.write(']');
  }
  scene.write("}}");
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

// "scale S" for a grid of `factor` steps per database unit.
void writeScaleBy(SceneSink& scene, const GeometryUnits& units, std::int32_t factor) {
  scene.write("scale ");
  scene.writeShortest(units.userUnit * powerOfTen(units.shift) / factor);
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

void addNotes(GeometryNotes& notes, const CellOutline& outline, const MeshPlan& plan) {
  notes.leftOut += outline.leftOut;
  notes.prisms += plan.prismCount - plan.ownRingCount;
  notes.ownShapes += static_cast<std::size_t>(outline.ownShapes);
  notes.failed.insert(notes.failed.end(), outline.failed.begin(), outline.failed.end());
}

GeometryCounts writeMergedGeometry(SceneSink& scene, const CellOutline& outline,
                                   const MeshPlan& plan, const GeometryUnits& units,
                                   unsigned workers, const LabelMesh* labels) {
  const MeshLayout m = layoutOf(outline, plan, units, labels);
  GeometryCounts counts;
  // "name{count\n", the pieces' lines as `format` writes them, "}\n".
  const auto writeBlock = [&](const char* name, std::uint64_t count, auto format, auto labelPart) {
    scene.write(name);
    scene.writeInt(static_cast<std::int64_t>(count));
    scene.write('\n');
    writeInBatches(
        scene, plan.pieces.size(), kWriteBatch,
        [&](SceneSink& out, std::size_t first, std::size_t last) {
          format(out, outline, plan, m, units.shift, first, last);
        },
        workers);
    if (m.labels) labelPart();
    scene.write("}\n");
  };
  // The label vertices follow all the polygons'.
  const std::uint64_t firstLabelVertex = m.vertices - [&m] {
    std::uint64_t n = 0;
    if (m.labels) {
      for (const LabelLayer& layer : m.labels->layers) n += 2 * layer.points.size();
    }
    return n;
  }();
  if (m.faces > 0) {
    counts.meshes = 1;
    counts.faces = m.faces;
    scene.write("mesh2{");
    writeBlock("vertex_vectors{", m.vertices, writeVertices,
               [&] { writeLabelVertices(scene, m, units.shift); });
    if (m.bands.size() > 1) {
      scene.write("uv_vectors{");
      scene.writeInt(static_cast<std::int64_t>(m.bands.size()));
      for (std::size_t i = 0; i < m.bands.size(); ++i) {
        scene.write(",<");
        scene.writeShortest((static_cast<double>(i) + 0.5) /
                            static_cast<double>(bandCount(m.bands.size())));
        scene.write(",0.5>");
      }
      scene.write("}\n");
    }
    writeBlock("face_indices{", m.faces, writeFaces,
               [&] { writeLabelFaces(scene, m, firstLabelVertex); });
    if (m.bands.size() > 1) {
      writeBlock("uv_indices{", m.faces, writeUvIndices, [&] { writeLabelUvIndices(scene, m); });
    }
    writeTexture(scene, m.bands);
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
