// The script unit "classes" (alias "object"): TObject, TPersistent and
// TComponent, one registration routine each.
#pragma once

#include "units/class_binding.h"

namespace vantrel {

TUnitRows TObjectDeclarations();
TUnitRows TPersistentDeclarations();
TUnitRows TComponentDeclarations();
void REGISTER_TOBJECT(TZaroCompiler& C);
void REGISTER_TPERSISTENT(TZaroCompiler& C);
void REGISTER_TCOMPONENT(TZaroCompiler& C);

}  // namespace vantrel
