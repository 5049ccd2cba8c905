#include "rtl/extended.h"

#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <random>
#include <type_traits>

namespace vantrel {
namespace {

using Bytes10 = std::array<uint8_t, 10>;

TEST(Extended, LayoutOfTheRealTypes) {
  static_assert(LDBL_MANT_DIG == 64);
  static_assert(FLT_EVAL_METHOD == 0);
  static_assert(kExtendedSize == 10 && sizeof(Extended80) == 10);
  static_assert(std::is_trivially_copyable_v<Extended80>);
  EXPECT_EQ(sizeof(Extended80), 10u);
  EXPECT_EQ(alignof(Extended80), 1u);
  EXPECT_EQ(sizeof(Single), 4u);
  EXPECT_EQ(sizeof(Double), 8u);
  // The C++ object is wider than the script value.
  EXPECT_GE(sizeof(Extended), 10u);
}

// Values and their stored bytes (the last two hold sign and exponent).
struct StoredCase {
  Extended value;
  Bytes10 bytes;
};

const StoredCase kStored[] = {
    {1.0L, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x3F}},
    {-2.0L, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0xC0}},
    {18446744073709551615.0L, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3E, 0x40}},
    {0.0L, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {-0.0L, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}},
    {2.5L, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x00, 0x40}},
    {LDBL_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F}},
    {LDBL_TRUE_MIN, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {HUGE_VALL, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x7F}},
};

TEST(Extended, StoreWritesExactlyTenBytes) {
  for (const auto& c : kStored) {
    SCOPED_TRACE(::testing::Message() << "value " << static_cast<double>(c.value));
    uint8_t buf[16];
    std::memset(buf, 0xAA, sizeof buf);
    StoreExtended(buf, c.value);
    EXPECT_EQ(0, std::memcmp(buf, c.bytes.data(), 10));
    for (int i = 10; i < 16; ++i) EXPECT_EQ(buf[i], 0xAA) << "byte " << i;
    // Also at an odd address.
    uint8_t odd[17];
    std::memset(odd, 0xAA, sizeof odd);
    StoreExtended(odd + 1, c.value);
    EXPECT_EQ(odd[0], 0xAA);
    EXPECT_EQ(0, std::memcmp(odd + 1, c.bytes.data(), 10));
    EXPECT_EQ(odd[11], 0xAA);
  }
}

TEST(Extended, LoadReadsExactlyTenBytes) {
  for (const auto& c : kStored) {
    SCOPED_TRACE(::testing::Message() << "value " << static_cast<double>(c.value));
    uint8_t buf[17];
    std::memset(buf, 0xAA, sizeof buf);  // garbage after the value must not matter
    std::memcpy(buf + 1, c.bytes.data(), 10);
    Extended v = LoadExtended(buf + 1);
    EXPECT_EQ(std::signbit(v), std::signbit(c.value));
    EXPECT_TRUE(v == c.value);
    Extended80 e;
    std::memcpy(e.bytes, c.bytes.data(), 10);
    EXPECT_TRUE(FromExtended80(e) == c.value);
    EXPECT_EQ(0, std::memcmp(ToExtended80(c.value).bytes, c.bytes.data(), 10));
  }
}

TEST(Extended, NaNKeepsItsBits) {
  // A quiet NaN with a payload: loading and storing must not touch the bits.
  const Bytes10 nan = {0x34, 0x12, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xFF, 0xFF};
  uint8_t out[10];
  StoreExtended(out, LoadExtended(nan.data()));
  EXPECT_EQ(0, std::memcmp(out, nan.data(), 10));
  EXPECT_TRUE(std::isnan(LoadExtended(nan.data())));
}

// Patterns arithmetic would refuse or change move through a load and a
// store untouched, and raise nothing: a signaling NaN, a pseudo-NaN and a
// pseudo-infinity (no integer bit), an unnormal, a pseudo-denormal.
TEST(Extended, UnusualPatternsKeepTheirBitsAndRaiseNothing) {
  const Bytes10 patterns[] = {
      {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x7F},  // signaling NaN
      {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0xFF, 0xFF},  // pseudo-NaN
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x7F},  // pseudo-infinity
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x01, 0x40},  // unnormal
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00},  // pseudo-denormal
  };
  for (const Bytes10& p : patterns) {
    std::feclearexcept(FE_ALL_EXCEPT);
    uint8_t out[11];
    std::memset(out, 0x55, sizeof out);
    StoreExtended(out, LoadExtended(p.data()));
    EXPECT_EQ(0, std::memcmp(out, p.data(), 10)) << std::hex << int(p[9]) << int(p[8]);
    EXPECT_EQ(out[10], 0x55);
    EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0) << std::hex << int(p[9]) << int(p[8]);
  }
}

TEST(Extended, RandomValuesRoundTripBitForBit) {
  std::mt19937_64 rng(20261213);
  for (int i = 0; i < 20000; ++i) {
    uint8_t in[10];
    uint64_t mantissa = rng();
    uint16_t exponent = static_cast<uint16_t>(rng() & 0x7FFF);
    // Normal numbers carry the explicit integer bit; exponent 0 is a
    // denormal without it.
    if (exponent != 0) mantissa |= uint64_t{1} << 63;
    else mantissa &= ~(uint64_t{1} << 63);
    uint16_t se = static_cast<uint16_t>(exponent | ((rng() & 1) << 15));
    std::memcpy(in, &mantissa, 8);
    std::memcpy(in + 8, &se, 2);
    uint8_t out[12];
    std::memset(out, 0x55, sizeof out);
    Extended v = LoadExtended(in);
    StoreExtended(out, v);
    ASSERT_EQ(0, std::memcmp(in, out, 10)) << "case " << i;
    ASSERT_EQ(out[10], 0x55);
    ASSERT_EQ(out[11], 0x55);
  }
}

TEST(Extended, ArithmeticRoundsToSixtyFourBits) {
  // 1 + 2^-63 is representable, 1 + 2^-64 rounds to 1 (ties to even).
  volatile Extended one = 1.0L;
  Extended a = one + 0x1p-63L;
  Extended b = one + 0x1p-64L;
  EXPECT_TRUE(a != 1.0L);
  EXPECT_TRUE(b == 1.0L);
  // 2^64 - 1 converts exactly.
  volatile uint64_t big = ~uint64_t{0};
  EXPECT_EQ(0, std::memcmp(ToExtended80(static_cast<Extended>(big)).bytes, kStored[2].bytes.data(), 10));
}

}  // namespace
}  // namespace vantrel
