/*
 * Resolves a dot with a constant field name to a variable or operand bound earlier, and hands
 * other operations and unbound names to the base type. Both AddVar overloads go through Bind,
 * which pins a stack temporary and saves its former lock count in the binding; the destructor puts
 * the counts back. Type queries, constant folding and evaluation share Lookup, so they agree on
 * which names are bound.
 */
#include "engine/types/var_ref_map.h"

namespace vantrel {

TZaroType_VarRefMap::TZaroType_VarRefMap(TZaroCompilerBase* ACompiler)
    : TZaroType(ltUnknown, ACompiler, "", nullptr), VarMap(NULLVARREF, dupError, true, std::string(), false) {}

TZaroType_VarRefMap::~TZaroType_VarRefMap() {
  for (int32_t i = 0; i < VarMap.Count(); ++i) {
    TZaroVarRef ref = VarMap.GetItemI(i);
    if (ref.Lock == -1) continue;
    TZaroStackTempVar* t = ref.RefVar ? DeclAs<TZaroStackTempVar>(ref.RefVar)
                                      : DeclAs<TZaroStackTempVar>(ref.ResVar.StackVar());
    if (t != nullptr) t->SetLock(ref.Lock);
  }
}

void TZaroType_VarRefMap::Bind(TZaroVarRef ARef, TZaroStackTempVar* ATemp, std::string_view AName) {
  // A temporary that is already pinned gets no saved count. Bound under two names with a count of
  // 2, the first binding stores 2 and the second keeps -1, so the destructor restores 2 and not
  // 65536.
  if (ATemp != nullptr && ATemp->Lock() != TZaroStackTempVar::kPinnedLock) {
    ARef.Lock = ATemp->Lock();
    ATemp->SetLock(TZaroStackTempVar::kPinnedLock);
  }
  VarMap.Add(AName, ARef);
}

void TZaroType_VarRefMap::AddVar(TZaroVar* ARefVar, std::string_view AName) {
  TZaroVarRef ref = NULLVARREF;
  ref.RefVar = ARefVar;
  Bind(ref, DeclAs<TZaroStackTempVar>(ARefVar), AName);
}

void TZaroType_VarRefMap::AddVar(const TResVar& ARefVar, std::string_view AName) {
  TZaroVarRef ref = NULLVARREF;
  ref.ResVar = ARefVar;
  Bind(ref, DeclAs<TZaroStackTempVar>(ARefVar.StackVar()), AName);
}

bool TZaroType_VarRefMap::Lookup(const TZaroGlobalVar* ARight, TZaroVarRef& ARef) const {
  if (!VALIDFIELDNAME(ARight)) return false;
  std::string name = FieldNameText(ARight);
  if (!VarMap.ExistsKey(name)) return false;
  ARef = VarMap.GetItem(name);
  return true;
}

bool TZaroType_VarRefMap::HasChild(std::string_view AName) {
  return VarMap.ExistsKey(AName) || HasSubDeclaration(AName, bTrue);
}

// A bare type carries no field name to look up, so this overload has no result type to give.
TZaroType* TZaroType_VarRefMap::EvalRes(EOperator, TZaroType*, EZaroEvalFlags) { return nullptr; }

TZaroType* TZaroType_VarRefMap::EvalRes(EOperator Op, TZaroGlobalVar* ARight, EZaroEvalFlags AFlags) {
  TZaroVarRef ref;
  if (Op == op_Dot && Lookup(ARight, ref)) return ref.RefVar ? ref.RefVar->VarType : ref.ResVar.VarType;
  return TZaroType::EvalRes(Op, ARight, AFlags);
}

bool TZaroType_VarRefMap::CanEvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight) {
  bool inherited = TZaroType::CanEvalConst(Op, ALeft, ARight);
  TZaroVarRef ref;
  // A bound name folds only when its variable is a global one; stack variables and operands have
  // to go through Eval.
  if (Op == op_Dot && Lookup(ARight, ref)) return inherited && DeclAs<TZaroGlobalVar>(ref.RefVar) != nullptr;
  return inherited;
}

TZaroGlobalVar* TZaroType_VarRefMap::EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                                               EZaroEvalFlags AFlags) {
  TZaroVarRef ref;
  if (Op == op_Dot && Lookup(ARight, ref)) return DeclAs<TZaroGlobalVar>(ref.RefVar);
  return TZaroType::EvalConst(Op, ALeft, ARight, AFlags);
}

TResVar TZaroType_VarRefMap::Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight,
                                  EZaroEvalFlags AFlags, int32_t& AOffset, const TDocPos* APos) {
  TZaroVarRef ref;
  if (Op == op_Dot && VALIDFIELDNAME(ARight) && Lookup(ARight.GlobalVar(), ref)) {
    // The bound storage itself is the result and nothing is written to a destination, so ADest is
    // cleared.
    ADest = NULLRESVAR;
    return ref.RefVar ? TResVar::New(ref.RefVar) : ref.ResVar;
  }
  return TZaroType::Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
}

}  // namespace vantrel
