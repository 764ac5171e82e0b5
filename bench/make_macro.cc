// Writes a memory-like macro: a bit cell of a few sky130 shapes and thirty pin labels, placed
// COLUMNS by ROWS times by references, every second row mirrored.
//   make_macro COLUMNS ROWS out.gds
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gds/gds_builder.h"

int main(int argc, char** argv) {
  const int columns = argc == 4 ? std::atoi(argv[1]) : 0;
  const int rows = argc == 4 ? std::atoi(argv[2]) : 0;
  if (columns <= 0 || rows <= 0) {
    std::fprintf(stderr, "usage: make_macro COLUMNS ROWS out.gds\n");
    return 2;
  }
  constexpr std::int32_t kWidth = 1200;   // nm
  constexpr std::int32_t kHeight = 1580;  // nm
  const char* names[] = {"BL", "BR", "WL", "VPWR", "VGND", "Q", "QB", "VNB", "VPB", "N1"};
  GdsBuilder stream;
  stream.library().structure("bitcell");
  for (int i = 0; i < 6; ++i) {
    stream.boundary(67, 20, rectangle(100 + 180 * i, 50, 200 + 180 * i, kHeight - 50));  // li1
  }
  for (int j = 0; j < 4; ++j) {
    stream.boundary(68, 20, rectangle(0, 200 + 350 * j, kWidth, 340 + 350 * j));  // met1
  }
  for (int k = 0; k < 30; ++k) {
    const std::string name = std::string(names[k % 10]) + std::to_string(k / 10);
    stream.label(k % 2 ? 68 : 67, {50 + (k % 6) * 190, 100 + (k / 6) * 300}, name,
                 Placement().withMag(0.1), 2 << 2);
  }
  stream.endStructure().structure("macro");
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const Placement flip = r % 2 ? Placement().withStrans(0x8000) : Placement();
      stream.sref("bitcell", {c * kWidth, r * kHeight + (r % 2 ? kHeight : 0)}, flip);
    }
  }
  stream.endStructure().endLibrary();
  std::FILE* file = std::fopen(argv[3], "wb");
  if (!file || std::fwrite(stream.bytes().data(), 1, stream.size(), file) != stream.size() ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "make_macro: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
