/*
 * Computes MD4 and MD5, which share the four-word state, the little-endian loads, the padding and
 * the output encoding, and differ in the block function. Each digest starts a fresh context, lets
 * ForEachPaddedBlock feed it 64 bytes at a time, and encodes the state at the end.
 */
#include <bit>
#include <cmath>

#include "util/digest/block_digest.h"
#include "util/digest/digests.h"

namespace vantrel {

namespace {

using digest_detail::ForEachPaddedBlock;
using digest_detail::LoadLE;

struct TMD4_MD5_CTX {
  uint32_t STATE[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
};

std::array<uint8_t, 16> Encode(const TMD4_MD5_CTX& c) {
  std::array<uint8_t, 16> d;
  // Words leave low byte first: $67452301 becomes 01 23 45 67.
  for (int i = 0; i < 16; ++i) d[static_cast<size_t>(i)] = static_cast<uint8_t>(c.STATE[i / 4] >> (8 * (i % 4)));
  return d;
}

void MD4Block(TMD4_MD5_CTX& c, const uint8_t* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLE(block + 4 * i);
  uint32_t a = c.STATE[0], b = c.STATE[1], cc = c.STATE[2], d = c.STATE[3];
  auto step = [](uint32_t& w, uint32_t f, uint32_t xk, int s) { w = std::rotl(w + f + xk, s); };
  static constexpr int s1[4] = {3, 7, 11, 19}, s2[4] = {3, 5, 9, 13}, s3[4] = {3, 9, 11, 15};
  static constexpr int o2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
  static constexpr int o3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  uint32_t* regs[4] = {&a, &b, &cc, &d};
  for (int i = 0; i < 16; ++i) {
    // Instead of moving values, the roles rotate over the registers: step 0 updates a from b, cc,
    // d; step 1 updates d from a, b, cc; step 2 updates cc. The same indexing serves all three
    // rounds.
    uint32_t& w = *regs[(4 - i % 4) % 4];
    const uint32_t X = *regs[(5 - i % 4) % 4], Y = *regs[(6 - i % 4) % 4], Z = *regs[(7 - i % 4) % 4];
    step(w, (X & Y) | (~X & Z), x[i], s1[i % 4]);
  }
  for (int i = 0; i < 16; ++i) {
    uint32_t& w = *regs[(4 - i % 4) % 4];
    const uint32_t X = *regs[(5 - i % 4) % 4], Y = *regs[(6 - i % 4) % 4], Z = *regs[(7 - i % 4) % 4];
    step(w, ((X & Y) | (X & Z) | (Y & Z)) + 0x5A827999u, x[o2[i]], s2[i % 4]);
  }
  for (int i = 0; i < 16; ++i) {
    uint32_t& w = *regs[(4 - i % 4) % 4];
    const uint32_t X = *regs[(5 - i % 4) % 4], Y = *regs[(6 - i % 4) % 4], Z = *regs[(7 - i % 4) % 4];
    step(w, (X ^ Y ^ Z) + 0x6ED9EBA1u, x[o3[i]], s3[i % 4]);
  }
  // The entry state is added back after the rounds, so each block's result depends on the one
  // before it.
  c.STATE[0] += a;
  c.STATE[1] += b;
  c.STATE[2] += cc;
  c.STATE[3] += d;
}

// T[i] = floor(|sin(i + 1)| * 2^32), computed once.
const uint32_t* MD5Table() {
  static const auto table = [] {
    std::array<uint32_t, 64> t{};
    // The sine takes radians and its magnitude stays below 1, so the product fits 32 bits. Entry 0
    // is $D76AA478.
    for (int i = 0; i < 64; ++i) t[static_cast<size_t>(i)] = static_cast<uint32_t>(std::floor(std::fabs(std::sin(i + 1.0)) * 4294967296.0));
    return t;
  }();
  return table.data();
}

void MD5Block(TMD4_MD5_CTX& c, const uint8_t* block, const uint32_t* T) {
  static constexpr int S[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLE(block + 4 * i);
  uint32_t a = c.STATE[0], b = c.STATE[1], cc = c.STATE[2], d = c.STATE[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    switch (i / 16) {
      case 0: f = (b & cc) | (~b & d); g = i; break;
      // g picks the message word, in a different order for each group of 16 steps: step 17 gives
      // (85 + 1) mod 16 = 6.
      case 1: f = (b & d) | (cc & ~d); g = (5 * i + 1) % 16; break;
      case 2: f = b ^ cc ^ d; g = (3 * i + 5) % 16; break;
      default: f = cc ^ (b | ~d); g = (7 * i) % 16; break;
    }
    // The new value is formed before the registers move, since it needs the old a and b.
    const uint32_t next = b + std::rotl(a + f + T[i] + x[g], S[i / 16][i % 4]);
    a = d;
    d = cc;
    cc = b;
    b = next;
  }
  c.STATE[0] += a;
  c.STATE[1] += b;
  c.STATE[2] += cc;
  c.STATE[3] += d;
}

}  // namespace

TMD4Digest MD4BYSTRING(std::string_view S) {
  TMD4_MD5_CTX c;
  ForEachPaddedBlock(S, false, [&](const uint8_t* b) { MD4Block(c, b); });
  return Encode(c);
}

TMD5Digest MD5BYSTRING(std::string_view S) {
  TMD4_MD5_CTX c;
  const uint32_t* T = MD5Table();
  ForEachPaddedBlock(S, false, [&](const uint8_t* b) { MD5Block(c, b, T); });
  return Encode(c);
}

}  // namespace vantrel
