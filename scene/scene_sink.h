// The scene text: one large buffer, written to the scene file in big pieces.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class SceneSink {
 public:
  // Keeps the whole scene in memory (text()).
  SceneSink() = default;
  // Writes to `file` whenever the buffer fills, and at close().
  explicit SceneSink(std::FILE* file);
  SceneSink(const SceneSink&) = delete;
  SceneSink& operator=(const SceneSink&) = delete;
  ~SceneSink();

  void write(std::string_view text) {
    buffer_.append(text);
    if (file_ && buffer_.size() >= kFlushAt) flush();
  }
  void write(char c) {
    buffer_.push_back(c);
    if (file_ && buffer_.size() >= kFlushAt) flush();
  }
  // The value as printf's "%.2f" prints it.
  void writeFixed2(double value);
  // The value as printf's "%d" prints it.
  void writeInt(std::int64_t value);

  // Flushes and closes the file; false when any write failed. The in-memory form returns true.
  bool close();
  // The text written so far (in memory: all of it; with a file: what is not yet flushed).
  const std::string& text() const { return buffer_; }

 private:
  static constexpr std::size_t kFlushAt = std::size_t{1} << 20;
  void flush();

  std::string buffer_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
};
