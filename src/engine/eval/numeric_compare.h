// The comparisons between any two of the thirteen numeric types (the eight
// integers, Single, Double, Currency, Extended and Variant): one class
// template, whose representation of each pair comes from the key table below.
//
//   E    exact comparison of the two integer values
//   U64  both operands sign-extended to 64 bits and read as unsigned
//   S64  both operands read as signed 64-bit integers
//   F32  in the Single format: an integer rounded once to a Single, a float
//        widened exactly
//   F64  in the Double format, likewise
//   X80  in the Extended format (exact for every integer)
//   C    integer x 10000, or a Currency's count, compared exactly
//   C32, C64, C80  the float x 10000 rounded in its own format ("Floating
//        point overflow" when a finite float gives an infinite product),
//        then compared exactly with the Currency's count
//   V    the run-time's Variant relation, the other operand converted into a
//        temporary Variant by its own type
//
// A NaN on either side of a float cell raises "Invalid floating point
// operation" for all six operators (= and <> included).  Every cell without
// a Variant calls nothing and allocates nothing.  Both operands are read,
// and for a Variant cell compared, before the 4-byte EvalBool is written.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/eval/eval_types.h"
#include "engine/eval/eval_variant.h"
#include "rtl/currency.h"
#include "rtl/extended.h"
#include "rtl/fpcheck.h"

namespace vantrel::eval {

enum class CmpKey : uint8_t { E, U64, S64, F32, F64, X80, C, C32, C64, C80, V };

// Rows are the left operand, columns the right, both in the order UInt8,
// Int8, UInt16, Int16, UInt32, Int32, UInt64, Int64, Single, Double,
// Currency, Extended, Variant.
namespace cmpkey {
using enum CmpKey;
inline constexpr CmpKey kTable[13][13] = {
    {E, E, E, E, E, E, E, E, F32, F64, C, X80, V},                          // UInt8
    {E, E, E, E, E, E, U64, E, F32, F64, C, X80, V},                        // Int8
    {E, E, E, E, E, E, E, E, F32, F64, C, X80, V},                          // UInt16
    {E, E, E, E, E, E, U64, E, F32, F64, C, X80, V},                        // Int16
    {E, E, E, E, E, E, E, E, F32, F64, C, X80, V},                          // UInt32
    {E, E, E, E, E, E, U64, E, F32, F64, C, X80, V},                        // Int32
    {E, U64, E, U64, E, U64, E, S64, F32, F64, C, X80, V},                  // UInt64
    {E, E, E, E, E, E, S64, E, F32, F64, C, X80, V},                        // Int64
    {F32, F32, F32, F32, F32, F32, F32, F32, F32, F64, C32, X80, V},        // Single
    {F64, F64, F64, F64, F64, F64, F64, F64, F64, F64, C64, X80, V},        // Double
    {C, C, C, C, C, C, C, C, C32, C64, C, C80, V},                          // Currency
    {X80, X80, X80, X80, X80, X80, X80, X80, X80, X80, C80, X80, V},        // Extended
    {V, V, V, V, V, V, V, V, V, V, V, V, V},                                // Variant
};
}  // namespace cmpkey

// The row or column of a numeric type in the key table.
constexpr int CompareKeyIndex(EZaroBaseType t) {
  switch (t) {
    case ltSingle: return 8;
    case ltDouble: return 9;
    case ltCurrency: return 10;
    case ltExtended: return 11;
    case ltVariant: return 12;
    default: return static_cast<int>(t) - static_cast<int>(ltUInt8);
  }
}
constexpr CmpKey CompareKey(EZaroBaseType l, EZaroBaseType r) {
  return cmpkey::kTable[CompareKeyIndex(l)][CompareKeyIndex(r)];
}

// ---- Operands in each representation ------------------------------------------

// An integer operand as its C++ type (the value itself).
template <EZaroBaseType T>
inline IntRepT<T> IntValue(const void* p) {
  return Load<IntRepT<T>>(p);
}

// A float cell: the operand rounded once to / widened exactly into D.
template <typename D, EZaroBaseType T>
inline D FloatValue(const void* p) {
  if constexpr (T == ltSingle) return static_cast<D>(Load<Single>(p));
  else if constexpr (T == ltDouble) return static_cast<D>(Load<Double>(p));
  else if constexpr (T == ltExtended) return LoadExtended(p);
  else return static_cast<D>(IntValue<T>(p));  // one correctly rounded conversion
}

// A Currency cell with an integer or a Currency: the value x 10000, exactly.
template <EZaroBaseType T>
inline __int128 CountValue(const void* p) {
  if constexpr (T == ltCurrency) return Load<int64_t>(p);
  else return static_cast<__int128>(IntValue<T>(p)) * 10000;
}

// A Currency cell with a float: a Currency's count, or the float x 10000 in
// the float's own format (checked: a NaN raises EInvalidOp, an overflow
// EOverflow), widened to Extended.
template <EZaroBaseType T>
inline Extended ScaledValue(const void* p) {
  if constexpr (T == ltCurrency) return static_cast<Extended>(Load<int64_t>(p));
  else if constexpr (T == ltSingle) return CurrencyScaledSingle(Load<Single>(p));
  else if constexpr (T == ltDouble) return CurrencyScaledDouble(Load<Double>(p));
  else return CurrencyScaledExtended(LoadExtended(p));
}

// A float comparison: a NaN on either side raises before anything is
// decided.
template <EOperator Op, typename D>
inline bool OrderedRelation(D a, D b) {
  CheckOrdered(a, b);
  return Relation<Op>(a, b);
}

// The type an exact cell compares in: 64 bits hold both operands' ranges
// (the machine's plain compare), except an unsigned 64-bit operand against a
// signed one, which needs 128.
template <EZaroBaseType L, EZaroBaseType R>
struct ExactCompare {
  using LRep = IntRepT<L>;
  using RRep = IntRepT<R>;
  static constexpr bool kUnsigned64 = std::is_same_v<LRep, uint64_t> || std::is_same_v<RRep, uint64_t>;
  static constexpr bool kMixed = kUnsigned64 && (std::is_signed_v<LRep> || std::is_signed_v<RRep>);
  using type = std::conditional_t<kMixed, __int128, std::conditional_t<kUnsigned64, uint64_t, int64_t>>;
};
template <EZaroBaseType L, EZaroBaseType R>
using ExactCompareType = typename ExactCompare<L, R>::type;

template <EOperator Op, EZaroBaseType L, EZaroBaseType R>
struct NumericCompare {
  static constexpr EZaroBaseType kResult = ltLongBool;
  static constexpr int32_t kDestSize = 4;
  static constexpr CmpKey kKey = CompareKey(L, R);

