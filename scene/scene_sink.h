// The scene text: one large buffer, written to the scene file in big pieces.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "scene/number_format.h"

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
    std::memcpy(reserve(text.size()), text.data(), text.size());
    used_ += text.size();
  }
  void write(char c) {
    *reserve(1) = c;
    ++used_;
  }
  // The value as formatSceneFixed2 gives it.
  void writeFixed2(double value) { commit(formatSceneFixed2(reserve(kMaxNumberText), value)); }
  void writeFixed2(float value) { commit(formatSceneFixed2(reserve(kMaxFloatText), value)); }
  // The value as printf's "%d" prints it.
  void writeInt(std::int64_t value) { commit(formatInt(reserve(24), value)); }
  // The value as formatShortest gives it.
  void writeShortest(float value) { commit(formatShortest(reserve(kMaxShortestText), value)); }
  void writeShortest(double value) { commit(formatShortest(reserve(kMaxShortestText), value)); }
  // A large piece of text; with a file, it goes out in one write without a copy.
  void writeBlock(std::string_view text);

  // Room for `count` more bytes at the result, to be followed by commit(end of what was put).
  char* reserve(std::size_t count) {
    if (buffer_.size() - used_ < count) makeRoom(count);
    return buffer_.data() + used_;
  }
  void commit(char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

  // Flushes and closes the file; false when any write failed. The in-memory form returns true.
  bool close();
  // The system's error number of the first write that failed (0 when none did, or it said none).
  int error() const { return error_; }
  // The text written so far (in memory: all of it; with a file: what is not yet flushed).
  const std::string& text() const;
  // The text held, without trimming the room after it.
  std::string_view view() const { return {buffer_.data(), used_}; }
  // Forgets the text held (in memory), keeping the room for the next.
  void clear() { used_ = 0; }

 private:
  static constexpr std::size_t kFlushAt = std::size_t{1} << 20;
  void makeRoom(std::size_t count);
  void flush();
  void fail();

  // Only the first used_ bytes are text; the rest is room. text() trims it to the text.
  mutable std::string buffer_;
  std::size_t used_ = 0;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  int error_ = 0;
};
