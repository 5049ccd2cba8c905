// FloatToStrF.  The plain fixed and number cases were checked with python3
// ('%.*f' and '{:,.Nf}' on the same double, which round the exact binary
// value as FloatToStrF does when the decimals, not the precision, limit).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "rtl/float_format.h"

namespace vantrel {
namespace {

struct Case {
  double value;
  int precision;
  int digits;
  const char* fixed;
  const char* number;
};

TEST(FloatToStrF, FixedAndNumberFormats) {
  const Case cases[] = {
      {3.14159, 10, 2, "3.14", "3.14"},
      {1234567.5, 10, 1, "1234567.5", "1,234,567.5"},
      {-1234.5, 10, 2, "-1234.50", "-1,234.50"},
      {0.001, 15, 2, "0.00", "0.00"},
      {123.456, 15, 5, "123.45600", "123.45600"},
      {1e-7, 15, 10, "0.0000001000", "0.0000001000"},
      {99.995, 18, 2, "100.00", "100.00"},
      {1.0 / 3, 15, 10, "0.3333333333", "0.3333333333"},
      {2.0 / 3, 15, 0, "1", "1"},
      {1234.5678, 15, 3, "1234.568", "1,234.568"},
      {1e14, 15, 2, "100000000000000.00", "100,000,000,000,000.00"},
      {999.0, 15, 0, "999", "999"},
      {1000.0, 15, 0, "1000", "1,000"},
      {-100000.25, 15, 1, "-100000.3", "-100,000.3"},  // exact tie: away from zero
      // Exact ties round away from zero.
      {0.5, 15, 0, "1", "1"},
      {2.5, 15, 0, "3", "3"},
      {-2.5, 15, 0, "-3", "-3"},
      // Zero and values that round to zero carry no sign.
      {0.0, 15, 2, "0.00", "0.00"},
      {-0.0, 15, 2, "0.00", "0.00"},
      {-0.004, 15, 2, "0.00", "0.00"},
      // The precision limits: digits past it are zeros.
      {123.456, 4, 2, "123.50", "123.50"},
      {0.1, 18, 18, "0.100000000000000006", "0.100000000000000006"},
      {0.1, 0, 18, "0.100000000000000000", "0.100000000000000000"},  // 0 means 15
      {0.1, 99, 20, "0.100000000000000006", "0.100000000000000006"},  // at most 18 and 18
      {9.999, 3, 2, "10.00", "10.00"},
      // More integer digits than the precision: the general format.
      {1e20, 15, 2, "1E20", "1E20"},
      {123456.0, 3, 2, "1.23E5", "1.23E5"},
      // Decimals are limited to 0 .. 18.
      {1.5, 15, -3, "2", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " " << c.precision << " " << c.digits);
    EXPECT_EQ(FloatToStrF(c.value, ffFixed, c.precision, c.digits), c.fixed);
    EXPECT_EQ(FloatToStrF(c.value, ffNumber, c.precision, c.digits), c.number);
  }
}

TEST(FloatToStrF, OtherFormats) {
  EXPECT_EQ(FloatToStrF(-1234.5, ffCurrency, 15, 2), "-$1,234.50");
  EXPECT_EQ(FloatToStrF(0.25, ffCurrency, 15, 2), "$0.25");
  EXPECT_EQ(FloatToStrF(1234.5, ffExponent, 4, 2), "1.235E+03");
  EXPECT_EQ(FloatToStrF(-0.00012345, ffExponent, 3, 0), "-1.23E-4");
  EXPECT_EQ(FloatToStrF(0.0, ffExponent, 3, 1), "0.00E+0");
  EXPECT_EQ(FloatToStrF(5.0, ffExponent, 1, 2), "5E+00");
  EXPECT_EQ(FloatToStrF(0.1, ffGeneral, 15, 0), "0.1");
  EXPECT_EQ(FloatToStrF(1.0 / 3, ffGeneral, 5, 0), "0.33333");
}

TEST(FloatToStrF, NonFiniteValues) {
  const Extended inf = std::numeric_limits<Extended>::infinity();
  for (TFloatFormat f : {ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency}) {
    EXPECT_EQ(FloatToStrF(inf, f, 15, 2), "Inf");
    EXPECT_EQ(FloatToStrF(-inf, f, 15, 2), "-Inf");
    EXPECT_EQ(FloatToStrF(std::numeric_limits<Extended>::quiet_NaN(), f, 15, 2), "NaN");
  }
}

}  // namespace
}  // namespace vantrel
