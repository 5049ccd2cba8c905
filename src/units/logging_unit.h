// The script unit "logging" (REGISTER_TLOGGING): the log-file class.
#pragma once

#include "units/class_binding.h"

namespace vantrel {

TUnitRows TLoggingDeclarations();
void REGISTER_TLOGGING(TZaroCompiler& C);

}  // namespace vantrel
