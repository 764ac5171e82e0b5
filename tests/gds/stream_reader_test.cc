// Tests of the whole reader: truncated and damaged streams, and the real layouts.
#include "gds/stream_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/support/pdk_layouts.h"
#include "tests/support/read_stream.h"

namespace {

// Runs whole streams through the reader and checks how each read ends, what it counts and what it
// stores in the CellLibrary. The streams are built in memory with GdsBuilder, cut or damaged
// copies of such a build, or layout files loaded from disk. Most reads go through readStream,
// which hands back the result together with the error text; the observer test calls readLibrary
// directly, with a console and a callback of its own. Each read gets a library that holds nothing
// from an earlier one, so stored cells can be compared with the counts of that read alone.
constexpr const char* kTruncatedWarning =
    "Warning: The stream ended before ENDLIB; the scene holds what was read.\n";

// Defines layers 0 to 255 and nothing above. The observer test depends on that upper bound,
// because it uses layer 300 as one that the table does not define.
LayerTable everyLayer() {
  LayerTable table;
  for (int layer = 0; layer < 256; ++layer) {
    table.addLayer({"l" + std::to_string(layer), layer, -1, 100, 10, 1});
  }
  return table;
}

// Holds one element of each counted kind: boundary, path, text, reference and array. The
// truncation test expects exactly these 5 in the full stream, the 2 by 2 array counting once, so
// adding an element here means changing that number too.
GdsBuilder smallLibrary() {
  return GdsBuilder()
      .library()
      .structure("leaf")
      .boundary(1, 0, rectangle(0, 0, 100, 100))
      .path(2, 0, 20, {{0, 0}, {100, 0}, {100, 100}}, 1)
      .label(3, {50, 50}, "vdd", Placement().withMag(0.5), 5)
      .endStructure()
      .structure("top")
      .sref("leaf", {0, 0}, Placement().withStrans(0x8000).withAngle(90))
      .aref("leaf", 2, 2, {0, 0}, {400, 0}, {0, 400})
      .endStructure()
      .endLibrary();
}

int total(const ElementCounts& c) {
  return c.pathCount + c.boundaryCount + c.textCount + c.srefCount + c.arefCount;
}

// Each prefix in a buffer of its own, so that a read past its end is caught by the sanitiser.
TEST(StreamReader, EveryTruncationEndsWithTheWarning) {
  const GdsBuilder whole = smallLibrary();
  const LayerTable layers = everyLayer();
  int previous = 0;
  // Size 0 is the empty stream, and the largest size lacks just the last byte of the ENDLIB
  // record, so even a stream cut inside its final record has to count as truncated.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    std::vector<std::byte> prefix(whole.bytes().begin(),
                                  whole.bytes().begin() + static_cast<long>(size));
    CellLibrary library;
    const ReadOutcome got = readStream(prefix, layers, library);
    EXPECT_EQ(got.result.end, StreamEnd::Truncated);
    // Compared as a whole, so a second message or a repeated warning fails as well.
    EXPECT_EQ(got.err, kTruncatedWarning);
    const int elements = total(got.result.counts);
    // A longer prefix must never yield fewer elements than a shorter one. Equal counts are normal,
    // since most added bytes do not complete an element.
    EXPECT_GE(elements, previous);
    previous = elements;
  }
  const ReadOutcome full = readStream(whole, layers);
  EXPECT_EQ(full.result.end, StreamEnd::EndLib);
  EXPECT_EQ(total(full.result.counts), 5);
}

