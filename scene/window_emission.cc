// Writing a window of the merged form: shared placements inside, cut copies at the edge.
#include "scene/window_emission.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

#include "geometry/cell_merge.h"
#include "geometry/mesh_plan.h"
#include "geometry/window_clip.h"
#include "model/window_walk.h"
#include "scene/array_loop.h"
#include "scene/declaration.h"
#include "scene/emission.h"
#include "scene/merged_emission.h"
#include "scene/merged_mesh.h"
#include "scene/merged_placement.h"
#include "scene/merged_tiles.h"
#include "scene/scene_names.h"

namespace {

// The layers of the shapes of `shapes`, added to `layers`.
void addLayersOf(const CellGrid& shapes, std::set<std::string>& layers) {
  for (const GridShape& shape : shapes.shapes()) {
    if (shape.layerName && shape.count > 0) layers.insert(*shape.layerName);
  }
}

// The shapes of `shapes` merged, cut to `window` when given, and written; what was left out or
// drawn otherwise is added to `notes`, the layers drawn on to `layers`.
void writeShapes(SceneSink& scene, const CellGrid& shapes, const Box<std::int64_t>* window,
                 const GeometryUnits& units, unsigned workers, GeometryNotes& notes,
                 std::set<std::string>& layers) {
  if (shapes.shapes().size() == 0) return;
  if (!window && shapes.shapes().size() >= kTiledShapes) {
    writeTiledGeometry(scene, shapes, units, notes, workers);
    addLayersOf(shapes, layers);
    return;
  }
  CellOutline outline = mergeCell(shapes, workers);
  if (window) outline = clipOutline(outline, *window);
  const MeshPlan plan = planMesh(outline, workers);
  addNotes(notes, outline, plan);
  writeMergedGeometry(scene, outline, plan, units, workers);
  for (const LayerOutline& layer : outline.layers) {
    if (layer.layerName && layer.polygonCount() > 0) layers.insert(*layer.layerName);
  }
}

// The structures that the window places whole and that the library holds: those of its
// placements, then those of its arrays.
std::vector<const Cell*> wholeRoots(const WindowPlan& plan, const CellLibrary& library) {
  std::vector<const Cell*> roots;
  for (const CellRef& ref : plan.placements) {
    if (const Cell* cell = library.findCell(ref.cellName)) roots.push_back(cell);
  }
  for (const CellArray& array : plan.arrays) {
    if (const Cell* cell = library.findCell(array.cellName)) roots.push_back(cell);
  }
  return roots;
}

// The structures placed whole, each as often as the window places it.
std::vector<PlacedRoot> wholeCopies(const WindowPlan& plan, const CellLibrary& library) {
  std::vector<PlacedRoot> wholes;
  for (const CellRef& ref : plan.placements) wholes.push_back({library.findCell(ref.cellName), 1});
  for (std::size_t i = 0; i < plan.arrays.size(); ++i) {
    const CellArray& array = plan.arrays[i];
    const std::optional<ExactArray>& exact = plan.exactArrays[i];
    const auto count = [](std::int32_t c) { return static_cast<std::uint64_t>(std::max(c, 0)); };
    wholes.push_back(
        {library.findCell(array.cellName),
         count(exact ? exact->columns : array.columns) * count(exact ? exact->rows : array.rows)});
  }
  return wholes;
}

// The top's own texts that the window keeps, as instances of `strings`.
LabelInstances ownLabels(const WindowPlan& plan, const LabelStrings& strings,
                         const GeometryUnits& units) {
  return labelInstancesOf(plan.texts, strings, farthestLabel(units.userUnit),
                          labelAnchorGrid(units.userUnit));
}

// Before the top: the strings of the labels when they are instances, each string's instances
// in the form chosen for the structures placed whole and the top's own texts (placed once),
// then the structures placed whole, declared as the merged form declares them.
void declareWholes(const Cell& top, const WindowPlan& plan, SceneSink& scene, CellLibrary& library,
                   MergedForm& form) {
  const std::vector<PlacedRoot> wholes = wholeCopies(plan, library);
  countCopies(wholes, form);
  if (form.labelStrings) {
    const LabelInstances own = ownLabels(plan, *form.labelStrings, form.units);
    writeLabelStrings(scene, *form.labelStrings, chooseLabelForms(wholes, form, &own));
  }
  const auto declare = [&](const std::string* name) {
    Cell* cell = library.findCell(name);
    if (!cell || cell == &top) return;
    emitCellWith(*cell, library, form.console, form.finished,
                 [&](Cell& c) { writeMergedDeclaration(c, scene, form, false); });
  };
  for (const CellRef& ref : plan.placements) declare(ref.cellName);
  for (const CellArray& array : plan.arrays) declare(array.cellName);
}

// The placements kept whole and declared, in database units where their numbers are exact.
void writeKeptReferences(const WindowPlan& plan, SceneSink& scene, const MergedForm& form) {
  for (std::size_t i = 0; i < plan.placements.size(); ++i) {
    const CellRef& ref = plan.placements[i];
    if (!isPlaced(form, ref.cellName)) continue;
    if (const std::optional<GridPlacement>& exact = plan.exactPlacements[i]) {
      writeMergedReference(scene, ref, *exact, form.units, useOf(form, ref.cellName));
    } else {
      writeReference(scene, ref, useOf(form, ref.cellName));
    }
  }
}

// The arrays kept whole and declared, in database units where their numbers are exact.
void writeKeptArrays(const WindowPlan& plan, SceneSink& scene, const MergedForm& form) {
  for (std::size_t i = 0; i < plan.arrays.size(); ++i) {
    const CellArray& array = plan.arrays[i];
    if (!isPlaced(form, array.cellName)) continue;
    if (const std::optional<ExactArray>& exact = plan.exactArrays[i]) {
      CellArray counted = array;
      counted.columns = exact->columns;
      counted.rows = exact->rows;
      writeMergedArray(scene, counted, exact->placement, form.units, useOf(form, array.cellName));
    } else {
      writeArray(scene, array, useOf(form, array.cellName));
    }
  }
}

// The window's top, written in place after a comment of its name: the shapes that the edge
// crosses, cut, the shapes inside, the texts kept, and the placements kept whole. Returns what
// was left out or drawn otherwise; the layers drawn on are added to `layers`.
GeometryNotes writeWindowTop(const Cell& top, const WindowPlan& plan,
                             const Box<std::int64_t>& window, SceneSink& scene,
                             const MergedForm& form, std::set<std::string>& layers) {
  scene.write("// ");
  writeStructureId(scene, top.name());
  scene.write("\nunion {\n");
  GeometryNotes notes;
  writeShapes(scene, plan.crossing, &window, form.units, form.workers, notes, layers);
  writeShapes(scene, plan.inside, nullptr, form.units, form.workers, notes, layers);
  if (form.labelStrings && !plan.texts.empty()) {
    const LabelInstances labels = ownLabels(plan, *form.labelStrings, form.units);
    notes.labelsLeftOut = labels.leftOut;
    writeLabelInstances(scene, labels, *form.labelStrings, form.labelForms);
  }
  writeKeptReferences(plan, scene, form);
  if (!form.labelStrings) {
    for (const TextLabel& label : plan.texts) writeText(scene, label, form.font);
  }
  writeKeptArrays(plan, scene, form);
  scene.write("}\n");
  return notes;
}

// Adds to `counts.layers` the layers of the structures placed whole (they draw all their
// shapes), and sets whether the window holds nothing.
void countWholes(std::span<const Cell* const> roots, const WindowPlan& plan, const MergedForm& form,
                 WindowCounts& counts) {
  for (const Cell* cell : reachedCells(roots, form.library)) {
    if (form.drawNothing.contains(cell)) continue;
    if (const CellGrid* shapes = form.grid.find(*cell)) addLayersOf(*shapes, counts.layers);
  }
  counts.empty = plan.crossing.shapes().size() == 0 && plan.inside.shapes().size() == 0 &&
                 plan.placements.empty() && plan.arrays.empty() && plan.texts.empty();
}

}  // namespace

