// The script unit "environment" (alias "dos", REGISTER_ENVIRONMENT): the
// file system, the process environment, the host and other programs.
#pragma once

#include <span>

#include "units/unit_decl.h"

namespace vantrel {

// Constants, then routines, in registration order.
std::span<const TUnitRow> EnvironmentUnitRows();
// Everything REGISTER_ENVIRONMENT declares, in order: the rows above with
// the environment classes among them.
TUnitRows EnvironmentAllRows();
void REGISTER_ENVIRONMENT(TZaroCompiler& C);

}  // namespace vantrel
