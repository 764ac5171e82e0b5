// Writes the seed corpora of the fuzz targets: small streams and settings files.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gds/gds_builder.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as given, and the length comes from the view, so zero bytes inside a
// stream are written too. An existing file is replaced; the temporary stream closes at the end of
// the statement.
void save(const fs::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Passes a view of the builder's own bytes to the overload above, without copying them into a
// string first.
void save(const fs::path& file, const GdsBuilder& stream) {
  save(file, std::string_view(reinterpret_cast<const char*>(stream.bytes().data()), stream.size()));
}

// sky130 layers of the fixed process file: 68/20 metal1, 67/20 li1, 67/5 li1 labels.
void writeStreams(const fs::path& dir) {
  // A library without a single structure, so there is no top cell to convert.
  GdsBuilder empty;
  empty.library().endLibrary();
  save(dir / "empty.gds", empty);

  GdsBuilder shapes;
  shapes.library().structure("shapes");
  shapes.boundary(68, 20, rectangle(0, 0, 1000, 500));
  // Five corners, with the first point repeated at the end to close the outline.
  shapes.boundary(67, 20, {{0, 0}, {300, 0}, {300, 300}, {150, 450}, {0, 300}, {0, 0}});
  shapes.path(68, 20, 140, {{0, 0}, {1000, 0}, {1000, 800}}, 2);
  shapes.path(67, 20, 170, {{0, 0}, {0, 500}}, 4);
  shapes.label(67, {50, 50}, "VDD", Placement().withMag(0.5).withAngle(90), 5);
  shapes.endStructure().endLibrary();
  save(dir / "shapes.gds", shapes);

  // Three levels: mid places leaf 1 + 1 + 3 * 2 = 8 times and top places mid 1 + 2 * 2 = 5 times,
  // which makes 40 leaves.
  GdsBuilder hierarchy;
  hierarchy.library().structure("leaf");
  hierarchy.boundary(68, 20, rectangle(0, 0, 100, 100));
  hierarchy.endStructure().structure("mid");
  hierarchy.sref("leaf", {0, 0});
  hierarchy.sref("leaf", {200, 0}, Placement().withStrans(0x8000).withAngle(90));
  // The second and third points lie a whole array away from the origin: 600 / 3 columns and (700 -
  // 300) / 2 rows both give a step of 200.
  hierarchy.aref("leaf", 3, 2, {0, 300}, {600, 300}, {0, 700});
  hierarchy.endStructure().structure("top");
  hierarchy.sref("mid", {0, 0}, Placement().withMag(2));
  // Columns step along y and rows along x, 1000 apart, to go with the quarter turn.
  hierarchy.aref("mid", 2, 2, {0, 0}, {0, 2000}, {2000, 0}, Placement().withAngle(90));
  // No structure of this name is in the stream, so the reference stays unresolved.
  hierarchy.sref("missing", {5, 5});
  hierarchy.endStructure().endLibrary();
  save(dir / "hierarchy.gds", hierarchy);
  // The same as gzip data, as the flows' tools write it: the target inflates it first.
  for (const auto& [name, stream] :
       {std::pair{"shapes.gds.gz", &shapes}, std::pair{"hierarchy.gds.gz", &hierarchy}}) {
    // Owns the compressed bytes until save returns, since the view below only points at them.
    const std::vector<std::byte> gz = gzipCompressed(stream->span());
    save(dir / name, std::string_view(reinterpret_cast<const char*>(gz.data()), gz.size()));
  }

  // a places b and b places a, so following references without a check for cycles would never end.
  GdsBuilder cycle;
  cycle.library().structure("a").sref("b", {0, 0}).endStructure();
  cycle.structure("b").sref("a", {10, 10}).boundary(68, 20, rectangle(0, 0, 5, 5));
  cycle.endStructure().endLibrary();
  save(dir / "cycle.gds", cycle);

  // Numbers beyond the float range: user unit, magnification and angle.
  GdsBuilder huge;
  // The large values here lie between the float limit, about 3.4e38, and that of the stream's
  // eight-byte reals, about 7.2e75: they can be encoded, but overflow when narrowed to float.
  huge.library(1e60).structure("top");
  huge.boundary(68, 20, rectangle(0, -5, 1000, 500));
  huge.path(68, 20, 100, {{0, 0}, {0, 2000}}, 2);
  // leaf is defined only after this structure, so its name cannot be resolved while top is being
  // read.
  huge.sref("leaf", {0, 0}, Placement().withMag(1e50).withAngle(1e45));
  huge.aref("leaf", 2, 3, {0, 0}, {100, 0}, {0, 300}, Placement().withAngle(1e45));
  huge.label(67, {0, 0}, "big", Placement().withMag(1e70).withAngle(1e40));
  huge.endStructure().structure("leaf").boundary(68, 20, rectangle(0, 0, 1, 1));
  huge.endStructure().endLibrary();
  save(dir / "huge_numbers.gds", huge);

  GdsBuilder odd;
  odd.library().structure("odd");
  // A BOX element put together record by record; an empty list gives a record without values.
  odd.int16s(RecordType::Box, {}).int16s(RecordType::Layer, {68});
  odd.int16s(RecordType::BoxType, {0}).points(rectangle(0, 0, 1, 1));
  odd.int16s(RecordType::EndEl, {});
  // The property follows ENDEL, outside any element, and its value comes before its attribute
  // number, the reverse of the usual order.
  odd.text(RecordType::PropValue, "property").int16s(RecordType::PropAttr, {1});
  odd.endStructure().endLibrary();
  save(dir / "unsupported.gds", odd);
}

void writeProcessFiles(const fs::path& dir) {
  save(dir / "one.txt",
       "LayerStart: metal1\nLayer: 68\nDatatype: 20\nHeight: 1376\nThickness: 360\n"
       "Red: 0.7\nGreen: 0.7\nBlue: 0.8\nFilter: 0.0\nMetal: 1\nShow: 1\nLayerEnd\n");
  // Both definitions share layer number 1; a leaves out its datatype and height, while b-c has a
  // height below zero and no Show line.
  save(dir / "two.txt",
       "# comment\nLayerStart: a\nLayer: 1\nShow: 1\nLayerEnd\nLayerStart: b-c\nLayer: 1\n"
       "Datatype: 3\nHeight: -5\nLayerEnd\n");
}

void writeConfigFiles(const fs::path& dir) {
  save(dir / "global.txt",
       "GlobalStart\nAmbient: 0.6\nProcessFile: p.txt\nFont: timrom.ttf\nGlobalEnd\n");
  // Only the camera gives its modifiers; the light and the look-at point leave them out.
  save(dir / "positions.txt",
       "PositionStart\nType: Camera\nPosition: TopLeft\nXMod: 1.5\nYMod: -1\nZMod: 2\n"
       "PositionEnd\nPositionStart\nType: Light\nPosition: BottomRight\nPositionEnd\n"
       "PositionStart\nType: LookAt\nPosition: Centre\nPositionEnd\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds DIR (writes DIR/gds, DIR/process, DIR/config)\n");
    return 1;
  }
  const fs::path root = argv[1];
  // The directories must exist before the writers run, as an ofstream creates none; ones already
  // there are no error, so the program can be run again.
  for (const char* sub : {"gds", "process", "config"}) fs::create_directories(root / sub);
  writeStreams(root / "gds");
  writeProcessFiles(root / "process");
  writeConfigFiles(root / "config");
  return 0;
}
