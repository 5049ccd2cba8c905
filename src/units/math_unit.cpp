// The script unit "math": numeric constants, RandSeed over the run-time's
// random seed, and the mathematics, rounding, statistics, geometry and bit
// routines.  Floating point goes through the checked operations of
// rtl/fpcheck.h and rtl/math_ext.h, so that invalid operations, division by
// zero and overflow reach the script as the run-time's exceptions.
#include "units/math_unit.h"

#include <cmath>
#include <cstdint>
#include <iterator>

#include "rtl/dynarray.h"
#include "rtl/fpcheck.h"
#include "rtl/math_ext.h"
#include "rtl/random.h"
#include "units/unit_decl.h"
#include "util/numeric.h"

namespace vantrel {
namespace {

using E = long double;

// Extended constants, the x87 values of the processor.
constexpr E kPi = 0xC90FDAA22168C235P-62L;
// Shares its significand with kPi and raises the exponent by one, so it is exactly twice kPi with
// no rounding of its own; kPiOn2 lowers it by one and is exactly half.
constexpr E kTwoPi = 0xC90FDAA22168C235P-61L;
constexpr E kPiOn2 = 0xC90FDAA22168C235P-63L;
// The tolerance of the Float... tests (5.0E-324 rounded to Extended).
constexpr E kTolerance = 5.0E-324L;

// ---- Library mathematics ------------------------------------------------------
E Abs(E d) { return std::fabs(d); }
// The negation is done in unsigned arithmetic because -INT64_MIN does not fit an int64_t. That one
// input therefore comes back unchanged, still negative, instead of being undefined behaviour.
int64_t AbsInt(int64_t d) { return d < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(d)) : d; }
// Goes through CheckedMul so that an overflow is reported, unlike SqrInt below, which wraps.
E Sqr(E d) { return CheckedMul(d, d); }
// Multiplies as unsigned so that overflow wraps modulo 2^64 and is not undefined: 2^32 squared
// gives 0.
int64_t SqrInt(int64_t d) { return static_cast<int64_t>(static_cast<uint64_t>(d) * static_cast<uint64_t>(d)); }
E Power(E b, E e) { return RealPower(b, e); }
E IntPow(E d, int32_t e) { return IntPower(d, e); }
void Frexp(E d, E& m, int32_t& e) { MathFrexp(d, m, e); }
// The whole part without the control-word switch std::trunc makes for an
// Extended (two slow loads of the x87 control word); the sign of a zero
// whole part is the argument's, as std::trunc gives it.
E Int(E d) { return std::copysign(fpcheck_detail::TruncWhole(d), d); }
// The fraction keeps the sign of d: -2.75 has the whole part -2 and gives -0.75. An infinity or
// NaN is sent through CheckedSub(d, d) because infinity minus infinity is an invalid operation,
// which the checked form is there to detect.
E Frac(E d) { return std::isfinite(d) ? d - fpcheck_detail::TruncWhole(d) : CheckedSub(d, d); }
bool IsNaN(E d) { return std::isnan(d); }
// An absolute tolerance, inclusive at 1E-16, and far wider than kTolerance: 5E-17 is zero here but
// not for FloatIsZero.
bool IsZero(E d) { return CheckedLTEQ<E>(std::fabs(d), 1E-16L); }
// The value is narrowed to Double before the test, so a finite Extended beyond the range of Double
// has to pass that checked conversion first.
bool IsInfinite(E d) { return std::isinf(CheckedToDouble(d)); }
// The sine and cosine travel back through s and c, which the wrapper writes to the script's
// variables after the return; the function result itself is a constant 0.
E SinCos(E t, E& s, E& c) {
  s = MathSin(t);
  c = MathCos(t);
  return 0;
}

// The span views the vector inside a and owns nothing. The callers below hold their array by
// value, so the view stays valid until they return; it must not be kept longer.
std::span<const E> Items(const ExtendedArray& a) { return a.Items; }
E Mean(ExtendedArray d) { return StatMean(Items(d)); }
void MeanAndStdDev(ExtendedArray d, E& m, E& s) { StatMeanAndStdDev(Items(d), m, s); }
E Norm(ExtendedArray d) { return StatNorm(Items(d)); }
E PopStdDev(ExtendedArray d) { return StatPopnStdDev(Items(d)); }
E PopVariance(ExtendedArray d) { return StatPopnVariance(Items(d)); }
E StdDev(ExtendedArray d) { return StatStdDev(Items(d)); }
E Sum(ExtendedArray d) { return StatSum(Items(d)); }
E TotalVariance(ExtendedArray d) { return StatTotalVariance(Items(d)); }
E Variance(ExtendedArray d) { return StatVariance(Items(d)); }
E RandG(E mean, E stddev) { return RandomGaussian(mean, stddev); }

// ---- Rounding -------------------------------------------------------------------
int64_t Trunc(E d) { return CheckedTruncToInt64(d); }
int64_t Round(E d) { return CheckedRoundToInt64(d); }
// Truncation goes toward zero, which is already the ceiling for negative values: -2.3 gives -2. A
// positive value with a fraction lies above its truncation and needs one more: 2.3 gives t = 2 and
// returns 3.
int64_t Ceil(E d) {
  const int64_t t = CheckedTruncToInt64(d);
  // The comparison is exact because the 64-bit significand of an Extended holds every int64_t
  // without rounding.
  if (d > static_cast<E>(t)) {
    // Near the top of the range an Extended still has halves: 2^63 - 0.5 truncates to INT64_MAX,
    // and its ceiling 2^63 does not fit. Without this test t + 1 would be signed overflow.
    if (t == INT64_MAX) RaiseInvalidOp();
    return t + 1;
  }
  return t;
}
// The mirror of Ceil: truncation is already the floor for positive values, and a negative value
// with a fraction steps down by one, so -2.3 gives t = -2 and returns -3.
int64_t Floor(E d) {
  const int64_t t = CheckedTruncToInt64(d);
  if (d < static_cast<E>(t)) {
    // Keeps t - 1 from overflowing at the bottom of the range.
    if (t == INT64_MIN) RaiseInvalidOp();
    return t - 1;
  }
  return t;
}
// d rounded to a multiple of 10^-Precision, ties to even.  The power of ten
// is exact in Extended up to 10^27.
E RoundTo(E d, int8_t precision) {
  // The negation is done in int because +128 does not fit an int8_t; a precision of -128 correctly
  // becomes 128 digits.
  const int digits = precision < 0 ? -static_cast<int>(precision) : precision;
  // The exponent is never negative here. Both branches work with a whole power of ten and choose
  // between multiplying and dividing by it, since a negative power such as 0.01 has no exact
  // binary form.
  const E scale = IntPower(10.0L, digits);
  if (precision >= 0) {
    // With d = 0.125 and precision 2 the scaled value is 12.5, which rounds to the even 12 and
    // gives 0.12. Ties go to even because rintl follows the current rounding mode, so this relies
    // on the mode being round-to-nearest.
    const E scaled = CheckedMul(d, scale);
    return CheckedDiv(__builtin_rintl(scaled), scale);
  }
  // A negative precision rounds to the left of the decimal point: 1250 with -2 becomes 12.5, then
  // 12, then 1200.
  const E scaled = CheckedDiv(d, scale);
  return CheckedMul(__builtin_rintl(scaled), scale);
}

// ---- Angles -------------------------------------------------------------------------
E RadToDeg(E d) { return CheckedMul(d, 180.0L / kPi); }
E RadToGrad(E d) { return CheckedMul(d, 200.0L / kPi); }
E RadToCycle(E d) { return CheckedMul(d, 1.0L / (2.0L * kPi)); }
E DegToRad(E d) { return CheckedMul(d, kPi / 180.0L); }
E GradToRad(E d) { return CheckedMul(d, kPi / 200.0L); }
E CycleToRad(E d) { return CheckedMul(d, 2.0L * kPi); }
// The same literal as the GradPerDeg row, and GradToDeg uses that of DegPerGrad, so a script that
// multiplies by the constant itself uses the same factor. 90 degrees correspond to 100 grads.
E DegToGrad(E d) { return CheckedMul(d, 0x8E38E38E38E38E39P-63L); }
E GradToDeg(E d) { return CheckedMul(d, 0xE666666666666666P-64L); }

// ---- Choice, sign and ranges ------------------------------------------------------------
E Sign(E d) {
  if (CheckedLT<E>(d, 0)) return -1;
  if (CheckedGT<E>(d, 0)) return 1;
  return 0;
}
// The lower bound is tested first, which decides the result when the bounds are reversed: with lo
// = 10 and hi = 1, a value of 5 returns 10 and a value of 20 returns 1.
template <class T>
T EnsureRange(T v, T lo, T hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}
// Both ends belong to the range. With lo above hi no value passes.
template <class T>
bool InRange(T v, T lo, T hi) {
  return lo <= v && v <= hi;
}
// All three values are narrowed to Double before comparing, so differences below Double precision
// vanish: 1 + 2^-60 counts as inside a range that ends at 1.
bool InRangeExt(E v, E lo, E hi) {
  const double a = CheckedToDouble(v), l = CheckedToDouble(lo), h = CheckedToDouble(hi);
  return CheckedLTEQ(l, a) && CheckedLTEQ(a, h);
}
// An ordinary call, so both choices are already evaluated and loaded by the wrapper before c is
// looked at; it does not replace an if statement that guards an expression.
template <class T>
T Iif(bool c, T a, T b) {
  return c ? a : b;
}
// Both values are narrowed before the choice, so the one not chosen also has to pass the
// conversion, and the chosen one comes back with Double precision.
E IifExt(bool c, E a, E b) {
  const double x = CheckedToDouble(a), y = CheckedToDouble(b);
  return c ? x : y;
}
// The views point into the script's string blocks; the chosen text is copied into a string of its
// own, which the wrapper then stores as the result.
std::string IifStr(bool c, std::string_view a, std::string_view b) { return std::string(c ? a : b); }

// The three DivMod wrappers exist to give each script overload a C++ signature of the matching
// widths. They all end in the same DIVMOD, handed a signed 32-bit dividend and a 16-bit divisor,
// with 16-bit quotient and remainder.
void DivModInt32(int32_t d, uint16_t divis, uint16_t& q, uint16_t& r) { DIVMOD(d, divis, q, r); }
void DivModLongWord(uint32_t d, uint32_t divis, uint16_t& q, uint16_t& r) {
  DIVMOD(static_cast<int32_t>(d), static_cast<uint16_t>(divis), q, r);
}
void DivModLongInt(int32_t d, int32_t divis, uint16_t& q, uint16_t& r) {
  DIVMOD(d, static_cast<uint16_t>(divis), q, r);
}

// ---- Primes, shuffles, sums ----------------------------------------------------------------
// Trial division up to the square root, X unsigned; 0 and 1 count as prime.
bool IsPrime(uint32_t x) {
  // The 64-bit counter keeps i * i from wrapping. For x = 4294967291 the loop must stop at i =
  // 65536, whose square is 2^32; in 32 bits that square would be 0 and the loop would go on.
  for (uint64_t i = 2; i * i <= x; ++i)
    if (x % i == 0) return false;
  return true;
}
// The search starts above the argument, so a prime input is not returned: 7 tries 8, 9 and 10 and
// returns 11. An input of 0 returns 1, in line with IsPrime, which also lets 1 pass.
int32_t NextPrime(int32_t start) {
  int32_t n = start;
  for (;;) {
    // Added as unsigned so that stepping past INT32_MAX wraps to a negative number and is not
    // undefined. A negative candidate is handed to MathSqrt as it stands.
    n = static_cast<int32_t>(static_cast<uint32_t>(n) + 1u);
    // The root is taken once per candidate and the loop below includes it. For 49 the bound is 7,
    // and leaving 7 out would let the square of a prime pass as prime.
    const int64_t s = CheckedTruncToInt64(MathSqrt(static_cast<E>(n)));
    bool composite = false;
    for (int64_t i = 2; i <= s; ++i)
      if (n % i == 0) {
        composite = true;
        break;
      }
    if (!composite) return n;
  }
}
// Permutes the array the variable refers to in place: every sharer sees it.
void ShuffleInt(RawArg deck) {
  // The argument is the address of the script's array variable. Its block is fetched without
  // making a copy, and the elements start at the block's address, four bytes each.
  void* block = DynArraySlotGet(deck.Address);
  const int64_t n = DynArrayLength(block);
  char* base = static_cast<char*>(block);
  // Works from the last element down: each pass swaps position i with a drawn position j no higher
  // than i, so places above i are settled and not touched again. An array of zero or one element
  // makes no pass and draws no random number.
  for (int64_t i = n - 1; i >= 1; --i) {
    const int64_t j = RandomBetween(0, i);
    int32_t a, b;
    // The elements are moved with memcpy, which needs no aligned or typed pointer into the block.
    // When j equals i, both writes put the same value back.
    std::memcpy(&a, base + i * 4, 4);
    std::memcpy(&b, base + j * 4, 4);
    std::memcpy(base + i * 4, &b, 4);
    std::memcpy(base + j * 4, &a, 4);
  }
}
// Greatest common divisor of the absolute values; a zero raises EDivByZero.
int32_t Euclidean(int32_t n1, int32_t n2) {
  // Widened before negating, because the absolute value of INT32_MIN is 2147483648 and does not
  // fit 32 bits.
  int64_t a = n1 < 0 ? -int64_t{n1} : n1;
  int64_t b = n2 < 0 ? -int64_t{n2} : n2;
  do {
    // Keeps the larger value in a. For 12 and 18 the pairs are (18, 12), remainder 6, then (12,
    // 6), remainder 0, and b holds the answer 6. The swap also moves a zero argument into b, so
    // the modulo below meets it as its divisor.
    if (a < b) std::swap(a, b);
    a = CheckedIntMod<int64_t>(a, b);
  } while (a != 0);
  return static_cast<int32_t>(b);
}
// Adds every integer from from to to, both included: 1 to 4 gives 10. A start above the end gives
// 0, and a sum too large for 32 bits wraps, since it is kept as unsigned.
int32_t Cycle(int32_t from, int32_t to) {
  uint32_t s = 0;
  // The counter is 64 bits wide so that the loop can end when to is INT32_MAX. Negative numbers
  // add correctly through the cast, because the sum is taken modulo 2^32.
  for (int64_t i = from; i <= to; ++i) s += static_cast<uint32_t>(i);
  return static_cast<int32_t>(s);
}

// ---- Formulas ------------------------------------------------------------------------------
E CelsiusFahrenheit(E c) { return CheckedAdd(CheckedMul(c, 1.8L), 32.0L); }
E FahrenheitCelsius(E f) { return CheckedDiv(CheckedSub(f, 32.0L), 1.8L); }
E CircleArea(E r) { return CheckedMul(CheckedMul(kPi, r), r); }
// Height comes first and is in centimetres. For 180 and 81: 180 * 1.8 = 324, divided by 100 gives
// 3.24 square metres, and 81 / 3.24 = 25. A height or weight that is not positive gives 0, which
// also keeps a zero height out of the division.
E BMIMetric(E h, E w) {
  if (CheckedGT<E>(w, 0) && CheckedGT<E>(h, 0))
    return CheckedDiv(w, CheckedDiv(CheckedMul(h, CheckedDiv(h, 100.0L)), 100.0L));
  return 0;
}
// Converts inches to centimetres and pounds to kilograms, then reuses BMIMetric, so zero and
// negative inputs end in the same 0.
E BMIImperical(E h, E w) { return BMIMetric(CheckedMul(h, 2.54L), CheckedMul(w, 0.453592L)); }
// The tolerance is so small that ordinary numbers must be equal: 1 and 1 + 2^-63 are already
// different. It matters just for differences below 5E-324, which an Extended can still hold.
bool SameFloat(E a, E b) { return CheckedLT<E>(std::fabs(CheckedSub(a, b)), kTolerance); }
bool FloatIsZero(E x) { return CheckedLT<E>(std::fabs(x), kTolerance); }
// The strict test in FloatIsZero and the inclusive ones here and in FloatIsNegative fit together,
// so any number passes exactly one of the three. kTolerance itself is positive, not zero; changing
// one comparison would open a gap or an overlap.
bool FloatIsPositive(E x) { return CheckedGTEQ<E>(x, kTolerance); }
bool FloatIsNegative(E x) { return CheckedLTEQ<E>(x, -kTolerance); }
// Takes the longer side out of the root so that the sides are never squared directly. For sides 3
// and 4, q is 0.75, the root of 1.5625 is 1.25, and 4 * 1.25 = 5. With sides near 1E3000 plain
// squares would overflow an Extended.
E Distance(E x1, E y1, E x2, E y2) {
  const E a = std::fabs(CheckedSub(x1, x2)), b = std::fabs(CheckedSub(y1, y2));
  if (CheckedGT(a, b)) {
    // Since q is at most 1, 1 + q * q stays between 1 and 2, which is why that expression needs no
    // checked operations.
    const E q = CheckedDiv(b, a);
    return CheckedMul(a, MathSqrt(1.0L + q * q));
  }
  // Here b is at least as large as a, so b = 0 means the two points coincide; without the test the
  // division would be 0 / 0.
  if (CheckedNEQ<E>(b, 0)) {
    const E q = CheckedDiv(a, b);
    return CheckedMul(b, MathSqrt(1.0L + q * q));
  }
  return 0;
}
// The angle is in radians. rho and theta are copies, so the write to x cannot change what the line
// for y reads, even if a script passes the same variables for input and output.
void Polar2XY(E rho, E theta, E& x, E& y) {
  x = CheckedMul(rho, MathCos(theta));
  y = CheckedMul(rho, MathSin(theta));
}
void XY2Polar(E x, E y, E& rho, E& theta) {
  // Squares the coordinates directly through checked operations, without the scaling used in
  // Distance, so very large coordinates can overflow here although rho itself would fit.
  rho = MathSqrt(CheckedAdd(CheckedMul(x, x), CheckedMul(y, y)));
  // The tangent needs a division by x, so an x within the tolerance of zero is handled apart, by
  // the sign of y alone.
  if (CheckedGT(std::fabs(x), kTolerance)) {
    // The absolute values give the angle in the first quadrant; the signs then move it. (1, -1)
    // gives pi/4 and then 2 pi - pi/4, (-1, 1) gives pi - pi/4, and (-1, -1) gives pi + pi/4.
    theta = MathArcTan(CheckedDiv(std::fabs(y), std::fabs(x)));
    if (CheckedGT<E>(x, 0) && CheckedLT<E>(y, 0)) {
      theta = kTwoPi - theta;
    } else if (CheckedLT<E>(x, 0)) {
      // A y of zero takes the second choice, where theta is 0, so the negative x axis gives
      // exactly kPi.
      theta = CheckedGT<E>(y, 0) ? kPi - theta : kPi + theta;
    }
  } else if (CheckedGT<E>(y, 0)) {
    theta = kPiOn2;
  } else if (CheckedLT<E>(y, 0)) {
    theta = -kPiOn2;
  } else {
    // The origin has no direction; 0 is the value chosen for it.
    theta = 0;
  }
}
// Positions count from 1: 8 gives 4. The body runs before the test, so 0 gives 1, the same as an
// input of 1.
template <class T>
uint8_t HighestBitOn(T v) {
  uint8_t n = 0;
  do {
    ++n;
    // The narrow types are promoted to int by the shift, hence the cast back. The routine is used
    // with unsigned types, where zeros are shifted in and the loop is sure to end; a negative
    // signed value would stay at -1 forever.
    v = static_cast<T>(v >> 1);
  } while (v != 0);
  return n;
}

// Bit routines with var arguments at their declared widths.
void Set8(uint8_t& l, uint8_t b, bool s) { SET8BIT(l, b, s); }
void Set16(uint16_t& l, uint8_t b, bool s) { SET16BIT(l, b, s); }
void Set32(uint32_t& l, uint8_t b, bool s) { SET32BIT(l, b, s); }
void Set64(uint64_t& l, uint8_t b, bool s) { SET64BIT(l, b, s); }
// The casts in this group matter for memory: the wrapper stores as many bytes as the C++ return
// type has, so that type must be as wide as the result declared to the script.
uint8_t HiOf16(uint16_t v) { return static_cast<uint8_t>(HIOF16BIT(v)); }
uint8_t LoOf16(uint16_t v) { return static_cast<uint8_t>(LOOF16BIT(v)); }
uint16_t HiOf32(uint32_t v) { return static_cast<uint16_t>(HIOF32BIT(v)); }
uint16_t LoOf32(uint32_t v) { return static_cast<uint16_t>(LOOF32BIT(v)); }
uint32_t HiOf64(uint64_t v) { return static_cast<uint32_t>(HIOF64BIT(v)); }
uint32_t LoOf64(uint64_t v) { return static_cast<uint32_t>(LOOF64BIT(v)); }

// For values that fit 32 bits, although V is wider; the largest used below is 1000000000. Anything
// bigger, such as 1000000000000, belongs in Int64Const.
TUnitRow IntConst(const char* Name, int64_t V) {
  return ConstRow(EUnitRowKind::ConstLongInt, Name, V);
}
TUnitRow Int64Const(const char* Name, int64_t V) {
  return ConstRow(EUnitRowKind::ConstInt64, Name, V);
}
TUnitRow ExtConst(const char* Name, long double V) {
  return ExtendedRow(Name, V);
}

// FUNC rows get a native with a result address, PROC rows one without. A C++ function that returns
// a value must use FUNC: under PROC the wrapper would store the result through a null pointer.
#define FUNC VANTREL_UNIT_FUNC
#define PROC VANTREL_UNIT_PROC

// Made on the unit's first use: a script that does not use the unit
// builds none of its rows.
std::span<const TUnitRow> MathConstants() {
  // The returned span points into this array, so it has to be static; a plain local would leave
  // the caller with a dangling view.
  static const TUnitRow rows[] = {
      IntConst("ZeroValue", 0),
      ExtConst("NaN", -__builtin_nanl("")),
      ExtConst("Infinity", __builtin_huge_vall()),
      ExtConst("NegInfinity", -__builtin_huge_vall()),
      ExtConst("Pi", 0xC90FDAA22168C235P-62L),
      ExtConst("Sqrt2", 0xB504F333F9DE6484P-63L),
      ExtConst("Sqrt3", 0xDDB3D742C265539EP-63L),
      ExtConst("Sqrt5", 0x8F1BBCDCBFA53E0BP-62L),
      ExtConst("Sqrt7", 0xA953FD4E97C74DBCP-62L),
      ExtConst("Sqrt10", 0xCA62C1D6D2DA9490P-62L),
      ExtConst("SqrtPi", 0xE2DFC48DA77B553DP-63L),
      ExtConst("Sqrt2Pi", 0xA06C98FFB1382CB3P-62L),
      ExtConst("LnSqrt2Pi", 0xEB3F8E4325F5A535P-64L),
      ExtConst("RadPerDeg", 0x8EFA351294E9C8AEP-69L),
      ExtConst("DegPerRad", 0xE52EE0D31E0FBDC3P-58L),
      ExtConst("DegPerGrad", 0xE666666666666666P-64L),
      ExtConst("DegPerCycle", 0xB400000000000000P-55L),
      ExtConst("GradPerCycle", 0xC800000000000000P-55L),
      ExtConst("GradPerDeg", 0x8E38E38E38E38E39P-63L),
      ExtConst("GradPerRad", 0xFEA5DD5C5A4A6112P-58L),
      ExtConst("RadPerGrad", 0x80ADFC90B938CE36P-69L),
      ExtConst("RadPerCycle", 0xC90FDAA22168C235P-61L),
      ExtConst("CyclePerDeg", 0xB60B60B60B60B60BP-72L),
      ExtConst("CyclePerRad", 0xA2F9836E4E44152AP-66L),
      ExtConst("CyclePerGrad", 0xA3D70A3D70A3D70AP-72L),
      ExtConst("Cbrt2", 0xA14517CC6B945711P-63L),
      ExtConst("Cbrt3", 0xB89BA24891F7B2E7P-63L),
      ExtConst("Cbrt10", 0x89E24209C3827655P-62L),
      ExtConst("Cbrt100", 0x9487E54E3B0FBC5CP-61L),
      ExtConst("CbrtPi", 0xBB77BF398825BC58P-63L),
      ExtConst("InvSqrt2", 0xB504F333F9DE6484P-64L),
      ExtConst("InvSqrt3", 0x93CD3A2C8198E269P-64L),
      ExtConst("InvSqrt5", 0xE4F92E2DFF6EC9ABP-65L),
      ExtConst("InvSqrtPi", 0x906EBA8214DB688DP-64L),
      ExtConst("InvCbrtPi", 0xAECAEFB5E9576CD1P-64L),
      ExtConst("MathE", 0xADF85458A2BB4A9BP-62L),
      ExtConst("MathE2", 0xEC7325C6A6ED6E62P-61L),
      ExtConst("ExpM2", 0x8A95551DFC0E5CFFP-66L),
      ExtConst("EPi", 0xB92023758499CCF7P-59L),
      ExtConst("LN2", 0xB17217F7D1CF79ACP-64L),
      ExtConst("LN10", 0x935D8DDDAAA8AC17P-62L),
      ExtConst("LNPi", 0x928682473D0DE85FP-63L),
      ExtConst("LogOfPi", 0xFE8A6D98DD1DD806P-65L),
      ExtConst("LOGOf10E", 0xDE5BD8A937287195P-65L),
      ExtConst("LOGOf2", 0x9A209A84FBCFF799P-65L),
      ExtConst("LOGOf3", 0xF4493CB27EAFE846P-65L),
      ExtConst("LOGOf2E", 0xB8AA3B295C17F078P-63L),
      ExtConst("InvPi", 0xA2F9836E4E44152AP-65L),
      ExtConst("TwoPi", 0xC90FDAA22168C235P-61L),
      ExtConst("ThreePi", 0x96CBE3F9990E91A8P-60L),
      ExtConst("FourPi", 0xC90FDAA22168C235P-60L),
      ExtConst("PiSq", 0x9DE9E64DF22EF2D2P-60L),
      ExtConst("PiToE", 0xB3AC5AE1C08889C6P-59L),
      ExtConst("PiOn2", 0xC90FDAA22168C235P-63L),
      ExtConst("PiOn3", 0x860A91C16B9B2C23P-63L),
      ExtConst("PiOn4", 0xC90FDAA22168C235P-64L),
      ExtConst("ThreePiOn2", 0x96CBE3F9990E91A8P-61L),
      ExtConst("FourPiOn3", 0x860A91C16B9B2C23P-61L),
      ExtConst("TwoToPower63", 0x8000000000000000P+0L),
      ExtConst("OneRadian", 0xE52EE0D31E0FBDC3P-58L),
      ExtConst("OneDegree", 0x8EFA351294E9C8AEP-69L),
      ExtConst("OneMinute", 0x98825ABE7CB51A53P-75L),
      ExtConst("OneSecond", 0xA2AD2D97FC7CE8E1P-81L),
      ExtConst("GammaConst", 0x93C467E37DB0C7A5P-64L),
      ExtConst("LnRt2Pi", 0xEB3F8E4325F5A232P-64L),
      ExtConst("Sqrt1_2", 0xB504F333F9DE6484P-64L),
      IntConst("Million", 1000000),
      IntConst("Billion", 1000000000),
      Int64Const("Trillion", 1000000000000LL),
      Int64Const("Quadrillion", 1000000000000000LL),
      Int64Const("Sextillion", 1000000000000000000LL),
      ExtConst("Septillion", 0xD8D726B7177A8000P+6L),
      ExtConst("Octillion", 0xD3C21BCECCEDA100P+16L),
      ExtConst("Tenth", 0xCCCCCCCCCCCCCCCDP-67L),
      ExtConst("Hundredth", 0xA3D70A3D70A3D70AP-70L),
      ExtConst("Thousandth", 0x83126E978D4FDF3BP-73L),
      ExtConst("Tenthousandth", 0xD1B71758E219652CP-77L),
      ExtConst("Hundredthousandth", 0xA7C5AC471B478423P-80L),
      ExtConst("Millionth", 0x8637BD05AF6C69B6P-83L),
      ExtConst("Tenmillionth", 0xD6BF94D5E57A42BCP-87L),
      ExtConst("Hundredmillionth", 0xABCC77118461CEFDP-90L),
      ExtConst("Billionth", 0x89705F4136B4A597P-93L),
      IntConst("Deka", 10),
      IntConst("Heckto", 100),
      IntConst("Kilo", 1000),
      IntConst("Kila", 1024),
      IntConst("Mega", 1000000),
      IntConst("Giga", 1000000000),
      Int64Const("Tera", 1000000000000LL),
      Int64Const("Peta", 1000000000000000LL),
      Int64Const("Exa", 1000000000000000000LL),
      ExtConst("Zeta", 0xD8D726B7177A8000P+6L),
      ExtConst("Yotta", 0xD3C21BCECCEDA100P+16L),
      ExtConst("Deci", 0xCCCCCCCCCCCCCCCDP-67L),
      ExtConst("Centi", 0xA3D70A3D70A3D70AP-70L),
      ExtConst("Milli", 0x83126E978D4FDF3BP-73L),
      ExtConst("Micro", 0x8637BD05AF6C69B6P-83L),
      ExtConst("Nano", 0x89705F4136B4A597P-93L),
      ExtConst("Pico", 0x8CBCCC096F5088CCP-103L),
      ExtConst("Femto", 0x901D7CF73AB0ACD9P-113L),
      ExtConst("Atto", 0x9392EE8E921D5D07P-123L),
      ExtConst("Zepto", 0x971DA05074DA7BEFP-133L),
      ExtConst("Yocto", 0x9ABE14CD44753B53P-143L),
  };
  // Adding or removing a constant means changing this count, and the one quoted in the header with
  // it.
  static_assert(std::size(rows) == 103);
  return rows;
}

// Made on the unit's first use: a script that does not use the unit
// builds none of its rows.
std::span<const TUnitRow> MathRoutines() {
  // Each text must agree with its C++ function in the order and width of the parameters, in var
  // against reference, and in the result. The wrapper reads arguments by position at the C++
  // widths and never looks at the text, so a Longint paired with an int64_t would compile and read
  // too many bytes.
  static const TUnitRow rows[] = {
      FUNC("Abs(d:Extended):Extended;overload", Abs),
      FUNC("Abs(d:Int64):Int64;overload", AbsInt),
      FUNC("ArcCos(d:Extended):Extended", MathArcCos),
      FUNC("ArcCosH(d:Extended):Extended", MathArcCosH),
      FUNC("ArcSin(d:Extended):Extended", MathArcSin),
      FUNC("ArcSinH(d:Extended):Extended", MathArcSinH),
      FUNC("ArcTan(d:Extended):Extended", MathArcTan),
      FUNC("ArcTan2(d,x:Extended):Extended", MathArcTan2),
      FUNC("ArcTanH(d:Extended):Extended", MathArcTanH),
      FUNC("Ceil(d:Extended):Int64", Ceil),
      FUNC("Cos(d:Extended):Extended", MathCos),
      FUNC("Cosecant(d:Extended):Extended", MathCosecant),
      FUNC("CosH(d:Extended):Extended", MathCosH),
      FUNC("Cotan(d:Extended):Extended", MathCotan),
      FUNC("CycleToRad(d:Extended):Extended", CycleToRad),
      FUNC("DegToGrad(d:Extended):Extended", DegToGrad),
      FUNC("DegToRad(d:Extended):Extended", DegToRad),
      PROC("DivMod(d:int32;divis:word;var result,remainder:word);overload", DivModInt32),
      PROC("DivMod(d,divis:longword;var result,remainder:word);overload", DivModLongWord),
      PROC("DivMod(d,divis:longint;var result,remainder:word);overload", DivModLongInt),
      FUNC("Ensurerange(const value,amin,amax:longint):longint;overload", EnsureRange<int32_t>),
      FUNC("Ensurerange(const value,amin,amax:int64):int64;overload", EnsureRange<int64_t>),
      FUNC("Exp(d:Extended):Extended", MathExp),
      FUNC("Floor(d:Extended):Int64", Floor),
      FUNC("Frac(d:Extended):Extended", Frac),
      PROC("Frexp(d: Extended;var Mantissa:Extended;var Exponent:Longint);", Frexp),
      FUNC("GradToDeg(d: Extended): Extended;", GradToDeg),
      FUNC("GradToRad(d: Extended): Extended;", GradToRad),
      FUNC("Hypotenuse(X,Y: Extended): Extended;", MathHypot),
      FUNC("iif(Value:Boolean;Const iftrue,iffalse:Boolean):Boolean; overload", Iif<bool>),
      FUNC("iif(Value:Boolean;Const iftrue,iffalse: Extended): Extended; overload", IifExt),
      FUNC("iif(Value:Boolean;Const iftrue,iffalse: Int64): Int64; overload", Iif<int64_t>),
      FUNC("iif(Value:Boolean;Const iftrue,iffalse: Longint): Longint; overload", Iif<int32_t>),
      FUNC("iif(Value:Boolean;Const iftrue,iffalse: String): String; overload", IifStr),
      FUNC("InRange(Value,AMin,AMax: Int64): Boolean; overload", InRange<int64_t>),
      FUNC("InRange(Value,AMin,AMax: Longint): Boolean; overload", InRange<int32_t>),
      FUNC("InRange(Value,AMin,AMax: Byte): Boolean; overload", InRange<uint8_t>),
      FUNC("InRange(Value,AMin,AMax: Extended): Boolean; overload", InRangeExt),
      FUNC("Int(d:Extended):Extended", Int),
      FUNC("IntPower(d: Extended;const expo:Longint): Extended;", IntPow),
      FUNC("IsInfinite(d: Extended): Boolean;", IsInfinite),
      FUNC("IsNaN(d: Extended): Boolean;", IsNaN),
      FUNC("IsZero(d: Extended): Boolean;", IsZero),
      FUNC("LdExp(x:Extended;N:Longint): Extended; overload", MathLdExp),
      FUNC("Ln(d:Extended):Extended", MathLn),
      FUNC("LnXp1(d:Extended):Extended", MathLnXp1),
      FUNC("Log10(d:Extended):Extended", MathLog10),
      FUNC("Log2(d:Extended):Extended", MathLog2),
      FUNC("LogN(d,n:Extended):Extended", MathLogN),
      FUNC("Mean(d:TExtendedArray):Extended", Mean),
      PROC("MeanAndStdDev(d:TExtendedArray;Var mean,stddev:Extended)", MeanAndStdDev),
      FUNC("Norm(d:TExtendedArray):Extended", Norm),
      FUNC("PopAndStdDev(d:TExtendedArray):Extended", PopStdDev),
      FUNC("PopAndVariance(d:TExtendedArray):Extended", PopVariance),
      FUNC("Power(Base,Exponent:Extended):Extended", Power),
      FUNC("RadToCycle(d:Extended):Extended", RadToCycle),
      FUNC("RadToDeg(d:Extended):Extended", RadToDeg),
      FUNC("RadToGrad(d:Extended):Extended", RadToGrad),
      FUNC("RandomGaussian(Mean,StdDev: Extended): Extended;", RandG),
      FUNC("Round(d:Extended;Precision:Int8):Extended;overload", RoundTo),
      FUNC("Round(d:Extended):Int64;overload", Round),
      FUNC("Secant(d:Extended):Extended", MathSecant),
      FUNC("Sign(d:Extended):Extended", Sign),
      FUNC("Sin(d:Extended):Extended", MathSin),
      FUNC("SinCos(Theta:Extended;Out Sinus,Cosinus:Extended):Extended", SinCos),
      FUNC("Sqr(d:Extended):Extended", Sqr),
      FUNC("Sqr(d:Int64):Int64;overload", SqrInt),
      FUNC("Sqrt(d:Extended):Extended", MathSqrt),
      FUNC("StdDev(d:TExtendedArray):Extended", StdDev),
      FUNC("Sum(d:TExtendedArray):Extended", Sum),
      FUNC("Tan(d:Extended):Extended", MathTan),
      FUNC("TanH(d:Extended):Extended", MathTanH),
      FUNC("TotalVariance(d:TExtendedArray):Extended", TotalVariance),
      FUNC("Trunc(d:Extended):Int64", Trunc),
      FUNC("Variance(d:TExtendedArray):Extended", Variance),
      FUNC("isPrime(X:LongWord):Boolean", IsPrime),
      PROC("ShuffleInt(var Deck:TIntegerArray)", ShuffleInt),
      FUNC("Euclidean(N1,N2:Longint):Longint", Euclidean),
      FUNC("CelsiusFahrenheit(C:Extended):Extended", CelsiusFahrenheit),
      FUNC("FahrenheitCelsius(F:Extended):Extended", FahrenheitCelsius),
      FUNC("Cycle(StartWith,EndOn:Longint):Longint", Cycle),
      FUNC("CalculateNextPrimeNumber(I:Integer):Integer", NextPrime),
      FUNC("SameFloat(X1,X2:Extended):Boolean", SameFloat),
      FUNC("FloatIsZero(X:Extended):Boolean", FloatIsZero),
      FUNC("FloatIsPositive(X:Extended):Boolean", FloatIsPositive),
      FUNC("FloatIsNegative(X:Extended):Boolean", FloatIsNegative),
      FUNC("Distance(X1,Y1,X2,Y2:Extended):Extended", Distance),
      PROC("Polar2XY(Rho,Theta:Extended;var X,Y:Extended)", Polar2XY),
      PROC("XY2Polar(X,Y:Extended;var Rho,Theta:Extended)", XY2Polar),
      FUNC("HiOf8bit(B:Byte):Byte", HIOF8BIT),
      FUNC("LoOf8bit(B:Byte):Byte", LOOF8BIT),
      FUNC("Join8Bit(HiB,LoB:Byte):Byte", JOIN8BIT),
      FUNC("Swap8Bit(B:Byte):Byte", SWAP8BIT),
      FUNC("RotL8(B,Shift:Byte):Byte", LROT8),
      FUNC("RotR8(B,Shift:Byte):Byte", RROT8),
      PROC("Set8Bit(var L:Byte;Bit:Byte;Setting:Boolean)", Set8),
      FUNC("Get8Bit(L:Byte;Bit:Byte):Boolean", GET8BIT),
      FUNC("HiOf16bit(Si:Word):Byte", HiOf16),
      FUNC("LoOf16bit(Si:Word):Byte", LoOf16),
      FUNC("Join16Bit(HiB,LoB:Byte):Word", JOIN16BIT),
      FUNC("Swap16Bit(Si:Word):Word", SWAP16BIT),
      FUNC("RotL16(X:Word;c:Cardinal):Word", LROT16),
      FUNC("RotR16(X:Word;c:Cardinal):Word", RROT16),
      PROC("Set16Bit(var L:Word;Bit:Byte;Setting:Boolean)", Set16),
      FUNC("Get16Bit(L:Word;Bit:Byte):Boolean", GET16BIT),
      FUNC("HiOf32bit(Li:Cardinal):Word", HiOf32),
      FUNC("LoOf32bit(Li:Cardinal):Word", LoOf32),
      FUNC("Join32Bit(HiSi,LoSi:Word):Cardinal", JOIN32BIT),
      FUNC("Swap32Bit(Li:Cardinal):Cardinal", SWAP32BIT),
      FUNC("RotL32(X:LongWord;c:Cardinal):LongWord", LROT32),
      FUNC("RotR32(X:LongWord;c:Cardinal):LongWord", RROT32),
      PROC("Set32Bit(var L:Cardinal;Bit:Byte;Setting:Boolean)", Set32),
      FUNC("Get32Bit(L:Cardinal;Bit:Byte):Boolean", GET32BIT),
      FUNC("HiOf64bit(const QW: QWord): Cardinal", HiOf64),
      FUNC("LoOf64bit(const QW: QWord): Cardinal", LoOf64),
      FUNC("Join64Bit(const HiL,LoL:Cardinal):QWord", JOIN64BIT),
      FUNC("Swap64Bit(const QW:QWord):QWord", SWAP64BIT),
      FUNC("LRot64(Const X: QWord; c: Cardinal): QWord", LROT64),
      FUNC("RRot64(Const X: QWord; c: Cardinal): QWord", RROT64),
      PROC("Set64Bit(var L: QWord; const Bit: Byte; const Setting: Boolean)", Set64),
      FUNC("Get64Bit(const L: QWord; const Bit: Byte): Boolean", GET64BIT),
      FUNC("HighestBitOn(B:Byte):Byte;overload", HighestBitOn<uint8_t>),
      FUNC("HighestBitOn(W:Word):Byte;overload", HighestBitOn<uint16_t>),
      FUNC("HighestBitOn(C:Cardinal):Byte;overload", HighestBitOn<uint32_t>),
      FUNC("HighestBitOn(Q:QWord):Byte;overload", HighestBitOn<uint64_t>),
      FUNC("CircleArea(r:extended):extended", CircleArea),
      FUNC("BMIMetric(Height,Weight:Extended):Extended", BMIMetric),
      FUNC("BMIImperical(Height,Weight:Extended):Extended", BMIImperical),
  };
  // The same guard as for the constants: a new routine has to be counted here and in the header.
  static_assert(std::size(rows) == 128);
  return rows;
}

#undef FUNC
#undef PROC

}  // namespace

std::vector<TUnitRow> MathUnitRows() {
  // Begin and end come from two separate calls, which is valid because each returns a span over
  // the same static array.
  std::vector<TUnitRow> rows(std::begin(MathConstants()), std::end(MathConstants()));
  // RandSeed sits between the two tables, making 232 rows in all. It is built over the run-time's
  // own seed cell instead of being a constant, and so is kept out of the static tables.
  rows.push_back(HostBaseVariableRow("RandSeed", ltInt32, RandomSeedCell()));
  rows.insert(rows.end(), std::begin(MathRoutines()), std::end(MathRoutines()));
  return rows;
}

// The vector is a temporary that is gone once this statement ends, while the declaration texts and
// the native functions that its rows point to last for the whole program.
void REGISTER_MATH(TZaroCompiler& C) { RegisterUnitRows(C, MathUnitRows()); }

}  // namespace vantrel
