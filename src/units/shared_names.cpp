/*
 * Looks the name up before declaring the constant, so a second unit offering it changes nothing;
 * the type of the value selects an integer or string constant.
 */
#include "units/shared_names.h"

#include <string>

#include "engine/compiler/unit_declarations.h"

namespace vantrel {

bool DeclareConstUnlessPresent(TZaroCompiler& C, std::string_view Name, int32_t Value) {
  if (IsDeclared(C, Name)) return false;
  DeclareConstant(C, std::string(Name), Value);
  return true;
}

bool DeclareConstUnlessPresent(TZaroCompiler& C, std::string_view Name, std::string_view Text) {
  if (IsDeclared(C, Name)) return false;
  DeclareStringConstant(C, std::string(Name), Text);
  return true;
}

}  // namespace vantrel
