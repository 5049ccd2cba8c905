// The registration routines of the script units.  Each unit's binding lives
// in this folder (one file, or one folder for a large unit) and adds its
// routine(s) to the table in unit_registry.cpp; the unit loader (host/) runs
// them by the names its unit table gives ("REGISTER_DATETIME").
#pragma once

#include <span>
#include <string_view>

namespace vantrel {

class TZaroCompiler;

// A unit's registration routine: declares what the unit offers on C.
using TUnitRegistrationProc = void (*)(TZaroCompiler& C);

struct TUnitRegistration {
  std::string_view Name;  // as in the unit table ("REGISTER_TOBJECT")
  TUnitRegistrationProc Proc;
};

// Every registration routine built in this folder, in no particular order.
std::span<const TUnitRegistration> UnitRegistrations();

}  // namespace vantrel
