// The script unit "aspell" (REGISTER_ASPELL): the word speller class.
#pragma once

#include "units/class_binding.h"

namespace vantrel {

TUnitRows TWordSpellerDeclarations();
void REGISTER_ASPELL(TZaroCompiler& C);

}  // namespace vantrel
