// What an input is by its first bytes, and where a stream read in pieces ends.
#include "gds/stream_start.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gds/gds_builder.h"

namespace {

std::vector<std::byte> bytesOf(std::string_view text) {
  const auto* p = reinterpret_cast<const std::byte*>(text.data());
  return {p, p + text.size()};
}

GdsBuilder cell() {
  GdsBuilder stream;
  stream.library().structure("a").boundary(1, 0, rectangle(0, 0, 10, 10)).endStructure();
  return stream;
}

}  // namespace

TEST(StreamStart, WhatTheFirstBytesAre) {
  GdsBuilder stream = cell();
  stream.endLibrary();
  EXPECT_TRUE(startsWithHeader(stream.span()));
  EXPECT_FALSE(isGzip(stream.span()));
  EXPECT_TRUE(isGzip(gzipCompressed(stream.span())));
  EXPECT_FALSE(startsWithHeader(gzipCompressed(stream.span())));
  // A HEADER record too short for its version, another first record, too few bytes.
  EXPECT_FALSE(startsWithHeader(GdsBuilder().rawRecord(4, 0).span()));
  EXPECT_FALSE(startsWithHeader(GdsBuilder().int16s(RecordType::BgnLib, {1}).span()));
  EXPECT_FALSE(startsWithHeader(std::span(stream.span()).first(3)));
  EXPECT_FALSE(isGzip(bytesOf("\x1f")));
}

TEST(StreamStart, TheBeginningAsAMessageShowsIt) {
  struct Case {
    const char* name;
    std::vector<std::byte> bytes;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, "it is empty"},
      {"short text", bytesOf("LayerStart: m1\n"), "it begins with \"LayerStart: m1\\n\""},
      {"long text, quotes and tabs", bytesOf("say \"hi\"\tto C:\\dir and more and more"),
       "it begins with \"say \\\"hi\\\"\\tto C:\\\\dir and m...\""},
      {"a PNG picture", bytesOf("\x89PNG\r\n\x1a\n\0\0\0\rIHDR"),
       "it begins with the bytes 89 50 4e 47 0d 0a 1a 0a, \".PNG....\" as text"},
      {"zeros", std::vector<std::byte>(3), "it begins with the bytes 00 00 00, \"...\" as text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(describeStart(c.bytes), c.shown);
  }
}

// The framing ends where the walk ends, whether the bytes come whole or a few at a time.
TEST(StreamStart, FramingEndsAfterEndlibOrAtTheFirstRecordTheWalkStopsAt) {
  const std::vector<std::byte> junk(100, std::byte{0x55});
  struct Case {
    const char* name;
    GdsBuilder stream;
    bool found;        // an end is found before the bytes run out
    std::size_t kept;  // bytes of `stream` before the end (the junk after is not read)
  };
  GdsBuilder whole = cell();
  whole.endLibrary();
  GdsBuilder zeroLength = cell();
  const std::size_t beforeZero = zeroLength.size();
  zeroLength.rawRecord(0, 0);
  GdsBuilder unknown = cell();
  const std::size_t beforeUnknown = unknown.size();
  unknown.rawRecord(4, 100);
  GdsBuilder shortLayer = cell();
  const std::size_t beforeShort = shortLayer.size();
  shortLayer.rawRecord(5, static_cast<std::uint8_t>(RecordType::Layer), junk);
  GdsBuilder cut = cell();
  std::vector<Case> cases = {
      {"whole", whole, true, whole.size()},
      {"a zero length", zeroLength, true, beforeZero + 4},
      {"an unknown type", unknown, true, beforeUnknown + 4},
      {"a LAYER too short", shortLayer, true, beforeShort + 4},
      {"cut before ENDLIB", cut, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::byte> bytes(c.stream.bytes());
    if (c.found) bytes.insert(bytes.end(), junk.begin(), junk.end());
    for (const std::size_t piece : {bytes.size(), std::size_t{1}, std::size_t{7}}) {
      SCOPED_TRACE(piece);
      RecordFraming framing;
      bool found = false;
      std::size_t given = 0;
      while (!found && given < bytes.size()) {
        given = std::min(bytes.size(), given + piece);
        found = framing.scan(std::span(bytes).first(given));
      }
      EXPECT_EQ(found, c.found);
      if (c.found) {
        EXPECT_EQ(framing.end(), c.kept);
      }
    }
  }
}
