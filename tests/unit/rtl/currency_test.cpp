/*
 * Checks a fixed-point money type stored as a signed 64-bit count of ten-thousandths, so 1.5 is
 * 15000. Conversions and arithmetic are run through Count, which turns either the resulting count
 * or the raised error into one string, so a table can mix good values and failures. Operands in
 * those tables go through V so that the work happens at run time. The text tests cover the other
 * two directions: formatting, which keeps 15 significant digits, and parsing, which is exact and
 * rounds half to even.
 */
#include "rtl/currency.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "fp_operands.h"
#include "rtl/convert.h"
#include "rtl/exceptions.h"

namespace vantrel {
namespace {

using test::kInvalidOp;
using test::V;
// Adds Currency to the V overloads taken from the test namespace. The volatile read hides the
// value from the optimiser, so operations on it can't be folded at compile time.
Currency V(Currency c) {
  volatile int64_t v = c.count;
  return Currency{v};
}


// The count, or the error text.
template <class F>
std::string Count(F f) {
  // Only Exception and its descendants become text. Another exception type escapes and fails the
  // whole test instead of one row.
  try {
    return std::to_string(f().count);
  } catch (const Exception& e) {
    return e.Text();
  }
}

TEST(Currency, Layout) {
  // Raw code may treat a Currency as a plain 64-bit integer: same size and alignment, copyable
  // with memcpy, and the count as its whole content.
  static_assert(sizeof(Currency) == 8 && alignof(Currency) == 8);
  static_assert(std::is_trivially_copyable_v<Currency> && std::is_standard_layout_v<Currency>);
  Currency c{15000};
  int64_t raw;
  std::memcpy(&raw, &c, 8);
  EXPECT_EQ(raw, 15000);
}

TEST(Currency, RoundsScaledValuesHalfToEven) {
  // The input is already multiplied by 10000, so only the rounding and the range check are at
  // work. Ties go to the even neighbour: 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2. The valid range
  // is -2^63 to 2^63 - 1 after rounding; infinities and NaN raise the same invalid operation as a
  // value out of range.
  struct Case {
    Extended scaled;
    const char* expected;
  } cases[] = {
      {0.5L, "0"},   {1.5L, "2"},   {2.5L, "2"}, {-2.5L, "-2"},   {-0.5L, "0"},  {3.5L, "4"},
      {2.4999999L, "2"}, {2.5000001L, "3"},
      {9223372036854775807.0L, "9223372036854775807"},  // exact in extended precision
      {-9223372036854775808.0L, "-9223372036854775808"},
      {0x1p63L, kInvalidOp.c_str()},
      {0x1p63L - 0.5L, kInvalidOp.c_str()},  // a tie that rounds to even 2^63
      {-0x1p63L - 1.0L, kInvalidOp.c_str()},
      {std::numeric_limits<Extended>::infinity(), kInvalidOp.c_str()},
      {std::numeric_limits<Extended>::quiet_NaN(), kInvalidOp.c_str()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Count([&] { return CurrencyFromScaled(V(c.scaled)); }), c.expected)
        << "scaled " << static_cast<double>(c.scaled);
}

TEST(Currency, ConversionsIn) {
  // The source value times 10000 must fit in 64 bits. 922337203685477 gives 9223372036854770000,
  // just under the limit, while 10^15 gives 10^19 and is refused. Two different errors are kept
  // apart for doubles: 1e300 has a finite product that doesn't fit the count (invalid operation),
  // but DBL_MAX x 10000 overflows the double format itself (EOverflow).
  struct Case {
    const char* name;
    std::string got;
    const char* expected;
  } cases[] = {
      {"Int64 922337203685477", Count([] { return CurrencyFromInt64(V(int64_t{922337203685477})); }),
       "9223372036854770000"},
      {"Int64 1000000000000000", Count([] { return CurrencyFromInt64(V(int64_t{1000000000000000})); }),
       kInvalidOp.c_str()},
      {"Int64 -922337203685477", Count([] { return CurrencyFromInt64(V(int64_t{-922337203685477})); }),
       "-9223372036854770000"},
      {"UInt64 max", Count([] { return CurrencyFromUInt64(V(~uint64_t{0})); }), kInvalidOp.c_str()},
      {"UInt64 7", Count([] { return CurrencyFromUInt64(V(uint64_t{7})); }), "70000"},
      // The product 0.1 x 10000 is taken in single precision: 1000.0000149... -> 1000.
      {"Single 0.1", Count([] { return CurrencyFromSingle(V(0.1f)); }), "1000"},
      {"Single 16777217 (is 16777216)", Count([] { return CurrencyFromSingle(V(16777217.0f)); }),
       "167772160000"},
      {"Double 2.5", Count([] { return CurrencyFromDouble(V(2.5)); }), "25000"},
      {"Double 0.1", Count([] { return CurrencyFromDouble(V(0.1)); }), "1000"},
      {"Double 0.00005 (tie to even)", Count([] { return CurrencyFromDouble(V(0.00005)); }), "0"},
      {"Double NaN", Count([] { return CurrencyFromDouble(V(std::nan(""))); }), kInvalidOp.c_str()},
      {"Double 1e300", Count([] { return CurrencyFromDouble(V(1e300)); }), kInvalidOp.c_str()},
      {"Double DBL_MAX (product overflows)", Count([] { return CurrencyFromDouble(V(DBL_MAX)); }),
       "EOverflow: Floating point overflow"},
      {"Extended 1.23456", Count([] { return CurrencyFromExtended(V(1.23456L)); }), "12346"},
      {"Extended -Inf", Count([] { return CurrencyFromExtended(V(-std::numeric_limits<Extended>::infinity())); }),
       kInvalidOp.c_str()},
  };
  // The conversions already ran while the table was being built; this loop only compares their
  // strings.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(Currency, ConversionsOut) {
  // Divided by 10000 in extended precision, then rounded.
  EXPECT_EQ(CurrencyToDouble(Currency{12345}), 1.2345);
  EXPECT_EQ(CurrencyToSingle(Currency{12345}), 1.2345f);
  EXPECT_TRUE(CurrencyToExtended(Currency{15000}) == 1.5L);
  EXPECT_TRUE(CurrencyToExtended(Currency{12345}) == 12345.0L / 10000.0L);
  // The lowest count has no positive counterpart, so a conversion that negated first and divided
  // afterwards would break here.
  EXPECT_EQ(CurrencyToDouble(Currency{INT64_MIN}), -922337203685477.5808);
  // Scaled forms used by comparisons: the float x 10000 rounded in its own
  // format equals the count of the Currency 0.1.
  EXPECT_TRUE(CurrencyScaledSingle(0.1f) == 1000.0L);
  EXPECT_TRUE(CurrencyScaledDouble(0.1) == 1000.0L);
  // FLT_MAX x 10000 doesn't fit single precision, so a finite operand raises. The next check shows
  // that an operand already infinite passes through.
  EXPECT_THROW(CurrencyScaledSingle(V(FLT_MAX)), EOverflow);
  EXPECT_TRUE(std::isinf(CurrencyScaledSingle(V(HUGE_VALF))));  // an infinite operand: no error
}

TEST(Currency, Arithmetic) {
  // Operands are counts, so a product has to be divided by 10000 and a quotient multiplied by it.
  // For 1.5 * 0.0001 that is 15000 x 1 / 10000 = 1.5, a tie that goes to 2; 2 / 3 is 20000 x 10000
  // / 30000 = 6666.67, giving 6667. Results beyond the 64-bit range raise instead of wrapping,
  // including the negated minimum, whose magnitude 2^63 is one too large. Zero over zero is an
  // invalid operation, not a division by zero.
  struct Case {
    const char* name;
    std::string got;
    const char* expected;
  } cases[] = {
      {"1.5 + UInt8 2",
       Count([] { return CurrencyFromScaled(CurrencyScaled(V(Currency{15000})) + CurrencyScaledInt64(V(int64_t{2}))); }),
       "35000"},
      {"1 / 3", Count([] { return CurrencyDiv(V(Currency{10000}), V(Currency{30000})); }), "3333"},
      {"2 / 3", Count([] { return CurrencyDiv(V(Currency{20000}), V(Currency{30000})); }), "6667"},
      {"0.5 * 0.0001", Count([] { return CurrencyMul(V(Currency{5000}), V(Currency{1})); }), "0"},
      {"1.5 * 0.0001", Count([] { return CurrencyMul(V(Currency{15000}), V(Currency{1})); }), "2"},
      {"-1.5 * 0.0001", Count([] { return CurrencyMul(V(Currency{-15000}), V(Currency{1})); }), "-2"},
      {"1.5 * 2", Count([] { return CurrencyMul(V(Currency{15000}), V(Currency{20000})); }), "30000"},
      {"max + 0.0001", Count([] { return CurrencyAdd(V(Currency{INT64_MAX}), V(Currency{1})); }), kInvalidOp.c_str()},
      {"min - 0.0001", Count([] { return CurrencySub(V(Currency{INT64_MIN}), V(Currency{1})); }), kInvalidOp.c_str()},
      {"max - 1", Count([] { return CurrencySub(V(Currency{INT64_MAX}), V(Currency{10000})); }),
       "9223372036854765807"},
      {"1 / 0", Count([] { return CurrencyDiv(V(Currency{10000}), V(Currency{0})); }),
       "EZeroDivide: Division by zero"},
      {"0 / 0", Count([] { return CurrencyDiv(V(Currency{0}), V(Currency{0})); }), kInvalidOp.c_str()},
      {"-(min)", Count([] { return CurrencyNegate(V(Currency{INT64_MIN})); }), kInvalidOp.c_str()},
      {"-(max)", Count([] { return CurrencyNegate(V(Currency{INT64_MAX})); }), "-9223372036854775807"},
      {"-(1.5)", Count([] { return CurrencyNegate(V(Currency{15000})); }), "-15000"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(Currency, Text) {
  // Output is cut to 15 significant digits and trailing zeros are dropped. INT64_MAX stands for
  // 922337203685477.5807, whose integer part already uses up the 15 digits, so it prints as
  // 922337203685478. Such text therefore doesn't always read back to the same count.
  struct Case {
    int64_t count;
    const char* text;
  } cases[] = {
      {12346, "1.2346"},
      {15000, "1.5"},
      {-15000, "-1.5"},
      {0, "0"},
      {1, "0.0001"},
      {10, "0.001"},
      {-1, "-0.0001"},
      {10000, "1"},
      {INT64_MAX, "922337203685478"},
      {INT64_MIN, "-922337203685478"},
      {10000000000000000, "1000000000000"},
      // 16 significant digits: an exact tie rounds away from zero.
      {1000000000000005, "100000000000.001"},
      {-1000000000000005, "-100000000000.001"},
      {1000000000000004, "100000000000"},
      {INT64_C(9223372036854770000), "922337203685477"},
      {INT64_C(9999999999999999), "1000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(CurrToStr(Currency{c.count}), c.text) << c.count;
}

// Counts computed with python3: decimal.Decimal(text) * 10000 quantized with
// ROUND_HALF_EVEN; false where the count leaves the signed 64-bit range.
TEST(Currency, FromTextExactlyHalfToEven) {
  // Rounding happens before the range check. "-922337203685477.58085" is the count
  // -9223372036854775808.5, whose tie goes to the even minimum and fits, while "...58095" lands
  // beyond it. Digits and exponent are combined exactly: "12345678901234567890e-10" gives
  // 12345678901234.56789 ten-thousandths, rounded to 12345678901235. Blanks, a comma, a currency
  // sign and the words inf and nan are refused.
  struct Case {
    const char* text;
    bool ok;
    int64_t count;
  } cases[] = {
      {"1.23456", true, 12346LL},
      {"0.00005", true, 0LL},
      {"0.00015", true, 2LL},
      {"-0.00025", true, -2LL},
      {"922337203685477.5807", true, 9223372036854775807LL},
      {"922337203685477.5808", false, 0},
      {"-922337203685477.5808", true, INT64_MIN},
      {"-922337203685477.58085", true, INT64_MIN},
      {"-922337203685477.58095", false, 0},
      {"1e3", true, 10000000LL},
      {"1.5E-2", true, 150LL},
      {"12345678901234567890e-10", true, 12345678901235LL},
      {"0.000049999999999999999999", true, 0LL},
      {"1e-100000", true, 0LL},
      {"1e15", false, 0},
      {"-0", true, 0LL},
      {"5e-5", true, 0LL},
      {"15e-5", true, 2LL},
      {"+7.", true, 70000LL},
      {"0.0001", true, 1LL},
      {"99999999999999.99995", true, 1000000000000000000LL},
      {"12.5", true, 125000LL},
      {"1E+4", true, 100000000LL},
      {"00000000000000000000000000001.5", true, 15000LL},
      {"1e99999999999999999999", false, 0},
      {"abc", false, 0},
      {"", false, 0},
      {"1,5", false, 0},
      {" 1", false, 0},
      {"inf", false, 0},
      {"nan", false, 0},
      {"$10", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A preset value that no row expects, so an output touched by a failed conversion is noticed.
    Currency got{12345};
    EXPECT_EQ(TryStrToCurr(c.text, got), c.ok);
    if (c.ok) {
      EXPECT_EQ(got.count, c.count);
      // The raising form must agree with the Try form on good text; for bad text, the default and
      // the error message are checked below.
      EXPECT_EQ(StrToCurr(c.text).count, c.count);
    } else {
      EXPECT_EQ(got.count, 12345) << "a failed conversion leaves the output alone";
      EXPECT_EQ(StrToCurrDef(c.text, Currency{-7}).count, -7);
      try {
        StrToCurr(c.text);
        ADD_FAILURE() << "no error";
      } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Invalid currency: \"" + std::string(c.text) + "\"");
      }
    }
  }
}

// Text() puts the class name before the message, while Message(), compared in the test above,
// holds the message alone.
TEST(Currency, InvalidCurrencyMessage) {
  try {
    StrToCurr("abc");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Text(), "EConvertError: Invalid currency: \"abc\"");
  }
}

}  // namespace
}  // namespace vantrel
