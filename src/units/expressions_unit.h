// The unit expressions (REGISTER_TREGEXPR): the regular-expression class.
#pragma once

#include "units/class_binding.h"

namespace vantrel {

TClassDeclarations TRegExprDeclarations();
void REGISTER_TREGEXPR(TZaroCompiler& C);

}  // namespace vantrel
