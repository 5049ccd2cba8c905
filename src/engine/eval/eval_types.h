// Type and operator codes of the operator procedures, and the raw-memory
// access every procedure uses.
//
// A procedure is named ZRE<left code>_<operator code>_<right code>
// (ZREINT32_ADD_INT32); the codes below map each part of a name to the base
// type or operator of its cell, so the generating macros paste names and
// derive cells from the same tokens.
//
// Operands lie unaligned in frames and records: every access is a fixed-size
// memcpy.  Extended values occupy 10 bytes in script memory and are moved
// with the run-time's LoadExtended/StoreExtended.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/base/types.h"
#include "rtl/extended.h"
#include "rtl/sanitizer_build.h"

namespace vantrel::eval {

static_assert(LDBL_MANT_DIG == 64, "Extended needs the x87 80-bit format");
static_assert(FLT_EVAL_METHOD == 0, "Single and Double must round in their own precision");
static_assert(kExtendedSize == 10);

// ---------------------------------------------------------------------------
// Type codes of procedure names.  TMETHOD is the method-of-object value,
// which has no base type: its cells are [op, ltUnknown, ltPointer].

inline constexpr EZaroBaseType kLt_UINT8 = ltUInt8;
inline constexpr EZaroBaseType kLt_INT8 = ltInt8;
inline constexpr EZaroBaseType kLt_UINT16 = ltUInt16;
inline constexpr EZaroBaseType kLt_INT16 = ltInt16;
inline constexpr EZaroBaseType kLt_UINT32 = ltUInt32;
inline constexpr EZaroBaseType kLt_INT32 = ltInt32;
inline constexpr EZaroBaseType kLt_UINT64 = ltUInt64;
inline constexpr EZaroBaseType kLt_INT64 = ltInt64;
inline constexpr EZaroBaseType kLt_CURRENCY = ltCurrency;
inline constexpr EZaroBaseType kLt_SINGLE = ltSingle;
inline constexpr EZaroBaseType kLt_DOUBLE = ltDouble;
inline constexpr EZaroBaseType kLt_EXTENDED = ltExtended;
inline constexpr EZaroBaseType kLt_EBOOL = ltBoolean;
inline constexpr EZaroBaseType kLt_BBOOL = ltByteBool;
inline constexpr EZaroBaseType kLt_WBOOL = ltWordBool;
inline constexpr EZaroBaseType kLt_LBOOL = ltLongBool;
inline constexpr EZaroBaseType kLt_ACHAR = ltAnsiChar;
inline constexpr EZaroBaseType kLt_WCHAR = ltWideChar;
inline constexpr EZaroBaseType kLt_SSTRING = ltShortString;
inline constexpr EZaroBaseType kLt_ASTRING = ltAnsiString;
inline constexpr EZaroBaseType kLt_WSTRING = ltWideString;
inline constexpr EZaroBaseType kLt_USTRING = ltUnicodeString;
inline constexpr EZaroBaseType kLt_VARIANT = ltVariant;
inline constexpr EZaroBaseType kLt_SENUM = ltSmallEnum;
inline constexpr EZaroBaseType kLt_LENUM = ltLargeEnum;
inline constexpr EZaroBaseType kLt_SSET = ltSmallSet;
inline constexpr EZaroBaseType kLt_LSET = ltLargeSet;
inline constexpr EZaroBaseType kLt_POINTER = ltPointer;
inline constexpr EZaroBaseType kLt_DYNARRAY = ltDynArray;
inline constexpr EZaroBaseType kLt_SMETHOD = ltScriptMethod;
inline constexpr EZaroBaseType kLt_TMETHOD = ltUnknown;
// The right code of ZRESSTRING_ASGN_SSTRING_UINT8, the ShortString assignment
// with a maximum length: its cell is [op_Assign, ltShortString, ltUInt8].
inline constexpr EZaroBaseType kLt_SSTRING_UINT8 = ltUInt8;

// Operator codes of procedure names (two spellings for <>, <= and >=).
inline constexpr EOperator kOp_EQ = op_cmp_Equal;
inline constexpr EOperator kOp_NEQ = op_cmp_NotEqual;
inline constexpr EOperator kOp_NE = op_cmp_NotEqual;
inline constexpr EOperator kOp_LT = op_cmp_LessThan;
inline constexpr EOperator kOp_GT = op_cmp_GreaterThan;
inline constexpr EOperator kOp_LTEQ = op_cmp_LessThanOrEqual;
inline constexpr EOperator kOp_LTE = op_cmp_LessThanOrEqual;
inline constexpr EOperator kOp_GTEQ = op_cmp_GreaterThanOrEqual;
inline constexpr EOperator kOp_GTE = op_cmp_GreaterThanOrEqual;
inline constexpr EOperator kOp_ADD = op_Plus;
inline constexpr EOperator kOp_SUB = op_Minus;
inline constexpr EOperator kOp_MUL = op_Multiply;
inline constexpr EOperator kOp_DIV = op_Divide;
inline constexpr EOperator kOp_IDIV = op_DIV;
inline constexpr EOperator kOp_MOD = op_MOD;
inline constexpr EOperator kOp_POW = op_Power;
inline constexpr EOperator kOp_SHL = op_SHL;
inline constexpr EOperator kOp_SHR = op_SHR;
inline constexpr EOperator kOp_AND = op_AND;
inline constexpr EOperator kOp_OR = op_OR;
inline constexpr EOperator kOp_XOR = op_XOR;
inline constexpr EOperator kOp_NOT = op_NOT;
inline constexpr EOperator kOp_UMIN = op_UnaryMinus;
inline constexpr EOperator kOp_ASGN = op_Assign;
inline constexpr EOperator kOp_IN = op_IN;
inline constexpr EOperator kOp_DOT = op_Dot;
inline constexpr EOperator kOp_IDX = op_Index;

// The right index of the cells of procedures named with one type code:
// unary operators sit under ltUnknown, the two method-of-object builders
// (ZRETMETHOD_DOT, ZRETMETHOD_IDX) under ltPointer.
inline constexpr EZaroBaseType kUnaryRight_NOT = ltUnknown;
inline constexpr EZaroBaseType kUnaryRight_UMIN = ltUnknown;
inline constexpr EZaroBaseType kUnaryRight_DOT = ltPointer;
inline constexpr EZaroBaseType kUnaryRight_IDX = ltPointer;

// ---------------------------------------------------------------------------
// Type groups.

constexpr bool IsIntegerType(EZaroBaseType t) { return t >= ltUInt8 && t <= ltInt64; }
// Signed integers have even ordinals (ltInt8 2 ... ltInt64 8).
constexpr bool IsSignedInteger(EZaroBaseType t) { return IsIntegerType(t) && (static_cast<int>(t) % 2) == 0; }
constexpr bool IsUnsignedInteger(EZaroBaseType t) { return IsIntegerType(t) && !IsSignedInteger(t); }
constexpr bool IsFloatType(EZaroBaseType t) { return t == ltSingle || t == ltDouble || t == ltExtended; }
constexpr bool IsRealType(EZaroBaseType t) { return t == ltCurrency || IsFloatType(t); }
constexpr bool IsNumericType(EZaroBaseType t) { return IsIntegerType(t) || IsRealType(t); }
constexpr bool IsBooleanType(EZaroBaseType t) { return t >= ltBoolean && t <= ltLongBool; }
// ByteBool, WordBool, LongBool: True is any non-zero value (-1 as made).
constexpr bool IsWideBooleanType(EZaroBaseType t) { return t > ltBoolean && t <= ltLongBool; }
constexpr bool IsCharType(EZaroBaseType t) { return t == ltAnsiChar || t == ltWideChar; }
constexpr bool IsStringType(EZaroBaseType t) { return t >= ltShortString && t <= ltUnicodeString; }
constexpr bool IsTextType(EZaroBaseType t) { return IsCharType(t) || IsStringType(t); }
constexpr bool IsSetType(EZaroBaseType t) { return t == ltSmallSet || t == ltLargeSet; }
// Width in bits of an integer type (8, 16, 32, 64).
constexpr int IntegerBits(EZaroBaseType t) { return 8 << ((static_cast<int>(t) - 1) / 2); }

// ---------------------------------------------------------------------------
// Raw access.  A script's nil or wild pointer reaches these as it is: the
// access faults and the machine's fault guard raises "Access violation" at
// the instruction (the undefined-behaviour checker is told not to report
// the null address first).

template <typename T>
VANTREL_SCRIPT_ADDRESS inline T Load(const void* p) {
  static_assert(std::is_trivially_copyable_v<T>);
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
VANTREL_SCRIPT_ADDRESS inline void Store(void* p, T v) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(p, &v, sizeof v);
}

// The C++ type that holds a value of an integer, boolean or char base type
// (the Currency count is an int64_t).
template <EZaroBaseType T>
struct IntRep;
template <> struct IntRep<ltUInt8> { using type = uint8_t; };
template <> struct IntRep<ltInt8> { using type = int8_t; };
template <> struct IntRep<ltUInt16> { using type = uint16_t; };
template <> struct IntRep<ltInt16> { using type = int16_t; };
template <> struct IntRep<ltUInt32> { using type = uint32_t; };
template <> struct IntRep<ltInt32> { using type = int32_t; };
template <> struct IntRep<ltUInt64> { using type = uint64_t; };
template <> struct IntRep<ltInt64> { using type = int64_t; };
template <> struct IntRep<ltCurrency> { using type = int64_t; };
template <> struct IntRep<ltBoolean> { using type = uint8_t; };
template <> struct IntRep<ltByteBool> { using type = uint8_t; };
template <> struct IntRep<ltWordBool> { using type = uint16_t; };
template <> struct IntRep<ltLongBool> { using type = uint32_t; };
template <> struct IntRep<ltAnsiChar> { using type = uint8_t; };
template <> struct IntRep<ltWideChar> { using type = uint16_t; };
template <> struct IntRep<ltSmallEnum> { using type = uint32_t; };
template <> struct IntRep<ltLargeEnum> { using type = uint32_t; };
template <EZaroBaseType T>
using IntRepT = typename IntRep<T>::type;

// An integer operand extended to 64 bits by its own signedness, as the
// unsigned bit pattern (cast to int64_t for the signed value).
template <EZaroBaseType T>
inline uint64_t LoadExtendedInt(const void* p) {
  using R = IntRepT<T>;
  if constexpr (std::is_signed_v<R>)
    return static_cast<uint64_t>(static_cast<int64_t>(Load<R>(p)));
  else
    return static_cast<uint64_t>(Load<R>(p));
}

// Writes the low bytes of V at the width of integer type T.
template <EZaroBaseType T>
inline void StoreInt(void* p, uint64_t v) {
  using R = IntRepT<T>;
  Store<R>(p, static_cast<R>(v));
}

// EvalBool results: -1 true, 0 false, always 4 bytes.
inline void StoreEvalBool(void* p, bool v) { Store<EvalBool>(p, v ? -1 : 0); }

// Booleans: every kind reads any nonzero value of its own width as true and
// stores its own true value (Boolean 1, ByteBool $FF, WordBool $FFFF,
// LongBool $FFFFFFFF).
template <EZaroBaseType T>
inline bool LoadTruth(const void* p) {
  return Load<IntRepT<T>>(p) != 0;
}
template <EZaroBaseType T>
inline void StoreTruth(void* p, bool v) {
  using R = IntRepT<T>;
  constexpr R kTrue = T == ltBoolean ? R(1) : static_cast<R>(~R(0));
  Store<R>(p, v ? kTrue : R(0));
}

// The relation of a comparison operator applied to two values of one type.
template <EOperator Op, typename T>
constexpr bool Relation(T a, T b) {
  if constexpr (Op == op_cmp_Equal) return a == b;
  else if constexpr (Op == op_cmp_NotEqual) return a != b;
  else if constexpr (Op == op_cmp_LessThan) return a < b;
  else if constexpr (Op == op_cmp_GreaterThan) return a > b;
  else if constexpr (Op == op_cmp_LessThanOrEqual) return a <= b;
  else {
    static_assert(Op == op_cmp_GreaterThanOrEqual);
    return a >= b;
  }
}

}  // namespace vantrel::eval
