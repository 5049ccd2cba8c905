// The script unit "bits" (REGISTER_BITSEQUENCE): bit sequences of the utility
// library, single bits of a QWord, bit scans and counts.
#pragma once

#include <span>

#include "units/unit_decl.h"

namespace vantrel {

std::span<const TUnitRow> BitsUnitRows();  // 13 routines
void REGISTER_BITSEQUENCE(TZaroCompiler& C);

}  // namespace vantrel
