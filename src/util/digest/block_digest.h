// Shared plumbing of the 64-byte-block digests: word loads in either byte
// order, and the padded message fed block by block without copying the input.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vantrel::digest_detail {

inline uint32_t LoadLE(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

inline uint32_t LoadBE(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
  return v;
}

// Calls block(const uint8_t*) for every 64-byte block of the message padded
// with $80, zeros and the 64-bit bit length (big- or little-endian).
template <typename Block>
void ForEachPaddedBlock(std::string_view data, bool big_endian_length, Block&& block) {
  const auto* p = reinterpret_cast<const uint8_t*>(data.data());
  const size_t n = data.size();
  size_t whole = n / 64;
  for (size_t i = 0; i < whole; ++i) block(p + 64 * i);
  uint8_t tail[128] = {};
  const size_t rest = n - whole * 64;
  if (rest) std::memcpy(tail, p + whole * 64, rest);
  tail[rest] = 0x80;
  const size_t tail_len = rest + 9 <= 64 ? 64 : 128;
  const uint64_t bits = static_cast<uint64_t>(n) * 8u;
  for (int i = 0; i < 8; ++i) {
    const uint8_t b = static_cast<uint8_t>(bits >> (8 * i));
    if (big_endian_length)
      tail[tail_len - 1 - i] = b;
    else
      tail[tail_len - 8 + i] = b;
  }
  block(tail);
  if (tail_len == 128) block(tail + 64);
}

inline void AppendHexLower(std::string& out, uint8_t b) {
  static constexpr char digits[] = "0123456789abcdef";
  out += digits[b >> 4];
  out += digits[b & 15];
}

}  // namespace vantrel::digest_detail
