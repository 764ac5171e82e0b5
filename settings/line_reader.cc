// Splitting a settings file into lines and pieces of lines.
#include "settings/line_reader.h"

#include <algorithm>
#include <cstring>

// Serves a settings text piece by piece through one buffer: next() copies a piece in and points
// text_ at it, and the keyword search and the cut by column then work on text_. Views handed out
// therefore hold only until the following next() or rewind(). position_ moves on by the whole
// piece, including bytes after a NUL that text_ leaves out.
bool LineReader::next() {
  if (position_ >= contents_.size()) return false;
  const char* start = contents_.data() + position_;
  const std::size_t left = contents_.size() - position_;
  std::size_t length = std::min(left, kPieceBytes);
  if (const void* newline = std::memchr(start, '\n', length)) {
    length = static_cast<std::size_t>(static_cast<const char*>(newline) - start) + 1;
  } else if (length == kPieceBytes && left > length && start[length - 1] == '\r' &&
             start[length] == '\n') {
    ++length;  // the LF of a CR LF pair stays with its CR
  }
  std::memcpy(buffer_.data(), start, length);
  // The longest piece, 1023 bytes plus the LF of a split pair, puts this NUL at index 1024, the
  // last of the buffer.
  buffer_[length] = '\0';
  const void* nul = std::memchr(buffer_.data(), '\0', length);
  text_ = std::string_view(
      buffer_.data(),
      nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - buffer_.data()) : length);
  position_ += length;
  ++number_;
  return true;
}

void LineReader::rewind() {
  position_ = 0;
  number_ = 0;
  text_ = {};
  buffer_[0] = '\0';
}

int LineReader::firstKeyword(std::initializer_list<std::string_view> keywords) const {
  int index = 0;
  for (std::string_view keyword : keywords) {
    if (contains(keyword)) return index;
    ++index;
  }
  return -1;
}

std::string_view LineReader::valueFrom(std::size_t column, std::size_t maxLength) const {
  std::string_view value = withoutLineEnd(text_);
  // substr() throws for a column past the end, so short lines are answered here.
  if (value.size() <= column) return {};
  return value.substr(column, maxLength);
}

std::string_view withoutLineEnd(std::string_view line) {
  if (line.ends_with("\r\n")) return line.substr(0, line.size() - 2);
  if (line.ends_with('\n')) return line.substr(0, line.size() - 1);
  return line;
}
