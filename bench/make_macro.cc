// Writes a memory-like macro: a bit cell of a few sky130 shapes and thirty pin labels, placed
// COLUMNS by ROWS times by references, every second row mirrored.
//   make_macro COLUMNS ROWS out.gds
// Or one laid out as an SRAM macro of 1 KB or 4 KB is: the bit cells placed by an array
// structure that holds the net labels of the array (bit lines, word lines, supplies), as many
// and as many distinct ones as those macros hold (34,919 of 2,181 strings; 107,620 of 3,731),
// under a top that places the array once.
//   make_macro --sram 1kb|4kb out.gds
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "gds/gds_builder.h"

namespace {

constexpr std::int32_t kWidth = 1200;   // nm
constexpr std::int32_t kHeight = 1580;  // nm

void bitcell(GdsBuilder& stream) {
  const char* names[] = {"BL", "BR", "WL", "VPWR", "VGND", "Q", "QB", "VNB", "VPB", "N1"};
  stream.structure("bitcell");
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
  stream.endStructure();
}

// The bit cells placed one by one, every second row mirrored.
void placeBitcells(GdsBuilder& stream, int columns, int rows) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const Placement flip = r % 2 ? Placement().withStrans(0x8000) : Placement();
      stream.sref("bitcell", {c * kWidth, r * kHeight + (r % 2 ? kHeight : 0)}, flip);
    }
  }
}

// The i-th distinct net name: a letter of the net's kind and a number ("b17", "w3", "q250").
std::string netName(int i) {
  constexpr std::string_view kinds = "bwrqnd";
  return std::string(1, kinds[static_cast<std::size_t>(i) % kinds.size()]) +
         std::to_string(i / static_cast<int>(kinds.size()));
}

}  // namespace

int main(int argc, char** argv) {
  GdsBuilder stream;
  stream.library();
  const char* out = nullptr;
  if (argc == 4 && std::string_view(argv[1]) == "--sram") {
    const std::string_view size = argv[2];
    if (size != "1kb" && size != "4kb") {
      std::fprintf(stderr, "usage: make_macro --sram 1kb|4kb out.gds\n");
      return 2;
    }
    const bool large = size == "4kb";
    const int columns = large ? 256 : 128;
    const int rows = large ? 128 : 64;
    const int labels = large ? 107620 : 34919;
    const int strings = large ? 3731 : 2181;
    bitcell(stream);
    stream.structure("bitcell_array");
    placeBitcells(stream, columns, rows);
    // The array's net labels, spread over its bit cells on li1 and met1.
    for (int k = 0; k < labels; ++k) {
      const int cell = static_cast<int>((static_cast<long>(k) * 7919) % (columns * rows));
      const int c = cell % columns;
      const int r = cell / columns;
      stream.label(k % 2 ? 68 : 67, {c * kWidth + 100 + (k % 5) * 200, r * kHeight + 400},
                   netName(k % strings), Placement().withMag(0.1));
    }
    stream.endStructure().structure(large ? "sram_4kbyte" : "sram_1kbyte");
    stream.sref("bitcell_array", {0, 0});
    stream.boundary(68, 20, rectangle(-2000, -2000, columns * kWidth + 2000, -1000));
    stream.endStructure().endLibrary();
    out = argv[3];
  } else {
    const int columns = argc == 4 ? std::atoi(argv[1]) : 0;
    const int rows = argc == 4 ? std::atoi(argv[2]) : 0;
    if (columns <= 0 || rows <= 0) {
      std::fprintf(stderr, "usage: make_macro COLUMNS ROWS out.gds | --sram 1kb|4kb out.gds\n");
      return 2;
    }
    bitcell(stream);
    stream.structure("macro");
    placeBitcells(stream, columns, rows);
    stream.endStructure().endLibrary();
    out = argv[3];
  }
  std::FILE* file = std::fopen(out, "wb");
  if (!file || std::fwrite(stream.bytes().data(), 1, stream.size(), file) != stream.size() ||
      std::fclose(file) != 0) {
    std::fprintf(stderr, "make_macro: cannot write %s\n", out);
    return 1;
  }
  return 0;
}
