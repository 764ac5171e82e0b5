// Declaring structures in the merged form: merged geometry, then the placements.
#include "scene/merged_emission.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/parallel_for.h"
#include "base/saturated.h"
#include "geometry/cell_merge.h"
#include "scene/array_loop.h"
#include "scene/declaration.h"
#include "scene/emission.h"
#include "scene/merged_mesh.h"
#include "scene/merged_placement.h"
#include "scene/merged_tiles.h"
#include "scene/scene_names.h"

namespace {

// A label without a string does not count, as it draws nothing in either form of the labels.
bool hasTexts(const Cell& cell) {
  for (const TextLabel& label : cell.texts()) {
    if (label.text) return true;
  }
  return false;
}

// The cell's labels as instances of the string meshes when they are drawn so.
LabelInstances labelsOf(const Cell& cell, const LabelStrings* strings, const GeometryUnits& units) {
  // The reach and the anchor grid both follow from the user unit, so every caller gets the same
  // placements for a cell. chooseLabelForms relies on that: it weighs the very instances that
  // writeCellGeometry later writes.
  return strings && hasTexts(cell) ? labelInstancesOf(cell, *strings, farthestLabel(units.userUnit),
                                                      labelAnchorGrid(units.userUnit))
                                   : LabelInstances{};
}

// The cell's geometry: its merged shapes in one mesh with its labels, when they are drawn in
// it, and otherwise its labels as instances after it.
GeometryCounts writeCellGeometry(SceneSink& scene, const Cell& cell, const CellOutline& outline,
                                 const MeshPlan& plan, const GeometryUnits& units,
                                 const LabelStrings* strings, const LabelForms& forms,
                                 bool labelsInMesh, unsigned workers, GeometryNotes& notes) {
  // The labels are placed in both forms, so that the count of those left out is noted whether they
  // end up in the mesh or as instances.
  const LabelInstances labels = labelsOf(cell, strings, units);
  notes.labelsLeftOut = labels.leftOut;
  const LabelMesh mesh = labelsInMesh && strings ? labelMeshOf(labels, *strings) : LabelMesh{};
  GeometryCounts counts = writeMergedGeometry(scene, outline, plan, units, workers, &mesh);
  // The instances follow the merged geometry as objects of their own. A layer with a single label
  // object is written without a union and is counted among the meshes; the other layers add a
  // union and its instances.
  if (!labelsInMesh && strings) {
    const LabelObjects objects = writeLabelInstances(scene, labels, *strings, forms);
    counts.meshes += objects.objects;
    counts.unions += objects.unions;
    counts.instances += objects.instances;
  }
  return counts;
}

// The geometry of a cell that is not tiled (writeCellGeometry), made ahead.
PreparedGeometry prepared(const Cell& cell, const CellGrid* shapes, const GeometryUnits& units,
                          const LabelStrings* strings, const LabelForms& forms, bool labelsInMesh,
                          unsigned workers) {
  // A cell without shapes gets an empty outline and plan, so that only its labels are written.
  PreparedGeometry geometry;
  const CellOutline outline = shapes ? mergeCell(*shapes, workers) : CellOutline{};
  const MeshPlan plan = planMesh(outline, workers);
  addNotes(geometry.notes, outline, plan);
  // The text goes to a sink of its own, not to the scene: cells can then be prepared on several
  // threads and in any order, and their text is still written in the order of the declarations.
  SceneSink text;
  geometry.counts = writeCellGeometry(text, cell, outline, plan, units, strings, forms,
                                      labelsInMesh, workers, geometry.notes);
  // The objects of the declaration's union: a union of tiles or of a layer's labels is one.
  geometry.objects = geometry.counts.meshes + geometry.counts.prisms + geometry.counts.unions;
  geometry.text = text.text();
  return geometry;
}

// The calls nested in a call of `cell`'s macro, its own included; 0 where that would be more
// than POV-Ray takes (kMostNestedCalls): the cell is then declared.
int callDepth(const Cell& cell, const MergedForm& form) {
  // Only cells already written as macros are in form.called, so the placed cells must be written
  // before this one. A declared child adds nothing: with children of depth 2 and 3 and a declared
  // one, the result is 4.
  int deepest = 0;
  const auto visit = [&](const std::string* name) {
    const Cell* child = form.library.findCell(name);
    const auto found = child ? form.called.find(child) : form.called.end();
    if (found != form.called.end()) deepest = std::max(deepest, found->second);
  };
  for (const CellRef& ref : cell.refs()) visit(ref.cellName);
  for (const CellArray& array : cell.arrays()) visit(array.cellName);
  // A cell declared because of the limit does not enter form.called, so the count starts again at
  // 1 for the cells that place it.
  return deepest < kMostNestedCalls ? deepest + 1 : 0;
}

void notice(Console& console, const Cell& cell, std::size_t count, const char* what) {
  console.out("Notice: Structure ");
  console.out(cell.name());
  console.out(": ");
  console.out(std::to_string(count));
  console.out(what);
}

}  // namespace

