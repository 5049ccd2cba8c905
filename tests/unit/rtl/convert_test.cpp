/*
 * Checks the conversions between text and integers, 80-bit Extended reals and Currency, in both
 * directions. Most tests walk a table of inputs and compare the result with a fixed expected
 * value; others compare with the C or C++ library or convert a value to text and back. Reals whose
 * exact bits matter are held as ten-byte images: FromBytes turns them into values, while
 * StoreExtended and Hex turn results back into comparable text. ErrorOf does the same for
 * exceptions, so a failure shows up as a difference between two strings. The tests share no
 * mutable state except the process locale, which one test changes and a guard object restores.
 */
#include "rtl/convert.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "rtl/exceptions.h"

namespace vantrel {
namespace {

using Bytes10 = std::array<uint8_t, 10>;

// Reads the ten bytes lowest first: eight of significand, then two of exponent and sign, the order
// in which TwentyOneDigitsRoundTrip builds its inputs.
Extended FromBytes(const Bytes10& b) { return LoadExtended(b.data()); }

// Reads exactly ten bytes, whatever sizeof(Extended) is, because a long double in memory can carry
// padding with unspecified contents. Callers must pass a ten-byte image, such as the output of
// StoreExtended.
std::string Hex(const void* p) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  static const char hex[] = "0123456789ABCDEF";
  std::string s;
  for (int i = 0; i < 10; ++i) {
    if (i) s.push_back(' ');
    s.push_back(hex[b[i] >> 4]);
    s.push_back(hex[b[i] & 15]);
  }
  return s;
}

// Returns the text of the exception f throws, or "no error", which matches none of the expected
// messages, so a call that wrongly succeeds fails the comparison. Only Exception and types derived
// from it are caught; anything else leaves the helper and fails the test.
template <class F>
std::string ErrorOf(F f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.Text();
  }
  return "no error";
}

// ---- Text to integer ----------------------------------------------------------

TEST(ConvertInteger, SignedSixtyFourBits) {
  // A leading zero does not select octal, so "0300" is 300. A sign may stand before a hexadecimal
  // prefix and negates the value after it: "-$10" is -16.
  struct Case {
    const char* text;
    int64_t value;
  } cases[] = {
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775807", INT64_MAX},
      {"$FF", 255},
      {"0x10", 16},
      {"0X1f", 31},
      {"$FFFFFFFFFFFFFFFF", -1},  // hexadecimal gives the 64-bit pattern
      {"$8000000000000000", INT64_MIN},
      {"-$10", -16},
      {"+5", 5},
      {"0300", 300},
      {"-0", 0},
      {"$0000000000000000001", 1},  // leading zeros do not count against the width
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrToInt64(c.text), c.value) << c.text;
    // The default 7 is not the value of any row, so a result that came from the fallback cannot
    // pass for a parsed one.
    EXPECT_EQ(StrToInt64Def(c.text, 7), c.value) << c.text;
  }
}

// Covers one step past each end of the range, blanks on either side, signs or prefixes with no
// digits after them, doubled signs, a sign after the prefix, and 17 hexadecimal digits where 16
// fill the width. Real-number spellings such as "1e3" and "1.0" are refused even though their
// values are whole.
const char* const kBadIntegers[] = {"9223372036854775808", "-9223372036854775809", "12a", "", " 1", "1 ", "-",
                                    "+", "$", "0x", "--1", "+-1", "0x-1", "$10000000000000000", "1e3", "1.0",
                                    "x10", "$G", "0b101", "\xD9\xA1"};

// All three entry points must agree on what is invalid: one throws, one returns the default, one
// returns false. In the NUL case the length 4 has to be given, since a plain C string would end
// after "12", and the literal is split because "\03" would be read as a single octal escape.
TEST(ConvertInteger, SignedErrors) {
  for (const char* text : kBadIntegers) {
    // The message quotes the input unchanged, so an empty string yields a pair of quotes with
    // nothing between them.
    EXPECT_EQ(ErrorOf([&] { StrToInt64(text); }),
              "EConvertError: \"" + std::string(text) + "\" is an invalid integer");
    EXPECT_EQ(StrToInt64Def(text, 7), 7) << text;
    // Preset to a value the parser has no reason to write, which shows that a failed Try call
    // leaves the caller's variable untouched.
    int64_t out = 99;
    EXPECT_FALSE(TryStrToInt64(text, out)) << text;
    EXPECT_EQ(out, 99) << text;
  }
  // Embedded NUL bytes are text like any other.
  EXPECT_EQ(StrToInt64Def(std::string_view("12\0" "3", 4), 7), 7);
}

