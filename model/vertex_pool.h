// Storage for the vertex arrays of one cell: a few large blocks instead of one array each.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// One vertex in user units.
struct Point {
  float x = 0;
  float y = 0;
};

// Hands out contiguous arrays of points that stay in place until the pool is destroyed.
// Blocks double from 32 points to 64 Ki points (512 KiB); they are bytes that nothing
// writes until a caller fills its array, so the unused end of a block costs no writes and,
// past the pages reached, no memory.
class VertexPool {
 public:
  // `count` points whose values are unset: the caller writes every one.
  Point* allocate(std::size_t count) {
    if (count > free_) {
      std::size_t size = std::max(count, nextBlock_);
      nextBlock_ = std::min<std::size_t>(nextBlock_ * 2, kMaxBlock);
      blocks_.reserve(blocks_.size() + 1);
      // An array of bytes holds points without constructing them (a point is an aggregate
      // of two floats, whose objects such storage provides).
      blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size * sizeof(Point)));
      cursor_ = reinterpret_cast<Point*>(blocks_.back().get());
      free_ = size;
    }
    Point* start = cursor_;
    cursor_ += count;
    free_ -= count;
    return start;
  }

 private:
  static constexpr std::size_t kMaxBlock = 64 * 1024;
  static_assert(alignof(Point) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  Point* cursor_ = nullptr;
  std::size_t free_ = 0;
  std::size_t nextBlock_ = 32;
};