// True only after the named cell has gone through writeMergedDeclaration and was found to draw
// something. The answer therefore depends on placed cells being written first; a reference to a
// cell that is not finished is not written.
bool isPlaced(const MergedForm& form, const std::string* name) {
  const Cell* cell = form.library.findCell(name);
  return form.finished.contains(cell) && form.drawNothing.count(cell) == 0;
}

// Breadth first, with the result list serving as the queue. The roots come first, each cell is
// listed once however often it is placed, and the roots must not be null since they are
// dereferenced.
std::vector<const Cell*> reachedCells(std::span<const Cell* const> roots,
                                      const CellLibrary& library) {
  std::vector<const Cell*> reached;
  std::unordered_set<const Cell*> seen;
  for (const Cell* root : roots) {
    if (seen.insert(root).second) reached.push_back(root);
  }
  // Goes by index because visit appends to the vector, which may move its elements; iterators
  // would not survive that. The seen set ends the walk even if cells place each other in a circle.
  for (std::size_t i = 0; i < reached.size(); ++i) {
    const Cell& cell = *reached[i];
    const auto visit = [&](const std::string* name) {
      const Cell* child = library.findCell(name);
      if (child && seen.insert(child).second) reached.push_back(child);
    };
    for (const CellRef& ref : cell.refs()) visit(ref.cellName);
    for (const CellArray& array : cell.arrays()) visit(array.cellName);
  }
  return reached;
}

bool reachesTexts(std::span<const Cell* const> roots, const CellLibrary& library) {
  for (const Cell* cell : reachedCells(roots, library)) {
    if (hasTexts(*cell)) return true;
  }
  return false;
}

