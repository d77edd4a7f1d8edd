// A sequence whose elements keep their addresses while it grows, like a
// deque that only grows and shrinks at its back, but allocated in large
// chunks: a symbol table of a large script is filled by hundreds of
// thousands of appends, and small blocks would cost an allocation every few
// entries.
#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

namespace yarshift {

template <class T, size_t kChunkSize = 256>
class ChunkedVector {
  static_assert((kChunkSize & (kChunkSize - 1)) == 0, "a chunk holds a power of two");

 public:
  template <class Element, class Chunks>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = Element*;
    using reference = Element&;

    Iterator() = default;
    Iterator(Chunks* chunks, size_t at) : chunks_(chunks), at_(at) {}
    reference operator*() const { return (*chunks_)[at_ / kChunkSize][at_ % kChunkSize]; }
    pointer operator->() const { return &**this; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    Chunks* chunks_ = nullptr;
    size_t at_ = 0;
  };
  using iterator = Iterator<T, std::vector<std::unique_ptr<T[]>>>;
  using const_iterator = Iterator<const T, const std::vector<std::unique_ptr<T[]>>>;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](size_t n) { return chunks_[n / kChunkSize][n % kChunkSize]; }
  const T& operator[](size_t n) const { return chunks_[n / kChunkSize][n % kChunkSize]; }
  T& front() { return (*this)[0]; }
  const T& front() const { return (*this)[0]; }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  // Appends a value-initialised element; the references to every element
  // before stay valid. Short, so that it is inlined: a new chunk is the
  // rare case.
  T& emplace_back() {
    if (size_ == chunks_.size() * kChunkSize) AddChunk();
    return (*this)[size_++];
  }
  void push_back(const T& value) { emplace_back() = value; }

  // Removes the last element: its place holds a value-initialised one
  // again, kept for the next append, and the chunk stays allocated.
  void pop_back() { (*this)[--size_] = T(); }

  iterator begin() { return {&chunks_, 0}; }
  iterator end() { return {&chunks_, size_}; }
  const_iterator begin() const { return {&chunks_, 0}; }
  const_iterator end() const { return {&chunks_, size_}; }

 private:
  // Every element of a chunk is made with it, so appending only hands the
  // next one out.
  [[gnu::noinline]] void AddChunk() { chunks_.push_back(std::make_unique<T[]>(kChunkSize)); }

  std::vector<std::unique_ptr<T[]>> chunks_;
  size_t size_ = 0;
};

}  // namespace yarshift
