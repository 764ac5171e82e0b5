// Declaring structures in the memory-sharing form: merged geometry, then the placements.
#include "scene/whole_emission.h"

#include <cmath>

#include "scene/array_loop.h"
#include "scene/declaration.h"
#include "scene/emission.h"
#include "scene/outline.h"
#include "scene/scene_names.h"
#include "scene/shared_geometry.h"

namespace {

bool isDeclared(const CellLibrary& library, const std::string* name) {
  const Cell* cell = library.findCell(name);
  return cell && cell->isWritten();
}

// The size of a database unit in user units; 1 when the stream gives none that can scale.
double usableUnit(const GridGeometry& grid) {
  const double unit = grid.userUnit();
  return std::isfinite(unit) && unit > 0 && std::isfinite(1 / unit) ? unit : 1.0;
}

}  // namespace

void writeSharedDeclaration(Cell& cell, SceneSink& scene, const CellLibrary& library,
                            const GridGeometry& grid, const std::optional<std::string>& font,
                            Triangulator& triangulator, Console& console) {
  if (cell.isWritten()) return;
  scene.write("#declare ");
  writeStructureId(scene, cell.name());
  scene.write(" = union {\n");
  if (const CellGrid* shapes = grid.find(cell)) {
    const CellOutline outline = mergeCell(*shapes);
    if (outline.leftOut > 0) {
      console.outf("Notice: Structure %s: %d shapes that enclose no area are left out.\n",
                   cell.name().c_str(), outline.leftOut);
    }
    writeSharedGeometry(scene, outline, usableUnit(grid), triangulator);
  }
  for (const CellRef& ref : cell.refs()) {
    if (isDeclared(library, ref.cellName)) writeReference(scene, ref);
  }
  for (const TextLabel& label : cell.texts()) writeText(scene, label, font);
  for (const CellArray& array : cell.arrays()) {
    if (isDeclared(library, array.cellName)) writeArray(scene, array);
  }
  scene.write("}\n");
  cell.markWritten();
}

void emitWholeCell(Cell& top, SceneSink& scene, CellLibrary& library, const GridGeometry& grid,
                   const std::optional<std::string>& font, Console& console) {
  if (grid.userUnit() != usableUnit(grid)) {
    console.out(
        "Notice: The stream gives no usable size of a database unit; the merged geometry is "
        "drawn at one user unit per database unit.\n");
  }
  Triangulator triangulator;
  emitCellWith(top, library, console, [&](Cell& cell) {
    writeSharedDeclaration(cell, scene, library, grid, font, triangulator, console);
  });
}
