// The bit packing shared by the Huffman, LZ78 and LZW streams: bits are
// gathered into 32-bit words, highest bit first, and each full word is
// stored little-endian; so the first bit of a stream is bit 31 of its first
// little-endian word.  Also the stream plumbing of the six stream routines.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "rtl/exceptions.h"
#include "rtl/streams.h"

namespace vantrel::compress_detail {

// ECRIREBINAIRE / ALIGNERBINAIRE: appends to a byte string.
class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}

  // The low `count` bits of value (count 0..32), highest first.
  void Put(uint32_t value, unsigned count) {
    if (count == 0) return;
    const uint64_t v = count == 32 ? value : value & ((uint32_t{1} << count) - 1);
    acc_ = (acc_ << count) | v;
    held_ += count;
    if (held_ >= 32) {
      held_ -= 32;
      Emit(static_cast<uint32_t>(acc_ >> held_));
      acc_ &= (uint64_t{1} << held_) - 1;
    }
  }
  void Bit(bool b) { Put(b ? 1u : 0u, 1); }
  // Pads the last word with 0 bits.
  void Align() {
    if (held_ > 0) Put(0, 32 - held_);
  }

 private:
  void Emit(uint32_t w) {
    const char b[4] = {static_cast<char>(w), static_cast<char>(w >> 8), static_cast<char>(w >> 16),
                       static_cast<char>(w >> 24)};
    out_.append(b, 4);
  }
  std::string& out_;
  uint64_t acc_ = 0;
  unsigned held_ = 0;
};

// LIREBINAIRE over a byte range.  Bits beyond the end read as 0 and set
// PastEnd (a word of which any byte is missing counts as beyond the end).
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : p_(data), size_(size) {}

  uint32_t Get(unsigned count) {
    uint64_t r = 0;
    while (count > 0) {
      if (left_ == 0) Load();
      const unsigned take = count < left_ ? count : left_;
      left_ -= take;
      r = (r << take) | ((word_ >> left_) & ((uint64_t{1} << take) - 1));
      count -= take;
    }
    return static_cast<uint32_t>(r);
  }
  bool Bit() { return Get(1) != 0; }
  // Drops the rest of the current word: the next read starts a fresh word.
  void Align() { left_ = 0; }
  bool PastEnd() const { return past_end_; }
  // Bytes not yet loaded into the reader.
  size_t Remaining() const { return size_ - pos_; }
  size_t Position() const { return pos_; }

 private:
  void Load() {
    uint8_t b[4] = {0, 0, 0, 0};
    const size_t n = size_ - pos_ < 4 ? size_ - pos_ : 4;
    if (n) std::memcpy(b, p_ + pos_, n);
    if (n < 4) past_end_ = true;
    pos_ += n;
    word_ = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
            static_cast<uint32_t>(b[3]) << 24;
    left_ = 32;
  }
  const uint8_t* p_;
  size_t size_;
  size_t pos_ = 0;
  uint32_t word_ = 0;
  unsigned left_ = 0;
  bool past_end_ = false;
};

// The rest of a stream from its position, read in blocks of 65,536 bytes.
inline std::string ReadRest(TStream& s) {
  std::string data;
  char block[65536];
  for (;;) {
    const int64_t n = s.Read(block, sizeof block);
    if (n <= 0) break;
    data.append(block, static_cast<size_t>(n));
  }
  return data;
}

inline const uint8_t* Bytes(std::string_view s) { return reinterpret_cast<const uint8_t*>(s.data()); }

[[noreturn]] inline void Truncated() { throw EReadError("Read beyond end of stream"); }
[[noreturn]] inline void Damaged(const char* what) { throw EStreamError(std::string("Damaged compressed stream: ") + what); }
[[noreturn]] inline void BadIndex(int64_t index) {
  throw EListError("List index " + std::to_string(index) + " out of range");
}

// Runs a stream routine between two memory streams over IN; OUT changes
// only when the routine returns.
template <typename Routine>
void RunOverStrings(const std::string& in, std::string& out, Routine&& routine) {
  TMemoryStream source, destination;
  source.Write(in.data(), static_cast<int64_t>(in.size()));
  source.Seek(0, TStream::soFromBeginning);
  routine(source, destination);
  out = destination.DataString();
}

}  // namespace vantrel::compress_detail