TEST(ConvertInteger, UnsignedSixtyFourBits) {
  struct Case {
    const char* text;
    uint64_t value;
  } cases[] = {
      {"18446744073709551615", UINT64_MAX}, {"$FF", 255}, {"0xFF", 255}, {"0Xff", 255},
      {"$FFFFFFFFFFFFFFFF", UINT64_MAX},    {"+1", 1},    {"0", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToUInt64(c.text), c.value) << c.text;
  // Any minus sign is refused here, even in "-0", which the signed parser accepts as 0.
  // "18446744073709551616" has 20 digits just like the largest valid value, so a check on length
  // alone would not catch it.
  for (const char* text : {"18446744073709551616", "-1", "-0", "$", "0x", "1 ", "", "99999999999999999999"}) {
    EXPECT_EQ(ErrorOf([&] { StrToUInt64(text); }),
              "EConvertError: \"" + std::string(text) + "\" is an invalid integer");
    EXPECT_EQ(StrToUInt64Def(text, 7), 7u) << text;
  }
}

// Hexadecimal text is a bit pattern of the target's width, decimal text is a number. "$FFFFFFFF"
// therefore gives -1, while "4294967295", the same 32 bits written in decimal, is out of range.
TEST(ConvertInteger, ThirtyTwoBits) {
  struct Case {
    const char* text;
    int32_t value;
  } cases[] = {{"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"$FFFFFFFF", -1},
               {"0x7FFFFFFF", INT32_MAX}, {"-$1", -1},               {"42", 42}};
  for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
  for (const char* text : {"2147483648", "-2147483649", "$100000000", "4294967295", "", "1x"}) {
    EXPECT_EQ(ErrorOf([&] { StrToInt(text); }),
              "EConvertError: \"" + std::string(text) + "\" is an invalid integer");
    EXPECT_EQ(StrToIntDef(text, -5), -5) << text;
  }
}

TEST(ConvertInteger, ToText) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-1), "-1");
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(IntToStr(INT64_MAX), "9223372036854775807");
  EXPECT_EQ(UIntToStr(UINT64_MAX), "18446744073709551615");
  // Twenty characters is the exact worst case: INT64_MIN needs a sign and 19 digits, UINT64_MAX
  // needs 20 digits. No room is left for a terminating NUL, so the string is bounded by what the
  // call returns.
  char buf[20];
  EXPECT_EQ(std::string(buf, Int64ToChars(buf, INT64_MIN)), "-9223372036854775808");
  EXPECT_EQ(std::string(buf, UInt64ToChars(buf, UINT64_MAX)), "18446744073709551615");
}

TEST(ConvertInteger, DigitsAtEveryLengthAgreeWithPrintf) {
  // Both sides of every power of ten, the 32-bit edges and a sweep of
  // values of every length, positive and negative, against the C library's
  // printf; nothing is written past the 20 characters a buffer must have.
  std::vector<uint64_t> values = {0, 1, UINT32_MAX - 1ull, UINT32_MAX, UINT32_MAX + 1ull, UINT64_MAX,
                                  static_cast<uint64_t>(INT64_MAX), static_cast<uint64_t>(INT64_MAX) + 1};
  for (uint64_t p = 1; p <= 10000000000000000000ull; p *= 10) {
    // For p = 1000 this adds 999, 1000, 1001, 1999 and 9007. At the last power the final two
    // products wrap modulo 2^64, which is defined for unsigned types and harmless, since the
    // expected text is computed from the wrapped value itself.
    values.insert(values.end(), {p - 1, p, p + 1, 2 * p - 1, 9 * p + 7});
    // 10^19 is the largest power of ten that fits. One more multiplication would wrap to
    // 7766279631452241920, which still satisfies the loop condition, so the condition alone would
    // not end the loop.
    if (p == 10000000000000000000ull) break;
  }
  std::mt19937_64 random(20261214);
  // Unshifted 64-bit values nearly all have 19 or 20 digits; shifting right by 0 to 63 bits
  // spreads them over the shorter lengths. The fixed seed gives the same values on each run.
  for (int i = 0; i < 4000; ++i) values.push_back(random() >> (random() % 64));
  for (const uint64_t u : values) {
    char expect[32];
    char buf[24];
    // The buffer is four bytes longer than the 20 allowed. Those last bytes must still hold '#'
    // after the call, which exposes a write past the limit.
    std::memset(buf, '#', sizeof buf);
    std::snprintf(expect, sizeof expect, "%llu", static_cast<unsigned long long>(u));
    EXPECT_EQ(std::string(buf, UInt64ToChars(buf, u)), expect);
    EXPECT_EQ(std::string(buf + 20, 4), "####") << u;
    // Tests the same bits as a signed value and its negation. Subtracting in unsigned arithmetic
    // avoids signed overflow: for u = 2^63 both elements come out as INT64_MIN.
    for (const int64_t v : {static_cast<int64_t>(u), static_cast<int64_t>(0 - u)}) {
      std::memset(buf, '#', sizeof buf);
      std::snprintf(expect, sizeof expect, "%lld", static_cast<long long>(v));
      EXPECT_EQ(std::string(buf, Int64ToChars(buf, v)), expect);
      EXPECT_EQ(std::string(buf + 20, 4), "####") << v;
    }
  }
}

// ---- Text to real ----------------------------------------------------------------

