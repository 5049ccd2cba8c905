// The tree tests' compiler: the type tests' compiler with stand-ins for
// the base types the type system does not load yet (the booleans and the
// string kinds), so that conditions and string literals have a type.
#pragma once

#include <typeinfo>

#include "../types/types_test_util.h"
#include "engine/types/ordinal_types.h"

namespace vantrel::test {

class TreeCompiler : public TestCompiler {
 public:
  TreeCompiler() { FillBaseTypes(); }

  // The string kinds are the type system's own (not stand-ins).
  bool HasStringTypes() const { return typeid(*BaseTypes[ltAnsiString]) != typeid(TZaroType); }

  void FillBaseTypes() {
    if (BaseTypes[ltBoolean] == nullptr) BaseTypes[ltBoolean] = new TZaroType_Boolean(this, "Boolean", nullptr);
    if (BaseTypes[ltLongBool] == nullptr) BaseTypes[ltLongBool] = new TZaroType_LongBool(this, "LongBool", nullptr);
    const EZaroBaseType strings[] = {ltShortString, ltAnsiString, ltWideString, ltUnicodeString};
    for (EZaroBaseType b : strings)
      if (BaseTypes[b] == nullptr) BaseTypes[b] = new TZaroType(b, this, ZaroTypeToString(b), nullptr);
  }
};

}  // namespace vantrel::test
