// The file-name part of a source position: one 8-byte reference to a shared,
// immutable text block.  Copying shares the block (the count is atomic, so
// positions may be copied on any thread); the empty name is the null
// reference and allocates nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

class TDocFileName {
 public:
  TDocFileName() noexcept = default;
  TDocFileName(std::string_view text) : block_(Make(text)) {}  // NOLINT: implicit on purpose
  TDocFileName(const char* text) : TDocFileName(std::string_view(text ? text : "")) {}
  TDocFileName(const std::string& text) : TDocFileName(std::string_view(text)) {}
  TDocFileName(const TDocFileName& other) noexcept : block_(other.block_) { Retain(block_); }
  TDocFileName(TDocFileName&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  ~TDocFileName() { Release(block_); }

  TDocFileName& operator=(const TDocFileName& other) noexcept {
    Retain(other.block_);
    Release(block_);
    block_ = other.block_;
    return *this;
  }
  TDocFileName& operator=(TDocFileName&& other) noexcept {
    if (this != &other) {
      Release(block_);
      block_ = other.block_;
      other.block_ = nullptr;
    }
    return *this;
  }

  bool empty() const noexcept { return block_ == nullptr; }
  std::size_t size() const noexcept { return block_ ? block_->length : 0; }
  const char* c_str() const noexcept { return block_ ? block_->chars() : ""; }
  std::string_view view() const noexcept {
    return block_ ? std::string_view(block_->chars(), block_->length) : std::string_view();
  }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const noexcept { return view(); }  // NOLINT

  // True when both share one block (or both are empty).
  bool SameBlock(const TDocFileName& other) const noexcept { return block_ == other.block_; }

  friend bool operator==(const TDocFileName& a, const TDocFileName& b) noexcept {
    return a.block_ == b.block_ || a.view() == b.view();
  }

 private:
  struct Block {
    std::atomic<int64_t> refs;
    std::size_t length;
    const char* chars() const noexcept { return reinterpret_cast<const char*>(this + 1); }
  };
  static Block* Make(std::string_view text);
  static void Retain(Block* b) noexcept {
    if (b) b->refs.fetch_add(1, std::memory_order_relaxed);
  }
  static void Release(Block* b) noexcept;

  Block* block_ = nullptr;
};
static_assert(sizeof(TDocFileName) == 8);

}  // namespace vantrel
