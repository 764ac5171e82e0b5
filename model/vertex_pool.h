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
class VertexPool {
 public:
  Point* allocate(std::size_t count) {
    if (count > free_) {
      std::size_t size = std::max(count, nextBlock_);
      nextBlock_ = std::min<std::size_t>(nextBlock_ * 2, kMaxBlock);
      blocks_.push_back(std::make_unique<Point[]>(size));
      cursor_ = blocks_.back().get();
      free_ = size;
    }
    Point* start = cursor_;
    cursor_ += count;
    free_ -= count;
    return start;
  }

 private:
  static constexpr std::size_t kMaxBlock = 64 * 1024;
  std::vector<std::unique_ptr<Point[]>> blocks_;
  Point* cursor_ = nullptr;
  std::size_t free_ = 0;
  std::size_t nextBlock_ = 32;
};
