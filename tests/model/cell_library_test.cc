// Tests of the cell library: order, lookup by name, and extents over the hierarchy.
#include "model/cell_library.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Builds small cell hierarchies in memory and checks what the library answers about them: which
// cell a name or index gives, and which box a cell covers once the cells it places are counted.
// Cells place each other by interned name, so a reference can be made before its target exists and
// is resolved when an extent is asked for. The cycle tests register a reporter before the first
// extent query, since the walk behind that query is what calls it. Boxes are written xmin, ymin,
// xmax, ymax.
const std::string kLayer = "m";

// Five vertices for four corners: the ring is closed by repeating the first point. The layer name
// goes in by address, which holds because kLayer outlives every library built in these tests.
void addSquare(Cell& cell, float x0, float y0, float x1, float y1) {
  cell.addPrism(0, 1, 5, &kLayer);
  cell.setPrismVertex(0, x0, y0);
  cell.setPrismVertex(1, x1, y0);
  cell.setPrismVertex(2, x1, y1);
  cell.setPrismVertex(3, x0, y1);
  cell.setPrismVertex(4, x0, y0);
}

}  // namespace

TEST(CellLibraryTest, EmptyLibrary) {
  CellLibrary library;
  EXPECT_EQ(library.cellAt(0), nullptr);
  EXPECT_EQ(library.findCell("x"), nullptr);
  EXPECT_EQ(library.findCell(nullptr), nullptr);
  // The box of nothing is inverted, its minimum above its maximum, so a union with a real box
  // takes that box's bounds.
  EXPECT_EQ(library.extent(), (Box<float>{10000000, 10000000, -10000000, -10000000}));
}

TEST(CellLibraryTest, LookupIsExactAndTheFirstOfANameWins) {
  CellLibrary library;
  Cell& first = library.addCell("Top");
  Cell& second = library.addCell("Top");
  EXPECT_NE(&first, &second);
  EXPECT_EQ(library.count(), 2);
  // The reference from the first addCell is still compared after a second cell was added, so
  // adding cells must not move earlier ones.
  EXPECT_EQ(library.findCell("Top"), &first);
  EXPECT_EQ(library.findCell("top"), nullptr);
  EXPECT_EQ(library.cellAt(0), &first);
  EXPECT_EQ(library.cellAt(1), &second);
  EXPECT_EQ(library.cellAt(2), nullptr);
  // Compares pointers, not text: equal names must intern to one address.
  EXPECT_EQ(library.internName("Top"), library.internName(std::string("Top")));
}

// A name interned by a reference before its structure is read, or after, finds the first cell
// of that name; a name given by a pointer that was never interned is looked up by its text.
TEST(CellLibraryTest, InternedNamesFindTheFirstCellWhenEverItIsAdded) {
  CellLibrary library;
  const std::string* early = library.internName("leaf");
  EXPECT_EQ(library.findCell(early), nullptr);
  Cell& leaf = library.addCell("leaf");
  library.addCell("leaf");
  EXPECT_EQ(library.findCell(early), &leaf);
  const std::string* late = library.internName("top");
  EXPECT_EQ(library.findCell(late), nullptr);
  Cell& top = library.addCell("top");
  EXPECT_EQ(library.findCell(late), &top);
  // Same text at another address, so a lookup by pointer alone would miss it.
  const std::string own("leaf");
  EXPECT_EQ(library.findCell(&own), &leaf);
  library.addCell("other");
  // Index 3 because the duplicate "leaf" keeps its own place: leaf, leaf, top, other.
  EXPECT_EQ(library.findCell(library.internName("other")), library.cellAt(3));
}

