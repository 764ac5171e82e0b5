// Fixed two-decimal formatting of any double without printf.
#include "scene/number_format.h"

#include <charconv>

// A value that a float holds exactly goes the integer way of the float overload. Every other
// value goes through std::to_chars, which rounds the exact binary value just as printf does.
char* formatFixed2(char* out, double value) {
  using namespace number_format_detail;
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
  if (magnitude < kIntegerPathLimit && static_cast<double>(static_cast<float>(value)) == value) {
    return writeHundredths(out, std::signbit(value), roundToInteger(magnitude * 100.0));
  }
  return std::to_chars(out, out + kMaxNumberText, value, std::chars_format::fixed, 2).ptr;
}
