// The scene sink: room in the buffer, flushing and closing.
#include "scene/scene_sink.h"

#include <cerrno>

SceneSink::SceneSink(std::FILE* file) : file_(file) {
  buffer_.resize(kFlushAt + kMaxNumberText);
}

// The result of close() is lost here, so a caller that must know of a failed write calls close()
// first.
SceneSink::~SceneSink() {
  close();
}

void SceneSink::makeRoom(std::size_t count) {
  if (file_) {
    flush();
    const std::size_t size = kFlushAt + kMaxNumberText;
    buffer_.resize(count > size ? count : size);
    return;
  }
  // In memory the room doubles: 5000 bytes asked of an empty buffer give 8192.
  std::size_t size = buffer_.size() < 4096 ? 4096 : buffer_.size() * 2;
  while (size - used_ < count) size *= 2;
  buffer_.resize(size);
}

void SceneSink::writeBlock(std::string_view text) {
  if (!file_ || text.size() < kFlushAt / 4) {
    write(text);
    return;
  }
  // Buffered text goes out first, to keep the order.
  flush();
  if (!failed_ && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) fail();
}

const std::string& SceneSink::text() const {
  buffer_.resize(used_);
  return buffer_;
}

void SceneSink::flush() {
  if (!file_ || used_ == 0) return;
  // After a failure nothing more is written, but the buffer is still emptied so writing can go on.
  if (!failed_ && std::fwrite(buffer_.data(), 1, used_, file_) != used_) fail();
  used_ = 0;
}

void SceneSink::fail() {
  // Only the first failure's errno is kept.
  if (!failed_) error_ = errno;
  failed_ = true;
}

bool SceneSink::close() {
  if (!file_) return !failed_;
  flush();
  if (std::fflush(file_) != 0 || std::ferror(file_)) fail();
  if (std::fclose(file_) != 0) fail();
  // Makes a second close(), such as the destructor's, harmless.
  file_ = nullptr;
  return !failed_;
}