// Multiplies copies down the hierarchy: a root of 2 copies that places a cell in an array of 3 by
// 4 gives it 24, and a cell placed once in that one gets 24 as well. Unlike MemoryEstimate::total,
// it adds nothing for a declaration held by itself. The walk keeps its own stack, so a deep
// hierarchy does not use up the thread's.
std::unordered_map<const Cell*, std::uint64_t> copiesOf(std::span<const PlacedRoot> roots,
                                                        const CellLibrary& library) {
  // Depth first, each cell after the cells it places; then the other way round, so that each
  // cell's copies are all counted before they are handed to the cells it places.
  std::vector<const Cell*> order;
  std::unordered_set<const Cell*> seen;
  // A cell, the cells it places, and the next of them to visit.
  struct Frame {
    const Cell* cell;
    std::vector<std::pair<const Cell*, std::uint64_t>> placed;
    std::size_t next = 0;
  };
  std::vector<Frame> stack;
  // Lists a child once per placement, duplicates included, since each placement adds its copies.
  // Names that the library does not know and arrays without a loop are passed over.
  const auto children = [&library](const Cell& cell) {
    std::vector<std::pair<const Cell*, std::uint64_t>> placed;
    for (const CellRef& ref : cell.refs()) {
      if (const Cell* child = library.findCell(ref.cellName)) placed.emplace_back(child, 1);
    }
    for (const CellArray& array : cell.arrays()) {
      const Cell* child = library.findCell(array.cellName);
      const std::optional<Lattice<float>> loop = arrayLoopOf(array);
      if (!child || !loop) continue;
      const auto count = [](std::int32_t c) { return static_cast<std::uint64_t>(std::max(c, 0)); };
      placed.emplace_back(child, saturatedProduct(count(loop->cols), count(loop->rows)));
    }
    return placed;
  };
  for (const PlacedRoot& root : roots) {
    // A root already reached from an earlier one is not walked again, but its own copies are still
    // added below.
    if (!root.cell || !seen.insert(root.cell).second) continue;
    stack.push_back({root.cell, children(*root.cell)});
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next < frame.placed.size()) {
        // The frame moves on to its next child before anything is pushed: push_back may move the
        // frames and leave the reference to this one dangling.
        const Cell* child = frame.placed[frame.next++].first;
        if (seen.insert(child).second) stack.push_back({child, children(*child)});
      } else {
        // All the cells this one places have been visited by now, which puts it after them in the
        // order.
        order.push_back(frame.cell);
        stack.pop_back();
      }
    }
  }
  std::unordered_map<const Cell*, std::uint64_t> copies;
  for (const PlacedRoot& root : roots) {
    // Added rather than assigned, so that a cell given twice as a root counts the copies of both.
    if (root.cell) copies[root.cell] = saturatedSum(copies[root.cell], root.copies);
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    const std::uint64_t n = copies[*it];
    for (const auto& [child, count] : children(**it)) {
      copies[child] = saturatedSum(copies[child], saturatedProduct(n, count));
    }
  }
  return copies;
}

// A cell counts as called once writeDeclarationStart has written its macro head, so this too needs
// placed cells to be written before the cells that place them. Anything else, an unknown name
// included, is taken as declared.
StructureUse useOf(const MergedForm& form, const std::string* name) {
  const Cell* cell = form.library.findCell(name);
  return cell && form.called.contains(cell) ? StructureUse::called : StructureUse::declared;
}

// To be run before chooseLabelForms and before the first declaration: the one weighs labels by
// these counts, and the other makes a macro only of a cell counted exactly once.
void countCopies(std::span<const PlacedRoot> roots, MergedForm& form) {
  form.copies = copiesOf(roots, form.library);
}

// Decides in two steps. Each cell's labels go into its mesh or stay instances, recorded in
// form.labelsInMesh; then the strings of those that stay get their form from the number of
// instances they make. It needs form.copies, and must come before any geometry is made, because
// writeCellGeometry reads both results.
const LabelForms& chooseLabelForms(std::span<const PlacedRoot> roots, MergedForm& form,
                                   const LabelInstances* own) {
  if (!form.labelStrings) return form.labelForms;
  const LabelStrings& strings = *form.labelStrings;
  std::vector<std::uint64_t> instances(strings.strings().size(), 0);
  const std::unordered_map<const Cell*, std::uint64_t>& copies = form.copies;
  std::vector<const Cell*> starts;
  for (const PlacedRoot& root : roots) {
    if (root.cell) starts.push_back(root.cell);
  }
  for (const Cell* cell : reachedCells(starts, form.library)) {
    const LabelInstances labels = labelsOf(*cell, &strings, form.units);
    if (labels.empty()) continue;
    const auto found = copies.find(cell);
    // A cell without a count is weighed as if it were made once.
    const std::uint64_t n = found == copies.end() ? 1 : found->second;
    // Faces in the mesh are held once for all copies, while instances are held again in each.
    // Labels of 400 faces take 84,000 bytes in the mesh; if their instances take 9,100 bytes a
    // copy, 9 copies (81,900) stay instances and 10 (91,000) go into the mesh.
    const std::uint64_t inMesh = saturatedProduct(labelFaces(labels, strings), kFaceBytes);
    const std::uint64_t asInstances = saturatedProduct(labelInstanceBytes(labels), n);
    if (inMesh <= asInstances) {
      form.labelsInMesh.insert(cell);
    } else {
      // Only labels that stay instances are counted: those drawn in a mesh bring their own
      // triangles and need no declared string mesh.
      for (const LabelInstance& label : labels.instances) {
        instances[label.string] = saturatedSum(instances[label.string], n);
      }
    }
  }
  // Labels that belong to no cell, each drawn once as an instance; null when the scene has none.
  if (own) {
    for (const LabelInstance& label : own->instances) {
      instances[label.string] = saturatedSum(instances[label.string], 1);
    }
  }
  form.labelForms = labelFormsOf(strings, instances);
  return form.labelForms;
}

