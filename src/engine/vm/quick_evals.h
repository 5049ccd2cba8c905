// The evaluations the dispatch loop runs inline: an ocEval_* instruction in
// one of the operand modes below whose PROC is the named operator procedure
// gets a label of its own (see quick_table.h), which runs the procedure's
// class template directly instead of calling it through its pointer.  The
// result, its checks and its exceptions are the procedure's own.
//
// Picked from what loops, array indexing, numeric expressions and routine
// calls compile to most: globals are Ptr operands, locals Var, temporaries
// Stk, var parameters and array elements PVar; literals are Int64 or Double
// constants (Ptr).
//
//   X(D, L, R, NAME, RUNNER, RAISES)
//     D, L, R  the operand modes of ocEval_<D>D_<L>L_<R>R
//     NAME     the procedure ZRE<NAME>
//     RUNNER   a class with the procedure's static Run(Dest, Left, Right),
//              or with a Try(Dest, Left, Right) that does the common case
//              and leaves the rest to the procedure
//     RAISES   1 when the operation itself can raise (a division, a float
//              check); with Var and Stk operands only, an operation that
//              cannot raise leaves CODE and STACKPOS unpublished
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/eval/numeric_compare.h"
#include "engine/eval/numeric_procs.h"
#include "engine/vm/opcodes.h"

namespace vantrel {

namespace vm {

// ZREADDR: the address of the left operand.
struct QuickAddr {
  static void Run(void* d, const void* l, const void*) { VmStore<const void*>(d, l); }
};
// ZREPOINTER_ADD_INT64: an address plus a byte count, wrapping.
struct QuickPointerAddInt64 {
  static void Run(void* d, const void* l, const void* r) {
    VmStore<uint64_t>(d, VmLoad<uint64_t>(l) + VmLoad<uint64_t>(r));
  }
};

// ZREDEREF and ZREPOINTER_ASGN_POINTER: the 8 bytes at the left operand.
struct QuickMove8 {
  static void Run(void* d, const void* l, const void*) { VmStore<uint64_t>(d, VmLoad<uint64_t>(l)); }
};

// ZRETMETHOD_DOT: a method value (16 bytes), the code pointer at the left
// operand (nil for none) and the right operand's address as Self.
struct QuickMethodDot {
  static void Run(void* d, const void* l, const void* r) {
    const uint64_t code = l != nullptr ? VmLoad<uint64_t>(l) : 0;
    VmStore<uint64_t>(d, code);
    VmStore<const void*>(static_cast<uint8_t*>(d) + 8, r);
  }
};

// ZREDOUBLE_<ADD|SUB|MUL|DIV>_DOUBLE when the result is finite; any other
// result (an overflow, a NaN, an infinite operand) is left to the procedure
// itself, which reads the same operands again.  Try returns false then,
// having written nothing.
// The operation Op (+ - * /) on two values of one floating-point type.
template <EOperator Op, typename T>
[[gnu::always_inline]] inline T QuickFloatOp(T a, T b) {
  if constexpr (Op == op_Plus) return a + b;
  else if constexpr (Op == op_Minus) return a - b;
  else if constexpr (Op == op_Multiply) return a * b;
  else return a / b;
}

template <EOperator Op>
struct QuickDoubleArith {
  static bool Try(void* d, const void* l, const void* r) {
    const double v = QuickFloatOp<Op>(VmLoad<double>(l), VmLoad<double>(r));
    if (!std::isfinite(v)) [[unlikely]]
      return false;
    VmStore<double>(d, v);
    return true;
  }
};

// ZREINT64_<IDIV|MOD>_INT64: a divisor that is a positive power of two
// takes a shift (the quotient truncated toward zero, the remainder with the
// dividend's sign); any other divisor, zero included, the procedure's own
// operation, which raises as it does.
template <EOperator Op>
struct QuickInt64Division {
  static void Run(void* d, const void* l, const void* r) {
    const int64_t a = VmLoad<int64_t>(l), b = VmLoad<int64_t>(r);
    if (b > 0 && (b & (b - 1)) == 0) [[likely]] {
      const int k = std::countr_zero(static_cast<uint64_t>(b));
      const int64_t q = (a + ((a >> 63) & (b - 1))) >> k;
      VmStore<int64_t>(d, Op == op_DIV ? q : a - static_cast<int64_t>(static_cast<uint64_t>(q) << k));
      return;
    }
    eval::IntDivision<Op, ltInt64, ltInt64>::Run(d, l, r);
  }
};

// ZRE<L>_<ADD|SUB|MUL|DIV>_<R> whose result is Extended (an Extended
// operand, or a real literal against an integer or a Double): both operands
// as Extended, the operation in the x87 precision the procedure uses, so the
// same bits; a result that is not finite is left to the procedure, which
// reads the operands again and raises or stores as it does.
template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct QuickExtendedArith {
  static_assert(eval::ArithResult(Op, L, R) == ltExtended && !(eval::IsIntegerType(L) && eval::IsIntegerType(R)));
  static bool Try(void* d, const void* l, const void* r) {
    const Extended v = QuickFloatOp<Op>(eval::ToReal<Extended, L>(l), eval::ToReal<Extended, R>(r));
    if (!std::isfinite(v)) [[unlikely]]
      return false;
    StoreExtended(d, v);
    return true;
  }
};

// ZREDOUBLE_ASGN_EXTENDED: an Extended rounded to Double (to nearest even,
// as the procedure's conversion); an infinite result, from an overflow or
// an infinite source, is left to the procedure.
//
// A normal Extended whose Double is normal is rounded with integer
// arithmetic from its two parts, read as the 8 and 2 bytes they are: the
// Extended was mostly just stored by the evaluation before, and an x87
// load of a fresh 10-byte store waits for the store to reach the cache.
// Zeros, subnormal results, infinities, NaNs and unnormals take the x87
// conversion.
struct QuickDoubleFromExtended {
  static bool Try(void* d, const void* l, const void*) {
    const uint64_t m = VmLoad<uint64_t>(l);  // the significand, its integer bit on top
    const uint32_t se = VmLoad<uint16_t>(static_cast<const uint8_t*>(l) + 8);  // sign and exponent
    const int64_t e = static_cast<int64_t>(se & 0x7fff) - 16383 + 1023;          // as a Double's
    if (e >= 1 && e <= 2046 && (m >> 63) != 0) [[likely]] {
      // 53 bits, the 11 below rounding them: above half up, at half to even.
      uint64_t q = m >> 11;
      const uint64_t below = m & 0x7ff;
      q += static_cast<uint64_t>((below > 0x400) | ((below == 0x400) & (q & 1)));
      // The integer bit (or the carry of a rounding to 2^53) adds to the
      // exponent field.
      const uint64_t bits =
          (static_cast<uint64_t>(se >> 15) << 63) + (static_cast<uint64_t>(e - 1) << 52) + q;
      if (((bits >> 52) & 0x7ff) == 0x7ff) [[unlikely]]
        return false;  // rounded up to infinity
      VmStore<uint64_t>(d, bits);
      return true;
    }
    const Double v = static_cast<Double>(LoadExtended(l));
    if (std::isinf(v)) [[unlikely]]
      return false;
    VmStore<Double>(d, v);
    return true;
  }
};

// ZRE<L>_ASGN_<R> and ZRE<T>_NOT of the Boolean kinds: the truth of the
// operand, stored as the destination kind's own true or false.
template <EZaroBaseType L, EZaroBaseType R>
struct QuickBooleanAssign {
  static void Run(void* d, const void* l, const void*) { eval::StoreTruth<L>(d, eval::LoadTruth<R>(l)); }
};
template <EZaroBaseType T>
struct QuickBooleanNot {
  static void Run(void* d, const void* l, const void*) { eval::StoreTruth<T>(d, !eval::LoadTruth<T>(l)); }
};
using QuickBooleanFromLongBool = QuickBooleanAssign<ltBoolean, ltLongBool>;
using QuickLongBoolAssign = QuickBooleanAssign<ltLongBool, ltLongBool>;

// ZREDOUBLE_UMIN: the sign bit flipped.
using QuickDoubleNegate = eval::UnaryMinus<eval::kOp_UMIN, ltDouble>;

// Runs Runner on the operands; an operation it leaves to the procedure is
// made by the procedure whose address lies at ProcCell (the record's PROC).
template <typename Runner>
[[gnu::always_inline]] inline void RunQuick(const uint8_t* ProcCell, void* d, const void* l, const void* r) {
  if constexpr (requires { Runner::Try(d, l, r); }) {
    if (!Runner::Try(d, l, r)) [[unlikely]]
      VmLoad<TZaroEvalProc>(ProcCell)(d, l, r);
  } else {
    Runner::Run(d, l, r);
  }
}

}  // namespace vm
}  // namespace vantrel

