// The script unit "wvsgraphics" (REGISTER_TGRAPH): the graph class over the
// web objects of the unit http.
#pragma once

#include "units/class_binding.h"

namespace vantrel {

TUnitRows TGraphDeclarations();
void REGISTER_TGRAPH(TZaroCompiler& C);

}  // namespace vantrel
