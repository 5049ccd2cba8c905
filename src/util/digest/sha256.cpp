/*
 * Computes SHA-256 as hex text, with its constants derived at compile time from primes by integer
 * roots instead of typed tables. SHA256HASH copies the initial words, lets Block fold in each
 * padded block with big-endian loads, and prints the eight words high byte first.
 */
#include <bit>

#include "util/digest/block_digest.h"
#include "util/digest/digests.h"

namespace vantrel {

namespace {

// floor(x) for x^e <= v, by bisection (v below 2^120).
constexpr uint64_t IntegerRoot(unsigned __int128 v, int e) {
  // The upper bound 2^40 keeps mid cubed within 2^120, which fits 128 bits, and lies above the
  // roots asked for here.
  uint64_t lo = 0, hi = uint64_t{1} << 40;
  while (lo < hi) {
    // Rounding the middle up makes lo = mid progress: with lo 3 and hi 4, mid is 4. Rounded down
    // it would stay 3 and the loop might not end.
    const uint64_t mid = lo + (hi - lo + 1) / 2;
    unsigned __int128 p = 1;
    for (int i = 0; i < e; ++i) p *= mid;
    if (p <= v)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

// Counts from 0: Prime(0) is 2 and Prime(7) is 19.
constexpr int Prime(int n) {
  int count = 0;
  for (int c = 2;; ++c) {
    bool prime = true;
    for (int d = 2; d * d <= c; ++d)
      if (c % d == 0) prime = false;
    if (prime && count++ == n) return c;
  }
}

// The first 32 bits of the fractional parts of the cube roots of the first
// 64 primes, and of the square roots of the first 8.
constexpr std::array<uint32_t, 64> MakeK() {
  // Shifting the prime by 96 bits scales its cube root by 2^32; the cast then drops the whole part
  // and leaves 32 fraction bits.
  std::array<uint32_t, 64> k{};
  for (int i = 0; i < 64; ++i)
    k[static_cast<size_t>(i)] = static_cast<uint32_t>(IntegerRoot(static_cast<unsigned __int128>(Prime(i)) << 96, 3));
  return k;
}
constexpr std::array<uint32_t, 8> MakeH() {
  // For square roots a 64-bit shift gives the same scale: the root for 2 is $16A09E667, and the
  // cast leaves $6A09E667.
  std::array<uint32_t, 8> h{};
  for (int i = 0; i < 8; ++i)
    h[static_cast<size_t>(i)] = static_cast<uint32_t>(IntegerRoot(static_cast<unsigned __int128>(Prime(i)) << 64, 2));
  return h;
}
constexpr std::array<uint32_t, 64> K = MakeK();
constexpr std::array<uint32_t, 8> H0 = MakeH();
// Checking both ends of each table catches a slip in the prime count or the scaling at build time.
static_assert(K[0] == 0x428A2F98u && K[63] == 0xC67178F2u && H0[0] == 0x6A09E667u && H0[7] == 0x5BE0CD19u);

void Block(uint32_t* h, const uint8_t* p) {
  uint32_t w[64];
  for (int i = 0; i < 16; ++i) w[i] = digest_detail::LoadBE(p + 4 * i);
  for (int i = 16; i < 64; ++i) {
    const uint32_t s0 = std::rotr(w[i - 15], 7) ^ std::rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = std::rotr(w[i - 2], 17) ^ std::rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
  for (int i = 0; i < 64; ++i) {
    const uint32_t S1 = std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25);
    const uint32_t ch = (e & f) ^ (~e & g);
    const uint32_t t1 = hh + S1 + ch + K[static_cast<size_t>(i)] + w[i];
    const uint32_t S0 = std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22);
    const uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
    const uint32_t t2 = S0 + maj;
    hh = g;
    g = f;
    f = e;
    // Two registers take new values, e here and a below; the other six shift along, which is why
    // the moves run from hh downwards.
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  h[5] += f;
  h[6] += g;
  h[7] += hh;
}

}  // namespace

std::string SHA256HASH(std::string_view X) {
  uint32_t h[8];
  for (int i = 0; i < 8; ++i) h[i] = H0[static_cast<size_t>(i)];
  digest_detail::ForEachPaddedBlock(X, true, [&](const uint8_t* b) { Block(h, b); });
  std::string out;
  out.reserve(64);
  for (uint32_t word : h)
    for (int shift = 24; shift >= 0; shift -= 8) digest_detail::AppendHexLower(out, static_cast<uint8_t>(word >> shift));
  return out;
}

}  // namespace vantrel
