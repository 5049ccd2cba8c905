// The native to-string routines of the base types: Params[0] is the address
// of the value, Result the address of an AnsiString that receives its text.
// LOADTOSTRARR stores 24 of them in ZAROTOSTRARR; _ZaroToString_Unknown is
// not stored.
#pragma once

#include <cstdint>
#include <span>

#include "engine/base/types.h"

namespace vantrel {

// X(routine suffix, base type)
#define ZR_TOSTRING_ROUTINES(X)         \
  X(UInt8, ltUInt8)                     \
  X(Int8, ltInt8)                       \
  X(UInt16, ltUInt16)                   \
  X(Int16, ltInt16)                     \
  X(UInt32, ltUInt32)                   \
  X(Int32, ltInt32)                     \
  X(UInt64, ltUInt64)                   \
  X(Int64, ltInt64)                     \
  X(Currency, ltCurrency)               \
  X(Single, ltSingle)                   \
  X(Double, ltDouble)                   \
  X(Extended, ltExtended)               \
  X(Boolean, ltBoolean)                 \
  X(ByteBool, ltByteBool)               \
  X(WordBool, ltWordBool)               \
  X(LongBool, ltLongBool)               \
  X(AnsiChar, ltAnsiChar)               \
  X(WideChar, ltWideChar)               \
  X(ShortString, ltShortString)         \
  X(AnsiString, ltAnsiString)           \
  X(WideString, ltWideString)           \
  X(UnicodeString, ltUnicodeString)     \
  X(Variant, ltVariant)                 \
  X(Pointer, ltPointer)

// Result := the decimal text of the integer of type T at Params[0], written
// straight into the string (no intermediate text).
template <typename T>
void IntegerToText(PParamArray Params, void* Result);
extern template void IntegerToText<uint8_t>(PParamArray, void*);
extern template void IntegerToText<int8_t>(PParamArray, void*);
extern template void IntegerToText<uint16_t>(PParamArray, void*);
extern template void IntegerToText<int16_t>(PParamArray, void*);
extern template void IntegerToText<uint32_t>(PParamArray, void*);
extern template void IntegerToText<int32_t>(PParamArray, void*);
extern template void IntegerToText<uint64_t>(PParamArray, void*);
extern template void IntegerToText<int64_t>(PParamArray, void*);

#define ZR_DECLARE_TOSTRING(NAME, TYPE) void _ZaroToString_##NAME(PParamArray Params, void* Result);
ZR_TOSTRING_ROUTINES(ZR_DECLARE_TOSTRING)
#undef ZR_DECLARE_TOSTRING

// "*UNKNOWN*" whatever the argument.
void _ZaroToString_Unknown(PParamArray Params, void* Result);

struct TToStringEntry {
  EZaroBaseType Type;
  TZaroImportedFunc Routine;
  const char* Name;  // "_ZaroToString_UInt8"
};
// The 24 routines of the to-string table, in base-type order.
std::span<const TToStringEntry> ToStringRoutines();

}  // namespace vantrel
