/*
 * Tests a seedable generator through its integer, extended-precision and character draws. Every
 * test sets a seed before it draws, so the statistical limits below give the same verdict on each
 * run instead of failing by chance now and then. The seed belongs to the generator and not to a
 * caller: one SetRandomSeed fixes the mixed sequence of all three kinds of draw, and threads
 * started later draw without seeding.
 */
#include "rtl/random.h"

#include <array>
#include <climits>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(Random, BoundsAndDegenerateArguments) {
  SetRandomSeed(1);
  EXPECT_EQ(RandomBetween(5, 5), 5);
  EXPECT_EQ(RandomBelow(1), 0);
  EXPECT_EQ(RandomBelow(0), 0);
  EXPECT_EQ(RandomBelow(-7), 0);
  // With the bounds reversed there is no range to draw from, and the first argument comes back
  // unchanged.
  EXPECT_EQ(RandomBetween(3, 1), 3);
  EXPECT_EQ(RandomBetween(INT64_MAX, INT64_MAX), INT64_MAX);
  bool negative = false, positive = false;
  for (int i = 0; i < 64; ++i) {
    const int64_t v = RandomBetween(INT64_MIN, INT64_MAX);  // the full range: no overflow
    negative |= v < 0;
    positive |= v > 0;
  }
  EXPECT_TRUE(negative && positive);
  for (int i = 0; i < 1000; ++i) {
    const int64_t v = RandomBetween(INT64_MAX - 2, INT64_MAX);
    EXPECT_GE(v, INT64_MAX - 2);
  }
}

TEST(Random, EveryValueOfASmallRangeAppearsEvenly) {
  SetRandomSeed(42);
  std::array<int, 6> seen{};
  for (int i = 0; i < 60000; ++i) {
    const int64_t v = RandomBetween(1, 6);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 6);
    ++seen[static_cast<std::size_t>(v - 1)];
  }
  for (int c : seen) {
    EXPECT_GT(c, 9400);  // 10000 expected; 6 standard deviations is about 550
    EXPECT_LT(c, 10600);
  }
  // A bound just above a power of two: a biased modulo would favour the low half.
  const int64_t l = (int64_t{1} << 62) + (int64_t{1} << 61);
  // The bound is 3 * 2^61, so 2^64 holds it 8/3 times. A plain modulo of a 64-bit draw would hit
  // the lowest two thirds three times and the rest twice, putting about 11250 of 20000 draws in
  // the low half, beyond the upper limit.
  int low = 0;
  for (int i = 0; i < 20000; ++i) low += RandomBelow(l) < l / 2;
  EXPECT_GT(low, 9400);
  EXPECT_LT(low, 10600);
}

TEST(Random, ExtendedDrawsStayBelowOne) {
  SetRandomSeed(7);
  long double lo = 1, hi = 0;
  for (int i = 0; i < 1000; ++i) {
    const long double v = RandomExtended();
    ASSERT_GE(v, 0.0L);
    ASSERT_LT(v, 1.0L);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, 0.01L);
  EXPECT_GT(hi, 0.99L);
  // This needs a long double with a 64-bit mantissa, as on x86-64 Linux. With 53 bits UINT64_MAX
  // would round up to 2^64 and the product would be exactly 1.
  const long double largest = static_cast<long double>(UINT64_MAX) * 0x1p-64L;
  EXPECT_LT(largest, 1.0L);  // the top draw itself stays below one
}

TEST(Random, CharsComeFromTheSaltAlphabet) {
  SetRandomSeed(3);
  EXPECT_EQ(RandomChars(0), "");
  EXPECT_EQ(RandomChars(-5), "");
  EXPECT_EQ(RandomChars(int64_t{1} << 32), "");  // the count is taken as 32 bits
  const std::string s = RandomChars(64);
  ASSERT_EQ(s.size(), 64u);
  std::array<bool, 256> used{};
  const std::string many = RandomChars(20000);
  for (unsigned char c : s + many) {
    EXPECT_TRUE(c == '.' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        << int(c);
    used[c] = true;
  }
  int distinct = 0;
  for (bool u : used) distinct += u;
  // Two signs, ten digits and 52 letters make 64. Over 20064 draws each is expected about 313
  // times, so a missing one means it cannot be drawn.
  EXPECT_EQ(distinct, 64);
}

TEST(Random, TheSameSeedGivesTheSameDraws) {
  // Mixes the three kinds of draw into 37 values, so a kind that kept state outside the seed would
  // show up as a difference.
  auto draws = [] {
    std::vector<int64_t> v;
    for (int i = 0; i < 20; ++i) v.push_back(RandomBelow(1000000));
    v.push_back(static_cast<int64_t>(RandomExtended() * 1e9L));
    for (char c : RandomChars(16)) v.push_back(c);
    return v;
  };
  SetRandomSeed(kDefaultRandomSeed);
  const auto a = draws();
  SetRandomSeed(kDefaultRandomSeed);
  EXPECT_EQ(draws(), a);
  SetRandomSeed(kDefaultRandomSeed + 1);
  EXPECT_NE(draws(), a);
  Randomize();
  const auto b = draws();
  // Randomize gives no predictable values, so only the count can be compared.
  EXPECT_EQ(b.size(), a.size());
}

TEST(Random, ThreadsShareOneGeneratorSafely) {
  SetRandomSeed(9);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 5000; ++i) {
        const int64_t v = RandomBetween(-3, 3);
        // Ends the whole test program on a value out of range, rather than recording a failure
        // from a worker thread.
        if (v < -3 || v > 3) std::abort();
      }
    });
  for (auto& t : threads) t.join();
}

}  // namespace
}  // namespace vantrel