// Random damage to a small stream: the reader always ends, with one of its outcomes.
TEST(StreamReader, DamagedStreamsEndCleanly) {
  const GdsBuilder whole = smallLibrary();
  const LayerTable layers = everyLayer();
  // The fixed seed makes a failing round repeatable. The numbers are reduced with % and & rather
  // than with a standard distribution, whose results may differ between library implementations,
  // while mt19937 itself gives the same sequence everywhere.
  std::mt19937 random(20240601);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::byte> damaged(whole.bytes());
    const int changes = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < changes; ++i) {
      // The right side of the assignment is evaluated first, so the byte's value is drawn before
      // its position. A position can come up twice and a byte can get its old value again, so
      // changes is an upper limit.
      damaged[random() % damaged.size()] = std::byte(random() & 0xff);
    }
    // Every third round also shortens the stream. The remainder is at most size - 1, so at least
    // one byte goes, and the result may be empty.
    if (round % 3 == 0) damaged.resize(random() % damaged.size());
    CellLibrary library;
    const ReadOutcome got = readStream(damaged, layers, library, round % 10 == 0);
    const bool ended =
        got.result.end == StreamEnd::EndLib || got.result.end == StreamEnd::UnknownRecord ||
        got.result.end == StreamEnd::MalformedRecord || got.result.end == StreamEnd::Truncated;
    ASSERT_TRUE(ended) << round;
    // Ties the error text to the outcome in both directions: a truncated stream must print
    // something, and the other three endings must print nothing.
    EXPECT_EQ(got.err.empty(), got.result.end != StreamEnd::Truncated) << round;
  }
}

// A file that cannot be opened gives an empty vector rather than an error, so callers assert that
// the result is not empty before they read it. Binary mode keeps the platform from translating
// line ends inside the records.
std::vector<std::byte> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::byte> bytes(chars.size());
  // Where char is signed, bytes from 0x80 up are negative here; the conversion wraps them modulo
  // 256, so -1 becomes 0xFF again.
  for (std::size_t i = 0; i < chars.size(); ++i) bytes[i] = std::byte(chars[i]);
  return bytes;
}

struct Layout {
  const char* file;
  ElementCounts counts;  // paths, boundaries, texts, srefs, arefs
  // Cells are counted once each, however often they are placed: the last layout below has 1099
  // references but only 24 cells.
  int cells;
};

// Counts found by an independent reader of the same files.
const Layout kCountedLayouts[] = {
    {"gf180mcu/gf180mcu_fd_sc_mcu7t5v0__addf_1.gds", {0, 71, 11, 0, 0}, 1},
    {"gf180mcu/gf180mcu_fd_sc_mcu7t5v0__buf_20.gds", {0, 159, 8, 0, 0}, 1},
    {"gf180mcu/gf180mcu_fd_sc_mcu7t5v0__dffq_1.gds", {0, 75, 9, 0, 0}, 1},
    {"gf180mcu/gf180mcu_fd_sc_mcu7t5v0__endcap.gds", {0, 17, 6, 0, 0}, 1},
    {"gf180mcu/gf180mcu_fd_sc_mcu7t5v0__filltie.gds", {0, 17, 6, 0, 0}, 1},
    {"gf180mcu/gf180mcu_fd_sc_mcu7t5v0__inv_1.gds", {0, 22, 8, 0, 0}, 1},
    {"gf180mcu/gf180mcu_fd_sc_mcu7t5v0__latq_1.gds", {0, 62, 9, 0, 0}, 1},
    {"gf180mcu/gf180mcu_fd_sc_mcu7t5v0__mux2_2.gds", {0, 47, 10, 0, 0}, 1},
    {"gf180mcu/gf180mcu_fd_sc_mcu7t5v0__nand2_1.gds", {0, 27, 9, 0, 0}, 1},
    {"gf180mcu/gf180mcu_fd_sc_mcu7t5v0__nor2_1.gds", {0, 27, 9, 0, 0}, 1},
    {"gf180mcu/gf180mcu_ocd_io__brk2_5lm.gds", {0, 1445, 8, 2, 1}, 4},
    {"gf180mcu/gpio_defaults_block.gds", {0, 253, 50, 40, 0}, 6},
    {"sky130/advSeal_6um_gen.gds", {0, 504, 0, 28, 2}, 26},
    {"sky130/sky130_fd_sc_hd__a2111o_1.gds", {2, 98, 27, 0, 0}, 1},
    {"sky130/sky130_fd_sc_hd__a21oi_2.gds", {2, 70, 10, 0, 0}, 1},
    {"sky130/sky130_fd_sc_hd__and2b_1.gds", {2, 61, 13, 0, 0}, 1},
    {"sky130/sky130_fd_sc_hd__buf_1.gds", {2, 43, 11, 0, 0}, 1},
    {"sky130/sky130_fd_sc_hd__clkbuf_16.gds", {0, 144, 15, 0, 0}, 1},
    {"sky130/sky130_fd_sc_hd__conb_1.gds", {2, 36, 11, 0, 0}, 1},
    {"sky130/sky130_fd_sc_hd__decap_3.gds", {2, 31, 5, 0, 0}, 1},
    {"sky130/sky130_fd_sc_hd__dfxtp_1.gds", {0, 144, 10, 0, 0}, 1},
    {"sky130/sky130_fd_sc_hd__fa_2.gds", {3, 155, 13, 0, 0}, 1},
    {"sky130/sky130_fd_sc_hd__fill_1.gds", {4, 11, 5, 0, 0}, 1},
    {"sky130/sky130_fd_sc_hd__ha_1.gds", {3, 101, 19, 0, 0}, 1},
    {"sky130/sky130_fd_sc_hd__inv_1.gds", {2, 44, 8, 0, 0}, 1},
    {"sky130/sky130_fd_sc_hd__lpflow_lsbuf_lh_hl_isowell_tap_1.gds", {0, 164, 10, 0, 0}, 1},
    {"sky130/sky130_fd_sc_hd__macro_sparecell.gds", {8, 231, 50, 7, 0}, 5},
    {"sky130/sky130_fd_sc_hd__mux2_1.gds", {2, 77, 13, 0, 0}, 1},
    {"sky130/sky130_fd_sc_hd__nand2_1.gds", {2, 46, 10, 0, 0}, 1},
    {"sky130/sky130_fd_sc_hd__nor2_1.gds", {2, 43, 8, 0, 0}, 1},
    {"sky130/sky130_fd_sc_hd__sdfbbn_1.gds", {0, 262, 26, 0, 0}, 1},
    {"sky130/sky130_fd_sc_hd__tapvpwrvgnd_1.gds", {0, 22, 3, 0, 0}, 1},
    {"sky130/sky130_fd_sc_hd__xor3_1.gds", {2, 140, 9, 0, 0}, 1},
    {"sky130/spm_tinytapeout.gds", {46, 13066, 705, 1099, 0}, 24},
};

