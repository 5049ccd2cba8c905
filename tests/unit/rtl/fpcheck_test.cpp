// Checked floating-point and integer operations.  Every case runs with a
// SIGFPE handler that fails the run (no hardware trap may ever fire), and
// the x87 control word and the control bits of MXCSR must be the same
// before and after it.  The whole table also runs on 8 threads at once.
#include "rtl/fpcheck.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <csignal>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "rtl/exceptions.h"
#include "fp_operands.h"

namespace vantrel {
namespace {

// ---- Floating-point environment -------------------------------------------

struct FpControl {
  uint16_t x87;
  uint32_t mxcsr;  // without the six sticky status flags
  bool operator==(const FpControl&) const = default;
};

// fnstcw is the form that doesn't first wait for pending x87 exceptions, so taking the reading
// can't itself trap. The mask clears the low six MXCSR bits, which an ordinary inexact sum such as
// 0.1 + 0.2 sets; comparing them would report a change where no control bit moved.
FpControl ReadFpControl() {
  uint16_t cw = 0;
  uint32_t csr = 0;
  asm volatile("fnstcw %0" : "=m"(cw));
  asm volatile("stmxcsr %0" : "=m"(csr));
  return {cw, csr & ~0x3Fu};
}

// Ends the process with status 70 instead of returning, since returning from a SIGFPE that the
// hardware raised is undefined and could run the faulting instruction again. Only write and _exit
// are used because both may be called from a signal handler; stdio and exit may not.
extern "C" void FailOnSigfpe(int) {
  static const char msg[] = "FATAL: SIGFPE - a floating-point trap fired during a checked operation\n";
  ssize_t ignored = write(2, msg, sizeof msg - 1);
  (void)ignored;
  _exit(70);
}

// Installs the handler for the length of one test and puts the previous one back afterwards.
// Signal dispositions belong to the whole process, so threads started by a test are covered too.
class SigfpeFails : public ::testing::Test {
 protected:
  void SetUp() override {
    struct sigaction sa;
    // Clearing the structure also clears sa_flags, which selects the one-argument sa_handler form.
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = FailOnSigfpe;
    sigemptyset(&sa.sa_mask);
    // A fatal failure in SetUp keeps googletest from running the test body, so the table is never
    // run without the handler.
    ASSERT_EQ(0, sigaction(SIGFPE, &sa, &previous_));
  }
  void TearDown() override { sigaction(SIGFPE, &previous_, nullptr); }

