// The scene sink: buffering, number output, flushing and closing.
#include "scene/scene_sink.h"

#include <cfloat>
#include <cmath>

#include "scene/number_format.h"

SceneSink::SceneSink(std::FILE* file) : file_(file) {
  buffer_.reserve(kFlushAt + kMaxNumberText);
}

SceneSink::~SceneSink() {
  close();
}

void SceneSink::writeFixed2(double value) {
  // POV-Ray has no literal for infinity or NaN (printf's "inf" and "nan" would be undeclared
  // identifiers): a value that overflowed is written as the largest float of its sign, NaN as 0.
  if (!std::isfinite(value)) {
    value = std::isnan(value) ? 0.0 : std::copysign(double{FLT_MAX}, value);
  }
  char text[kMaxNumberText];
  char* end = formatFixed2(text, value);
  write(std::string_view(text, static_cast<std::size_t>(end - text)));
}

void SceneSink::writeInt(std::int64_t value) {
  char text[24];
  char* end = formatInt(text, value);
  write(std::string_view(text, static_cast<std::size_t>(end - text)));
}

void SceneSink::flush() {
  if (!file_ || buffer_.empty()) return;
  if (!failed_ && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
    failed_ = true;
  }
  buffer_.clear();
}

bool SceneSink::close() {
  if (!file_) return !failed_;
  flush();
  if (std::fflush(file_) != 0 || std::ferror(file_)) failed_ = true;
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}
