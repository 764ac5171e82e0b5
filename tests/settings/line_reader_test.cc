// Tests for splitting settings files into lines and pieces.
#include "settings/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Cuts texts into pieces with a LineReader, where a piece ends after a '\n' or when it is full at
// 1023 bytes, and each piece counts as a line. linesOf() collects the pieces of a whole text and
// checks after each next() that number() has gone up by one. The other tests call next()
// themselves, because text(), valueFrom(), firstKeyword() and isComment() all speak of the current
// piece.
std::vector<std::string> linesOf(std::string_view contents) {
  LineReader reader(contents);
  std::vector<std::string> lines;
  while (reader.next()) {
    lines.emplace_back(reader.text());
    EXPECT_EQ(reader.number(), static_cast<std::int32_t>(lines.size()));
  }
  return lines;
}

TEST(LineReaderTest, SplitsLinesAndPieces) {
  // The two lengths lie on either side of the cut. After 1022 x's a '\r' is byte 1023, and a '\n'
  // right behind it still joins the piece, making 1024 bytes; after 1023 x's the line end becomes
  // a piece of its own.
  const std::string x1022(1022, 'x');
  const std::string x1023(1023, 'x');
  struct Case {
    const char* name;
    std::string contents;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"no final newline", "a\nb", {"a\n", "b"}},
      {"blank lines", "\n\n", {"\n", "\n"}},
      {"crlf", "a\r\nb\r\n", {"a\r\n", "b\r\n"}},
      {"lone cr is no line end", "a\rb\n", {"a\rb\n"}},
      {"longest piece", x1023, {x1023}},
      {"newline after longest piece", x1023 + "\n", {x1023, "\n"}},
      {"crlf pair stays whole", x1022 + "\r\nz", {x1022 + "\r\n", "z"}},
      {"crlf after longest piece", x1023 + "\r\n", {x1023, "\r\n"}},
      {"cr at the cut without lf", x1022 + "\ry", {x1022 + "\r", "y"}},
      {"long line",
       std::string(2100, 'y') + "\n",
       {std::string(1023, 'y'), std::string(1023, 'y'), std::string(54, 'y') + "\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(linesOf(c.contents), c.lines);
  }
}

TEST(LineReaderTest, LineEndsAtFirstNulButPiecesCountEveryByte) {
  // The NUL hides the rest of its line, yet the line still ends at its '\n'.
  const std::string contents = "ab\0cd\nef\n"s + "\0"s + std::string(1500, 'q');
  LineReader reader(contents);
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(reader.text(), "ab");
  EXPECT_STREQ(reader.c_str(), "ab");
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(reader.text(), "ef\n");
  ASSERT_TRUE(reader.next());
  // The piece begins with the NUL and so shows nothing, but it still takes 1023 bytes: the NUL and
  // 1022 q's, which leaves 1500 - 1022 = 478.
  EXPECT_EQ(reader.text(), "");
  ASSERT_TRUE(reader.next());  // the 1500 bytes after the NUL make a piece of 1023 and one of 478
  EXPECT_EQ(reader.text(), std::string(478, 'q'));
  EXPECT_EQ(reader.number(), 4);
  EXPECT_FALSE(reader.next());
}

TEST(LineReaderTest, ValuesAreCutByColumnWithoutTheLineEnd) {
  struct Case {
    const char* line;
    // Counted from zero: "LayerStart: " has 12 characters, so its value starts at 12. A column at
    // or past the end of the text gives an empty value.
    std::size_t column;
    std::size_t maxLength;
    std::string value;
  };
  const Case cases[] = {
      {"LayerStart: metal1\n", 12, std::string_view::npos, "metal1"},
      {"LayerStart: metal1\r\n", 12, std::string_view::npos, "metal1"},
      {"LayerStart: metal1", 12, std::string_view::npos, "metal1"},
      {"LayerStart: metal 1 \r\n", 12, std::string_view::npos, "metal 1 "},
      {"LayerStart: m1\r", 12, std::string_view::npos, "m1\r"},
      {"LayerStart: \n", 12, std::string_view::npos, ""},
      {"LayerStart:\n", 12, std::string_view::npos, ""},
      {"LayerStart:", 12, std::string_view::npos, ""},
      {"Font: abcdef\n", 6, 3, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LineReader reader(c.line);
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.valueFrom(c.column, c.maxLength), c.value);
  }
}

TEST(LineReaderTest, FindsTheFirstKeywordOfTheListAndComments) {
  LineReader reader("Thickness: 1 Height: 2\n #Height: 3\n#Height: 3\nnothing\n");
  ASSERT_TRUE(reader.next());
  // The result is an index into the list, not a place in the line: Thickness: stands first in the
  // text, but Height: is first in the list.
  EXPECT_EQ(reader.firstKeyword({"Height:", "Thickness:"}), 0);
  EXPECT_FALSE(reader.isComment());
  ASSERT_TRUE(reader.next());
  EXPECT_FALSE(reader.isComment());
  ASSERT_TRUE(reader.next());
  EXPECT_TRUE(reader.isComment());
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(reader.firstKeyword({"Height:", "Thickness:"}), -1);
}

TEST(LineReaderTest, RewindStartsAgainFromLineOne) {
  LineReader reader("a\nb\n");
  while (reader.next()) {
  }
  // The next() that fails at the end does not count as a line.
  EXPECT_EQ(reader.number(), 2);
  reader.rewind();
  EXPECT_EQ(reader.number(), 0);
  ASSERT_TRUE(reader.next());
  EXPECT_EQ(reader.text(), "a\n");
  EXPECT_EQ(reader.number(), 1);
}

}  // namespace
