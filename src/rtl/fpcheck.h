// Checked floating-point and integer operations.
//
// Every floating-point exception stays masked, as the C run-time starts each
// thread; nothing here (or anywhere in the system) changes the x87 control
// word or MXCSR.  Instead each operation looks at its result and raises the
// run-time's error:
//   - a NaN result                                  -> EInvalidOp  "Invalid floating point operation"
//   - a finite non-zero value divided by zero       -> EZeroDivide "Division by zero"
//   - an infinite result from finite operands       -> EOverflow   "Floating point overflow"
//   - integer div/mod by 0, and INT64_MIN div/mod -1 -> EDivByZero "Division by zero"
// An infinite operand gives an infinite result without error; underflow and
// inexact results raise nothing.  Ordered comparisons (= and <> included)
// raise EInvalidOp when either side is a NaN.
//
// The fast path of each operation is inline: one operation and one
// well-predicted test; the raising code is out of line.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "rtl/extended.h"

namespace vantrel {

// Out-of-line raisers (never return).
[[noreturn]] void RaiseInvalidOp();   // EInvalidOp  "Invalid floating point operation"
[[noreturn]] void RaiseZeroDivide();  // EZeroDivide "Division by zero"
[[noreturn]] void RaiseOverflow();    // EOverflow   "Floating point overflow"
[[noreturn]] void RaiseDivByZero();   // EDivByZero  "Division by zero" (integer division)

template <class T>
concept RealType = std::is_same_v<T, Single> || std::is_same_v<T, Double> || std::is_same_v<T, Extended>;

namespace fpcheck_detail {
// Called only for a result that is not finite.  Raises EInvalidOp for a NaN,
// EOverflow for an infinity from finite operands, and returns otherwise.
void NonFiniteResult(Extended r, Extended a, Extended b);
// The same for a quotient a / b, with EZeroDivide for finite / 0.
void NonFiniteQuotient(Extended r, Extended a, Extended b);
// A narrowing conversion whose result is infinite: EOverflow when the source
// was finite.
void NonFiniteNarrowing(Extended source);
}  // namespace fpcheck_detail

// ---- Arithmetic in the operands' own precision ----------------------------

// Checks an already computed result r of a binary operation on a and b.
template <RealType T>
inline T CheckResult(T r, T a, T b) {
  if (!std::isfinite(r)) [[unlikely]]
    fpcheck_detail::NonFiniteResult(r, a, b);
  return r;
}

template <RealType T>
inline T CheckedAdd(T a, T b) {
  return CheckResult<T>(a + b, a, b);
}

template <RealType T>
inline T CheckedSub(T a, T b) {
  return CheckResult<T>(a - b, a, b);
}

template <RealType T>
inline T CheckedMul(T a, T b) {
  return CheckResult<T>(a * b, a, b);
}

template <RealType T>
inline T CheckedDiv(T a, T b) {
  T r = a / b;
  if (!std::isfinite(r)) [[unlikely]]
    fpcheck_detail::NonFiniteQuotient(r, a, b);
  return r;
}

// Negation never raises (the sign flips, also for zeros and NaNs).
template <RealType T>
inline T Negate(T a) {
  return -a;
}

// ---- Ordered comparisons: a NaN on either side raises EInvalidOp ----------
// Named after the operator tokens of the comparison procedures.

template <RealType T>
inline void CheckOrdered(T a, T b) {
  if (std::isunordered(a, b)) [[unlikely]]
    RaiseInvalidOp();
}

template <RealType T>
inline bool CheckedEQ(T a, T b) {
  CheckOrdered(a, b);
  return a == b;
}
template <RealType T>
inline bool CheckedNEQ(T a, T b) {
  CheckOrdered(a, b);
  return a != b;
}
template <RealType T>
inline bool CheckedLT(T a, T b) {
  CheckOrdered(a, b);
  return a < b;
}
template <RealType T>
inline bool CheckedLTEQ(T a, T b) {
  CheckOrdered(a, b);
  return a <= b;
}
template <RealType T>
inline bool CheckedGT(T a, T b) {
  CheckOrdered(a, b);
  return a > b;
}
template <RealType T>
inline bool CheckedGTEQ(T a, T b) {
  CheckOrdered(a, b);
  return a >= b;
}

// ---- Conversions between real types ---------------------------------------
// Widening (Single -> Double -> Extended) is exact and never raises.
// Narrowing rounds to nearest even; a finite value beyond the target's range
// raises EOverflow.  A NaN or an infinity passes through unchanged.

template <RealType To, RealType From>
inline To CheckedNarrow(From x) {
  static_assert(sizeof(To) <= sizeof(From), "CheckedNarrow narrows; widen with a plain conversion");
  To r = static_cast<To>(x);
  if (std::isinf(r)) [[unlikely]]
    fpcheck_detail::NonFiniteNarrowing(x);
  return r;
}

inline Single CheckedToSingle(Double x) { return CheckedNarrow<Single>(x); }
inline Single CheckedToSingle(Extended x) { return CheckedNarrow<Single>(x); }
inline Double CheckedToDouble(Extended x) { return CheckedNarrow<Double>(x); }

// ---- Integers to reals ------------------------------------------------------
// A UInt64 becomes a Single or Double the way the grid converts it: as the
// signed 64-bit number of its bits, then 2^64 added in the target precision
// when the top bit is set.  Into Extended every integer converts exactly.

inline Single UInt64ToSingle(uint64_t u) {
  Single f = static_cast<Single>(static_cast<int64_t>(u));
  if (static_cast<int64_t>(u) < 0) f += 0x1p64f;
  return f;
}
inline Double UInt64ToDouble(uint64_t u) {
  Double f = static_cast<Double>(static_cast<int64_t>(u));
  if (static_cast<int64_t>(u) < 0) f += 0x1p64;
  return f;
}
inline Extended UInt64ToExtended(uint64_t u) { return static_cast<Extended>(u); }

// ---- Reals to integers --------------------------------------------------------
// Rounding is to nearest with ties to even, truncation toward zero.  A NaN, an
// infinity or a value whose rounded form leaves the target's range raises
// EInvalidOp.  Single and Double arguments widen exactly to Extended.
//
// Use these rather than static_cast from Extended: the compiler's x87
// conversion switches the control word to truncation and back around every
// cast; these round with frndint in the unchanged rounding mode (nearest
// even) and store the already whole value.

namespace fpcheck_detail {
// A whole value in the signed 64-bit range, stored with fistp (exact, so the
// rounding mode does not matter).
inline int64_t WholeToInt64(Extended whole) {
  int64_t r;
  asm("fistpll %0" : "=m"(r) : "t"(whole) : "st");
  return r;
}
// Rounds to a whole value in the thread's rounding mode, which the system
// never changes from nearest-even.
inline Extended RoundWhole(Extended x) { return __builtin_rintl(x); }
// Truncates toward zero without touching the control word.
inline Extended TruncWhole(Extended x) {
  Extended r = RoundWhole(x);
  if (x >= 0 ? r > x : r < x) r += x >= 0 ? -1.0L : 1.0L;
  return r;
}
inline uint64_t WholeToUInt64(Extended whole) {  // 0 <= whole < 2^64
  if (whole < 0x1p63L) return static_cast<uint64_t>(WholeToInt64(whole));
  return static_cast<uint64_t>(WholeToInt64(whole - 0x1p63L)) | (uint64_t{1} << 63);
}
}  // namespace fpcheck_detail

inline int64_t CheckedTruncToInt64(Extended x) {
  // trunc(x) lies in [-2^63, 2^63) exactly when x lies in (-2^63 - 1, 2^63).
  if (!(x > -0x1p63L - 1.0L && x < 0x1p63L)) [[unlikely]]
    RaiseInvalidOp();
  return fpcheck_detail::WholeToInt64(fpcheck_detail::TruncWhole(x));
}

inline int64_t CheckedRoundToInt64(Extended x) {
  Extended r = fpcheck_detail::RoundWhole(x);
  if (!(r >= -0x1p63L && r < 0x1p63L)) [[unlikely]]
    RaiseInvalidOp();
  return fpcheck_detail::WholeToInt64(r);
}

inline uint64_t CheckedTruncToUInt64(Extended x) {
  if (!(x > -1.0L && x < 0x1p64L)) [[unlikely]]
    RaiseInvalidOp();
  return fpcheck_detail::WholeToUInt64(fpcheck_detail::TruncWhole(x));
}

inline uint64_t CheckedRoundToUInt64(Extended x) {
  Extended r = fpcheck_detail::RoundWhole(x);
  if (!(r >= 0.0L && r < 0x1p64L)) [[unlikely]]
    RaiseInvalidOp();
  return fpcheck_detail::WholeToUInt64(r);
}

// ---- Integer division ---------------------------------------------------------
// Quotient truncated toward zero; the remainder takes the dividend's sign.
// Division by 0 raises EDivByZero, and so does INT64_MIN div/mod -1 (the
// quotient does not fit).  Signed types narrower than 64 bits divide in 64
// bits and wrap to their width (Int32 -2147483648 div -1 gives -2147483648,
// mod gives 0), as the grid's 32-bit signed division does.

namespace fpcheck_detail {
// Raises EDivByZero for a zero divisor and, at 64 bits, for the signed
// quotient that does not fit.
template <class T>
inline void CheckIntDivisor(T a, T b) {
  if constexpr (std::is_signed_v<T> && sizeof(T) >= 8) {
    if (b == 0 || (b == -1 && a == std::numeric_limits<T>::min())) [[unlikely]]
      RaiseDivByZero();
  } else {
    if (b == 0) [[unlikely]]
      RaiseDivByZero();
  }
}
// Narrower signed types compute in 64 bits, then wrap to their width.
template <class T>
inline constexpr bool kIntDivIn64 = std::is_signed_v<T> && sizeof(T) < 8;

// A 64-bit divide costs several times a 32-bit one on many x86-64 cores;
// when the dividend fits in 32 bits and the divisor is 1..2^31-1 (unsigned:
// both below 2^32) the 32-bit divide gives the same quotient and remainder
// and cannot overflow.  Quo selects the quotient, otherwise the remainder.
template <class T>
using Wide = std::conditional_t<std::is_signed_v<T>, int64_t, uint64_t>;
template <bool Quo>
inline int64_t Divide64(int64_t a, int64_t b) {
  if (static_cast<uint64_t>(a) + 0x80000000u <= 0xFFFFFFFFu && static_cast<uint64_t>(b) - 1u < 0x7FFFFFFFu) [[likely]] {
    const int32_t x = static_cast<int32_t>(a), y = static_cast<int32_t>(b);
    return Quo ? x / y : x % y;
  }
  return Quo ? a / b : a % b;
}
template <bool Quo>
inline uint64_t Divide64(uint64_t a, uint64_t b) {
  if ((a | b) <= 0xFFFFFFFFu) [[likely]] {
    const uint32_t x = static_cast<uint32_t>(a), y = static_cast<uint32_t>(b);
    return Quo ? x / y : x % y;
  }
  return Quo ? a / b : a % b;
}
}  // namespace fpcheck_detail

template <class T>
  requires std::is_integral_v<T>
inline T CheckedIntDiv(T a, T b) {
  fpcheck_detail::CheckIntDivisor(a, b);
  if constexpr (fpcheck_detail::kIntDivIn64<T>)
    return static_cast<T>(fpcheck_detail::Divide64<true>(static_cast<int64_t>(a), static_cast<int64_t>(b)));
  else if constexpr (sizeof(T) == 8)
    return static_cast<T>(fpcheck_detail::Divide64<true>(static_cast<fpcheck_detail::Wide<T>>(a), static_cast<fpcheck_detail::Wide<T>>(b)));
  else
    return a / b;
}

template <class T>
  requires std::is_integral_v<T>
inline T CheckedIntMod(T a, T b) {
  fpcheck_detail::CheckIntDivisor(a, b);
  if constexpr (fpcheck_detail::kIntDivIn64<T>)
    return static_cast<T>(fpcheck_detail::Divide64<false>(static_cast<int64_t>(a), static_cast<int64_t>(b)));
  else if constexpr (sizeof(T) == 8)
    return static_cast<T>(fpcheck_detail::Divide64<false>(static_cast<fpcheck_detail::Wide<T>>(a), static_cast<fpcheck_detail::Wide<T>>(b)));
  else
    return a % b;
}

// ---- Powers (Extended precision) ------------------------------------------------

// x^n: 1 when n = 0 (0^0 included); otherwise x^|n| by repeated squaring in
// extended precision (each step checked), and its reciprocal when n < 0
// (0^-1 raises EZeroDivide).  When n < 0 and x^|n| passes the largest
// Extended, the reciprocal is a denormal or zero, which raises nothing.
Extended IntPower(Extended x, int32_t n);

// x^y: 1 when y = 0; 0 when x = 0 and y > 0; IntPower(x, y) when y is a whole
// number of magnitude at most 2147483647; otherwise e^(y*ln x): a negative x
// raises EInvalidOp, x = 0 (y < 0) raises EZeroDivide, a NaN operand
// EInvalidOp, and an infinite result from finite operands EOverflow.
Extended RealPower(Extended x, Extended y);

}  // namespace vantrel
