// The libm wrappers raise the run-time's errors from the flags they set;
// statistics; the variant arguments of Format; the random seed cell.
#include "rtl/math_ext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

#include "rtl/const_args.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/random.h"
#include "rtl/strings.h"
#include "rtl/variant.h"

namespace vantrel {
namespace {

enum class Err { None, Invalid, ZeroDivide, Overflow };

template <class F>
Err Outcome(F f) {
  try {
    f();
  } catch (const EInvalidOp&) {
    return Err::Invalid;
  } catch (const EZeroDivide&) {
    return Err::ZeroDivide;
  } catch (const EOverflow&) {
    return Err::Overflow;
  }
  return Err::None;
}

TEST(MathExt, FlagsBecomeTheRunTimesErrors) {
  const long double nan = __builtin_nanl("");
  struct Row {
    const char* what;
    Err expected;
    long double (*f)();
  } rows[] = {
      {"sqrt(-1)", Err::Invalid, [] { return MathSqrt(-1); }},
      {"ln(-1)", Err::Invalid, [] { return MathLn(-1); }},
      {"arcsin(2)", Err::Invalid, [] { return MathArcSin(2); }},
      {"ln(0)", Err::ZeroDivide, [] { return MathLn(0); }},
      {"log10(0)", Err::ZeroDivide, [] { return MathLog10(0); }},
      {"cotan(0)", Err::ZeroDivide, [] { return MathCotan(0); }},
      {"cosecant(0)", Err::ZeroDivide, [] { return MathCosecant(0); }},
      {"exp(20000)", Err::Overflow, [] { return MathExp(20000); }},
      {"ldexp(1, 20000)", Err::Overflow, [] { return MathLdExp(1, 20000); }},
      {"exp(-20000)", Err::None, [] { return MathExp(-20000); }},  // underflow is ignored
      {"sin(1)", Err::None, [] { return MathSin(1); }},
      {"logn(1, 1)", Err::Invalid, [] { return MathLogN(1, 1); }},
  };
  for (const Row& r : rows) EXPECT_EQ(Outcome(r.f), r.expected) << r.what;
  EXPECT_EQ(Outcome([&] { return MathSin(nan); }), Err::None);
  EXPECT_TRUE(std::isnan(MathSin(nan)));
  // A raised error leaves no flag behind for the next computation.
  EXPECT_EQ(Outcome([] { return MathSqrt(-1); }), Err::Invalid);
  EXPECT_EQ(MathSqrt(4), 2);
}

// Flags that earlier code raised and left set (in both units) are never
// taken for the computation's own: a finite result returns at once, and a
// result that is not finite is made again between clearing and testing.
TEST(MathExt, FlagsLeftSetByEarlierCodeAreNotTheComputationsOwn) {
  const long double inf = __builtin_infl();
  struct Row {
    const char* what;
    Err expected;
    long double (*f)();
  } rows[] = {
      {"sin(1)", Err::None, [] { return MathSin(1); }},
      {"exp(inf)", Err::None, [] { return MathExp(__builtin_infl()); }},
      {"ln(inf)", Err::None, [] { return MathLn(__builtin_infl()); }},
      {"ln(0)", Err::ZeroDivide, [] { return MathLn(0); }},
      {"exp(20000)", Err::Overflow, [] { return MathExp(20000); }},
      {"arccos(-2)", Err::Invalid, [] { return MathArcCos(-2); }},
      {"logn(inf, 0)", Err::Invalid, [] { return MathLogN(__builtin_infl(), 0); }},
  };
  for (const Row& r : rows) {
    volatile long double big = 1e4000L;
    volatile long double x87 = big * big;  // overflow in the x87 unit
    volatile double sse = 1e300;
    volatile double d = sse * sse;  // and in the SSE unit
    volatile long double zero = 0;
    volatile long double z = 1 / zero;  // divide-by-zero
    (void)x87, (void)d, (void)z;
    EXPECT_EQ(Outcome(r.f), r.expected) << r.what;
  }
  EXPECT_EQ(MathExp(inf), inf);
}

// Sqrt takes no flag test for a finite root: the edges on both sides of
// zero and at the ends of the range give the root, or the error, that the
// flags give.
TEST(MathExt, SqrtEdges) {
  const long double inf = __builtin_infl(), nan = __builtin_nanl("");
  const long double denorm = __LDBL_DENORM_MIN__, big = __LDBL_MAX__;
  struct Row {
    const char* what;
    long double x;
    Err expected;
  } rows[] = {
      {"+0", 0.0L, Err::None},           {"-0", -0.0L, Err::None},
      {"denormal", denorm, Err::None},   {"max", big, Err::None},
      {"+inf", inf, Err::None},          {"nan", nan, Err::None},
      {"-denormal", -denorm, Err::Invalid}, {"-1", -1.0L, Err::Invalid},
      {"-max", -big, Err::Invalid},      {"-inf", -inf, Err::Invalid},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Outcome([&] { return MathSqrt(r.x); }), r.expected) << r.what;
    if (r.expected == Err::None) {
      const long double want = sqrtl(r.x);
      const long double got = MathSqrt(r.x);
      if (std::isnan(want)) { EXPECT_TRUE(std::isnan(got)) << r.what; }
      else EXPECT_TRUE(got == want && std::signbit(got) == std::signbit(want)) << r.what;
    }
  }
  // A flag left set by an earlier computation is no error of the root's.
  volatile long double zero = 0;
  volatile long double q = zero / zero;
  (void)q;
  EXPECT_EQ(Outcome([] { return MathSqrt(9); }), Err::None);
  EXPECT_EQ(Outcome([] { return MathSqrt(-9); }), Err::Invalid);
}

TEST(MathExt, Statistics) {
  const std::vector<long double> v = {2, 4, 4, 4, 5, 5, 7, 9};
  EXPECT_EQ(StatSum(v), 40);
  EXPECT_EQ(StatMean(v), 5);
  EXPECT_EQ(StatTotalVariance(v), 32);
  EXPECT_EQ(StatVariance(v), 32.0L / 7.0L);
  EXPECT_EQ(StatPopnVariance(v), 4);
  EXPECT_EQ(StatPopnStdDev(v), 2);
  EXPECT_EQ(StatNorm(v), std::sqrt(232.0L));
  long double m = 0, s = 0;
  StatMeanAndStdDev(v, m, s);
  EXPECT_EQ(m, 5);
  EXPECT_EQ(s, std::sqrt(32.0L / 7.0L));
  const std::vector<long double> none, one = {3};
  EXPECT_EQ(StatSum(none), 0);
  EXPECT_EQ(StatNorm(none), 0);
  EXPECT_EQ(StatVariance(one), 0);
  EXPECT_EQ(StatStdDev(one), 0);
  EXPECT_THROW(StatMean(none), EInvalidOp);
  EXPECT_THROW(StatVariance(none), EInvalidOp);
  EXPECT_THROW(StatPopnStdDev(none), EInvalidOp);
}

TEST(ConstArgs, VariantsBecomeFormatArguments) {
  Variant v[6];
  VarFromInt32(&v[0], 42);
  VarFromUInt64(&v[1], 18446744073709551615ull);
  VarFromDouble(&v[2], 2.5);
  VarFromBool(&v[3], true);
  std::string long_text(300, 'x');
  VarFromText(&v[4], long_text);
  VarFromInt64(&v[5], -7);
  const TConstArgList list(v, 6);
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list.data()[0].VType, vtInteger);
  EXPECT_EQ(list.data()[1].VType, vtQWord);
  EXPECT_EQ(list.data()[2].VType, vtExtended);
  EXPECT_EQ(list.data()[3].VType, vtBoolean);
  EXPECT_EQ(list.data()[5].VType, vtInt64);
  EXPECT_EQ(FormatBuf("%d %u %.1f", list.data(), 3), "42 18446744073709551615 2.5");
  EXPECT_EQ(FormatBuf("%s", list.data() + 4, 1), long_text);  // whole, however long
  EXPECT_EQ(FormatBuf("%d", list.data() + 5, 1), "-7");
  for (Variant& x : v) VarClear(&x);
}

