// Tests of the GDS2 writer of tests and examples: its bytes, as GDS2 lays them out.
#include "gds/gds_builder.h"

#include <gtest/gtest.h>

#include <vector>

#include "gds/stream_primitives.h"

namespace {

std::vector<int> intsOf(const GdsBuilder& s) {
  std::vector<int> out;
  for (std::byte b : s.bytes()) out.push_back(std::to_integer<int>(b));
  return out;
}

TEST(GdsBuilder, RealsRoundTripThroughTheReader) {
  for (double v : {1.0, -2.5, 0.001, 1e-9, 90.0, 270.0, 0.5, 123456.789}) {
    SCOPED_TRACE(v);
    EXPECT_DOUBLE_EQ(decodeReal8(encodeReal8(v).data()), v);
  }
  const auto one = encodeReal8(1.0);
  EXPECT_EQ(std::to_integer<int>(one[0]), 0x41);
  EXPECT_EQ(std::to_integer<int>(one[1]), 0x10);
}

TEST(GdsBuilder, RecordsCarryLengthTypeAndPaddedPayload) {
  EXPECT_EQ(intsOf(GdsBuilder().text(RecordType::StrName, "abc")),
            (std::vector<int>{0, 8, 6, 6, 'a', 'b', 'c', 0}));
  EXPECT_EQ(intsOf(GdsBuilder().int16s(RecordType::Layer, {-2})),
            (std::vector<int>{0, 6, 13, 2, 0xff, 0xfe}));
  EXPECT_EQ(intsOf(GdsBuilder().rawRecord(2, 200)), (std::vector<int>{0, 2, 200, 0}));
  // BOUNDARY, LAYER, DATATYPE, XY of five points, ENDEL.
  const GdsBuilder box = GdsBuilder().boundary(1, 0, rectangle(0, 0, 10, 20));
  EXPECT_EQ(box.size(), 4u + 6 + 6 + 44 + 4);
  EXPECT_EQ(intsOf(box)[16 + 2], 16);       // the XY record's type
  EXPECT_EQ(intsOf(box)[16 + 4 + 11], 10);  // the second point's x, low byte
}

}  // namespace
