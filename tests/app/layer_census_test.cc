// Tests of the layer census: every layer and datatype a stream draws on, in stacking order.
#include "app/layer_census.h"

#include <gtest/gtest.h>

#include <string>

#include "gds/gds_builder.h"
#include "tests/support/captured_console.h"

namespace {

// Builds small streams in memory, takes their census and compares the result as one line of text.
// Each entry reads layer/datatype:boundaries,paths,texts, in the order of census.uses, so a single
// comparison covers both the counts and the sorting. A second test checks how streams that break
// off or hold an unknown record are reported.
std::string describe(const LayerCensus& census) {
  std::string text;
  for (const LayerUse& u : census.uses) {
    text += std::to_string(u.layer) + "/" + std::to_string(u.datatype) + ":" +
            std::to_string(u.boundaries) + "," + std::to_string(u.paths) + "," +
            std::to_string(u.texts) + " ";
  }
  return text;
}

TEST(LayerCensus, CountsEveryLayerAndDatatypeInStackingOrder) {
  GdsBuilder s;
  s.library(0.01, 1e-8)
      .structure("leaf")
      .boundary(5, 2, rectangle(0, 0, 10, 10))
      .boundary(5, 0, rectangle(0, 0, 10, 10))
      .path(5, 2, 4, {{0, 0}, {10, 0}})
      .path(5, 2, 0, {{0, 0}, {10, 0}})  // without a width, still on its layer
      .label(5, {1, 1}, "a")
      .boundary(3, 1, rectangle(0, 0, 10, 10))
      .label(9, {1, 1}, "b")
      .label(9, {2, 2}, "c")
      .boundary(40000 - 65536, 3, rectangle(0, 0, 1, 1))  // layer 40000 read as a 16-bit value
      .endStructure()
      .structure("top")
      .sref("leaf", {0, 0})
      .aref("leaf", 2, 1, {0, 0}, {20, 0}, {0, 10})
      .endStructure()
      .structure("other")
      .record(RecordType::Boundary)  // no DATATYPE record
      .int16s(RecordType::Layer, {7})
      .points(rectangle(0, 0, 1, 1))
      .record(RecordType::EndEl)
      .endStructure()
      .endLibrary();
  CapturedConsole console;
  const LayerCensus census = takeLayerCensus(s.span(), console);
  EXPECT_EQ(census.end, StreamEnd::EndLib);
  // Elements count once per definition, however often "top" places "leaf": 5/2 has one boundary
  // and two paths, the one without a width included. Labels and the boundary without a DATATYPE
  // record go under datatype -1, which sorts after the real datatypes of its layer, as 5/-1 after
  // 5/2. Layer 40000 shows as 40000 - 65536 = -25536 and so comes first.
  EXPECT_EQ(describe(census),
            "-25536/3:1,0,0 3/1:1,0,0 5/0:1,0,0 5/2:1,2,0 5/-1:0,0,1 7/-1:1,0,0 9/-1:0,0,2 ");
  EXPECT_FLOAT_EQ(census.unitScale, 0.01f);
  EXPECT_DOUBLE_EQ(census.metresPerDbUnit, 1e-8);
  EXPECT_EQ(census.firstStructure, "leaf");
  // "leaf" is left out because "top" refers to it; nothing refers to the other two.
  EXPECT_EQ(census.topStructures, (std::vector<std::string>{"top", "other"}));
  // Every layer is known to the reader: no notice per element, and nothing on stderr.
  EXPECT_EQ(console.out().find("Notice"), std::string::npos) << console.out();
  EXPECT_EQ(console.err(), "");
}

TEST(LayerCensus, ReportsHowADamagedStreamEnds) {
  // The structure is closed but the library is not, so the data run out before the ENDLIB record.
  const GdsBuilder whole =
      GdsBuilder().library().structure("a").boundary(1, 0, rectangle(0, 0, 1, 1)).endStructure();
  CapturedConsole console;
  EXPECT_EQ(takeLayerCensus(whole.span(), console).end, StreamEnd::Truncated);
  GdsBuilder unknown = GdsBuilder().library();
  unknown.rawRecord(4, 0x77);
  EXPECT_EQ(takeLayerCensus(unknown.span(), console).end, StreamEnd::UnknownRecord);
  // No bytes at all count as truncated too, and the lists stay empty.
  const LayerCensus empty = takeLayerCensus({}, console);
  EXPECT_EQ(empty.end, StreamEnd::Truncated);
  EXPECT_TRUE(empty.uses.empty());
  EXPECT_TRUE(empty.topStructures.empty());
}

}  // namespace
