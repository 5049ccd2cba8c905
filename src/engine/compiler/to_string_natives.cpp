/*
 * Turns floats into text with a caller-given precision and number of decimals, and tabulates the
 * to-string routines by script heading and native procedure. Both float natives share one helper
 * and differ only in the format they pass.
 */
#include "engine/compiler/to_string_natives.h"

#include <cstdint>
#include <cstring>

#include "engine/base/native_args.h"
#include "engine/eval/to_string.h"
#include "rtl/extended.h"
#include "rtl/float_format.h"
#include "rtl/strings.h"

namespace vantrel {
namespace {

// Slots 0, 1 and 2 hold the value, the precision and the decimals, in the order f, L, R of the
// headings below; a change to either side must be matched in the other.
void FloatText(PParamArray Params, void* Result, TFloatFormat Format) {
  native::PutStr(Result, FloatToStrF(native::ArgExtended(Params, 0), Format, native::Arg<int32_t>(Params, 1),
                                     native::Arg<int32_t>(Params, 2)));
}

}  // namespace

void _ZaroToString_Extended2(PParamArray Params, void* Result) { FloatText(Params, Result, ffFixed); }
void _ZaroToString_Extended3(PParamArray Params, void* Result) { FloatText(Params, Result, ffNumber); }

namespace {
constexpr TNativeRow kToStringRows[] = {
    {"IntToStr(i:Int64):string;overload", nullptr, &_ZaroToString_Int64},
    {"IntToStr(i:UInt64):string;overload", nullptr, &_ZaroToString_UInt64},
    {"FloatToStr(f:Extended):string;overload", nullptr, &_ZaroToString_Extended},
    {"FloatToStr(f:Extended;L,R:Longint=0):string;overload", nullptr, &_ZaroToString_Extended2},
    {"FloatToCommaStr(f:Extended;L,R:Longint=0):string;overload", nullptr, &_ZaroToString_Extended3},
    {"CurrToStr(Value:Currency):string", nullptr, &_ZaroToString_Currency},
};
}  // namespace

// The span views a constant array of static lifetime, so it stays valid after the return.
std::span<const TNativeRow> ToStringNativeRows() { return kToStringRows; }

}  // namespace vantrel
