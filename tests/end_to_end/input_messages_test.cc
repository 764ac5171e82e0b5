// What both programs make of their input: a layout given as gzip data is read as the layout,
// and an input that is no stream, or no whole one, gets one message that names its cause and
// no file is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gds/gds_builder.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The layer and datatype, 68/20, match the shapes of layout(), so those shapes are drawn rather
// than skipped.
const char* kProcess =
    "LayerStart: metal1\nLayer: 68\nDatatype: 20\nHeight: 1376\nThickness: 360\nShow: 1\n"
    "LayerEnd\n";

// One cell of 200 boxes, each 300 wide at a pitch of 400 (the last spans x 79600 to 79900), with a
// wire above them. The size matters to the truncation test, which cuts at byte 100 and at the
// midpoint.
std::vector<std::byte> layout() {
  GdsBuilder stream;
  stream.library().structure("pin");
  for (int i = 0; i < 200; ++i) stream.boundary(68, 20, rectangle(i * 400, 0, i * 400 + 300, 900));
  stream.path(68, 20, 100, {{0, 2000}, {40000, 2000}});
  stream.int32s(RecordType::BgnExtn, {50});
  stream.label(68, {150, 100}, "A").endStructure();
  // The second placement is 5000 up, clear of the first, whose wire is centred on y = 2000.
  stream.structure("top").sref("pin", {0, 0}).sref("pin", {0, 5000}).endStructure().endLibrary();
  return stream.bytes();
}

class InputMessagesTest : public testing::Test {
 protected:
  InputMessagesTest()
      : stream_(layout()),
        process_(dir_.write("process.txt", kProcess)),
        plain_(dir_.write("design.gds", stream_)) {}

  // The process file goes last, so `arguments` can hold the input, the output and the form's flag
  // in that order.
  Shell layrender(const std::string& arguments) {
    return shell(std::string(LAYRENDER_BINARY) + " " + arguments + " -p " + process_, dir_);
  }
  // Unlike layrender(), this adds no process, so a test can run the program with and without one.
  Shell picture(const std::string& arguments) {
    return shell(std::string(LAYRENDER_PICTURE_BINARY) + " " + arguments, dir_);
  }

  // Members are initialised in the order declared here: process_ and plain_ write through dir_,
  // and plain_ also needs stream_.
  TempDir dir_;
  const std::vector<std::byte> stream_;
  const std::string process_;
  const std::string plain_;
};

}  // namespace

// The scene of gzip data, under any name or through a pipe, is the scene of the layout.
TEST_F(InputMessagesTest, GzipDataIsReadAsTheLayoutItHolds) {
  // The same bytes go under both names, so only the content can tell that the .gds one is
  // compressed.
  const std::vector<std::byte> gz = gzipCompressed(stream_);
  const std::string named = dir_.write("design.gds.gz", gz);
  const std::string misnamed = dir_.write("compressed.gds", gz);
  for (const char* form : {"", " -m", " -b"}) {
    SCOPED_TRACE(form);
    // Each form gets its own reference run, because the flag may change both the scene and the
    // messages.
    const Shell reference = layrender(plain_ + " " + dir_.path("plain.pov") + form);
    ASSERT_EQ(reference.status, 0) << reference.err;
    const std::string scene = TempDir::read(dir_.path("plain.pov"));
    // The third entry is pasted into the command line, where the inner sh takes "< file" as a
    // redirection and passes the words after it on as arguments.
    for (const std::string& input : {named, misnamed, std::string("/dev/stdin < ") + named}) {
      SCOPED_TRACE(input);
      // The shell's own redirection of standard input comes after the one that runs it.
      const Shell r = shell("sh -c '" + std::string(LAYRENDER_BINARY) + " " + input + " " +
                                dir_.path("gz.pov") + " -p " + process_ + form + "'",
                            dir_);
      EXPECT_EQ(r.status, 0) << r.err;
      // The two runs differ in input and output paths, so equal output also means that neither
      // path is printed.
      EXPECT_EQ(r.out, reference.out);
      EXPECT_EQ(r.err, reference.err);
      EXPECT_EQ(TempDir::read(dir_.path("gz.pov")), scene);
    }
  }
  // The dry run still writes the kept scene, which is what gets compared for this program.
  const Shell plain = picture(plain_ + " p.png --dry-run --process " + process_ + " --keep-scene " +
                              dir_.path("p.pov"));
  ASSERT_EQ(plain.status, 0) << plain.err;
  const Shell compressed = picture(misnamed + " p.png --dry-run --process " + process_ +
                                   " --keep-scene " + dir_.path("q.pov"));
  EXPECT_EQ(compressed.status, 0) << compressed.err;
  EXPECT_EQ(compressed.err, plain.err);
  EXPECT_EQ(TempDir::read(dir_.path("q.pov")), TempDir::read(dir_.path("p.pov")));
}

