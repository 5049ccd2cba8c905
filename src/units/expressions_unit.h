// The unit expressions (REGISTER_TREGEXPR): the regular-expression class.
#pragma once

#include "units/class_binding.h"

namespace vantrel {

TUnitRows TRegExprDeclarations();
// Everything REGISTER_TREGEXPR declares, in order: the class, then the
// formula calculator's three Calculator functions.
TUnitRows ExpressionsUnitRows();
void REGISTER_TREGEXPR(TZaroCompiler& C);

}  // namespace vantrel