TEST(CellLibraryTest, ExtentsFollowReferencesAndArrays) {
  struct Case {
    const char* name;
    std::function<void(CellLibrary&, Cell&)> build;
    Box<float> expected;
  };
  const std::vector<Case> cases = {
      {"square", [](CellLibrary&, Cell& c) { addSquare(c, 0, 0, 10, 10); }, {0, 0, 10, 10}},
      {"reference moves the child's rectangle",
       [](CellLibrary& lib, Cell& c) {
         Cell& child = lib.addCell("child");
         addSquare(child, -5, -2, 5, 2);
         // Only the offset counts: x -5..5 moved by 100 gives 95..105, y -2..2 moved by 50 gives
         // 48..52. With mag 3 applied, x would be 85..115.
         c.addRef({.x = 100,
                   .y = 50,
                   .mag = 3,
                   .cellName = lib.internName("child"),
                   .reflected = 1});  // mirroring and mag do not count
         // The rotation does not count either; the expected box stays 10 wide and 4 high like the
         // child's.
         c.setRefRotation(0, -90, 0);
       },
       {95, 48, 105, 52}},
      {"array reaches to its column and row points",
       [](CellLibrary& lib, Cell& c) {
         Cell& child = lib.addCell("child");
         addSquare(child, 0, 0, 10, 10);
         // colX and rowY are the far points themselves, not steps to be multiplied: 30 + 10 = 40
         // and 20 + 10 = 30. Taking colX as a step over 3 columns would reach 70.
         c.addArray({.colX = 30,
                     .rowY = 20,
                     .columns = 3,
                     .rows = 2,
                     .cellName = lib.internName("child")});
       },
       {0, 0, 40, 30}},
      {"only texts",
       [](CellLibrary&, Cell& c) { c.addText({.x = 5, .y = 5, .layerName = &kLayer}); },
       {0, 0, 0, 0}},
      {"missing structure",
       [](CellLibrary& lib, Cell& c) {
         // A name without a cell adds nothing, not even its own position (1, 1), so the inverted
         // starting box remains. Its bounds are 1000000, not the 10000000 of an empty library.
         c.addRef({.x = 1, .y = 1, .cellName = lib.internName("nowhere")});
       },
       {1000000, 1000000, -1000000, -1000000}},
      {"own name is ignored",
       [](CellLibrary& lib, Cell& c) {
         addSquare(c, 0, 0, 1, 1);
         // The loop below names the tested cell "top", so this places the cell in itself; if
         // counted, the box would reach 51.
         c.addRef({.x = 50, .y = 50, .cellName = lib.internName("top")});
       },
       {0, 0, 1, 1}},
      {"path centre line only",
       [](CellLibrary&, Cell& c) {
         // The half width of 5 is left out, otherwise y would run from -5 to 5.
         c.addPath({.pathType = 2,
                    .thickness = 1,
                    .vertexCount = 2,
                    .halfWidth = 5,
                    .layerName = &kLayer});
         c.setPathVertex(0, 0, 0);
         c.setPathVertex(1, 10, 0);
       },
       {0, 0, 10, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellLibrary library;
    Cell& top = library.addCell("top");
    // Some builders add child cells while holding top, which again needs references to cells to
    // stay valid.
    c.build(library, top);
    EXPECT_EQ(library.extentOf(top), c.expected);
  }
}

TEST(CellLibraryTest, LibraryExtentIsTheUnionOfAllCellsAndStable) {
  CellLibrary library;
  addSquare(library.addCell("a"), 0, 0, 10, 10);
  addSquare(library.addCell("b"), -20, 5, -10, 30);
  // Held by value, so the second call is compared with the earlier result and not with itself.
  const Box<float> first = library.extent();
  EXPECT_EQ(first, (Box<float>{-20, 0, 10, 30}));
  EXPECT_EQ(library.extent(), first);
}

TEST(CellLibraryTest, CycleEndsAndIsReportedOncePerPair) {
  CellLibrary library;
  std::vector<std::pair<std::string, std::string>> reported;
  library.setCycleReporter(
      [&](const Cell& from, const Cell& to) { reported.emplace_back(from.name(), to.name()); });
  Cell& a = library.addCell("A");
  Cell& b = library.addCell("B");
  addSquare(a, 0, 0, 1, 1);
  addSquare(b, 0, 0, 2, 2);
  a.addRef({.x = 10, .cellName = library.internName("B")});
  b.addRef({.y = 10, .cellName = library.internName("A")});
  // A second placement of A: its box reaches y = 21 through this one, but A is walked once, so its
  // reference back to B is reported once.
  b.addRef({.y = 20, .cellName = library.internName("A")});

  // From the last cell back: B's extent starts, A is entered, A's reference to B closes it.
  const Box<float> whole = library.extent();
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0], (std::pair<std::string, std::string>("A", "B")));
  // Relies on the results kept from extent() above, where A was finished inside B's walk and its
  // reference to B added nothing. A walk begun at A would instead give A the box {0, 0, 12, 2}.
  EXPECT_EQ(library.extentOf(a), (Box<float>{0, 0, 1, 1}));
  EXPECT_EQ(library.extentOf(b), (Box<float>{0, 0, 2, 21}));
  EXPECT_EQ(whole, (Box<float>{0, 0, 2, 21}));
}

// A cycle is reported as the walk meets it: a cell's own reference back up before those of the
// cells it places after it.
TEST(CellLibraryTest, CyclesAreReportedInTheOrderTheWalkMeetsThem) {
  CellLibrary library;
  std::vector<std::pair<std::string, std::string>> reported;
  library.setCycleReporter(
      [&](const Cell& from, const Cell& to) { reported.emplace_back(from.name(), to.name()); });
  Cell& top = library.addCell("T");
  Cell& r = library.addCell("R");
  Cell& p = library.addCell("P");
  addSquare(p, 0, 0, 1, 1);
  top.addRef({.cellName = library.internName("R")});
  r.addRef({.cellName = library.internName("T")});
  r.addRef({.x = 5, .cellName = library.internName("P")});
  p.addRef({.cellName = library.internName("T")});
  // P's unit square, moved by 5 through R, is all that counts. The references that close a cycle
  // add no point at the origin, or xmin would be 0.
  EXPECT_EQ(library.extentOf(top), (Box<float>{5, 0, 6, 1}));
  EXPECT_EQ(reported, (std::vector<std::pair<std::string, std::string>>{{"R", "T"}, {"P", "T"}}));
}

TEST(CellLibraryTest, DeepChainDoesNotRecurse) {
  // A chain this deep would overflow the call stack of a recursive descent.
  CellLibrary library;
  const int depth = 200000;
  for (int i = 0; i < depth; ++i) {
    Cell& cell = library.addCell("c" + std::to_string(i));
    // The last cell places nothing, which ends the chain; the others each name a cell that is
    // added only in the next round.
    if (i + 1 < depth)
      cell.addRef({.x = 1, .cellName = library.internName("c" + std::to_string(i + 1))});
  }
  addSquare(*library.cellAt(depth - 1), 0, 0, 1, 1);
  const Box<float>& top = library.extentOf(*library.cellAt(0));
  // The square's right edge at 1 is moved by 1 at each of the 199999 references, giving 200000.
  // Floats hold whole numbers of this size exactly, so plain equality works.
  EXPECT_EQ(top.xmax, static_cast<float>(depth));
  EXPECT_EQ(top.ymax, 1);
}
