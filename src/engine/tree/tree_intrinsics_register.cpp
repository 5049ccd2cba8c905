// The makers of the intrinsic nodes: the internal-method names and the
// node factory of the tree's own nodes.
#include <array>

#include "engine/tree/tree_factory.h"
#include "engine/tree/tree_intrinsics.h"
#include "engine/types/tree_operations.h"

namespace vantrel {

namespace {

// Each instantiation is an ordinary function of one signature, so node classes of different types
// can share one table. T must derive from TZaroTree_ExprBase and be constructible from a compiler
// and a position.
template <typename T>
TZaroTree_ExprBase* Make(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos) {
  return new T(ACompiler, ADocPos);
}

// The size is written out, so it must change with the list: a 31st entry would not compile until
// the count is raised.
constexpr std::array<TIntrinsicEntry, 30> kIntrinsics{{
    {"Write", &Make<TZaroTree_InternalMethod_Write>},
    {"WriteLn", &Make<TZaroTree_InternalMethod_WriteLn>},
    {"Print", &Make<TZaroTree_InternalMethod_Print>},
    {"ToStr", &Make<TZaroTree_InternalMethod_ToStr>},
    {"Assert", &Make<TZaroTree_InternalMethod_Assert>},
    {"IsScriptMethod", &Make<TZaroTree_InternalMethod_IsScriptMethod>},
    {"Break", &Make<TZaroTree_InternalMethod_Break>},
    {"Continue", &Make<TZaroTree_InternalMethod_Continue>},
    {"Exit", &Make<TZaroTree_InternalMethod_Exit>},
    {"Halt", &Make<TZaroTree_InternalMethod_Halt>},
    {"New", &Make<TZaroTree_InternalMethod_New>},
    {"Dispose", &Make<TZaroTree_InternalMethod_Dispose>},
    {"Default", &Make<TZaroTree_InternalMethod_Default>},
    {"Swap", &Make<TZaroTree_InternalMethod_Swap>},
    {"SizeOf", &Make<TZaroTree_InternalMethod_SizeOf>},
    {"Low", &Make<TZaroTree_InternalMethod_Low>},
    {"High", &Make<TZaroTree_InternalMethod_High>},
    {"Length", &Make<TZaroTree_InternalMethod_Length>},
    {"SetLength", &Make<TZaroTree_InternalMethod_SetLength>},
    {"Copy", &Make<TZaroTree_InternalMethod_Copy>},
    {"Delete", &Make<TZaroTree_InternalMethod_Delete>},
    {"Insert", &Make<TZaroTree_InternalMethod_Insert>},
    {"intlOrd", &Make<TZaroTree_InternalMethod_Ord>},
    {"intlInc", &Make<TZaroTree_InternalMethod_Inc>},
    {"intlDec", &Make<TZaroTree_InternalMethod_Dec>},
    {"Succ", &Make<TZaroTree_InternalMethod_Succ>},
    {"Pred", &Make<TZaroTree_InternalMethod_Pred>},
    {"label", &Make<TZaroTree_InternalMethod_Label>},
    {"goto", &Make<TZaroTree_InternalMethod_Goto>},
    {"raise", &Make<TZaroTree_InternalMethod_Raise>},
}};

// The new node becomes the parent of both arguments and frees them with itself.
TZaroTree_Base* NewAssertNode(TZaroTree_ExprBase* ACondition, TZaroTree_ExprBase* AMessage,
                              const TZaroTree_Base* ASource) {
  auto* n = new TZaroTree_InternalMethod_Assert(ASource->Compiler(), ASource->DocPosPtr());
  // The constructor above gets only the compiler and the position, so the options of ASource are
  // handed over separately.
  n->SetCompilerOptions(ASource->CompilerOptions());
  n->AddParam(ACondition);
  // AddParam would store a null as an empty second argument, so an absent message is left out and
  // the node has one argument.
  if (AMessage != nullptr) n->AddParam(AMessage);
  return n;
}

// One pointer type serves both cases because the Dec node derives from the Inc node;
// TakeIncDecStepOf relies on this too.
TZaroTree_Base* NewIncDecNode(bool ADec, TZaroTree_ExprBase* AVar, TZaroTree_ExprBase* AStep,
                              const TZaroTree_Base* ASource) {
  TZaroTree_InternalMethod_Inc* n = ADec ? new TZaroTree_InternalMethod_Dec(ASource)
                                         : new TZaroTree_InternalMethod_Inc(ASource);
  n->AddParam(AVar);
  if (AStep != nullptr) n->AddParam(AStep);
  return n;
}

// Detaches the step, leaving the variable as the sole argument: for Inc(x, 5) it returns the node
// of 5 and leaves Inc(x). A node of another kind, or one without a step, gives null and stays
// unchanged.
TZaroTree_ExprBase* TakeIncDecStepOf(TZaroTree_Base* ANode) {
  auto* n = FastCast<TZaroTree_InternalMethod_Inc>(ANode);
  if (n == nullptr || n->Params().size() < 2) return nullptr;
  // TakeParam also clears the parent link, so the caller now owns the step and deleting ANode no
  // longer frees it.
  return n->TakeParam(1);
}

TZaroTree_ExprBase* NewLowHighNode(bool AHigh, TZaroTree_ExprBase* AArg, const TZaroTree_Base* ASource) {
  // The conditional needs a common type, so one branch is cast to the base and the other converts
  // to it.
  TZaroTree_InternalMethod* n = AHigh ? static_cast<TZaroTree_InternalMethod*>(new TZaroTree_InternalMethod_High(ASource))
                                      : new TZaroTree_InternalMethod_Low(ASource);
  n->AddParam(AArg);
  return n;
}

// The node comes back without operands; the caller adds them through AddParam.
TZaroTree_Invoke* NewOperatorCallNode(EOperator AOp, TZaroCompilerBase* ACompiler, const TDocPos* APos) {
  return new TZaroTree_InternalMethod_Operator(AOp, ACompiler, APos);
}

// Takes over AMethod: DoCombiMethod passes a temporary node here, compiles the test and deletes
// both by deleting the result.
TZaroTree_ExprBase* NewIsScriptMethodNode(TZaroTree_ExprBase* AMethod, const TZaroTree_Base* ASource) {
  auto* n = new TZaroTree_InternalMethod_IsScriptMethod(ASource->Compiler(), ASource->DocPosPtr());
  n->SetCompilerOptions(ASource->CompilerOptions());
  n->AddParam(AMethod);
  return n;
}

}  // namespace

// The span views the static table without copying it, so it stays valid for the whole run.
std::span<const TIntrinsicEntry> TreeIntrinsicEntries() { return kIntrinsics; }

// Must run before any code that uses these makers, such as DoCombiMethod, which fetches
// NewIsScriptMethod while compiling a call. Repeating it just stores the same pointers again.
void RegisterTreeIntrinsics() {
  TTreeFactory::NewAssert = &NewAssertNode;
  TTreeFactory::NewIncDec = &NewIncDecNode;
  TTreeFactory::TakeIncDecStep = &TakeIncDecStepOf;
  TTreeFactory::NewLowHigh = &NewLowHighNode;
  TTreeFactory::NewOperatorCall = &NewOperatorCallNode;
  TTreeFactory::NewIsScriptMethod = &NewIsScriptMethodNode;
  SetZaroTreeOperations(TreeOperationsImpl());
}

}  // namespace vantrel
