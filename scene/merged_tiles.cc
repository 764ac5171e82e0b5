// Writing a large structure in tiles: each merged, triangulated and formatted on a worker.
#include "scene/merged_tiles.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/tiling.h"
#include "scene/batch_writer.h"
#include "scene/merged_units.h"
#include "scene/scene_names.h"

namespace {

// The most points (closing points included) of a polygon of a tile that is written as a
// prism: POV-Ray tests every segment of a prism against each ray that enters its box. A
// polygon of more points is meshed.
constexpr std::size_t kPrismPoints = 128;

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
      if (std::binary_search(layer.cutPieces.begin(), layer.cutPieces.end(), p)) {
        large.cutPieces.push_back(large.polygonCount());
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
          const ClusterRun& tile = t.tiles[i];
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