// A font that is not found and one that FreeType cannot read end alike: one notice and a null
// result, on which the callers fall back to text objects.
std::unique_ptr<LabelFont> openLabelFont(const std::optional<std::string>& font, Console& console) {
  std::unique_ptr<LabelFont> labelFont;
  if (const std::optional<std::string> path = findLabelFont(font)) {
    labelFont = LabelFont::open(*path);
  }
  if (!labelFont) {
    console.out("Notice: The font ");
    console.out(labelFontName(font));
    console.out(
        " of the labels cannot be found or read; the labels are written as text objects.\n");
  }
  return labelFont;
}

SceneLabels sceneLabels(std::span<const Cell* const> roots, std::span<const TextLabel> own,
                        const CellLibrary& library, const std::optional<std::string>& font,
                        Console& console) {
  SceneLabels labels;
  // The font is looked for only when some label may need it, so a scene without texts gets no
  // notice about a font.
  if (!own.empty() || reachesTexts(roots, library)) labels.font = openLabelFont(font, console);
  if (labels.font) {
    // The strings keep a pointer to the font. It lives on the heap, so handing the labels to the
    // caller does not move it.
    labels.strings.emplace(*labels.font);
    // Every string is added here, before any thread looks one up, because LabelStrings must not
    // grow while it is read.
    for (const Cell* cell : reachedCells(roots, library)) labels.strings->addTexts(cell->texts());
    labels.strings->addTexts(own);
  }
  return labels;
}

// The form points at the strings inside `labels`, so `labels` must stay in place for as long as
// the form is used.
MergedForm mergedForm(const CellLibrary& library, const GridGeometry& grid,
                      const GeometryUnits& units, const std::optional<std::string>& font,
                      const SceneLabels& labels, Console& console, unsigned workers) {
  return MergedForm{.library = library,
                    .grid = grid,
                    .units = units,
                    .font = font,
                    .labelStrings = labels.strings ? &*labels.strings : nullptr,
                    .console = console,
                    .workers = workers};
}

// Prints what was noted while the geometry was made. The making may run on several threads, so it
// only fills in the notes; writeMergedDeclaration prints them cell by cell, in the order of the
// declarations. A count of zero prints nothing.
void noticeGeometry(Console& console, const Cell& cell, const GeometryNotes& notes) {
  if (notes.leftOut > 0) {
    notice(console, cell, static_cast<std::size_t>(notes.leftOut),
           notes.leftOut == 1 ? " shape that encloses no area is left out.\n"
                              : " shapes that enclose no area are left out.\n");
  }
  for (const FailedShapes& failed : notes.failed) {
    notice(console, cell, static_cast<std::size_t>(failed.count),
           failed.count == 1 ? " shape on layer " : " shapes on layer ");
    console.out(*failed.layerName);
    console.out(failed.count == 1 ? " could not be merged; it is left out.\n"
                                  : " could not be merged; they are left out.\n");
  }
  if (notes.ownShapes > 0) {
    notice(console, cell, notes.ownShapes,
           notes.ownShapes == 1
               ? " shape crosses itself too often to be merged; it is drawn by itself in prisms.\n"
               : " shapes cross themselves too often to be merged; they are drawn by themselves "
                 "in prisms.\n");
  }
  if (notes.labelsLeftOut > 0) {
    notice(console, cell, notes.labelsLeftOut,
           notes.labelsLeftOut == 1 ? " label lies too far out to be drawn; it is left out.\n"
                                    : " labels lie too far out to be drawn; they are left out.\n");
  }
  if (notes.prisms > 0) {
    notice(console, cell, notes.prisms,
           notes.prisms == 1 ? " merged polygon could not be triangulated; it is a prism.\n"
                             : " merged polygons could not be triangulated; they are prisms.\n");
  }
}

