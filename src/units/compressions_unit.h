// The script unit "compressions" (alias "compression", REGISTER_COMPRESSION): the
// compressors of the utility library, one procedure each way.
#pragma once

#include <span>

#include "units/unit_decl.h"

namespace vantrel {

std::span<const TUnitRow> CompressionsUnitRows();  // 10 procedures
void REGISTER_COMPRESSION(TZaroCompiler& C);

}  // namespace vantrel
