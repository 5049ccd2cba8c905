// Helpers shared by the intrinsic nodes' sources.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/tree/tree_invoke.h"

namespace vantrel::intrinsics {

bool IsStringKind(EZaroBaseType B);
inline bool IsIntegerKind(EZaroBaseType B) { return B >= ltUInt8 && B <= ltInt64; }
// Takes every argument out of N (none freed), in order.
std::vector<TZaroTree_ExprBase*> TakeAll(TZaroTree_Invoke* N);
// Appends A to N's arguments and empties A.
void PutAll(TZaroTree_Invoke* N, std::vector<TZaroTree_ExprBase*>& A);
// N has exactly one argument, and it is not empty.
bool OneArg(TZaroTree_Invoke* N);
// Raises "Wrong number of parameters found, expected 1" at N unless OneArg.
void CheckOneArg(TZaroTree_Invoke* N);
// A call of "ToString" with AArg as its only argument.
TZaroTree_ExprBase* WrapToString(TZaroTree_ExprBase* AArg, const TZaroTree_Base* ASource);

// The integer value of an integer constant.
inline int64_t ReadInt64(const TZaroGlobalVar* V) {
  const void* p = V->Ptr();
  switch (V->VarType->BaseType()) {
    case ltUInt8: return *static_cast<const uint8_t*>(p);
    case ltInt8: return *static_cast<const int8_t*>(p);
    case ltUInt16: return *static_cast<const uint16_t*>(p);
    case ltInt16: return *static_cast<const int16_t*>(p);
    case ltUInt32: return *static_cast<const uint32_t*>(p);
    case ltInt32: return *static_cast<const int32_t*>(p);
    default: {
      int64_t r;
      std::memcpy(&r, p, 8);
      return r;
    }
  }
}

}  // namespace vantrel::intrinsics