// Expected bytes from python3: fractions.Fraction(decimal.Decimal(text))
// rounded to a 64-bit significand, ties to even (denormals included).
struct ParseCase {
  const char* text;
  Bytes10 bytes;
};
// The long "1.000..." rows probe rounding. 1 + 2^-64 lies halfway between 1 and the next Extended
// and goes to the even neighbour, 1; a further 1 at the end of the text tips it upward, so late
// digits must not be dropped. At the bottom, the smallest denormal is about 3.6E-4951: "2e-4951"
// is more than half of it and rounds up to it, while "1e-4952" rounds to zero and keeps its sign.
const ParseCase kParse[] = {
      {"0.1", {0xCD, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFB, 0x3F}},
      {"2.5", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x00, 0x40}},
      {"-1.5e-3", {0xD9, 0xCE, 0xF7, 0x53, 0xE3, 0xA5, 0x9B, 0xC4, 0xF5, 0xBF}},
      {"+2", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x40}},
      {".5", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFE, 0x3F}},
      {"1.", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x3F}},
      {"00012.50", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x02, 0x40}},
      {"1E-2", {0x0A, 0xD7, 0xA3, 0x70, 0x3D, 0x0A, 0xD7, 0xA3, 0xF8, 0x3F}},
      {"1e+2", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x05, 0x40}},
      {"-0", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}},
      {"6.02214076e23", {0x8C, 0xB9, 0x28, 0xBE, 0x52, 0x2E, 0x0C, 0xFF, 0x4D, 0x40}},
      {"9007199254740993", {0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x34, 0x40}},
      {"123456789012345678901234567890", {0x77, 0xF0, 0xB9, 0x61, 0xFB, 0x87, 0x74, 0xC7, 0x5F, 0x40}},
      {"0.000001", {0xB6, 0x69, 0x6C, 0xAF, 0x05, 0xBD, 0x37, 0x86, 0xEB, 0x3F}},
      {"1.0000000000000000000542101086242752217003726400434970855712890625", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x3F}},
      {"1.00000000000000000005421010862427522170037264004349708557128906250001", {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x3F}},
      {"1.0000000000000000001626303258728256651011179201304912567138671875", {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0x3F}},
      {"1e4932", {0xCD, 0xF6, 0x7E, 0x5C, 0xA9, 0xB2, 0x2C, 0xD7, 0xFE, 0x7F}},
      {"1.18973149535723176502e4932", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F}},
      {"3.6451995318824746025e-4951", {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"2e-4951", {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"1e-4950", {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"1.5e-4940", {0x93, 0x55, 0xBB, 0x94, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"3.3621031431120935063e-4932", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x01, 0x00}},
      {"1e-4952", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"-1e-4952", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}},
};

TEST(ConvertFloat, ParsesToTheNearestExtended) {
  for (const auto& c : kParse) {
    Extended v = StrToFloat(c.text);
    uint8_t got[10];
    StoreExtended(got, v);
    // Comparing bytes is stricter than ==, which would treat 0 and -0 as equal.
    EXPECT_EQ(Hex(got), Hex(c.bytes.data())) << c.text;
  }
}

TEST(ConvertFloat, Errors) {
  // Overflow is an error, not infinity: "1.2e4932" lies just above the largest finite value, about
  // 1.1897E4932. The names of infinity and NaN are refused too, so the "Inf" and "NaN" that
  // FloatToStr writes cannot be read back. Hexadecimal forms, valid for integers, are invalid
  // here.
  for (const char* text : {"1e5000", "-1e5000", "1.2e4932", "1,5", "inf", "-inf", "Infinity", "nan", "NAN", "0x1p3",
                           "0x10", "$10", "", " 1", "1 ", "1e", "1e+", "1e-", ".", "+", "-", "+.", "1.5.2", "e5",
                           "1d5", "--1", "1e5e5", "\xE2\x88\x9E", "1e99999999999999999999"}) {
    EXPECT_EQ(ErrorOf([&] { StrToFloat(text); }), "EConvertError: \"" + std::string(text) + "\" is an invalid float");
    EXPECT_TRUE(StrToFloatDef(text, 7.5L) == 7.5L) << text;
    Extended out = 3;
    EXPECT_FALSE(TryStrToFloat(text, out)) << text;
    EXPECT_TRUE(out == 3) << text;
  }
}

TEST(ConvertFloat, ExtremeExponentsAndLongDigitRuns) {
  // Underflow gives a signed zero without an error, unlike overflow. The exponent has 20 digits
  // and does not fit in 64 bits, so the parser must cope with an exponent it cannot store exactly.
  EXPECT_TRUE(StrToFloat("1e-99999999999999999999") == 0);
  EXPECT_TRUE(std::signbit(StrToFloat("-1e-99999999999999999999")));
  // A zero significand stays zero whatever the exponent; judging the exponent first would report
  // an overflow.
  EXPECT_TRUE(StrToFloat("0e99999999999") == 0);
  EXPECT_TRUE(StrToFloat("0." + std::string(6000, '0') + "1") == 0);
  // After 4940 zeros the 1 stands in decimal place 4941, so the value is 1e-4941, a denormal. Both
  // spellings must give the same value.
  EXPECT_TRUE(StrToFloat("0." + std::string(4940, '0') + "1") == StrToFloat("1e-4941"));
  EXPECT_TRUE(StrToFloat(std::string(4000, '0') + "2.5") == 2.5L);
  EXPECT_TRUE(StrToFloat("1" + std::string(300, '0')) == StrToFloat("1e300"));
  // Overflow must also be noticed when it comes from the number of digits and the text has no
  // exponent.
  EXPECT_EQ(StrToFloatDef("1" + std::string(5000, '0'), -1), -1);
}

TEST(ConvertFloat, IssueTable) {
  EXPECT_TRUE(StrToFloat(".5") == 0.5L);
  // The L suffix matters: 0.0015 has no exact binary form, and a double literal would keep only 53
  // bits and compare unequal.
  EXPECT_TRUE(StrToFloat("-1.5e-3") == -0.0015L);
  EXPECT_TRUE(StrToFloat("+2") == 2.0L);
  EXPECT_TRUE(StrToFloatDef("abc", -1) == -1.0L);
  EXPECT_EQ(ErrorOf([] { StrToFloat("1e5000"); }), "EConvertError: \"1e5000\" is an invalid float");
}

// Restores the process locale when the test ends.
class NumericLocale {
 public:
  // With a null name, setlocale only reports the current setting. The result is copied because a
  // later setlocale call may overwrite the string it points to.
  NumericLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {}
  ~NumericLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  // Returns false, leaving the locale as it was, when the system does not know the name.
  bool Set(const char* name) { return std::setlocale(LC_NUMERIC, name) != nullptr; }

 private:
  std::string saved_;
};

TEST(ConvertFloat, IgnoresTheProcessLocale) {
  NumericLocale locale;
  // The same locale goes by either spelling depending on the system, so the test is skipped only
  // when both are refused.
  if (!locale.Set("de_DE.UTF-8") && !locale.Set("de_DE.utf8")) {
    GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed (scripts/install-deps generates it); "
                    "the locale-independence row is skipped";
  }
  // Without this check, a locale that keeps the decimal point would let the rest pass while
  // proving nothing.
  ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the German locale should use a decimal comma";
  EXPECT_TRUE(StrToFloat("2.5") == 2.5L);
  EXPECT_FALSE(TryStrToFloat("2,5", *std::make_unique<Extended>()));
  EXPECT_TRUE(StrToFloat("1e-4950") > 0);  // the denormal path, too
  // count holds the amount in ten-thousandths: 1.5 * 10000 = 15000.
  EXPECT_EQ(StrToCurr("1.5").count, 15000);
  EXPECT_EQ(FloatToStr(2.5L), "2.5");
  EXPECT_EQ(FloatToStr(1234567890123456.0L), "1.23456789012346E15");
  EXPECT_EQ(CurrToStr(Currency{15000}), "1.5");
  DecimalDigits d;
  // The digits carry no separator of any kind: 2.50 comes back as "250", and placing the point is
  // left to the code that lays out the text.
  FloatToFixedDigits(2.5L, 2, d);
  EXPECT_EQ(d.digits, "250");
}

// ---- Real to text ----------------------------------------------------------------

TEST(FloatToText, IssueTable) {
  // Values are rounded to 15 significant digits, and trailing zeros of the fraction are dropped.
  // Plain notation reaches from 0.0001 up to 999999999999999; 0.00001 and 1e15 switch to the
  // exponent form. Negative zero prints without its sign. A float widened to Extended keeps its
  // own rounding error, hence "0.100000001490116" for 0.1f.
  struct Case {
    Extended value;
    const char* text;
  } cases[] = {
      {0.1L, "0.1"},
      {1E20L, "1E20"},
      {static_cast<Extended>(1.0 / 3.0), "0.333333333333333"},
      {static_cast<Extended>(2.0 / 3.0), "0.666666666666667"},
      {100, "100"},
      {-2.5L, "-2.5"},
      {123456789012345.0L, "123456789012345"},
      {1234567890123456.0L, "1.23456789012346E15"},
      {0.0001L, "0.0001"},
      {0.00001L, "1E-5"},
      {0, "0"},
      {-0.0L, "0"},
      {std::numeric_limits<Extended>::infinity(), "Inf"},
      {-std::numeric_limits<Extended>::infinity(), "-Inf"},
      {std::numeric_limits<Extended>::quiet_NaN(), "NaN"},
      {static_cast<Extended>(0.1), "0.1"},
      {static_cast<Extended>(0.1f), "0.100000001490116"},
      {1e15L, "1E15"},
      {999999999999999.0L, "999999999999999"},
      {-1e-5L, "-1E-5"},
      {1.5e300L, "1.5E300"},
      {LDBL_MAX, "1.18973149535723E4932"},
      {LDBL_TRUE_MIN, "3.64519953188247E-4951"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), c.text) << static_cast<double>(c.value);
}

// Expected texts from python3: the exact value as decimal.Decimal, quantized to
// 15 significant digits with ROUND_HALF_UP (ties away from zero), laid out
// by the general-format rule.
struct TextCase {
  Bytes10 bytes;
  const char* text;
};
// Two neighbouring rows share their upper bytes yet print as 999999999999999 and 1E15. Rounding
// comes before the choice of layout, so a value below 1e15 that rounds up to it already takes the
// exponent form.
const TextCase kText[] = {
      {{0x73, 0xBD, 0xA2, 0x48, 0xE3, 0xEF, 0xC3, 0xDA, 0xF1, 0xF1}, "-1.59328395839674E3849"},
      {{0x34, 0xC5, 0xE1, 0xC7, 0x9A, 0x5E, 0x89, 0xF6, 0x22, 0x84}, "-9.99972097199413E-4614"},
      {{0x82, 0x94, 0x99, 0x35, 0xC9, 0x55, 0x23, 0xD1, 0xD6, 0xBF}, "-7.43007531909554E-13"},
      {{0x95, 0x9D, 0x85, 0x0E, 0x2D, 0x77, 0xCF, 0xE0, 0xD3, 0x3F}, "9.98358783339486E-14"},
      {{0x64, 0x10, 0x92, 0xE9, 0x04, 0xE9, 0xFD, 0x83, 0xC2, 0x3F}, "4.47205738290587E-19"},
      {{0xBF, 0x9C, 0xE5, 0x02, 0x08, 0xEE, 0xA3, 0x8D, 0x86, 0x0A}, "1.75536073627312E-4121"},
      {{0xFF, 0x77, 0x8A, 0x3A, 0x6B, 0x1F, 0xC9, 0x9E, 0xBC, 0x3F}, "8.40604155987162E-21"},
      {{0x91, 0x66, 0x83, 0x35, 0x73, 0x62, 0xB0, 0x89, 0xD6, 0xBF}, "-4.89169601636952E-13"},
      {{0xE2, 0x57, 0xE5, 0x0F, 0x96, 0x7A, 0x03, 0xE4, 0x26, 0xE3}, "-1.65837117932167E2709"},
      {{0x8B, 0x32, 0x9D, 0xC3, 0x14, 0x69, 0x57, 0xC2, 0xE1, 0x3F}, "1.41402013221879E-9"},
      {{0x25, 0x68, 0xDB, 0xD7, 0x3A, 0xF1, 0x89, 0xFE, 0xC9, 0x3F}, "1.10388624077357E-16"},
      {{0xA8, 0x96, 0x3C, 0xE2, 0x01, 0xE6, 0xC9, 0xBB, 0xCD, 0x3F}, "1.30304562892372E-15"},
      {{0x7D, 0xD3, 0xC4, 0x89, 0x55, 0x92, 0x86, 0xE8, 0x28, 0x40}, "3994760599079.08"},
      {{0x88, 0x1A, 0xDC, 0x75, 0xFF, 0xCF, 0x1E, 0xE9, 0x38, 0xB6}, "-6.05746747502629E-754"},
      {{0x77, 0x91, 0x98, 0x90, 0x98, 0x63, 0x30, 0x9F, 0x50, 0xCE}, "-2.34227157077512E1103"},
      {{0x26, 0x8D, 0xAE, 0x79, 0xA2, 0x35, 0x02, 0xBD, 0xC9, 0x40}, "9.49141124020883E60"},
      {{0x84, 0x0B, 0x42, 0xE4, 0x59, 0xFC, 0xB6, 0x96, 0xFF, 0xFB}, "-7.79254459459116E4623"},
      {{0xF1, 0xEF, 0x6B, 0x2F, 0x43, 0x01, 0x2C, 0xBA, 0x2F, 0x40}, "409396325015256"},
      {{0xD7, 0xF8, 0x9E, 0x49, 0x70, 0x02, 0x16, 0x94, 0xDE, 0x3F}, "1.34683409406025E-10"},
      {{0x17, 0xBF, 0x98, 0x19, 0x72, 0x93, 0x73, 0x9C, 0xCB, 0xBF}, "-2.71400035419119E-16"},
      {{0x30, 0x17, 0x6E, 0x73, 0xE3, 0x20, 0x09, 0xEE, 0xD0, 0xBF}, "-1.3213633414576E-14"},
      {{0x44, 0x60, 0x91, 0x9D, 0x48, 0x52, 0x7A, 0xF1, 0x19, 0xC0}, "-126603922.269234"},
      {{0x8F, 0xF3, 0x81, 0xC3, 0xA2, 0xD0, 0x23, 0x8C, 0x24, 0xC0}, "-150474074288.877"},
      {{0xE4, 0x42, 0xA5, 0x2D, 0x9A, 0x01, 0xDE, 0xB8, 0xDB, 0xBF}, "-2.10169687248404E-11"},
      {{0x60, 0xAF, 0x5A, 0xD9, 0x11, 0x7B, 0x70, 0x9A, 0xBE, 0xF6}, "-1.03977005223781E4219"},
      {{0x65, 0x18, 0x7D, 0x02, 0xD7, 0xC5, 0x42, 0xBB, 0xF7, 0xF4}, "-1.35512132898795E4082"},
      {{0xA7, 0x69, 0xF2, 0xCD, 0x2B, 0x85, 0xC1, 0x9F, 0x82, 0x8D}, "-1.92111376447077E-3891"},
      {{0x72, 0xCB, 0xFB, 0xC8, 0xB2, 0xE0, 0x37, 0xDE, 0x28, 0x40}, "3817680849699.93"},
      {{0xC6, 0xA7, 0xBF, 0xBD, 0x33, 0xC0, 0xD4, 0xDB, 0xBD, 0x3F}, "2.32755185952797E-20"},
      {{0xEF, 0x0A, 0xE3, 0x9D, 0xD8, 0x0A, 0x7E, 0xA7, 0x8C, 0x26}, "8.06052377454086E-1962"},
      {{0xBE, 0xAD, 0x37, 0x34, 0x2C, 0x79, 0xBE, 0x84, 0x84, 0xA9}, "-3.87418186233135E-1733"},
      {{0x47, 0x1B, 0xE7, 0x1F, 0x4D, 0x8F, 0xE7, 0xEA, 0x18, 0x40}, "61578813.2050722"},
      {{0x75, 0xF6, 0x2F, 0xB4, 0xDE, 0x88, 0xEE, 0xB2, 0x07, 0xD6}, "-9.00851171606705E1697"},
      {{0x55, 0x24, 0x27, 0xED, 0x43, 0xAB, 0x2A, 0xC9, 0xEC, 0x3F}, "2.99761706295099E-6"},
      {{0x47, 0x02, 0x1F, 0x9A, 0x12, 0x5A, 0x50, 0xE2, 0xD8, 0x3F}, "3.2161135891298E-12"},
      {{0xAE, 0x03, 0x76, 0x43, 0xEE, 0xE5, 0x6A, 0xFD, 0x0E, 0x40}, "64874.8981668628"},
      {{0x00, 0x40, 0x9B, 0x78, 0x9A, 0x5A, 0xAB, 0xF8, 0xF4, 0x3F}, "0.000948598294251296"},
      {{0x00, 0x18, 0x54, 0xE3, 0x47, 0xC1, 0x60, 0xE7, 0x38, 0xC0}, "-2.60508411484787E17"},
      {{0x00, 0xF0, 0x35, 0xAF, 0x76, 0xCF, 0x93, 0x9B, 0x28, 0xC0}, "-2672799111868.84"},
      {{0x00, 0xF8, 0xEC, 0x57, 0xC0, 0x7E, 0xA8, 0xE0, 0x24, 0x40}, "241224888341.981"},
      {{0x00, 0xA0, 0x5A, 0xFE, 0x51, 0xDC, 0x04, 0xFD, 0x00, 0xC0}, "-3.95342166907487"},
      {{0x00, 0xA8, 0xCA, 0xBB, 0xCE, 0x08, 0xE1, 0x88, 0xF3, 0x3F}, "0.000261076051030336"},
      {{0x00, 0xE8, 0xDB, 0x8D, 0x32, 0x62, 0xED, 0xA4, 0x1C, 0xC0}, "-691755148.638534"},
      {{0x00, 0x98, 0xC8, 0x74, 0xDD, 0xDA, 0x33, 0xFB, 0x25, 0x40}, "539453386426.392"},
      {{0x00, 0xC8, 0x8E, 0xF2, 0xC9, 0x8D, 0x5C, 0xB2, 0xED, 0xBF}, "-5.31558807272513E-6"},
      {{0x00, 0x38, 0x71, 0x3E, 0x0B, 0x00, 0x27, 0xEA, 0x26, 0x40}, "1005676661566.44"},
      {{0x00, 0x40, 0x2C, 0x87, 0xF5, 0xB9, 0xC6, 0xAE, 0xE9, 0x3F}, "3.25546180849125E-7"},
      {{0x00, 0x68, 0x9F, 0x89, 0x89, 0xE3, 0x4E, 0x8C, 0x14, 0x40}, "2298808.88431405"},
      {{0x00, 0xC0, 0xFF, 0x9F, 0x31, 0xA9, 0x5F, 0xE3, 0x30, 0x40}, "999999999999999"},
      {{0x5C, 0xDF, 0xFF, 0x9F, 0x31, 0xA9, 0x5F, 0xE3, 0x30, 0x40}, "999999999999999"},
      {{0xA4, 0xE0, 0xFF, 0x9F, 0x31, 0xA9, 0x5F, 0xE3, 0x30, 0x40}, "1E15"},
      {{0x2C, 0x65, 0x19, 0xE2, 0x58, 0x17, 0xB7, 0xD1, 0xF1, 0x3F}, "0.0001"},
      {{0x2C, 0x25, 0xE0, 0x9B, 0x53, 0x3E, 0xC5, 0xA7, 0xEE, 0x3F}, "9.9999E-6"},
      {{0xAB, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xFD, 0x3F}, "0.333333333333333"},
      {{0xAB, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xFE, 0xBF}, "-0.666666666666667"},
};

// The bytes go into the failure message because 15 digits are too few to identify an Extended.
TEST(FloatToText, GoldenValues) {
  for (const auto& c : kText) EXPECT_EQ(FloatToStr(FromBytes(c.bytes)), c.text) << Hex(c.bytes.data());
}

// Other precisions; exact ties round away from zero (2.5 -> "3",
// 1234567890123465 -> ...47), which the nearest-even rounding of printf
// would not.
struct PrecisionCase {
  Bytes10 bytes;
  // Counts significant digits, not decimals, and also limits plain notation: at precision 1 a
  // result of ten is written "1E1", because it needs two digits before the point.
  int precision;
  const char* text;
};
const PrecisionCase kPrecision[] = {
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x00, 0x40}, 1, "3"},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFC, 0x3F}, 2, "0.13"},
      {{0x00, 0x20, 0x59, 0x57, 0x91, 0xA7, 0x5A, 0x8C, 0x31, 0x40}, 15, "1.23456789012347E15"},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x98, 0x02, 0x40}, 1, "1E1"},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0xFD, 0x3F}, 3, "0.313"},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x00, 0xC0}, 1, "-3"},
      {{0x00, 0x00, 0x00, 0xA0, 0x31, 0xA9, 0x5F, 0xE3, 0x30, 0x40}, 15, "1E15"},
      {{0x00, 0xE0, 0xFF, 0x9F, 0x31, 0xA9, 0x5F, 0xE3, 0x30, 0x40}, 15, "1E15"},
      {{0xF0, 0xDD, 0x07, 0x9C, 0x7C, 0xE5, 0x07, 0xCF, 0xEE, 0x3F}, 15, "1.234E-5"},
      {{0x52, 0x38, 0xF3, 0xBE, 0x1B, 0x0C, 0x91, 0xE0, 0x2D, 0x40}, 15, "123456789012346"},
      {{0xAB, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xFD, 0x3F}, 18, "0.333333333333333333"},
      {{0xAB, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xFE, 0x3F}, 4, "0.6667"},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x01, 0x40}, 1, "7"},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0x01, 0x40}, 1, "5"},
};

