// gzip data inflated piece by piece: one member or several, damaged, cut or followed by junk.
#include "gds/gzip_inflater.h"

#include <gtest/gtest.h>

#include <vector>

#include "gds/gds_builder.h"

namespace {

// Feeds compressed bytes to one GzipInflater in pieces of a chosen size, gathers what comes out,
// and checks the result against the original GDS stream. The helper keeps the last step and the
// member-end flag beside the bytes, because the tests tell a finished input from a cut or damaged
// one by these as well as by the output.
struct Inflated {
  std::vector<std::byte> bytes;
  // Stays NeedInput for empty data, since the loop then never runs.
  GzipInflater::Step last = GzipInflater::Step::NeedInput;
  bool atMemberEnd = false;
};

// Inflates `data` given `inPiece` bytes at a time into outputs of `outPiece` bytes.
Inflated inflateAll(std::span<const std::byte> data, std::size_t inPiece, std::size_t outPiece) {
  GzipInflater inflater;
  Inflated result;
  std::vector<std::byte> out(outPiece);
  // inPiece must be above zero, or `at` never advances.
  for (std::size_t at = 0; at < data.size(); at += inPiece) {
    inflater.give(data.subspan(at, std::min(inPiece, data.size() - at)));
    // Each piece is drained before the next is given: OutputFull means more may come from the same
    // input.
    for (;;) {
      std::size_t written = 0;
      result.last = inflater.inflate(out, written);
      // Appended before the step is looked at, so bytes written by a last or failing call are kept
      // too.
      result.bytes.insert(result.bytes.end(), out.begin(),
                          out.begin() + static_cast<long>(written));
      if (result.last != GzipInflater::Step::OutputFull) break;
    }
    if (result.last == GzipInflater::Step::Ended || result.last == GzipInflater::Step::Failed)
      break;
  }
  result.atMemberEnd = inflater.atMemberEnd();
  return result;
}

std::vector<std::byte> joined(std::span<const std::byte> a, std::span<const std::byte> b) {
  std::vector<std::byte> both(a.begin(), a.end());
  both.insert(both.end(), b.begin(), b.end());
  return both;
}

}  // namespace

TEST(GzipInflater, OneMemberOrTwoInAnyPieces) {
  GdsBuilder stream;
  stream.library().structure("a");
  for (int i = 0; i < 2000; ++i) stream.boundary(1, 0, rectangle(i, 0, i + 5, 7 * i));
  stream.endStructure().endLibrary();
  const std::vector<std::byte> original(stream.bytes());
  const std::vector<std::byte> gz = gzipCompressed(original);
  const std::vector<std::byte> twice = joined(gz, gz);
  // One byte in splits the gzip header and trailer across calls; 17 bytes out makes OutputFull
  // frequent.
  for (const auto& [in, out] :
       {std::pair<std::size_t, std::size_t>{1 << 20, 1 << 20}, {1, 4096}, {333, 17}}) {
    SCOPED_TRACE(std::to_string(in) + " in, " + std::to_string(out) + " out");
    const Inflated one = inflateAll(gz, in, out);
    EXPECT_EQ(one.bytes, original);
    EXPECT_TRUE(one.atMemberEnd);
    const Inflated two = inflateAll(twice, in, out);
    EXPECT_EQ(two.bytes, joined(original, original));
    EXPECT_TRUE(two.atMemberEnd);
  }
}

TEST(GzipInflater, DamagedCutOrFollowedByJunk) {
  GdsBuilder stream;
  stream.library().structure("a");
  for (int i = 0; i < 500; ++i) stream.boundary(1, 0, rectangle(-i, 0, i + 5, 3 * i));
  stream.endStructure().endLibrary();
  const std::vector<std::byte> original(stream.bytes());
  const std::vector<std::byte> gz = gzipCompressed(original);

  // The trailer's check sum no longer matches.
  std::vector<std::byte> damaged = gz;
  // A gzip trailer is eight bytes, CRC-32 then length, so size - 6 is the CRC's third byte; the
  // compressed data stays intact.
  damaged[damaged.size() - 6] ^= std::byte{0xff};
  const Inflated bad = inflateAll(damaged, 4096, 4096);
  EXPECT_EQ(bad.last, GzipInflater::Step::Failed);

  // A cut is no failure: the inflater just asks for more, and only atMemberEnd shows that the
  // member is incomplete.
  const Inflated cut = inflateAll(std::span(gz).first(gz.size() / 2), 4096, 4096);
  EXPECT_EQ(cut.last, GzipInflater::Step::NeedInput);
  EXPECT_FALSE(cut.atMemberEnd);
  EXPECT_LT(cut.bytes.size(), original.size());

  // Zeros after the last member, as a tape block pads it: gzip ignores them.
  std::vector<std::byte> padded = gz;
  // resize value-initialises the added bytes, which makes them zeros.
  padded.resize(gz.size() + 512);
  const Inflated tail = inflateAll(padded, 4096, 4096);
  EXPECT_EQ(tail.last, GzipInflater::Step::Ended);
  EXPECT_EQ(tail.bytes, original);
}