// With every layer defined and shown, nothing read is lost: every boundary, text, reference
// and array is stored, and so is every path that has a width.
TEST(StreamReader, RealLayoutsReadWithTheirCounts) {
  REQUIRE_LAYOUTS();
  const LayerTable layers = everyLayer();
  for (const Layout& layout : kCountedLayouts) {
    SCOPED_TRACE(layout.file);
    const std::vector<std::byte> stream = readFile(layoutPath(layout.file));
    ASSERT_FALSE(stream.empty());
    CellLibrary library;
    const ReadOutcome got = readStream(stream, layers, library);
    EXPECT_EQ(got.result.end, StreamEnd::EndLib);
    EXPECT_EQ(got.err, "");
    EXPECT_FLOAT_EQ(got.result.unitScale, 0.001f);
    const ElementCounts& c = got.result.counts;
    EXPECT_EQ(c.pathCount, layout.counts.pathCount);
    EXPECT_EQ(c.boundaryCount, layout.counts.boundaryCount);
    EXPECT_EQ(c.textCount, layout.counts.textCount);
    EXPECT_EQ(c.srefCount, layout.counts.srefCount);
    EXPECT_EQ(c.arefCount, layout.counts.arefCount);
    ASSERT_EQ(library.count(), layout.cells);
    // Summed over all cells of the library, because the reader's counts cover the whole stream and
    // not one structure.
    std::size_t prisms = 0, paths = 0, texts = 0, textsWithString = 0, refs = 0, arrays = 0;
    for (const auto& cell : library.cells()) {
      prisms += cell->prisms().size();
      paths += cell->paths().size();
      texts += cell->texts().size();
      // The bool adds 0 or 1, so the later comparison with texts demands that each stored label
      // has a string.
      for (const TextLabel& text : cell->texts()) textsWithString += text.text.has_value();
      refs += cell->refs().size();
      arrays += cell->arrays().size();
      // Looked up only after the whole stream is read, so a reference may stand before the
      // structure it names.
      for (const CellRef& ref : cell->refs()) EXPECT_NE(library.findCell(ref.cellName), nullptr);
    }
    EXPECT_EQ(prisms, static_cast<std::size_t>(c.boundaryCount));
    // Paths without a width are counted but not stored, so this equality also relies on these
    // files having none.
    EXPECT_EQ(paths, static_cast<std::size_t>(c.pathCount));
    EXPECT_EQ(texts, static_cast<std::size_t>(c.textCount));
    EXPECT_EQ(textsWithString, texts);
    EXPECT_EQ(refs, static_cast<std::size_t>(c.srefCount));
    EXPECT_EQ(arrays, static_cast<std::size_t>(c.arefCount));
  }
}