TEST(FloatToText, GeneralFormatPrecisionAndTies) {
  for (const auto& c : kPrecision)
    EXPECT_EQ(FloatToStrGeneral(FromBytes(c.bytes), c.precision), c.text)
        << Hex(c.bytes.data()) << " precision " << c.precision;
}

// Rounding to a number of decimals (for %f-style formats), python3
// decimal quantize with ROUND_HALF_UP on the exact value.
struct FixedCase {
  Bytes10 bytes;
  int decimals;
  // Holds the digits without sign, point or leading zeros, and is empty when the value rounds to
  // zero. Otherwise its length is exponent + 1 + decimals: "123457" with exponent 3 and 2 decimals
  // has 3 + 1 + 2 = 6 digits.
  const char* digits;
  // Power of ten of the first digit: "314" with 0 reads 3.14, and "13" with -1 reads 0.13.
  int exponent;
};
const FixedCase kFixed[] = {
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA0, 0x00, 0x40}, 0, "3", 0},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFE, 0x3F}, 0, "1", 0},
      {{0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFD, 0x3F}, 0, "", 0},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFC, 0x3F}, 2, "13", -1},
      {{0x00, 0xD8, 0xA3, 0x70, 0x3D, 0x0A, 0xD7, 0xA3, 0xF7, 0x3F}, 2, "1", -2},
      {{0x00, 0xC0, 0xF5, 0x28, 0x5C, 0x8F, 0xC2, 0xF5, 0xF8, 0x3F}, 2, "1", -2},
      {{0x32, 0xFC, 0x14, 0x5E, 0xF7, 0x5F, 0x42, 0xA2, 0x9B, 0x3F}, 2, "", 0},
      {{0x00, 0x68, 0xD5, 0xE7, 0x6A, 0x2B, 0x52, 0x9A, 0x09, 0x40}, 2, "123457", 3},
      {{0x00, 0xE8, 0x51, 0xB8, 0x1E, 0x85, 0xEB, 0x9F, 0x02, 0x40}, 2, "999", 0},
      {{0x00, 0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xFA, 0x3F}, 1, "1", -1},
      {{0x1D, 0x72, 0x33, 0xDC, 0x80, 0xCF, 0x0F, 0xC9, 0x00, 0x40}, 2, "314", 0},
      {{0x00, 0x30, 0x33, 0x33, 0x33, 0x33, 0x33, 0xB3, 0xFE, 0x3F}, 0, "1", 0},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFE, 0xBF}, 0, "1", 0},
      {{0x00, 0x40, 0x0A, 0xD7, 0xA3, 0x70, 0xFD, 0xF9, 0x08, 0x40}, 1, "10000", 3},
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF6, 0x05, 0x40}, 3, "123000", 2},
};

