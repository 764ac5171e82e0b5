// Tests of the farm's assembling step on pictures made here: each band's own rows taken, the
// frames moved into place, and a missing or damaged unit named with nothing written.
#include "app/farm_assembly.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/png_file.h"
#include "tests/support/temp_dir.h"

namespace {

// A picture as POV-Ray writes a band: full size, the band's rows in its colour, the rest black.
PngPicture bandPicture(int width, int height, const FarmUnit& band, std::uint8_t colour) {
  PngPicture picture;
  picture.width = static_cast<std::uint32_t>(width);
  picture.height = static_cast<std::uint32_t>(height);
  picture.pixels.assign(picture.rowBytes() * picture.height, 0);
  // A unit's rows count from 1 and include the last, while the picture's rows count from 0: a band
  // of rows 33 to 64 fills indices 32 to 63.
  for (int row = band.firstRow - 1; row < band.lastRow; ++row) {
    auto pixels = picture.row(static_cast<std::uint32_t>(row));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      // The three samples of a pixel get different values, such as 40, 41 and 42, so a mix-up of
      // channels or a shift by one byte changes what the tests read.
      pixels[i] = static_cast<std::uint8_t>(colour + i % 3);
    }
  }
  return picture;
}

// Writes the units' files into `dir` as well as describing them. The 70 rows give bands of 1 to
// 32, 33 to 64 and 65 to 70, in colours 40, 80 and 120. `writePng` returns an error or nothing, so
// false means that the file was written.
FarmJob stillJob(const TempDir& dir) {
  FarmJob job;
  job.width = 5;
  job.height = 70;
  job.units = bandUnits(job.height, 3);
  job.pictures = {dir.path("still.png")};
  for (const FarmUnit& unit : job.units) {
    const auto colour = static_cast<std::uint8_t>(40 * unit.number);
    EXPECT_FALSE(writePng(dir.path(unit.file), bandPicture(5, 70, unit, colour)));
  }
  return job;
}

TEST(FarmAssembly, BandsTakeTheirOwnRows) {
  const TempDir dir;
  const FarmJob job = stillJob(dir);
  ASSERT_EQ(job.units.size(), 3u);
  ASSERT_FALSE(assembleFarmJob(dir.path(""), job));
  const PngRead whole = readPng(dir.path("still.png"));
  ASSERT_TRUE(whole.ok()) << whole.error;
  ASSERT_EQ(whole.picture.height, 70u);
  for (const FarmUnit& unit : job.units) {
    for (int row = unit.firstRow - 1; row < unit.lastRow; ++row) {
      SCOPED_TRACE(row);
      // Reads the last column's second sample: 41, 81 or 121 by band. Each band's file is black
      // outside its own rows, so a row taken from the wrong file would read 0.
      EXPECT_EQ(whole.picture.sample(4, static_cast<std::uint32_t>(row), 1), 40 * unit.number + 1);
    }
  }
}

TEST(FarmAssembly, MissingOrDamagedBandsAreNamedAndNothingIsWritten) {
  const TempDir dir;
  const FarmJob job = stillJob(dir);
  std::filesystem::remove(dir.path("band-2.png"));
  // The file begins with the PNG signature but holds no picture after it, so a look at the first
  // bytes alone would not find the damage.
  dir.write("band-3.png", "\x89PNG\r\n\x1a\n but not");
  // Stands for an older result at the target path, which must survive a failed assembly unchanged.
  dir.write("still.png", "the picture of an earlier run");
  const std::optional<std::string> error = assembleFarmJob(dir.path(""), job);
  ASSERT_TRUE(error);
  // Only the start of the message is compared: both bad units must appear in one message, in
  // order, while the wording of what is wrong with band 3 is left open.
  EXPECT_EQ(error->rfind("Error: The farm's band 2 (rows 33 to 64) is missing and band 3 (rows "
                         "65 to 70) ",
                         0),
            0u)
      << *error;
  EXPECT_NE(error->find("; nothing written at " + dir.path("still.png") + "."), std::string::npos);
  EXPECT_EQ(TempDir::read(dir.path("still.png")), "the picture of an earlier run");

  // A band of another size is no band of this picture.
  EXPECT_FALSE(writePng(dir.path("band-2.png"), bandPicture(5, 71, job.units[1], 1)));
  // Band 3 is made good again, so that the size of band 2 is the only thing left to refuse.
  EXPECT_FALSE(writePng(dir.path("band-3.png"), bandPicture(5, 70, job.units[2], 1)));
  const std::optional<std::string> size = assembleFarmJob(dir.path(""), job);
  ASSERT_TRUE(size);
  EXPECT_NE(size->find("band 2 (rows 33 to 64) is 5 x 71 pixels, not 5 x 70"), std::string::npos)
      << *size;
}

TEST(FarmAssembly, FramesAllOrNone) {
  const TempDir dir;
  std::filesystem::create_directories(dir.path("job"));
  FarmJob job;
  job.frames = true;
  job.width = 4;
  job.height = 3;
  job.units = frameUnits(3);
  for (int f = 1; f <= 3; ++f)
    job.pictures.push_back(dir.path("spin" + std::to_string(f) + ".png"));
  // A unit that spans all three rows, so that `bandPicture` colours the whole frame instead of a
  // band.
  FarmUnit whole;
  whole.firstRow = 1;
  whole.lastRow = 3;
  for (const FarmUnit& unit : job.units) {
    // Frame 2 is left out at first; frames 1 and 3 are there and good.
    if (unit.number == 2) continue;
    EXPECT_FALSE(writePng(dir.path("job/" + unit.file),
                          bandPicture(4, 3, whole, static_cast<std::uint8_t>(unit.number))));
  }
  const std::optional<std::string> missing = assembleFarmJob(dir.path("job"), job);
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, "Error: The farm's frame 2 is missing; nothing written at " +
                          job.pictures[0] + " to " + job.pictures[2] + ".");
  // Frames 1 and 3 could have been moved, but one missing frame holds back all of them.
  for (const std::string& picture : job.pictures) EXPECT_FALSE(std::filesystem::exists(picture));

  EXPECT_FALSE(writePng(dir.path("job/frame2.png"), bandPicture(4, 3, whole, 2)));
  // The same folder now assembles with only frame 2 added, so the failed attempt must have left
  // frames 1 and 3 where they were.
  ASSERT_FALSE(assembleFarmJob(dir.path("job"), job));
  for (int f = 1; f <= 3; ++f) {
    const PngRead frame = readPng(job.pictures[static_cast<std::size_t>(f - 1)]);
    ASSERT_TRUE(frame.ok()) << frame.error;
    // The first sample of a frame is its colour, which is its number, so frames moved to each
    // other's places would be noticed.
    EXPECT_EQ(frame.picture.sample(0, 0, 0), f);
  }
}

TEST(FarmAssembly, FolderWithoutAJob) {
  const TempDir dir;
  const std::optional<std::string> none = assembleFarmFolder(dir.path(""));
  ASSERT_TRUE(none);
  // The text after the colon is the reason for the failed read and is not compared. With the file
  // present but holding something else, the message is compared whole.
  EXPECT_EQ(none->rfind("Error: Unable to read \"" + dir.path("") + "/farm.txt\": ", 0), 0u);
  dir.write("farm.txt", "GIF89a");
  EXPECT_EQ(assembleFarmFolder(dir.path("")),
            "Error: \"" + dir.path("") + "/farm.txt\" is not a layrender farm job.");
}

}  // namespace
