// Counts that stop at the largest std::uint64_t instead of wrapping: the copies that placements
// of placements make outgrow any width, and a count that wrapped would tell of a small scene.
#pragma once

#include <cstdint>
#include <limits>

inline constexpr std::uint64_t kMostCount = std::numeric_limits<std::uint64_t>::max();

constexpr std::uint64_t saturatedSum(std::uint64_t a, std::uint64_t b) {
  return a > kMostCount - b ? kMostCount : a + b;
}

constexpr std::uint64_t saturatedProduct(std::uint64_t a, std::uint64_t b) {
  return a != 0 && b > kMostCount / a ? kMostCount : a * b;
}