namespace {

// The geometry of `cell` as made ahead, or made now; none for a tiled cell (written as it is
// declared) or one of no shapes and no labels drawn as geometry.
PreparedGeometry geometryOf(const Cell& cell, const CellGrid* shapes, bool tiled,
                            MergedForm& form) {
  // The prepared text is moved out and its entry erased, so that the memory of each cell's text is
  // freed once its declaration is written.
  if (const auto found = form.prepared.find(&cell); found != form.prepared.end()) {
    PreparedGeometry geometry = std::move(found->second);
    form.prepared.erase(found);
    return geometry;
  }
  // Reached by a cell that prepareGeometry did not make ahead. It is made on all the workers here,
  // since no other cell is being prepared beside it.
  if (!tiled && (shapes || (form.labelStrings && hasTexts(cell)))) {
    return prepared(cell, shapes, form.units, form.labelStrings, form.labelForms,
                    form.labelsInMesh.contains(&cell), form.workers);
  }
  return {};
}

// How a declaration is written: a bare object (one object, no array), nothing at all, and
// the calls nested in its macro (0: not a macro).
struct DeclarationForm {
  bool bare = false;
  bool nothing = false;
  int depth = 0;
};

DeclarationForm declarationFormOf(const Cell& cell, const PreparedGeometry& geometry, bool tiled,
                                  bool top, const MergedForm& form) {
  // A tiled structure has many meshes.
  std::size_t objects = tiled ? 2 : geometry.objects;
  // Each written reference is one object. A cell of one mesh and no placements is therefore bare,
  // one mesh and one reference need a union, and a cell whose references all lead to cells that
  // draw nothing draws nothing itself.
  for (const CellRef& ref : cell.refs()) objects += isPlaced(form, ref.cellName) ? 1u : 0u;
  // Texts are text objects of their own without the string meshes.
  if (!form.labelStrings) {
    for (const TextLabel& label : cell.texts()) objects += label.text ? 1u : 0u;
  }
  bool arrays = false;
  for (const CellArray& array : cell.arrays()) {
    // An array is written as a loop that may make many objects, so it rules out a bare declaration
    // whatever the count of the others.
    arrays = arrays || (isPlaced(form, array.cellName) && arrayLoopOf(array));
  }
  DeclarationForm shape;
  shape.bare = objects == 1 && !arrays;
  shape.nothing = objects == 0 && !arrays;
  const auto copies = form.copies.find(&cell);
  // A macro's text is made anew at each call, so only a cell made exactly once becomes one:
  // POV-Ray then holds its objects without a separate declaration. The top is written in place,
  // and a cell that draws nothing gets no head at all.
  if (!top && !shape.nothing && copies != form.copies.end() && copies->second == 1) {
    shape.depth = callDepth(cell, form);
  }
  return shape;
}

// The start of the declaration: the top's comment (and union), a macro's head, or
// "#declare str_NAME = " (and union).
void writeDeclarationStart(SceneSink& scene, const Cell& cell, const DeclarationForm& shape,
                           bool top, MergedForm& form) {
  if (top) {
    // Placed once, so written in place: POV-Ray would keep a declared union and its copy.
    scene.write("// ");
    writeStructureId(scene, cell.name());
    // A scale for the top has to stand inside a union, so even a single object gets one then;
    // writeDeclarationEnd closes it by the same condition.
    scene.write(shape.bare && form.topScale.empty() ? "\n" : "\nunion {\n");
  } else if (shape.depth > 0) {
    // Placed once: made where it is called.
    scene.write("#macro ");
    writeStructureId(scene, cell.name());
    scene.write(shape.bare ? "()\n" : "()\nunion {\n");
    // Recorded for the cells written later: useOf then writes their placements of this cell as
    // calls, and callDepth counts its nesting.
    form.called[&cell] = shape.depth;
  } else if (!shape.nothing) {
    scene.write("#declare ");
    writeStructureId(scene, cell.name());
    scene.write(shape.bare ? " = " : " = union {\n");
  }
}

// The references and arrays as the stream gives them where the reader kept them all, and the
// texts as text objects when there are no string meshes, in the order of the default form.
void writePlacements(SceneSink& scene, const Cell& cell, const MergedForm& form) {
  // The exact placements are matched to the cell's by position alone, so they are used only when
  // both lists have the same length. Otherwise the whole list falls back to the placements of the
  // cell. References and arrays are judged separately.
  const CellPlacements* exact = form.grid.findPlacements(cell);
  const bool exactRefs = exact && exact->refs.size() == cell.refs().size();
  const bool exactArrays = exact && exact->arrays.size() == cell.arrays().size();
  std::size_t i = 0;
  for (const CellRef& ref : cell.refs()) {
    if (isPlaced(form, ref.cellName)) {
      if (exactRefs) {
        writeMergedReference(scene, ref, exact->refs[i], form.units, useOf(form, ref.cellName));
      } else {
        writeReference(scene, ref, useOf(form, ref.cellName));
      }
    }
    // Counts the references that are not written too, or the following ones would take the exact
    // placement of a neighbour.
    ++i;
  }
  if (!form.labelStrings) {
    for (const TextLabel& label : cell.texts()) writeText(scene, label, form.font);
  }
  i = 0;
  for (const CellArray& array : cell.arrays()) {
    if (isPlaced(form, array.cellName)) {
      if (exactArrays) {
        writeMergedArray(scene, array, exact->arrays[i], form.units, useOf(form, array.cellName));
      } else {
        writeArray(scene, array, useOf(form, array.cellName));
      }
    }
    ++i;
  }
}

// The end of the declaration: the top's scale, the union's brace, the macro's "#end".
void writeDeclarationEnd(SceneSink& scene, const DeclarationForm& shape, bool top,
                         const MergedForm& form) {
  // With a scale the union was opened even for a bare object, so this branch closes it without
  // asking for shape.bare.
  if (top && !form.topScale.empty()) {
    scene.write("scale ");
    scene.write(form.topScale);
    scene.write("\n}\n");
  } else if (!shape.bare) {
    scene.write("}\n");
  }
  // Comes after the union's brace, as the macro's head was written before the union.
  if (shape.depth > 0) scene.write("#end\n");
}

// What the declaration holds, for the estimate of what POV-Ray holds.
DeclaredObjects mergedDeclaredObjects(const Cell& cell, const GeometryCounts& counts,
                                      const DeclarationForm& shape, bool top,
                                      const MergedForm& form) {
  DeclaredObjects declared;
  // The declaration's own union, unless it is bare, and the unions within it: those of tiles and
  // of label layers.
  declared.unions = (shape.bare ? 0 : 1) + counts.unions;
  declared.meshes = counts.meshes;
  declared.prisms = counts.prisms;
  declared.boxes = counts.boxes;
  declared.instances = counts.instances;
  // A macro holds no object until it is called, so it adds no copy of its own to the estimate.
  declared.heldBySelf = shape.depth == 0;
  declared.faces = counts.faces;
  // The string meshes are held once, with the top.
  if (top) declared.faces += form.stringFaces;
  for (const TextLabel& label : cell.texts()) {
    // With string meshes the labels are already in the counts, as faces or as instances; counting
    // them as texts too would double them.
    if (!label.text || form.labelStrings) continue;
    ++declared.texts;
    declared.letters += label.text->size();
  }
  return declared;
}

}  // namespace

