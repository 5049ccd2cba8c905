// The script unit "hashes" (REGISTER_HASH).
#pragma once

#include <vector>

#include "units/unit_decl.h"

namespace vantrel {

// The unit's 43 routines in registration order.
std::vector<TUnitRow> HashesUnitRows();
void REGISTER_HASH(TZaroCompiler& C);

// The 32-bit string hashes computed by the unit itself (exposed for tests).
uint32_t HashSuperFast(std::string_view S);
uint32_t HashSuperFastLarge(std::string_view S);

}  // namespace vantrel
