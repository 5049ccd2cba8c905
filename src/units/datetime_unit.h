// The script unit "datetime" (REGISTER_DATETIME).
#pragma once

#include <span>

#include "units/unit_decl.h"

namespace vantrel {

// The unit's 93 routines in registration order.
std::span<const TUnitRow> DatetimeUnitRows();
void REGISTER_DATETIME(TZaroCompiler& C);

}  // namespace vantrel
