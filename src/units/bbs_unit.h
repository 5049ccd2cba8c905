// The unit bbs: the JAM message base for scripts (TQJJamObj), its result,
// attribute and subfield-kind constants and the subfield list types.
#pragma once

#include "units/class_binding.h"

namespace vantrel {

class TZaroCompiler;

// Everything REGISTER_BBS declares, in order.
TUnitRows BbsDeclarations();
void REGISTER_BBS(TZaroCompiler& C);

}  // namespace vantrel
