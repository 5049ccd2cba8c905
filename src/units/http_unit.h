// The script unit "http" (REGISTER_QUELLIN): the web request and response
// classes.
#pragma once

#include "units/class_binding.h"

namespace vantrel {

TUnitRows QuellinDeclarations();
void REGISTER_QUELLIN(TZaroCompiler& C);

}  // namespace vantrel