// The observer hears every element that has a layer, with the datatype that the layer table is
// asked for, also for layers that the table does not define; references and arrays are not
// heard. The UNITS record's second value comes back with the result.
TEST(StreamReader, LayerObserverHearsEveryLayeredElement) {
  // The unit values differ from the 0.001 of the real layouts, so a reader that returned that
  // figure regardless of the record would fail here.
  const GdsBuilder stream = GdsBuilder()
                                .library(0.01, 1e-8)
                                .structure("leaf")
                                .boundary(1, 0, rectangle(0, 0, 100, 100))
                                .path(2, 7, 20, {{0, 0}, {100, 0}})
                                .path(2, 7, 0, {{0, 0}, {100, 0}})  // no width: still heard
                                .label(3, {50, 50}, "vdd")
                                .boundary(300, 1, rectangle(0, 0, 1, 1))  // not in the table
                                .endStructure()
                                .structure("top")
                                .sref("leaf", {0, 0})
                                .aref("leaf", 2, 2, {0, 0}, {400, 0}, {0, 400})
                                .endStructure()
                                .endLibrary();
  const LayerTable layers = everyLayer();
  CellLibrary library;
  CapturedConsole console;
  std::string heard;
  const LayerObserver observer = [&heard](LayerElement kind, std::int16_t layer,
                                          std::int16_t datatype) {
    // Indexed by the number of the enum value, so the names must stay in the order of
    // LayerElement's values.
    const char* kinds[] = {"boundary", "path", "text"};
    heard += std::string(kinds[static_cast<int>(kind)]) + " " + std::to_string(layer) + "/" +
             std::to_string(datatype) + "\n";
  };
  // The observer writes to heard through a reference, so heard has to outlive this call. The
  // console is kept as well, since its output is checked below.
  const StreamResult result = readLibrary(stream.span(), layers, library, console, {}, observer);
  EXPECT_EQ(result.end, StreamEnd::EndLib);
  // One line per call, in stream order. The label arrives with datatype -1, the path without a
  // width gives the second 2/7 line, and the structure with only a reference and an array adds
  // nothing.
  EXPECT_EQ(heard, "boundary 1/0\npath 2/7\npath 2/7\ntext 3/-1\nboundary 300/1\n");
  EXPECT_FLOAT_EQ(result.unitScale, 0.01f);
  EXPECT_DOUBLE_EQ(result.metresPerDbUnit, 1e-8);
  // The undefined layer is heard by the observer and also reported on the console's normal output.
  EXPECT_NE(console.out().find("Layer is 300, datatype 1."), std::string::npos);
}

TEST(StreamReader, LongNamesAndTopStructuresSurvive) {
  REQUIRE_LAYOUTS();
  const LayerTable layers = everyLayer();
  CellLibrary library;
  const std::vector<std::byte> stream =
      readFile(layoutPath("sky130/sky130_fd_sc_hd__lpflow_lsbuf_lh_hl_isowell_tap_1.gds"));
  ASSERT_FALSE(stream.empty());
  readStream(stream, layers, library);
  // Stops the test before cellAt(0) if no cell was stored. The name expected next has 49
  // characters, so a reader that cut names at 32 would fail.
  ASSERT_EQ(library.count(), 1);
  EXPECT_EQ(library.cellAt(0)->name(), "sky130_fd_sc_hd__lpflow_lsbuf_lh_hl_isowell_tap_1");

  CellLibrary spm;
  const std::vector<std::byte> spmStream = readFile(layoutPath("sky130/spm_tinytapeout.gds"));
  ASSERT_FALSE(spmStream.empty());
  readStream(spmStream, layers, spm);
  const Cell* top = spm.findCell("spm");
  // Has to be an ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(top, nullptr);
  EXPECT_GT(top->refCount(), 0);
}

}  // namespace