  static bool Evaluate(const void* l, const void* r) {
    if constexpr (kKey == CmpKey::E) {
      return Relation<Op, ExactCompareType<L, R>>(IntValue<L>(l), IntValue<R>(r));
    } else if constexpr (kKey == CmpKey::U64) {
      return Relation<Op>(LoadExtendedInt<L>(l), LoadExtendedInt<R>(r));
    } else if constexpr (kKey == CmpKey::S64) {
      return Relation<Op>(static_cast<int64_t>(LoadExtendedInt<L>(l)), static_cast<int64_t>(LoadExtendedInt<R>(r)));
    } else if constexpr (kKey == CmpKey::F32) {
      return OrderedRelation<Op>(FloatValue<Single, L>(l), FloatValue<Single, R>(r));
    } else if constexpr (kKey == CmpKey::F64) {
      return OrderedRelation<Op>(FloatValue<Double, L>(l), FloatValue<Double, R>(r));
    } else if constexpr (kKey == CmpKey::X80) {
      return OrderedRelation<Op>(FloatValue<Extended, L>(l), FloatValue<Extended, R>(r));
    } else if constexpr (kKey == CmpKey::C) {
      return Relation<Op>(CountValue<L>(l), CountValue<R>(r));
    } else if constexpr (kKey == CmpKey::C32 || kKey == CmpKey::C64 || kKey == CmpKey::C80) {
      // Both sides are checked before either is compared; the product is
      // never a NaN here, an infinite float stays infinite.
      const Extended a = ScaledValue<L>(l);
      const Extended b = ScaledValue<R>(r);
      return Relation<Op>(a, b);
    } else {
      const VariantOperand<L> a(l);
      const VariantOperand<R> b(r);
      return VariantRelation<Op>(a.get(), b.get());
    }
  }

  static void Run(void* d, const void* l, const void* r) { StoreEvalBool(d, Evaluate(l, r)); }
};

}  // namespace vantrel::eval
