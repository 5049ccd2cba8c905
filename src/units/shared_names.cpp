#include "units/shared_names.h"

#include <string>

#include "engine/compiler/compiler.h"

namespace vantrel {

bool DeclareConstUnlessPresent(TZaroCompiler& C, std::string_view Name, int32_t Value) {
  if (C.GetDeclarationNoWith(Name, nullptr, false) != nullptr) return false;
  C.AddGlobalVar(Value, std::string(Name))->SetConstant(true);
  return true;
}

bool DeclareConstUnlessPresent(TZaroCompiler& C, std::string_view Name, std::string_view Text) {
  if (C.GetDeclarationNoWith(Name, nullptr, false) != nullptr) return false;
  C.AddGlobalVarAnsiString(Text, std::string(Name))->SetConstant(true);
  return true;
}

}  // namespace vantrel
