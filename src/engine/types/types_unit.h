// Start and end of the type system.  InitTypesUnit fills the evaluation grid
// (InitEvalUnitOnDemand) and makes the shared EMPTYSTACKINFO, once, before any
// compiler exists and before threads start; FinalizeTypesUnit frees it.
#pragma once

namespace vantrel {

void InitTypesUnit();
void FinalizeTypesUnit();
bool TypesUnitInitialized();

}  // namespace vantrel
