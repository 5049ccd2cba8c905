// The script unit "ciphers" (REGISTER_CIPHER): the string ciphers and Base64 of
// the utility library.
#pragma once

#include <span>

#include "units/unit_decl.h"

namespace vantrel {

std::span<const TUnitRow> CiphersUnitRows();  // 9 functions
void REGISTER_CIPHER(TZaroCompiler& C);

}  // namespace vantrel
