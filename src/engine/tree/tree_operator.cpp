#include "engine/tree/tree_operator.h"

#include <vector>

#include "engine/base/exceptions.h"
#include "engine/tree/tree_control.h"
#include "engine/tree/tree_factory.h"
#include "engine/tree/tree_intrinsics.h"
#include "engine/tree/tree_invoke.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_open_array.h"
#include "engine/types/array_types.h"
#include "engine/types/ordinal_types.h"
#include "engine/types/pointer_type.h"
#include "engine/types/string_types.h"

namespace vantrel {

bool OperatorHasRoutine(EOperator Op) {
  switch (Op) {
    case op_cmp_EqualToo:
    case op_Addr:
    case op_Deref:
    case op_Dot:
    case op_Index:
    case op_NOT:
    case op_UnaryMinus:
    case op_UnaryPlus:
    case op_Unknown:
      return false;
    default:
      return true;
  }
}

namespace {

bool IsBoolBase(EZaroBaseType b) { return b >= ltBoolean && b <= ltLongBool; }
bool IsBoolType(const TZaroType* t) { return t != nullptr && IsBoolBase(t->BaseType()); }

// Stores a replacement returned by a child's FoldConstants/SetExpectedType.
template <typename T>
bool StoreReplacement(TZaroTree_Base* Owner, T*& Field, TZaroTree_Base* R) {
  if (R == Field) return false;
  Field = dynamic_cast<T*>(R);
  if (Field != nullptr && Field->Parent() != Owner) Field->SetParent(Owner);
  return true;
}

// The call of the script operator routine of AOp.
TZaroTree_Invoke* NewOperatorCall(EOperator AOp, TZaroCompilerBase* C, const TDocPos* APos) {
  if (TTreeFactory::NewOperatorCall != nullptr) return TTreeFactory::NewOperatorCall(AOp, C, APos);
  return new TZaroTree_Invoke(std::string("!op_") + OP_NAME[AOp], C, APos);
}

bool IsRefCountedString(const TZaroType* t) {
  if (t == nullptr) return false;
  const EZaroBaseType b = t->BaseType();
  return b == ltAnsiString || b == ltUnicodeString || b == ltWideString;
}

// Whether N's type is a bracket literal's own, until the literal is told
// its type: the literal's, or that of a sum, difference or product whose
// left operand has one.
bool ProvisionalType(TZaroTree_ExprBase* N) {
  for (int depth = 0; N != nullptr && depth < 64; ++depth) {
    if (TZaroTree_OpenArray* a = N->AsOpenArray()) return a->ToType() == nullptr;
    auto* o = FastCast<TZaroTree_Operator>(N);
    if (o == nullptr ||
        (o->OperatorType() != op_Plus && o->OperatorType() != op_Minus && o->OperatorType() != op_Multiply))
      return false;
    N = o->GetLeft();
  }
  return false;
}

// The type the right operand of Op is told for a left operand of type T.
// A static array is joined with arrays of any length: the right side is
// told the dynamic array of the elements, not the static array's length,
// which a bracket literal there would take as its own ([gr] + ([gr, gr] +
// gra) made [gr, gr] an array of one element).
TZaroType* RightOperandType(EOperator Op, TZaroType* T) {
  if (Op != op_Plus || T == nullptr || T->BaseType() != ltStaticArray) return T;
  auto* sa = DeclAs<TZaroType_StaticArray>(T);
  TZaroCompilerBase* c = T->Compiler();
  if (sa == nullptr || sa->ElementType() == nullptr || c == nullptr) return T;
  return c->AddManagedType(new TZaroType_DynArray(sa->ElementType(), c, "", nullptr));
}

// The negation of the UInt64 literal 9223372036854775808 (the literal
// -9223372036854775808; a typed constant or an expression of that value
// negates as any UInt64 does) keeps its bits, which are those of Low(Int64): the
// folded value is typed Int64, so that it converts to a real, prints and
// passes as the negative number it is.  As an integer operand it behaves
// as before (a UInt64 of these bits meets a signed operand as that Int64).
TZaroGlobalVar* AsLowInt64(TZaroGlobalVar* AOperand, TZaroGlobalVar* AResult) {
  auto isUInt64 = [](const TZaroGlobalVar* V) {
    return V != nullptr && V->VarType != nullptr && V->VarType->BaseType() == ltUInt64;
  };
  if (AResult == AOperand || !isUInt64(AOperand) || !isUInt64(AResult)) return AResult;
  if (AOperand->GetAsInt() != INT64_MIN || AResult->GetAsInt() != INT64_MIN) return AResult;
  if (TZaroCompilerBase* c = AResult->VarType->Compiler())
    if (TZaroType* i64 = c->GetBaseType(ltInt64)) AResult->VarType = i64;
  return AResult;
}

// Whether N names a part of a value (an element, a field, what a pointer
// points to) rather than a variable.
bool NamesElement(TZaroTree_ExprBase* N) {
  auto* o = FastCast<TZaroTree_Operator>(N);
  return o != nullptr && (o->OperatorType() == op_Index || o->OperatorType() == op_Dot || o->OperatorType() == op_Deref);
}

// The intrinsics that only read their arguments.
bool ReadsOnly(const TZaroTree_Invoke* N) {
  return dynamic_cast<const TZaroTree_InternalMethod_Length*>(N) != nullptr ||
         dynamic_cast<const TZaroTree_InternalMethod_High*>(N) != nullptr ||
         dynamic_cast<const TZaroTree_InternalMethod_Low*>(N) != nullptr ||
         dynamic_cast<const TZaroTree_InternalMethod_SizeOf*>(N) != nullptr ||
         dynamic_cast<const TZaroTree_InternalMethod_Ord*>(N) != nullptr ||
         dynamic_cast<const TZaroTree_InternalMethod_Succ*>(N) != nullptr;
}

bool ChangesNothingOf(TZaroTree_Base* N, bool Readers);

}  // namespace

bool ChangesNothing(TZaroTree_Base* N) { return ChangesNothingOf(N, false); }

bool FreesNothing(TZaroTree_Base* N) { return ChangesNothingOf(N, true); }

namespace {

bool ChangesNothingOf(TZaroTree_Base* N, bool Readers) {
  if (N == nullptr) return true;
  if (FastCast<TZaroTree_GlobalVar>(N) != nullptr || FastCast<TZaroTree_ResVar>(N) != nullptr ||
      FastCast<TZaroTree_WithVar>(N) != nullptr)
    return true;
  if (auto* o = FastCast<TZaroTree_Operator>(N)) {
    if (IsAssignmentOp(o->OperatorType()) || o->GetLeft() == nullptr) return false;
    if (o->ResType() == nullptr || o->OverloadOp()) return false;
    return ChangesNothingOf(o->GetLeft(), Readers) && ChangesNothingOf(o->Right(), Readers);
  }
  if (TZaroTree_OpenArray* a = N->AsOpenArray()) {
    for (TZaroTree_Base* v : a->Values()) {
      if (auto* r = FastCast<TZaroTree_Range>(v)) {
        if (!ChangesNothingOf(r->Lo(), Readers) || !ChangesNothingOf(r->Hi(), Readers)) return false;
      } else if (!TZaroTree_Base::IsEmpty(v) && !ChangesNothingOf(v, Readers)) {
        return false;
      }
    }
    return true;
  }
  if (auto* call = FastCast<TZaroTree_Invoke>(N)) {
    if (Readers && ReadsOnly(call)) {
      // Its arguments below.
    } else if (!call->IsTypeCast()) {
      TZaroTree_ExprBase* callee = call->getRealIdent();
      auto* m = callee != nullptr ? DeclAs<TZaroType_Method>(callee->ResType()) : nullptr;
      if (m == nullptr || m->BaseType() != ltImportedMethod || m->IsMethodOfObject() || m->ImplicitParams != 0)
        return false;
      for (const TZaroParameter& par : m->Params())
        if (par.ParType == zrtVar || par.ParType == zrtOut) return false;
    }
    for (TZaroTree_ExprBase* a : call->Params())
      if (!ChangesNothingOf(a, Readers)) return false;
    return true;
  }
  return false;
}

}  // namespace

TZaroTree_Operator::TZaroTree_Operator(EOperator AOperatorType, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_DestExprBase(ACompiler, ADocPos), FOperatorType(AOperatorType) {}

TZaroTree_Operator::TZaroTree_Operator(EOperator AOperatorType, const TZaroTree_Base* ASource)
    : TZaroTree_DestExprBase(ASource), FOperatorType(AOperatorType) {}

TZaroTree_Operator::~TZaroTree_Operator() {
  FreeChild(FLeft);
  FreeChild(FRight);
}

TZaroTree_ExprBase* TZaroTree_Operator::GetLeft() const { return FastCast<TZaroTree_ExprBase>(FLeft); }

void TZaroTree_Operator::SetLeft(TZaroTree_Base* Node) {
  if (Node != FLeft) {
    ClearCache();
    ReplaceChild(FLeft, Node);
  }
  if (FRestructure == bUnknown && Node != nullptr && FastCast<TZaroTree_ExprBase>(Node) == nullptr)
    FRestructure = bFalse;
}

void TZaroTree_Operator::SetRight(TZaroTree_ExprBase* Node) {
  if (Node == FRight) return;
  ClearCache();
  ReplaceChild(FRight, Node);
}

void TZaroTree_Operator::SetParent(TZaroTree_Base* Node) {
  if (Node == Parent()) return;
  ClearCache();
  TZaroTree_DestExprBase::SetParent(Node);
}

void TZaroTree_Operator::DeleteChild(TZaroTree_Base* Node) {
  if (Node != nullptr) {
    if (Node == FLeft)
      FLeft = nullptr;
    else if (Node == FRight)
      FRight = nullptr;
  }
  ClearCache();
}

void TZaroTree_Operator::ClearCache() {
  FNoResTypeAt = 0;
  FRestructure = bUnknown;
  FAssigning = bUnknown;
  FInvoking = bUnknown;
  TZaroTree_DestExprBase::ClearCache();
}

bool TZaroTree_Operator::IsAssigning() {
  if (FAssigning == bUnknown) {
    bool r = false;
    auto* p = FastCast<TZaroTree_Operator>(Parent());
    if (p != nullptr && !IsEmpty(p)) {
      // The operand of "@" is written through the address it gives.
      // An index is read, whatever is done with the element it picks.
      if (p->FLeft == this)
        r = IsAssignmentOp(p->FOperatorType) || p->FOperatorType == op_Addr;
      else
        r = p->FOperatorType != op_Index && p->IsAssigning();
    } else if (auto* call = FastCast<TZaroTree_Invoke>(Parent())) {
      r = call->WritesArgument(this);
    }
    FAssigning = r ? bTrue : bFalse;
  }
  return FAssigning == bTrue;
}

bool TZaroTree_Operator::IsInvoking() {
  if (FInvoking == bUnknown) {
    bool r = false;
    TZaroTree_Base* p = Parent();
    if (p != nullptr && !IsEmpty(p)) {
      if (p->IsCalledExpression(this))
        r = true;
      else if (auto* op = FastCast<TZaroTree_Operator>(p))
        r = op->IsInvoking();
    }
    FInvoking = r ? bTrue : bFalse;
  }
  return FInvoking == bTrue;
}

EZaroEvalFlags TZaroTree_Operator::EvalFlags() {
  EZaroEvalFlags f = OptionEvalFlags();
  if (IsAssigning()) f.Include(lefAssigning);
  if (IsInvoking()) f.Include(lefInvoking);
  return f;
}

bool TZaroTree_Operator::IsConstant() {
  if (FConstant == bUnknown) {
    TZaroTree_ExprBase* l = GetLeft();
    bool r;
    if (IsEmpty(l)) {
      r = false;
    } else {
      auto* lg = FastCast<TZaroTree_GlobalVar>(l);
      auto* rg = FastCast<TZaroTree_GlobalVar>(FRight);
      if (lg != nullptr && lg->GlobalVar() != nullptr && lg->GlobalVar()->HasType() &&
          (FRight == nullptr || rg != nullptr))
        r = lg->GlobalVar()->VarType->CanEvalConst(FOperatorType, lg->GlobalVar(), rg ? rg->GlobalVar() : nullptr);
      else
        r = l->IsConstant() && (FRight == nullptr || FRight->IsConstant());
    }
    FConstant = r ? bTrue : bFalse;
  }
  return FConstant == bTrue;
}

TZaroType* TZaroTree_Operator::ResType() { return ResType(false); }

TZaroType* TZaroTree_Operator::ResType(bool ARestructure) {
  TZaroCompilerBase* c = Compiler();
  if (FResType == nullptr && FNoResTypeAt != TreeGeneration()) {
    TZaroType* found = nullptr;
    TZaroType* leftType = nullptr;
    TZaroType* rightType = nullptr;
    try {
      if (FastCast<TZaroTree_If>(FLeft) != nullptr) {
        FResType = c->GetBaseType(ltLongBool);
        return FResType;
      }
      TZaroTree_ExprBase* l = GetLeft();
      leftType = l ? l->ResType() : nullptr;
      if (FRight != nullptr) {
        // A bracket literal not yet told its type (a set, an array) has a
        // type of its own for now, and so has a sum, difference or product
        // that starts with one: the right operand is not made to take it,
        // and when the type is told later both take it.
        const bool provisional = ProvisionalType(l);
        // Nor is a bracket literal told "no type" while its left operand
        // has none yet (a function called without parentheses, before the
        // call is made of it): it would be fixed as an array of its own
        // values, where "x in [a, b]" wants them as a list.
        const bool untold = leftType == nullptr && FRight->AsOpenArray() != nullptr;
        if (!provisional && !untold)
          StoreReplacement(this, FRight, FRight->SetExpectedType(RightOperandType(FOperatorType, leftType)));
        rightType = FRight ? FRight->ResType() : nullptr;
        // Beside a set, such a literal is one of the set's type.
        if (provisional && DeclAs<TZaroType_Set>(rightType) != nullptr) {
          StoreReplacement(this, FLeft, l->SetExpectedType(rightType));
          l = GetLeft();
          leftType = l ? l->ResType() : nullptr;
        }
      }
      TZaroType* evalType = leftType;
      if (evalType == nullptr) evalType = c->AddManagedType(new TZaroType(ltUnknown, c, "", nullptr));
      const EZaroEvalFlags flags = EvalFlags();
      if (auto* rg = FastCast<TZaroTree_GlobalVar>(FRight))
        found = evalType->EvalRes(FOperatorType, rg->GlobalVar(), flags);
      else
        found = evalType->EvalRes(FOperatorType, rightType, flags);
      if (FRight != nullptr) {
        if (found == nullptr && FOperatorType == op_IN && FRight->AsOpenArray() != nullptr) {
          FRestructure = bTrue;
          found = c->GetBaseType(ltLongBool);
        } else if (HasOption(lcoShortCircuit) && IsBoolType(found) &&
                   (FOperatorType == op_AND || FOperatorType == op_OR) && IsBoolType(leftType) &&
                   IsBoolType(rightType)) {
          FRestructure = bTrue;
        } else {
          FRestructure = bFalse;
        }
      } else {
        FRestructure = bFalse;
      }
    } catch (...) {
      FResType = found;
      throw;
    }
    FResType = found;

    // Script operator routines where the grid has none.
    if (FResType == nullptr && leftType != nullptr && rightType != nullptr && leftType->BaseType() != ltUnknown &&
        OperatorHasRoutine(FOperatorType)) {
      TZaroTree_Invoke* call = NewRoutineCall();
      try {
        TResVar lv = NULLRESVAR, rv = NULLRESVAR;
        lv.VarType = leftType;
        rv.VarType = rightType;
        call->AddParam(new TZaroTree_ResVar(lv, c, &_DocPos));
        call->AddParam(new TZaroTree_ResVar(rv, c, &_DocPos));
        if (TZaroType* t = call->ResType()) {
          FResType = t;
          FOverloadOp = true;
        }
      } catch (...) {
        delete call;
        throw;
      }
      delete call;
    }
    FNoResTypeAt = FResType == nullptr ? TreeGeneration() : 0;
  }
  if (ARestructure && FRestructure == bTrue) Restructure();
  return FResType;
}

void TZaroTree_Operator::Restructure() {
  TZaroCompilerBase* c = Compiler();
  TZaroType* resType = FResType;
  FRestructure = bFalse;
  TZaroTree_ExprBase* l = GetLeft();
  TZaroTree_ExprBase* cond = l ? FastCast<TZaroTree_ExprBase>(l->FoldConstants(true)) : nullptr;
  // The condition leaves this node without telling it.
  FLeft = nullptr;
  if (cond != nullptr) cond->SetParentDirect(nullptr);
  TZaroTree_If* ifNode;
  if (FOperatorType == op_IN) {
    TZaroTree_OpenArray* arr = FRight ? FRight->AsOpenArray() : nullptr;
    if (arr == nullptr) ZaroException("It's impossible!", _DocPos);
    // Freeing the literal detaches it from this node.
    ifNode = new TZaroTree_MultiIf(cond, arr, true);
  } else {
    ifNode = new TZaroTree_If(this);
    ifNode->SetCondition(cond);
  }
  FLeft = ifNode;
  ifNode->SetParentDirect(this);

  TResVar tmp = c->GetTempStackVar(resType);
  tmp.VarPos.SetForceVariable(true);
  auto branch = [&](bool AUseRight, const char* AText) {
    auto* a = new TZaroTree_Operator(op_Assign, this);
    a->SetLeft(new TZaroTree_ResVar(tmp, this));
    if (AUseRight && FRight != nullptr)
      a->SetRight(FastCast<TZaroTree_ExprBase>(FRight->FoldConstants(false)));
    else
      a->SetRight(new TZaroTree_GlobalVar(AText, tmp.VarType->BaseType(), this));
    return a;
  };
  ifNode->SetBody(branch(FOperatorType == op_AND, "True"));
  ifNode->SetElse(branch(FOperatorType == op_OR, "False"));
  SetRight(nullptr);
  if (FResType == nullptr) FResType = c->GetBaseType(ltLongBool);
}

void TZaroTree_Operator::RaiseNotAssignable() {
  ZaroException("Target cannot be assigned to",
                {static_cast<const TZaroBaseDeclClass*>(GetLeft()), static_cast<const TZaroBaseDeclClass*>(this)});
}

TZaroGlobalVar* TZaroTree_Operator::Evaluate() {
  if (FRes != nullptr) return TZaroTree_DestExprBase::Evaluate();
  TZaroGlobalVar* lv = nullptr;
  if (FLeft != nullptr) {
    TZaroTree_ExprBase* l = GetLeft();
    if (l == nullptr) ZaroException("Invalid evaluation", _DocPos);
    lv = l->EvaluateOperand();
  }
  if (IsAssignmentOp(FOperatorType) && (lv == nullptr || !lv->GetWriteable())) RaiseNotAssignable();
  if (lv != nullptr && !IsEmpty(FRight)) {
    StoreReplacement(this, FRight, FRight->SetExpectedType(lv->VarType));
    if (FOperatorType == op_Index)
      StoreReplacement(this, FRight, FRight->SetExpectedType(Compiler()->GetBaseType(ltInt64)));
  }
  if ((FOperatorType == op_AND || FOperatorType == op_OR) && lv != nullptr && FRight != nullptr &&
      HasOption(lcoShortCircuit) && IsBoolType(lv->VarType) && IsBoolType(FRight->ResType())) {
    const bool l = lv->GetAsInt() != 0;
    if ((FOperatorType == op_AND && !l) || (FOperatorType == op_OR && l)) return lv;
    return FRight->Evaluate();
  }
  TZaroGlobalVar* rv = nullptr;
  try {
    if (FRight != nullptr) rv = FRight->EvaluateOperand();
    TZaroType* t = lv != nullptr ? lv->VarType : nullptr;
    TZaroType* tmpType = nullptr;
    if (t == nullptr) t = tmpType = new TZaroType(ltUnknown, Compiler(), "", nullptr);
    TZaroGlobalVar* v;
    try {
      v = t->EvalConst(FOperatorType, lv, rv, EvalFlags());
    } catch (...) {
      delete tmpType;
      throw;
    }
    delete tmpType;
    if (FOperatorType == op_UnaryMinus && dynamic_cast<TZaroTree_Integer*>(GetLeft()) != nullptr)
      v = AsLowInt64(lv, v);
    if (v != nullptr) v = static_cast<TZaroGlobalVar*>(Compiler()->AddManagedVar(v, false));
    FRes = v;
  } catch (const zrException& e) {
    ReRaiseAt(e, _DocPos);
  }
  return TZaroTree_DestExprBase::Evaluate();
}

TZaroTree_Base* TZaroTree_Operator::FoldConstants(bool DoFree) {
  if (!IsEmpty(this) && !IsEmpty(FLeft)) {
    TZaroTree_ExprBase* l = GetLeft();
    if (l != nullptr && StoreReplacement(this, FLeft, l->FoldConstants(true))) ClearCache();
    TZaroTree_ExprBase* nl = GetLeft();
    // A bracket literal beside one not yet told its type (a set or an array,
    // decided by where the whole expression goes: an assignment, a
    // parameter) waits for that type: folded now, it would be an array.  So
    // does a sum, difference or product that starts with one ([i] - ([33]
    // - [i])): told the left literal's own type, its literals would be
    // arrays too.
    const bool waits = !IsEmpty(FRight) && nl != nullptr && ProvisionalType(nl) &&
                       (FRight->AsOpenArray() != nullptr || ProvisionalType(FRight));
    if (!IsEmpty(FRight) && !waits) {
      bool changed = StoreReplacement(
          this, FRight, FRight->SetExpectedType(RightOperandType(FOperatorType, nl ? nl->ResType() : nullptr)));
      if (FRight != nullptr) changed |= StoreReplacement(this, FRight, FRight->FoldConstants(true));
      if (changed) ClearCache();
    }
  }
  return TZaroTree_DestExprBase::FoldConstants(DoFree);
}

TZaroTree_Base* TZaroTree_Operator::SetExpectedType(TZaroType* ExpectType) {
  if (IsEmpty(this) || ExpectType == nullptr) return this;
  TZaroTree_ExprBase* l = GetLeft();
  if (!IsEmpty(l) && FOperatorType == op_Deref) {
    auto* pt = DeclAs<TZaroType_Pointer>(l->ResType());
    if (pt != nullptr && pt->PType == nullptr) {
      TZaroType* target = Compiler()->GetPointerType(ExpectType, false);
      // The cast takes the left operand as its argument.
      auto* cast = new TZaroTree_Invoke(target, this);
      cast->AddParam(l);
      SetLeft(cast);
    }
  } else if (!IsEmpty(l)) {
    // A bracket literal on the left keeps its node when told its type: the
    // type worked out with the literal's own is worked out again.
    const bool provisional = ProvisionalType(l);
    if (StoreReplacement(this, FLeft, l->SetExpectedType(ExpectType)) || provisional) ClearCache();
    TZaroTree_ExprBase* nl = GetLeft();
    TZaroType* leftType = nl ? nl->ResType() : nullptr;
    if (!IsEmpty(FRight) &&
        StoreReplacement(this, FRight, FRight->SetExpectedType(RightOperandType(FOperatorType, leftType))))
      ClearCache();
    // Told the same type again the right operand would do nothing new; a
    // second walk per level made chains of right operands (a := b := ...,
    // x ** y ** ..., nested parentheses) take time exponential in their
    // length.
    if (leftType == ExpectType) return this;
  }
  if (!IsEmpty(FRight) && StoreReplacement(this, FRight, FRight->SetExpectedType(ExpectType))) ClearCache();
  return this;
}

TResVar TZaroTree_Operator::CompileConditional(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  auto* ifNode = static_cast<TZaroTree_If*>(FLeft);
  auto* bodyAssign = FastCast<TZaroTree_Operator>(ifNode->Body());
  auto* elseAssign = FastCast<TZaroTree_Operator>(ifNode->ElseBody());
  TResVar r = NULLRESVAR;
  r.VarType = bodyAssign ? bodyAssign->ResType() : nullptr;
  c->GetDestVar(FDest, r, op_Unknown);
  const bool wasWriteable = r.GetWriteable();
  if (!wasWriteable) r.SetWriteable(true);
  try {
    if (r.MemPos() != mpNone) {
      if (bodyAssign) bodyAssign->SetLeft(new TZaroTree_ResVar(r.IncLock(1), this));
      if (elseAssign) elseAssign->SetLeft(new TZaroTree_ResVar(r.IncLock(1), this));
    }
    TResVar x = ifNode->Compile(Offset);
    if (x.MemPos() != mpNone) {
      r.Spill(0);
      r = x;
    }
  } catch (...) {
    if (!wasWriteable) r.SetWriteable(false);
    throw;
  }
  if (!wasWriteable) r.SetWriteable(false);
  return r;
}

// An operator declared or overridden in a routine is found in the routine
// and in the routines nested in it, through the frames where the node is
// parsed; they are kept, as a routine being compiled no longer reaches the
// frames around it.  The set found there holds the program's operators too.
TZaroTree_Invoke* TZaroTree_Operator::NewRoutineCall() {
  TZaroCompilerBase* c = Compiler();
  TZaroTree_Invoke* call = NewOperatorCall(FOperatorType, c, &_DocPos);
  if (FRoutines == nullptr && c->StackInfo != nullptr) {
    try {
      FRoutines = DeclAs<TZaroGlobalVar>(
          c->GetDeclaration(std::string("!op_") + OP_NAME[FOperatorType], c->StackInfo, false, false));
    } catch (const zrException&) {
      FRoutines = nullptr;
    }
  }
  auto* callee = FastCast<TZaroTree_GlobalVar>(call->Expr());
  if (FRoutines != nullptr && (callee == nullptr || callee->GlobalVar() != FRoutines)) {
    try {
      call->SetExpr(new TZaroTree_GlobalVar(FRoutines, call));
    } catch (...) {
      delete call;
      throw;
    }
  }
  return call;
}

TResVar TZaroTree_Operator::CompileOverload(int32_t& Offset) {
  SetDest(NULLRESVAR);
  TZaroTree_Invoke* call = NewRoutineCall();
  auto giveBack = [&] {
    TZaroTree_ExprBase* r = call->TakeParam(1);
    TZaroTree_ExprBase* l = call->TakeParam(0);
    SetRight(r);
    SetLeft(l);
    delete call;
  };
  TResVar res;
  try {
    TZaroTree_ExprBase* l = GetLeft();
    TZaroTree_ExprBase* r = FRight;
    call->AddParam(l);
    call->AddParam(r);
    res = call->Compile(Offset);
  } catch (...) {
    giveBack();
    throw;
  }
  // ResType stays cached across the give-back.
  TZaroType* t = FResType;
  giveBack();
  FResType = t;
  return res;
}

// T := T + E1 + ... + En, T a reference-counted string variable and every
// partial sum of T's kind: each Ei is appended to T in place (the string
// layer grows a block that T alone holds, and copies a shared one), instead
// of building each partial sum in a new string.  All of E1 .. En are
// evaluated first, in order, and those that are not fresh values are held
// in temporaries, so T's old value is what the sum starts from even when an
// Ei reads T, and T is unchanged when an Ei raises.  The original order
// reads T right after E1; E2 .. En must therefore change no variable.
bool TZaroTree_Operator::CompileAppend(int32_t& Offset, const TResVar& Target) {
  if (!IsRefCountedString(Target.VarType)) return false;
  if (Target.MemPos() != mpMem && Target.MemPos() != mpVar) return false;
  const EZaroBaseType kind = Target.VarType->BaseType();
  // The chain of additions, innermost first.
  std::vector<TZaroTree_Operator*> chain;
  TZaroTree_ExprBase* n = FRight;
  for (;;) {
    auto* o = FastCast<TZaroTree_Operator>(n);
    if (o == nullptr || o->FOperatorType != op_Plus || o->FRight == nullptr || o->FDest.MemPos() != mpNone) break;
    TZaroType* t = o->ResType(true);
    if (t == nullptr || o->FOverloadOp || t->BaseType() != kind || o->GetLeft() == nullptr) return false;
    chain.insert(chain.begin(), o);
    n = o->GetLeft();
  }
  if (chain.empty()) return false;
  // The first operand must be T itself, read without code.
  if (FastCast<TZaroTree_GlobalVar>(n) == nullptr && FastCast<TZaroTree_ResVar>(n) == nullptr) return false;
  {
    TResVar first = n->Compile(Offset);
    const bool same = first.VarPos == Target.VarPos && first.HasType() && first.VarType->BaseType() == kind;
    first.Spill(1);
    if (!same) return false;
  }
  try {
    for (std::size_t i = 1; i < chain.size(); ++i)
      if (!ChangesNothing(chain[i]->FRight)) return false;
  } catch (const Exception&) {
    return false;  // the ordinary path reports it
  }

  TZaroCompilerBase* c = Compiler();
  std::vector<TResVar> parts;
  auto release = [&] {
    for (TResVar& x : parts) x.Spill(1);
  };
  try {
    for (TZaroTree_Operator* o : chain) {
      StoreReplacement(o, o->FRight, o->FRight->SetExpectedType(Target.VarType));
      TResVar r = o->FRight->Compile(Offset);
      parts.push_back(r);
      if (chain.size() == 1 || !r.HasType()) continue;
      if (r.OwnValue()) continue;
      // Held as it is now: a later append must not see T's new value here.
      TResVar t = c->HeldCopy(r, Offset, &o->FRight->_DocPos);
      parts.back().Spill(1);
      parts.back() = t;
    }
    for (std::size_t i = 0; i < chain.size(); ++i) {
      TZaroTree_Operator* o = chain[i];
      TResVar dest = Target;
      dest.VarType = o->ResType();
      TResVar res;
      try {
        res = Target.VarType->Eval(op_Plus, dest, Target, parts[i], o->EvalFlags(), Offset, &o->_DocPos);
      } catch (const zrException& e) {
        ReRaiseAt(e, o->_DocPos);
      }
      if (res.VarPos != Target.VarPos) {
        // The grid put the sum elsewhere: assign it.
        TResVar none = NULLRESVAR;
        (void)Target.VarType->Eval(op_Assign, none, Target, res, EvalFlags(), Offset, &_DocPos);
        res.Spill(1);
      }
    }
  } catch (...) {
    release();
    throw;
  }
  release();
  return true;
}

// An index that picks from an array, or a string, which is itself an
// element (m[1][i], pupils[0].marks[i], names[k][i]) has found that
// element's place before the index runs.  A call in the index may resize
// or free the block the place lies in (m's); so may, when the array is
// named through a call (m[Pick][1]), the code that goes on using the
// element (a routine given it by reference, a with statement's body, a for
// loop's steps), which could not find the array again to hold it.  The
// array is then held before the call and the index picks from the held
// reference: an element read is the one before the call, and a write lands
// in the array when the call left it in place, else in its old block, which
// is let go with the hold.  A string is pinned instead (made unique first
// when it is written to) where the code using the place takes the pin off
// again and the character is written or kept for later, as a by-reference
// argument's is (a second reference would make a write copy it); elsewhere
// it is held, and a character written goes into the block the string and
// the hold share.
bool TZaroTree_Operator::HoldIndexed(int32_t& Offset, TResVar& L) {
  if (!L.HasType() || !L.VarPos.IsPointer || DeclAs<TZaroStackTempVar>(L.StackVar()) == nullptr) return false;
  const bool isString = IsRefCountedString(L.VarType);
  if (!isString && L.VarType->BaseType() != ltDynArray) return false;
  TZaroCompilerBase* c = Compiler();
  const TZaroCompilerBase::TPlaceHolds to = c->PlaceHolds;
  if (FreesNothing(FRight) && !(to.Kept && !ChangesNothing(GetLeft()))) return false;
  const bool write = isString && IsAssigning();
  const bool readable = L.GetReadable();
  const bool writeable = L.GetWriteable();
  const TResizesUnnoted unnoted(c);
  if (write) static_cast<TZaroType_String*>(L.VarType)->VarUnique(L.IncLock(1), Offset, &_DocPos);
  const bool pin = isString && to.List != nullptr && (write || to.Kept);
  TResVar held = pin ? PinString(c, L, Offset, &_DocPos) : c->HeldCopy(L, Offset, &_DocPos);
  if (to.List != nullptr) to.List->push_back({held.VarPos, held.IncLock(1), false, pin});
  held.VarType = L.VarType;
  held.SetReadWrite(readable, writeable);
  L.Spill(1);
  L = held;
  return write;
}

// An element's address taken from a temporary's value (F()[2],
// Copy(s, 1, 3)[1], (s + t)[i], F()[1][2], PChar(F()) + 6, PChar(F())^)
// points into that value, which the temporary alone holds: were the
// temporary reused while the address is (a call's own result put into it,
// say, after the element was passed to the call), the value, and the block
// the address points into, would be let go first.  The temporary is kept
// until the address's own is let go.  (An element of a variable's value is
// the variable's business.)
static void KeepElementOwner(EOperator Op, const TResVar& Element, const TResVar& Operand) {
  auto* element = DeclAs<TZaroStackTempVar>(Element.StackVar());
  auto* owner = DeclAs<TZaroStackTempVar>(Operand.StackVar());
  if (element == nullptr || owner == nullptr || element == owner || !Operand.HasType() || !Element.HasType())
    return;
  // Pointer arithmetic on an address into a temporary's value, or on the
  // temporary itself seen as a pointer (PChar(F()) + 6), and what such an
  // address points to (PChar(F())^, PChar(F())[i]).
  const bool pointer = Operand.VarType->BaseType() == ltPointer;
  if (Op != op_Index && !pointer) return;
  if ((Op == op_Plus || Op == op_Minus) && Element.VarType->BaseType() != ltPointer) return;
  bool holds = owner->Keeps() != nullptr;
  if (!holds && !Operand.VarPos.IsPointer && owner->VarType != nullptr) {
    // The temporary's own value: a block, or (indexed as what it is) the
    // characters or elements it holds itself.
    const EZaroBaseType b = owner->VarType->BaseType();
    holds = IsStringOrDynArray(owner->VarType) || (!pointer && (b == ltShortString || b == ltStaticArray));
  }
  if (holds) element->Keep(owner);
}

TResVar TZaroTree_Operator::Compile(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  if (!IsAssignmentOp(FOperatorType) || c->PlaceHolds.List != nullptr) return CompileOperation(Offset);
  // What the indexes of the target and of the value held (see HoldIndexed)
  // is given back once the assignment is made.
  std::vector<THeldArray> holds;
  TResVar r;
  {
    const TPlaceHoldScope scope(c, &holds, false);
    try {
      r = CompileOperation(Offset);
    } catch (...) {
      for (THeldArray& h : holds) h.Held.Spill(1);
      throw;
    }
  }
  if (!holds.empty()) ReleaseElementArrays(c, Offset, holds, nullptr, &_DocPos);
  return r;
}

TResVar TZaroTree_Operator::CompileOperation(int32_t& Offset) {
  TResVar l = NULLRESVAR, r = NULLRESVAR;
  const bool assigning = IsAssignmentOp(FOperatorType);
  try {
    // A routine called on the right may resize the array, or replace the
    // string, whose element the left side names: the element's address is
    // taken after the right side has run.
    const bool rightFirst =
        assigning && FLeft != nullptr && FRight != nullptr && NamesElement(GetLeft()) && !ChangesNothing(FRight);
    if (FLeft != nullptr) {
      TZaroType* t = ResType(true);
      if (t != nullptr && FastCast<TZaroTree_If>(FLeft) != nullptr) return CompileConditional(Offset);
      if (FOverloadOp) return CompileOverload(Offset);
      if (rightFirst) {
        StoreReplacement(this, FRight, FRight->SetExpectedType(GetLeft()->ResType()));
        r = FRight->Compile(Offset);
      }
      l = FLeft->Compile(Offset);
    }
    if (assigning && !l.GetWriteable()) RaiseNotAssignable();
    // A string assigned that is no local of this routine may be one whose
    // character a caller passed by reference (see HoldElementArrays); so
    // may one inside a record or an array assigned as a whole.
    if (assigning && l.VarType != nullptr && (IsRefCountedString(l.VarType) || l.VarType->GetFinalization())) {
      TZaroStackVar* v = l.StackVar();
      const bool local = v != nullptr && !l.VarPos.IsPointer && v->Stack() != nullptr &&
                         v->Stack()->Frame == Compiler()->StackInfo;
      if (!local) Compiler()->NoteStringAssignment();
    }
    if (!rightFirst && FOperatorType == op_Assign && CompileAppend(Offset, l)) return l;
    // So too an element read through its address on the left: its value is
    // held before the right side runs.
    // (An element's address is held in a temporary; a var parameter or a
    // function's result, also reached through an address, is the variable
    // itself.)
    if (!assigning && FOperatorType != op_Index && FOperatorType != op_Dot && l.VarPos.IsPointer && l.HasType() &&
        DeclAs<TZaroStackTempVar>(l.StackVar()) != nullptr && FRight != nullptr && !ChangesNothing(FRight)) {
      TResVar held = Compiler()->HeldCopy(l, Offset, &_DocPos);
      l.Spill(1);
      l = held;
    }
    const bool madeUnique = FOperatorType == op_Index && FRight != nullptr && HoldIndexed(Offset, l);
    bool direct = false;
    if (FRight != nullptr && !rightFirst) {
      StoreReplacement(this, FRight, FRight->SetExpectedType(RightOperandType(FOperatorType, l.VarType)));
      if (FOperatorType == op_Index)
        StoreReplacement(this, FRight, FRight->SetExpectedType(Compiler()->GetBaseType(ltInt64)));
      auto* d = FastCast<TZaroTree_DestExprBase>(FRight);
      bool asked = false;
      if (FOperatorType == op_Assign && FLeft != nullptr && l.GetWriteable() && d != nullptr &&
          d->Dest().MemPos() == mpNone) {
        d->SetDest(l);
        asked = true;
      }
      r = FRight->Compile(Offset);
      // A procedure (WriteLn) left with the destination gives no value:
      // the assignment below refuses it.
      direct = asked && d->Dest().MemPos() != mpNone && FRight->ResType() != nullptr;
    }
    if (direct) {
      SetDest(NULLRESVAR);
      static_cast<TZaroTree_DestExprBase*>(FRight)->SetDest(NULLRESVAR);
      r.Spill(1);
      return l;
    }
    TZaroType* t = l.VarType;
    TZaroType* tmpType = nullptr;
    if (t == nullptr) t = tmpType = new TZaroType(ltUnknown, Compiler(), "", nullptr);
    EZaroEvalFlags flags = EvalFlags();
    if (madeUnique) flags.Exclude(lefAssigning);
    TResVar res;
    try {
      res = t->Eval(FOperatorType, FDest, l, r, flags, Offset, &_DocPos);
    } catch (const zrException& e) {
      delete tmpType;
      ReRaiseAt(e, _DocPos);
    } catch (...) {
      delete tmpType;
      throw;
    }
    delete tmpType;
    if (FOperatorType == op_Index || FOperatorType == op_Plus || FOperatorType == op_Minus ||
        FOperatorType == op_Deref)
      KeepElementOwner(FOperatorType, res, l);
    l.Spill(1);
    r.Spill(1);
    return res;
  } catch (...) {
    l.Spill(1);
    r.Spill(1);
    throw;
  }
}

}  // namespace vantrel
