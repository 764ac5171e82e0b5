// An append-only sequence in blocks that never move: no reallocation as it grows.
#pragma once

#include <bit>
#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

// Elements keep their addresses for the life of the list. Blocks double from 8 elements up
// to 4096, so a short list costs little and a long one wastes at most one block.
template <class T>
class ChunkedList {
  static constexpr std::size_t kFirst = 8;
  static constexpr std::size_t kDoublings = 9;  // block 9 and later hold 4096 each
  static constexpr std::size_t kMax = kFirst << kDoublings;
  static constexpr std::size_t kBeforeMax = kFirst * ((std::size_t{1} << kDoublings) - 1);

  static std::size_t capacityOf(std::size_t block) {
    return block < kDoublings ? kFirst << block : kMax;
  }

 public:
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    const T& operator*() const { return list_->blocks_[block_].data[offset_]; }
    const T* operator->() const { return &**this; }
    const_iterator& operator++() {
      ++index_;
      if (++offset_ == capacityOf(block_)) {
        ++block_;
        offset_ = 0;
      }
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const { return index_ == other.index_; }

   private:
    friend class ChunkedList;
    const_iterator(const ChunkedList* list, std::size_t index) : list_(list), index_(index) {}
    const ChunkedList* list_ = nullptr;
    std::size_t index_ = 0;
    std::size_t block_ = 0;
    std::size_t offset_ = 0;
  };

  ChunkedList() = default;
  ChunkedList(const ChunkedList&) = delete;
  ChunkedList& operator=(const ChunkedList&) = delete;
  ChunkedList(ChunkedList&& other) noexcept { take(other); }
  ChunkedList& operator=(ChunkedList&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~ChunkedList() { release(); }

  T& push_back(T value) {
    if (cursor_ == blockEnd_) addBlock();
    T* slot = std::construct_at(cursor_, std::move(value));
    ++cursor_;
    ++size_;
    return *slot;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](std::size_t i) {
    auto [block, offset] = locate(i);
    return blocks_[block].data[offset];
  }
  const T& operator[](std::size_t i) const {
    auto [block, offset] = locate(i);
    return blocks_[block].data[offset];
  }
  // The last element sits just before the cursor: a block is added only to take one.
  T& back() { return cursor_[-1]; }
  const T& back() const { return cursor_[-1]; }

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }

 private:
  // A block of storage of which the elements up to the list's size are constructed.
  struct Block {
    T* data;
    std::size_t capacity;
  };

  static std::pair<std::size_t, std::size_t> locate(std::size_t i) {
    if (i < kBeforeMax) {
      std::size_t block = std::bit_width(i / kFirst + 1) - 1;
      return {block, i - kFirst * ((std::size_t{1} << block) - 1)};
    }
    return {kDoublings + (i - kBeforeMax) / kMax, (i - kBeforeMax) % kMax};
  }

  // Storage only: an element is constructed when it is appended, so a block's unused tail
  // costs no writes (and, for large blocks, no memory until it is reached).
  void addBlock() {
    const std::size_t capacity = capacityOf(blocks_.size());
    blocks_.reserve(blocks_.size() + 1);
    T* data = std::allocator<T>().allocate(capacity);
    blocks_.push_back({data, capacity});
    cursor_ = data;
    blockEnd_ = data + capacity;
  }

  void release() noexcept {
    std::size_t left = size_;
    for (const Block& block : blocks_) {
      const std::size_t constructed = left < block.capacity ? left : block.capacity;
      std::destroy_n(block.data, constructed);
      left -= constructed;
      std::allocator<T>().deallocate(block.data, block.capacity);
    }
    blocks_.clear();
    size_ = 0;
    cursor_ = blockEnd_ = nullptr;
  }

  void take(ChunkedList& other) noexcept {
    blocks_ = std::move(other.blocks_);
    size_ = std::exchange(other.size_, 0);
    cursor_ = std::exchange(other.cursor_, nullptr);
    blockEnd_ = std::exchange(other.blockEnd_, nullptr);
    other.blocks_.clear();
  }

  std::vector<Block> blocks_;
  std::size_t size_ = 0;
  T* cursor_ = nullptr;
  T* blockEnd_ = nullptr;
};
