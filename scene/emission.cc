// Declaring the cells that the top cell reaches, each after the cells it places.
#include "scene/emission.h"

#include <string_view>
#include <unordered_set>

#include "model/bottom_up.h"
#include "scene/declaration.h"
#include "scene/scene_names.h"

// A placement leads to another cell unless it names a missing structure (named on the console
// once), the cell itself, a cell already declared, or a cell still in progress further up
// the stack (a cycle). The declaration writer then leaves out every placement whose cell is
// not declared by the time it runs, which covers the same three cases.
SceneEstimate emitCell(Cell& top, SceneSink& scene, CellLibrary& library,
                       const std::optional<std::string>& font, Console& console) {
  // Each declaration counted for the estimate of what POV-Ray holds.
  MemoryEstimate estimate;
  WrittenCells declared;
  emitCellWith(top, library, console, declared, [&](Cell& cell) {
    writeDeclaration(cell, scene, library, declared, font);
    estimate.add(cell, declaredObjects(cell));
  });
  writeInstance(scene, top.name());
  const auto placed = [&library, &declared](const std::string* name) {
    return declared.contains(library.findCell(name));
  };
  return estimate.total(library, 2, placed);
}

void emitCellWith(Cell& top, CellLibrary& library, Console& console, WrittenCells& written,
                  const std::function<void(Cell&)>& declare) {
  std::unordered_set<std::string_view> reportedMissing;
  const auto noticeMissing = [&](const Cell&, const std::string* name, const Cell* child, bool) {
    if (child || !name || library.findCell(name)) return;
    if (reportedMissing.insert(*name).second) {
      console.out("Notice: Structure ");
      console.out(*name);
      console.out(" is referenced but not defined; its instances are left out.\n");
    }
  };
  walkBottomUp(
      top, library, [&written](const Cell& cell) { return written.contains(&cell); }, noticeMissing,
      declare);
}

void writeInstance(SceneSink& scene, const std::string& name) {
  scene.write("object { ");
  writeStructureId(scene, name);
  scene.write(" }\n");
}
