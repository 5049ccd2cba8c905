// The script unit "variants" (REGISTER_VARIANTS).
#pragma once

#include <span>

#include "units/unit_decl.h"

namespace vantrel {

// The 27 constants in registration order.
std::span<const TUnitRow> VariantsConstantRows();
// The 41 routines with their full headers ("function ..." / "procedure ...").
std::span<const TUnitRow> VariantsRoutineRows();
// Everything REGISTER_VARIANTS declares, in order (routine headers without
// their keyword).
const TUnitRows& VariantsUnitRows();
void REGISTER_VARIANTS(TZaroCompiler& C);

}  // namespace vantrel