// Writes one cell and records what later cells need: form.called, form.drawNothing and
// form.finished. It must be called for the placed cells first, because the form of a declaration
// depends on which of its placements are written.
void writeMergedDeclaration(Cell& cell, SceneSink& scene, MergedForm& form, bool top) {
  if (form.finished.contains(&cell)) return;
  const CellGrid* shapes = form.grid.find(cell);
  // The same bound as in prepareGeometry. The two must agree: geometry made ahead for a cell taken
  // as tiled here would be counted but never written.
  const bool tiled = shapes && shapes->shapes().size() >= kTiledShapes;
  PreparedGeometry geometry = geometryOf(cell, shapes, tiled, form);
  GeometryNotes& notes = geometry.notes;
  const DeclarationForm shape = declarationFormOf(cell, geometry, tiled, top, form);
  writeDeclarationStart(scene, cell, shape, top, form);
  // The top is written even when it draws nothing: the estimate and textCopies both take the last
  // cell written as the top.
  if (!shape.nothing || top) {
    if (tiled) {
      // Tiles go straight to the scene as they are made, while the text of smaller cells was made
      // whole beforehand.
      geometry.counts = writeTiledGeometry(scene, *shapes, form.units, notes, form.workers);
      // The labels of a tiled cell: instances, or one more mesh.
      geometry.counts += writeCellGeometry(scene, cell, CellOutline{}, MeshPlan{}, form.units,
                                           form.labelStrings, form.labelForms,
                                           form.labelsInMesh.contains(&cell), form.workers, notes);
    } else {
      scene.write(geometry.text);
    }
    writePlacements(scene, cell, form);
    writeDeclarationEnd(scene, shape, top, form);
    form.written.push_back(&cell);
    form.estimate.add(cell, mergedDeclaredObjects(cell, geometry.counts, shape, top, form));
  }
  // Makes isPlaced false for this cell, so no later cell refers to a name that was never declared.
  if (shape.nothing) form.drawNothing.insert(&cell);
  // Comes after the placements are written: until here isPlaced is false for the cell, so a
  // reference to itself is not written.
  form.finished.add(cell);

  noticeGeometry(form.console, cell, notes);
}

