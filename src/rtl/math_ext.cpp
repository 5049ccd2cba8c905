#include "rtl/math_ext.h"

#include <cfenv>
#include <cmath>

#include "rtl/fpcheck.h"

namespace vantrel {

namespace {

// The flags a routine answers for: invalid, divide-by-zero, overflow.
#if defined(__x86_64__) && defined(__GNUC__)
// The x87 status word and MXCSR hold them in the same bits (0, 2 and 3).
constexpr unsigned kWatchedFlags = 0x01 | 0x04 | 0x08;
static_assert(FE_INVALID == 0x01 && FE_DIVBYZERO == 0x04 && FE_OVERFLOW == 0x08);

// Both units' exception flags, read where they lie: two plain stores, where
// the C library's fetestexcept/feclearexcept save and reload the whole x87
// environment.
inline unsigned FpFlags(uint32_t& Csr) {
  uint16_t sw;
  asm volatile("fnstsw %0" : "=am"(sw) : : "memory");
  asm volatile("stmxcsr %0" : "=m"(Csr));
  return (sw | Csr) & kWatchedFlags;
}

// Clears the sticky exception flags of both units (the others -- inexact,
// underflow, denormal -- are never looked at, so they may stay set).
inline void ClearFlags(uint32_t Csr) {
  asm volatile("fnclex" : : : "memory");
  const uint32_t cleared = Csr & ~uint32_t{0x3f};
  asm volatile("ldmxcsr %0" : : "m"(cleared) : "memory");
}

inline unsigned TakeFlags() {
  uint32_t csr;
  const unsigned f = FpFlags(csr);
  if (f != 0) [[unlikely]]
    ClearFlags(csr);
  return f;
}
#else
constexpr unsigned kWatchedFlags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
inline unsigned TakeFlags() {
  const unsigned f = static_cast<unsigned>(std::fetestexcept(static_cast<int>(kWatchedFlags)));
  if (f != 0) [[unlikely]]
    std::feclearexcept(FE_ALL_EXCEPT);
  return f;
}
#endif

}  // namespace

// Only a watched flag left set by earlier code could be mistaken for one the
// next computation set: clearing is needed (and paid for) only then.  Both
// stay calls, as the C library's were: the computation is not moved across
// them.
[[gnu::noinline]] void ClearFpFlags() { TakeFlags(); }

[[gnu::noinline]] void RaiseForFpFlags() {
  const unsigned f = TakeFlags();
  if (f == 0) [[likely]]
    return;
  if (f & FE_INVALID) RaiseInvalidOp();
  if (f & FE_DIVBYZERO) RaiseZeroDivide();
  RaiseOverflow();
}

namespace {

// With every exception masked and rounding to nearest (nothing in the
// system changes either), a computation that sets one of the watched flags
// gives a result that is not finite: invalid gives a NaN, divide-by-zero and
// overflow an infinity.  A finite result is therefore returned at once,
// without touching the flags; any other is made again between clearing and
// testing them (the routines are pure), where the volatile result keeps it.
template <class F>
Extended Checked(F f) {
  const Extended first = f();
  if (std::isfinite(first)) [[likely]]
    return first;
  ClearFpFlags();
  volatile Extended r = f();
  RaiseForFpFlags();
  return r;
}

// The x87's own sine and cosine (Sin, Cos, and the Secant and Cosecant
// built on them).  An argument the instruction cannot reduce
// (|x| of 2^63 or more: it sets C2 and leaves x as it was) takes the C
// library's reduction instead of coming back as its own sine.
#if defined(__x86_64__) && defined(__GNUC__)
template <bool Cosine>
Extended X87SinCos(Extended x) {
  Extended r = x;
  uint16_t sw;
  if constexpr (Cosine)
    asm volatile("fcos\n\tfnstsw %1" : "+t"(r), "=a"(sw) : : "memory");
  else
    asm volatile("fsin\n\tfnstsw %1" : "+t"(r), "=a"(sw) : : "memory");
  if (sw & 0x400) [[unlikely]]
    return Cosine ? cosl(x) : sinl(x);
  return r;
}
// ln x as ln 2 times log2 x.
Extended X87Ln(Extended x) {
  Extended r;
  asm volatile("fldln2\n\tfxch\n\tfyl2x" : "=t"(r) : "0"(x) : "st(1)", "memory");
  return r;
}
// The two-argument arctangent of y and x.
Extended X87ArcTan2(Extended y, Extended x) {
  Extended r;
  asm volatile("fpatan" : "=t"(r) : "0"(x), "u"(y) : "st(1)", "memory");
  return r;
}
#else
template <bool Cosine>
Extended X87SinCos(Extended x) { return Cosine ? cosl(x) : sinl(x); }
Extended X87Ln(Extended x) { return logl(x); }
Extended X87ArcTan2(Extended y, Extended x) { return atan2l(y, x); }
#endif

}  // namespace

Extended MathSin(Extended x) { return Checked([&] { return X87SinCos<false>(x); }); }
Extended MathCos(Extended x) { return Checked([&] { return X87SinCos<true>(x); }); }
// The C library's tangent gives an infinite argument a NaN without the
// invalid-operation flag that the x87's own (and the sine's) raises.
Extended MathTan(Extended x) {
  if (std::isinf(x)) [[unlikely]]
    RaiseInvalidOp();
  return Checked([&] { return tanl(x); });
}
Extended MathCotan(Extended x) {
  if (std::isinf(x)) [[unlikely]]
    RaiseInvalidOp();
  return Checked([&] {
    volatile Extended t = tanl(x);
    return 1.0L / t;
  });
}
Extended MathSecant(Extended x) {
  return Checked([&] {
    volatile Extended t = X87SinCos<true>(x);
    return 1.0L / t;
  });
}
Extended MathCosecant(Extended x) {
  return Checked([&] {
    volatile Extended t = X87SinCos<false>(x);
    return 1.0L / t;
  });
}
Extended MathArcSin(Extended x) { return Checked([&] { return asinl(x); }); }
Extended MathArcCos(Extended x) { return Checked([&] { return acosl(x); }); }
Extended MathArcTan(Extended x) { return Checked([&] { return X87ArcTan2(x, 1.0L); }); }
Extended MathArcTan2(Extended y, Extended x) { return Checked([&] { return atan2l(y, x); }); }
Extended MathCosH(Extended x) { return Checked([&] { return coshl(x); }); }
Extended MathTanH(Extended x) { return Checked([&] { return tanhl(x); }); }
Extended MathArcCosH(Extended x) { return Checked([&] { return acoshl(x); }); }
Extended MathArcSinH(Extended x) { return Checked([&] { return asinhl(x); }); }
Extended MathArcTanH(Extended x) { return Checked([&] { return atanhl(x); }); }
Extended MathExp(Extended x) { return Checked([&] { return expl(x); }); }
Extended MathLnXp1(Extended x) { return Checked([&] { return log1pl(x); }); }
Extended MathLn(Extended x) { return Checked([&] { return X87Ln(x); }); }
Extended MathLog10(Extended x) { return Checked([&] { return log10l(x); }); }
Extended MathLog2(Extended x) { return Checked([&] { return log2l(x); }); }
Extended MathLogN(Extended base, Extended x) {
  return Checked([&] {
    volatile Extended a = logl(x);
    volatile Extended b = logl(base);
    return a / b;
  });
}
Extended MathSqrt(Extended x) { return Checked([&] { return sqrtl(x); }); }
Extended MathHypot(Extended x, Extended y) { return Checked([&] { return hypotl(x, y); }); }
Extended MathLdExp(Extended x, int32_t n) { return Checked([&] { return ldexpl(x, n); }); }

void MathFrexp(Extended x, Extended& mantissa, int32_t& exponent) {
  int e = 0;
  mantissa = Checked([&] { return frexpl(x, &e); });
  exponent = e;
}

// ---- Statistics -------------------------------------------------------------

Extended StatSum(std::span<const Extended> v) {
  Extended s = 0;
  for (Extended x : v) s = CheckedAdd(s, x);
  return s;
}

Extended StatMean(std::span<const Extended> v) {
  return CheckedDiv(StatSum(v), static_cast<Extended>(v.size()));
}

Extended StatTotalVariance(std::span<const Extended> v) {
  if (v.empty()) return CheckedDiv<Extended>(0, 0);
  const Extended m = StatMean(v);
  Extended s = 0;
  for (Extended x : v) {
    const Extended d = CheckedSub(x, m);
    s = CheckedAdd(s, CheckedMul(d, d));
  }
  return s;
}

Extended StatVariance(std::span<const Extended> v) {
  const Extended t = StatTotalVariance(v);
  if (v.size() == 1) return 0;
  return CheckedDiv(t, static_cast<Extended>(v.size() - 1));
}

Extended StatStdDev(std::span<const Extended> v) { return MathSqrt(StatVariance(v)); }

Extended StatPopnVariance(std::span<const Extended> v) {
  return CheckedDiv(StatTotalVariance(v), static_cast<Extended>(v.size()));
}

Extended StatPopnStdDev(std::span<const Extended> v) { return MathSqrt(StatPopnVariance(v)); }

Extended StatNorm(std::span<const Extended> v) {
  Extended s = 0;
  for (Extended x : v) s = CheckedAdd(s, CheckedMul(x, x));
  return MathSqrt(s);
}

void StatMeanAndStdDev(std::span<const Extended> v, Extended& mean, Extended& stddev) {
  mean = StatMean(v);
  stddev = StatStdDev(v);
}

}  // namespace vantrel
