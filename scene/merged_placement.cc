// Writing the merged form's references and arrays in database units.
#include "scene/merged_placement.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "scene/scene_names.h"

namespace {

// "object{str_NAME " and the mirror, magnification and turn.
void writeInstanceStart(SceneSink& scene, const std::string* name, std::int32_t reflected,
                        const GridPlacement& placement, StructureUse use) {
  scene.write("object{");
  writeStructureUse(scene, name ? *name : std::string_view(), use);
  scene.write(' ');
  if (reflected != 0) scene.write("scale <1,-1,1> ");
  if (placement.mag != 1) {
    scene.write("scale <");
    scene.writeShortest(placement.mag);
    scene.write(',');
    scene.writeShortest(placement.mag);
    scene.write(",1> ");
  }
  // The remainder is exact, and POV-Ray's sine of a large angle is not.
  const double angle = std::fmod(placement.angle, 360.0);
  if (angle != 0) {
    scene.write("rotate <0,0,");
    scene.writeShortest(angle);
    scene.write("> ");
  }
}

void writeSteps(SceneSink& scene, std::int64_t steps, int shift) {
  scene.commit(formatSteps(scene.reserve(kMaxShiftedInt + 1), steps, shift));
}

// "*S}\n": the meshes' scale of whole grid steps, and the end of the instance.
void writeInstanceEnd(SceneSink& scene, const GeometryUnits& units) {
  scene.write("*");
  scene.writeShortest(units.userUnit * powerOfTen(units.shift));
  scene.write("}\n");
}

// "+D*counter/N" for `distance` grid steps over `count` instances, written as the step per
// instance where that is whole or half ("+P*counter", "-P.5*counter"); nothing for none.
void writeStep(SceneSink& scene, std::int64_t distance, std::int64_t count, const char* counter,
               int shift) {
  if (distance == 0) return;
  const auto writeTerm = [&](std::int64_t value, int places) {
    if (value >= 0) scene.write('+');
    writeSteps(scene, value, places);
    scene.write('*');
    scene.write(counter);
  };
  if (distance % count == 0) {
    writeTerm(distance / count, shift);
  } else if ((2 * distance) % count == 0) {
    writeTerm(2 * distance / count * 5, shift + 1);  // tenths: the half step as ".5"
  } else {
    writeTerm(distance, shift);
    scene.write('/');
    scene.writeInt(count);
  }
}

}  // namespace

void writeMergedReference(SceneSink& scene, const CellRef& ref, const GridPlacement& placement,
                          const GeometryUnits& units, StructureUse use) {
  writeInstanceStart(scene, ref.cellName, ref.reflected, placement, use);
  scene.write("translate <");
  writeSteps(scene, placement.origin.x, units.shift);
  scene.write(',');
  writeSteps(scene, placement.origin.y, units.shift);
  scene.write(",0>");
  writeInstanceEnd(scene, units);
}

void writeMergedArray(SceneSink& scene, const CellArray& array, const GridPlacement& placement,
                      const GeometryUnits& units, StructureUse use) {
  if (array.columns == 0 || array.rows == 0) return;
  const std::int64_t columns = array.columns, rows = array.rows;
  const GridPoint& o = placement.origin;
  const std::int64_t columnX = std::int64_t{placement.column.x} - o.x;
  const std::int64_t columnY = std::int64_t{placement.column.y} - o.y;
  const std::int64_t rowX = std::int64_t{placement.row.x} - o.x;
  const std::int64_t rowY = std::int64_t{placement.row.y} - o.y;
  scene.write("#declare colcount = 0;\n#while (colcount < ");
  scene.writeInt(columns);
  scene.write(")\n\t#declare rowcount = 0;\n\t#while (rowcount < ");
  scene.writeInt(rows);
  scene.write(")\n\t\t");
  writeInstanceStart(scene, array.cellName, array.reflected, placement, use);
  scene.write("translate <");
  writeSteps(scene, o.x, units.shift);
  writeStep(scene, columnX, columns, "colcount", units.shift);
  writeStep(scene, rowX, rows, "rowcount", units.shift);
  scene.write(',');
  writeSteps(scene, o.y, units.shift);
  writeStep(scene, columnY, columns, "colcount", units.shift);
  writeStep(scene, rowY, rows, "rowcount", units.shift);
  scene.write(",0>");
  writeInstanceEnd(scene, units);
  scene.write(
      "\t\t#declare rowcount = rowcount + 1;\n"
      "\t#end\n"
      "\t#declare colcount = colcount + 1;\n"
      "#end\n");
}