// Counts text objects over all copies, with the top made once. A top that places a cell of 3 texts
// in an array of 10 by 20 gives 600. Unlike copiesOf it follows only placements that were written,
// so it is to be called after the last declaration.
std::uint64_t textCopies(const MergedForm& form) {
  if (form.written.empty()) return 0;
  // A cell is written after every cell it places, so the other way round each cell comes
  // after all its placements are counted; the top cell comes last.
  std::unordered_map<const Cell*, std::uint64_t> placements{{form.written.back(), 1}};
  std::uint64_t copies = 0;
  for (auto it = form.written.rbegin(); it != form.written.rend(); ++it) {
    const Cell& cell = **it;
    const std::uint64_t n = placements[&cell];
    if (n == 0) continue;
    std::uint64_t texts = 0;
    for (const TextLabel& label : cell.texts()) texts += label.text ? 1u : 0u;
    copies = saturatedSum(copies, saturatedProduct(n, texts));
    for (const CellRef& ref : cell.refs()) {
      if (!isPlaced(form, ref.cellName)) continue;
      std::uint64_t& child = placements[form.library.findCell(ref.cellName)];
      child = saturatedSum(child, n);
    }
    for (const CellArray& array : cell.arrays()) {
      const std::optional<Lattice<float>> loop = arrayLoopOf(array);
      if (!loop || !isPlaced(form, array.cellName)) continue;
      const auto count = [](std::int32_t c) { return static_cast<std::uint64_t>(std::max(c, 0)); };
      std::uint64_t& child = placements[form.library.findCell(array.cellName)];
      child = saturatedSum(
          child, saturatedProduct(n, saturatedProduct(count(loop->cols), count(loop->rows))));
    }
  }
  return copies;
}

