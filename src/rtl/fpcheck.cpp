#include "rtl/fpcheck.h"

#include <cmath>

#include "rtl/exceptions.h"

namespace vantrel {

void RaiseInvalidOp() { throw EInvalidOp(); }
void RaiseZeroDivide() { throw EZeroDivide(); }
void RaiseOverflow() { throw EOverflow(); }
void RaiseDivByZero() { throw EDivByZero(); }

namespace fpcheck_detail {

void NonFiniteResult(Extended r, Extended a, Extended b) {
  if (std::isnan(r)) RaiseInvalidOp();
  if (std::isfinite(a) && std::isfinite(b)) RaiseOverflow();
}

void NonFiniteQuotient(Extended r, Extended a, Extended b) {
  if (std::isnan(r)) RaiseInvalidOp();
  if (std::isfinite(a)) {
    if (b == 0) RaiseZeroDivide();  // a is not 0 here: 0/0 is a NaN
    if (std::isfinite(b)) RaiseOverflow();
  }
}

void NonFiniteNarrowing(Extended source) {
  if (std::isfinite(source)) RaiseOverflow();
}

}  // namespace fpcheck_detail

namespace {

// x^k by squaring, unchecked: for a finite x the same products as the
// checked loop of IntPower, with an infinity where one of them overflows.
Extended PowerBySquaring(Extended x, uint32_t k) {
  Extended result = 1.0L;
  Extended base = x;
  while (k != 0) {
    if (k & 1u) result *= base;
    k >>= 1;
    if (k != 0) base *= base;
  }
  return result;
}

// 1 / x^k for a finite x whose power overflows: the power is carried as a
// fraction in [0.5, 1) and a power of two apart, so nothing overflows on the
// way, and the quotient is scaled back at the end, where it may fall among
// the denormals or to zero (underflow raises nothing).
Extended ReciprocalOfLargePower(Extended x, uint32_t k) {
  int e = 0;
  Extended base = std::frexp(x, &e);
  int64_t baseExp = e;
  Extended fraction = 1.0L;
  int64_t exponent = 0;
  while (k != 0) {
    if (k & 1u) {
      fraction = std::frexp(fraction * base, &e);
      exponent += baseExp + e;
    }
    k >>= 1;
    if (k != 0) {
      base = std::frexp(base * base, &e);
      baseExp = 2 * baseExp + e;
    }
  }
  // 1 / fraction lies in (1, 2]; the power's exponent is positive here, and
  // far below the smallest denormal every scale gives zero.
  const int64_t scale = exponent > 20000 ? 20000 : exponent;
  return std::ldexp(1.0L / fraction, static_cast<int>(-scale));
}

}  // namespace

Extended IntPower(Extended x, int32_t n) {
  // |n| as unsigned: -2147483648 has no positive int32 counterpart.
  uint32_t k = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  if (n < 0 && std::isfinite(x)) {
    // x^|n| too large for an Extended has a reciprocal that is tiny, not an
    // overflow.
    const Extended power = PowerBySquaring(x, k);
    if (std::isinf(power)) return ReciprocalOfLargePower(x, k);
    return CheckedDiv(1.0L, power);
  }
  Extended result = 1.0L;
  Extended base = x;
  while (k != 0) {
    if (k & 1u) result = CheckedMul(result, base);
    k >>= 1;
    if (k != 0) base = CheckedMul(base, base);
  }
  if (n < 0) result = CheckedDiv(1.0L, result);
  return result;
}

Extended RealPower(Extended x, Extended y) {
  if (y == 0) return 1.0L;
  if (std::isnan(x) || std::isnan(y)) RaiseInvalidOp();
  if (x == 0 && y > 0) return 0.0L;
  if (std::fabs(y) <= 2147483647.0L && y == fpcheck_detail::RoundWhole(y))
    return IntPower(x, static_cast<int32_t>(fpcheck_detail::WholeToInt64(y)));
  // e^(y * ln x): ln of a negative number is invalid, ln 0 a division by zero.
  if (x < 0) RaiseInvalidOp();
  if (x == 0) RaiseZeroDivide();
  // An infinite y times ln 1 (= 0) is invalid as well.
  if (x == 1 && std::isinf(y)) RaiseInvalidOp();
  // powl gives the correctly rounded results the product form would lose.
  Extended r = std::pow(x, y);
  if (!std::isfinite(r)) fpcheck_detail::NonFiniteResult(r, x, y);
  return r;
}

}  // namespace vantrel
