// The merged form through a window: only what lies inside a rectangle of the layout, cut
// exactly at its edge.
#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>

#include "base/console.h"
#include "model/box.h"
#include "model/cell_library.h"
#include "model/grid_geometry.h"
#include "scene/scene_sink.h"

// What a window kept of the hierarchy (see WindowPlan): placements kept whole, cut, and left
// out, each instance of an array counted by itself.
struct WindowCounts {
  std::size_t shared = 0;
  std::size_t cut = 0;
  std::size_t leftOut = 0;
  // The window holds nothing of the top: no shape, placement or text.
  bool empty = false;
  // The layers (their names in the process file) that the shapes it draws lie on, after the
  // cut: a layer whose shapes all lie outside, or are cut away, is not one; texts are none.
  std::set<std::string> layers{};
};

// The notice of what the window kept of `top`, or that it holds nothing (a line).
std::string windowNotice(const std::string& top, const WindowCounts& counts);

// Whether `window` can cut a layout: x0 < x1, y0 < y1, every corner in the 32-bit range of
// the stream's coordinates. None when it can, else why not (a sentence without its end).
std::optional<std::string> windowRefusal(const Box<std::int64_t>& window);

// Writes `top` as emitMergedCell does, but only what lies within `window` (database units):
// the structures placed whole inside are declared and placed as there (in database units
// where the plan holds their exact numbers); the shapes of the top and of every placement
// that the window's edge crosses are merged in the top's coordinates and cut to the window,
// written in place in the top's union with the placements kept and the texts whose point
// lies inside (in a mesh of the top's when the labels' font is read, as emitMergedCell draws
// labels). A notice gives the counts, or says that the window holds nothing. Returns the counts, or
// none after an error on the console (a window refused, a placement that cannot be cut on the
// grid); the scene is then not whole.
std::optional<WindowCounts> emitMergedWindow(Cell& top, SceneSink& scene, CellLibrary& library,
                                             const GridGeometry& grid,
                                             const Box<std::int64_t>& window, double reach,
                                             const std::optional<std::string>& font,
                                             Console& console, unsigned workers = 0);
