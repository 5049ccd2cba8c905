// Class templates of the Variant cells of arithmetic, the integer and bitwise
// operators and assignment (the Variant comparisons are NumericCompare's).
//
// Every one goes the way of eval_variant.h: convert the non-Variant operand,
// run the run-time's operation left first into a temporary, then copy the
// result into the Variant at Dest.  A power with a Variant operand always
// goes through the real power of two Extendeds, never the integer power.
#pragma once

#include <cstdint>

#include "engine/eval/eval_types.h"
#include "engine/eval/eval_variant.h"
#include "engine/eval/numeric_procs.h"
#include "rtl/fpcheck.h"
#include "rtl/variant.h"

namespace vantrel::eval {

// The run-time's Variant operation of an operator of two operands.
constexpr VarOp VariantOpOf(EOperator op) {
  switch (op) {
    case op_Plus: return VarOp::Add;
    case op_Minus: return VarOp::Sub;
    case op_Multiply: return VarOp::Mul;
    case op_Divide: return VarOp::Divide;
    case op_DIV: return VarOp::IntDiv;
    case op_MOD: return VarOp::Mod;
    case op_AND: return VarOp::And;
    case op_OR: return VarOp::Or;
    case op_XOR: return VarOp::Xor;
    case op_SHL: return VarOp::Shl;
    default: return VarOp::Shr;  // op_SHR
  }
}

// + - * / div mod and or xor shl shr with a Variant on either side (or both).
template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct VariantBinary {
  static_assert(L == ltVariant || R == ltVariant);
  static constexpr EZaroBaseType kResult = ltVariant;
  static constexpr int32_t kDestSize = 24;
  static constexpr VarOp kVarOp = VariantOpOf(Op);

  static void Run(void* d, const void* l, const void* r) {
    const VariantOperand<L> a(l);
    const VariantOperand<R> b(r);
    ScopedVariant result;
    VarBinaryOp(result.get(), a.get(), b.get(), kVarOp);
    StoreVariantResult(d, result);
  }
};

// An operand of the real power: a Variant by the run-time's conversion to
// Extended, any other numeric type as the power procedures take it.
template <EZaroBaseType T>
inline Extended RealPowerOperand(const void* p) {
  if constexpr (T == ltVariant) return VarToExtended(p);
  else return PowerOperand<T>(p);
}

template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct VariantPower {
  static_assert(L == ltVariant || R == ltVariant);
  static constexpr EZaroBaseType kResult = ltVariant;
  static constexpr int32_t kDestSize = 24;

  static void Run(void* d, const void* l, const void* r) {
    const Extended x = RealPowerOperand<L>(l);
    const Extended y = RealPowerOperand<R>(r);
    ScopedVariant result;
    VarFromExtended(result.get(), RealPower(x, y));
    StoreVariantResult(d, result);
  }
};

// Unary minus and not of a Variant.
template <EOperator Op, EZaroBaseType T>
struct VariantUnary {
  static_assert(T == ltVariant);
  static constexpr EZaroBaseType kResult = ltVariant;
  static constexpr int32_t kDestSize = 24;

  static void Run(void* d, const void* l, const void*) {
    ScopedVariant result;
    if constexpr (Op == op_UnaryMinus) VarNeg(result.get(), l);
    else VarNot(result.get(), l);
    StoreVariantResult(d, result);
  }
};

// Dest := Left, where Left is a Variant and Dest an integer, real, boolean or
// char: the run-time's conversion of a Variant to the destination's type.
template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct AssignFromVariant {
  static_assert(R == ltVariant);
  static constexpr EZaroBaseType kResult = L;
  static constexpr int32_t kDestSize = ZaroTypeSize[L];

  static void Run(void* d, const void* l, const void*) {
    if constexpr (L == ltUInt8) Store<uint8_t>(d, VarToUInt8(l));
    else if constexpr (L == ltInt8) Store<int8_t>(d, VarToInt8(l));
    else if constexpr (L == ltUInt16) Store<uint16_t>(d, VarToUInt16(l));
    else if constexpr (L == ltInt16) Store<int16_t>(d, VarToInt16(l));
    else if constexpr (L == ltUInt32) Store<uint32_t>(d, VarToUInt32(l));
    else if constexpr (L == ltInt32) Store<int32_t>(d, VarToInt32(l));
    else if constexpr (L == ltUInt64) Store<uint64_t>(d, VarToUInt64(l));
    else if constexpr (L == ltInt64) Store<int64_t>(d, VarToInt64(l));
    else if constexpr (L == ltSingle) Store<Single>(d, VarToSingle(l));
    else if constexpr (L == ltDouble) Store<Double>(d, VarToDouble(l));
    else if constexpr (L == ltCurrency) Store<int64_t>(d, VarToCurrency(l).count);
    else if constexpr (L == ltExtended) StoreExtended(d, VarToExtended(l));
    else if constexpr (IsBooleanType(L)) StoreTruth<L>(d, VarToBool(l));
    else if constexpr (L == ltAnsiChar) Store<char>(d, VarToAnsiChar(l));
    else {
      static_assert(L == ltWideChar);
      Store<char16_t>(d, VarToWideChar(l));
    }
  }
};

// Variant := Left: the run-time's conversion of Left's type, straight into
// Dest; a Variant source is copied.  No temporary is needed: every VarFrom*
// conversion reads Left and makes its new value completely (the only step
// that may fail) before it replaces Dest's content.
template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct AssignToVariant {
  static_assert(L == ltVariant);
  static constexpr EZaroBaseType kResult = ltVariant;
  static constexpr int32_t kDestSize = 24;

  static void Run(void* d, const void* l, const void*) {
    if constexpr (R == ltVariant) VarCopy(d, l);
    else VarFromOperand<R>(d, l);
  }
};

}  // namespace vantrel::eval
