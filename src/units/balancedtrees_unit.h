// The script unit "balancedtrees" (REGISTER_TBALANCEDTREES): the string tree class.
#pragma once

#include "units/class_binding.h"

namespace vantrel {

TUnitRows TBalancedTreeDeclarations();
void REGISTER_TBALANCEDTREES(TZaroCompiler& C);

}  // namespace vantrel
