// The to-string natives beyond the 24 of the to-string table (those live in
// engine/eval/to_string.h, with _ZaroToString_Unknown): float texts with a
// precision and a number of decimals, and the system library's rows of the
// to-string family.
#pragma once

#include <span>

#include "engine/base/types.h"
#include "engine/compiler/intrinsic_natives.h"

namespace vantrel {

// "FloatToStr(f:Extended;L,R:Longint=0):string;overload": f in the fixed
// format with L as precision and R decimals ("3.14" for 3.14159, 10, 2).
void _ZaroToString_Extended2(PParamArray Params, void* Result);
// "FloatToCommaStr(f:Extended;L,R:Longint=0):string;overload": the number
// format, the fixed format with "," between thousands ("1,234,567.5").
void _ZaroToString_Extended3(PParamArray Params, void* Result);

// The six system library rows of the to-string routines: IntToStr of Int64
// and UInt64, the two FloatToStr forms, FloatToCommaStr and CurrToStr.
std::span<const TNativeRow> ToStringNativeRows();

}  // namespace vantrel
