// Declaring structures in the merged form: merged geometry, then the placements.
#include "scene/whole_emission.h"

#include <cmath>
#include <string>

#include "scene/array_loop.h"
#include "scene/declaration.h"
#include "scene/emission.h"
#include "scene/outline.h"
#include "scene/scene_names.h"
#include "scene/shared_geometry.h"

namespace {

// Writes cells as POV-Ray #declare statements, with a cell's own shapes merged into geometry ahead
// of its placements. emitWholeCell settles the unit once and hands emitCellWith a callback that
// writes one cell through writeSharedDeclaration. That function counts its objects before writing,
// since the opening text depends on the count. The written mark on the cells links the calls: a
// placement is written just when its target is already marked, so targets must come before the
// cells that place them.
bool isDeclared(const CellLibrary& library, const std::string* name) {
  const Cell* cell = library.findCell(name);
  return cell && cell->isWritten();
}

// NaN and infinity fail isfinite, and zero and negative values fall to the lower bound; both
// bounds themselves pass.
bool isUsable(double unit) {
  return std::isfinite(unit) && unit >= 1e-12 && unit <= 1e12;
}

void notice(Console& console, const Cell& cell, std::size_t count, const char* what) {
  console.out("Notice: Structure ");
  console.out(cell.name());
  console.out(": ");
  console.out(std::to_string(count));
  console.out(what);
}

}  // namespace

void writeSharedDeclaration(Cell& cell, SceneSink& scene, const CellLibrary& library,
                            const GridGeometry& grid, double userUnit,
                            const std::optional<std::string>& font, Console& console,
                            unsigned workers) {
  if (cell.isWritten()) return;
  const CellGrid* shapes = grid.find(cell);
  // Exactly kTiledShapes shapes already count as tiled. Such a cell is not merged here: outline
  // and plan stay empty, and writeTiledGeometry receives the shapes and the notes instead.
  const bool tiled = shapes && shapes->shapes().size() >= kTiledShapes;
  GeometryNotes notes;
  CellOutline outline;
  MeshPlan plan;
  if (shapes && !tiled) {
    outline = mergeCell(*shapes, workers);
    notes.leftOut = outline.leftOut;
    plan = planMesh(outline, workers);
    notes.prisms = plan.prismCount;
  }

  // A union of one object draws what the object draws, but POV-Ray warns of it. A tiled
  // structure has many meshes.
  std::size_t objects = tiled ? 2 : plan.objectCount();
  // The isDeclared tests must match those of the writing loops below, or the union would be chosen
  // for the wrong number of objects. The cell itself is not yet marked, so a reference to itself
  // is neither counted nor written.
  for (const CellRef& ref : cell.refs()) objects += isDeclared(library, ref.cellName) ? 1 : 0;
  for (const TextLabel& label : cell.texts()) objects += label.text ? 1 : 0;
  bool arrays = false;
  for (const CellArray& array : cell.arrays()) {
    arrays = arrays || (isDeclared(library, array.cellName) && arrayLoopOf(array));
  }
  // A total of 1 lets the name stand for that object directly. A total of 0 also takes the union,
  // which gives the declaration a body even when the cell holds nothing.
  const bool bare = objects == 1 && !arrays;

  scene.write("#declare ");
  writeStructureId(scene, cell.name());
  scene.write(bare ? " = " : " = union {\n");
  if (tiled) {
    writeTiledGeometry(scene, *shapes, userUnit, notes, workers);
  } else {
    writeSharedGeometry(scene, outline, plan, userUnit, workers);
  }
  for (const CellRef& ref : cell.refs()) {
    if (isDeclared(library, ref.cellName)) writeReference(scene, ref);
  }
  for (const TextLabel& label : cell.texts()) writeText(scene, label, font);
  for (const CellArray& array : cell.arrays()) {
    if (isDeclared(library, array.cellName)) writeArray(scene, array);
  }
  if (!bare) scene.write("}\n");
  // From here a repeated call returns at once, and cells written later may refer to the name.
  cell.markWritten();

  if (notes.leftOut > 0) {
    notice(console, cell, static_cast<std::size_t>(notes.leftOut),
           notes.leftOut == 1 ? " shape that encloses no area is left out.\n"
                              : " shapes that enclose no area are left out.\n");
  }
  if (notes.prisms > 0) {
    notice(console, cell, notes.prisms,
           notes.prisms == 1 ? " merged polygon could not be triangulated; it is a prism.\n"
                             : " merged polygons could not be triangulated; they are prisms.\n");
  }
}

void emitWholeCell(Cell& top, SceneSink& scene, CellLibrary& library, const GridGeometry& grid,
                   const std::optional<std::string>& font, Console& console, unsigned workers) {
  double unit = grid.userUnit();
  if (!isUsable(unit)) {
    console.out(
        "Notice: The stream gives no usable size of a database unit; the merged geometry is "
        "drawn at one user unit per database unit.\n");
    unit = 1;
  }
  emitCellWith(top, library, console, [&](Cell& cell) {
    writeSharedDeclaration(cell, scene, library, grid, unit, font, console, workers);
  });
}
