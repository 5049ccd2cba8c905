// Reading arguments and writing results of the system library natives.
// Every argument is read through its address with the width of its declared
// type (memcpy: script storage carries no C++ alignment promise), every
// result written once with the width of the declared result type.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/base/types.h"
#include "rtl/extended.h"
#include "rtl/strings.h"

namespace vantrel::syslib {

template <typename T>
inline T Arg(PParamArray Params, int Index) {
  T v;
  std::memcpy(&v, Params[Index], sizeof v);
  return v;
}
template <typename T>
inline void Put(void* Dest, T v) {
  std::memcpy(Dest, &v, sizeof v);
}
inline Extended ArgExtended(PParamArray Params, int Index) { return LoadExtended(Params[Index]); }
// A string argument as a view; valid while the argument is not written.
inline std::string_view ArgStr(PParamArray Params, int Index) { return AStrView(Params[Index]); }
// "Boolean" is one byte holding 1 or 0; "EvalBool" four bytes, -1 or 0.
inline void PutBoolean(void* Dest, bool v) { Put<uint8_t>(Dest, v ? 1 : 0); }
inline void PutEvalBool(void* Dest, bool v) { Put<int32_t>(Dest, v ? -1 : 0); }
// A string result or var argument.  TEXT may be a view of the slot's own
// characters: AStrSetText makes the new block before it releases the old.
inline void PutStr(void* Slot, std::string_view Text) { AStrSetText(Slot, Text); }

}  // namespace vantrel::syslib
