/*
 * Exercises bit sequences held as a 32-bit word plus a length, where bit 0 is the first bit. The
 * cases concentrate on lengths above 32, which the 8-bit length field allows although the word
 * cannot hold them. The last test repeats the work in eight threads and compares it with a
 * single-threaded result.
 */
#include "util/bitsequence.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vantrel {
namespace {

TEST(BitSequence, Reverse) {
  struct Case {
    // Bit i moves to position len-1-i and bits at or above len are dropped. At length 40, bit 8
    // lands on 31 and survives, while bit 0 would land on 39 and is lost.
    uint32_t bits;
    uint8_t len;
    uint32_t want;
  } cases[] = {
      {0x1, 3, 0x4},         {0xFF, 4, 0xF},        {0x80000000u, 32, 0x1}, {0x1, 32, 0x80000000u},
      {0xABC, 0, 0},         {0x100, 40, 0x80000000u}, {0x1, 40, 0},       {0xFFFFFFFFu, 255, 0},
      {0x12345678u, 32, 0x1E6A2C48u}, {0x6, 3, 0x3}, {0xF0, 8, 0x0F},    {0x1, 1, 0x1},
  };
  for (const Case& c : cases) {
    BITSEQ bs{c.bits, c.len};
    BITSEQREVERSE(bs);
    EXPECT_EQ(bs.BITS, c.want) << std::hex << c.bits << " " << std::dec << int(c.len);
    EXPECT_EQ(bs.BLEN, c.len);
  }
  // Reversing twice gives back the low bits, for every length.
  std::mt19937 rng(5);
  for (uint8_t len = 1; len <= 32; ++len) {
    const uint32_t v = rng();
    BITSEQ bs{v, len};
    BITSEQREVERSE(bs);
    BITSEQREVERSE(bs);
    // Length 32 is handled apart because shifting a 32-bit value by 32 is undefined.
    EXPECT_EQ(bs.BITS, len == 32 ? v : v & ((1u << len) - 1)) << int(len);
  }
}

TEST(BitSequence, AsString) {
  EXPECT_EQ(BITSEQASSTRING({0x5, 4}), "1010");
  EXPECT_EQ(BITSEQASSTRING({0x5, 0}), "");
  EXPECT_EQ(BITSEQASSTRING({0xFFFFFFFFu, 40}), std::string(32, '1') + std::string(8, '0'));
  EXPECT_EQ(BITSEQASSTRING({0x80000001u, 32}), "1" + std::string(30, '0') + "1");
}

TEST(BitSequence, PlusAndItsOverflowLine) {
  struct Case {
    // The second sequence is placed above the first, and the line is printed once the true sum of
    // lengths passes 32. The stored length wraps at 256: 200 + 100 = 300 becomes 44, yet the line
    // still appears.
    BITSEQ a, b, want;
    bool line;
  } cases[] = {
      {{0x1, 1}, {0x1, 1}, {0x3, 2}, false},
      {{0x1, 20}, {0x1, 20}, {0x100001, 40}, true},
      {{0x1, 32}, {0x1, 1}, {0x1, 33}, true},
      {{0x0, 0}, {0xABCD, 16}, {0xABCD, 16}, false},
      {{0x1, 16}, {0xFFFF, 16}, {0xFFFF0001u, 32}, false},
      {{0x0, 200}, {0x1, 100}, {0x0, 44}, true},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    const BITSEQ r = BITSEQPLUS(c.a, c.b);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.BITS, c.want.BITS);
    EXPECT_EQ(r.BLEN, c.want.BLEN);
    EXPECT_EQ(out, c.line ? "bit sequence concatenation overflow\n" : "");
  }
}

TEST(BitSequence, Equal) {
  struct Case {
    // Bits above the length count as well: 0x1 and 0x9 agree in their low three bits but differ at
    // length 3. At length 0 the bits are ignored.
    BITSEQ a, b;
    bool want;
  } cases[] = {
      {{0x1, 0}, {0x2, 0}, true},  {{0x1, 3}, {0x9, 3}, false}, {{0x1, 3}, {0x1, 4}, false},
      {{0x5, 3}, {0x5, 3}, true},  {{0x5, 40}, {0x5, 40}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(BITSEQEQUAL(c.a, c.b), c.want);
}

TEST(BitSequence, ThreadsGiveTheSingleThreadResults) {
  auto work = [] {
    std::string acc;
    for (uint32_t i = 0; i < 2000; ++i) {
      BITSEQ bs{i * 2654435761u, static_cast<uint8_t>(i % 33)};
      BITSEQREVERSE(bs);
      acc += BITSEQASSTRING(bs);
      acc += BITSEQEQUAL(bs, {bs.BITS, bs.BLEN}) ? 'y' : 'n';
    }
    return acc;
  };
  const std::string want = work();
  std::vector<std::thread> threads;
  // Ints, not bools: vector<bool> packs its elements, so threads writing neighbouring ones would
  // race.
  std::vector<int> ok(8);
  for (int t = 0; t < 8; ++t) threads.emplace_back([&, t] { ok[static_cast<size_t>(t)] = work() == want; });
  for (auto& th : threads) th.join();
  for (int v : ok) EXPECT_EQ(v, 1);
}

}  // namespace
}  // namespace vantrel
