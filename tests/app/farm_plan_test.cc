// Tests of the farm's plan: bands on render blocks covering every row once, the job folder's
// description read back, the hosts file's slots, shell quoting and the progress line.
#include "app/farm_plan.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <utility>
#include <vector>

#include "app/farm.h"

namespace {

using Rows = std::vector<std::pair<int, int>>;

Rows rowsOf(const std::vector<FarmUnit>& units) {
  Rows rows;
  for (const FarmUnit& unit : units) rows.emplace_back(unit.firstRow, unit.lastRow);
  return rows;
}

TEST(FarmPlan, BandsStartOnRenderBlocks) {
  struct Case {
    int height, bands;
    Rows rows;
  };
  // Bands are made of whole blocks of 32 rows, and only the last block may be short. For example,
  // 136 rows are five blocks, the last with 8 rows; three bands take one, two and two of them,
  // which gives rows 1 to 32, 33 to 96 and 97 to 136.
  const Case cases[] = {
      {240, 4, {{1, 64}, {65, 128}, {129, 192}, {193, 240}}},
      {48, 4, {{1, 32}, {33, 48}}},  // fewer blocks than bands
      {1, 3, {{1, 1}}},
      {100, 1, {{1, 100}}},
      {200, 6, {{1, 32}, {33, 64}, {65, 96}, {97, 128}, {129, 160}, {161, 200}}},
      {136, 3, {{1, 32}, {33, 96}, {97, 136}}},
      {8192,
       8,
       {{1, 1024},
        {1025, 2048},
        {2049, 3072},
        {3073, 4096},
        {4097, 5120},
        {5121, 6144},
        {6145, 7168},
        {7169, 8192}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.height) + " rows in " + std::to_string(c.bands));
    EXPECT_EQ(rowsOf(bandUnits(c.height, c.bands)), c.rows);
  }
  // Any height and count: every row once, in order, each band on a block.
  for (int height = 1; height <= 700; height += 37) {
    for (int bands = 1; bands <= 30; bands += 7) {
      const std::vector<FarmUnit> units = bandUnits(height, bands);
      // The division rounds up to count a short last block: 38 rows are (38 + 31) / 32 = 2 blocks,
      // so asking for 8 bands gives 2. No band is ever empty.
      ASSERT_EQ(static_cast<int>(units.size()), std::min(bands, (height + 31) / 32));
      // The row at which the next band has to start. Following it from 1 to `height + 1` proves
      // that no row is skipped or rendered twice.
      int next = 1;
      for (const FarmUnit& unit : units) {
        EXPECT_EQ(unit.firstRow, next);
        EXPECT_EQ((unit.firstRow - 1) % kRenderBlock, 0);
        // POV-Ray's options for the first and last row to render; both count from 1 and include
        // the row named.
        EXPECT_EQ(unit.first, "+SR" + std::to_string(unit.firstRow));
        EXPECT_EQ(unit.last, "+ER" + std::to_string(unit.lastRow));
        next = unit.lastRow + 1;
      }
      EXPECT_EQ(next, height + 1);
    }
  }
}

TEST(FarmPlan, FramesAreNamedAsPovRayNamesThem) {
  // Twelve frames make the numbers two digits wide, so the third is "03". POV-Ray adds the number
  // to the output name itself, which is why `output` has none while `file`, the name to look for
  // afterwards, does.
  const std::vector<FarmUnit> units = frameUnits(12);
  ASSERT_EQ(units.size(), 12u);
  EXPECT_EQ(units[2].file, "frame03.png");
  EXPECT_EQ(units[2].output, "frame.png");
  EXPECT_EQ(units[2].first, "+SF3");
  EXPECT_EQ(units[2].last, "+EF3");
  EXPECT_EQ(unitName(units[2]), "frame 3");
  EXPECT_EQ(unitName(bandUnits(96, 3)[1]), "band 2 (rows 33 to 64)");
}

TEST(FarmPlan, DescriptionReadsBackAndRefusesOthers) {
  FarmJob still;
  still.width = 320;
  still.height = 240;
  still.units = bandUnits(240, 4);
  // The space in the path checks that a picture's line is read to its end and not only to the
  // first blank.
  still.pictures = {"/tmp/a picture.png"};
  FarmJob turntable;
  turntable.frames = true;
  turntable.width = 64;
  turntable.height = 48;
  turntable.units = frameUnits(3);
  turntable.pictures = {"/tmp/t1.png", "/tmp/t2.png", "/tmp/t3.png"};
  for (const FarmJob* job : {&still, &turntable}) {
    std::string error;
    const std::optional<FarmJob> read = readJobDescription(jobDescription(*job), error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->frames, job->frames);
    EXPECT_EQ(read->width, job->width);
    EXPECT_EQ(read->height, job->height);
    EXPECT_EQ(read->pictures, job->pictures);
    EXPECT_EQ(rowsOf(read->units), rowsOf(job->units));
    // The rows alone do not show whether file names and options were restored, so the tables made
    // from both jobs are compared too.
    EXPECT_EQ(unitTable(*read), unitTable(*job));
  }
  // Line numbers in the messages count from 1. A band that ends before it starts is refused at its
  // own line, while missing bands or a band past the last row are found only against the job as a
  // whole. An unknown line is an error and is not skipped.
  const std::pair<const char*, const char*> bad[] = {
      {"", "is empty"},
      {"a farm\n", "is not a layrender farm job"},
      {"layrender farm job 1\nkind bands\nsize 10\n", "gives no picture size on line 3"},
      {"layrender farm job 1\nkind bands\nsize 10 10\npicture /p.png\n",
       "is not a whole layrender farm job"},  // no band
      {"layrender farm job 1\nkind bands\nsize 10 10\npicture /p.png\nband 1 20\n",
       "is not a whole layrender farm job"},  // past the last row
      {"layrender farm job 1\nkind bands\nsize 10 10\npicture /p.png\nband 5 2\n",
       "gives no band on line 5"},
      {"layrender farm job 1\nkind frames\nrm -rf /\n", "has an unknown line 3"},
  };
  for (const auto& [text, expected] : bad) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(readJobDescription(text, error));
    EXPECT_EQ(error, expected);
  }
}

