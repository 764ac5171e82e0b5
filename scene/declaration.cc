// Writing a structure's union declaration with its prisms, references and texts.
#include "scene/declaration.h"

#include "scene/array_loop.h"
#include "scene/batch_writer.h"
#include "scene/number_format.h"
#include "scene/path_mesh.h"
#include "scene/placement.h"
#include "scene/scene_names.h"

namespace {

// Elements formatted together on one worker: some hundreds of kilobytes of scene text.
constexpr std::size_t kPrismBatch = 2048;
// The batch sizes change speed and memory but not the text, since batches are written in order.
constexpr std::size_t kPathBatch = 256;

// Whether an instance of the structure `name` may be written: it exists and is declared.
bool isDeclared(const CellLibrary& library, const WrittenCells& written, const std::string* name) {
  return written.contains(library.findCell(name));
}

// The shift of a label by its justification, in scene units after the turn.
void writeJustification(SceneSink& scene, const TextLabel& label, std::size_t length) {
  float h = 0;
  float v = 0;
  // Reckons half a unit of width per byte of the string: 10 bytes shift by -5 for 0, by -2.5 for
  // 1, and not at all for other values.
  switch (label.hJustify) {
    case 0:
      h = static_cast<float>(-0.5 * static_cast<double>(length));
      break;
    case 1:
      h = static_cast<float>(-0.25 * static_cast<double>(length));
      break;
    default:
      break;
  }
  switch (label.vJustify) {
    case 1:
      v = -0.5f;
      break;
    case 2:
      v = -1;
      break;
    default:
      break;
  }
  if (h == 0 && v == 0) return;
  const bool turned = label.rotation.y != 0;
  scene.write("translate <");
  scene.writeFixed2(turned ? v : h);
  scene.write(',');
  scene.writeFixed2(turned ? h : v);
  scene.write(",0> ");
}

}  // namespace

void writePrism(SceneSink& scene, const Prism& prism) {
  if (prism.vertexCount < 4) return;
  scene.write("prism{");
  scene.writeFixed2(prism.height);
  scene.write(',');
  scene.writeFixed2(prism.height + prism.thickness);
  scene.write(',');
  // POV-Ray reads as many points as this count says, so outline() must give exactly vertexCount of
  // them, the closing repeat included.
  scene.writeInt(prism.vertexCount);
  for (const Point& p : prism.outline()) {
    // Room for two numbers and the four characters around them: a comma and an opening bracket,
    // the comma between, and the closing bracket.
    char* out = scene.reserve(2 * kMaxFloatText + 4);
    out[0] = ',';
    out[1] = '<';
    out = formatSceneFixed2(out + 2, p.x);
    *out++ = ',';
    out = formatSceneFixed2(out, p.y);
    *out++ = '>';
    scene.commit(out);
  }
  // POV-Ray sweeps a prism along y from an outline in x and z. This turn lays the outline in x and
  // y and the sweep along negative z: height 2 with thickness 1 fills z from -2 to -3.
  scene.write(" rotate<-90,0,0> ");
  scene.write("texture{");
  writeTextureId(scene, prism.layerName ? *prism.layerName : std::string_view());
  scene.write("}}\n");
}

void writeReference(SceneSink& scene, const CellRef& ref, StructureUse use) {
  scene.write("object{");
  writeStructureUse(scene, ref.cellName ? *ref.cellName : std::string_view(), use);
  scene.write(' ');
  writeScale(scene, ref.mag, ref.reflected);
  scene.write("translate ");
  writePoint(scene, ref.x, ref.y);
  scene.write(' ');
  const float r = ref.rotation.y;
  // Comes after the translation and is given the placed point, so that the instance turns in place
  // instead of swinging about the origin.
  if (r != 0) writeTurn(scene, r, ref.x, ref.y);
  scene.write("}\n");
}

void writeEscaped(SceneSink& scene, std::string_view text, std::string_view escaped) {
  std::size_t start = 0;
  // Text between escaped bytes goes out in whole pieces: a"b is written as a, then a backslash,
  // then "b. Text with nothing to escape is left to the final write alone.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (escaped.find(text[i]) != std::string_view::npos) {
      scene.write(text.substr(start, i - start));
      scene.write('\\');
      start = i;  // the quote or backslash itself goes out with the next piece
    }
  }
  scene.write(text.substr(start));
}

void writeText(SceneSink& scene, const TextLabel& label, const std::optional<std::string>& font) {
  if (!label.text) return;
  const std::string& text = *label.text;
  scene.write("text{ttf \"");
  if (font) {
    // POV-Ray takes a file name as written, backslashes included (Windows paths), but a
    // quote would end it: only quotes get a backslash.
    writeEscaped(scene, *font, "\"");
  } else {
    scene.write("crystal.ttf");
  }
  scene.write("\" \"");
  // The default set also doubles a label's backslashes, unlike the font's, so that POV-Ray shows
  // them instead of reading an escape.
  writeEscaped(scene, text);
  scene.write("\" 0.2, 0 texture{");
  writeTextureId(scene, label.layerName ? *label.layerName : std::string_view());
  scene.write('}');
  writeScale(scene, label.mag, label.reflected);
  // Negated because the prisms' turn puts greater heights at lower z.
  const float z = -label.height;
  scene.write("translate ");
  writePoint(scene, label.x, label.y, &z);
  scene.write(' ');
  const float r = label.rotation.y;
  if (r != 0) writeTurn(scene, r, label.x, label.y, &z);
  writeJustification(scene, label, text.size());
  scene.write("}\n");
}

void writeDeclaration(Cell& cell, SceneSink& scene, const CellLibrary& library,
                      WrittenCells& declared, const std::optional<std::string>& font) {
  if (declared.contains(&cell)) return;
  scene.write("#declare ");
  writeStructureId(scene, cell.name());
  scene.write(" = union {\n");
  const ChunkedList<Prism>& prisms = cell.prisms();
  // With more than one batch the formatter runs on several threads at once, so it must only read
  // the cell and write to `out`, not to `scene`. 5000 prisms make three batches: 0 to 2047, 2048
  // to 4095 and 4096 to 4999.
  writeInBatches(scene, prisms.size(), kPrismBatch,
                 [&prisms](SceneSink& out, std::size_t first, std::size_t last) {
                   for (std::size_t i = first; i < last; ++i) writePrism(out, prisms[i]);
                 });
  const ChunkedList<PathElement>& paths = cell.paths();
  writeInBatches(scene, paths.size(), kPathBatch,
                 [&paths](SceneSink& out, std::size_t first, std::size_t last) {
                   for (std::size_t i = first; i < last; ++i) writePathMesh(out, paths[i]);
                 });
  for (const CellRef& ref : cell.refs()) {
    if (isDeclared(library, declared, ref.cellName)) writeReference(scene, ref);
  }
  for (const TextLabel& label : cell.texts()) writeText(scene, label, font);
  for (const CellArray& array : cell.arrays()) {
    if (isDeclared(library, declared, array.cellName)) writeArray(scene, array);
  }
  scene.write("}\n");
  // Added only after the body is written: the tests above then still find this cell undeclared,
  // and a placement of itself is dropped instead of naming an unfinished union.
  declared.add(cell);
}
