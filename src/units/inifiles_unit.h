// The script unit "inifiles" (REGISTER_TINIFILE): the INI-file class.
#pragma once

#include "units/class_binding.h"

namespace vantrel {

TUnitRows TIniFileDeclarations();
void REGISTER_TINIFILE(TZaroCompiler& C);

}  // namespace vantrel