std::optional<std::string> windowRefusal(const Box<std::int64_t>& window) {
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  for (const std::int64_t v : {window.xmin, window.ymin, window.xmax, window.ymax}) {
    if (v < kLow || v > kHigh) {
      return "The window reaches beyond the stream's 32-bit coordinates (" + std::to_string(kLow) +
             " to " + std::to_string(kHigh) + " database units)";
    }
  }
  if (window.xmin >= window.xmax || window.ymin >= window.ymax) {
    return "The window must run from its lower left corner to its upper right one, with some "
           "width and height";
  }
  return std::nullopt;
}

std::string windowNotice(const std::string& top, const WindowCounts& counts) {
  if (counts.empty) return "Notice: The window holds nothing of " + top + "; the scene is empty.\n";
  return "Notice: The window keeps " + std::to_string(counts.shared) + " placements whole, cuts " +
         std::to_string(counts.cut) + " and leaves out " + std::to_string(counts.leftOut) + ".\n";
}

std::optional<WindowCounts> emitMergedWindow(Cell& top, SceneSink& scene, CellLibrary& library,
                                             const GridGeometry& grid,
                                             const Box<std::int64_t>& window, double reach,
                                             const std::optional<std::string>& font,
                                             Console& console, unsigned workers) {
  if (const std::optional<std::string> refusal = windowRefusal(window)) {
    console.errf("Error: %s; no scene written.\n", refusal->c_str());
    return std::nullopt;
  }
  const WindowPlan plan = planWindow(top, library, grid, window);
  if (plan.error) {
    console.errf("Error: In %s, %s; no scene written.\n", top.name().c_str(), plan.error->c_str());
    return std::nullopt;
  }
  const double userUnit = mergedUserUnit(grid, console);
  // The labels are drawn as instances of their strings' meshes, as emitMergedCell draws them,
  // when the font can be read: those of the structures placed whole and the top's own kept
  // texts.
  const std::vector<const Cell*> roots = wholeRoots(plan, library);
  const SceneLabels labels = sceneLabels(roots, plan.texts, library, font, console);
  MergedForm form =
      mergedForm(library, grid, geometryUnitsFor(userUnit, reach), font, labels, console, workers);
  declareWholes(top, plan, scene, library, form);
  WindowCounts counts{plan.shared, plan.cut, plan.leftOut};
  noticeGeometry(console, top, writeWindowTop(top, plan, window, scene, form, counts.layers));
  countWholes(roots, plan, form, counts);
  console.out(windowNotice(top.name(), counts));
  return counts;
}
