// Writing array references as nested loops, in the plain and the quarter-turn layout.
#include "scene/array_loop.h"

#include "scene/placement.h"
#include "scene/scene_names.h"

// Writes an array as POV-Ray loop text whose length does not grow with the number of instances.
// writeArray asks arrayLoopOf for the steps and counts, declares them as scene variables, and
// places each instance by an expression of the two counters. These variables are global in the
// scene, so each array declares them again before its loops.
std::optional<Lattice<float>> arrayLoopOf(const CellArray& array) {
  if (array.columns == 0 || array.rows == 0) return std::nullopt;
  return latticeOf<float>(array, storedCoordinate);
}

namespace {

// "X+dx*colcount,Y+dy*rowcount": the position of the current instance.
void writeLoopPoint(SceneSink& scene, const CellArray& array) {
  scene.writeFixed2(array.x);
  scene.write("+dx*colcount,");
  scene.writeFixed2(array.y);
  scene.write("+dy*rowcount,0>");
}

}  // namespace

void writeArray(SceneSink& scene, const CellArray& array, StructureUse use) {
  const std::optional<Lattice<float>> loop = arrayLoopOf(array);
  if (!loop) return;
  scene.write("#declare dx = ");
  scene.writeFixed2(loop->dx);
  scene.write(";\n#declare dy = ");
  scene.writeFixed2(loop->dy);
  scene.write(";\n#declare colcount = 0;\n#declare cols = ");
  scene.writeInt(loop->cols);
  scene.write(";\n#declare rows = ");
  scene.writeInt(loop->rows);
  // rowcount starts again for each column; otherwise only the first column would get instances.
  // With cols 3 and rows 2 the loops place six objects.
  scene.write(
      ";\n#while (colcount < cols)\n"
      "\t#declare rowcount = 0;");
  scene.write("\t#while (rowcount < rows)\n\t\tobject{");
  writeStructureUse(scene, array.cellName ? *array.cellName : std::string_view(), use);
  scene.write(' ');
  writeScale(scene, array.mag, array.reflected);
  scene.write("translate <");
  writeLoopPoint(scene, array);
  const float r = array.rotation.y;
  if (r != 0) {
    scene.write(' ');
    // The centre moves with the counters, so it repeats the translation's expression.
    writeTurnAbout(scene, r, [&] {
      scene.write('<');
      writeLoopPoint(scene, array);
    });
  }
  scene.write(
      "}\n"
      "\t\t#declare rowcount = rowcount + 1;\n"
      "\t#end\n"
      "\t#declare colcount = colcount + 1;\n"
      "#end\n");
}