// Makes the geometry of the cells under the top in parallel, for geometryOf to pick up later.
// chooseLabelForms must have run, since the text made here already follows its choice for each
// cell.
void prepareGeometry(Cell& top, MergedForm& form) {
  const Cell* roots[] = {&top};
  std::vector<std::pair<const Cell*, const CellGrid*>> work;
  for (const Cell* cell : reachedCells(roots, form.library)) {
    const CellGrid* shapes = form.grid.find(*cell);
    const bool labels = form.labelStrings && hasTexts(*cell);
    // A cell with shapes is made ahead when it is too small for tiles; one without shapes only
    // when it has labels to draw as geometry. Tiled cells are left to be made as they are
    // declared.
    if ((shapes ? shapes->shapes().size() < kTiledShapes : labels) &&
        !form.finished.contains(cell)) {
      work.emplace_back(cell, shapes);
    }
  }
  // One slot per cell, sized beforehand, lets each thread store its result without a lock. The map
  // is filled only after all threads are done, as inserting into it from several at once would not
  // be allowed.
  std::vector<PreparedGeometry> made(work.size());
  // Each cell on one thread: large cells merge on several by themselves.
  parallelFor(
      work.size(),
      [&](std::size_t i) {
        made[i] = prepared(*work[i].first, work[i].second, form.units, form.labelStrings,
                           form.labelForms, form.labelsInMesh.contains(work[i].first), 1);
      },
      form.workers);
  for (std::size_t i = 0; i < work.size(); ++i) form.prepared[work[i].first] = std::move(made[i]);
}

// Everything drawn from the stream's units is scaled by this, so an unusable size is replaced by 1
// and announced instead of spoiling all coordinates.
double mergedUserUnit(const GridGeometry& grid, Console& console) {
  if (isUsableUnit(grid.userUnit())) return grid.userUnit();
  console.out(
      "Notice: The stream gives no usable size of a database unit; the merged geometry is "
      "drawn at one user unit per database unit.\n");
  return 1;
}

// The order of the steps matters: the strings are collected, the copies counted, the label forms
// chosen and the string meshes declared, the geometry prepared, and only then the cells written,
// each needing the results before it.
SceneEstimate emitMergedCell(Cell& top, SceneSink& scene, CellLibrary& library,
                             const GridGeometry& grid, double reach,
                             const std::optional<std::string>& font, Console& console,
                             unsigned workers, int topPower) {
  const double userUnit = mergedUserUnit(grid, console);
  // The labels are drawn as instances of their strings' meshes with the scene's font when it
  // can be read.
  const Cell* roots[] = {&top};
  const SceneLabels labels = sceneLabels(roots, {}, library, font, console);
  MergedForm form =
      mergedForm(library, grid, geometryUnitsFor(userUnit, reach), font, labels, console, workers);
  // Set before any cell is written, because the start and the end of the top's declaration both
  // depend on whether there is a scale.
  form.topScale = powerOfTenText(topPower);
  const PlacedRoot once[] = {{&top, 1}};
  countCopies(once, form);
  if (form.labelStrings) {
    // The string meshes are declared ahead of the structures whose labels refer to them. Their
    // faces are kept aside and added to the estimate with the top, as no cell's own counts include
    // them.
    form.stringFaces = writeLabelStrings(scene, *form.labelStrings, chooseLabelForms(once, form));
  }
  prepareGeometry(top, form);
  emitCellWith(top, library, console, form.finished,
               [&](Cell& cell) { writeMergedDeclaration(cell, scene, form, &cell == &top); });
  // Texts in the meshes cost nothing per copy; text objects do.
  if (const std::uint64_t copies = labels.font ? 0 : textCopies(form); copies >= kManyTextCopies) {
    console.out("Notice: The placements copy texts ");
    console.out(std::to_string(copies));
    console.out(
        " times, and POV-Ray holds each copy by itself (some kilobytes each); for a view "
        "this large, hide the label layers (Show: 0).\n");
  }
  const auto placed = [&form](const std::string* name) { return isPlaced(form, name); };
  // One copy of the top, since it is written in place and not declared and then placed.
  return form.estimate.total(library, 1, placed);
}
