// The estimate of what POV-Ray holds: objects of each declaration times the copies that the
// placements make, and the notice when that is more than the memory.
#include "scene/memory_estimate.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/support/captured_console.h"

namespace {

class MemoryEstimateTest : public testing::Test {
 protected:
  // leaf: two boundaries, a degenerate one and a text "AB"; mid: a 3 x 2 array of leaf, a
  // path of three points and a reference to a missing structure; top: mid placed twice.
  void SetUp() override {
    Cell& leaf = library_.addCell("leaf");
    for (int i = 0; i < 2; ++i) {
      Point* p = leaf.addPrism(1, 1, 5, &layer_);
      p[1] = {1, 0};
      p[2] = {1, 1};
      p[3] = {0, 1};
    }
    leaf.addPrism(1, 1, 3, &layer_);  // fewer than 4 vertices: not written
    leaf.addText({.height = 1, .layerName = &layer_});
    leaf.setTextString("AB");
    leaf.addText({.height = 1, .layerName = &layer_});  // no string: not written
    Cell& mid = library_.addCell("mid");
    mid.addArray(
        {.colX = 6, .rowY = 4, .columns = 3, .rows = 2, .cellName = library_.internName("leaf")});
    mid.addPath(
        {.height = 1, .thickness = 1, .vertexCount = 3, .halfWidth = 0.5f, .layerName = &layer_});
    mid.addRef({.cellName = library_.internName("missing")});
    Cell& top = library_.addCell("top");
    top.addRef({.cellName = library_.internName("mid")});
    top.addRef({.x = 10, .cellName = library_.internName("mid")});
    for (const char* name : {"leaf", "mid", "top"}) {
      estimate_.add(*library_.findCell(std::string_view(name)),
                    declaredObjects(*library_.findCell(std::string_view(name))));
    }
  }

  SceneEstimate total(std::uint64_t topCopies) const {
    return estimate_.total(library_, topCopies, [this](const std::string* name) {
      return library_.findCell(name) != nullptr;
    });
  }

  const std::string layer_ = "met1";
  CellLibrary library_;
  MemoryEstimate estimate_;
};

TEST_F(MemoryEstimateTest, DeclarationsTimesTheirCopies) {
  const DeclaredObjects leaf = declaredObjects(*library_.findCell(std::string_view("leaf")));
  EXPECT_EQ(leaf.unions, 1u);
  EXPECT_EQ(leaf.prisms, 2u);
  EXPECT_EQ(leaf.texts, 1u);
  EXPECT_EQ(leaf.letters, 2u);
  const DeclaredObjects mid = declaredObjects(*library_.findCell(std::string_view("mid")));
  EXPECT_EQ(mid.meshes, 1u);
  EXPECT_EQ(mid.faces, 24u);  // twelve a segment
  // Declared and placed once, the top is held twice; mid once by itself and twice in each
  // copy of the top (5); leaf once and six times in each copy of mid (31).
  const SceneEstimate both = total(2);
  EXPECT_EQ(both.objects, 2 * 1 + 5 * 2 + 31 * 4u);
  EXPECT_EQ(both.bytes, 2 * kUnionBytes + 5 * (kUnionBytes + kMeshBytes) + 24 * kFaceBytes +
                            31 * (kUnionBytes + 2 * kPrismBytes + kTextBytes + 2 * kLetterBytes));
  // Written in place, the top is held once: mid 3 times, leaf 19.
  const SceneEstimate once = total(1);
  EXPECT_EQ(once.objects, 1 + 3 * 2 + 19 * 4u);
}

TEST_F(MemoryEstimateTest, CountsStopAtTheLargest) {
  Cell& huge = library_.addCell("huge");
  huge.addArray({.colX = 1,
                 .rowY = 1,
                 .columns = 32767,
                 .rows = 32767,
                 .cellName = library_.internName("top")});
  Cell& huger = library_.addCell("huger");
  for (int i = 0; i < 4; ++i) {
    huger.addArray({.colX = 1,
                    .rowY = 1,
                    .columns = 32767,
                    .rows = 32767,
                    .cellName = library_.internName("huge")});
  }
  estimate_.add(huge, declaredObjects(huge));
  estimate_.add(huger, declaredObjects(huger));
  const SceneEstimate most = total(1);
  EXPECT_EQ(most.bytes, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(most.objects, std::numeric_limits<std::uint64_t>::max());
}

TEST(MemoryNoticeTest, OnlyWhenTheEstimateIsMoreThanTheMemory) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  const auto notice = [](const SceneEstimate& estimate, std::uint64_t memory) {
    CapturedConsole console;
    noticeMemory(console, estimate, memory);
    return console.out();
  };
  EXPECT_EQ(notice({1000, 24 * kGiB}, 24 * kGiB), "");
  EXPECT_EQ(notice({1000, 24 * kGiB + 1}, 0), "");  // the memory unknown
  EXPECT_EQ(notice({123456789, 50 * kGiB + kGiB * 3 / 5}, 24 * kGiB - kGiB / 3),
            "Notice: POV-Ray would hold 123456789 objects for this scene, about 51 GB, more "
            "than the 24 GB of memory of this machine: it would run out of memory before "
            "rendering.\n");
  EXPECT_EQ(notice({5, 5 * kGiB / 2}, kGiB * 3 / 2),
            "Notice: POV-Ray would hold 5 objects for this scene, about 2.5 GB, more than the "
            "1.5 GB of memory of this machine: it would run out of memory before rendering.\n");
  EXPECT_GT(physicalMemory(), kGiB);
}

}  // namespace
