// Class templates of the numeric procedures: arithmetic, power, unary minus,
// integer bitwise operators, shifts, div and mod, and numeric assignment.
//
// Result types and computation widths come from the per-pair tables of the
// procedures (width tables for + and *, for -, the power table, the and and
// or/xor tables, the division table), written here as data.  The result
// table of the grid is filled from the promotion rules instead
// (eval_result_table.cpp), and a test checks that both agree.
//
// Floating-point exceptions stay masked; faults are detected by the checked
// operations of the run-time layer (rtl/fpcheck.h, rtl/currency.h), which
// raise "Division by zero", "Invalid floating point operation" and
// "Floating point overflow".  Every procedure reads both operands before it
// writes Dest.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/eval/eval_types.h"
#include "rtl/currency.h"
#include "rtl/extended.h"
#include "rtl/fpcheck.h"

namespace vantrel::eval {

// ---------------------------------------------------------------------------
// Per-pair tables of two integer operands.

// Classes of the width tables: UInt8/UInt16, UInt32, Int8/Int16/Int32,
// UInt64, Int64.
constexpr int WidthClass(EZaroBaseType t) {
  switch (t) {
    case ltUInt8:
    case ltUInt16: return 0;
    case ltUInt32: return 1;
    case ltUInt64: return 3;
    case ltInt64: return 4;
    default: return 2;
  }
}

inline constexpr EZaroBaseType kAddMulTable[5][5] = {
    {ltUInt32, ltUInt32, ltInt32, ltUInt64, ltInt64},
    {ltUInt32, ltUInt32, ltInt64, ltUInt64, ltInt64},
    {ltInt32, ltInt64, ltInt32, ltUInt64, ltInt64},
    {ltUInt64, ltUInt64, ltUInt64, ltUInt64, ltInt64},
    {ltInt64, ltInt64, ltInt64, ltInt64, ltInt64},
};
inline constexpr EZaroBaseType kSubTable[5][5] = {
    {ltInt32, ltInt64, ltInt32, ltUInt64, ltInt64},
    {ltInt64, ltInt64, ltInt64, ltUInt64, ltInt64},
    {ltInt32, ltInt64, ltInt32, ltUInt64, ltInt64},
    {ltUInt64, ltUInt64, ltUInt64, ltUInt64, ltInt64},
    {ltInt64, ltInt64, ltInt64, ltInt64, ltInt64},
};

// div and mod: the kind of division and the result type.
enum class DivKind { Signed32, Unsigned32, Unsigned64, Signed64 };
struct DivCell {
  DivKind kind;
  EZaroBaseType result;
};
inline constexpr DivCell kDivTable[5][5] = {
    {{DivKind::Signed32, ltInt32}, {DivKind::Unsigned32, ltUInt32}, {DivKind::Signed32, ltInt32},
     {DivKind::Unsigned64, ltUInt64}, {DivKind::Signed64, ltInt64}},
    {{DivKind::Unsigned32, ltUInt32}, {DivKind::Unsigned32, ltUInt32}, {DivKind::Signed64, ltInt64},
     {DivKind::Unsigned64, ltUInt64}, {DivKind::Signed64, ltInt64}},
    {{DivKind::Signed32, ltInt32}, {DivKind::Signed64, ltInt64}, {DivKind::Signed32, ltInt32},
     {DivKind::Signed64, ltInt64}, {DivKind::Signed64, ltInt64}},
    {{DivKind::Unsigned64, ltUInt64}, {DivKind::Unsigned64, ltUInt64}, {DivKind::Signed64, ltInt64},
     {DivKind::Unsigned64, ltUInt64}, {DivKind::Signed64, ltInt64}},
    {{DivKind::Signed64, ltInt64}, {DivKind::Signed64, ltInt64}, {DivKind::Signed64, ltInt64},
     {DivKind::Signed64, ltInt64}, {DivKind::Signed64, ltInt64}},
};

// Power of two integers with an unsigned exponent: base class (UInt8/16/32,
// Int8/16/32, UInt64, Int64) by exponent class (UInt8/16, UInt32, UInt64).
inline constexpr EZaroBaseType kPowerTable[4][3] = {
    {ltUInt32, ltUInt32, ltUInt64},
    {ltInt32, ltInt64, ltUInt64},
    {ltUInt64, ltUInt64, ltUInt64},
    {ltInt64, ltInt64, ltInt64},
};
constexpr int PowerBaseClass(EZaroBaseType t) {
  return t == ltUInt64 ? 2 : t == ltInt64 ? 3 : IsSignedInteger(t) ? 1 : 0;
}
constexpr int PowerExponentClass(EZaroBaseType t) { return t == ltUInt64 ? 2 : t == ltUInt32 ? 1 : 0; }

// and, or and xor: rows and columns in type order UInt8 ... Int64.
inline constexpr EZaroBaseType kAndTable[8][8] = {
    {ltUInt8, ltUInt8, ltUInt16, ltInt16, ltUInt32, ltInt32, ltUInt64, ltInt64},
    {ltUInt8, ltInt8, ltUInt16, ltInt16, ltUInt32, ltInt32, ltUInt64, ltInt64},
    {ltUInt16, ltUInt16, ltUInt16, ltUInt16, ltUInt32, ltInt32, ltUInt64, ltInt64},
    {ltInt16, ltInt16, ltUInt16, ltInt16, ltUInt32, ltInt32, ltUInt64, ltInt64},
    {ltUInt32, ltUInt32, ltUInt32, ltUInt32, ltUInt32, ltUInt32, ltUInt64, ltInt64},
    {ltInt32, ltInt32, ltInt32, ltInt32, ltUInt32, ltInt32, ltUInt64, ltInt64},
    {ltUInt64, ltUInt64, ltUInt64, ltUInt64, ltUInt64, ltUInt64, ltUInt64, ltInt64},
    {ltInt64, ltInt64, ltInt64, ltInt64, ltInt64, ltInt64, ltInt64, ltInt64},
};
inline constexpr EZaroBaseType kOrXorTable[8][8] = {
    {ltUInt8, ltInt32, ltUInt16, ltInt32, ltUInt32, ltInt32, ltUInt64, ltInt64},
    {ltInt32, ltInt8, ltInt32, ltInt16, ltInt64, ltInt32, ltUInt64, ltInt64},
    {ltUInt16, ltInt32, ltUInt16, ltInt32, ltUInt32, ltInt32, ltUInt64, ltInt64},
    {ltInt32, ltInt16, ltInt32, ltInt16, ltInt64, ltInt32, ltUInt64, ltInt64},
    {ltUInt32, ltInt64, ltUInt32, ltInt64, ltUInt32, ltInt64, ltUInt64, ltInt64},
    {ltInt32, ltInt32, ltInt32, ltInt32, ltInt64, ltInt32, ltUInt64, ltInt64},
    {ltUInt64, ltUInt64, ltUInt64, ltUInt64, ltUInt64, ltUInt64, ltUInt64, ltInt64},
    {ltInt64, ltInt64, ltInt64, ltInt64, ltInt64, ltInt64, ltInt64, ltInt64},
};
constexpr int IntIndex(EZaroBaseType t) { return static_cast<int>(t) - static_cast<int>(ltUInt8); }

// ---------------------------------------------------------------------------
// Domains of + - * / and power.

// The real type that decides a pair with a real operand: Currency, then the
// widest float type.
constexpr EZaroBaseType RealDomain(EZaroBaseType l, EZaroBaseType r) {
  if (l == ltCurrency || r == ltCurrency) return ltCurrency;
  if (l == ltExtended || r == ltExtended) return ltExtended;
  if (l == ltDouble || r == ltDouble) return ltDouble;
  return ltSingle;
}

constexpr EZaroBaseType ArithResult(EOperator op, EZaroBaseType l, EZaroBaseType r) {
  if (!(IsIntegerType(l) && IsIntegerType(r))) return RealDomain(l, r);
  const int a = WidthClass(l), b = WidthClass(r);
  switch (op) {
    case op_Minus: return kSubTable[a][b];
    case op_Divide: return ltExtended;
    case op_Power:
      return IsSignedInteger(r) ? ltExtended : kPowerTable[PowerBaseClass(l)][PowerExponentClass(r)];
    default: return kAddMulTable[a][b];
  }
}

template <EZaroBaseType T>
using RealRep = std::conditional_t<T == ltSingle, Single, std::conditional_t<T == ltDouble, Double, Extended>>;

template <EZaroBaseType T>
inline RealRep<T> LoadReal(const void* p) {
  if constexpr (T == ltExtended) return LoadExtended(p);
  else return Load<RealRep<T>>(p);
}
template <EZaroBaseType T>
inline void StoreReal(void* p, RealRep<T> v) {
  if constexpr (T == ltExtended) StoreExtended(p, v);
  else Store<RealRep<T>>(p, v);
}

// An integer or float operand as a value of the float type D: UInt8, UInt16,
// Int8, Int16 and Int32 from their 32-bit value, UInt32 from its 64-bit
// value, Int64 directly, UInt64 in two steps (as signed, then + 2^64 in D's
// precision); a float operand widened exactly.
template <typename D, EZaroBaseType T>
inline D ToReal(const void* p) {
  if constexpr (IsFloatType(T)) {
    static_assert(sizeof(RealRep<T>) <= sizeof(D), "only exact widening here");
    return static_cast<D>(LoadReal<T>(p));
  } else if constexpr (T == ltUInt64) {
    const uint64_t u = Load<uint64_t>(p);
    if constexpr (std::is_same_v<D, Single>) return UInt64ToSingle(u);
    else if constexpr (std::is_same_v<D, Double>) return UInt64ToDouble(u);
    else return UInt64ToExtended(u);
  } else if constexpr (T == ltUInt32 || T == ltInt64) {
    return static_cast<D>(static_cast<int64_t>(LoadExtendedInt<T>(p)));
  } else {
    return static_cast<D>(static_cast<int32_t>(LoadExtendedInt<T>(p)));
  }
}

// An operand in the scaled form of the Currency domain (value x 10000 in
// extended precision).
template <EZaroBaseType T>
inline Extended CurrencyScaledOf(const void* p) {
  if constexpr (T == ltCurrency) return static_cast<Extended>(Load<int64_t>(p));
  else if constexpr (T == ltSingle) return CurrencyScaledSingle(Load<Single>(p));
  else if constexpr (T == ltDouble) return CurrencyScaledDouble(Load<Double>(p));
  else if constexpr (T == ltExtended) return CurrencyScaledExtended(LoadExtended(p));
  else if constexpr (IsSignedInteger(T)) return CurrencyScaledInt64(static_cast<int64_t>(LoadExtendedInt<T>(p)));
  else return CurrencyScaledUInt64(LoadExtendedInt<T>(p));
}

// An operand as the Extended of the real power: integers exactly, floats
// widened, Currency as its count divided by 10000.
template <EZaroBaseType T>
inline Extended PowerOperand(const void* p) {
  if constexpr (T == ltCurrency) return CurrencyToExtended(Currency{Load<int64_t>(p)});
  else if constexpr (IsFloatType(T)) return LoadReal<T>(p);
  else if constexpr (IsSignedInteger(T)) return static_cast<Extended>(static_cast<int64_t>(LoadExtendedInt<T>(p)));
  else return static_cast<Extended>(LoadExtendedInt<T>(p));
}

// Stores an Extended value as real type T (rounded, overflow checked; for
// Currency multiplied by 10000 and rounded half to even).
template <EZaroBaseType T>
inline void StoreFromExtended(void* p, Extended v) {
  if constexpr (T == ltSingle) Store<Single>(p, CheckedToSingle(v));
  else if constexpr (T == ltDouble) Store<Double>(p, CheckedToDouble(v));
  else if constexpr (T == ltExtended) StoreExtended(p, v);
  else Store<int64_t>(p, CurrencyFromExtended(v).count);
}

// ---------------------------------------------------------------------------
// + - * /

template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct Arith {
  static constexpr EZaroBaseType kResult = ArithResult(Op, L, R);
  static constexpr int32_t kDestSize = ZaroTypeSize[kResult];

  static void Run(void* d, const void* l, const void* r) {
    if constexpr (IsIntegerType(L) && IsIntegerType(R) && Op != op_Divide) {
      // Both operands extended by their own signedness to the result's
      // width; two's-complement arithmetic that wraps.
      using W = std::conditional_t<IntegerBits(kResult) == 64, uint64_t, uint32_t>;
      const W a = static_cast<W>(LoadExtendedInt<L>(l));
      const W b = static_cast<W>(LoadExtendedInt<R>(r));
      W v;
      if constexpr (Op == op_Plus) v = a + b;
      else if constexpr (Op == op_Minus) v = a - b;
      else v = a * b;
      Store<W>(d, v);
    } else if constexpr (IsIntegerType(L) && IsIntegerType(R)) {
      // Integer / integer: divided in double precision, stored as Extended.
      const Double q = CheckedDiv(ToReal<Double, L>(l), ToReal<Double, R>(r));
      StoreExtended(d, static_cast<Extended>(q));
    } else if constexpr (kResult == ltCurrency) {
      const Extended a = CurrencyScaledOf<L>(l), b = CurrencyScaledOf<R>(r);
      Extended s;
      if constexpr (Op == op_Plus) s = CheckedAdd(a, b);
      else if constexpr (Op == op_Minus) s = CheckedSub(a, b);
      else if constexpr (Op == op_Multiply) s = CheckedMul(a, b) / 10000.0L;
      else s = CheckedMul(CheckedDiv(a, b), 10000.0L);
      Store<int64_t>(d, CurrencyFromScaled(s).count);
    } else {
      using D = RealRep<kResult>;
      const D a = ToReal<D, L>(l), b = ToReal<D, R>(r);
      D v;
      if constexpr (Op == op_Plus) v = CheckedAdd(a, b);
      else if constexpr (Op == op_Minus) v = CheckedSub(a, b);
      else if constexpr (Op == op_Multiply) v = CheckedMul(a, b);
      else v = CheckedDiv(a, b);
      StoreReal<kResult>(d, v);
    }
  }
};

// ---------------------------------------------------------------------------
// Power

template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct Power {
  static constexpr EZaroBaseType kResult = ArithResult(op_Power, L, R);
  static constexpr int32_t kDestSize = ZaroTypeSize[kResult];

  static void Run(void* d, const void* l, const void* r) {
    if constexpr (IsIntegerType(L) && IsIntegerType(R)) {
      // Integer power: the base by its own signedness (a signed base of up
      // to 32 bits with a UInt64 exponent is read as the unsigned number of
      // its 64-bit extension); the exponent cut to a signed 32-bit value.
      Extended base;
      if constexpr ((IsUnsignedInteger(L)) || (IntegerBits(L) <= 32 && R == ltUInt64))
        base = static_cast<Extended>(LoadExtendedInt<L>(l));
      else
        base = static_cast<Extended>(static_cast<int64_t>(LoadExtendedInt<L>(l)));
      const int32_t n = static_cast<int32_t>(static_cast<uint32_t>(LoadExtendedInt<R>(r)));
      const Extended x = IntPower(base, n);
      if constexpr (IsSignedInteger(R)) {
        StoreExtended(d, x);
      } else {
        // Truncated to a signed 64-bit integer, written at the result's width.
        StoreInt<kResult>(d, static_cast<uint64_t>(CheckedTruncToInt64(x)));
      }
    } else {
      StoreFromExtended<kResult>(d, RealPower(PowerOperand<L>(l), PowerOperand<R>(r)));
    }
  }
};

// ---------------------------------------------------------------------------
// Unary minus

constexpr EZaroBaseType UnaryMinusResult(EZaroBaseType t) {
  if (t == ltUInt32) return ltInt64;
  if (IsIntegerType(t) && IntegerBits(t) <= 32) return ltInt32;
  return t;
}

template <EOperator Op, EZaroBaseType T>
struct UnaryMinus {
  static constexpr EZaroBaseType kResult = UnaryMinusResult(T);
  static constexpr int32_t kDestSize = ZaroTypeSize[kResult];

