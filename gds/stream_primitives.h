// Big-endian decoding of GDS2 values and the reader of one record's payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

inline std::uint16_t loadUint16(const std::byte* p) {
  return static_cast<std::uint16_t>((std::to_integer<unsigned>(p[0]) << 8) |
                                    std::to_integer<unsigned>(p[1]));
}

inline std::int16_t loadInt16(const std::byte* p) {
  return static_cast<std::int16_t>(loadUint16(p));
}

inline std::int32_t loadInt32(const std::byte* p) {
  return static_cast<std::int32_t>(
      (std::to_integer<std::uint32_t>(p[0]) << 24) | (std::to_integer<std::uint32_t>(p[1]) << 16) |
      (std::to_integer<std::uint32_t>(p[2]) << 8) | std::to_integer<std::uint32_t>(p[3]));
}

// The GDS2 eight-byte real at `p`: sign bit, exponent in excess 64 to base 16, and a
// seven-byte fraction taken as stored (no normalisation assumed).
double decodeReal8(const std::byte* p);

// The payload of the record in hand, read front to back. It holds the one count of unread
// payload bytes; every read lowers it and none reaches past the record.
class PayloadReader {
 public:
  explicit PayloadReader(std::span<const std::byte> payload)
      : cursor_(payload.data()), end_(payload.data() + payload.size()) {}

  std::size_t remaining() const { return static_cast<std::size_t>(end_ - cursor_); }

  // Each read takes its bytes when they are there; otherwise it takes what is left and
  // gives 0, so a short record can never move the reader past its end.
  std::int16_t readInt16() {
    if (remaining() < 2) return shortRead<std::int16_t>();
    std::int16_t value = loadInt16(cursor_);
    cursor_ += 2;
    return value;
  }
  std::int32_t readInt32() {
    if (remaining() < 4) return shortRead<std::int32_t>();
    std::int32_t value = loadInt32(cursor_);
    cursor_ += 4;
    return value;
  }
  double readReal8() {
    if (remaining() < 8) return shortRead<double>();
    double value = decodeReal8(cursor_);
    cursor_ += 8;
    return value;
  }

  // The rest of the payload as text, ending at its first NUL (the padding of an odd-length
  // string); none when the payload has nothing left.
  std::optional<std::string_view> readString();

  // Hands out the next `count` bytes (at most remaining()) for decoding in bulk.
  const std::byte* take(std::size_t count) {
    const std::byte* start = cursor_;
    cursor_ += count;
    return start;
  }

  void skipRest() { cursor_ = end_; }

 private:
  template <typename T>
  T shortRead() {
    cursor_ = end_;
    return T{0};
  }

  const std::byte* cursor_;
  const std::byte* end_;
};
