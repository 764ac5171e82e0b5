// The input as the programs read it: a regular file whole, gzip data inflated whatever its name,
// a pipe or a device up to where its stream ends, and what is no stream said so.
#include "app/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "gds/gds_builder.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<std::byte> layout() {
  GdsBuilder stream;
  stream.library().structure("top");
  for (int i = 0; i < 3000; ++i) stream.boundary(68, 20, rectangle(i * 10, 0, i * 10 + 5, 90));
  stream.endStructure().endLibrary();
  return stream.bytes();
}

std::vector<std::byte> held(const InputFile& input) {
  return {input.bytes().begin(), input.bytes().end()};
}

}  // namespace

TEST(InputFile, ARegularFileWholeAndGzipDataInflatedWhateverItsName) {
  TempDir dir;
  const std::vector<std::byte> stream = layout();
  const std::vector<std::byte> gz = gzipCompressed(stream);
  for (const auto& [name, bytes] :
       {std::pair<const char*, const std::vector<std::byte>*>{"plain.gds", &stream},
        {"design.gds.gz", &gz},
        {"design.gds", &gz}}) {
    SCOPED_TRACE(name);
    const std::string path = dir.write(name, *bytes);
    InputFile input;
    ASSERT_TRUE(input.open(path));
    EXPECT_EQ(held(input), stream);
    EXPECT_FALSE(input.refusal());
    EXPECT_TRUE(input.isFile(path));
  }
  InputFile input;
  EXPECT_FALSE(input.open(dir.path("missing.gds")));
  EXPECT_FALSE(input.open(dir.path("")));
}

TEST(InputFile, WhatIsNoStreamIsRefusedWithItsBeginning) {
  TempDir dir;
  std::vector<std::byte> damaged = gzipCompressed(layout());
  // The first block after the ten bytes of the gzip header of a reserved type.
  damaged[10] = std::byte{0x07};
  const std::vector<std::byte> text(50, std::byte{'x'});
  struct Case {
    const char* name;
    std::string path;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"a text file", dir.write("notes.gds", "LayerStart: metal1\nLayer: 68\n"),
       "is not a GDS2 stream (it begins with \"LayerStart: metal1\\nLayer...\")"},
      {"a PNG picture", dir.write("p.gds", std::string_view("\x89PNG\r\n\x1a\n\0\0\0\r", 12)),
       "is not a GDS2 stream (it begins with the bytes 89 50 4e 47 0d 0a 1a 0a, \".PNG....\" as "
       "text)"},
      {"an empty file", dir.write("empty.gds", ""), "is not a GDS2 stream (it is empty)"},
      {"/dev/null", "/dev/null", "is not a GDS2 stream (it is empty)"},
      {"gzip data of text", dir.write("text.gz", gzipCompressed(text)),
       "is not a GDS2 stream (inflated from gzip, it begins with \"xxxxxxxxxxxxxxxxxxxxxxxx...\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputFile input;
    ASSERT_TRUE(input.open(c.path));
    ASSERT_TRUE(input.refusal());
    EXPECT_EQ(*input.refusal(), c.refusal);
  }
  InputFile input;
  ASSERT_TRUE(input.open(dir.write("damaged.gds.gz", damaged)));
  ASSERT_TRUE(input.refusal());
  EXPECT_EQ(*input.refusal(),
            "cannot be inflated: invalid block type in its gzip data, near byte 11");
}

// A device or a pipe is read only up to where its stream ends: /dev/zero stops at once, and a
// writer that goes on after ENDLIB is not waited for.
TEST(InputFile, APipeOrADeviceIsReadUpToTheEndOfItsStream) {
  TempDir dir;
  const std::vector<std::byte> stream = layout();
  const std::string plain = dir.write("plain.gds", stream);
  const std::string gz = dir.write("plain.gds.gz", gzipCompressed(stream));

  const auto started = std::chrono::steady_clock::now();
  InputFile zeros;
  ASSERT_TRUE(zeros.open("/dev/zero"));
  ASSERT_TRUE(zeros.refusal());
  EXPECT_EQ(*zeros.refusal(),
            "is not a GDS2 stream (it begins with the bytes 00 00 00 00 00 00 00 00, "
            "\"........\" as text)");
  EXPECT_LE(zeros.bytes().size(), std::size_t{1} << 20);

  for (const std::string& file : {plain, gz}) {
    SCOPED_TRACE(file);
    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Endless zeros after the stream: the reader stops at ENDLIB and the writer, cut off,
    // ends (gzip data is followed by zeros it does not hold, which end it as well).
    ASSERT_EQ(
        std::system(("{ cat " + file + "; cat /dev/zero; } > " + fifo + " 2> /dev/null &").c_str()),
        0);
    InputFile input;
    ASSERT_TRUE(input.open(fifo));
    EXPECT_EQ(held(input), stream);
    EXPECT_FALSE(input.refusal());
    EXPECT_FALSE(input.isFile(fifo));
    input.close();
    std::filesystem::remove(fifo);
  }
  // Far below what reading without bound would take.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}
