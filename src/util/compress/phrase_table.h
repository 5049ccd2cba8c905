// The dictionaries of the LZ78 and LZW coders.  The compressor maps
// (phrase code, next byte) to the code of the longer phrase in one hash
// table instead of a 256-pointer trie node per phrase; the decoder keeps
// each phrase as (parent, last byte, first byte, length) and writes it
// backwards into the output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::compress_detail {

// Open addressing over (parent << 8 | byte) keys; -1 marks an empty slot.
class PhraseMap {
 public:
  PhraseMap() { Rehash(1u << 10); }

  // The code of parent+byte, or -1.
  int32_t Find(int32_t parent, uint8_t byte) const {
    const uint64_t key = Key(parent, byte);
    for (size_t i = Slot(key);; i = (i + 1) & mask_) {
      if (codes_[i] < 0) return -1;
      if (keys_[i] == key) return codes_[i];
    }
  }
  void Add(int32_t parent, uint8_t byte, int32_t code) {
    if ((count_ + 1) * 2 > codes_.size()) Rehash(codes_.size() * 2);
    Insert(Key(parent, byte), code);
    ++count_;
  }
  void Clear() {
    std::fill(codes_.begin(), codes_.end(), -1);
    count_ = 0;
  }

 private:
  static uint64_t Key(int32_t parent, uint8_t byte) { return static_cast<uint64_t>(parent) << 8 | byte; }
  size_t Slot(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & mask_; }
  void Insert(uint64_t key, int32_t code) {
    size_t i = Slot(key);
    while (codes_[i] >= 0) i = (i + 1) & mask_;
    keys_[i] = key;
    codes_[i] = code;
  }
  void Rehash(size_t size) {
    std::vector<uint64_t> old_keys = std::move(keys_);
    std::vector<int32_t> old_codes = std::move(codes_);
    keys_.assign(size, 0);
    codes_.assign(size, -1);
    mask_ = size - 1;
    for (size_t i = 0; i < old_codes.size(); ++i)
      if (old_codes[i] >= 0) Insert(old_keys[i], old_codes[i]);
  }
  std::vector<uint64_t> keys_;
  std::vector<int32_t> codes_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

// Decoder side: phrase c is parent[c] followed by last[c].
class PhraseList {
 public:
  // Codes below `reserved` that are not bytes have no phrase (LZW's 0, 1).
  explicit PhraseList(int32_t reserved) {
    for (int32_t c = 0; c < reserved; ++c) Push(-1, 0, 0, 0);
    for (int b = 0; b < 256; ++b) Push(-1, static_cast<uint8_t>(b), static_cast<uint8_t>(b), 1);
  }
  int32_t Count() const { return static_cast<int32_t>(len_.size()); }
  void Truncate(int32_t count) {
    parent_.resize(static_cast<size_t>(count));
    last_.resize(static_cast<size_t>(count));
    first_.resize(static_cast<size_t>(count));
    len_.resize(static_cast<size_t>(count));
  }
  uint8_t First(int32_t c) const { return first_[static_cast<size_t>(c)]; }
  // Adds code+byte as the next code.
  void Add(int32_t code, uint8_t byte) {
    Push(code, byte, first_[static_cast<size_t>(code)], len_[static_cast<size_t>(code)] + 1);
  }
  // Appends phrase c to out.
  void Emit(int32_t c, std::string& out) const {
    const size_t n = len_[static_cast<size_t>(c)];
    out.resize(out.size() + n);
    char* end = out.data() + out.size();
    for (int32_t k = c; k >= 0; k = parent_[static_cast<size_t>(k)]) *--end = static_cast<char>(last_[static_cast<size_t>(k)]);
  }

 private:
  void Push(int32_t parent, uint8_t last, uint8_t first, uint32_t len) {
    parent_.push_back(parent);
    last_.push_back(last);
    first_.push_back(first);
    len_.push_back(len);
  }
  std::vector<int32_t> parent_;
  std::vector<uint8_t> last_;
  std::vector<uint8_t> first_;
  std::vector<uint32_t> len_;
};

}  // namespace vantrel::compress_detail
