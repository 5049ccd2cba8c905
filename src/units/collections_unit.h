// The script unit "collections": TCollection and TCollectionItem.
#pragma once

#include "units/class_binding.h"

namespace vantrel {

TUnitRows TCollectionForwardDeclarations();
TUnitRows TCollectionItemDeclarations();
TUnitRows TCollectionDeclarations();
void REGISTER_TCOLLECTION_FORWARD(TZaroCompiler& C);
void REGISTER_TCOLLECTIONITEM(TZaroCompiler& C);
void REGISTER_TCOLLECTION(TZaroCompiler& C);

}  // namespace vantrel
