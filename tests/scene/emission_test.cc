// Tests the default form's emission: depth first, each cell once, missing structures and
// cycles, the top placed last, and the estimate of what POV-Ray holds.
#include "scene/emission.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/captured_console.h"

namespace {

class EmissionTest : public testing::Test {
 protected:
  Cell& cell(const char* name) { return library_.addCell(name); }
  void ref(Cell& from, const char* to) {
    from.addRef({.x = 1, .y = 2, .cellName = library_.internName(to)});
  }
  void array(Cell& from, const char* to) {
    from.addArray(
        {.colX = 20, .rowY = 10, .columns = 2, .rows = 1, .cellName = library_.internName(to)});
  }
  std::string emit(Cell& top) {
    estimate_ = emitCell(top, scene_, library_, std::nullopt, console_);
    return scene_.text();
  }
  // The names of the declarations in the order written.
  std::vector<std::string> declared() {
    std::vector<std::string> names;
    const std::string& text = scene_.text();
    for (std::size_t at = text.find("#declare str_"); at != std::string::npos;
         at = text.find("#declare str_", at + 1)) {
      const std::size_t start = at + 13;
      names.push_back(text.substr(start, text.find(' ', start) - start));
    }
    return names;
  }
  // The text of the declaration of `name`.
  std::string declarationOf(const std::string& name) {
    const std::string& text = scene_.text();
    const std::size_t start = text.find("#declare str_" + name + " = union {\n");
    if (start == std::string::npos) return "";
    return text.substr(start, text.find("\n}\n", start) + 3 - start);
  }

  CellLibrary library_;
  SceneSink scene_;
  CapturedConsole console_;
  SceneEstimate estimate_;
};

TEST_F(EmissionTest, DeclaresEveryCellBeforeItsFirstUse) {
  Cell& t = cell("T");
  Cell& a = cell("A");
  Cell& b = cell("B");
  cell("L");
  cell("Unused");
  ref(t, "A");
  ref(t, "B");
  ref(t, "A");
  ref(a, "L");
  array(b, "L");
  ref(b, "L");
  emit(t);
  EXPECT_EQ(declared(), (std::vector<std::string>{"L", "A", "B", "T"}));
  EXPECT_EQ(declarationOf("T"),
            "#declare str_T = union {\n"
            "object{str_A translate <1.00,2.00,0> }\n"
            "object{str_B translate <1.00,2.00,0> }\n"
            "object{str_A translate <1.00,2.00,0> }\n"
            "}\n");
  EXPECT_EQ(console_.out(), "");
  // The top placed after its declaration, last.
  EXPECT_TRUE(scene_.text().ends_with("}\nobject { str_T }\n"));
  // Held by POV-Ray, each an empty union: T twice (declared and placed); each declaration
  // once by itself and once for each copy its placements make, in every copy of the cell
  // that places it: A 1 + 2 x 2, B 1 + 2, L 1 + 5 (in A) + 3 x 3 (placed and an array of two
  // in B).
  EXPECT_EQ(estimate_.objects, 2u + 5u + 3u + 15u);
  EXPECT_EQ(estimate_.bytes, estimate_.objects * kUnionBytes);
}

TEST_F(EmissionTest, TopWithoutReferencesDeclaresOnlyItself) {
  Cell& t = cell("T");
  cell("Other");
  EXPECT_EQ(emit(t), "#declare str_T = union {\n}\nobject { str_T }\n");
}

// A missing structure does not stop the cell's later references; its instances, an array of
// it with its #declare lines, are left out, and it is named once.
TEST_F(EmissionTest, MissingStructuresArePassedOver) {
  Cell& t = cell("T");
  Cell& a = cell("A");
  cell("B");
  cell("C");
  ref(t, "A");
  ref(t, "Gone");
  ref(t, "B");
  array(t, "Gone");
  array(t, "C");
  ref(a, "Gone");
  array(a, "Lost");
  emit(t);
  EXPECT_EQ(declared(), (std::vector<std::string>{"A", "B", "C", "T"}));
  EXPECT_EQ(console_.out(),
            "Notice: Structure Gone is referenced but not defined; its instances are left out.\n"
            "Notice: Structure Lost is referenced but not defined; its instances are left out.\n");
  EXPECT_EQ(declarationOf("A"), "#declare str_A = union {\n}\n");
  const std::string text = declarationOf("T");
  EXPECT_EQ(text.find("Gone"), std::string::npos);
  EXPECT_EQ(text.rfind("#declare str_T = union {\n"
                       "object{str_A translate <1.00,2.00,0> }\n"
                       "object{str_B translate <1.00,2.00,0> }\n"
                       "#declare dx = 10.00;\n",
                       0),
            0u);
  EXPECT_EQ(std::count(text.begin(), text.end(), '#'), 1 + 12) << text;  // one array
}

TEST_F(EmissionTest, SelfReferenceIsLeftOut) {
  Cell& t = cell("T");
  ref(t, "T");
  array(t, "T");
  EXPECT_EQ(emit(t), "#declare str_T = union {\n}\nobject { str_T }\n");
}

// A cycle ends the descent; the placement of a cell still in progress is left out, so that
// every instance written names a cell declared before it.
TEST_F(EmissionTest, CyclesEndAndTheirClosingPlacementIsLeftOut) {
  Cell& a = cell("A");
  Cell& b = cell("B");
  Cell& c = cell("C");
  ref(a, "B");
  ref(b, "C");
  array(c, "A");
  ref(c, "B");
  emit(a);
  EXPECT_EQ(declared(), (std::vector<std::string>{"C", "B", "A"}));
  EXPECT_EQ(declarationOf("C"), "#declare str_C = union {\n}\n");
  EXPECT_EQ(declarationOf("B"),
            "#declare str_B = union {\nobject{str_C translate <1.00,2.00,0> }\n}\n");
  EXPECT_EQ(declarationOf("A"),
            "#declare str_A = union {\nobject{str_B translate <1.00,2.00,0> }\n}\n");
}

// A legal hierarchy of any depth: the descent keeps its own stack, not the call stack.
TEST_F(EmissionTest, DeepChainWithoutRecursion) {
  constexpr int kDepth = 200000;
  std::vector<Cell*> chain;
  for (int i = 0; i < kDepth; ++i) chain.push_back(&cell(("C" + std::to_string(i)).c_str()));
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    ref(*chain[i], ("C" + std::to_string(i + 1)).c_str());
  }
  emit(*chain[0]);
  const std::vector<std::string> names = declared();
  ASSERT_EQ(names.size(), std::size_t(kDepth));
  EXPECT_EQ(names.front(), "C199999");
  EXPECT_EQ(names[1], "C199998");
  EXPECT_EQ(names.back(), "C0");
}

TEST(Emission, InstanceLine) {
  SceneSink scene;
  writeInstance(scene, "top_1");
  EXPECT_EQ(scene.text(), "object { str_top_1 }\n");
}

}  // namespace