 private:
  struct sigaction previous_;
};

// ---- Outcomes as comparable text ------------------------------------------

std::string Show(Extended v) {
  // Every NaN becomes the same text, so its sign and payload bits don't take part in the
  // comparison.
  if (std::isnan(v)) return "NaN";
  Extended80 e = ToExtended80(v);
  static const char hex[] = "0123456789ABCDEF";
  std::string s = "x";
  // Bytes are written from the highest down, so the sign and exponent come first and the mantissa
  // follows: 1.0 gives x3FFF8000000000000000. Comparing bits rather than values tells -0 from +0
  // and shows a difference in the last place.
  for (int i = 9; i >= 0; --i) {
    s.push_back(hex[e.bytes[i] >> 4]);
    s.push_back(hex[e.bytes[i] & 15]);
  }
  return s;
}
// Widening to Extended is exact and keeps the sign of zero, so a narrower result is still compared
// bit for bit.
std::string Show(Double v) { return Show(static_cast<Extended>(v)); }
std::string Show(Single v) { return Show(static_cast<Extended>(v)); }
std::string Show(int64_t v) { return "i" + std::to_string(v); }
std::string Show(int32_t v) { return "i" + std::to_string(v); }
// The u prefix, against i for signed values, makes a result of the wrong signedness differ even
// when the digits agree.
std::string Show(uint64_t v) { return "u" + std::to_string(v); }
std::string Show(bool v) { return v ? "true" : "false"; }

// This text and kDivByZero carry the same message, so only the class name in front tells the real
// error from the integer one.
const std::string kZeroDivide = "EZeroDivide: Division by zero";
const std::string kOverflow = "EOverflow: Floating point overflow";
const std::string kDivByZero = "EDivByZero: Division by zero";

// The operation is stored as a function so that it runs when Outcome calls it, on the calling
// thread and between the two control-word readings, not while the table is being built.
struct Row {
  std::string name;
  std::function<std::string()> run;
  std::string expected;
};

// Turns a raised error into text, so results and errors are compared in the same way. Only
// exceptions derived from Exception are caught; another type would escape to the test, or end the
// process when thrown on a worker thread.
std::string Outcome(const Row& row) {
  try {
    return row.run();
  } catch (const Exception& e) {
    return e.Text();
  }
}

using test::kInvalidOp;
using test::V;

const Extended kInf = std::numeric_limits<Extended>::infinity();
const Extended kNaN = std::numeric_limits<Extended>::quiet_NaN();

// Builds the rows afresh on each call. The stored functions capture nothing or hold their own copy
// of an Op, so one table can be read by several threads at once. Expected results are mostly
// written as unchecked constant expressions passed through the same Show.
std::vector<Row> BuildTable() {
  std::vector<Row> t;
  auto add = [&t](std::string name, std::function<std::string()> run, std::string expected) {
    t.push_back({std::move(name), std::move(run), std::move(expected)});
  };

  // Division by zero, invalid operations, overflow.
  add("Double 1 / 0", [] { return Show(CheckedDiv(V(1.0), V(0.0))); }, kZeroDivide);
  add("Double -1 / -0", [] { return Show(CheckedDiv(V(-1.0), V(-0.0))); }, kZeroDivide);
  add("Single 1 / 0", [] { return Show(CheckedDiv(V(1.0f), V(0.0f))); }, kZeroDivide);
  add("Extended 1 / 0", [] { return Show(CheckedDiv(V(1.0L), V(0.0L))); }, kZeroDivide);
  // Zero over zero is an invalid operation, not a division by zero, so a zero divisor alone
  // doesn't settle which error is raised.
  add("Double 0 / 0", [] { return Show(CheckedDiv(V(0.0), V(0.0))); }, kInvalidOp);
  add("Single 0 / 0", [] { return Show(CheckedDiv(V(0.0f), V(0.0f))); }, kInvalidOp);
  add("Extended +Inf - +Inf", [] { return Show(CheckedSub(V(kInf), V(kInf))); }, kInvalidOp);
  add("Double +Inf + -Inf", [] { return Show(CheckedAdd(V(HUGE_VAL), V(-HUGE_VAL))); }, kInvalidOp);
  add("Double Inf * 0", [] { return Show(CheckedMul(V(HUGE_VAL), V(0.0))); }, kInvalidOp);
  add("Extended Inf / Inf", [] { return Show(CheckedDiv(V(kInf), V(kInf))); }, kInvalidOp);
  // A NaN operand raises here instead of passing quietly into the result.
  add("Double NaN + 1", [] { return Show(CheckedAdd(V(std::nan("")), V(1.0))); }, kInvalidOp);
  add("Double 1e308 * 10", [] { return Show(CheckedMul(V(1e308), V(10.0))); }, kOverflow);
  // The product is about 3.4E42, which a Double could hold, so overflow has to be judged in the
  // operands' own precision.
  add("Single FLT_MAX * 10000", [] { return Show(CheckedMul(V(FLT_MAX), V(10000.0f))); }, kOverflow);
  add("Extended LDBL_MAX + LDBL_MAX", [] { return Show(CheckedAdd(V(LDBL_MAX), V(LDBL_MAX))); }, kOverflow);
  add("Double -DBL_MAX - DBL_MAX", [] { return Show(CheckedSub(V(-DBL_MAX), V(DBL_MAX))); }, kOverflow);
  add("Double 1e308 / 1e-10", [] { return Show(CheckedDiv(V(1e308), V(1e-10))); }, kOverflow);

  // Infinite operands, underflow, ordinary results: no error.
  add("Double +Inf * 2", [] { return Show(CheckedMul(V(HUGE_VAL), V(2.0))); }, Show(HUGE_VAL));
  // The result, near 1E-320, is a Double denormal with few bits left; losing precision that way is
  // no error, and neither is the underflow to zero in the next row.
  add("Double 1e-310 * 1e-10", [] { return Show(CheckedMul(V(1e-310), V(1e-10))); }, Show(1e-310 * 1e-10));
  add("Double 1e-310 * 1e-300", [] { return Show(CheckedMul(V(1e-310), V(1e-300))); }, Show(0.0));
  // Only a finite dividend makes a zero divisor an error; an infinite one gives infinity, as IEEE
  // 754 has it.
  add("Double +Inf / 0", [] { return Show(CheckedDiv(V(HUGE_VAL), V(0.0))); }, Show(HUGE_VAL));
  add("Double 1 / +Inf", [] { return Show(CheckedDiv(V(1.0), V(HUGE_VAL))); }, Show(0.0));
  add("Extended -Inf + 1", [] { return Show(CheckedAdd(V(-kInf), V(1.0L))); }, Show(-kInf));
  add("Single 0.1 + 0.2", [] { return Show(CheckedAdd(V(0.1f), V(0.2f))); }, Show(0.1f + 0.2f));
  add("Double 0.1 + 0.2", [] { return Show(CheckedAdd(V(0.1), V(0.2))); }, Show(0.30000000000000004));
  // 2^-63 is the last mantissa bit of an Extended 1.0, so this fails if the sum is narrowed to
  // Double on the way.
  add("Extended 1 + 2^-63", [] { return Show(CheckedAdd(V(1.0L), V(0x1p-63L))); }, Show(1.0L + 0x1p-63L));
  // 16777217 lies halfway between two Singles, and the tie goes to the even mantissa, 16777216.
  add("Single 16777216 + 1", [] { return Show(CheckedAdd(V(16777216.0f), V(1.0f))); }, Show(16777216.0f));
  add("Double 7 / 2", [] { return Show(CheckedDiv(V(7.0), V(2.0))); }, Show(3.5));
  // Computing 0 - x would give +0 here; the sign bit has to be flipped.
  add("Negate Single 0", [] { return Show(Negate(V(0.0f))); }, Show(-0.0f));

  // Narrowing conversions.
  add("Extended 1e300 -> Single", [] { return Show(CheckedToSingle(V(1e300L))); }, kOverflow);
  add("Extended 1e4000 -> Double", [] { return Show(CheckedToDouble(V(1e4000L))); }, kOverflow);
  add("Double 1e39 -> Single", [] { return Show(CheckedToSingle(V(1e39))); }, kOverflow);
  // An infinity or a NaN that is already in the source narrows without an error. Overflow is
  // raised only when a finite value doesn't fit.
  add("Extended +Inf -> Single", [] { return Show(CheckedToSingle(V(kInf))); }, Show(HUGE_VALF));
  add("Extended NaN -> Double", [] { return Show(CheckedToDouble(V(kNaN))); }, "NaN");
  add("Extended 1e-4000 -> Double", [] { return Show(CheckedToDouble(V(1e-4000L))); }, Show(0.0));
  add("Extended 0.1 -> Single", [] { return Show(CheckedToSingle(V(0.1L))); }, Show(0.1f));
  // The largest Single itself still fits, so the limit has to be inclusive.
  add("Double FLT_MAX -> Single", [] { return Show(CheckedToSingle(V(static_cast<Double>(FLT_MAX)))); },
      Show(FLT_MAX));

  // Reals to Int64.
  add("Extended 2^63 trunc", [] { return Show(CheckedTruncToInt64(V(0x1p63L))); }, kInvalidOp);
  add("Extended 2^63 round", [] { return Show(CheckedRoundToInt64(V(0x1p63L))); }, kInvalidOp);
  add("Extended NaN trunc", [] { return Show(CheckedTruncToInt64(V(kNaN))); }, kInvalidOp);
  add("Extended NaN round", [] { return Show(CheckedRoundToInt64(V(kNaN))); }, kInvalidOp);
  add("Extended -Inf round", [] { return Show(CheckedRoundToInt64(V(-kInf))); }, kInvalidOp);
  add("Extended -2^63 trunc", [] { return Show(CheckedTruncToInt64(V(-0x1p63L))); }, Show(INT64_MIN));
  // Extended has a 64-bit mantissa, so -2^63 - 1 is exact and is the first whole number below the
  // Int64 range.
  add("Extended -2^63 - 1 trunc", [] { return Show(CheckedTruncToInt64(V(-0x1p63L - 1.0L))); }, kInvalidOp);
  add("Extended -2^63 - 0.5 round (to even -2^63)", [] { return Show(CheckedRoundToInt64(V(-0x1p63L + 0.0L))); },
      Show(INT64_MIN));
  // Below 2^63 the Extended spacing is 0.5, so the operand is exact. It is a tie between an odd
  // and an even number and rounds to 2^63, one past the largest Int64; truncating the same operand
  // gives INT64_MAX. The range therefore applies to the converted integer, not to the operand.
  add("Extended 2^63 - 0.5 round (to even 2^63)", [] { return Show(CheckedRoundToInt64(V(0x1p63L - 0.5L))); },
      kInvalidOp);
  add("Extended 2^63 - 0.5 trunc", [] { return Show(CheckedTruncToInt64(V(0x1p63L - 0.5L))); },
      Show(INT64_MAX));
  // Ties go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2.
  add("round 0.5", [] { return Show(CheckedRoundToInt64(V(0.5L))); }, Show(int64_t{0}));
  add("round 1.5", [] { return Show(CheckedRoundToInt64(V(1.5L))); }, Show(int64_t{2}));
  add("round 2.5", [] { return Show(CheckedRoundToInt64(V(2.5L))); }, Show(int64_t{2}));
  add("round -2.5", [] { return Show(CheckedRoundToInt64(V(-2.5L))); }, Show(int64_t{-2}));
  add("trunc -2.7", [] { return Show(CheckedTruncToInt64(V(-2.7L))); }, Show(int64_t{-2}));
  add("round UInt64 2^64 - 1", [] { return Show(CheckedRoundToUInt64(V(18446744073709551615.0L))); },
      Show(~uint64_t{0}));
  add("round UInt64 2^64", [] { return Show(CheckedRoundToUInt64(V(0x1p64L))); }, kInvalidOp);
  add("trunc UInt64 -1", [] { return Show(CheckedTruncToUInt64(V(-1.0L))); }, kInvalidOp);
  // A negative operand isn't refused as such: -0.5 truncates to 0, which fits, while -1 in the row
  // above doesn't.
  add("trunc UInt64 -0.5", [] { return Show(CheckedTruncToUInt64(V(-0.5L))); }, Show(uint64_t{0}));

  // UInt64 into the real formats.
  add("UInt64 max -> Single", [] { return Show(UInt64ToSingle(V(~uint64_t{0}))); }, Show(0x1p64f));
  // The value needs 64 bits and a Double holds 53, so the low bit is rounded away.
  add("UInt64 2^63 + 1 -> Double", [] { return Show(UInt64ToDouble(V((uint64_t{1} << 63) + 1))); },
      Show(0x1p63));
  add("UInt64 max -> Extended", [] { return Show(UInt64ToExtended(V(~uint64_t{0}))); },
      Show(18446744073709551615.0L));

  // Integer division.
  add("Int64 7 div 0", [] { return Show(CheckedIntDiv(V(int64_t{7}), V(int64_t{0}))); }, kDivByZero);
  add("Int64 7 mod 0", [] { return Show(CheckedIntMod(V(int64_t{7}), V(int64_t{0}))); }, kDivByZero);
  // The quotient would be 2^63, which doesn't fit, and the processor's divide instruction traps on
  // it just as it does on zero. Both div and mod are expected to raise the division error instead,
  // even though the mathematical remainder is 0.
  add("Int64 min div -1", [] { return Show(CheckedIntDiv(V(INT64_MIN), V(int64_t{-1}))); }, kDivByZero);
  add("Int64 min mod -1", [] { return Show(CheckedIntMod(V(INT64_MIN), V(int64_t{-1}))); }, kDivByZero);
  add("UInt64 7 div 0", [] { return Show(CheckedIntDiv(V(uint64_t{7}), V(uint64_t{0}))); }, kDivByZero);
  // The result is widened because Show has no overload for uint32_t, and the call would otherwise
  // be ambiguous.
  add("UInt32 7 mod 0", [] { return Show(uint64_t{CheckedIntMod(V(uint32_t{7}), V(uint32_t{0}))}); }, kDivByZero);
  // Unlike the Int64 case this raises nothing: the quotient 2147483648 is cut to 32 bits and wraps
  // back to INT32_MIN.
  add("Int32 min div -1", [] { return Show(CheckedIntDiv(V(INT32_MIN), V(int32_t{-1}))); }, Show(INT32_MIN));
  add("Int32 min mod -1", [] { return Show(CheckedIntMod(V(INT32_MIN), V(int32_t{-1}))); }, Show(int32_t{0}));
  add("Int32 1 div 0", [] { return Show(CheckedIntDiv(V(int32_t{1}), V(int32_t{0}))); }, kDivByZero);
  // Quotients are cut toward zero and remainders take the sign of the dividend: -7 is -3 * 2 - 1,
  // and in the rows below 7 mod -2 is 1.
  add("Int64 -7 div 2", [] { return Show(CheckedIntDiv(V(int64_t{-7}), V(int64_t{2}))); }, Show(int64_t{-3}));
  add("Int64 -7 mod 2", [] { return Show(CheckedIntMod(V(int64_t{-7}), V(int64_t{2}))); }, Show(int64_t{-1}));
  add("Int64 7 mod -2", [] { return Show(CheckedIntMod(V(int64_t{7}), V(int64_t{-2}))); }, Show(int64_t{1}));
  add("Int64 min div 1", [] { return Show(CheckedIntDiv(V(INT64_MIN), V(int64_t{1}))); }, Show(INT64_MIN));
  add("UInt64 max div 2", [] { return Show(CheckedIntDiv(V(~uint64_t{0}), V(uint64_t{2}))); },
      Show(uint64_t{9223372036854775807u}));
  // Operands at the edges of the 32-bit divide the 64-bit forms use when both fit.
  add("Int64 -2^31 div 2^31-1", [] { return Show(CheckedIntDiv(V(int64_t{INT32_MIN}), V(int64_t{INT32_MAX}))); },
      Show(int64_t{-1}));
  add("Int64 -2^31 mod 2^31-1", [] { return Show(CheckedIntMod(V(int64_t{INT32_MIN}), V(int64_t{INT32_MAX}))); },
      Show(int64_t{-1}));
  // Both operands fit in 32 bits but the quotient 2^31 doesn't, so a signed 32-bit divide would
  // trap on this pair.
  add("Int64 -2^31 div -1", [] { return Show(CheckedIntDiv(V(int64_t{INT32_MIN}), V(int64_t{-1}))); },
      Show(int64_t{2147483648}));
  add("Int64 2^31 div 2^31", [] { return Show(CheckedIntDiv(V(int64_t{2147483648}), V(int64_t{2147483648}))); },
      Show(int64_t{1}));
  // The dividend is one below the Int32 range. 7 * 306783378 is 2147483646, which leaves -3.
  add("Int64 -2^31-1 mod 7", [] { return Show(CheckedIntMod(V(int64_t{-2147483649}), V(int64_t{7}))); },
      Show(int64_t{-3}));
  add("Int64 7 div -2^31", [] { return Show(CheckedIntDiv(V(int64_t{7}), V(int64_t{INT32_MIN}))); },
      Show(int64_t{0}));
  add("UInt64 2^32-1 mod 2^32-1", [] { return Show(CheckedIntMod(V(uint64_t{0xFFFFFFFFu}), V(uint64_t{0xFFFFFFFFu}))); },
      Show(uint64_t{0}));
  add("UInt64 2^32 div 3", [] { return Show(CheckedIntDiv(V(uint64_t{0x100000000u}), V(uint64_t{3}))); },
      Show(uint64_t{1431655765}));

  // Integer power.
  add("IntPower(2, 10)", [] { return Show(IntPower(V(2.0L), V(10))); }, Show(1024.0L));
  add("IntPower(2, -1)", [] { return Show(IntPower(V(2.0L), V(-1))); }, Show(0.5L));
  add("IntPower(0, 0)", [] { return Show(IntPower(V(0.0L), V(0))); }, Show(1.0L));
  add("IntPower(0, -1)", [] { return Show(IntPower(V(0.0L), V(-1))); }, kZeroDivide);
  add("IntPower(-2, 3)", [] { return Show(IntPower(V(-2.0L), V(3))); }, Show(-8.0L));
  add("IntPower(3, 21)", [] { return Show(IntPower(V(3.0L), V(21))); }, Show(10460353203.0L));
  add("IntPower(10, 5000)", [] { return Show(IntPower(V(10.0L), V(5000))); }, kOverflow);
  add("IntPower(+Inf, 2)", [] { return Show(IntPower(V(kInf), V(2))); }, Show(kInf));
  add("IntPower(0.1, 6000)", [] { return Show(IntPower(V(0.1L), V(6000))); }, Show(0.0L));
  // An exponent of zero gives 1 whatever the base, so it has to be settled before a NaN base can
  // raise.
  add("IntPower(NaN, 0)", [] { return Show(IntPower(V(kNaN), V(0))); }, Show(1.0L));
  // A negative exponent whose power of |x| overflows: the quotient is tiny,
  // a denormal or zero, never an overflow (expected values: python3's exact
  // fractions rounded to the 80-bit format).
  add("IntPower(2, -16400)", [] { return Show(IntPower(V(2.0L), V(-16400))); }, "x00000000200000000000");
  // The lowest bit of an Extended denormal is worth 2^-16445, so 2^-16401 sets bit 44, shown as
  // 100000000000 in hex. The odd exponent keeps the minus sign, hence the leading 8.
  add("IntPower(-2, -16401)", [] { return Show(IntPower(V(-2.0L), V(-16401))); }, "x80000000100000000000");
  add("IntPower(10, -4940)", [] { return Show(IntPower(V(10.0L), V(-4940))); }, "x00000000000663278E62");
  add("IntPower(3, -10340)", [] { return Show(IntPower(V(3.0L), V(-10340))); }, "x00000166F9CA2E372580");
  add("IntPower(-3, -10341)", [] { return Show(IntPower(V(-3.0L), V(-10341))); }, "x80000077A898BA1261D5");
  add("IntPower(1e300, -20)", [] { return Show(IntPower(V(1e300L), V(-20))); }, Show(0.0L));
  // The result underflows to zero but still carries the sign of an odd power; Show would expose a
  // +0.
  add("IntPower(-1e300, -21)", [] { return Show(IntPower(V(-1e300L), V(-21))); }, Show(-0.0L));
  // The magnitude of INT32_MIN doesn't fit in an Int32, so negating the exponent in its own type
  // would overflow.
  add("IntPower(1.5, -2147483648)", [] { return Show(IntPower(V(1.5L), V(INT32_MIN))); }, Show(0.0L));
  add("IntPower(-Inf, -3)", [] { return Show(IntPower(V(-kInf), V(-3))); }, Show(-0.0L));

  // Real power.
  add("RealPower(2, 0.5)", [] { return Show(RealPower(V(2.0L), V(0.5L))); },
      // sqrt(2) rounded to 64 bits (python3: math.isqrt(2 << 126), rounded).
      "x3FFFB504F333F9DE6484");
  add("RealPower(0, 2.5)", [] { return Show(RealPower(V(0.0L), V(2.5L))); }, Show(0.0L));
  add("RealPower(5, 0)", [] { return Show(RealPower(V(5.0L), V(0.0L))); }, Show(1.0L));
  add("RealPower(NaN, 0)", [] { return Show(RealPower(V(kNaN), V(0.0L))); }, Show(1.0L));
  // A negative base is accepted when the exponent is a whole number; the next row, with 0.5, has
  // no real result and raises.
  add("RealPower(-2, 3.0)", [] { return Show(RealPower(V(-2.0L), V(3.0L))); }, Show(-8.0L));
  add("RealPower(-8, 0.5)", [] { return Show(RealPower(V(-8.0L), V(0.5L))); }, kInvalidOp);
  add("RealPower(0, -2.5)", [] { return Show(RealPower(V(0.0L), V(-2.5L))); }, kZeroDivide);
  add("RealPower(0, -2)", [] { return Show(RealPower(V(0.0L), V(-2.0L))); }, kZeroDivide);
  add("RealPower(2, -1)", [] { return Show(RealPower(V(2.0L), V(-1.0L))); }, Show(0.5L));
  add("RealPower(10, 5000.5)", [] { return Show(RealPower(V(10.0L), V(5000.5L))); }, kOverflow);
  // The exponent is whole but too large for a 32-bit integer, and with a negative base the
  // expected outcome is an invalid operation rather than an overflow.
  add("RealPower(-2, 1e10)", [] { return Show(RealPower(V(-2.0L), V(1e10L))); }, kInvalidOp);
  // A NaN on either side raises, except that an exponent of zero has already given 1 in the row
  // above with a NaN base.
  add("RealPower(NaN, 1)", [] { return Show(RealPower(V(kNaN), V(1.0L))); }, kInvalidOp);
  add("RealPower(1, NaN)", [] { return Show(RealPower(V(1.0L), V(kNaN))); }, kInvalidOp);
  add("RealPower(1, +Inf)", [] { return Show(RealPower(V(1.0L), V(kInf))); }, kInvalidOp);
  add("RealPower(4, 0.5)", [] { return Show(RealPower(V(4.0L), V(0.5L))); }, Show(2.0L));
  add("RealPower(1e300, -20)", [] { return Show(RealPower(V(1e300L), V(-20.0L))); }, Show(0.0L));
  // The digits equal those of IntPower(2, -16400), so both functions have to reach the same
  // denormal.
  add("RealPower(2, -16400)", [] { return Show(RealPower(V(2.0L), V(-16400.0L))); }, "x00000000200000000000");

  // Ordered comparisons: any NaN raises, for all six, on either side, in
  // every precision; ordinary operands compare.
  using Cmp = bool (*)(Extended, Extended);
  // Holds one comparison in its three precisions, so that the loop below can generate the same
  // rows for every operator.
  struct Op {
    const char* name;
    bool (*s)(Single, Single);
    bool (*d)(Double, Double);
    Cmp x;
  };
  static const Op ops[] = {
      {"=", CheckedEQ<Single>, CheckedEQ<Double>, CheckedEQ<Extended>},
      {"<>", CheckedNEQ<Single>, CheckedNEQ<Double>, CheckedNEQ<Extended>},
      {"<", CheckedLT<Single>, CheckedLT<Double>, CheckedLT<Extended>},
      {"<=", CheckedLTEQ<Single>, CheckedLTEQ<Double>, CheckedLTEQ<Extended>},
      {">", CheckedGT<Single>, CheckedGT<Double>, CheckedGT<Extended>},
      {">=", CheckedGTEQ<Single>, CheckedGTEQ<Double>, CheckedGTEQ<Extended>},
  };
  // Expected answers for (1, 2), (2, 2), (+0, -0).
  static const bool answers[6][3] = {{false, true, true},  {true, false, false}, {true, false, false},
                                     {true, true, true},   {false, false, false}, {false, true, true}};
  // ops and answers are matched by position, so an operator added or moved in one has to be added
  // or moved in the other, and the bound of 6 has to follow.
  for (int i = 0; i < 6; ++i) {
    const Op& op = ops[i];
    std::string n = op.name;
    // Each function captures op by value, since the reference belongs to a single pass of the loop
    // while the row outlives it.
    add("Single NaN " + n + " 1", [op] { return Show(op.s(V(std::nanf("")), V(1.0f))); }, kInvalidOp);
    add("Single 1 " + n + " NaN", [op] { return Show(op.s(V(1.0f), V(std::nanf("")))); }, kInvalidOp);
    add("Double NaN " + n + " NaN", [op] { return Show(op.d(V(std::nan("")), V(std::nan("")))); }, kInvalidOp);
    add("Double 1 " + n + " NaN", [op] { return Show(op.d(V(1.0), V(std::nan("")))); }, kInvalidOp);
    add("Extended NaN " + n + " Inf", [op] { return Show(op.x(V(kNaN), V(kInf))); }, kInvalidOp);
    add("Extended 1 " + n + " NaN", [op] { return Show(op.x(V(1.0L), V(kNaN))); }, kInvalidOp);
    add("Double 1 " + n + " 2", [op] { return Show(op.d(V(1.0), V(2.0))); }, Show(answers[i][0]));
    add("Single 2 " + n + " 2", [op] { return Show(op.s(V(2.0f), V(2.0f))); }, Show(answers[i][1]));
    // The two zeros compare equal although their sign bits differ, so "=", "<=" and ">=" hold and
    // the other three don't.
    add("Extended +0 " + n + " -0", [op] { return Show(op.x(V(0.0L), V(-0.0L))); }, Show(answers[i][2]));
  }
  return t;
}

TEST_F(SigfpeFails, TableOfCheckedOperations) {
  const std::vector<Row> table = BuildTable();
  for (const Row& row : table) {
    // The readings enclose a single row, so a changed control word is reported under the name of
    // the operation that changed it. Nothing is restored, but the next row takes a new reading, so
    // one change isn't reported again for the rows after it.
    FpControl before = ReadFpControl();
    std::string got = Outcome(row);
    FpControl after = ReadFpControl();
    EXPECT_EQ(got, row.expected) << row.name;
    EXPECT_TRUE(before == after) << row.name << ": control words changed from x87 " << std::hex << before.x87
                                 << " MXCSR " << before.mxcsr << " to x87 " << after.x87 << " MXCSR "
                                 << after.mxcsr;
  }
}

TEST_F(SigfpeFails, TableOnEightThreadsAtOnce) {
  const std::vector<Row> table = BuildTable();
  std::vector<std::string> reference;
  // A run on one thread supplies the reference. This test asks only whether threads disturb each
  // other; whether the results are right is checked against the expected texts in the test above.
  for (const Row& row : table) reference.push_back(Outcome(row));

  constexpr int kThreads = 8;
  constexpr int kRounds = 40;
  std::vector<std::vector<std::string>> mismatches(kThreads);
  std::vector<int> control_changes(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop goes on changing it. Each thread writes only to its
    // own element of the two result vectors and just reads the table and the reference, so no lock
    // is needed.
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        for (size_t i = 0; i < table.size(); ++i) {
          FpControl before = ReadFpControl();
          std::string got = Outcome(table[i]);
          if (!(ReadFpControl() == before)) ++control_changes[t];
          // Stops recording after ten mismatches per thread, so a failure repeated over 40 rounds
          // doesn't flood memory or the report.
          if (got != reference[i] && mismatches[t].size() < 10)
            mismatches[t].push_back(table[i].name + ": " + got + " instead of " + reference[i]);
        }
      }
    });
  }
  // The results may be read only after every thread has been joined; the join also makes their
  // writes visible here.
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    // googletest evaluates the streamed part only when the check fails, so front() is never called
    // on an empty vector.
    EXPECT_TRUE(mismatches[t].empty()) << "thread " << t << ": " << mismatches[t].front();
    EXPECT_EQ(control_changes[t], 0) << "thread " << t;
  }
}

