// Fixed two-decimal formatting of any double without printf.
#include "scene/number_format.h"

#include <algorithm>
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

char* shiftPoint(char* begin, char* end, int shift) {
  if (shift <= 0) return end;
  char* const digits = begin < end && *begin == '-' ? begin + 1 : begin;
  // The digits alone, `whole` of them before the point.
  char* point = std::find(digits, end, '.');
  const std::ptrdiff_t whole = point - digits;
  if (point != end) {
    std::memmove(point, point + 1, static_cast<std::size_t>(end - point - 1));
    --end;
  }
  const std::ptrdiff_t count = end - digits;
  const std::ptrdiff_t at = whole - shift;  // digits before the new point
  if (at > 0) {
    std::memmove(digits + at + 1, digits + at, static_cast<std::size_t>(count - at));
    point = digits + at;
    *point = '.';
    ++end;
  } else {
    // "0." and -at zeros before the digits.
    const std::ptrdiff_t lead = 2 - at;
    std::memmove(digits + lead, digits, static_cast<std::size_t>(count));
    std::memset(digits, '0', static_cast<std::size_t>(lead));
    point = digits + 1;
    *point = '.';
    end += lead;
  }
  while (end > point + 1 && end[-1] == '0') --end;
  return end == point + 1 ? point : end;
}

std::string withThousands(std::uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string text;
  text.reserve(digits.size() + digits.size() / 3);
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(',');
    text.push_back(digits[i]);
  }
  return text;
}
