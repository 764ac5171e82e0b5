// Tests of what the picture may be written over, and of the names of frames and parts.
#include "app/picture_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

// Checks the guards asked before a picture or scene is written: each returns the whole error line,
// or nullopt when the path may be used. Pictures may replace only PNG files, scenes more kinds,
// and neither may replace the layout or another GDS2 stream. The names of frames, parts and scenes
// are derived from the picture's path by text alone.
TEST(PictureFilesTest, OnlyANewFileOrAPngPictureMayBeWrittenOver) {
  TempDir dir;
  const std::string input = dir.write("in.gds", std::string("\0\6\0\2\0\3", 6));
  const std::string other = dir.write("other.gds", std::string("\0\6\0\2\0\3", 6));
  // Content decides, not the name: the PNG signature at the start is enough, whatever follows it.
  const std::string png = dir.write("old.png", "\x89PNG\r\n\x1a\nrest");
  const std::string text = dir.write("notes.txt", "my notes\n");
  EXPECT_EQ(pictureRefusal(dir.path("new.png"), input), std::nullopt);
  EXPECT_EQ(pictureRefusal(png, input), std::nullopt);
  EXPECT_EQ(pictureRefusal(input, input),
            "Error: The picture \"" + input + "\" is the layout itself; nothing written.");
  // The same file by another name.
  EXPECT_EQ(
      pictureRefusal(dir.path("./in.gds"), input),
      "Error: The picture \"" + dir.path("./in.gds") + "\" is the layout itself; nothing written.");
  EXPECT_EQ(pictureRefusal(other, input),
            "Error: \"" + other + "\" is a GDS2 stream; the picture is not written over it.");
  EXPECT_EQ(pictureRefusal(text, input),
            "Error: \"" + text +
                "\" exists and is not a PNG picture; the picture is not written over it.");
  EXPECT_EQ(pictureRefusal(dir.path(""), input),
            "Error: \"" + dir.path("") + "\" is a folder; give the picture's file name.");

  EXPECT_EQ(sceneRefusal(text, input), std::nullopt);  // a scene may replace any other file
  EXPECT_EQ(sceneRefusal(other, input),
            "Error: \"" + other + "\" is a GDS2 stream; the scene is not written over it.");
  EXPECT_EQ(sceneRefusal(input, input),
            "Error: The scene \"" + input + "\" is the layout itself; nothing written.");
}

TEST(PictureFilesTest, FrameAndPartNames) {
  // The number is padded to the digits of the frame count: 12 has two, so 3 becomes 03, while of 9
  // frames the seventh is plain 7. Names thus sort in frame order.
  EXPECT_EQ(framePath("out/spin.png", 3, 12), "out/spin03.png");
  EXPECT_EQ(framePath("spin.png", 12, 12), "spin12.png");
  EXPECT_EQ(framePath("spin.png", 7, 9), "spin7.png");
  // Without an extension the number goes at the end.
  EXPECT_EQ(framePath("spin", 1, 100), "spin001");
  const std::string pid = std::to_string(static_cast<long>(getpid()));
  // A part lies in the picture's own folder under a name with a leading dot. The process id keeps
  // two runs on one machine from sharing a part.
  EXPECT_EQ(partPath("out/a.png", ".pov"), "out/.a.png.part" + pid + ".pov");
  // POV-Ray numbers the frames of a part the same way.
  EXPECT_EQ(framePath(partPath("a.png", ".png"), 2, 10), ".a.png.part" + pid + "02.png");
  EXPECT_EQ(scenePathBeside("out/a.png"), "out/a.pov");
}

TEST(PictureFilesTest, NoFileTheRunReadsIsWrittenOverByAnyOfItsNames) {
  TempDir dir;
  const std::string process = dir.write("proc.txt", "LayerStart: m1\nLayerEnd\n");
  const std::string font = dir.write("font.ttf", "font");
  const std::vector<ReadFile> reads = {{process, "process file"}, {font, "font file"}};
  const std::string link = dir.path("link.txt");
  std::filesystem::create_symlink(process, link);
  const std::string hard = dir.path("hard.ttf");
  // A hard link has no target to follow, so resolving paths would not reveal it; the files
  // themselves must be compared.
  std::filesystem::create_hard_link(font, hard);
  EXPECT_EQ(readFileRefusal(process, "scene", reads),
            "Error: The scene \"" + process + "\" is the process file; nothing written.");
  EXPECT_EQ(readFileRefusal(link, "scene", reads),
            "Error: The scene \"" + link + "\" is the process file; nothing written.");
  EXPECT_EQ(readFileRefusal(hard, "picture", reads),
            "Error: The picture \"" + hard + "\" is the font file; nothing written.");
  // A path where nothing exists yet cannot be one of the files read.
  EXPECT_EQ(readFileRefusal(dir.path("new.pov"), "scene", reads), std::nullopt);
  EXPECT_EQ(readFileRefusal(dir.write("other.txt", "x"), "scene", reads), std::nullopt);
}
