// The merged scene form: each structure's own geometry merged and shared between placements.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/console.h"
#include "model/cell_library.h"
#include "model/grid_geometry.h"
#include "scene/label_mesh.h"
#include "scene/memory_estimate.h"
#include "scene/merged_mesh.h"
#include "scene/scene_names.h"
#include "scene/scene_sink.h"
#include "scene/written_cells.h"

// The geometry of a cell made ahead of its declaration, on a worker: the text that
// writeMergedGeometry writes, the objects in it, and what it left out.
struct PreparedGeometry {
  std::string text;
  std::size_t objects = 0;
  GeometryNotes notes;
  GeometryCounts counts;
};

// What the merged form needs for its declarations, and the cells it has found to draw nothing.
struct MergedForm {
  const CellLibrary& library;
  const GridGeometry& grid;
  GeometryUnits units;
  const std::optional<std::string>& font;
  // The strings of the labels, declared as meshes, when the labels are drawn as their instances;
  // without them (no font to draw them with) the labels are text objects.
  const LabelStrings* labelStrings = nullptr;
  Console& console;
  unsigned workers = 0;  // see writeMergedGeometry

  // What the form gathers as it goes, each initialised here, so that a form is filled by name
  // from the members above (`MergedForm{.library = ..., .grid = ...}`).
  // Cells that hold nothing to draw: neither shapes nor texts nor placements of cells that
  // draw. They are not declared (but for the top cell), and placements of them are left out.
  std::unordered_set<const Cell*> drawNothing{};
  // The geometry of cells that are not tiled, made side by side before the declarations
  // (prepareGeometry); a cell not in it is merged when it is declared.
  std::unordered_map<const Cell*, PreparedGeometry> prepared{};
  // The cells declared (and the top cell), in the order they were written.
  std::vector<const Cell*> written{};
  // Their objects, for the estimate of what POV-Ray holds.
  MemoryEstimate estimate{};
  // The faces of the string meshes, held once however often the labels place them.
  std::uint64_t stringFaces = 0;
  // The cells whose labels are drawn in their own mesh rather than as instances of the string
  // or glyph meshes, and the form of each string's instances (chooseLabelForms).
  std::unordered_set<const Cell*> labelsInMesh{};
  LabelForms labelForms{};
  // The copies that the placements make of each cell (countCopies). A cell copied once is
  // written as a macro that makes it where its one placement calls it, which POV-Ray then holds
  // once instead of twice (its declaration and the copy), unless the calls would nest too
  // deep. The cells so written, with the calls nested in a call of each.
  std::unordered_map<const Cell*, std::uint64_t> copies{};
  std::unordered_map<const Cell*, int> called{};
  // The cells whose declaration has been dealt with: written, or found to draw nothing.
  WrittenCells finished{};
  // The scale of the top cell's union, as its text ("10000000000"); none for 1.
  std::string topScale{};
};

// The font of a scene's labels, when it is read, and the strings of the labels it draws as
// their instances.
struct SceneLabels {
  std::unique_ptr<LabelFont> font;  // none: the labels are text objects
  std::optional<LabelStrings> strings;
};

// The labels of the cells that `roots` reach and `own` (texts of a top placed once): the font
// that `font` names read when one of them is a text (openLabelFont), and then their strings,
// those of the cells in the order reachedCells finds them, then `own`.
SceneLabels sceneLabels(std::span<const Cell* const> roots, std::span<const TextLabel> own,
                        const CellLibrary& library, const std::optional<std::string>& font,
                        Console& console);

// The merged form of `grid`'s structures in `units`, its labels instances of `labels`' strings
// when those were read; `labels` and the others named outlive it.
MergedForm mergedForm(const CellLibrary& library, const GridGeometry& grid,
                      const GeometryUnits& units, const std::optional<std::string>& font,
                      const SceneLabels& labels, Console& console, unsigned workers);

// Whether a placement of the structure `name` is written: it exists, is declared, and draws.
bool isPlaced(const MergedForm& form, const std::string* name);

// The copies of texts a scene may make before a notice advises hiding the label layers: at some
// kilobytes a copy, gigabytes of POV-Ray's memory.
inline constexpr std::uint64_t kManyTextCopies = 1000000;

// The texts that the placements of the written cells copy, each placement of a cell copying
// all its texts (and those of the cells it places), the top cell placed once; at most the
// largest std::uint64_t.
std::uint64_t textCopies(const MergedForm& form);

// Merges, triangulates and formats the geometry of every cell that `top` reaches (itself
// included) and that is not large enough to be tiled, side by side on up to `workers`
// threads, into `form.prepared`.
void prepareGeometry(Cell& top, MergedForm& form);

// `roots` and the cells they reach, each once, in the order they are found.
std::vector<const Cell*> reachedCells(std::span<const Cell* const> roots,
                                      const CellLibrary& library);

