// Tests the scene sink in memory and on files, write failures included.
#include "scene/scene_sink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

TEST(SceneSink, InMemoryKeepsEverythingAndNumbersAsPrintf) {
  SceneSink scene;
  scene.write("a");
  scene.write(',');
  scene.writeFixed2(-0.004f);
  scene.write(' ');
  scene.writeFixed2(2.675f);
  scene.write(' ');
  scene.writeInt(-96);
  EXPECT_EQ(scene.text(), "a,-0.00 2.67 -96");
  EXPECT_TRUE(scene.close());
  EXPECT_EQ(scene.text(), "a,-0.00 2.67 -96");
}

// More than the buffer holds goes out in pieces; the file then holds every byte in order.
TEST(SceneSink, FileReceivesAllTextAcrossFlushes) {
  const std::string path = testing::TempDir() + "scene_sink_test.pov";
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  std::string want;
  SceneSink scene(file);
  for (int i = 0; i < 300000; ++i) {
    scene.write("line ");
    scene.writeInt(i);
    scene.write('\n');
    want += "line " + std::to_string(i) + "\n";
  }
  ASSERT_GT(want.size(), std::size_t{3} << 20);
  EXPECT_TRUE(scene.close());

  const std::string got = TempDir::read(path);
  std::remove(path.c_str());
  EXPECT_EQ(got, want);
}

TEST(SceneSink, WriteFailureIsReportedByClose) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full";
  SceneSink scene(full);
  scene.write("#declare str_A = union {\n}\n");
  EXPECT_FALSE(scene.close());
}

TEST(SceneSink, FailureBeforeCloseIsKept) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full";
  SceneSink scene(full);
  const std::string piece(4096, 'x');
  for (int i = 0; i < 600; ++i) scene.write(piece);  // several flushes, each failing
  EXPECT_FALSE(scene.close());
}

}  // namespace
