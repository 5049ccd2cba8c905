// The script unit "sorts" (REGISTER_SORTS).
#pragma once

#include <span>

#include "units/unit_decl.h"

namespace vantrel {

std::span<const TUnitRow> SortsUnitRows();  // 5 procedures
void REGISTER_SORTS(TZaroCompiler& C);

}  // namespace vantrel
