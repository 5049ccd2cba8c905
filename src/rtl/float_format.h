// FloatToStrF: a real in one of the five float formats, with a precision
// (significant digits) and a digit count.
//
//   ffGeneral   as FloatToStrGeneral with the precision (digits unused).
//   ffExponent  "d.ddd" with exactly `precision` significant digits, "E",
//               the exponent's sign ("+" or "-") and at least `digits`
//               (0 to 4) exponent digits: 1234.5, 4, 2 -> "1.235E+03".
//   ffFixed     "ddd.ddd" with exactly `digits` (0 to 18) decimals and at
//               least one integer digit; digits beyond `precision`
//               significant ones are zeros.  A value with more integer digits
//               than `precision` is shown in the general format instead.
//   ffNumber    ffFixed with "," between groups of three integer digits.
//   ffCurrency  ffNumber behind "$" ("-$1,234.50").
//
// A precision of 0 or less means 15, one above 18 means 18.  Rounding is to
// nearest, an exact tie away from zero, done once: at the last decimal when
// that comes before the last significant digit, else at the last significant
// digit.  "-" stands only before a value that does not round to zero.  "."
// is the decimal separator whatever the locale; NaN and the infinities print
// "NaN", "Inf", "-Inf".
#pragma once

#include <cstdint>
#include <string>

#include "rtl/extended.h"

namespace vantrel {

enum class TFloatFormat : uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
using enum TFloatFormat;

std::string FloatToStrF(Extended value, TFloatFormat format, int precision, int digits);

}  // namespace vantrel