TEST(ConstArgs, StringVariantsInEveryForm) {
  // UTF-8 text is read where it lies, other code pages and UTF-16 are
  // converted; every kind whole.
  std::string latin_long(300, '\xE9');
  AnsiString latin("\xE9" "a", kCodePageLatin1), latin300(latin_long, kCodePageLatin1);
  UnicodeString wide(u"w\u00e9");
  Variant v[12];
  VarFromText(&v[0], "");
  VarFromAStr(&v[1], latin.Slot());
  VarFromAStr(&v[2], latin300.Slot());
  VarFromUStr(&v[3], wide.Slot());
  VarFromText(&v[4], "utf8 \xC3\xA9");
  for (int i = 5; i < 12; ++i) VarFromInt32(&v[i], i);  // more than the list keeps inline
  const TConstArgList list(v, 12);
  EXPECT_EQ(FormatBuf("[%s][%s]", list.data(), 2), "[][\xC3\xA9" "a]");
  EXPECT_EQ(FormatBuf("%s", list.data() + 2, 1).size(), 600u);
  EXPECT_EQ(FormatBuf("%s|%s", list.data() + 3, 2), "w\xC3\xA9|utf8 \xC3\xA9");
  EXPECT_EQ(FormatBuf("%d %d %d %d %d %d %d", list.data() + 5, 7), "5 6 7 8 9 10 11");
  for (Variant& x : v) VarClear(&x);
}

TEST(RandomSeed, TheCellIsTheGeneratorsState) {
  int32_t* cell = RandomSeedCell();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(cell) % 4, 0u);
  std::atomic_ref<int32_t>(*cell).store(42);
  EXPECT_EQ(std::atomic_ref<int32_t>(*cell).load(), 42);
  const int64_t a = RandomBelow(1000000);
  EXPECT_NE(std::atomic_ref<int32_t>(*cell).load(), 42);  // a draw advances the cell
  std::atomic_ref<int32_t>(*cell).store(42);
  EXPECT_EQ(RandomBelow(1000000), a);
  SetRandomSeed(42);
  EXPECT_EQ(*cell, 42);
  EXPECT_EQ(RandomBelow(1000000), a);
  long double sum = 0, sq = 0;
  SetRandomSeed(7);
  for (int i = 0; i < 20000; ++i) {
    const long double g = RandomGaussian(10, 2);
    sum += g;
    sq += g * g;
  }
  const long double mean = sum / 20000, sd = std::sqrt(sq / 20000 - mean * mean);
  EXPECT_NEAR(static_cast<double>(mean), 10.0, 0.1);
  EXPECT_NEAR(static_cast<double>(sd), 2.0, 0.1);
}

}  // namespace
}  // namespace vantrel
