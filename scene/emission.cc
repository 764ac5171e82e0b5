// Declaring the cells that the top cell reaches, depth first with a stack of its own.
#include "scene/emission.h"

#include <string_view>
#include <unordered_set>
#include <vector>

#include "scene/declaration.h"
#include "scene/scene_names.h"

namespace {

// One cell whose declaration is in progress: it waits for the cells it places.
struct Frame {
  Cell* cell;
  std::size_t next;  // the next reference, then (past all references) the next array
};

}  // namespace

// A placement leads to another cell unless it names a missing structure (named on the console
// once), the cell itself, a cell already declared, or a cell still in progress further up
// the stack (a cycle). The declaration writer then leaves out every placement whose cell is
// not declared by the time it runs, which covers the same three cases.
void emitCell(Cell& top, SceneSink& scene, CellLibrary& library,
              const std::optional<std::string>& font, Console& console) {
  emitCellWith(top, library, console, scene.declared(),
               [&](Cell& cell) { writeDeclaration(cell, scene, library, font); });
}

void emitCellWith(Cell& top, CellLibrary& library, Console& console, WrittenCells& written,
                  const std::function<void(Cell&)>& declare) {
  if (written.contains(&top)) return;
  std::vector<Frame> stack;
  std::unordered_set<const Cell*> inProgress;
  std::unordered_set<std::string_view> reportedMissing;

  stack.push_back({&top, 0});
  inProgress.insert(&top);
  while (!stack.empty()) {
    Cell& cell = *stack.back().cell;
    std::size_t& next = stack.back().next;
    const std::size_t refCount = cell.refs().size();
    const std::size_t total = refCount + cell.arrays().size();
    Cell* child = nullptr;
    while (next < total && !child) {
      const std::string* name =
          next < refCount ? cell.refs()[next].cellName : cell.arrays()[next - refCount].cellName;
      ++next;
      if (!name) continue;
      Cell* found = library.findCell(name);
      if (!found) {
        if (reportedMissing.insert(*name).second) {
          console.out("Notice: Structure ");
          console.out(*name);
          console.out(" is referenced but not defined; its instances are left out.\n");
        }
        continue;
      }
      if (found->name() == cell.name() || written.contains(found) || inProgress.count(found))
        continue;
      child = found;
    }
    if (child) {
      stack.push_back({child, 0});
      inProgress.insert(child);
      continue;
    }
    declare(cell);
    inProgress.erase(&cell);
    stack.pop_back();
  }
}

void writeInstance(SceneSink& scene, const std::string& name) {
  scene.write("object { ");
  writeStructureId(scene, name);
  scene.write(" }\n");
}
