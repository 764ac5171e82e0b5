// The scene's number texts: reals as printf's "%.2f" writes them, counts as "%d" does.
#pragma once

#include <cstddef>
#include <cstdint>

// Room enough for any value of formatFixed2 (a double of 309 integer digits, sign, point and
// two decimals) and of formatInt.
inline constexpr std::size_t kMaxNumberText = 320;

// Writes `value` at `out` with exactly the characters that printf's "%.2f" gives for it
// (rounded to nearest, ties to even; a negative value that rounds to zero keeps its minus;
// "inf", "-inf", "nan", "-nan"). Returns the end of the text. No terminating NUL.
char* formatFixed2(char* out, double value);

// Writes `value` at `out` as printf's "%d" does; returns the end of the text.
char* formatInt(char* out, std::int64_t value);