// A cell and the copies of it that are placed.
struct PlacedRoot {
  const Cell* cell = nullptr;
  std::uint64_t copies = 1;
};

// The copies that the placements make of each cell that `roots` reach (a root as often as it
// is placed, more where another root places it too); at most the largest std::uint64_t.
std::unordered_map<const Cell*, std::uint64_t> copiesOf(std::span<const PlacedRoot> roots,
                                                        const CellLibrary& library);

// The calls of macros that POV-Ray takes nested in one another (it stops at some 50 nested
// symbol tables), with room to spare.
inline constexpr int kMostNestedCalls = 16;

// Counts into `form.copies` the copies that the placements make of the cells that `roots` reach
// (copiesOf), before the first declaration.
void countCopies(std::span<const PlacedRoot> roots, MergedForm& form);

// How a placement of the structure `name` names it: a call where a macro makes it.
StructureUse useOf(const MergedForm& form, const std::string* name);

// Chooses how the labels of each cell that `roots` reach are drawn, by what POV-Ray would hold
// of them, with the copies that countCopies counted of the same roots: as instances, each a
// copy in every copy of the cell, or in the cell's own mesh,
// their faces held once however often the cell is placed (the labels of a structure placed
// once or a few times are instances; those of a bit cell placed thousands of times are in its
// mesh); and then how each string's instances are drawn, by labelFormsOf from the copies of
// them that the scene makes, `own` (the labels of a window's top, placed once) among them.
// Adds the cells of the latter kind to `form.labelsInMesh`, sets `form.labelForms` and
// returns it.
const LabelForms& chooseLabelForms(std::span<const PlacedRoot> roots, MergedForm& form,
                                   const LabelInstances* own = nullptr);

// Whether one of `roots` or a cell they reach holds a text.
bool reachesTexts(std::span<const Cell* const> roots, const CellLibrary& library);

// The font of the labels that `font` names (findLabelFont), read to draw them in the meshes.
// When it cannot be found or read, a notice names it, and the labels are to be written as
// text objects (nullptr).
std::unique_ptr<LabelFont> openLabelFont(const std::optional<std::string>& font, Console& console);

// Writes the declaration of `cell`: its boundaries and paths merged per layer as one mesh2
// (writeMergedGeometry; for a large cell writeTiledGeometry), its texts as instances of the
// string meshes when `form.labelStrings` is given (writeLabelInstances), then its references,
// its texts when there are no string meshes (as writeDeclaration writes them), and its
// arrays, all in
// "#declare str_NAME = union {\n ... }\n": the references and arrays in database units as the
// stream gives them (writeMergedReference, writeMergedArray; as writeDeclaration writes them
// for a cell whose placements the grid does not hold). A cell of one object (its mesh, one
// reference or one text) is declared as that object, without the union, since POV-Ray warns
// of a union of one. The `top` cell, placed once, is not declared but written in place after
// a comment of its name ("// str_NAME\n"): its union (or its one object), empty when it draws
// nothing. A cell that draws nothing is otherwise not declared. Then adds the cell to
// `form.finished`. Shapes that enclose no area are left out and counted in a notice on the
// console, as are polygons that could not be triangulated (written as prisms).
void writeMergedDeclaration(Cell& cell, SceneSink& scene, MergedForm& form, bool top);

// The notices of what `notes` says of the geometry written for `cell`, one line for each kind
// (and each layer of the shapes that could not be merged).
void noticeGeometry(Console& console, const Cell& cell, const GeometryNotes& notes);

// The size of a database unit that the merged form draws with: the stream's, or 1 with a
// notice when the stream gives none that can place a scene (isUsableUnit).
double mergedUserUnit(const GridGeometry& grid, Console& console);

// Declares what `top` reaches in the order of emitCell, in the merged form, then writes `top`
// in place, in the units that geometryUnitsFor gives for the scene's `reach` (the farthest its
// camera and lights stand from the layout, in user units). A stream without a usable size of
// a database unit (isUsableUnit) is drawn at one user unit per database unit, as the reader
// then stores its placements, with a notice. The texts are drawn with the font that `font`
// names (findLabelFont): each distinct string declared once as a mesh (writeLabelStrings,
// before the first structure), each text an instance of it; when a cell reached holds a text and
// that font cannot be found or read, a notice names it and the texts are text objects, and when the
// placements then copy texts kManyTextCopies times or more, a notice says so: POV-Ray holds every
// copy by itself. `topPower`: the top cell's union is scaled by 10^topPower, for a layout that
// POV-Ray cannot resolve at its own size (its reach is still given at that size). Returns the
// estimate of what POV-Ray holds of the scene.
SceneEstimate emitMergedCell(Cell& top, SceneSink& scene, CellLibrary& library,
                             const GridGeometry& grid, double reach,
                             const std::optional<std::string>& font, Console& console,
                             unsigned workers = 0, int topPower = 0);
