// The pieces of the benchmark's stream generator: its layers, fixed random numbers, records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "gds/record_type.h"

// The layers of the stream, written to its process file.
struct BenchLayer {
  const char* name;
  std::int32_t layer;
  std::int32_t datatype;
  float height;
  float thickness;
  float red;
  float green;
  float blue;
};

// Heights and thicknesses in database units (1 nm).
constexpr std::array<BenchLayer, 10> kBenchLayers = {{
    {"nwell", 64, 20, 0, 300, 0.6f, 0.6f, 0.3f},
    {"diff", 65, 20, 0, 150, 0.3f, 0.8f, 0.3f},
    {"poly", 66, 20, 300, 180, 0.8f, 0.2f, 0.2f},
    {"licon", 66, 44, 480, 440, 0.4f, 0.4f, 0.4f},
    {"li1", 67, 20, 920, 100, 0.6f, 0.3f, 0.8f},
    {"mcon", 67, 44, 1020, 340, 0.4f, 0.4f, 0.4f},
    {"met1", 68, 20, 1360, 360, 0.3f, 0.4f, 0.9f},
    {"via", 68, 44, 1720, 270, 0.4f, 0.4f, 0.4f},
    {"met2", 69, 20, 1990, 360, 0.9f, 0.6f, 0.2f},
    {"text", 83, -1, 2350, 0, 1.0f, 1.0f, 1.0f},  // texts carry no datatype
}};

// The drawn layers are all but the last; texts go on the last.
constexpr std::size_t kDrawnBenchLayers = kBenchLayers.size() - 1;

// A fixed generator with its own arithmetic, so that every platform writes the same bytes.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  std::int32_t below(std::int32_t n) {
    return static_cast<std::int32_t>(next() % static_cast<std::uint32_t>(n));
  }

 private:
  std::uint64_t state_;
};

class StreamWriter {
 public:
  explicit StreamWriter(std::FILE* file) : file_(file) { buffer_.reserve(kFlushAt + 70000); }
  ~StreamWriter() { flush(); }

  std::size_t written() const { return written_ + buffer_.size(); }

  void begin(RecordType type, std::uint8_t dataType, std::size_t payload) {
    put16(static_cast<std::uint16_t>(payload + 4));
    buffer_.push_back(static_cast<char>(type));
    buffer_.push_back(static_cast<char>(dataType));
  }
  void empty(RecordType type) {
    begin(type, 0, 0);
    maybeFlush();
  }
  void int16s(RecordType type, std::initializer_list<int> values) {
    begin(type, 2, 2 * values.size());
    for (int v : values) put16(static_cast<std::uint16_t>(v));
    maybeFlush();
  }
  // A bit array (STRANS, PRESENTATION): two bytes of flags.
  void bits(RecordType type, int value) {
    begin(type, 1, 2);
    put16(static_cast<std::uint16_t>(value));
    maybeFlush();
  }
  void int32(RecordType type, std::int32_t value) {
    begin(type, 3, 4);
    put32(static_cast<std::uint32_t>(value));
    maybeFlush();
  }
  void reals(RecordType type, std::initializer_list<std::uint64_t> encoded) {
    begin(type, 5, 8 * encoded.size());
    for (std::uint64_t v : encoded) {
      put32(static_cast<std::uint32_t>(v >> 32));
      put32(static_cast<std::uint32_t>(v));
    }
    maybeFlush();
  }
  void text(RecordType type, const std::string& s) {
    const std::size_t padded = s.size() + (s.size() % 2);
    begin(type, 6, padded);
    buffer_.append(s);
    if (padded != s.size()) buffer_.push_back('\0');
    maybeFlush();
  }
  // Records copied as they are, such as a structure taken whole from another stream.
  void raw(std::string_view records) {
    buffer_.append(records);
    maybeFlush();
  }
  void xy(const std::vector<std::int32_t>& coordinates) {
    begin(RecordType::Xy, 3, 4 * coordinates.size());
    for (std::int32_t c : coordinates) put32(static_cast<std::uint32_t>(c));
    maybeFlush();
  }

 private:
  static constexpr std::size_t kFlushAt = std::size_t{1} << 20;

  void put16(std::uint16_t v) {
    buffer_.push_back(static_cast<char>(v >> 8));
    buffer_.push_back(static_cast<char>(v));
  }
  void put32(std::uint32_t v) {
    put16(static_cast<std::uint16_t>(v >> 16));
    put16(static_cast<std::uint16_t>(v));
  }
  void maybeFlush() {
    if (buffer_.size() >= kFlushAt) flush();
  }
  void flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    written_ += buffer_.size();
    buffer_.clear();
  }

  std::FILE* file_;
  std::string buffer_;
  std::size_t written_ = 0;
};

// Eight-byte reals of the few values the stream holds.
constexpr std::uint64_t kReal0001 = 0x3E4189374BC6A7EFULL;  // 0.001
constexpr std::uint64_t kReal1e9 = 0x3944B82FA09B5A51ULL;   // 1e-9
constexpr std::uint64_t kAngles[] = {0, 0x425A000000000000ULL, 0x42B4000000000000ULL,
                                     0x4310E00000000000ULL};  // 0, 90, 180, 270
constexpr std::uint64_t kReal2 = 0x4120000000000000ULL;       // 2.0
