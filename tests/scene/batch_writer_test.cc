// Tests that batches formatted on worker threads reach the scene whole and in order.
#include "scene/batch_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

// Item i as text of a length that varies with i, so that batches differ in size.
void formatItems(SceneSink& out, std::size_t first, std::size_t last) {
  for (std::size_t i = first; i < last; ++i) {
    out.write('<');
    out.writeInt(static_cast<std::int64_t>(i));
    out.write(std::string(i % 37, 'x'));
    out.write(">\n");
  }
}

std::string serial(std::size_t count) {
  SceneSink scene;
  formatItems(scene, 0, count);
  return scene.text();
}

TEST(BatchWriter, OutputMatchesOneSerialPassForEveryShapeOfRun) {
  struct Case {
    std::size_t count;
    std::size_t batch;
    unsigned workers;
  };
  const Case cases[] = {{0, 16, 4},     {1, 16, 4},      {16, 16, 4},  {17, 16, 4},
                        {1000, 1, 3},   {1000, 7, 2},    {1000, 7, 8}, {50000, 64, 8},
                        {50000, 64, 1}, {4096, 4096, 8}, {5, 0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.count << " items, batch " << c.batch << ", " << c.workers << " workers");
    SceneSink scene;
    scene.write("head\n");
    writeInBatches(scene, c.count, c.batch, formatItems, c.workers);
    scene.write("tail\n");
    EXPECT_EQ(scene.text(), "head\n" + serial(c.count) + "tail\n");
  }
}

// Batches large enough to go to the file in one write each, between buffered text.
TEST(BatchWriter, FileReceivesBatchesInOrderBetweenBufferedText) {
  const std::string path = testing::TempDir() + "batch_writer_test.pov";
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  constexpr std::size_t kCount = 200000;
  {
    SceneSink scene(file);
    scene.write("head\n");
    writeInBatches(scene, kCount, 20000, formatItems, 4);
    scene.write("tail\n");
    ASSERT_TRUE(scene.close());
  }
  const std::string got = TempDir::read(path);
  std::remove(path.c_str());
  EXPECT_EQ(got, "head\n" + serial(kCount) + "tail\n");
}

TEST(BatchWriter, WorkerOutOfMemoryReachesTheCaller) {
  SceneSink scene;
  const BatchFormatter failing = [](SceneSink& out, std::size_t first, std::size_t last) {
    if (first >= 300) throw std::bad_alloc();
    formatItems(out, first, last);
  };
  EXPECT_THROW(writeInBatches(scene, 1000, 10, failing, 4), std::bad_alloc);
}

}  // namespace
