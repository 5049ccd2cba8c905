// Nodes of the intrinsics that the tree's own nodes build (the assertion on
// Self, the step of a for loop, Low and High of a for-in container, the
// call of a script operator routine).  The intrinsics fill these in; until
// then a missing maker means the node is not available: the Self check is
// left out, and the others raise "It's impossible!" where they are needed.
#pragma once

#include "engine/tree/tree_base.h"

namespace vantrel {
class TZaroTree_Invoke;
}

namespace vantrel {

struct TTreeFactory {
  // Assert(ACondition, AMessage) at ASource's place; compiled only under
  // lcoAssertions.
  static inline TZaroTree_Base* (*NewAssert)(TZaroTree_ExprBase* ACondition, TZaroTree_ExprBase* AMessage,
                                             const TZaroTree_Base* ASource) = nullptr;
  // Inc (ADec false) or Dec of AVar by AStep (nil: by one).
  static inline TZaroTree_Base* (*NewIncDec)(bool ADec, TZaroTree_ExprBase* AVar, TZaroTree_ExprBase* AStep,
                                             const TZaroTree_Base* ASource) = nullptr;
  // Takes the step expression back out of an Inc/Dec node (nil when none).
  static inline TZaroTree_ExprBase* (*TakeIncDecStep)(TZaroTree_Base* ANode) = nullptr;
  // Low (AHigh false) or High of AArg.
  static inline TZaroTree_ExprBase* (*NewLowHigh)(bool AHigh, TZaroTree_ExprBase* AArg,
                                                  const TZaroTree_Base* ASource) = nullptr;
  // The call of the script operator routine "!op_" + OP_NAME[AOp]; nil: a
  // plain call node over that global.
  static inline TZaroTree_Invoke* (*NewOperatorCall)(EOperator AOp, TZaroCompilerBase* ACompiler,
                                                     const TDocPos* APos) = nullptr;
  // IsScriptMethod(AMethod): the run-time test of the combined call path.
  static inline TZaroTree_ExprBase* (*NewIsScriptMethod)(TZaroTree_ExprBase* AMethod,
                                                         const TZaroTree_Base* ASource) = nullptr;
};

// The maker, or "It's impossible!" when nobody registered one.
template <typename F>
F RequireMaker(F AMaker) {
  if (AMaker == nullptr) ZaroException("It's impossible!");
  return AMaker;
}

}  // namespace vantrel