TEST(FarmPlan, HostSlotsAndShellWords) {
  std::string error;
  // A number before the slash gives the slots, and a line without one counts as 1, the lone ":"
  // included. Blank lines, comments and the carriage return after host3 add nothing, which leaves
  // 4, 8, 1 and 1.
  const auto slots =
      hostSlots("4/host1\n8/user@host2  # the big one\n\n# none\n:\nhost3\r\n", error);
  ASSERT_TRUE(slots);
  EXPECT_EQ(*slots, (std::vector<int>{4, 8, 1, 1}));
  EXPECT_FALSE(hostSlots("# nothing\n\n", error));
  EXPECT_EQ(error, "names no host");

  // Words of harmless characters stay as they are; others go between single quotes, where the
  // shell expands nothing. A single quote inside closes the quotes, is written with a backslash,
  // and opens them again. The empty word needs its quotes, or it would vanish from the command.
  const std::pair<const char*, const char*> words[] = {
      {"/usr/bin/layrender-assemble", "/usr/bin/layrender-assemble"},
      {"+A0.3", "+A0.3"},
      {"my pictures/a.png", "'my pictures/a.png'"},
      {"it's $(rm -rf ~)", "'it'\\''s $(rm -rf ~)'"},
      {"", "''"},
  };
  for (const auto& [text, quoted] : words) EXPECT_EQ(shellQuoted(text), quoted);
}

// The time left is the average per finished unit times the units still to do: 2 bands in 10 s are
// 5 s each, so the other 6 need 30 s. One frame in 100 s leaves 300 s, written as 5 min 0 s. With
// nothing finished there is no average yet, and with everything finished the estimate is dropped.
TEST(FarmPlan, ProgressLine) {
  EXPECT_EQ(farmProgressLine(0, 8, false, 3), "0 of 8 bands done, time left not known yet");
  EXPECT_EQ(farmProgressLine(2, 8, false, 10), "2 of 8 bands done, 30 s left");
  EXPECT_EQ(farmProgressLine(1, 4, true, 100), "1 of 4 frames done, 5 min 0 s left");
  EXPECT_EQ(farmProgressLine(4, 4, true, 100), "4 of 4 frames done");
}

}  // namespace
