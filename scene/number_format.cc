// Fixed two-decimal and integer formatting without printf.
#include "scene/number_format.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Writes the decimal digits of `n` (not negative) and returns the end.
char* writeDigits(char* out, std::uint64_t n) {
  char digits[20];
  char* p = digits + sizeof digits;
  do {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  const std::size_t length = static_cast<std::size_t>(digits + sizeof digits - p);
  std::memcpy(out, p, length);
  return out + length;
}

}  // namespace

// A value that a float holds exactly is formatted by integers: a float has 24 significant
// bits and 100 needs 7, so value * 100 is exact in a double and rounding it to an integer
// (ties to even, as printf does) gives printf's hundredths. Every other value goes through
// std::to_chars, which rounds the exact binary value just as printf does.
char* formatFixed2(char* out, double value) {
  if (std::isnan(value)) {
    if (std::signbit(value)) *out++ = '-';
    std::memcpy(out, "nan", 3);
    return out + 3;
  }
  if (std::isinf(value)) {
    if (value < 0) *out++ = '-';
    std::memcpy(out, "inf", 3);
    return out + 3;
  }
  const double magnitude = std::fabs(value);
  if (magnitude < 1e15 && static_cast<double>(static_cast<float>(value)) == value) {
    const auto hundredths = static_cast<std::uint64_t>(std::nearbyint(magnitude * 100.0));
    if (std::signbit(value)) *out++ = '-';
    out = writeDigits(out, hundredths / 100);
    const auto fraction = static_cast<unsigned>(hundredths % 100);
    out[0] = '.';
    out[1] = static_cast<char>('0' + fraction / 10);
    out[2] = static_cast<char>('0' + fraction % 10);
    return out + 3;
  }
  return std::to_chars(out, out + kMaxNumberText, value, std::chars_format::fixed, 2).ptr;
}

char* formatInt(char* out, std::int64_t value) {
  if (value < 0) {
    *out++ = '-';
    return writeDigits(out, std::uint64_t{0} - static_cast<std::uint64_t>(value));
  }
  return writeDigits(out, static_cast<std::uint64_t>(value));
}
