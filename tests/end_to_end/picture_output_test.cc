// The files layrender-picture writes: each put in place only when whole, so that a failure
// (what POV-Ray wrote is no whole picture, a full disk, a read-only folder, a missing one)
// leaves the picture and the scene as they were, says why in the user's terms, and leaves no
// file of the run behind; and no path that the run reads is written over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/png_file.h"
#include "gds/gds_builder.h"
#include "scene/label_mesh.h"
#include "settings/scene_config.h"
#include "tests/support/shell.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

const std::string kPicture = LAYRENDER_PICTURE_BINARY;
const std::string kSky130Process = LAYRENDER_SOURCE_DIR "/examples/process/sky130.txt";

// The last line of `text`, without its line end.
std::string lastLine(const std::string& text) {
  const std::size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const std::size_t start = text.rfind('\n', end);
  const std::size_t from = start == std::string::npos ? 0 : start + 1;
  return text.substr(from, end - from + 1);
}

// The hidden files and folders in `folder`: what a run made there for itself.
std::vector<std::string> hiddenIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".")) names.push_back(name);
  }
  return names;
}

std::string layout(const TempDir& dir) {
  GdsBuilder gds;
  gds.library().structure("top");
  gds.boundary(68, 20, rectangle(0, 0, 10000, 10000));
  gds.endStructure().endLibrary();
  return dir.write("in.gds", gds.span());
}

// A whole PNG picture of `width` x `height` pixels, grey.
std::string png(const std::string& path, std::uint32_t width, std::uint32_t height) {
  PngPicture picture{width, height, 3, 8, {}};
  picture.pixels.assign(picture.rowBytes() * height, 128);
  EXPECT_EQ(writePng(path, picture), std::nullopt);
  return path;
}

// A stand-in `povray` in its own folder that runs `body` with $out the picture it is asked for
// (+O) and exits with `status`; what to put before the command so that it is found first.
std::string standIn(const TempDir& dir, const std::string& name, const std::string& body,
                    int status = 0) {
  const std::string folder = dir.path(name);
  fs::create_directories(folder);
  dir.write(name + "/povray",
            "#!/bin/sh\nfor a; do case $a in +O*) out=\"${a#+O}\";; esac; done\n" + body +
                "\nexit " + std::to_string(status) + "\n");
  fs::permissions(folder + "/povray", fs::perms::owner_all);
  return "PATH=" + folder + ":$PATH ";
}

}  // namespace

