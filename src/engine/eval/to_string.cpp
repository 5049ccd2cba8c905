// The to-string routines of the base types.
#include "engine/eval/to_string.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/eval/eval_types.h"
#include "rtl/convert.h"
#include "rtl/currency.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"
#include "rtl/variant.h"

namespace vantrel {
namespace {

using eval::Load;

// Turns a base-type value into its text for the evaluator. Each routine reads the value at the
// address in Params[0] and writes the text into the string slot at Result. Numbers and truth
// values are formatted first and stored through SetText, while chars, strings and Variants mostly
// go straight to a run-time conversion. The table at the end pairs the routines with their base
// types, and ToStringRoutines hands it out.
void SetText(void* Result, std::string_view text) { AStrSetText(Result, text); }

// T sets how many bytes are tested, and a nonzero value of that width gives "True": a 16-bit
// 0x0100 is true although its low byte is 0.
template <typename T>
void TruthText(PParamArray Params, void* Result) {
  SetText(Result, Load<T>(Params[0]) != 0 ? "True" : "False");
}

}  // namespace

template <typename T>
void IntegerToText(PParamArray Params, void* Result) {
  // The longest results, -9223372036854775808 and 18446744073709551615, take 20 characters each,
  // so 24 are enough.
  char buf[24];
  const T v = Load<T>(Params[0]);
  // The signedness of T picks the widening: the byte 0xFF gives "-1" as int8_t and "255" as
  // uint8_t.
  char* end = std::is_signed_v<T> ? Int64ToChars(buf, static_cast<int64_t>(v))
                                  : UInt64ToChars(buf, static_cast<uint64_t>(v));
  SetText(Result, std::string_view(buf, static_cast<std::size_t>(end - buf)));
}
// The template's body is visible only here and the header declares these instances extern, so the
// two lists must match or callers fail to link.
template void IntegerToText<uint8_t>(PParamArray, void*);
template void IntegerToText<int8_t>(PParamArray, void*);
template void IntegerToText<uint16_t>(PParamArray, void*);
template void IntegerToText<int16_t>(PParamArray, void*);
template void IntegerToText<uint32_t>(PParamArray, void*);
template void IntegerToText<int32_t>(PParamArray, void*);
template void IntegerToText<uint64_t>(PParamArray, void*);
template void IntegerToText<int64_t>(PParamArray, void*);

void _ZaroToString_UInt8(PParamArray Params, void* Result) { IntegerToText<uint8_t>(Params, Result); }
void _ZaroToString_Int8(PParamArray Params, void* Result) { IntegerToText<int8_t>(Params, Result); }
void _ZaroToString_UInt16(PParamArray Params, void* Result) { IntegerToText<uint16_t>(Params, Result); }
void _ZaroToString_Int16(PParamArray Params, void* Result) { IntegerToText<int16_t>(Params, Result); }
void _ZaroToString_UInt32(PParamArray Params, void* Result) { IntegerToText<uint32_t>(Params, Result); }
void _ZaroToString_Int32(PParamArray Params, void* Result) { IntegerToText<int32_t>(Params, Result); }
void _ZaroToString_UInt64(PParamArray Params, void* Result) { IntegerToText<uint64_t>(Params, Result); }
void _ZaroToString_Int64(PParamArray Params, void* Result) { IntegerToText<int64_t>(Params, Result); }

void _ZaroToString_Currency(PParamArray Params, void* Result) {
  // The stored 64-bit integer is wrapped as the Currency's raw count, without scaling.
  SetText(Result, CurrToStr(Currency{Load<int64_t>(Params[0])}));
}
void _ZaroToString_Single(PParamArray Params, void* Result) { SetText(Result, FloatToStr(Load<float>(Params[0]))); }
void _ZaroToString_Double(PParamArray Params, void* Result) { SetText(Result, FloatToStr(Load<double>(Params[0]))); }
void _ZaroToString_Extended(PParamArray Params, void* Result) { SetText(Result, FloatToStr(LoadExtended(Params[0]))); }

void _ZaroToString_Boolean(PParamArray Params, void* Result) { TruthText<uint8_t>(Params, Result); }
void _ZaroToString_ByteBool(PParamArray Params, void* Result) { TruthText<uint8_t>(Params, Result); }
void _ZaroToString_WordBool(PParamArray Params, void* Result) { TruthText<uint16_t>(Params, Result); }
void _ZaroToString_LongBool(PParamArray Params, void* Result) { TruthText<uint32_t>(Params, Result); }

void _ZaroToString_AnsiChar(PParamArray Params, void* Result) { AStrFromChar(Result, Load<char>(Params[0])); }
void _ZaroToString_WideChar(PParamArray Params, void* Result) {
  const char16_t c = Load<char16_t>(Params[0]);
  AStrFromUtf16(Result, std::u16string_view(&c, 1));
}

void _ZaroToString_ShortString(PParamArray Params, void* Result) {
  const auto* s = static_cast<const char*>(Params[0]);
  // Byte 0 holds the length and the text follows it. Without the cast to uint8_t, a length of 200
  // would turn negative where char is signed, then into a huge size.
  SetText(Result, std::string_view(s + 1, static_cast<uint8_t>(s[0])));
}
void _ZaroToString_AnsiString(PParamArray Params, void* Result) { StrSlotAssign(Result, Params[0]); }
void _ZaroToString_WideString(PParamArray Params, void* Result) { AStrFromUStr(Result, Params[0]); }
void _ZaroToString_UnicodeString(PParamArray Params, void* Result) { AStrFromUStr(Result, Params[0]); }

// The variant's text; when the conversion fails, the name of its type.
void _ZaroToString_Variant(PParamArray Params, void* Result) {
  try {
    VarToAStr(Result, Params[0]);
  } catch (const Exception&) {
    SetText(Result, VarTypeName(VarType(Params[0])));
  }
}

void _ZaroToString_Pointer(PParamArray Params, void* Result) {
  SetText(Result, PointerToString(static_cast<const void* const*>(Params[0])));
}

void _ZaroToString_Unknown(PParamArray, void* Result) { SetText(Result, "*UNKNOWN*"); }

namespace {
constexpr TToStringEntry kRoutines[] = {
#define ZR_TOSTRING_ENTRY(NAME, TYPE) {TYPE, &_ZaroToString_##NAME, "_ZaroToString_" #NAME},
    ZR_TOSTRING_ROUTINES(ZR_TOSTRING_ENTRY)
#undef ZR_TOSTRING_ENTRY
};
// Changing the routine list breaks the build until this count agrees; the order of the entries is
// not checked.
static_assert(std::size(kRoutines) == 24);
}  // namespace

// The span refers to a constant static array, so it stays valid and callers free nothing.
std::span<const TToStringEntry> ToStringRoutines() { return kRoutines; }

}  // namespace vantrel
