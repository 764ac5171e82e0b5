// Tests of the big-endian decoders, the eight-byte real and the payload reader.
#include "gds/stream_primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Feeds hand-written byte sequences to the free decoders and to PayloadReader and compares the
// results with known values. bytesOf turns integer literals into the std::byte vectors the tests
// start from. The decoders get a bare pointer and so have no length to check, while the reader
// gets a bounded span and lowers its remaining count as it reads.
std::vector<std::byte> bytesOf(std::initializer_list<int> values) {
  std::vector<std::byte> out;
  for (int v : values) out.push_back(std::byte(v));
  return out;
}

TEST(StreamPrimitives, EightByteRealsDecodeToTheirValues) {
  struct Case {
    std::vector<std::byte> bytes;
    double value;
  };
  // For 0x42 5A the exponent byte gives 16^(0x42 - 64) = 256 and the fraction is 0x5A / 256, so
  // the value is 90. The top bit of 0xC1 is the sign.
  const Case cases[] = {
      {bytesOf({0x41, 0x10, 0, 0, 0, 0, 0, 0}), 1.0},
      {bytesOf({0xC1, 0x10, 0, 0, 0, 0, 0, 0}), -1.0},
      {bytesOf({0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xEF}), 0.001},
      {bytesOf({0x39, 0x44, 0xB8, 0x2F, 0xA0, 0x9B, 0x5A, 0x51}), 1e-9},
      {bytesOf({0x42, 0x5A, 0, 0, 0, 0, 0, 0}), 90.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const double got = decodeReal8(c.bytes.data());
    // Relative error, since an absolute bound of 1e-15 would let 1e-9 be wrong by one part in a
    // million. Zero cannot be divided by, so it is checked separately below.
    EXPECT_LT(std::fabs(got - c.value) / std::fabs(c.value), 1e-15);
  }
  EXPECT_EQ(decodeReal8(bytesOf({0, 0, 0, 0, 0, 0, 0, 0}).data()), 0.0);
  // The fraction is taken as stored: an unnormalised 0x41 01 is 1/16.
  EXPECT_EQ(decodeReal8(bytesOf({0x41, 0x01, 0, 0, 0, 0, 0, 0}).data()), 1.0 / 16);
}

TEST(StreamPrimitives, IntegersAreBigEndianAndSigned) {
  const auto minusTwo = bytesOf({0xFF, 0xFE});
  EXPECT_EQ(loadInt16(minusTwo.data()), -2);
  EXPECT_EQ(loadUint16(minusTwo.data()), 65534);
  EXPECT_EQ(loadInt32(bytesOf({0, 0, 1, 0}).data()), 256);
  EXPECT_EQ(loadInt32(bytesOf({0x80, 0, 0, 0}).data()), INT32_MIN);
  EXPECT_EQ(loadInt32(bytesOf({0xFF, 0xFF, 0xFF, 0xFE}).data()), -2);
}

TEST(PayloadReader, ReadsLowerTheCountToZero) {
  const auto payload = bytesOf({0, 7, 0, 0, 1, 0, 0x41, 0x10, 0, 0, 0, 0, 0, 0});
  PayloadReader reader(payload);
  EXPECT_EQ(reader.readInt16(), 7);
  EXPECT_EQ(reader.remaining(), 12u);
  EXPECT_EQ(reader.readInt32(), 256);
  EXPECT_EQ(reader.readReal8(), 1.0);
  EXPECT_EQ(reader.remaining(), 0u);
}

TEST(PayloadReader, ShortReadsGiveZeroAndStayInsideThePayload) {
  const auto payload = bytesOf({1, 2, 3});
  {
    // The bytes behind the span still exist in the vector, so an overrun would not crash but
    // return 0x0102 = 258, which the expected 0 detects.
    PayloadReader reader(std::span<const std::byte>(payload).first(1));
    EXPECT_EQ(reader.readInt16(), 0);
    EXPECT_EQ(reader.remaining(), 0u);
  }
  {
    PayloadReader reader(payload);
    EXPECT_EQ(reader.readInt32(), 0);
    EXPECT_EQ(reader.remaining(), 0u);
    EXPECT_EQ(reader.readReal8(), 0.0);
  }
}

TEST(PayloadReader, StringsTakeTheRestAndEndAtTheirFirstNul) {
  const auto odd = bytesOf({'a', 'b', 'c', 'd', 'e'});  // odd length, no padding in the record
  PayloadReader oddReader(odd);
  EXPECT_EQ(oddReader.readString(), "abcde");
  EXPECT_EQ(oddReader.remaining(), 0u);

  const auto padded = bytesOf({'a', 'b', 'c', 0});
  EXPECT_EQ(PayloadReader(padded).readString(), "abc");
  const auto early = bytesOf({'a', 0, 'c', 'd'});
  EXPECT_EQ(PayloadReader(early).readString(), "a");
  const auto nuls = bytesOf({0, 0});
  EXPECT_EQ(PayloadReader(nuls).readString(), "");

  // Parentheses instead of braces would declare a function here. A payload without bytes gives
  // nullopt, unlike the two NULs above, which give an empty string.
  PayloadReader empty{std::span<const std::byte>()};
  EXPECT_EQ(empty.readString(), std::nullopt);
}

}  // namespace