TEST(PictureOutputTest, WhatPovrayWroteReplacesThePictureOnlyWhenWholeAndOfItsSize) {
  TempDir dir;
  const std::string input = layout(dir);
  const std::string out = png(dir.path("out.png"), 5, 5);
  const std::string before = TempDir::read(out);
  const std::string small = png(dir.path("small.png"), 8, 8);
  struct Case {
    const char* name;
    std::string body;
    int status;
    std::string line;
  };
  const std::string nothing = "; nothing written.";
  const Case cases[] = {
      {"text", "echo 'Rendering done' > \"$out\"", 0,
       "Error: What POV-Ray wrote for \"" + out + "\" is not a PNG picture" + nothing},
      {"the signature alone", "printf '\\211PNG\\r\\n\\032\\n' > \"$out\"", 0,
       "Error: What POV-Ray wrote for \"" + out + "\" ends before its picture does" + nothing},
      {"a picture of another size", "cp " + small + " \"$out\"", 0,
       "Error: What POV-Ray wrote for \"" + out + "\" is 8 x 8 pixels, not 64 x 48" + nothing},
      {"no picture", "true", 0, "Error: POV-Ray wrote no picture for \"" + out + "\"" + nothing},
      {"its own reason", "echo 'Cannot write PNG data' >&2", 1,
       "Error: Unable to write \"" + out + "\" (POV-Ray: Cannot write PNG data)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Shell run = shell(standIn(dir, "bin", c.body, c.status) + kPicture + " " + input + " " +
                                out + " --pdk sky130 --size 64x48",
                            dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lastLine(run.err), c.line) << run.err;
    EXPECT_EQ(TempDir::read(out), before);
    EXPECT_TRUE(hiddenIn(dir.path("")).empty());
  }
  // A turntable's frames are each checked: one bad frame, and no frame is written.
  const Shell run = shell(standIn(dir, "frames",
                                  "for f in 1 2 3; do cp " + small +
                                      " \"${out%.png}$f.png\"; done; "
                                      "echo junk > \"${out%.png}2.png\"") +
                              kPicture + " " + input + " " + dir.path("spin.png") +
                              " --pdk sky130 --size 8x8 --turntable 3",
                          dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(lastLine(run.err), "Error: What POV-Ray wrote for \"" + dir.path("spin2.png") +
                                   "\" is not a PNG picture" + nothing)
      << run.err;
  for (const char* frame : {"spin1.png", "spin2.png", "spin3.png"}) {
    EXPECT_FALSE(fs::exists(dir.path(frame))) << frame;
  }
  EXPECT_TRUE(hiddenIn(dir.path("")).empty());
}

TEST(PictureOutputTest, AWriteThatFailsNamesTheUsersPathAndTheSystemsReason) {
  TempDir dir;
  const std::string input = layout(dir);
  const std::string missing = dir.path("no/such/folder/out.png");
  Shell run = shell(kPicture + " " + input + " " + missing + " --pdk sky130 --size 64x48", dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(lastLine(run.err),
            "Error: Unable to write \"" + missing + "\": No such file or directory.");
  run = shell(kPicture + " " + input + " " + dir.path("out.png") + " --dry-run --keep-scene " +
                  dir.path("no/such/folder/out.pov") + " --pdk sky130",
              dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(lastLine(run.err), "Error: Unable to write the scene \"" +
                                   dir.path("no/such/folder/out.pov") +
                                   "\": No such file or directory.");

  // A folder without the right to write in it; root has every right, so it runs as nobody.
  const std::string locked = dir.path("locked");
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read |
                              fs::perms::others_exec);
  const std::string asUser =
      ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  // Its process file beside the input: the checkout may lie where nobody cannot look.
  const std::string process = dir.write("sky130.txt", TempDir::read(kSky130Process));
  run =
      shell(asUser + kPicture + " " + input + " " + locked + "/out.png --process " + process, dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(lastLine(run.err),
            "Error: Unable to write \"" + locked + "/out.png\": Permission denied.");

  SmallDisk readOnly(dir.path("ro"), 1 << 20, true);
  REQUIRE_MOUNTED(readOnly);
  run = shell(kPicture + " " + input + " " + readOnly.path("out.png") + " --pdk sky130", dir);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(lastLine(run.err),
            "Error: Unable to write \"" + readOnly.path("out.png") + "\": Read-only file system.");
}

// On a full disk the old scene and the old picture stay whole.
TEST(PictureOutputTest, AFullDiskLeavesTheSceneAndThePictureAsTheyWere) {
  TempDir dir;
  const std::string input = layout(dir);
  SmallDisk disk(dir.path("disk"), 256 * 1024);
  REQUIRE_MOUNTED(disk);
  const std::string oldScene = std::string(2000, '/') + "\n";
  const std::string scene = disk.write("out.pov", oldScene);
  const std::string out = png(disk.path("out.png"), 5, 5);
  const std::string oldPicture = TempDir::read(out);
  disk.fill();
  for (const std::string& arguments : std::vector<std::string>{
           " --dry-run", " --dry-run --keep-scene " + scene, " --keep-scene " + scene, ""}) {
    SCOPED_TRACE(arguments);
    const Shell run =
        shell(kPicture + " " + input + " " + out + " --pdk sky130 --size 64x48" + arguments, dir);
    EXPECT_EQ(run.status, 1);
    const bool kept = arguments.find("--") != std::string::npos;
    EXPECT_EQ(lastLine(run.err),
              kept ? "Error: Unable to write the scene \"" + scene + "\": No space left on device."
                   : "Error: Unable to write \"" + out + "\": No space left on device.")
        << run.err;
    EXPECT_EQ(TempDir::read(scene), oldScene);
    EXPECT_EQ(TempDir::read(out), oldPicture);
    EXPECT_TRUE(hiddenIn(disk.path("")).empty());
  }
}

TEST(PictureOutputTest, NoFileTheRunReadsIsWrittenOver) {
  TempDir dir;
  const std::string input = layout(dir);
  const std::string process = dir.write("proc.txt", TempDir::read(kSky130Process));
  // A process file by a picture's name.
  const std::string stack = dir.write("stack.png", TempDir::read(kSky130Process));
  const std::string link = dir.path("link.txt");
  fs::create_symlink(process, link);
  const std::string stackLink = dir.path("stack-link.txt");
  fs::create_symlink(stack, stackLink);
  const std::optional<std::string> font = findLabelFont(SceneConfig().getFont());
  struct Case {
    std::string arguments;
    std::string line;
  };
  std::vector<Case> cases = {
      {dir.path("out.png") + " --process " + process + " --keep-scene " + process,
       "Error: The scene \"" + process + "\" is the process file; nothing written."},
      {dir.path("out.png") + " --process " + process + " --dry-run --keep-scene " + link,
       "Error: The scene \"" + link + "\" is the process file; nothing written."},
      {stack + " --process " + stackLink,
       "Error: The picture \"" + stack + "\" is the process file; nothing written."},
      {stack + " --process " + stack,
       "Error: The picture \"" + stack + "\" is the process file; nothing written."},
      {dir.path("out.png") + " --dry-run --pdk sky130 --keep-scene " + kSky130Process,
       "Error: The scene \"" + kSky130Process + "\" is the process file; nothing written."},
  };
  if (font) {
    cases.push_back({dir.path("out.png") + " --pdk sky130 --keep-scene " + *font,
                     "Error: The scene \"" + *font + "\" is the font file; nothing written."});
  }
  const std::string processText = TempDir::read(process);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Shell run = shell(kPicture + " " + input + " " + c.arguments, dir);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lastLine(run.err), c.line) << run.err;
    EXPECT_EQ(TempDir::read(process), processText);
    EXPECT_FALSE(fs::exists(dir.path("out.png")));
  }
}
