// The scene's number texts: reals as printf's "%.2f" or "%.9g" writes them or in shortest
// form, with their point moved or not, and counts as "%d" does.
#pragma once

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

// Room enough for any value of formatFixed2 (a double of 309 integer digits, sign, point and
// two decimals) and of formatInt.
inline constexpr std::size_t kMaxNumberText = 320;
// Room enough for any float value of formatFixed2 (39 integer digits, sign, point, decimals).
inline constexpr std::size_t kMaxFloatText = 48;

// Writes `value` at `out` with exactly the characters that printf's "%.2f" gives for it
// (rounded to nearest, ties to even; a negative value that rounds to zero keeps its minus;
// "inf", "-inf", "nan", "-nan"). Returns the end of the text. No terminating NUL.
char* formatFixed2(char* out, double value);
// The same for a single-precision value (printf takes it as the double it converts to).
inline char* formatFixed2(char* out, float value);

// A real as the scene writes it: formatFixed2, except that POV-Ray has no literal for
// infinity or NaN (printf's "inf" and "nan" would be undeclared identifiers): a value that
// overflowed is written as the largest float of its sign, NaN as 0.
inline char* formatSceneFixed2(char* out, double value) {
  if (!std::isfinite(value))
    value = std::isnan(value) ? 0.0 : std::copysign(double{FLT_MAX}, value);
  return formatFixed2(out, value);
}
inline char* formatSceneFixed2(char* out, float value) {
  if (!std::isfinite(value)) return formatSceneFixed2(out, static_cast<double>(value));
  return formatFixed2(out, value);
}

// Writes `value` at `out` as printf's "%d" does; returns the end of the text.
inline char* formatInt(char* out, std::int64_t value);

// Rewrites the plain decimal text [begin, end) (an optional minus, digits, an optional point
// and decimals; no exponent) as its value divided by 10^shift, by moving the point: "123400"
// by 3 is "123.4", "-5" by 2 is "-0.05", "1736.1" by 2 is "17.361". Zeros after the point that
// end the text, and a point left without decimals, are dropped. The text may grow by up to
// shift + 2 characters past `end`. Returns its new end; a shift of 0 or less leaves it as it
// is.
char* shiftPoint(char* begin, char* end, int shift);

// Room enough for any float or double of formatShortest (no shift), sign and point included.
inline constexpr std::size_t kMaxShortestText = 400;

// Writes `value` at `out` as the shortest plain decimal that reads back as the same value
// ("206.2", "-0.5", "1000"); no exponent. An infinity is written as the largest value of its
// sign, NaN as 0. Returns the end of the text.
template <typename Real>
char* formatShortest(char* out, Real value) {
  if (!std::isfinite(value)) {
    value = std::isnan(value) ? Real{0} : std::copysign(std::numeric_limits<Real>::max(), value);
  }
  return std::to_chars(out, out + kMaxShortestText, value, std::chars_format::fixed).ptr;
}

// The same with its point moved `shift` places to the left (shift + 2 more characters).
template <typename Real>
char* formatShortest(char* out, Real value, int shift) {
  return shiftPoint(out, formatShortest(out, value), shift);
}

// The farthest any number's point is moved.
inline constexpr int kMostShift = 15;
// Room for any float or double in plain decimal notation, sign and point included, and for
// its point moved by the largest shift.
inline constexpr std::size_t kMaxDecimalText = kMaxShortestText + kMostShift + 2;
// Room for a 64-bit integer with its point moved.
inline constexpr std::size_t kMaxShiftedInt = 21 + kMostShift + 2;

// `value` (grid steps) with its point moved `shift` places to the left.
inline char* formatSteps(char* out, std::int64_t value, int shift);

// Room enough for any value of formatSignificant.
inline constexpr std::size_t kMaxSignificantText = 32;

// Writes `value` at `out` with the characters printf's "%.<digits>g" gives for it, digits from
// 1 to 17; returns the end of the text.
inline char* formatSignificant(char* out, double value, int digits) {
  return std::to_chars(out, out + kMaxSignificantText, value, std::chars_format::general, digits)
      .ptr;
}

namespace number_format_detail {

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline int digitCount(std::uint64_t n) {
  int count = 1;
  for (; n >= 10000; n /= 10000) count += 4;
  if (n >= 1000) return count + 3;
  if (n >= 100) return count + 2;
  if (n >= 10) return count + 1;
  return count;
}

// Writes the decimal digits of `n`, two at a time from the right, and returns the end.
inline char* writeDigits(char* out, std::uint64_t n) {
  char* const end = out + digitCount(n);
  char* p = end;
  while (n >= 100) {
    p -= 2;
    std::memcpy(p, kDigitPairs + 2 * (n % 100), 2);
    n /= 100;
  }
  if (n >= 10) {
    std::memcpy(p - 2, kDigitPairs + 2 * n, 2);
  } else {
    p[-1] = static_cast<char>('0' + n);
  }
  return end;
}

// Below this magnitude a float-exact value is formatted by integers (see formatFixed2): its
// hundredfold stays below 2^52.
inline constexpr double kIntegerPathLimit = 1e13;

// `hundredths` is the value times 100 rounded to an integer; writes "[-]I.FF".
inline char* writeHundredths(char* out, bool negative, std::uint64_t hundredths) {
  if (negative) *out++ = '-';
  out = writeDigits(out, hundredths / 100);
  out[0] = '.';
  std::memcpy(out + 1, kDigitPairs + 2 * (hundredths % 100), 2);
  return out + 3;
}

// `scaled` (0 <= scaled < 2^52) rounded to the nearest integer, ties to even: past 2^52 a
// double holds integers only, so the addition rounds exactly as printf rounds.
inline std::uint64_t roundToInteger(double scaled) {
  constexpr double kTwo52 = 4503599627370496.0;
  return static_cast<std::uint64_t>((scaled + kTwo52) - kTwo52);
}

}  // namespace number_format_detail

// A float has 24 significant bits and 100 needs 7, so value * 100 is exact in a double and
// rounding it to an integer gives printf's hundredths; NaN, infinities and magnitudes from
// 1e13 up take the general path.
inline char* formatFixed2(char* out, float value) {
  using namespace number_format_detail;
  const double magnitude = std::fabs(static_cast<double>(value));
  if (!(magnitude < kIntegerPathLimit)) return formatFixed2(out, static_cast<double>(value));
  return writeHundredths(out, std::signbit(value), roundToInteger(magnitude * 100.0));
}

inline char* formatInt(char* out, std::int64_t value) {
  using namespace number_format_detail;
  if (value < 0) {
    *out++ = '-';
    return writeDigits(out, std::uint64_t{0} - static_cast<std::uint64_t>(value));
  }
  return writeDigits(out, static_cast<std::uint64_t>(value));
}

inline char* formatSteps(char* out, std::int64_t value, int shift) {
  return shiftPoint(out, formatInt(out, value), shift);
}

// `value` with a comma between each group of three digits ("1,234,567"), as the messages
// write counts.
std::string withThousands(std::uint64_t value);
