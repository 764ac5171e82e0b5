// Deep and wide reference hierarchies convert without growing the call stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "gds/gds_builder.h"
#include "tests/support/conversion_run.h"

namespace {

// Runs `work` on a thread with a small stack: a descent that recursed once per level of a
// deep hierarchy would overflow it.
void onSmallStack(const std::function<void()>& work) {
  constexpr std::size_t kStack = std::size_t{1} << 20;
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, kStack), 0);
  pthread_t thread;
  auto* task = const_cast<std::function<void()>*>(&work);
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* arg) -> void* {
                  (*static_cast<std::function<void()>*>(arg))();
                  return nullptr;
                },
                task),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

LayerTable metal1() {
  LayerDef def;
  def.name = "metal1";
  def.layer = 68;
  def.show = 1;
  def.height = 1000;
  def.thickness = 500;
  LayerTable table;
  table.addLayer(def);
  return table;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++count;
  return count;
}

}  // namespace

// c0 places c1, which places c2, ... down to a leaf with one box.
TEST(DeepHierarchyTest, HundredThousandLevelsConvertOnASmallStack) {
  constexpr int kLevels = 100000;
  GdsBuilder stream;
  stream.library();
  for (int level = 0; level < kLevels; ++level) {
    stream.structure("c" + std::to_string(level));
    stream.sref("c" + std::to_string(level + 1), {1000, 0}).endStructure();
  }
  stream.structure("c" + std::to_string(kLevels));
  stream.boundary(68, 0, rectangle(0, 0, 1000, 1000)).endStructure().endLibrary();

  const LayerTable layers = metal1();
  ConversionRun run;
  onSmallStack([&] { run = runConversion(stream.span(), layers); });
  ASSERT_TRUE(run.result.complete) << run.err;
  EXPECT_EQ(run.result.counts.srefCount, kLevels);
  EXPECT_EQ(occurrences(run.scene, "#declare str_"), std::size_t{kLevels + 1});
  // The leaf is declared first and the top last, just before its instance.
  EXPECT_LT(run.scene.find("#declare str_c100000 ="), run.scene.find("#declare str_c99999 ="));
  EXPECT_NE(run.scene.find("#declare str_c0 = union {\nobject{str_c1 "), std::string::npos);
  // The extent: the box moved one user unit right at each level.
  EXPECT_NE(run.scene.find("// TopRight: 100001.00, 1.00\n"), std::string::npos);
  EXPECT_TRUE(run.scene.ends_with("object { str_c0 }\n"));
}

// Each level places the next one twice: 2^60 leaf instances, one declaration per cell.
TEST(DeepHierarchyTest, SharedSubtreesAreDeclaredOnce) {
  constexpr int kLevels = 60;
  GdsBuilder stream;
  stream.library();
  for (int level = 0; level < kLevels; ++level) {
    const std::string next = "d" + std::to_string(level + 1);
    stream.structure("d" + std::to_string(level));
    stream.sref(next, {0, 0}).sref(next, {5, 0}).endStructure();
  }
  stream.structure("d" + std::to_string(kLevels));
  stream.boundary(68, 0, rectangle(0, 0, 1, 1)).endStructure().endLibrary();
  const ConversionRun run = runConversion(stream.span(), metal1());
  ASSERT_TRUE(run.result.complete) << run.err;
  EXPECT_EQ(occurrences(run.scene, "#declare str_"), std::size_t{kLevels + 1});
  EXPECT_EQ(occurrences(run.scene, "object{str_"), std::size_t{2 * kLevels});
}

TEST(DeepHierarchyTest, HundredThousandReferencesToOneStructure) {
  constexpr int kReferences = 100000;
  GdsBuilder stream;
  stream.library().structure("top");
  for (int i = 0; i < kReferences; ++i) stream.sref("leaf", {i, -i});
  stream.endStructure().structure("leaf");
  stream.boundary(68, 0, rectangle(0, 0, 10, 10)).endStructure().endLibrary();

  const LayerTable layers = metal1();
  ConversionRun run;
  onSmallStack([&] { run = runConversion(stream.span(), layers); });
  ASSERT_TRUE(run.result.complete) << run.err;
  EXPECT_EQ(occurrences(run.scene, "#declare str_leaf ="), 1u);
  EXPECT_EQ(occurrences(run.scene, "object{str_leaf "), std::size_t{kReferences});
}
