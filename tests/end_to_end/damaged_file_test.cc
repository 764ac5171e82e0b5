// Damaged real layouts: cut, flipped and broken record lengths end in a scene or a message.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "gds/stream_primitives.h"
#include "tests/support/conversion_run.h"

namespace {

using Bytes = std::vector<std::byte>;

// The offsets of the records of an undamaged stream, the one past ENDLIB last.
std::vector<std::size_t> recordStarts(const Bytes& stream) {
  std::vector<std::size_t> starts;
  std::size_t offset = 0;
  while (offset + 4 <= stream.size()) {
    starts.push_back(offset);
    const std::size_t length = loadUint16(stream.data() + offset);
    const bool endLib = std::to_integer<int>(stream[offset + 2]) == 4;
    offset += length;
    if (endLib || length < 4) break;
  }
  starts.push_back(offset);
  return starts;
}

// A run ends in a complete scene, or without one and with a message that says why.
void expectSceneOrMessage(const ConversionRun& run, bool merged, const std::string& what) {
  if (run.result.complete) {
    EXPECT_TRUE(endsComplete(run.scene, merged)) << what;
    return;
  }
  const bool reported = run.err.find("Warning: The stream ended before ENDLIB") == 0 ||
                        run.err.find("Error: ") != std::string::npos ||
                        run.out.find(" record type (") != std::string::npos;
  EXPECT_TRUE(reported) << what << "\nout: " << run.out << "\nerr: " << run.err;
}

class DamagedFileTest : public testing::Test {
 protected:
  // Every test walks the bytes of these layouts: none may pass over an empty one.
  void SetUp() override {
    REQUIRE_LAYOUTS();
    ASSERT_GT(cell_.size(), 1000u) << "the cell's layout is missing or empty";
    ASSERT_GT(placing_.size(), 1000u) << "the placing layout is missing or empty";
    ASSERT_GT(recordStarts(cell_).size(), 10u);
    ASSERT_GT(recordStarts(placing_).size(), 10u);
  }

  // A cell with boundaries, paths and labels, and one that places seven others.
  const Bytes cell_ = layoutBytes("sky130/sky130_fd_sc_hd__a2111o_1.gds");
  const Bytes placing_ = layoutBytes("sky130/sky130_fd_sc_hd__macro_sparecell.gds");
  const LayerTable layers_ = sky130Layers();
};

}  // namespace

TEST_F(DamagedFileTest, TheUndamagedLayoutsConvert) {
  ASSERT_GT(layers_.layerCount(), 0);
  for (const Bytes* stream : {&cell_, &placing_}) {
    const ConversionRun run = runConversion(*stream, layers_);
    EXPECT_TRUE(run.result.complete) << run.err;
    EXPECT_EQ(recordStarts(*stream).back(), stream->size());
  }
}

// Every cut before the end of ENDLIB loses ENDLIB: never a complete scene.
TEST_F(DamagedFileTest, CutAtEveryRecordBoundaryAndAtSampledBytes) {
  for (const Bytes* stream : {&cell_, &placing_}) {
    std::vector<std::size_t> cuts = recordStarts(*stream);
    cuts.pop_back();  // the whole stream
    for (std::size_t at = 1; at < stream->size(); at += 37) cuts.push_back(at);
    cuts.push_back(stream->size() - 1);
    for (const std::size_t at : cuts) {
      for (const bool merged : {false, true}) {
        const ConversionRun run = runConversion(std::span(*stream).first(at), layers_,
                                                SceneConfig(), std::nullopt, merged);
        const std::string what = "cut at " + std::to_string(at) + (merged ? ", merged" : "");
        EXPECT_FALSE(run.result.complete) << what;
        expectSceneOrMessage(run, merged, what);
      }
    }
  }
}