TEST(CheckedOperations, ErrorsAreTheRunTimeClasses) {
  // The raisers throw the classes the virtual machine records, with their
  // parents (EZeroDivide is a math error, EDivByZero an integer error).
  try {
    // Catching the parent class proves the derivation, since an unrelated class would escape and
    // fail the test, and ClassName then shows which class was really thrown.
    RaiseZeroDivide();
  } catch (const EMathError& e) {
    EXPECT_STREQ(e.ClassName(), "EZeroDivide");
  }
  try {
    RaiseDivByZero();
  } catch (const EInterror& e) {
    EXPECT_STREQ(e.ClassName(), "EDivByZero");
    EXPECT_EQ(e.Message(), "Division by zero");
  }
  EXPECT_THROW(RaiseOverflow(), EOverflow);
  EXPECT_THROW(RaiseInvalidOp(), EInvalidOp);
}


// Quotients and remainders of dividends and divisors around the 32-bit
// edges (where the division takes its short path or leaves it) and a
// pseudo-random spread, checked against the machine's own divide, for the
// 64-bit types and for Int32, which divides in 64 bits.
TEST(CheckedIntDivision, AgreesWithTheDivideAcrossTheRanges) {
  // Zero is left out because the plain divide used for comparison would trap on it.
  std::vector<int64_t> divisors = {1, 2, 3, 5, 7, 9, 10, 11, 13, 15, 16, 17, 100, 1000, 4095, 4096, 65535, 65536,
                                   65537, 1000003, INT32_MAX - 1, INT32_MAX, int64_t{INT32_MAX} + 1,
                                   0xFFFFFFFFll, 0x100000000ll, -1, -2, -7, INT32_MIN, INT64_MAX};
  // The list stops at INT64_MIN + 1 because the divisors include -1, and INT64_MIN / -1 overflows
  // in the plain divide. BuildTable covers that pair.
  std::vector<int64_t> dividends = {0, 1, -1, 2, -2, 6, 7, 8, -7, -8, 1000, -1000, INT32_MAX, INT32_MAX - 1,
                                    INT32_MIN, INT32_MIN + 1, int64_t{INT32_MAX} + 1, int64_t{INT32_MIN} - 1,
                                    0xFFFFFFFFll, 0x100000000ll, INT64_MAX, INT64_MIN + 1};
  // The fixed seed makes every run use the same numbers. It must not be zero, since the shifts and
  // xors below would then yield only zeros.
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto next = [&] {
    seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
    return seed;
  };
  for (int i = 0; i < 200; ++i) {
    // Adding 1 after the remainder keeps the divisor between 1 and 2^31 - 1, never zero; the line
    // below gives 2 to 60001.
    divisors.push_back(static_cast<int64_t>(next() % 0x7FFFFFFFu) + 1);
    divisors.push_back(static_cast<int64_t>(next() % 60000) + 2);
  }
  // The cast keeps the low 32 bits, so the dividends take both signs and fit the Int32 checks as
  // well.
  for (int i = 0; i < 300; ++i) dividends.push_back(static_cast<int32_t>(next()));
  for (const int64_t b : divisors) {
    for (const int64_t a : dividends) {
      volatile int64_t va = a, vb = b;  // the plain divide, not the checked one
      // ASSERT stops at the first wrong pair, which the message names, rather than reporting
      // thousands.
      ASSERT_EQ(CheckedIntDiv(a, b), va / vb) << a << " div " << b;
      ASSERT_EQ(CheckedIntMod(a, b), va % vb) << a << " mod " << b;
      // Only pairs that fit Int32 go through the 32-bit overloads. INT32_MIN with -1 is left out
      // because the plain 32-bit divide overflows there; BuildTable states what the checked form
      // gives.
      if (a >= INT32_MIN && a <= INT32_MAX && b >= INT32_MIN && b <= INT32_MAX && !(b == -1 && a == INT32_MIN)) {
        const int32_t x = static_cast<int32_t>(a), y = static_cast<int32_t>(b);
        volatile int32_t vx = x, vy = y;
        ASSERT_EQ(CheckedIntDiv(x, y), vx / vy) << x << " div " << y;
        ASSERT_EQ(CheckedIntMod(x, y), vx % vy) << x << " mod " << y;
      }
      // Values that aren't negative convert to unsigned unchanged, so the same pairs can test the
      // unsigned overloads.
      if (a >= 0 && b > 0) {
        const uint64_t x = static_cast<uint64_t>(a), y = static_cast<uint64_t>(b);
        volatile uint64_t vx = x, vy = y;
        ASSERT_EQ(CheckedIntDiv(x, y), vx / vy) << x << " div " << y;
        ASSERT_EQ(CheckedIntMod(x, y), vx % vy) << x << " mod " << y;
      }
    }
  }
  // Unsigned dividends across the whole 32-bit range against a few divisors.
  for (const uint64_t y : {uint64_t{3}, uint64_t{7}, uint64_t{0xFFFFFFFFu}, uint64_t{0x80000001u}}) {
    // x is 64 bits wide because a 32-bit counter could never exceed the bound and the loop
    // wouldn't end. The odd step varies the low bits and gives about a million dividends for each
    // divisor.
    for (uint64_t x = 0; x <= 0xFFFFFFFFu; x += 4099) {
      volatile uint64_t vx = x, vy = y;
      // Two of the divisors have bit 31 set, so a short path using a signed 32-bit divide would
      // read them as negative and fail here.
      ASSERT_EQ(CheckedIntMod(x, y), vx % vy) << x << " mod " << y;
      ASSERT_EQ(CheckedIntDiv(x, y), vx / vy) << x << " div " << y;
    }
  }
}

}  // namespace
}  // namespace vantrel
