// Tests of PNG pictures read, checked and written.
#include "app/png_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

// A picture whose every sample differs from its neighbours, so that a row or channel out of
// place shows.
PngPicture pattern(std::uint32_t width, std::uint32_t height, int channels, int bitDepth) {
  PngPicture picture{width, height, channels, bitDepth, {}};
  picture.pixels.resize(picture.rowBytes() * height);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    // Neighbouring bytes differ by 7 or 8, and i / 13 keeps the sequence from repeating every 256
    // bytes: byte 12 is 84, byte 13 is 91 + 1 = 92.
    picture.pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
  }
  return picture;
}

}  // namespace

TEST(PngFileTest, WrittenPicturesReadBackAsTheyWere) {
  TempDir dir;
  struct Case {
    int channels;
    int bitDepth;
  };
  for (const Case c : {Case{3, 8}, Case{4, 8}, Case{3, 16}, Case{4, 16}, Case{1, 8}}) {
    SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.bitDepth));
    const PngPicture picture = pattern(37, 11, c.channels, c.bitDepth);
    const std::string path = dir.path("p.png");
    // writePng returns the error's text, so nullopt is success; without the file the checks below
    // would mean nothing.
    ASSERT_EQ(writePng(path, picture), std::nullopt);
    const PngRead read = readPng(path);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.picture.width, 37u);
    EXPECT_EQ(read.picture.height, 11u);
    EXPECT_EQ(read.picture.channels, c.channels);
    EXPECT_EQ(read.picture.bitDepth, c.bitDepth);
    EXPECT_EQ(read.picture.pixels, picture.pixels);
    EXPECT_EQ(wholePngProblem(path, 37, 11), std::nullopt);
  }
  PngPicture deep = pattern(2, 1, 3, 16);
  // A 16-bit sample is two bytes, the high one first. Pixel 1 of three such channels starts at
  // byte 6 and its channel 2 at byte 10: 70 << 8 | 77 = 17997.
  EXPECT_EQ(deep.sample(1, 0, 2), deep.pixels[10] << 8 | deep.pixels[11]);
}

TEST(PngFileTest, TheTopRowsOfAPictureAlone) {
  TempDir dir;
  const PngPicture picture = pattern(37, 11, 3, 8);
  const std::string path = dir.path("p.png");
  ASSERT_EQ(writePng(path, picture), std::nullopt);
  const PngRead top = readPngRows(path, 4);
  ASSERT_TRUE(top.ok()) << top.error;
  // Reading four rows still gives the full height and a buffer for the whole picture, so row
  // offsets stay the same; the rows not read are zero.
  EXPECT_EQ(top.picture.height, 11u);
  // Four rows of 37 pixels at 3 bytes are 444 bytes; the other 777 of the 1221 must be zero.
  const auto cut = static_cast<std::ptrdiff_t>(picture.rowBytes() * 4);
  EXPECT_TRUE(
      std::equal(picture.pixels.begin(), picture.pixels.begin() + cut, top.picture.pixels.begin()));
  EXPECT_EQ(std::count(top.picture.pixels.begin() + cut, top.picture.pixels.end(), 0),
            static_cast<std::ptrdiff_t>(picture.pixels.size()) - cut);
  // A count beyond the picture's 11 rows reads them all and is no error.
  EXPECT_EQ(readPngRows(path, 99).picture.pixels, picture.pixels);
  // The rows it needs are checked: a file cut before them is an error.
  const std::string whole = TempDir::read(path);
  // The signature and the header chunk take 33 bytes, so 60 bytes still hold the picture's size
  // but not the rows asked for.
  dir.write("cut.png", whole.substr(0, 60));
  EXPECT_FALSE(readPngRows(dir.path("cut.png"), 11).ok());
}

TEST(PngFileTest, WhatIsNotAWholePictureOfItsSizeIsNamed) {
  TempDir dir;
  const std::string good = dir.path("good.png");
  ASSERT_EQ(writePng(good, pattern(64, 48, 3, 8)), std::nullopt);
  const std::string bytes = TempDir::read(good);
  struct Case {
    const char* name;
    std::string contents;
    const char* problem;
  };
  // The last case keeps six bytes of the 12-byte end chunk: the rows are all there, yet readPng
  // too must refuse the file.
  const Case cases[] = {
      {"text", "Rendering done.\n", "is not a PNG picture"},
      {"empty", "", "is not a PNG picture"},
      {"the signature alone", bytes.substr(0, 8), "ends before its picture does"},
      {"cut in its data", bytes.substr(0, bytes.size() / 2), "ends before its picture does"},
      {"cut before its end", bytes.substr(0, bytes.size() - 6), "ends before its picture does"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.write("bad.png", c.contents);
    EXPECT_EQ(wholePngProblem(path, 64, 48), c.problem);
    EXPECT_EQ(readPng(path).error, c.problem);
  }
  std::string damaged = bytes;
  damaged[40] = static_cast<char>(damaged[40] ^ 0x55);  // in the picture's data: its CRC fails
  const std::string path = dir.write("damaged.png", damaged);
  // rfind from position 0 matches at the start alone, so the prefix is fixed and the detail after
  // it left open.
  EXPECT_EQ(wholePngProblem(path, 64, 48).value_or("").rfind("is damaged: ", 0), 0u);
  EXPECT_EQ(wholePngProblem(good, 64, 47), "is 64 x 48 pixels, not 64 x 47");
  EXPECT_EQ(wholePngProblem(dir.path("none.png"), 1, 1),
            "cannot be read: No such file or directory");
}

TEST(PngFileTest, AFailedWriteNamesThePathAndItsReasonAndLeavesNoFile) {
  TempDir dir;
  const std::string path = dir.path("no/such/folder/p.png");
  EXPECT_EQ(writePng(path, pattern(4, 4, 3, 8)),
            "Error: Unable to write \"" + path + "\": No such file or directory.");
  const std::string old = dir.write("old.png", "old");
  PngPicture incomplete = pattern(4, 4, 3, 8);
  // A whole 4 x 4 picture of three 8-bit channels is 48 bytes. With ten the write must fail and
  // the older file at the path keep its contents.
  incomplete.pixels.resize(10);
  EXPECT_EQ(writePng(old, incomplete),
            "Error: Unable to write \"" + old + "\": the picture is not a whole 4 x 4 picture.");
  EXPECT_EQ(TempDir::read(old), "old");
  // Only old.png may be in the folder: neither failed write may leave a partial or temporary file
  // there.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path("")))
    ++files;
  EXPECT_EQ(files, 1u);
}
