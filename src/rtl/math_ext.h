// Mathematics of the run-time layer over libm, in Extended precision.
//
// Floating-point exceptions stay masked (see fpcheck.h).  Each routine
// clears the flags, computes, and raises the run-time's error for the flags
// the computation set: invalid -> EInvalidOp, divide-by-zero -> EZeroDivide,
// overflow -> EOverflow; underflow and inexact are ignored.  A quiet NaN
// argument gives a NaN without an error.
#pragma once

#include <cstdint>
#include <span>

#include "rtl/extended.h"

namespace vantrel {

Extended MathSin(Extended x);
Extended MathCos(Extended x);
Extended MathTan(Extended x);
Extended MathCotan(Extended x);    // 1 / tan x
Extended MathSecant(Extended x);   // 1 / cos x
Extended MathCosecant(Extended x); // 1 / sin x
Extended MathArcSin(Extended x);
Extended MathArcCos(Extended x);
Extended MathArcTan(Extended x);
Extended MathArcTan2(Extended y, Extended x);
Extended MathCosH(Extended x);
Extended MathTanH(Extended x);
Extended MathArcCosH(Extended x);
Extended MathArcSinH(Extended x);
Extended MathArcTanH(Extended x);
Extended MathExp(Extended x);
Extended MathLnXp1(Extended x);   // ln(1 + x)
Extended MathLn(Extended x);
Extended MathLog10(Extended x);
Extended MathLog2(Extended x);
Extended MathLogN(Extended base, Extended x);  // ln x / ln base
Extended MathSqrt(Extended x);
Extended MathHypot(Extended x, Extended y);
Extended MathLdExp(Extended x, int32_t n);
// x = mantissa * 2^exponent with 0.5 <= |mantissa| < 1 (0 gives 0, 0).
void MathFrexp(Extended x, Extended& mantissa, int32_t& exponent);
// Checks one result computed outside (after ClearFpFlags): raises for the
// flags it set.
void ClearFpFlags();
void RaiseForFpFlags();

// Statistics over all values.  The population forms divide by the count,
// the others by the count less one; an empty span divides 0 by 0
// (EInvalidOp) except for Sum and Norm, which give 0; the sample forms give
// 0 for a single value.
Extended StatSum(std::span<const Extended> v);
Extended StatMean(std::span<const Extended> v);
Extended StatTotalVariance(std::span<const Extended> v);  // sum of squared deviations
Extended StatVariance(std::span<const Extended> v);
Extended StatStdDev(std::span<const Extended> v);
Extended StatPopnVariance(std::span<const Extended> v);
Extended StatPopnStdDev(std::span<const Extended> v);
Extended StatNorm(std::span<const Extended> v);  // sqrt of the sum of squares
void StatMeanAndStdDev(std::span<const Extended> v, Extended& mean, Extended& stddev);

}  // namespace vantrel