#define VANTREL_VM_Q(TPL, LT, OPC, RT) \
  ::vantrel::eval::TPL<::vantrel::eval::kOp_##OPC, ::vantrel::eval::kLt_##LT, ::vantrel::eval::kLt_##RT>

// The Extended operation LT_OPC_RT (QuickExtendedArith).
#define VANTREL_VM_QE(LT, OPC, RT) \
  ::vantrel::vm::QuickExtendedArith<::vantrel::eval::kOp_##OPC, ::vantrel::eval::kLt_##LT, ::vantrel::eval::kLt_##RT>

// The procedure LT_OPC_RT of the class template TPL, which cannot raise.
#define VANTREL_VM_QX(X, D, L, R, TPL, LT, OPC, RT) X(D, L, R, LT##_##OPC##_##RT, VANTREL_VM_Q(TPL, LT, OPC, RT), 0)
// ZRE<NAME> as a copy of 8 bytes, from a left operand L into D.
#define VANTREL_VM_QUICK_MOVE8(X, D, L, NAME) X(D, L, Ptr, NAME, ::vantrel::vm::QuickMove8, 0)
// An operation of an Int32 left operand with an Int32 or Int64 right one
// (RT).
#define VANTREL_VM_QI(X, D, L, R, TPL, OPC, RT) \
  X(D, L, R, INT32_##OPC##_##RT, VANTREL_VM_Q(TPL, INT32, OPC, RT), 0)
// The four orderings of an integer left operand of type TA with a right one
// of type TB.
#define VANTREL_VM_QUICK_ORDERINGS(X, D, L, R, TA, TB)                                    \
  X(D, L, R, TA##_LT_##TB, VANTREL_VM_Q(NumericCompare, TA, LT, TB), 0)                   \
  X(D, L, R, TA##_GT_##TB, VANTREL_VM_Q(NumericCompare, TA, GT, TB), 0)                   \
  X(D, L, R, TA##_LTEQ_##TB, VANTREL_VM_Q(NumericCompare, TA, LTEQ, TB), 0)               \
  X(D, L, R, TA##_GTEQ_##TB, VANTREL_VM_Q(NumericCompare, TA, GTEQ, TB), 0)
// Integer comparisons of one operand-mode triple: with an Int64 constant
// (loop bounds, literals) and between Int32 values.
#define VANTREL_VM_QUICK_INT_CMP(X, D, L, R)                                                 \
  VANTREL_VM_QUICK_ORDERINGS(X, D, L, R, INT32, INT64)                                       \
  VANTREL_VM_QI(X, D, L, R, NumericCompare, EQ, INT64) VANTREL_VM_QUICK_ORDERINGS(X, D, L, R, INT32, INT32)
// Comparisons of an Int64 left operand (a counter or index of that type)
// with an Int64 or Int32 one.
#define VANTREL_VM_QUICK_INT64_CMP(X, D, L, R) \
  VANTREL_VM_QUICK_ORDERINGS(X, D, L, R, INT64, INT64) VANTREL_VM_QUICK_ORDERINGS(X, D, L, R, INT64, INT32)
// Integer arithmetic of one operand-mode triple.
#define VANTREL_VM_QUICK_INT_ARITH(X, D, L, R)                                                             \
  VANTREL_VM_QI(X, D, L, R, Arith, ADD, INT64) VANTREL_VM_QI(X, D, L, R, Arith, SUB, INT64)                 \
  VANTREL_VM_QI(X, D, L, R, Arith, MUL, INT64) VANTREL_VM_QI(X, D, L, R, Arith, ADD, INT32)                 \
  VANTREL_VM_QI(X, D, L, R, Arith, SUB, INT32) VANTREL_VM_QI(X, D, L, R, Arith, MUL, INT32)                 \
  X(D, L, R, INT64_ADD_INT64, VANTREL_VM_Q(Arith, INT64, ADD, INT64), 0)
// Int64 tests of one operand-mode triple: the orderings, = and <>.
#define VANTREL_VM_QUICK_INT64_TESTS(X, D, L, R)                     \
  VANTREL_VM_QUICK_ORDERINGS(X, D, L, R, INT64, INT64)               \
  VANTREL_VM_QX(X, D, L, R, NumericCompare, INT64, EQ, INT64)        \
  VANTREL_VM_QX(X, D, L, R, NumericCompare, INT64, NEQ, INT64)
// Int64 div and mod of one operand-mode triple.
#define VANTREL_VM_QUICK_INT64_DIVISION(X, D, L, R)                                                \
  X(D, L, R, INT64_IDIV_INT64, ::vantrel::vm::QuickInt64Division<::vantrel::eval::kOp_IDIV>, 1)    \
  X(D, L, R, INT64_MOD_INT64, ::vantrel::vm::QuickInt64Division<::vantrel::eval::kOp_MOD>, 1)
// The bit operations of an Int32 left operand with an Int64 right one (a
// literal mask or count, or an Int64 result): and, or and xor give an
// Int64, shl and shr an Int32 (the count modulo 32).
#define VANTREL_VM_QUICK_INT32_BITS(X, D, L, R)                                                    \
  VANTREL_VM_QI(X, D, L, R, Bitwise, AND, INT64) VANTREL_VM_QI(X, D, L, R, Bitwise, OR, INT64)     \
  VANTREL_VM_QI(X, D, L, R, Bitwise, XOR, INT64) VANTREL_VM_QI(X, D, L, R, Shift, SHL, INT64)      \
  VANTREL_VM_QI(X, D, L, R, Shift, SHR, INT64)
// The four operations of a left operand of type LT with a right one of
// type RT whose result is Extended.
#define VANTREL_VM_QUICK_EXTENDED_OP(X, D, L, R, LT, OPC, RT) \
  X(D, L, R, LT##_##OPC##_##RT, VANTREL_VM_QE(LT, OPC, RT), 1)
#define VANTREL_VM_QUICK_EXTENDED_OPS(X, D, L, R, LT, RT)                                   \
  VANTREL_VM_QUICK_EXTENDED_OP(X, D, L, R, LT, ADD, RT) VANTREL_VM_QUICK_EXTENDED_OP(X, D, L, R, LT, SUB, RT) \
  VANTREL_VM_QUICK_EXTENDED_OP(X, D, L, R, LT, MUL, RT) VANTREL_VM_QUICK_EXTENDED_OP(X, D, L, R, LT, DIV, RT)
// An Extended from L rounded to the Double at D.
#define VANTREL_VM_QUICK_DOUBLE_FROM_EXTENDED(X, D, L) \
  X(D, L, Ptr, DOUBLE_ASGN_EXTENDED, ::vantrel::vm::QuickDoubleFromExtended, 1)
// Double comparisons and arithmetic of one operand-mode triple.
#define VANTREL_VM_QUICK_DOUBLE_CMP(X, D, L, R)                                            \
  X(D, L, R, DOUBLE_GT_DOUBLE, VANTREL_VM_Q(NumericCompare, DOUBLE, GT, DOUBLE), 1)        \
  X(D, L, R, DOUBLE_LT_DOUBLE, VANTREL_VM_Q(NumericCompare, DOUBLE, LT, DOUBLE), 1)
#define VANTREL_VM_QUICK_DOUBLE_ARITH(X, D, L, R)                                          \
  X(D, L, R, DOUBLE_ADD_DOUBLE, ::vantrel::vm::QuickDoubleArith<::vantrel::eval::kOp_ADD>, 1) \
  X(D, L, R, DOUBLE_SUB_DOUBLE, ::vantrel::vm::QuickDoubleArith<::vantrel::eval::kOp_SUB>, 1) \
  X(D, L, R, DOUBLE_MUL_DOUBLE, ::vantrel::vm::QuickDoubleArith<::vantrel::eval::kOp_MUL>, 1)
// The four Double operations of one operand-mode triple.
#define VANTREL_VM_QUICK_DOUBLE_OPS(X, D, L, R) \
  VANTREL_VM_QUICK_DOUBLE_ARITH(X, D, L, R)     \
  X(D, L, R, DOUBLE_DIV_DOUBLE, ::vantrel::vm::QuickDoubleArith<::vantrel::eval::kOp_DIV>, 1)
// The four orderings of two Doubles.
#define VANTREL_VM_QUICK_DOUBLE_ORDERINGS(X, D, L, R)                                      \
  VANTREL_VM_QUICK_DOUBLE_CMP(X, D, L, R)                                                  \
  X(D, L, R, DOUBLE_LTEQ_DOUBLE, VANTREL_VM_Q(NumericCompare, DOUBLE, LTEQ, DOUBLE), 1)    \
  X(D, L, R, DOUBLE_GTEQ_DOUBLE, VANTREL_VM_Q(NumericCompare, DOUBLE, GTEQ, DOUBLE), 1)
// Assignments of an Int32 variable (from an Int32, or from an Int64 result
// or constant).
#define VANTREL_VM_QUICK_ASSIGN(X, D, L, R)                                                \
  X(D, L, R, INT32_ASGN_INT64, VANTREL_VM_Q(IntegerAssign, INT32, ASGN, INT64), 0)         \
  X(D, L, R, INT32_ASGN_INT32, VANTREL_VM_Q(IntegerAssign, INT32, ASGN, INT32), 0)

// The comparisons into a temporary.  These come first: the one that a
// conditional jump on its result follows gets a label that makes the jump
// too (see quick_table.h).
#define VANTREL_VM_QUICK_COMPARES(X)                                                       \
  VANTREL_VM_QUICK_TEMPORARIES(X, VANTREL_VM_QUICK_INT_CMP)                                \
  VANTREL_VM_QUICK_DOUBLE_CMP(X, Stk, Ptr, Ptr) VANTREL_VM_QUICK_DOUBLE_CMP(X, Stk, Stk, Ptr)    \
  VANTREL_VM_QUICK_INT64_CMP(X, Stk, Var, Var) VANTREL_VM_QUICK_INT64_CMP(X, Stk, Var, Ptr)      \
  /* a global counter against a bound computed once (for i := 1 to n) */                  \
  VANTREL_VM_QUICK_INT_CMP(X, Stk, Ptr, Var)                                               \
  /* a character of a string against a literal (s[i] = 'c') */                            \
  VANTREL_VM_QX(X, Stk, PVar, Ptr, NumericCompare, UINT8, EQ, UINT8)                       \
  /* a field of a record through Self or a var parameter against a literal */             \
  VANTREL_VM_QUICK_ORDERINGS(X, Stk, PVar, Ptr, INT32, INT64)                              \
  /* a pointer field against nil or another pointer */                                    \
  X(Stk, PVar, Ptr, POINTER_EQ_POINTER, VANTREL_VM_Q(NumericCompare, UINT64, EQ, UINT64), 0) \
  X(Stk, Var, Var, POINTER_NEQ_POINTER, VANTREL_VM_Q(NumericCompare, UINT64, NEQ, UINT64), 0) \
  /* 64-bit tests of the run-time library's own routines */                               \
  VANTREL_VM_QX(X, Stk, PVar, Ptr, NumericCompare, INT64, LTEQ, INT64)                     \
  VANTREL_VM_QX(X, Stk, Var, Var, NumericCompare, INT64, EQ, INT64)                        \
  /* Int64 values against constants: a global, a result, a local */                       \
  VANTREL_VM_QUICK_INT64_TESTS(X, Stk, Stk, Ptr) VANTREL_VM_QUICK_INT64_TESTS(X, Stk, Ptr, Ptr) \
  VANTREL_VM_QX(X, Stk, Var, Ptr, NumericCompare, INT64, EQ, INT64)                        \
  VANTREL_VM_QX(X, Stk, Var, Ptr, NumericCompare, INT64, NEQ, INT64)                       \
  VANTREL_VM_QX(X, Stk, Var, Var, NumericCompare, INT64, NEQ, INT64)                       \
  /* Doubles of locals, fields and elements against each other */                         \
  VANTREL_VM_QUICK_DOUBLE_ORDERINGS(X, Stk, Var, Var) VANTREL_VM_QUICK_DOUBLE_ORDERINGS(X, Stk, PVar, PVar) \
  VANTREL_VM_QUICK_DOUBLE_ORDERINGS(X, Stk, Var, PVar) VANTREL_VM_QUICK_DOUBLE_ORDERINGS(X, Stk, PVar, Var) \
  /* an Integer field against a constant, a pointer global against another */             \
  VANTREL_VM_QI(X, Stk, PVar, Ptr, NumericCompare, EQ, INT64)                              \
  VANTREL_VM_QI(X, Stk, PVar, Ptr, NumericCompare, NEQ, INT64)                             \
  X(Stk, Ptr, Ptr, POINTER_NEQ_POINTER, VANTREL_VM_Q(NumericCompare, UINT64, NEQ, UINT64), 0)

// G(X, D, L, R) for the operand modes of a result into a temporary: globals,
// locals, temporaries, array elements.
#define VANTREL_VM_QUICK_TEMPORARIES(X, G) \
  G(X, Stk, Ptr, Ptr) G(X, Stk, Var, Ptr) G(X, Stk, Var, Var) G(X, Stk, Stk, Ptr) G(X, Stk, PVar, Var)

// Integer operations whose operands differ in width or sign (literals and
// constants are Int64, characters UInt8), and the field and pointer moves
// around them, in the operand modes scripts run them in most.  Their
// comparisons are single labels, without the fused conditional jump of
// VANTREL_VM_QUICK_COMPARES: three labels a row would cost the loop more
// registers than the dispatch they save is worth.
#define VANTREL_VM_QUICK_MIXED_INTEGERS(X) \
  /* comparisons where widths differ: a counter against a constant, a bound */             \
  VANTREL_VM_QX(X, Stk, Var, Ptr, NumericCompare, INT32, NEQ, INT64)                       \
  VANTREL_VM_QX(X, Stk, Ptr, Var, NumericCompare, INT64, GT, INT64)                        \
  VANTREL_VM_QX(X, Stk, Var, Stk, NumericCompare, INT64, GT, INT64)                        \
  VANTREL_VM_QX(X, Stk, Var, Var, NumericCompare, INT32, EQ, INT32)                        \
  VANTREL_VM_QUICK_ORDERINGS(X, Stk, PVar, PVar, INT32, INT32)                             \
  VANTREL_VM_QX(X, Stk, Stk, PVar, NumericCompare, INT32, LT, INT32)                       \
  VANTREL_VM_QX(X, Stk, Stk, Stk, NumericCompare, INT32, LT, INT32)                        \
  /* characters and bytes against literals */                                              \
  VANTREL_VM_QX(X, Stk, Var, Ptr, NumericCompare, UINT8, GTEQ, UINT8)                      \
  VANTREL_VM_QX(X, Stk, Var, Ptr, NumericCompare, UINT8, LTEQ, UINT8)                      \
  VANTREL_VM_QX(X, Stk, PVar, Ptr, NumericCompare, UINT8, GTEQ, UINT8)                     \
  VANTREL_VM_QX(X, Stk, PVar, Ptr, NumericCompare, UINT8, LTEQ, UINT8)                     \
  /* arithmetic of Int32 with Int64 constants and results, of bytes */                     \
  VANTREL_VM_QX(X, Stk, Stk, Var, Arith, INT64, ADD, INT32)                                \
  VANTREL_VM_QX(X, Stk, Stk, Stk, Arith, INT32, MUL, INT64)                                \
  VANTREL_VM_QX(X, Stk, PVar, Ptr, Arith, INT32, MUL, INT64)                               \
  VANTREL_VM_QX(X, Stk, Stk, Var, Arith, INT64, ADD, UINT8)                                \
  VANTREL_VM_QX(X, Var, Var, Var, Arith, INT32, ADD, INT32)                                \
  VANTREL_VM_QX(X, Stk, Ptr, Var, Arith, INT32, MUL, INT32)                                \
  VANTREL_VM_QX(X, Stk, Ptr, Var, Arith, INT64, ADD, INT32)                                \
  VANTREL_VM_QX(X, Stk, PVar, Ptr, Arith, INT32, ADD, INT64)                               \
  VANTREL_VM_QX(X, Var, Stk, Var, Arith, INT64, MUL, INT64)                                \
  VANTREL_VM_QX(X, Var, Ptr, Ptr, Arith, INT32, ADD, INT64)                                \
  VANTREL_VM_QX(X, Ptr, Stk, Ptr, Arith, INT64, SUB, INT64)                                \
  VANTREL_VM_QX(X, Var, Var, Ptr, Arith, INT64, SUB, INT32)                                \
  VANTREL_VM_QX(X, Var, Ptr, Ptr, Arith, INT32, SUB, INT64)                                \
  VANTREL_VM_QX(X, Stk, Var, Var, Arith, INT64, MUL, INT32)                                \
  VANTREL_VM_QX(X, Stk, PVar, Ptr, Arith, INT32, SUB, INT64)                               \
  VANTREL_VM_QX(X, Var, Var, Var, Arith, INT64, MUL, INT32)                                \
  /* an element or field added into a local, two elements summed, a counter */             \
  /* less a constant */                                                                    \
  VANTREL_VM_QX(X, Var, Var, PVar, Arith, INT32, ADD, INT32)                               \
  VANTREL_VM_QX(X, Var, Stk, Var, Arith, INT32, ADD, INT32)                                \
  VANTREL_VM_QX(X, Stk, PVar, PVar, Arith, INT32, ADD, INT32)                              \
  VANTREL_VM_QX(X, Var, Var, Ptr, Arith, INT32, SUB, INT64)                                \
  /* a character or byte local set from a literal or a global */                           \
  VANTREL_VM_QX(X, Var, Ptr, Ptr, IntegerAssign, UINT8, ASGN, UINT8)                       \
  /* an enumeration or Cardinal against a constant (the arms of a case) */                 \
  VANTREL_VM_QX(X, Stk, Var, Ptr, NumericCompare, UINT32, EQ, UINT32)                      \
  /* bit masks and shifts */                                                               \
  VANTREL_VM_QX(X, Stk, PVar, Ptr, Bitwise, INT32, OR, INT64)                              \
  VANTREL_VM_QX(X, Var, Var, Ptr, Shift, INT32, SHL, INT64)                                \
  /* assignments between widths: bytes, counters, Int64 results */                         \
  VANTREL_VM_QX(X, Var, Ptr, Ptr, IntegerAssign, INT32, ASGN, INT64)                       \
  VANTREL_VM_QX(X, Stk, Ptr, Ptr, IntegerAssign, INT32, ASGN, INT64)                       \
  VANTREL_VM_QX(X, Ptr, Ptr, Ptr, IntegerAssign, INT32, ASGN, INT64)                       \
  VANTREL_VM_QX(X, PVar, PVar, Ptr, IntegerAssign, UINT8, ASGN, UINT8)                     \
  VANTREL_VM_QX(X, Var, PVar, Ptr, IntegerAssign, UINT8, ASGN, UINT8)                      \
  VANTREL_VM_QX(X, Var, Ptr, Ptr, IntegerAssign, UINT8, ASGN, INT64)                       \
  VANTREL_VM_QX(X, Var, Var, Ptr, IntegerAssign, INT64, ASGN, INT32)                       \
  VANTREL_VM_QX(X, Var, Ptr, Ptr, IntegerAssign, INT64, ASGN, INT32)                       \
  VANTREL_VM_QX(X, Ptr, Var, Ptr, IntegerAssign, INT32, ASGN, INT32)                       \
  /* div and mod by constants and locals */                                                \
  X(Ptr, Stk, Ptr, INT64_MOD_INT64, ::vantrel::vm::QuickInt64Division<::vantrel::eval::kOp_MOD>, 1) \
  X(Stk, Ptr, Var, INT64_IDIV_INT64, ::vantrel::vm::QuickInt64Division<::vantrel::eval::kOp_IDIV>, 1) \
  X(Stk, Var, Ptr, INT32_MOD_INT64, VANTREL_VM_Q(IntDivision, INT32, MOD, INT64), 1)       \
  X(Stk, Var, Ptr, INT32_IDIV_INT64, VANTREL_VM_Q(IntDivision, INT32, IDIV, INT64), 1)     \
  /* fields and pointers: addresses, dereferences, copies, steps, nil tests */             \
  X(Stk, PVar, Ptr, ADDR, ::vantrel::vm::QuickAddr, 0)                                     \
  X(Var, Var, Ptr, POINTER_ADD_INT64, ::vantrel::vm::QuickPointerAddInt64, 0)              \
  VANTREL_VM_QUICK_MOVE8(X, Ptr, PVar, POINTER_ASGN_POINTER)                               \
  X(Stk, PVar, Ptr, POINTER_NEQ_POINTER, VANTREL_VM_Q(NumericCompare, UINT64, NEQ, UINT64), 0) \
  X(Stk, Var, Ptr, POINTER_NEQ_POINTER, VANTREL_VM_Q(NumericCompare, UINT64, NEQ, UINT64), 0) \
  X(Stk, Var, Ptr, POINTER_EQ_POINTER, VANTREL_VM_Q(NumericCompare, UINT64, EQ, UINT64), 0)

#define VANTREL_VM_QUICK_EVALS(X)                                                          \
  VANTREL_VM_QUICK_COMPARES(X)                                                             \
  VANTREL_VM_QUICK_TEMPORARIES(X, VANTREL_VM_QUICK_INT_ARITH)                              \
  VANTREL_VM_QUICK_DOUBLE_ARITH(X, Stk, Ptr, Ptr) VANTREL_VM_QUICK_DOUBLE_ARITH(X, Stk, Stk, Ptr) \
  /* results into variables */                                                            \
  VANTREL_VM_QUICK_ASSIGN(X, Ptr, Stk, Ptr)                                                \
  VANTREL_VM_QUICK_ASSIGN(X, Var, Stk, Ptr)                                                \
  VANTREL_VM_QUICK_ASSIGN(X, Stk, Stk, Ptr)                                                \
  VANTREL_VM_QUICK_ASSIGN(X, Var, Var, Ptr)                                                \
  VANTREL_VM_QUICK_ASSIGN(X, Var, PVar, Ptr)                                               \
  VANTREL_VM_QUICK_ASSIGN(X, PVar, Var, Ptr)                                               \
  VANTREL_VM_QUICK_ASSIGN(X, PVar, PVar, Ptr)                                              \
  X(Ptr, Ptr, Stk, INT64_ADD_INT64, VANTREL_VM_Q(Arith, INT64, ADD, INT64), 0)             \
  X(Ptr, Stk, Ptr, DOUBLE_ADD_DOUBLE, ::vantrel::vm::QuickDoubleArith<::vantrel::eval::kOp_ADD>, 1)         \
  X(Ptr, Stk, Ptr, DOUBLE_SUB_DOUBLE, ::vantrel::vm::QuickDoubleArith<::vantrel::eval::kOp_SUB>, 1)         \
  X(Ptr, Ptr, Ptr, DOUBLE_MUL_DOUBLE, ::vantrel::vm::QuickDoubleArith<::vantrel::eval::kOp_MUL>, 1)         \
  X(PVar, Var, Var, INT32_ADD_INT32, VANTREL_VM_Q(Arith, INT32, ADD, INT32), 0)            \
  X(Stk, Stk, Ptr, INT32_MOD_INT64, VANTREL_VM_Q(IntDivision, INT32, MOD, INT64), 1)       \
  X(Stk, Stk, Ptr, INT32_IDIV_INT64, VANTREL_VM_Q(IntDivision, INT32, IDIV, INT64), 1)     \
  /* an Int64 counter or index stepped in place */                                        \
  X(Var, Var, Var, INT64_ADD_INT32, VANTREL_VM_Q(Arith, INT64, ADD, INT32), 0)             \
  X(Var, Var, Var, INT64_ADD_INT64, VANTREL_VM_Q(Arith, INT64, ADD, INT64), 0)             \
  X(Var, Var, Ptr, INT64_ADD_INT64, VANTREL_VM_Q(Arith, INT64, ADD, INT64), 0)             \
  /* Boolean elements: set from a constant, negated for a test */                         \
  X(PVar, Ptr, Ptr, EBOOL_ASGN_LBOOL, ::vantrel::vm::QuickBooleanFromLongBool, 0)         \
  X(Stk, PVar, Ptr, EBOOL_NOT, ::vantrel::vm::QuickBooleanNot<ltBoolean>, 0)              \
  /* records: a field through Self or a var parameter, addresses */                        \
  VANTREL_VM_QX(X, PVar, PVar, Var, Arith, INT32, ADD, INT32)                              \
  X(Var, PVar, Ptr, ADDR, ::vantrel::vm::QuickAddr, 0)                                     \
  X(Var, Ptr, Ptr, ADDR, ::vantrel::vm::QuickAddr, 0)                                      \
  X(Var, Ptr, PVar, TMETHOD_DOT, ::vantrel::vm::QuickMethodDot, 0)                         \
  X(Var, Ptr, Var, TMETHOD_DOT, ::vantrel::vm::QuickMethodDot, 0)                          \
  /* 8-byte copies: pointers, dereferences, unsigned and Int64 integers (one label per */ \
  /* operand modes: the others of the width take it, see quick_table.cpp) */               \
  VANTREL_VM_QUICK_MOVE8(X, Stk, Var, POINTER_ASGN_POINTER)                                \
  VANTREL_VM_QUICK_MOVE8(X, Stk, Ptr, POINTER_ASGN_POINTER)                                \
  VANTREL_VM_QUICK_MOVE8(X, Var, Stk, POINTER_ASGN_POINTER)                                \
  VANTREL_VM_QUICK_MOVE8(X, PVar, Stk, POINTER_ASGN_POINTER)                               \
  VANTREL_VM_QUICK_MOVE8(X, Var, Var, DEREF)                                               \
  VANTREL_VM_QX(X, Stk, PVar, Ptr, IntegerAssign, UINT64, ASGN, UINT64)                    \
  VANTREL_VM_QX(X, Var, PVar, Ptr, IntegerAssign, UINT64, ASGN, UINT64)                    \
  VANTREL_VM_QX(X, PVar, Var, Ptr, IntegerAssign, UINT64, ASGN, UINT64)                    \
  VANTREL_VM_QX(X, Ptr, Var, Ptr, IntegerAssign, UINT64, ASGN, UINT64)                     \
  VANTREL_VM_QX(X, Var, Ptr, Ptr, IntegerAssign, INT64, ASGN, INT64)                       \
  VANTREL_VM_QX(X, PVar, Ptr, Ptr, IntegerAssign, INT64, ASGN, INT64)                      \
  X(Stk, Ptr, Ptr, LBOOL_ASGN_LBOOL, ::vantrel::vm::QuickLongBoolAssign, 0)                \
  X(Var, Var, Ptr, POINTER_NEQ_POINTER, VANTREL_VM_Q(NumericCompare, UINT64, NEQ, UINT64), 0)\
  /* 64-bit arithmetic of the run-time library's own routines */                           \
  VANTREL_VM_QX(X, Stk, Var, Ptr, Arith, UINT64, ADD, INT64)                               \
  VANTREL_VM_QX(X, Stk, PVar, Stk, Arith, UINT64, ADD, UINT64)                             \
  VANTREL_VM_QX(X, Stk, PVar, Ptr, Arith, UINT64, SUB, INT64)                              \
  VANTREL_VM_QX(X, Var, PVar, Ptr, Arith, INT64, ADD, INT64)                               \
  VANTREL_VM_QX(X, PVar, Var, Ptr, Arith, INT64, SUB, INT64)                               \
  VANTREL_VM_QX(X, Stk, Var, Var, Arith, INT64, MUL, INT64)                                \
  VANTREL_VM_QX(X, Stk, Var, Ptr, Arith, INT64, MUL, INT64)                                \
  VANTREL_VM_QX(X, Var, Var, Var, Arith, INT64, MUL, INT64)                                \
  /* Double arithmetic of locals, fields, elements and results */                         \
  VANTREL_VM_QUICK_DOUBLE_OPS(X, Stk, Var, Var) VANTREL_VM_QUICK_DOUBLE_OPS(X, Stk, Var, PVar)     \
  VANTREL_VM_QUICK_DOUBLE_OPS(X, Stk, PVar, Var) VANTREL_VM_QUICK_DOUBLE_OPS(X, Stk, PVar, PVar)   \
  VANTREL_VM_QUICK_DOUBLE_OPS(X, Stk, Stk, Var) VANTREL_VM_QUICK_DOUBLE_OPS(X, Stk, Var, Stk)      \
  VANTREL_VM_QUICK_DOUBLE_OPS(X, Stk, Stk, PVar) VANTREL_VM_QUICK_DOUBLE_OPS(X, Stk, Stk, Stk)     \
  VANTREL_VM_QUICK_DOUBLE_OPS(X, Var, Var, Stk) VANTREL_VM_QUICK_DOUBLE_OPS(X, Var, Stk, Stk)      \
  VANTREL_VM_QUICK_DOUBLE_OPS(X, PVar, PVar, Stk) VANTREL_VM_QUICK_DOUBLE_OPS(X, Var, Var, Var)    \
  VANTREL_VM_QUICK_DOUBLE_OPS(X, Var, PVar, PVar) VANTREL_VM_QUICK_DOUBLE_ARITH(X, Var, Stk, Var)  \
  /* copies between fields and elements */                                                \
  VANTREL_VM_QUICK_MOVE8(X, PVar, PVar, DOUBLE_ASGN_DOUBLE)                                \
  /* an Integer argument pushed, an Integer field set */                                  \
  VANTREL_VM_QUICK_ASSIGN(X, Stk, Var, Ptr)                                                \
  VANTREL_VM_QUICK_ASSIGN(X, PVar, Stk, Ptr)                                               \
  VANTREL_VM_QUICK_ASSIGN(X, PVar, Ptr, Ptr)                                               \
  /* Int64 arithmetic of locals, globals, results and constants */                         \
  VANTREL_VM_QUICK_INT64_DIVISION(X, Stk, Var, Ptr) VANTREL_VM_QUICK_INT64_DIVISION(X, Stk, Stk, Ptr) \
  VANTREL_VM_QUICK_INT64_DIVISION(X, Var, Var, Ptr) VANTREL_VM_QUICK_INT64_DIVISION(X, Stk, Ptr, Ptr) \
  VANTREL_VM_QUICK_INT64_DIVISION(X, Ptr, Ptr, Ptr) VANTREL_VM_QUICK_INT64_DIVISION(X, Stk, Var, Var) \
  VANTREL_VM_QX(X, Stk, Var, Ptr, Arith, INT64, SUB, INT64)                                \
  VANTREL_VM_QX(X, Stk, Stk, Ptr, Arith, INT64, SUB, INT64)                                \
  VANTREL_VM_QX(X, Stk, Var, Var, Arith, INT64, SUB, INT64)                                \
  VANTREL_VM_QX(X, Stk, Ptr, Ptr, Arith, INT64, SUB, INT64)                                \
  VANTREL_VM_QX(X, Stk, Stk, Ptr, Arith, INT64, MUL, INT64)                                \
  VANTREL_VM_QX(X, Stk, Ptr, Ptr, Arith, INT64, MUL, INT64)                                \
  VANTREL_VM_QX(X, Stk, Ptr, Var, Arith, INT64, MUL, INT64)                                \
  VANTREL_VM_QX(X, Var, Stk, Ptr, Arith, INT64, ADD, INT64)                                \
  /* array elements: the array's address, then the element's */                           \
  X(Stk, Ptr, Ptr, ADDR, ::vantrel::vm::QuickAddr, 0)                                      \
  X(Stk, Var, Ptr, ADDR, ::vantrel::vm::QuickAddr, 0)                                      \
  X(Var, Ptr, Stk, POINTER_ADD_INT64, ::vantrel::vm::QuickPointerAddInt64, 0)              \
  X(Var, Var, Stk, POINTER_ADD_INT64, ::vantrel::vm::QuickPointerAddInt64, 0)              \
  /* Extended values: real literals against integers and Doubles, Doubles */              \
  /* against the results of math routines, and their rounding to Double */                \
  VANTREL_VM_QUICK_EXTENDED_OPS(X, Stk, Ptr, Stk, EXTENDED, INT64)                          \
  VANTREL_VM_QUICK_EXTENDED_OPS(X, Stk, Ptr, Var, EXTENDED, INT32)                          \
  VANTREL_VM_QUICK_EXTENDED_OPS(X, Stk, Ptr, Stk, EXTENDED, INT32)                          \
  VANTREL_VM_QUICK_EXTENDED_OPS(X, Stk, Stk, Stk, EXTENDED, EXTENDED)                       \
  VANTREL_VM_QUICK_EXTENDED_OPS(X, Stk, Stk, Ptr, EXTENDED, EXTENDED)                       \
  VANTREL_VM_QUICK_EXTENDED_OPS(X, Stk, Stk, Var, EXTENDED, DOUBLE)                         \
  VANTREL_VM_QUICK_EXTENDED_OPS(X, Stk, Ptr, Stk, EXTENDED, DOUBLE)                         \
  VANTREL_VM_QUICK_EXTENDED_OPS(X, Stk, Ptr, Var, EXTENDED, DOUBLE)                         \
  VANTREL_VM_QUICK_EXTENDED_OPS(X, Stk, Var, Ptr, DOUBLE, EXTENDED)                         \
  VANTREL_VM_QUICK_EXTENDED_OPS(X, Stk, Stk, Ptr, DOUBLE, EXTENDED)                         \
  VANTREL_VM_QUICK_EXTENDED_OPS(X, Stk, Var, Var, DOUBLE, EXTENDED)                         \
  VANTREL_VM_QUICK_EXTENDED_OPS(X, Stk, Var, Stk, DOUBLE, EXTENDED)                         \
  VANTREL_VM_QUICK_DOUBLE_FROM_EXTENDED(X, Var, Stk) VANTREL_VM_QUICK_DOUBLE_FROM_EXTENDED(X, PVar, Stk) \
  VANTREL_VM_QUICK_DOUBLE_FROM_EXTENDED(X, Ptr, Stk) VANTREL_VM_QUICK_DOUBLE_FROM_EXTENDED(X, Stk, Ptr) \
  VANTREL_VM_QUICK_DOUBLE_FROM_EXTENDED(X, Var, Ptr) VANTREL_VM_QUICK_DOUBLE_FROM_EXTENDED(X, PVar, Ptr) \
  VANTREL_VM_QUICK_DOUBLE_FROM_EXTENDED(X, Ptr, Ptr)                                        \
  VANTREL_VM_QX(X, Var, Var, Ptr, RealAssign, EXTENDED, ASGN, DOUBLE)                       \
  /* a native's Extended result reset, its Extended argument from a Double global */       \
  VANTREL_VM_QX(X, Var, Ptr, Ptr, RealAssign, EXTENDED, ASGN, EXTENDED)                     \
  VANTREL_VM_QX(X, Var, Ptr, Ptr, RealAssign, EXTENDED, ASGN, DOUBLE)                       \
  /* a 4-byte local reset or set from a constant or a global */                           \
  VANTREL_VM_QX(X, Var, Ptr, Ptr, IntegerAssign, INT32, ASGN, INT32)                        \
  /* a Boolean local set from a constant */                                               \
  X(Var, Ptr, Ptr, EBOOL_ASGN_LBOOL, ::vantrel::vm::QuickBooleanFromLongBool, 0)           \
  /* a Double local negated */                                                             \
  X(Stk, Var, Ptr, DOUBLE_UMIN, ::vantrel::vm::QuickDoubleNegate, 0)                       \
  /* masks and shifts of an Integer local or a result by a literal */                      \
  VANTREL_VM_QUICK_INT32_BITS(X, Stk, Var, Ptr) VANTREL_VM_QUICK_INT32_BITS(X, Stk, Stk, Ptr) \
  /* ... of a local in place (its shl is above) */                                          \
  VANTREL_VM_QI(X, Var, Var, Ptr, Bitwise, AND, INT64) VANTREL_VM_QI(X, Var, Var, Ptr, Bitwise, OR, INT64) \
  VANTREL_VM_QI(X, Var, Var, Ptr, Bitwise, XOR, INT64) VANTREL_VM_QI(X, Var, Var, Ptr, Shift, SHR, INT64)  \
  VANTREL_VM_QX(X, Var, Stk, Ptr, RealAssign, EXTENDED, ASGN, DOUBLE) \
  VANTREL_VM_QUICK_MIXED_INTEGERS(X)

// Steps: two evaluations that follow each other, in one label (the run
// flag is still read between them), each exactly as its own label runs it.
// Most are the step of a counter and the assignment of the step's result
// (i := i + 1, j := j - 1, a loop variable's next value); the pairs below
// are an expression's two operations.
//   X(D1, L1, R1, NAME1, RUNNER1, RAISES1, D2, L2, R2, NAME2, RUNNER2, RAISES2)
#define VANTREL_VM_QUICK_STEP_INTO(X, L1, OPC, D2)                                                   \
  X(Stk, L1, Ptr, INT32_##OPC##_INT64, VANTREL_VM_Q(Arith, INT32, OPC, INT64), 0, D2, Stk, Ptr,      \
    INT32_ASGN_INT64, VANTREL_VM_Q(IntegerAssign, INT32, ASGN, INT64), 0)
#define VANTREL_VM_QUICK_STEP_FROM(X, L1, OPC)                                                       \
  VANTREL_VM_QUICK_STEP_INTO(X, L1, OPC, Ptr)                                                        \
  VANTREL_VM_QUICK_STEP_INTO(X, L1, OPC, Var) VANTREL_VM_QUICK_STEP_INTO(X, L1, OPC, Stk)
// Two evaluations of an expression, the second on the first's result: a
// product's or a remainder's operand, a sum assigned at once.
#define VANTREL_VM_QUICK_DOUBLE_PAIR(X, D1, L1, OP1, D2, R2, OP2)                                               \
  X(D1, L1, Ptr, DOUBLE_##OP1##_DOUBLE, ::vantrel::vm::QuickDoubleArith<::vantrel::eval::kOp_##OP1>, 1, D2, Stk, R2, \
    DOUBLE_##OP2##_DOUBLE, ::vantrel::vm::QuickDoubleArith<::vantrel::eval::kOp_##OP2>, 1)
#define VANTREL_VM_QUICK_PAIRS(X)                                                                    \
  X(Stk, Ptr, Ptr, INT32_MUL_INT32, VANTREL_VM_Q(Arith, INT32, MUL, INT32), 0, Stk, Stk, Ptr,          \
    INT32_MOD_INT64, VANTREL_VM_Q(IntDivision, INT32, MOD, INT64), 1)                                 \
  VANTREL_VM_QUICK_DOUBLE_PAIR(X, Stk, Ptr, MUL, Stk, Ptr, MUL)                                      \
  VANTREL_VM_QUICK_DOUBLE_PAIR(X, Stk, Ptr, SUB, Ptr, Ptr, ADD)                                      \
  VANTREL_VM_QUICK_DOUBLE_PAIR(X, Stk, Ptr, ADD, Ptr, Ptr, ADD)                                      \
  X(Ptr, Ptr, Ptr, DOUBLE_MUL_DOUBLE, ::vantrel::vm::QuickDoubleArith<::vantrel::eval::kOp_MUL>, 1, Ptr, Ptr, Ptr, \
    DOUBLE_MUL_DOUBLE, ::vantrel::vm::QuickDoubleArith<::vantrel::eval::kOp_MUL>, 1)

#define VANTREL_VM_QUICK_STEPS(X)                                                                    \
  VANTREL_VM_QUICK_STEP_FROM(X, Ptr, ADD)                                                            \
  VANTREL_VM_QUICK_STEP_FROM(X, Ptr, SUB)                                                            \
  VANTREL_VM_QUICK_STEP_FROM(X, Var, ADD) VANTREL_VM_QUICK_STEP_FROM(X, Var, SUB)                    \
  VANTREL_VM_QUICK_PAIRS(X)

// Tests: an evaluation, or a step, whose next instruction is a comparison
// with the conditional jump on its result (a loop's last statement and its
// test, a sum and its bound): the first part as its own label runs it, then
// the comparison's label without a dispatch of its own (the run flag is
// still read between them).  The comparison must be one of
// VANTREL_VM_QUICK_COMPARES.
//   X(D1, L1, R1, NAME1, RUNNER1, RAISES1, D, L, R, NAME, RUNNER, RAISES)
#define VANTREL_VM_QUICK_EVAL_TESTS(X)                                                                         \
  X(Ptr, Ptr, Stk, INT64_ADD_INT64, VANTREL_VM_Q(Arith, INT64, ADD, INT64), 0, Stk, Ptr, Ptr, INT32_GTEQ_INT64,  \
    VANTREL_VM_Q(NumericCompare, INT32, GTEQ, INT64), 0)                                                      \
  X(Stk, Ptr, Ptr, DOUBLE_ADD_DOUBLE, ::vantrel::vm::QuickDoubleArith<::vantrel::eval::kOp_ADD>, 1, Stk, Stk, \
    Ptr, DOUBLE_GT_DOUBLE, VANTREL_VM_Q(NumericCompare, DOUBLE, GT, DOUBLE), 1)                               \
  X(Var, Var, Var, INT64_ADD_INT32, VANTREL_VM_Q(Arith, INT64, ADD, INT32), 0, Stk, Var, Var, INT64_LTEQ_INT32, \
    VANTREL_VM_Q(NumericCompare, INT64, LTEQ, INT32), 0)                                                      \
  X(Var, Var, Ptr, INT64_ADD_INT64, VANTREL_VM_Q(Arith, INT64, ADD, INT64), 0, Stk, Var, Var, INT64_LT_INT64,   \
    VANTREL_VM_Q(NumericCompare, INT64, LT, INT64), 0)
// The same after a step (a counter's step and its assignment), by the
// step's row of VANTREL_VM_QUICK_STEP_INTO.
//   X(<the step's twelve>, D, L, R, NAME, RUNNER, RAISES)
#define VANTREL_VM_QUICK_STEP_TEST(X, L1, OPC, D2, D, L, R, LT, CMP, RT)                                  \
  X(Stk, L1, Ptr, INT32_##OPC##_INT64, VANTREL_VM_Q(Arith, INT32, OPC, INT64), 0, D2, Stk, Ptr,             \
    INT32_ASGN_INT64, VANTREL_VM_Q(IntegerAssign, INT32, ASGN, INT64), 0, D, L, R, LT##_##CMP##_##RT,       \
    VANTREL_VM_Q(NumericCompare, LT, CMP, RT), 0)
#define VANTREL_VM_QUICK_STEP_TESTS(X)                                                                   \
  VANTREL_VM_QUICK_STEP_TEST(X, Ptr, ADD, Ptr, Stk, Ptr, Ptr, INT32, LT, INT64)                          \
  VANTREL_VM_QUICK_STEP_TEST(X, Var, ADD, Var, Stk, Var, Var, INT32, LTEQ, INT32)                        \
  VANTREL_VM_QUICK_STEP_TEST(X, Var, SUB, Var, Stk, Var, Var, INT32, LTEQ, INT32)

namespace vantrel {
// Number of evaluations with a label of their own.
#define VANTREL_VM_QUICK_ONE(D, L, R, NAME, RUNNER, RAISES) +1
inline constexpr uint32_t kQuickEvalCount = 0 VANTREL_VM_QUICK_EVALS(VANTREL_VM_QUICK_ONE);
inline constexpr uint32_t kQuickCompareCount = 0 VANTREL_VM_QUICK_COMPARES(VANTREL_VM_QUICK_ONE);
#define VANTREL_VM_QUICK_ONE_STEP(d1, l1, r1, N1, R1, X1, d2, l2, r2, N2, R2, X2) +1
inline constexpr uint32_t kQuickStepCount = 0 VANTREL_VM_QUICK_STEPS(VANTREL_VM_QUICK_ONE_STEP);
#undef VANTREL_VM_QUICK_ONE_STEP
#define VANTREL_VM_QUICK_ONE_TEST(d1, l1, r1, N1, R1, X1, d, l, r, N, R, X) +1
inline constexpr uint32_t kQuickEvalTestCount = 0 VANTREL_VM_QUICK_EVAL_TESTS(VANTREL_VM_QUICK_ONE_TEST);
#undef VANTREL_VM_QUICK_ONE_TEST
#define VANTREL_VM_QUICK_ONE_TEST(d1, l1, r1, N1, R1, X1, d2, l2, r2, N2, R2, X2, d, l, r, N, R, X) +1
inline constexpr uint32_t kQuickStepTestCount = 0 VANTREL_VM_QUICK_STEP_TESTS(VANTREL_VM_QUICK_ONE_TEST);
#undef VANTREL_VM_QUICK_ONE_TEST
#undef VANTREL_VM_QUICK_ONE
}  // namespace vantrel
