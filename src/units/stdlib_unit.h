// The script unit "stdlib" (REGISTER_STDLIB): the C-style number and memory
// routines.
#pragma once

#include <span>

#include "units/unit_decl.h"

namespace vantrel {

std::span<const TUnitRow> StdlibUnitRows();  // 8 routines
void REGISTER_STDLIB(TZaroCompiler& C);

}  // namespace vantrel