  static void Run(void* d, const void* l, const void*) {
    if constexpr (IsIntegerType(T)) {
      using W = std::conditional_t<IntegerBits(kResult) == 64, uint64_t, uint32_t>;
      Store<W>(d, static_cast<W>(W(0) - static_cast<W>(LoadExtendedInt<T>(l))));
    } else if constexpr (T == ltSingle) {
      Store<uint32_t>(d, Load<uint32_t>(l) ^ 0x80000000u);
    } else if constexpr (T == ltDouble) {
      Store<uint64_t>(d, Load<uint64_t>(l) ^ 0x8000000000000000u);
    } else if constexpr (T == ltExtended) {
      Extended80 e = Load<Extended80>(l);
      e.bytes[9] ^= 0x80;
      Store<Extended80>(d, e);
    } else {
      Store<int64_t>(d, CurrencyNegate(Currency{Load<int64_t>(l)}).count);
    }
  }
};

// ---------------------------------------------------------------------------
// Bitwise and, or, xor, not

template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct Bitwise {
  static constexpr EZaroBaseType kResult =
      (Op == op_AND ? kAndTable : kOrXorTable)[IntIndex(L)][IntIndex(R)];
  static constexpr int32_t kDestSize = ZaroTypeSize[kResult];

  static void Run(void* d, const void* l, const void* r) {
    const uint64_t a = LoadExtendedInt<L>(l), b = LoadExtendedInt<R>(r);
    uint64_t v;
    if constexpr (Op == op_AND) v = a & b;
    else if constexpr (Op == op_OR) v = a | b;
    else v = a ^ b;
    StoreInt<kResult>(d, v);
  }
};

template <EOperator Op, EZaroBaseType T>
struct BitwiseNot {
  static constexpr EZaroBaseType kResult = T;
  static constexpr int32_t kDestSize = ZaroTypeSize[T];
  static void Run(void* d, const void* l, const void*) { StoreInt<T>(d, ~LoadExtendedInt<T>(l)); }
};

// ---------------------------------------------------------------------------
// shl, shr: width and result by the left operand; the count modulo the width;
// shr is logical for signed operands too.

template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct Shift {
  static constexpr EZaroBaseType kResult =
      IntegerBits(L) == 64 ? L : (IsSignedInteger(L) ? ltInt32 : ltUInt32);
  static constexpr int32_t kDestSize = ZaroTypeSize[kResult];

  static void Run(void* d, const void* l, const void* r) {
    using W = std::conditional_t<IntegerBits(kResult) == 64, uint64_t, uint32_t>;
    const W a = static_cast<W>(LoadExtendedInt<L>(l));
    const unsigned n = static_cast<unsigned>(LoadExtendedInt<R>(r)) & (sizeof(W) * 8 - 1);
    Store<W>(d, Op == op_SHL ? static_cast<W>(a << n) : static_cast<W>(a >> n));
  }
};

// ---------------------------------------------------------------------------
// div and mod

template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct IntDivision {
  static constexpr DivCell kCell = kDivTable[WidthClass(L)][WidthClass(R)];
  static constexpr EZaroBaseType kResult = kCell.result;
  static constexpr int32_t kDestSize = ZaroTypeSize[kResult];

  static void Run(void* d, const void* l, const void* r) {
    const uint64_t a = LoadExtendedInt<L>(l), b = LoadExtendedInt<R>(r);
    uint64_t v;
    if constexpr (kCell.kind == DivKind::Unsigned32) {
      const uint32_t x = static_cast<uint32_t>(a), y = static_cast<uint32_t>(b);
      v = Op == op_DIV ? CheckedIntDiv(x, y) : CheckedIntMod(x, y);
    } else if constexpr (kCell.kind == DivKind::Unsigned64) {
      v = Op == op_DIV ? CheckedIntDiv(a, b) : CheckedIntMod(a, b);
    } else {
      // Signed: both operands as signed 64-bit numbers (a 32-bit result is
      // the low half of the 64-bit quotient or remainder).
      const int64_t x = static_cast<int64_t>(a), y = static_cast<int64_t>(b);
      v = static_cast<uint64_t>(Op == op_DIV ? CheckedIntDiv(x, y) : CheckedIntMod(x, y));
    }
    StoreInt<kResult>(d, v);
  }
};

// ---------------------------------------------------------------------------
// Assignment into numeric types (Dest := Left; Right is not read)

// Integer := integer: widths only; extension by the source's signedness or
// the low bytes.
template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct IntegerAssign {
  static constexpr EZaroBaseType kResult = L;
  static constexpr int32_t kDestSize = ZaroTypeSize[L];
  static void Run(void* d, const void* l, const void*) { StoreInt<L>(d, LoadExtendedInt<R>(l)); }
};

// Single, Double, Extended or Currency := numeric.
template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct RealAssign {
  static constexpr EZaroBaseType kResult = L;
  static constexpr int32_t kDestSize = ZaroTypeSize[L];

  static void Run(void* d, const void* l, const void*) {
    if constexpr (L == R) {
      // Bit copy (all 10 bytes of an Extended).
      if constexpr (L == ltExtended) Store<Extended80>(d, Load<Extended80>(l));
      else if constexpr (L == ltSingle) Store<uint32_t>(d, Load<uint32_t>(l));
      else Store<uint64_t>(d, Load<uint64_t>(l));
    } else if constexpr (L == ltCurrency) {
      Store<int64_t>(d, CurrencyFromScaled(CurrencyScaledOf<R>(l)).count);
    } else if constexpr (R == ltCurrency) {
      const Currency c{Load<int64_t>(l)};
      if constexpr (L == ltSingle) Store<Single>(d, CurrencyToSingle(c));
      else if constexpr (L == ltDouble) Store<Double>(d, CurrencyToDouble(c));
      else StoreExtended(d, CurrencyToExtended(c));
    } else if constexpr (IsFloatType(R) && sizeof(RealRep<R>) > sizeof(RealRep<L>)) {
      StoreReal<L>(d, CheckedNarrow<RealRep<L>>(LoadReal<R>(l)));
    } else {
      StoreReal<L>(d, ToReal<RealRep<L>, R>(l));
    }
  }
};

}  // namespace vantrel::eval
