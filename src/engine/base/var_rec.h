// Formatting arguments made from Variants, for the script-level formatting
// routines: a Variant's type code decides the argument kind; values that
// need storage of their own (reals, short strings, Currency, 64-bit
// integers) are kept in a container that the argument points into.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "rtl/currency.h"
#include "rtl/extended.h"
#include "rtl/format.h"
#include "rtl/shortstring.h"
#include "rtl/variant.h"

namespace vantrel {

// The owned storage of one argument: a copy of the Variant and one value
// slot.  Not copyable: arguments point into it.
struct TVarRecContainer {
  Variant CVar;
  union {
    Extended CExtended;
    ShortString CShortString;
    Currency CCurrency;
    int64_t CInt64;
    uint64_t CQWord;
  };

  TVarRecContainer() : CShortString{} {}
  ~TVarRecContainer() { VarClear(&CVar); }
  TVarRecContainer(const TVarRecContainer&) = delete;
  TVarRecContainer& operator=(const TVarRecContainer&) = delete;
  // Clears the Variant and zeroes the value slot.
  void Reset();
};

// VarRecs[i] refers to storage inside Containers[i]; the containers are
// sized once and never move (moving the whole list keeps them in place).
struct TVarRecList {
  std::vector<TVarRecContainer> Containers;
  std::vector<TVarRec> VarRecs;
};

// The argument kind for a Variant type code (the array and by-reference
// flags are ignored): 2, 3, 14, 16, 17, 18 -> 0 (vtInteger); 19 and 20 -> 16
// (vtInt64: an unsigned 32-bit value keeps its sign); 4, 5 -> 3; 6 -> 12;
// 8 -> 15; 9 -> 14; 11 -> 1; 21 -> 17; 256 -> 4; any other code -> 13.
int64_t VarTypeToVType(uint16_t V);

// An argument without storage of its own: raises EVariantError "Invalid
// variant cast" for the kinds that need a container (reals, short strings).
// References and addresses point into V.
TVarRec VariantToVarRec(const Variant& V);
// An argument whose storage lies in Container (which gets a copy of V).
TVarRec VariantToVarRec(const Variant& V, TVarRecContainer& Container);
// One argument per Variant; the result owns everything they point to.
TVarRecList VariantArrToConstArr(std::span<const Variant> V);

}  // namespace vantrel
