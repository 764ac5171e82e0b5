// Tests of the bottom-up walk: the order it finishes structures in and tells placements.
#include "model/bottom_up.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// T places A and B; A places B, a missing structure and T (a cycle); B places itself.
struct Hierarchy {
  CellLibrary library;
  Cell* top = nullptr;
  Hierarchy() {
    top = &library.addCell("T");
    Cell& a = library.addCell("A");
    Cell& b = library.addCell("B");
    top->addRef({.cellName = library.internName("A")});
    top->addArray({.columns = 1, .rows = 1, .cellName = library.internName("B")});
    a.addRef({.cellName = library.internName("B")});
    a.addRef({.cellName = library.internName("missing")});
    a.addArray({.columns = 1, .rows = 1, .cellName = library.internName("T")});
    b.addRef({.cellName = library.internName("B")});
  }
};

TEST(BottomUpTest, EachStructureOnceAfterThoseItPlaces) {
  Hierarchy h;
  std::unordered_set<const Cell*> done;
  std::vector<std::string> events;
  walkBottomUp(
      *h.top, h.library, [&](const Cell& cell) { return done.contains(&cell); },
      [&](const Cell& cell, const std::string* name, const Cell* child, bool closesCycle) {
        events.push_back(cell.name() + ">" + *name + (child ? "" : " none") +
                         (closesCycle ? " cycle" : ""));
      },
      [&](const Cell& cell) {
        events.push_back("finish " + cell.name());
        done.insert(&cell);
      });
  EXPECT_EQ(events,
            (std::vector<std::string>{"T>A", "A>B", "B>B none", "finish B", "A>missing none",
                                      "A>T cycle", "finish A", "T>B", "finish T"}));
  // A structure finished already is not entered again.
  events.clear();
  walkBottomUp(
      *h.top, h.library, [&](const Cell& cell) { return done.contains(&cell); },
      [&](const Cell&, const std::string*, const Cell*, bool) { events.push_back("pass"); },
      [&](const Cell&) { events.push_back("finish"); });
  EXPECT_TRUE(events.empty());
}

TEST(BottomUpTest, ResultsOfThePlacedStructures) {
  Hierarchy h;
  // Each structure's count of structures below it, itself included; a cycle adds nothing.
  std::unordered_map<const Cell*, int> results;
  const auto count = [](const Cell& cell, const auto& placed) {
    int n = 1;
    for (const CellRef& ref : cell.refs()) {
      if (const int* child = placed(ref.cellName)) n += *child;
    }
    for (const CellArray& array : cell.arrays()) {
      if (const int* child = placed(array.cellName)) n += *child;
    }
    return n;
  };
  EXPECT_EQ(bottomUp(*h.top, h.library, results, count), 4);  // T + (A + B) + B
  EXPECT_EQ(results.size(), 3u);
  EXPECT_EQ(results.at(h.library.findCell("A")), 2);
  // Made once: a later walk from A uses what the first made.
  EXPECT_EQ(bottomUp(*h.library.findCell("A"), h.library, results,
                     [](const Cell&, const auto&) { return -1; }),
            2);
}

TEST(BottomUpTest, DeepHierarchiesDoNotRecurse) {
  CellLibrary library;
  const int depth = 200000;
  for (int i = 0; i < depth; ++i) {
    Cell& cell = library.addCell("c" + std::to_string(i));
    if (i + 1 < depth) cell.addRef({.cellName = library.internName("c" + std::to_string(i + 1))});
  }
  const int below =
      bottomUp<int>(*library.cellAt(0), library, [](const Cell& cell, const auto& placed) {
        const int* child = cell.refs().empty() ? nullptr : placed(cell.refs()[0].cellName);
        return 1 + (child ? *child : 0);
      });
  EXPECT_EQ(below, depth);
}

}  // namespace
