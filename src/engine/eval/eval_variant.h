// The one way every Variant cell of the grid works: the operand that is not a
// Variant becomes a temporary Variant by the run-time's conversion for its
// own type, the run-time's operation runs on left and right in this order
// (into a second temporary where it makes a value), and only then is the
// result copied into the Variant at Dest, which releases its old content.
// The temporaries are ScopedVariants, so an error on any step leaves Dest as
// it was and releases them.
#pragma once

#include <cstdint>

#include "engine/eval/eval_types.h"
#include "rtl/currency.h"
#include "rtl/extended.h"
#include "rtl/variant.h"

namespace vantrel {

// The run-time's relations of two Variants as the grid calls them, Left
// first and Right second.  Their defaults are VarCmpEQ, VarCmpGT, VarCmpGE,
// VarCmpLT and VarCmpLE; a test may put a recording stand-in in their place
// while no other thread evaluates.  NEQ is the negation of Equal.
struct TVariantRelations {
  bool (*Equal)(const void* Left, const void* Right);
  bool (*Greater)(const void* Left, const void* Right);
  bool (*GreaterOrEqual)(const void* Left, const void* Right);
  bool (*Less)(const void* Left, const void* Right);
  bool (*LessOrEqual)(const void* Left, const void* Right);
};
extern TVariantRelations VariantRelations;

namespace eval {

template <EZaroBaseType>
inline constexpr bool kNoVariantConversion = false;

// DEST := the operand at P by the run-time's conversion for type T.  A
// ByteBool (and a Boolean) passes the 16-bit boolean -1 or 0; WordBool and
// LongBool pass their values; WideString and UnicodeString a UTF-16 string.
template <EZaroBaseType T>
inline void VarFromOperand(void* dest, const void* p) {
  if constexpr (T == ltUInt8) VarFromUInt8(dest, Load<uint8_t>(p));
  else if constexpr (T == ltInt8) VarFromInt8(dest, Load<int8_t>(p));
  else if constexpr (T == ltUInt16) VarFromUInt16(dest, Load<uint16_t>(p));
  else if constexpr (T == ltInt16) VarFromInt16(dest, Load<int16_t>(p));
  else if constexpr (T == ltUInt32) VarFromUInt32(dest, Load<uint32_t>(p));
  else if constexpr (T == ltInt32) VarFromInt32(dest, Load<int32_t>(p));
  else if constexpr (T == ltUInt64) VarFromUInt64(dest, Load<uint64_t>(p));
  else if constexpr (T == ltInt64) VarFromInt64(dest, Load<int64_t>(p));
  else if constexpr (T == ltSingle) VarFromSingle(dest, Load<Single>(p));
  else if constexpr (T == ltDouble) VarFromDouble(dest, Load<Double>(p));
  else if constexpr (T == ltCurrency) VarFromCurrency(dest, Currency{Load<int64_t>(p)});
  else if constexpr (T == ltExtended) VarFromExtended(dest, LoadExtended(p));
  else if constexpr (T == ltBoolean || T == ltByteBool) VarFromWordBool(dest, LoadTruth<T>(p) ? int16_t{-1} : int16_t{0});
  else if constexpr (T == ltWordBool) VarFromWordBool(dest, Load<int16_t>(p));
  else if constexpr (T == ltLongBool) VarFromLongBool(dest, Load<int32_t>(p));
  else if constexpr (T == ltAnsiChar) VarFromAnsiChar(dest, Load<char>(p));
  else if constexpr (T == ltWideChar) VarFromWideChar(dest, Load<char16_t>(p));
  else if constexpr (T == ltShortString) VarFromShortString(dest, p);
  else if constexpr (T == ltAnsiString) VarFromAStr(dest, p);
  else if constexpr (T == ltWideString || T == ltUnicodeString) VarFromUStr(dest, p);
  else static_assert(kNoVariantConversion<T>, "no Variant conversion for this type");
}

// An operand as a Variant address: a Variant operand itself, any other one
// converted into a temporary that lives as long as this object.
template <EZaroBaseType T>
class VariantOperand {
 public:
  explicit VariantOperand(const void* p) { VarFromOperand<T>(tmp_.get(), p); }
  VariantOperand(const VariantOperand&) = delete;
  VariantOperand& operator=(const VariantOperand&) = delete;
  const void* get() const noexcept { return tmp_.get(); }

 private:
  ScopedVariant tmp_;
};

template <>
class VariantOperand<ltVariant> {
 public:
  explicit VariantOperand(const void* p) noexcept : p_(p) {}
  VariantOperand(const VariantOperand&) = delete;
  VariantOperand& operator=(const VariantOperand&) = delete;
  const void* get() const noexcept { return p_; }

 private:
  const void* p_;
};

// The comparison OP of two Variants through the run-time's relations.
template <EOperator Op>
inline bool VariantRelation(const void* l, const void* r) {
  const TVariantRelations& rel = VariantRelations;
  if constexpr (Op == op_cmp_Equal) return rel.Equal(l, r);
  else if constexpr (Op == op_cmp_NotEqual) return !rel.Equal(l, r);
  else if constexpr (Op == op_cmp_GreaterThan) return rel.Greater(l, r);
  else if constexpr (Op == op_cmp_GreaterThanOrEqual) return rel.GreaterOrEqual(l, r);
  else if constexpr (Op == op_cmp_LessThan) return rel.Less(l, r);
  else {
    static_assert(Op == op_cmp_LessThanOrEqual);
    return rel.LessOrEqual(l, r);
  }
}

// Dest := the result, by the run-time's copy (the old content of Dest is
// released once the copy exists).
inline void StoreVariantResult(void* dest, const ScopedVariant& result) { VarCopy(dest, result.get()); }

}  // namespace eval
}  // namespace vantrel
