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
    const T& operator*() const { return list_->blocks_[block_][offset_]; }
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
  ChunkedList(ChunkedList&&) noexcept = default;
  ChunkedList& operator=(ChunkedList&&) noexcept = default;

  T& push_back(T value) {
    std::size_t block = blocks_.size();
    if (size_ == capacity_) {
      blocks_.push_back(std::make_unique<T[]>(capacityOf(block)));
      capacity_ += capacityOf(block);
    }
    T& slot = (*this)[size_];
    slot = std::move(value);
    ++size_;
    return slot;
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](std::size_t i) {
    auto [block, offset] = locate(i);
    return blocks_[block][offset];
  }
  const T& operator[](std::size_t i) const {
    auto [block, offset] = locate(i);
    return blocks_[block][offset];
  }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }

 private:
  static std::pair<std::size_t, std::size_t> locate(std::size_t i) {
    if (i < kBeforeMax) {
      std::size_t block = std::bit_width(i / kFirst + 1) - 1;
      return {block, i - kFirst * ((std::size_t{1} << block) - 1)};
    }
    return {kDoublings + (i - kBeforeMax) / kMax, (i - kBeforeMax) % kMax};
  }

  std::vector<std::unique_ptr<T[]>> blocks_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};