TEST(FloatToText, FixedDigits) {
  for (const auto& c : kFixed) {
    DecimalDigits d;
    Extended v = FromBytes(c.bytes);
    FloatToFixedDigits(v, c.decimals, d);
    EXPECT_EQ(d.digits, c.digits) << Hex(c.bytes.data()) << " decimals " << c.decimals;
    // With no digits there is no leading digit for an exponent to describe, so the table's 0 is
    // only a filler in those rows.
    if (*c.digits) {
      EXPECT_EQ(d.exponent, c.exponent) << Hex(c.bytes.data());
    }
    // The sign is reported apart from the digits, which is why a negative row expects the same
    // digit text as a positive one.
    EXPECT_EQ(d.negative, std::signbit(v));
  }
}

// Values at and beside the powers of ten, far from and near 1, where the
// decade of the leading digit decides how many digits are kept: the digits
// must be those of the library's own fixed rounding (no value here is an
// exact tie, where the two roundings differ).
TEST(FloatToText, FixedDigitsAtDecadeEdges) {
  for (int k = -40; k <= 40; ++k) {
    const Extended p = std::strtold(("1e" + std::to_string(k)).c_str(), nullptr);
    // One step below a power of ten the leading digit sits a decade lower, yet rounding may carry
    // it back up: just under 1000 with 2 decimals becomes 1000.00, one digit longer than 999.99.
    for (const Extended v : {std::nextafter(p, 0.0L), p, std::nextafter(p, 2 * p), p * 0.999999L, p * 1.5L}) {
      for (const int decimals : {0, 1, 2, 5, 12, 30}) {
        // Large enough for the longest case, about 1.5e40 with 30 decimals: 41 digits, the point
        // and 30 more make 72 characters.
        char buf[200];
        const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
        ASSERT_EQ(r.ec, std::errc());
        std::string expected;
        // Reduces the library's text to the form of DecimalDigits: the point goes, and zeros go
        // only until the first other digit. "0.0150" becomes "150" and "0.00" becomes empty.
        for (const char* c = buf; c < r.ptr; ++c)
          if (*c != '.' && (*c != '0' || !expected.empty())) expected.push_back(*c);
        DecimalDigits d;
        FloatToFixedDigits(v, decimals, d);
        EXPECT_EQ(d.digits, expected) << "1e" << k << " " << static_cast<double>(v) << " decimals " << decimals;
      }
    }
  }
}

