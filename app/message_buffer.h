// Messages kept in memory (a stream opened on a growing buffer) instead of printed, so that
// a program can tell the reason of a failure in its own words.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

class MessageBuffer {
 public:
  MessageBuffer() : file_(open_memstream(&data_, &size_)) {}
  ~MessageBuffer() {
    if (file_) std::fclose(file_);
    std::free(data_);
  }
  MessageBuffer(const MessageBuffer&) = delete;
  MessageBuffer& operator=(const MessageBuffer&) = delete;

  // Where the messages go: the buffer, or standard error when it could not be opened.
  std::FILE* file() const { return file_ ? file_ : stderr; }
  std::string text() {
    if (!file_) return "";
    std::fflush(file_);
    return std::string(data_, size_);
  }
  // The last line written, without its line end (a reader leaves its last one without).
  std::string lastLine() {
    const std::string all = text();
    const std::size_t end = all.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    const std::size_t newline = all.rfind('\n', end);
    const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
    return all.substr(start, end + 1 - start);
  }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};
