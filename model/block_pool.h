// Storage for many small arrays of one cell: a few large blocks instead of one array each.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

// Hands out contiguous arrays of T that stay in place until the pool is destroyed. Each new
// block is as large as all the arrays handed out so far (at least kFirstBlock elements, at
// most 64 Ki), so that blocks about double. They are bytes that nothing writes until a caller
// fills its array, so the unused end of a block costs no writes and, past the pages reached,
// no memory.
template <typename T, std::size_t kFirstBlock>
class BlockPool {
  // An array of bytes holds such values without constructing them (their objects are
  // provided by the storage).
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

 public:
  // `count` elements whose values are unset: the caller writes every one.
  T* allocate(std::size_t count) {
    if (count > free_) {
      const std::size_t size = std::max(count, std::min(kMaxBlock, std::max(kFirstBlock, used_)));
      blocks_.reserve(blocks_.size() + 1);
      blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size * sizeof(T)));
      cursor_ = reinterpret_cast<T*>(blocks_.back().get());
      free_ = size;
    }
    T* start = cursor_;
    cursor_ += count;
    free_ -= count;
    used_ += count;
    return start;
  }

 private:
  static constexpr std::size_t kMaxBlock = 64 * 1024;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  T* cursor_ = nullptr;
  std::size_t free_ = 0;
  std::size_t used_ = 0;
};
