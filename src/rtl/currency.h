// Currency: a signed 64-bit count of ten-thousandths (1.5 is stored as 15000).
//
// Arithmetic works on "scaled" values (the value times 10000) in extended
// precision and rounds the result once to a whole count, ties to even.  A
// result that is not a number or lies outside the signed 64-bit range raises
// EInvalidOp "Invalid floating point operation".  Text forms are in
// rtl/convert.h (CurrToStr, StrToCurr).
#pragma once

#include <compare>
#include <cstdint>

#include "rtl/extended.h"
#include "rtl/fpcheck.h"

namespace vantrel {

struct Currency {
  int64_t count;  // the value times 10000

  friend constexpr bool operator==(Currency, Currency) = default;
  friend constexpr auto operator<=>(Currency, Currency) = default;
};
static_assert(sizeof(Currency) == 8 && std::is_trivially_copyable_v<Currency>);

inline constexpr int64_t kCurrencyScale = 10000;

// ---- Scaled forms (value x 10000, in extended precision) ------------------
// A Currency is its count.  An integer is multiplied by 10000 in extended
// precision (exact wherever the result can fit a count).  A Single or Double
// is multiplied by 10000 in its own precision (the product rounded to a
// Single or Double, EOverflow when it leaves the range), then widened; an
// Extended is multiplied in extended precision.

inline Extended CurrencyScaled(Currency c) { return static_cast<Extended>(c.count); }
inline Extended CurrencyScaledInt64(int64_t v) { return static_cast<Extended>(v) * 10000.0L; }
inline Extended CurrencyScaledUInt64(uint64_t v) { return static_cast<Extended>(v) * 10000.0L; }
inline Extended CurrencyScaledSingle(Single v) { return CheckedMul(v, 10000.0f); }
inline Extended CurrencyScaledDouble(Double v) { return CheckedMul(v, 10000.0); }
inline Extended CurrencyScaledExtended(Extended v) { return CheckedMul(v, 10000.0L); }

// A scaled value rounded to the nearest count, ties to even; a NaN, an
// infinity or a count beyond the signed 64-bit range raises EInvalidOp.
inline Currency CurrencyFromScaled(Extended scaled) { return Currency{CheckedRoundToInt64(scaled)}; }

// ---- Conversions into Currency ------------------------------------------------
inline Currency CurrencyFromInt64(int64_t v) { return CurrencyFromScaled(CurrencyScaledInt64(v)); }
inline Currency CurrencyFromUInt64(uint64_t v) { return CurrencyFromScaled(CurrencyScaledUInt64(v)); }
inline Currency CurrencyFromSingle(Single v) { return CurrencyFromScaled(CurrencyScaledSingle(v)); }
inline Currency CurrencyFromDouble(Double v) { return CurrencyFromScaled(CurrencyScaledDouble(v)); }
inline Currency CurrencyFromExtended(Extended v) { return CurrencyFromScaled(CurrencyScaledExtended(v)); }

// ---- Conversions out of Currency ------------------------------------------------
// The count divided by 10000 in extended precision, then rounded to the
// target (a Currency always fits a Single or Double).
inline Extended CurrencyToExtended(Currency c) { return static_cast<Extended>(c.count) / 10000.0L; }
inline Double CurrencyToDouble(Currency c) { return static_cast<Double>(CurrencyToExtended(c)); }
inline Single CurrencyToSingle(Currency c) { return static_cast<Single>(CurrencyToExtended(c)); }

// ---- Arithmetic on two Currency values ----------------------------------------
// A and B are the counts: + gives A + B, - gives A - B, * gives (A x B) / 10000,
// / gives (A / B) x 10000, each step checked in extended precision, then
// rounded once.  Division by a zero Currency raises EZeroDivide (0 / 0:
// EInvalidOp).
inline Currency CurrencyAdd(Currency a, Currency b) {
  return CurrencyFromScaled(CurrencyScaled(a) + CurrencyScaled(b));
}
inline Currency CurrencySub(Currency a, Currency b) {
  return CurrencyFromScaled(CurrencyScaled(a) - CurrencyScaled(b));
}
inline Currency CurrencyMul(Currency a, Currency b) {
  return CurrencyFromScaled(CheckedMul(CurrencyScaled(a), CurrencyScaled(b)) / 10000.0L);
}
inline Currency CurrencyDiv(Currency a, Currency b) {
  return CurrencyFromScaled(CheckedMul(CheckedDiv(CurrencyScaled(a), CurrencyScaled(b)), 10000.0L));
}
// The count negated through extended precision: the most negative Currency
// raises EInvalidOp.
inline Currency CurrencyNegate(Currency a) { return CurrencyFromScaled(-CurrencyScaled(a)); }

}  // namespace vantrel
