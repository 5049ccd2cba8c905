// The process class of the unit streams (REGISTER_TPROCESS, the unit's
// last registration).
#pragma once

#include "units/class_binding.h"

namespace vantrel {

TUnitRows TProcessDeclarations();
void REGISTER_TPROCESS(TZaroCompiler& C);

}  // namespace vantrel