TEST(FloatToText, SignificantDigitsKeepTrailingZeros) {
  DecimalDigits d;
  FloatToDigits(1.5L, 5, d);
  EXPECT_EQ(d.digits, "15000");
  EXPECT_EQ(d.exponent, 0);
  // The carry runs through all the digits: 9.99999 kept to 3 digits becomes 10.0, so the exponent
  // rises from 0 to 1 while the digit count stays at 3.
  FloatToDigits(-9.99999L, 3, d);
  EXPECT_EQ(d.digits, "100");
  EXPECT_EQ(d.exponent, 1);
  EXPECT_TRUE(d.negative);
  // Zero has no leading digit, so the result is empty, not "0000". Reusing d also shows that a
  // call replaces the digits of the one before.
  FloatToDigits(0.0L, 4, d);
  EXPECT_EQ(d.digits, "");
  EXPECT_EQ(NonFiniteText(std::numeric_limits<Extended>::quiet_NaN()), std::string("NaN"));
  // A null result marks a finite number, for which the caller has to produce digits.
  EXPECT_EQ(NonFiniteText(1.0L), nullptr);
}

TEST(FloatToText, TwentyOneDigitsRoundTrip) {
  // 21 significant digits identify every Extended: text and back must give
  // the same bits, normal and denormal values alike.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 3000; ++i) {
    uint8_t in[10];
    // This format stores the leading 1 of the significand explicitly, so the top bit has to be set
    // for a normal value.
    uint64_t mantissa = rng() | (uint64_t{1} << 63);
    // The remainder runs from 0 to 0x7FFE. That leaves out 0x7FFF, the exponent of infinities and
    // NaNs, whose text TryStrToFloat refuses.
    uint16_t exponent = static_cast<uint16_t>(rng() % 0x7FFF);
    if (i % 10 == 0) {
      exponent = 0;
      // A shift of 1 to 63 clears the top bit, as a denormal requires. Since that bit was set
      // before, at least one bit survives and the significand cannot become zero.
      mantissa >>= 1 + rng() % 63;
    }
    uint16_t se = static_cast<uint16_t>(exponent | ((rng() & 1) << 15));
    std::memcpy(in, &mantissa, 8);
    std::memcpy(in + 8, &se, 2);
    Extended v = LoadExtended(in);
    // A 64-bit significand needs 1 + 64 * log10(2), about 20.3, decimal digits to be recovered for
    // certain, hence 21.
    std::string text = FloatToStrGeneral(v, 21);
    Extended back = 0;
    ASSERT_TRUE(TryStrToFloat(text, back)) << text;
    uint8_t out[10];
    StoreExtended(out, back);
    ASSERT_EQ(Hex(in), Hex(out)) << text;
  }
}

}  // namespace
}  // namespace vantrel
