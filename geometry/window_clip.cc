// Cutting merged outlines to a window with Clipper's intersection.
#include "geometry/window_clip.h"

#include <algorithm>

#include "geometry/clipper_paths.h"
#include "geometry/layer_union.h"

namespace {

// Cuts a merged outline to a window, layer by layer, through one Clipper object that is emptied
// after every intersection. Polygons not listed in ownRings are loaded together and cut in a
// single pass; each listed one then gets a pass of its own, so that its even-odd fill cannot mix
// with its neighbours. Both kinds pass through the same lambda, which adds the layer's scaled
// window as the clip path and collects the solution into the new layer.
void addPolygon(const LayerOutline& layer, std::size_t p, ClipperLib::Clipper& clipper) {
  const PolygonView polygon = layer.polygon(p);
  Path ring;
  for (std::size_t r = 0; r < polygon.ringCount(); ++r) {
    ring.clear();
    for (const OutlinePoint& point : polygon.ring(r)) ring.emplace_back(point.x, point.y);
    clipper.AddPath(ring, ClipperLib::ptSubject, true);
  }
}

}  // namespace

CellOutline clipOutline(const CellOutline& outline, const Box<std::int64_t>& window) {
  CellOutline clipped;
  clipped.leftOut = outline.leftOut;
  clipped.failed = outline.failed;
  clipped.ownShapes = outline.ownShapes;
  ClipperLib::Clipper clipper;
  Paths solution;
  for (const LayerOutline& layer : outline.layers) {
    const std::int64_t f = layer.gridFactor;
    const Path rect{{window.xmin * f, window.ymin * f},
                    {window.xmax * f, window.ymin * f},
                    {window.xmax * f, window.ymax * f},
                    {window.xmin * f, window.ymax * f}};
    LayerOutline cut;
    cut.layerName = layer.layerName;
    cut.height = layer.height;
    cut.thickness = layer.thickness;
    cut.gridFactor = layer.gridFactor;
    cut.failed = layer.failed;
    cut.ownShapes = layer.ownShapes;
    const auto intersect = [&](ClipperLib::PolyFillType fill) {
      // Clear() below drops the clip path along with the subjects, so the window is added anew for
      // each pass.
      clipper.AddPath(rect, ClipperLib::ptClip, true);
      solution.clear();
      clipper.StrictlySimple(true);
      clipper.Execute(ClipperLib::ctIntersection, solution, fill, ClipperLib::pftNonZero);
      clipper.Clear();
      collect(solution, cut);
    };
    // The united polygons neither cross nor touch: one intersection cuts them all.
    std::size_t own = 0;
    bool any = false;
    // This walk needs ownRings in ascending order, as it compares p with the next entry alone:
    // with {1, 3} of four polygons, 0 and 2 go into the joint cut.
    for (std::size_t p = 0; p < layer.polygonCount(); ++p) {
      if (own < layer.ownRings.size() && layer.ownRings[own] == p) {
        ++own;
        continue;
      }
      addPolygon(layer, p, clipper);
      any = true;
    }
    if (any) intersect(ClipperLib::pftNonZero);
    for (const std::size_t p : layer.ownRings) {
      const std::size_t first = cut.polygonCount();
      addPolygon(layer, p, clipper);
      intersect(ClipperLib::pftEvenOdd);
      // One ring may come out as none, one or several polygons, so the new indices are those added
      // since `first`; they ascend again.
      for (std::size_t q = first; q < cut.polygonCount(); ++q) cut.ownRings.push_back(q);
    }
    if (cut.polygonCount() > 0) clipped.layers.push_back(std::move(cut));
  }
  return clipped;
}
