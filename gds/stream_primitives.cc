// The GDS2 eight-byte real and the string that fills the rest of a record.
#include "gds/stream_primitives.h"

#include <cmath>
#include <cstring>

double decodeReal8(const std::byte* p) {
  const unsigned first = std::to_integer<unsigned>(p[0]);
  const double sign = (first & 0x80) != 0 ? -1.0 : 1.0;
  const double exponent = static_cast<double>(first & 0x7f);
  // The fraction from its least significant byte up, one division by 256 per byte.
  double fraction = std::to_integer<unsigned>(p[7]) / 256.0;
  for (int k = 6; k >= 1; --k) {
    fraction = (fraction + std::to_integer<unsigned>(p[k])) / 256.0;
  }
  return fraction * std::pow(16.0, exponent - 64.0) * sign;
}

std::optional<std::string_view> PayloadReader::readString() {
  if (cursor_ == end_) return std::nullopt;
  const char* text = reinterpret_cast<const char*>(cursor_);
  const std::size_t size = remaining();
  const void* nul = std::memchr(text, '\0', size);
  const std::size_t length =
      nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : size;
  cursor_ = end_;
  return std::string_view(text, length);
}
