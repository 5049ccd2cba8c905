// The script unit "ansisockets" (REGISTER_ANSIBBS): the ANSI terminal
// constants and methods over the socket class.
#pragma once

#include <span>

#include "units/class_binding.h"

namespace vantrel {

// The 24 string constants, the 34 character constants, then the 40
// terminal methods.  The eight ...BG names are declared only when no global
// of that name exists yet (the display unit has LongInts of those names;
// the unit loaded first keeps its own).
std::span<const TUnitRow> AnsiBbsConstants();
TUnitRows AnsiBbsDeclarations();  // the methods
void REGISTER_ANSIBBS(TZaroCompiler& C);

}  // namespace vantrel