// A flipped byte in a payload leaves the framing whole: the stream converts. In a record
// header it may end the walk, which then says so.
TEST_F(DamagedFileTest, EverySingleByteFlipped) {
  const std::vector<std::size_t> starts = recordStarts(cell_);
  // The length and record type bytes of each header; the fourth, the data type, is unused.
  std::vector<bool> framing(cell_.size(), false);
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    for (std::size_t k = 0; k < 3; ++k) framing[starts[i] + k] = true;
  }
  for (std::size_t at = 0; at < cell_.size(); ++at) {
    for (const int mask : {0xff, 0x01, 0x80}) {
      Bytes damaged = cell_;
      damaged[at] ^= std::byte(mask);
      // The merged form too, for one flip of each byte.
      for (const bool merged : {false, true}) {
        if (merged && mask != 0xff) continue;
        const ConversionRun run =
            runConversion(damaged, layers_, SceneConfig(), std::nullopt, merged);
        const std::string what = "byte " + std::to_string(at) + " ^ " + std::to_string(mask) +
                                 (merged ? ", merged" : "");
        if (!framing[at]) {
          EXPECT_TRUE(run.result.complete) << what << "\n" << run.out << run.err;
        }
        expectSceneOrMessage(run, merged, what);
      }
    }
  }
}

TEST_F(DamagedFileTest, RecordLengthsMadeZeroTwoOddOrTooLong) {
  const std::vector<std::size_t> starts = recordStarts(placing_);
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    const std::size_t at = starts[i];
    const std::uint16_t length = loadUint16(placing_.data() + at);
    const std::uint16_t remaining =
        static_cast<std::uint16_t>(std::min<std::size_t>(0xffff, placing_.size() - at));
    for (const std::uint16_t bad :
         {std::uint16_t{0}, std::uint16_t{2}, static_cast<std::uint16_t>(length + 1),
          static_cast<std::uint16_t>(length | 1), static_cast<std::uint16_t>(remaining + 2),
          std::uint16_t{0xffff}}) {
      if (bad == length) continue;
      Bytes damaged = placing_;
      damaged[at] = std::byte(bad >> 8);
      damaged[at + 1] = std::byte(bad & 0xff);
      const ConversionRun run = runConversion(damaged, layers_);
      const std::string what = "record " + std::to_string(i) + " length " + std::to_string(bad);
      if (bad < 4 || bad > remaining) {
        EXPECT_FALSE(run.result.complete) << what;
      }
      expectSceneOrMessage(run, false, what);
    }
  }
}

// The same through the program: the exit status and the message.
TEST_F(DamagedFileTest, TheProgramExitsWithOneAndAMessage) {
  TempDir dir;
  const std::string process = std::string(LAYRENDER_SOURCE_DIR) + "/examples/process/sky130.txt";
  auto runProgram = [&](const Bytes& stream) {
    const std::string input = dir.write(
        "in.gds", std::string_view(reinterpret_cast<const char*>(stream.data()), stream.size()));
    const std::string command = std::string(LAYRENDER_BINARY) + " " + input + " " +
                                dir.path("out.pov") + " -p " + process + " > " +
                                dir.path("out.txt") + " 2> " + dir.path("err.txt");
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    return WEXITSTATUS(status);
  };

  EXPECT_EQ(runProgram(cell_), 0);

  const Bytes cut(cell_.begin(), cell_.begin() + static_cast<long>(cell_.size() / 2));
  EXPECT_EQ(runProgram(cut), 1);
  EXPECT_EQ(
      TempDir::read(dir.path("err.txt"))
          .rfind("Warning: The stream ended before ENDLIB; the scene holds what was read.\n", 0),
      0u);

  Bytes zeroLength = cell_;
  const std::size_t third = recordStarts(cell_)[2];
  zeroLength[third] = zeroLength[third + 1] = std::byte{0};
  EXPECT_EQ(runProgram(zeroLength), 1);
  EXPECT_NE(TempDir::read(dir.path("out.txt")).find("Malformed record type"), std::string::npos);

  Bytes flipped = cell_;
  flipped[recordStarts(cell_)[2] + 5] ^= std::byte{0x40};  // a payload byte
  EXPECT_EQ(runProgram(flipped), 0);
}
