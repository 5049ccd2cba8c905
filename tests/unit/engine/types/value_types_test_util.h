// A bare compiler for the array and string type tests: the base types come
// from LOADBASETYPES; this only adds emission stubs and type ownership.
#pragma once

#include <string>

#include "engine/types/compiler_base.h"
#include "rtl/exceptions.h"
#include "../error_of.h"

namespace vantrel::valuetypestest {

class ValueTypesCompiler : public TZaroCompilerBase {
 public:
  void EmitCode(const std::string&, int32_t&, const TDocPos*) override {}
  TDocPos GetDocPos() const override { return TDocPos{}; }
  using TZaroCompilerBase::EmitCode;
  TZaroType* T(EZaroBaseType B) const { return GetBaseType(B); }
  template <typename X>
  X* Own(X* AType) {
    AddManagedType(AType);
    return AType;
  }
};

// The message of the exception a call raises, "" when it raises none.
using test::MessageOf;

}  // namespace vantrel::valuetypestest
