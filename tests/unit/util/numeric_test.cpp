/*
 * Pins down the results of small numeric helpers: bit rotation and access, number texts, size
 * stamps, file permission texts, division and locked counters. Nearly all checks are single calls
 * with fixed values and share no state; only the last test starts threads. Many expectations
 * record edge behaviour that differs from the obvious one, such as truncation where rounding might
 * be expected. A change to a helper that looks harmless can therefore fail here.
 */
#include "util/numeric.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "rtl/exceptions.h"

namespace vantrel {
namespace {

TEST(NumericBits, RotationsMaskTheCountLikeTheProcessor) {
  // An 8-bit count is not reduced modulo 8. A true rotation by 9 would equal one by 1, turning
  // 0x81 into 0x03, but here the result is 0 for each byte value.
  for (int b = 0; b < 256; ++b) EXPECT_EQ(LROT8(static_cast<uint8_t>(b), 9), 0) << b;
  EXPECT_EQ(RROT8(0x01, 1), 0x80);
  EXPECT_EQ(LROT8(0x81, 1), 0x03);
  EXPECT_EQ(LROT8(0x5A, 0), 0x5A);
  EXPECT_EQ(LROT8(0x5A, 8), 0x5A);
  EXPECT_EQ(LROT16(0x8001, 1), 0x0003);
  EXPECT_EQ(RROT16(0x0003, 1), 0x8001);
  // A count equal to the width leaves the value as it is. In C++ a plain shift by 32 would be
  // undefined, so the count has to be masked first.
  EXPECT_EQ(LROT32(0xDEADBEEF, 32), 0xDEADBEEFu);
  EXPECT_EQ(LROT32(0xDEADBEEF, 0), 0xDEADBEEFu);
  // The low bit moves up to 0x10 and the top bit wraps round to 0x08, together 0x18.
  EXPECT_EQ(LROT32(0x80000001u, 4), 0x00000018u);
  EXPECT_EQ(RROT32(0x00000018u, 4), 0x80000001u);
  EXPECT_EQ(RROT64(1, 1), 0x8000000000000000ull);
  EXPECT_EQ(LROT64(0x8000000000000000ull, 1), 1u);
  EXPECT_EQ(LROT64(0x0123456789ABCDEFull, 64), 0x0123456789ABCDEFull);
}

TEST(NumericBits, SwapsJoinsAndParts) {
  EXPECT_EQ(SWAP8BIT(0xAB), 0xBA);
  EXPECT_EQ(SWAP16BIT(0x1234), 0x3412);
  EXPECT_EQ(SWAP32BIT(0x12345678), 0x78563412u);
  EXPECT_EQ(SWAP64BIT(0x0102030405060708ull), 0x0807060504030201ull);
  // Only the low four bits of each argument count: the 1 of 0x1A is dropped, A becomes the high
  // half and B the low half.
  EXPECT_EQ(JOIN8BIT(0x1A, 0x0B), 0xAB);
  EXPECT_EQ(JOIN16BIT(0x12, 0x34), 0x1234);
  // The first argument is the high half: 1 * 65536 + 2.
  EXPECT_EQ(JOIN32BIT(1, 2), 65538u);
  EXPECT_EQ(JOIN64BIT(1, 2), 0x100000002ull);
  EXPECT_EQ(HIOF8BIT(0xAB), 0x0A);
  EXPECT_EQ(LOOF8BIT(0xAB), 0x0B);
  EXPECT_EQ(HIOF16BIT(0x1234), 0x12);
  EXPECT_EQ(LOOF16BIT(0x1234), 0x34);
  EXPECT_EQ(HIOF32BIT(0x12345678), 0x1234u);
  EXPECT_EQ(LOOF32BIT(0x12345678), 0x5678u);
  EXPECT_EQ(HIOF64BIT(0x1122334455667788ull), 0x11223344u);
  EXPECT_EQ(LOOF64BIT(0x1122334455667788ull), 0x55667788u);
}

// Bit n has the value 1 << (n - 1). Bit 0 thus gives a shift by -1, which wraps to 31 or 63 and
// hits the top bit of the 32- and 64-bit forms. In the 16-bit form that position lies outside the
// value, so nothing is set or read.
TEST(NumericBits, SetAndGetCountFromOneAndBitZeroWraps) {
  uint32_t l32 = 0;
  SET32BIT(l32, 0, true);
  EXPECT_EQ(l32, 0x80000000u);
  uint64_t l64 = 0;
  SET64BIT(l64, 0, true);
  EXPECT_EQ(l64, 0x8000000000000000ull);
  uint16_t l16 = 0;
  SET16BIT(l16, 0, true);
  EXPECT_EQ(l16, 0);
  EXPECT_FALSE(GET16BIT(0xFFFF, 0));
  EXPECT_TRUE(GET8BIT(0xFF, 1));
  EXPECT_FALSE(GET8BIT(0xFE, 1));
  uint8_t l8 = 0;
  SET8BIT(l8, 8, true);
  EXPECT_EQ(l8, 0x80);
  SET8BIT(l8, 8, false);
  EXPECT_EQ(l8, 0);
  SET8BIT(l8, 9, true);  // outside the byte: no change
  EXPECT_EQ(l8, 0);
  l32 = 0xFFFFFFFF;
  SET32BIT(l32, 32, false);
  EXPECT_EQ(l32, 0x7FFFFFFFu);
  EXPECT_TRUE(GET64BIT(0x8000000000000000ull, 64));
}

// The sign must not count as a digit, or -123 would become "-,123". The smallest integers are
// included because their magnitude does not fit the signed type.
TEST(NumericTexts, CommaHexAndDecimal) {
  struct {
    int32_t in;
    const char* out;
  } commas[] = {{1234567, "1,234,567"}, {-123, "-123"}, {-123456, "-123,456"}, {999, "999"},
                {100, "100"},          {0, "0"},       {1000, "1,000"},       {INT32_MIN, "-2,147,483,648"}};
  for (auto& r : commas) EXPECT_EQ(INTEGERTOCOMMASTR(r.in), r.out) << r.in;
  EXPECT_EQ(INTEGER64TOCOMMASTR(INT64_MIN), "-9,223,372,036,854,775,808");
  EXPECT_EQ(INTEGER64TOCOMMASTR(INT64_MAX), "9,223,372,036,854,775,807");
  // Zero without padding gives no digits at all; the padded form below is the one that yields
  // "00".
  EXPECT_EQ(INTEGERTOHEX(0), "");
  EXPECT_EQ(INTEGERTOHEX(-1), "FFFFFFFF");
  // The width is a minimum: a longer number is not cut.
  EXPECT_EQ(INTEGERTOHEXPAD(255, 1), "FF");
  EXPECT_EQ(INTEGERTOHEXPAD(0, 2), "00");
  EXPECT_EQ(INTEGER64TOHEXPAD(255, 4), "00FF");
  EXPECT_EQ(INTEGER64TOHEX(0xFFFFFFFFFFFFFFFFull), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(ADDRESSTOSTRING(0xFFFFFFFF), "4294967295");
  EXPECT_EQ(INTEGERTOSTRING(-5), "-5");
  EXPECT_EQ(INTEGER64TOSTRING(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(BINARYTOSTRING(5), "00000101");
  EXPECT_EQ(BINARYTOSTRING(0), "00000000");
}

// Digits past the second are dropped, not rounded: 0.9765625 gives 0.97. A value that truncates to
// zero gives "0" without places. The largest row is at the edge of 32 bits: times 100 it is
// 2147483647.65, which truncates to INT32_MAX.
TEST(NumericTexts, Float2PlacesTruncatesAndChecksRange) {
  struct {
    long double in;
    const char* out;
  } rows[] = {{123.453125L, "123.45"}, {0.9765625L, "0.97"}, {0.05078125L, "0.05"}, {-0.05078125L, "-0.05"},
              {0.001L, "0"},           {0.0L, "0"},         {1.0L, "1.00"},       {21474836.4765625L, "21474836.47"}};
  for (auto& r : rows) EXPECT_EQ(FLOAT2PLACES(r.in), r.out);
  EXPECT_THROW(FLOAT2PLACES(3e7L), ERangeError);
  EXPECT_THROW(FLOAT2PLACES(-3e7L), ERangeError);
  // NaN compares false with everything, so a range check must be written to refuse it too.
  EXPECT_THROW(FLOAT2PLACES(0.0L / 0.0L), ERangeError);
}

// The first step divides by 1024 and the next ones by 1000 more each, so 1024000 is exactly
// "1.00mb". 1023999 / 1024 is 999.999 and is cut to 999.99.
TEST(NumericTexts, SizeStamps) {
  EXPECT_EQ(SIZESTAMPPREFIX(1023), "1023b");
  EXPECT_EQ(SIZESTAMPPREFIX(1024), "1.00kb");
  EXPECT_EQ(SIZESTAMPPREFIX(1023999), "999.99kb");
  EXPECT_EQ(SIZESTAMPPREFIX(1024000), "1.00mb");
  EXPECT_EQ(SIZESTAMPPREFIX(1024000000), "1.00gb");
  EXPECT_EQ(SIZESTAMP(-5), "-5bps");
  EXPECT_EQ(SIZESTAMP(2048), "2.00kbps");
  EXPECT_EQ(NICSIZESTAMP(999), "999 Bps");
  // This form changes unit at 1000 but divides by 1024, hence 0.97.
  EXPECT_EQ(NICSIZESTAMP(1000), "0.97 KBps");
  EXPECT_EQ(NICSIZESTAMP(1000000), "0.97 MBps");
  // The gigabyte step fits a divisor of 1000000000; with 1024000000 the text would be 1.95.
  EXPECT_EQ(NICSIZESTAMP(2000000000), "2.00 GBps");
}

// Only the characters are examined, not whether the text forms a number, so "1.2.3" and a lone "-"
// pass.
TEST(NumericTexts, NumericStrings) {
  EXPECT_FALSE(ISNUMERICSTRING(""));
  EXPECT_TRUE(ISNUMERICSTRING("1.2.3"));
  EXPECT_TRUE(ISNUMERICSTRING("-"));
  EXPECT_FALSE(ISNUMERICSTRING("1a"));
  EXPECT_TRUE(ISNUMERIC('7'));
  EXPECT_FALSE(ISNUMERIC('a'));
  EXPECT_TRUE(ODD(3));
  EXPECT_TRUE(EVEN(4));
  EXPECT_EQ(MIN(-1, 2), -1);
  EXPECT_EQ(MAX(-1, 2), 2);
}

// The two directions are not inverses. Reading a text gives the plain value, octal 755 = 493;
// writing takes a decimal number whose digits look like the octal mode, 755 itself.
TEST(NumericPermissions, AttrTextsBothWays) {
  EXPECT_EQ(UNIXATTRTOINTEGER("rwxr-xr-x"), 493);
  EXPECT_EQ(UNIXATTRTOINTEGER("rwxr-xr-"), -1);
  // The s is not counted as execute permission: 493 - 64 = 429.
  EXPECT_EQ(UNIXATTRTOINTEGER("rwsr-xr-x"), 429);
  EXPECT_EQ(UNIXATTRTOINTEGER("RWXRWXRWX"), 0);
  EXPECT_EQ(INTEGERTOUNIXATTR(755), "rwxr-xr-x");
  EXPECT_EQ(INTEGERTOUNIXATTR(644), "rw-r--r--");
  EXPECT_EQ(INTEGERTOUNIXATTR(0), "---------");
  EXPECT_THROW(INTEGERTOUNIXATTR(25600), ERangeError);
  EXPECT_THROW(INTEGERTOUNIXATTR(-1), ERangeError);
  try {
    INTEGERTOUNIXATTR(25600);
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "ERangeError");
    EXPECT_EQ(e.Message(), "Range check error");
  }
}

TEST(NumericDivMod, TruncatesAndRefusesZero) {
  uint16_t r = 0, m = 0;
  DIVMOD(17, 5, r, m);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(m, 2);
  DIVMOD(-17, 5, r, m);  // truncating: -3 rem -2, cut to 16 bits
  EXPECT_EQ(r, static_cast<uint16_t>(-3));
  EXPECT_EQ(m, static_cast<uint16_t>(-2));
  // 100000 - 65536 leaves 34464 in the 16-bit result, without an error.
  DIVMOD(200000, 2, r, m);  // quotient 100000 cut to 16 bits
  EXPECT_EQ(r, static_cast<uint16_t>(100000));
  EXPECT_THROW(DIVMOD(1, 0, r, m), EDivByZero);
}

// A plain increment would lose counts when two threads read the same old value. Both functions
// return the value after the change, as the last two checks show.
TEST(NumericLocked, EightThreadsCountExactly) {
  int32_t counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&counter] {
      for (int i = 0; i < 1000000; ++i) LOCKEDINC(counter);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 8000000);
  EXPECT_EQ(LOCKEDDEC(counter), 7999999);
  EXPECT_EQ(LOCKEDINC(counter), 8000000);
}

}  // namespace
}  // namespace vantrel
