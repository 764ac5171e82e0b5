// Splitting a settings file into the pieces that its readers handle as lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

// Walks a settings file's contents line by line, the way a 1024-byte line buffer reads them:
// a line ends after its '\n', and a longer line is cut into pieces of at most 1023 bytes, each
// of which counts as a line of its own. A CR LF pair is one line end and is never cut apart.
// Each line is copied into a NUL-terminated buffer, so that formatted scans (std::sscanf) can
// run from its first character; like every C string function they see the line up to its
// first NUL byte, and so do the keyword search and the values cut by column.
class LineReader {
 public:
  // The most bytes a piece holds; one more when its last two bytes are a CR LF pair.
  static constexpr std::size_t kPieceBytes = 1023;

  explicit LineReader(std::string_view contents) : contents_(contents) {}
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Reads the next line; false at the end of the contents.
  bool next();
  // Goes back to the beginning; the line number is 0 again.
  void rewind();

  // The number of the current line, counted from 1; 0 before the first.
  std::int32_t number() const { return number_; }
  // The current line as read, up to its first NUL byte, line end included.
  std::string_view text() const { return text_; }
  // The same bytes NUL-terminated, for std::sscanf and "%s".
  const char* c_str() const { return buffer_.data(); }

  // A comment line: '#' in the first column.
  bool isComment() const { return !text_.empty() && text_.front() == '#'; }
  bool contains(std::string_view word) const { return text_.find(word) != std::string_view::npos; }
  // The position in `keywords` of the first one that the line contains; -1 when none.
  int firstKeyword(std::initializer_list<std::string_view> keywords) const;
  // The line from position `column` (counted from 0) on, without its line end, cut to at most
  // `maxLength` bytes; empty when the line is shorter.
  std::string_view valueFrom(std::size_t column,
                             std::size_t maxLength = std::string_view::npos) const;

 private:
  std::string_view contents_;
  std::size_t position_ = 0;
  std::int32_t number_ = 0;
  std::string_view text_;
  std::array<char, kPieceBytes + 2> buffer_{};
};

// `line` without the line end at its end ("\r\n" or "\n"), if it has one.
std::string_view withoutLineEnd(std::string_view line);
