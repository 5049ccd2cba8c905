// The class units logging (REGISTER_TLOGGING), inifiles (REGISTER_TINIFILE)
// balancedtrees (REGISTER_TBALANCEDTREES) and aspell (REGISTER_ASPELL).
#pragma once

#include "units/class_binding.h"

namespace vantrel {

TClassDeclarations TLoggingDeclarations();
void REGISTER_TLOGGING(TZaroCompiler& C);
TClassDeclarations TIniFileDeclarations();
void REGISTER_TINIFILE(TZaroCompiler& C);
TClassDeclarations TBalancedTreeDeclarations();
void REGISTER_TBALANCEDTREES(TZaroCompiler& C);
TClassDeclarations TWordSpellerDeclarations();
void REGISTER_ASPELL(TZaroCompiler& C);

}  // namespace vantrel