TEST_F(InputMessagesTest, WhatIsNoStreamGetsItsCauseInBothPrograms) {
  std::vector<std::byte> damaged = gzipCompressed(stream_);
  // A gzip header without optional fields takes 10 bytes, so index 10 is the first byte of deflate
  // data. 0x07 is binary 111: the low bit marks the last block, and the next two, 11, are the
  // reserved type.
  damaged[10] = std::byte{0x07};  // the first block of a reserved type
  struct Case {
    const char* name;
    std::string input;
    std::string cause;
  };
  // Printable text is quoted with its newline escaped, while binary data is shown as its first
  // eight bytes, with a dot for each unprintable one. The PNG needs its explicit length of 16,
  // since a plain C string would end at its first NUL. /dev/zero never ends, so the answer has to
  // come from the beginning alone.
  const std::vector<Case> cases = {
      {"a text file", dir_.write("notes.txt", "metal1 68/20\n"),
       "is not a GDS2 stream (it begins with \"metal1 68/20\\n\")"},
      {"a PNG picture",
       dir_.write("old.png", std::string_view("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)),
       "is not a GDS2 stream (it begins with the bytes 89 50 4e 47 0d 0a 1a 0a, \".PNG....\" as "
       "text)"},
      {"/dev/null", "/dev/null", "is not a GDS2 stream (it is empty)"},
      {"/dev/zero", "/dev/zero",
       "is not a GDS2 stream (it begins with the bytes 00 00 00 00 00 00 00 00, \"........\" as "
       "text)"},
      {"damaged gzip data", dir_.write("damaged.gds.gz", damaged),
       "cannot be inflated: invalid block type in its gzip data, near byte 11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = "Error: \"" + c.input + "\" " + c.cause + ".\n";
    const Shell scene = layrender(c.input + " " + dir_.path("out.pov"));
    EXPECT_EQ(scene.status, 1);
    EXPECT_EQ(scene.err, message);
    EXPECT_FALSE(fs::exists(dir_.path("out.pov")));
    // Even when the command names no process, the input's fault must be the one reported.
    for (const std::string& process : {std::string(), " --process " + process_}) {
      const Shell pictured = picture(c.input + " " + dir_.path("out.png") + " --dry-run" + process);
      EXPECT_EQ(pictured.status, 1);
      EXPECT_EQ(pictured.err, message);
      EXPECT_FALSE(fs::exists(dir_.path("out.png")));
    }
  }
}

// A stream cut short: layrender writes what was read, as it always has; layrender-picture,
// which keeps no scene, says where the stream ended.
TEST_F(InputMessagesTest, AStreamCutShortIsSaidToEndBeforeEndlib) {
  // The last cut drops exactly ENDLIB, a record of four bytes with no data, so everything before
  // it is whole.
  for (const std::size_t at : {std::size_t{100}, stream_.size() / 2, stream_.size() - 4}) {
    SCOPED_TRACE(at);
    const std::string cut = dir_.write("cut.gds", std::span(stream_).first(at));
    const Shell scene = layrender(cut + " " + dir_.path("out.pov"));
    EXPECT_EQ(scene.status, 1);
    // rfind from position 0 matches only at the very start, so further lines may follow the
    // warning.
    EXPECT_EQ(scene.err.rfind(
                  "Warning: The stream ended before ENDLIB; the scene holds what was read.\n", 0),
              0u);
    std::string bytes = std::to_string(at);
    // The message groups thousands: 100 stays "100", while 6500 would become "6,500".
    if (at >= 1000) bytes.insert(bytes.size() - 3, ",");
    const std::string message = "Error: \"" + cut +
                                "\" is not a whole GDS2 stream: the stream ended before ENDLIB, "
                                "at byte " +
                                bytes + ".\n";
    for (const std::string& process : {std::string(), " --process " + process_}) {
      const Shell pictured = picture(cut + " " + dir_.path("out.png") + " --dry-run" + process);
      EXPECT_EQ(pictured.status, 1);
      // Other lines may come before the error, but nothing may follow it.
      EXPECT_EQ(pictured.err.substr(pictured.err.find("Error: ")), message);
      EXPECT_EQ(pictured.err.find("the scene holds"), std::string::npos);
      EXPECT_FALSE(fs::exists(dir_.path("out.png")));
    }
  }
}
