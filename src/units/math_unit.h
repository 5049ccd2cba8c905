// The script unit "math" (REGISTER_MATH).
#pragma once

#include <vector>

#include "units/unit_decl.h"

namespace vantrel {

// The unit's rows in registration order: 103 constants, RandSeed, 128 routines.
std::vector<TUnitRow> MathUnitRows();
void REGISTER_MATH(TZaroCompiler& C);

}  // namespace vantrel
