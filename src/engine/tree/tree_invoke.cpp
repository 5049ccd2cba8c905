#include "engine/tree/tree_invoke.h"

#include <limits>
#include <memory>

#include "engine/base/exceptions.h"
#include "engine/eval/eval_grid.h"
#include "engine/tree/tree_factory.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_operator.h"
#include "engine/types/ordinal_types.h"
#include "engine/types/overloads.h"

namespace vantrel {

bool CanStack(const TZaroType* T) {
  if (T == nullptr) return false;
  const EZaroBaseType b = T->BaseType();
  return (b >= ltUInt8 && b <= ltWideChar) || (b >= ltSmallEnum && b <= ltLargeSet);
}

bool IsStringOrDynArray(const TZaroType* T) {
  const EZaroBaseType b = T->BaseType();
  return b == ltAnsiString || b == ltWideString || b == ltUnicodeString || b == ltDynArray;
}

namespace {

bool SameType(const TZaroType* A, const TZaroType* B) {
  return A == B || (A != nullptr && B != nullptr && A->Equals(B, true));
}

// A raw-buffer routine is no argument for a procedural parameter whose type
// lacks the mark; the argument of a type the parameter's equals is passed
// as it is, without the assignment that refuses it.
void RefuseRawBufferArgument(const TZaroParameter& Par, const TResVar& Arg, const TDocPos& At) {
  if (const auto* m = DeclAs<TZaroType_Method>(Par.VarType); m != nullptr && Arg.HasType())
    m->RefuseRawBufferRoutine(Arg.VarType, &At);
}

// A fresh destination for an argument made writeable.  A place on the
// evaluation stack keeps its plain form: zeroing the room of a managed type
// does not move the top, so the assignment itself pushes the value or
// reserves its room (a static array of any size); marked force-variable it
// would be taken for room that already exists.
void MakeWriteableDestination(TResVar& ADest) { ADest.SetConstant(false, ADest.MemPos() != mpStack); }

// Reinterpretation rather than conversion (the same choice for constant
// and compiled casts).
bool Reinterprets(TZaroType* T, TZaroType* VT) {
  if (VT == nullptr) return true;
  if (SameType(T, VT) || T->GetSize() == VT->GetSize())
    return !(IsStringOrDynArray(T) && T->CompatibleWith(VT));
  return false;
}

// Boolean or one of the wide booleans: a boolean constant cast to one keeps
// the value the boolean assignments give it.
bool IsBooleanCastTarget(const TZaroType* T) {
  const EZaroBaseType b = T->BaseType();
  return b == ltBoolean || eval::IsWideBooleanType(b);
}

}  // namespace

// ---------------------------------------------------------------------------

TZaroTree_Invoke::TZaroTree_Invoke(TZaroTree_ExprBase* Ident, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_DestExprBase(ACompiler, ADocPos) {
  SetExpr(Ident);
}

TZaroTree_Invoke::TZaroTree_Invoke(TZaroTree_ExprBase* Ident, const TZaroTree_Base* ASource)
    : TZaroTree_DestExprBase(ASource) {
  SetExpr(Ident);
}

TZaroTree_Invoke::TZaroTree_Invoke(std::string_view Ident, TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_DestExprBase(ACompiler, ADocPos) {
  SetExpr(new TZaroTree_GlobalVar(ACompiler->GetGlobalVar(Ident), ACompiler, ADocPos));
}

TZaroTree_Invoke::TZaroTree_Invoke(std::string_view Ident, const TZaroTree_Base* ASource)
    : TZaroTree_DestExprBase(ASource) {
  SetExpr(new TZaroTree_GlobalVar(Compiler()->GetGlobalVar(Ident), ASource));
}

TZaroTree_Invoke::TZaroTree_Invoke(TZaroGlobalVar* Ident, const TZaroTree_Base* ASource)
    : TZaroTree_DestExprBase(ASource) {
  SetExpr(new TZaroTree_GlobalVar(Ident, ASource));
}

TZaroTree_Invoke::TZaroTree_Invoke(TZaroType* Ident, const TZaroTree_Base* ASource) : TZaroTree_DestExprBase(ASource) {
  SetExpr(new TZaroTree_VarType(Ident, ASource));
}

TZaroTree_Invoke::~TZaroTree_Invoke() {
  SetRealIdent(nullptr);
  FreeChild(FExpr);
  std::vector<TZaroTree_ExprBase*> params;
  params.swap(FParams);
  for (auto it = params.rbegin(); it != params.rend(); ++it)
    if (*it != nullptr && (*it)->Parent() == this) {
      (*it)->SetParentDirect(nullptr);
      delete *it;
    }
}

void TZaroTree_Invoke::SetExpr(TZaroTree_ExprBase* Node) {
  if (FExpr != nullptr && FExpr != Node) {
    SetRealIdent(nullptr);
    ClearCache();
    FreeChild(FExpr);
  }
  FExpr = Node;
  if (Node != nullptr) Node->SetParent(this);
  auto* g = FastCast<TZaroTree_GlobalVar>(Node);
  if (g != nullptr && FastCast<TZaroTree_VarType>(Node) == nullptr && g->GlobalVar() != nullptr)
    if (auto* tt = DeclAs<TZaroType_Type>(g->GlobalVar()->VarType))
      SetExpr(new TZaroTree_VarType(tt->TType(), Node));
}

void TZaroTree_Invoke::SetRealIdent(TZaroTree_ExprBase* Node) {
  if (Node != nullptr && FExpr == nullptr) SetExpr(Node);
  if (FRealIdent != nullptr && FRealIdent != Node && FRealIdent != FExpr) {
    TZaroTree_ExprBase* old = FRealIdent;
    FRealIdent = nullptr;
    // The callee is the resolution's left operand: take it back first.
    if (FExpr != nullptr && FExpr->Parent() != this) FExpr->SetParent(this);
    if (old->Parent() == this) old->SetParentDirect(nullptr);
    delete old;
  }
  FRealIdent = Node;
  if (Node != nullptr && Node != FExpr) Node->SetParent(this);
}

TZaroTree_ExprBase* TZaroTree_Invoke::getRealIdent(TZaroType* ExpectType) {
  if (FRealIdent == nullptr && !IsEmpty(FExpr) && !TreeIs<TZaroTree_VarType>(FExpr)) {
    if (auto* om = DeclAs<TZaroType_OverloadedMethod>(FExpr->ResType())) {
      if (!FHasFailedArgTypes) FFailedArgTypes = getParamTypes();
      const int32_t index = om->GetMethodIndex(std::span<TZaroType* const>(FFailedArgTypes), ExpectType);
      FHasFailedArgTypes = index < 0;
      if (index >= 0) {
        TZaroTypeArray().swap(FFailedArgTypes);
        TZaroTree_ExprBase* callee = FExpr;
        auto* op = new TZaroTree_Operator(op_Index, callee);
        op->SetLeft(callee);  // the callee's parent becomes the operator
        FExpr = callee;       // DeleteChild cleared it
        TZaroTree_Integer src("0", callee);
        op->SetRight(new TZaroTree_Integer(int64_t{index}, &src));
        op->SetParentDirect(this);
        TZaroTree_Base* f = op->FoldConstants(false);
        op->SetParentDirect(nullptr);
        // The fold may have replaced (and freed) the callee itself: a
        // qualified name (unit.Name) folds to the routine it names.
        callee = op->GetLeft();
        FExpr = callee;
        if (f != op) {
          op->DeleteChild(callee);
          callee->SetParentDirect(nullptr);
          callee->SetParent(this);
          FExpr = callee;
          delete op;
        }
        FRealIdent = static_cast<TZaroTree_ExprBase*>(f);
        FRealIdent->SetParentDirect(this);
      }
    }
  }
  if (FRealIdent != nullptr || ExpectType != nullptr) return FRealIdent;
  return FExpr;
}

TZaroTypeArray TZaroTree_Invoke::getParamTypes() {
  TZaroTypeArray r;
  for (TZaroTree_ExprBase* p : FParams) r.push_back(IsEmpty(p) ? nullptr : p->ResType());
  return r;
}

std::string TZaroTree_Invoke::getParamTypesStr() {
  std::string s;
  for (TZaroTree_ExprBase* p : FParams) {
    if (!s.empty()) s += ", ";
    TZaroType* t = IsEmpty(p) ? nullptr : p->ResType();
    s += t ? t->GetAsString() : "*unknown*";
  }
  return s;
}

int32_t TZaroTree_Invoke::AddParam(TZaroTree_ExprBase* P) {
  FParams.push_back(P);
  ClearCache();
  if (P != nullptr) P->SetParent(this);
  return static_cast<int32_t>(FParams.size()) - 1;
}

TZaroTree_ExprBase* TZaroTree_Invoke::TakeParam(int32_t AIndex) {
  if (AIndex < 0 || AIndex >= static_cast<int32_t>(FParams.size())) return nullptr;
  TZaroTree_ExprBase* p = FParams[static_cast<std::size_t>(AIndex)];
  FParams.erase(FParams.begin() + AIndex);
  if (p != nullptr && p->Parent() == this) p->SetParentDirect(nullptr);
  ClearCache();
  return p;
}

void TZaroTree_Invoke::DeleteChild(TZaroTree_Base* Node) {
  if (Node != nullptr) {
    if (Node == FExpr)
      FExpr = nullptr;
    else if (Node == FRealIdent)
      FRealIdent = nullptr;
    else
      for (std::size_t i = 0; i < FParams.size(); ++i)
        if (FParams[i] == Node) {
          FParams.erase(FParams.begin() + static_cast<std::ptrdiff_t>(i));
          break;
        }
  }
  ClearCache();
}

TZaroTree_Base* TZaroTree_Invoke::SetExpectedType(TZaroType* ExpectType) {
  if (ExpectType != nullptr) {
    SetRealIdent(nullptr);
    (void)getRealIdent(ExpectType);
  }
  return this;
}

void TZaroTree_Invoke::ClearCache() {
  FHasFailedArgTypes = false;
  if (FRealIdent != nullptr) SetRealIdent(nullptr);
  TZaroTree_DestExprBase::ClearCache();
}

bool TZaroTree_Invoke::IsCast() { return FastCast<TZaroTree_VarType>(getRealIdent()) != nullptr; }

TZaroType* TZaroTree_Invoke::CastType() {
  auto* vt = FastCast<TZaroTree_VarType>(getRealIdent());
  return vt ? vt->VarType() : nullptr;
}

TZaroType* TZaroTree_Invoke::ResType() {
  if (FResType == nullptr) {
    // Resolve once and answer both questions from it: a failed resolution is
    // not stored, and each attempt asks every argument for its type again, so
    // a second attempt here would double the work at every level of nested
    // calls that do not resolve (exponential in the nesting depth).
    TZaroTree_ExprBase* r = getRealIdent();
    if (auto* vt = FastCast<TZaroTree_VarType>(r))
      FResType = vt->VarType();
    else if (!IsEmpty(r))
      if (auto* m = DeclAs<TZaroType_Method>(r->ResType())) FResType = m->Res;
  }
  return FResType;
}

bool TZaroTree_Invoke::IsConstant() {
  if (FConstant == bUnknown) {
    FConstant = bFalse;
    if (IsCast() && FParams.size() == 1 && !IsEmpty(FParams[0])) {
      TZaroTree_Base* n = FParams[0]->SetExpectedType(CastType());
      if (n != FParams[0]) {
        FParams[0] = static_cast<TZaroTree_ExprBase*>(n);
        n->SetParentDirect(this);
      }
      FConstant = FParams[0]->IsConstant() ? bTrue : bFalse;
    }
  }
  return FConstant == bTrue;
}

const TZaroBaseDeclClass* TZaroTree_Invoke::ArgOrNode(std::size_t I) const {
  if (I < FParams.size() && FParams[I] != nullptr) return FParams[I];
  return this;
}

void TZaroTree_Invoke::InsertImplicit(int32_t ACount) {
  FImplicit = ACount > 0 ? ACount : 0;
  FParams.insert(FParams.begin(), static_cast<std::size_t>(FImplicit), nullptr);
}

void TZaroTree_Invoke::RemoveImplicit() {
  const auto n = std::min<std::size_t>(static_cast<std::size_t>(FImplicit), FParams.size());
  FParams.erase(FParams.begin(), FParams.begin() + static_cast<std::ptrdiff_t>(n));
  FImplicit = 0;
}

namespace {
void RaiseAt(const std::string& Msg, const TZaroBaseDeclClass* At) { ZaroException(Msg, {At}); }
}  // namespace

TZaroGlobalVar* TZaroTree_Invoke::EvaluateCast() {
  TZaroCompilerBase* c = Compiler();
  try {
    TZaroType* t = CastType();
    if (FParams.size() != 1 || IsEmpty(FParams[0]) || t == nullptr) ZaroException("Invalid cast");
    TZaroTree_Base* n = FParams[0]->SetExpectedType(t);
    if (n != FParams[0]) {
      FParams[0] = static_cast<TZaroTree_ExprBase*>(n);
      n->SetParentDirect(this);
    }
    TZaroGlobalVar* v = FParams[0]->Evaluate();
    TZaroType* vt = v ? v->VarType : nullptr;
    if (v == nullptr) ZaroException("Invalid cast");
    // A LongBool, WordBool or ByteBool constant cast to an integer, character
    // or enumeration type is the Boolean it stands for, 0 or 1: True and False
    // are LongBools of -1 and 0 (so is a folded comparison), which taken by
    // their bits made Integer(True) -1 and Int64(True) 4294967295, where a
    // Boolean variable holding True gives 1.  The cast goes on from that
    // Boolean, as it does from the variable.
    if (IsWideBoolean(vt) && t->IsOrdinal(false) && !IsBooleanCastTarget(t) && v->GetReadable()) {
      if (auto* b = DeclAs<TZaroType_Boolean>(c->GetBaseType(ltBoolean))) {
        TZaroGlobalVar* k = b->NewGlobalVar(OrdinalValueOf(v), "", nullptr);
        k->SetConstant(true);
        v = static_cast<TZaroGlobalVar*>(c->AddManagedVar(k, false));
        vt = b;
      }
    }
    if (!Reinterprets(t, vt)) {
      TZaroGlobalVar* r;
      if (t->CompatibleWith(vt)) {
        // The target is freed here when the value does not fit it.
        std::unique_ptr<TZaroGlobalVar> target(t->NewGlobalVarP(nullptr, "", nullptr));
        r = t->EvalConst(op_Assign, target.get(), v, EZaroEvalFlags{});
        if (r == target.get()) target.release();
      } else if (t->IsOrdinal(false) && vt->IsOrdinal(false)) {
        TZaroType* vInt = c->GetBaseType(vt->GetBaseIntType());
        TZaroType* tInt = c->GetBaseType(t->GetBaseIntType());
        if (vInt == nullptr || tInt == nullptr) ZaroException("Invalid cast");
        std::unique_ptr<TZaroGlobalVar> target(tInt->NewGlobalVarP(nullptr, "", nullptr));
        target->SetWriteable(true);
        v->VarType = vInt;
        try {
          r = tInt->EvalConst(op_Assign, target.get(), v, EZaroEvalFlags{});
        } catch (...) {
          v->VarType = vt;
          throw;
        }
        v->VarType = vt;
        if (r == target.get()) target.release();
        if (r != nullptr) r->VarType = t;
      } else {
        ZaroException("Invalid cast");
      }
      if (r != nullptr) r = static_cast<TZaroGlobalVar*>(c->AddManagedVar(r, false));
      return r;
    }
    TZaroGlobalVar* r = t->NewGlobalVarP(v->Ptr(), "", nullptr);
    r->SetConstant(true);
    return static_cast<TZaroGlobalVar*>(c->AddManagedVar(r, !v->Name().empty()));
  } catch (const zrException& e) {
    ReRaiseAt(e, _DocPos);
  }
}

TZaroGlobalVar* TZaroTree_Invoke::CallNative(TZaroGlobalVar* ACallee) {
  TZaroCompilerBase* c = Compiler();
  auto* m = static_cast<TZaroType_Method*>(ACallee->VarType);
  if (m->Res == nullptr) RaiseAt("Procedures cannot be used for constant evaluation", FRealIdent ? FRealIdent : FExpr);
  InsertImplicit(m->ImplicitParams);
  struct TGuard {
    TZaroTree_Invoke* N;
    ~TGuard() { N->RemoveImplicit(); }
  } guard{this};
  const TParameterList& params = m->Params();
  if (FParams.size() > params.size()) RaiseAt("Too many parameters found", FParams[params.size()]);
  const bool ofObject = m->IsMethodOfObject();
  std::vector<void*> block;
  if (ofObject) block.push_back(static_cast<void**>(ACallee->Ptr())[1]);
  for (std::size_t i = 0; i < params.size(); ++i) {
    const TZaroParameter& par = params[i];
    TZaroGlobalVar* v;
    const bool missing = i >= FParams.size() || IsEmpty(FParams[i]);
    if (missing) {
      v = DeclAs<TZaroGlobalVar>(par.Default);
      if (v == nullptr)
        ZaroExceptionFmt("No default value for parameter %d found",
                         {static_cast<int64_t>(i) + 1 - m->ImplicitParams}, {ArgOrNode(i)});
    } else {
      TZaroTree_Base* n = FParams[i]->SetExpectedType(par.VarType);
      if (n != FParams[i]) {
        FParams[i] = static_cast<TZaroTree_ExprBase*>(n);
        n->SetParentDirect(this);
      }
      v = FParams[i]->Evaluate();
    }
    if (v == nullptr || par.ParType == zrtVar || par.ParType == zrtOut)
      RaiseAt("Cannot invoke identifier1", ArgOrNode(i));
    if (par.VarType != nullptr && !SameType(par.VarType, v->VarType)) {
      if (!par.VarType->CompatibleWith(v->VarType))
        ZaroExceptionFmt("Expected variable of type \"%s\", got \"%s\"",
                         {TypeNameOf(par.VarType), TypeNameOf(v->VarType)}, {ArgOrNode(i)});
      try {
        TZaroGlobalVar* conv =
            par.VarType->EvalConst(op_Assign, par.VarType->NewGlobalVarP(nullptr, "", nullptr), v, EZaroEvalFlags{});
        v = static_cast<TZaroGlobalVar*>(c->AddManagedVar(conv, false));
      } catch (const zrException& e) {
        ReRaiseAt(e, ArgOrNode(i)->GetDocPos());
      }
    }
    block.push_back(v->Ptr());
  }
  TZaroGlobalVar* res = m->Res->NewGlobalVarP(nullptr, "", nullptr);
  res = static_cast<TZaroGlobalVar*>(c->AddManagedVar(res, false));
  auto fn = reinterpret_cast<TZaroImportedFunc>(*static_cast<void**>(ACallee->Ptr()));
  fn(reinterpret_cast<PParamArray>(block.data()), res->Ptr());
  res->SetConstant(true);
  return res;
}

TZaroGlobalVar* TZaroTree_Invoke::Evaluate() {
  TZaroTree_ExprBase* callee = FRes == nullptr ? getRealIdent() : nullptr;
  if (callee != nullptr) {
    if (FastCast<TZaroTree_VarType>(callee) != nullptr) {
      FRes = EvaluateCast();
    } else {
      TZaroGlobalVar* v = nullptr;
      try {
        v = callee->Evaluate();
      } catch (const zrException&) {
        v = nullptr;
      }
      if (v == nullptr || !v->HasType() || v->Ptr() == nullptr || v->VarType->BaseType() != ltImportedMethod ||
          DeclAs<TZaroType_Method>(v->VarType) == nullptr) {
        if (DeclAs<TZaroType_OverloadedMethod>(callee->ResType()) != nullptr)
          ZaroExceptionFmt("Don't know which overloaded method to call with params (%s)", {getParamTypesStr()},
                           {static_cast<const TZaroBaseDeclClass*>(callee)});
        ZaroException("Cannot invoke identifier2", _DocPos);
      }
      if (auto* mt = DeclAs<TZaroType_MethodOfType>(v->VarType))
        if ((mt->SelfParam == zrtVar || mt->SelfParam == zrtOut) && !v->GetReadable())
          RaiseAt("Variable expected", callee);
      FRes = CallNative(v);
    }
  }
  return TZaroTree_DestExprBase::Evaluate();
}

// ---------------------------------------------------------------------------
// Compiling

TResVar TZaroTree_Invoke::GetStackVar(TZaroTree_ExprBase* Node, int32_t& Offset, bool& Hold) {
  if (auto* d = FastCast<TZaroTree_DestExprBase>(Node); d != nullptr && CanStack(Node->ResType()))
    d->SetDest(STACKRESVAR);
  TResVar r = Node->Compile(Offset);
  auto* t = DeclAs<TZaroStackTempVar>(r.StackVar());
  // A temporary whose own value must be released (a string a call returned,
  // seen through a cast as PChar(F())), or that keeps such a temporary (an
  // address into its value, PChar(F()) + 2), stays where it is until the
  // call is made: the caller holds it.
  Hold = t != nullptr && !r.VarPos.IsPointer &&
         (t->Keeps() != nullptr || (t->VarType != nullptr && t->VarType->GetFinalization())) && r.HasType() &&
         !r.VarType->GetFinalization();
  if (t != nullptr && !r.VarPos.IsPointer && t->GetLocked() && r.HasType() && !r.VarType->GetFinalization() &&
      !Hold) {
    t->DecLock(1);
    if (!t->GetLocked()) return Compiler()->PopVarToStack(r, Offset, &Node->_DocPos);
    t->IncLock(1);
  }
  return r;
}

void TZaroTree_Invoke::AssignToTempVar(int32_t& Offset, TResVar& ParamVar, const TZaroParameter& Param,
                                       EMemoryPos MemPos, const TDocPos& DocPos) {
  TZaroCompilerBase* c = Compiler();
  const bool kindOk = Param.ParType == zrtNormal || Param.ParType == zrtConst || Param.ParType == zrtConstRef;
  if (!kindOk || Param.VarType == nullptr || !Param.VarType->CompatibleWith(ParamVar.VarType))
    ZaroExceptionFmt("Expected variable of type \"%s\", got \"%s\"",
                     {TypeNameOf(Param.VarType), TypeNameOf(ParamVar.VarType)}, DocPos);
  try {
    TResVar dest;
    if (MemPos == mpVar) {
      dest = TResVar::New(c->GetTempVar(Param.VarType, 1));
    } else if (Param.VarType->GetInitialization()) {
      if (!CopiesInOne(Param.VarType, ParamVar)) {
        ParamVar = ManagedToStack(Offset, Param.VarType, ParamVar, DocPos);
        return;
      }
      // A temporary only the argument holds (a function's result, a
      // concatenation) moves: no reference is taken, and none is left for
      // the frame to release later.
      if (HeldByArgumentAlone(ParamVar)) {
        ParamVar = MoveToStack(Offset, Param.VarType, ParamVar, DocPos);
        return;
      }
      // The copy lands in the room the machine has just noted.
      NoteStackRoom(Offset, Param.VarType, DocPos);
      dest = c->GetTempStackVar(Param.VarType);
    } else {
      dest = c->GetTempStackVar(Param.VarType);
    }
    MakeWriteableDestination(dest);
    TResVar none = NULLRESVAR;
    TResVar r = Param.VarType->Eval(op_Assign, none, dest, ParamVar, EZaroEvalFlags{}, Offset, &DocPos);
    (void)r;
    ParamVar.Spill(1);
    ParamVar = dest;
  } catch (const zrException& e) {
    ReRaiseAt(e, DocPos);
  }
}

// The arguments of managed types are noted by the machine as the run's
// (ocInitStack with the type) until the call takes them, so that a call
// never made (a later argument raises, a stop comes) still has them
// released.  Between the note and the value's landing in its room nothing
// may use the room or make a script call: a value of the same string,
// Variant or set type lands with the copy's one instruction; any other
// (a dynamic array's copy, a record's field by field, a conversion) goes
// through a temporary of the frame, whose handler releases it until it
// moves onto the stack right after the note.
bool TZaroTree_Invoke::CopiesInOne(const TZaroType* Type, const TResVar& Value) {
  switch (Type->BaseType()) {
    case ltAnsiString:
    case ltWideString:
    case ltUnicodeString:
    case ltVariant:
    case ltSmallSet:
    case ltLargeSet:
      return Value.HasType() && SameType(Type, Value.VarType);
    default:
      return false;
  }
}

// A whole temporary of the frame that no one but the argument's compile
// holds locked.
bool TZaroTree_Invoke::HeldByArgumentAlone(const TResVar& Value) {
  auto* t = DeclAs<TZaroStackTempVar>(Value.StackVar());
  if (t == nullptr || Value.VarPos.IsPointer || Value.VarPos.Offset != 0 || !t->GetLocked()) return false;
  t->DecLock(1);
  const bool alone = !t->GetLocked();
  t->IncLock(1);
  return alone;
}

// The zeroed room of a value of Type on top of the stack, noted as the
// run's when Type's values hold anything to release.
void TZaroTree_Invoke::NoteStackRoom(int32_t& Offset, TZaroType* Type, const TDocPos& DocPos) {
  Compiler()->Emitter()->_InitStack(static_cast<TStackOffset>(Type->GetSize()),
                                    Type->GetFinalization() ? Type : nullptr, Offset, &DocPos);
}

// The temporary Temp moves into a noted room (and gives back its lock).
TResVar TZaroTree_Invoke::MoveToStack(int32_t& Offset, TZaroType* Type, const TResVar& Temp, const TDocPos& DocPos) {
  NoteStackRoom(Offset, Type, DocPos);
  return Compiler()->PopVarToStack(Temp, Offset, &DocPos);
}

// Value gives back the lock its compile took.
TResVar TZaroTree_Invoke::ManagedToStack(int32_t& Offset, TZaroType* Type, TResVar& Value, const TDocPos& DocPos) {
  TResVar temp = TResVar::New(Compiler()->GetTempVar(Type, 1));
  MakeWriteableDestination(temp);
  TResVar none = NULLRESVAR;
  (void)Type->Eval(op_Assign, none, temp, Value, EZaroEvalFlags{}, Offset, &DocPos);
  Value.Spill(1);
  return MoveToStack(Offset, Type, temp, DocPos);
}

TResVar TZaroTree_Invoke::AssignToStack(int32_t& Offset, const TResVar& AVar, const TDocPos& DocPos, bool Addr) {
  TZaroCompilerBase* c = Compiler();
  if (AVar.MemPos() == mpStack) return AVar;
  if (AVar.MemPos() == mpNone || (!AVar.HasType() && !Addr)) ZaroException("It's impossible!", DocPos);
  if (Addr) {
    TZaroType* pt = c->GetBaseType(ltPointer);
    TResVar dest = c->GetTempStackVar(pt);
    c->Emitter()->_Eval(pt->GetEvalProc(op_Addr, ltUnknown, ltUnknown), dest, AVar, NULLRESVAR, Offset, &DocPos);
    return dest;
  }
  if (AVar.VarType->GetInitialization()) {
    TResVar value = AVar;
    value.IncLock(1);
    return ManagedToStack(Offset, AVar.VarType, value, DocPos);
  }
  TResVar dest = c->GetTempStackVar(AVar.VarType);
  MakeWriteableDestination(dest);
  TResVar none = NULLRESVAR;
  (void)AVar.VarType->Eval(op_Assign, none, dest, AVar, EZaroEvalFlags{}, Offset, &DocPos);
  return dest;
}

void TZaroTree_Invoke::CompileArgument(int32_t& Offset, std::size_t I, const TZaroParameter& Par, TResVar& Into) {
  TZaroTree_ExprBase* arg = FParams[I];
  if (Par.ParType != zrtVar && Par.ParType != zrtOut) {
    arg->CompileToTempVar(Offset, Into, 0);
    return;
  }
  // Compiled as a place the callee writes to (its answers asked afresh).
  struct TWriting {
    TZaroTree_Invoke* self;
    TZaroTree_ExprBase* arg;
    ~TWriting() {
      self->FWritingArg = nullptr;
      arg->ClearCache();
    }
  } writing{this, arg};
  FWritingArg = arg;
  arg->ClearCache();
  arg->CompileToTempVar(Offset, Into, 0);
}

TZaroGlobalVar* PushAddressFor(TZaroCompilerBase* C, std::string_view AName, const TResVar& V, int32_t& Offset,
                               const TDocPos* Pos) {
  TZaroGlobalVar* fn = C->GetGlobalVar(AName);
  if (fn == nullptr) {
    if (Pos != nullptr) ZaroException("It's impossible!", *Pos);
    ZaroException("It's impossible!");
  }
  TResVar addr = C->GetTempStackVar(ltPointer);
  addr.SetConstant(false);
  C->Emitter()->_Eval(GETEVALPROC(op_Addr, ltUnknown, ltUnknown), addr, V, NULLRESVAR, Offset, Pos);
  return fn;
}

namespace {

// The string kinds whose blocks a character passed by reference pins.
bool IsPinnedString(EZaroBaseType B) { return B == ltAnsiString || B == ltUnicodeString || B == ltWideString; }

// Calls the compiler function AName with the address of V as its one
// argument; a function's result goes to Res.
void CallOnAddress(TZaroCompilerBase* C, std::string_view AName, const TResVar& V, const TResVar& Res,
                   int32_t& Offset, const TDocPos* Pos) {
  TZaroGlobalVar* fn = PushAddressFor(C, AName, V, Offset, Pos);
  if (Res.MemPos() == mpNone)
    C->Emitter()->_InvokeImportedProc(TResVar::New(fn), 8, Offset, Pos);
  else
    C->Emitter()->_InvokeImportedFunc(TResVar::New(fn), Res, 8, Offset, Pos);
}

}  // namespace

TResVar PinString(TZaroCompilerBase* C, const TResVar& V, int32_t& Offset, const TDocPos* Pos) {
  TResVar pin = TResVar::New(C->GetTempVar(ltPointer, 1));
  CallOnAddress(C, "!str_pin", V, pin, Offset, Pos);
  return pin;
}

// A callee may resize (or empty) a dynamic array whose element it was given
// by reference, as a var or const parameter or as a record method's Self:
// Grow(arr[1]) whose body sets arr's length.  The element's block would be
// freed under the parameter.  Holding a reference for the call makes the
// resize copy instead, so the parameter goes on naming the old block, alive
// until the call returns (writes through it after the resize land there, as
// with any array shared at the time).  Every array along the way is held
// (m[i][j]: m and m[i]; p^.items[i]: p^.items); an array named by an
// expression that may change something when run again is not.
//
// A string's character is another matter: a second reference would make
// the callee's own writes to the string copy it, and lose the writes made
// through the parameter.  The block is pinned instead (StrBlockPin): it
// stays where it is, and alive, until the call returns, whatever the
// callee does to the string; a pin leaves the string's count alone.
void HoldElementArrays(TZaroCompilerBase* C, int32_t& Offset, TZaroTree_ExprBase* Arg,
                       std::vector<THeldArray>& Holds, const TZaroGlobalVar* SkipUnless, const TDocPos* Pos) {
  std::vector<TZaroTree_ExprBase*> arrays;
  bool strings = false;
  for (auto* o = FastCast<TZaroTree_Operator>(Arg); o != nullptr;) {
    if (o->OperatorType() != op_Index && o->OperatorType() != op_Dot) break;
    TZaroTree_ExprBase* left = o->GetLeft();
    if (left == nullptr) break;
    if (o->OperatorType() == op_Index) {
      TZaroType* t = left->ResType();
      const EZaroBaseType b = t != nullptr ? t->BaseType() : ltUnknown;
      if ((b == ltDynArray || IsPinnedString(b)) && ChangesNothing(left)) {
        arrays.push_back(left);
        strings = strings || IsPinnedString(b);
      }
    }
    o = FastCast<TZaroTree_Operator>(left);
  }
  if (arrays.empty()) return;
  const TResizesUnnoted unnoted(C);
  const bool region = SkipUnless != nullptr;
  const std::size_t index = region ? C->OpenHoldRegion(SkipUnless, Offset, Pos, strings) : 0;
  for (auto it = arrays.rbegin(); it != arrays.rend(); ++it) {
    TZaroTree_ExprBase* a = *it;
    a->ClearCache();
    TResVar v = a->Compile(Offset);
    a->ClearCache();
    // A variable held already (a second argument naming it) is not held again.
    bool known = false;
    for (const THeldArray& h : Holds) known = known || (h.Source == v.VarPos && !v.OwnValue());
    if (!known && v.HasType() && v.MemPos() != mpNone && v.MemPos() != mpStack) {
      if (IsPinnedString(v.VarType->BaseType()))
        Holds.push_back({v.VarPos, PinString(C, v, Offset, Pos), region, true});
      else
        Holds.push_back({v.VarPos, C->HeldCopy(v, Offset, Pos), region});
    }
    v.Spill(1);
  }
  if (region) C->CloseHoldRegion(index, Offset);
}

void ReleaseElementArrays(TZaroCompilerBase* C, int32_t& Offset, std::vector<THeldArray>& Holds,
                          const TZaroGlobalVar* SkipUnless, const TDocPos* Pos) {
  const TResizesUnnoted unnoted(C);
  // The holds taken behind a jump are given back behind one; the others
  // always.
  for (const bool skippable : {false, true}) {
    bool any = false;
    for (const THeldArray& h : Holds) any = any || h.Skippable == skippable;
    if (!any) continue;
    bool strings = false;
    for (const THeldArray& h : Holds) strings = strings || (h.Skippable == skippable && h.Pinned);
    const std::size_t index = skippable ? C->OpenHoldRegion(SkipUnless, Offset, Pos, strings) : 0;
    for (THeldArray& h : Holds) {
      if (h.Skippable != skippable) continue;
      if (h.Pinned)
        CallOnAddress(C, "!str_unpin", h.Held, NULLRESVAR, Offset, Pos);
      else
        C->FinalizeVar(h.Held, Offset, Pos);
      h.Held.Spill(1);
    }
    if (skippable) C->CloseHoldRegion(index, Offset);
  }
  Holds.clear();
}

void TZaroTree_Invoke::HoldArrays(int32_t& Offset, TZaroTree_ExprBase* Arg, std::vector<THeldArray>& Holds,
                                  bool Skippable) {
  if (FMayResize)
    HoldElementArrays(Compiler(), Offset, Arg, Holds, Skippable ? FResizingCallee : nullptr, &_DocPos);
}

bool TZaroTree_Invoke::LaterArgumentsCalm(std::size_t First) const {
  for (std::size_t i = First; i < FParams.size(); ++i)
    if (!IsEmpty(FParams[i]) && !ChangesNothing(FParams[i])) return false;
  return true;
}

// A native function that is no object's method and takes every argument by
// value without a procedural one cannot reach a script array, nor call back
// into the script: it resizes nothing.  A script routine named directly
// resizes as its body does, which the end of the compile tells.  Anything
// else may (a var argument holding an array, a procedural value, a method).
bool TZaroTree_Invoke::MayResize(const TResVar& IdentVar, TZaroType_Method* M) {
  FResizingCallee = nullptr;
  for (const TZaroParameter& par : M->Params()) {
    if (par.ParType == zrtVar || par.ParType == zrtOut) {
      if (par.VarType == nullptr || par.VarType->GetFinalization()) return true;
      if (M->BaseType() == ltImportedMethod) return true;
    }
    if (par.VarType != nullptr && DeclAs<TZaroType_Method>(par.VarType) != nullptr) return true;
  }
  if (M->BaseType() == ltImportedMethod) return M->IsMethodOfObject() || M->ImplicitParams != 0;
  if (M->BaseType() != ltScriptMethod) return true;
  // A record's method (never virtual) called as value.Name.
  auto* mt = DeclAs<TZaroType_MethodOfType>(M);
  auto* dot = FastCast<TZaroTree_Operator>(getRealIdent());
  if (mt != nullptr && mt->SelfParam != zrtNormal && dot != nullptr && dot->OperatorType() == op_Dot &&
      dot->GetLeft() != nullptr) {
    auto* field = dynamic_cast<TZaroTree_Field*>(dot->Right());
    TZaroType* t = dot->GetLeft()->ResType();
    const std::string name = field != nullptr ? FieldNameText(field->GlobalVar()) : std::string();
    if (t != nullptr && !name.empty() && t->HasSubDeclaration(name, bTrue)) FResizingCallee = t->FirstMember(name);
    return true;
  }
  if (IdentVar.MemPos() != mpMem || IdentVar.VarPos.IsPointer || M->IsMethodOfObject()) return true;
  FResizingCallee = IdentVar.GlobalVar();
  return true;
}

void TZaroTree_Invoke::HoldValue(int32_t& Offset, TResVar& V, std::vector<THeldArray>& Holds) {
  if (!V.HasType() || !V.VarPos.IsPointer || DeclAs<TZaroStackTempVar>(V.StackVar()) == nullptr) return;
  TZaroCompilerBase* c = Compiler();
  const TResizesUnnoted unnoted(c);
  TResVar held = c->HeldCopy(V, Offset, &_DocPos);
  Holds.push_back({held.VarPos, held.IncLock(1), false, false});
  V.Spill(1);
  V = held;
}

void TZaroTree_Invoke::ReleaseArrays(int32_t& Offset, std::vector<THeldArray>& Holds) {
  ReleaseElementArrays(Compiler(), Offset, Holds, FResizingCallee, &_DocPos);
}

TResVar TZaroTree_Invoke::DoScriptMethod(int32_t& Offset, const TResVar& IdentVar, TZaroType_Method* M,
                                         std::vector<TResVar>& P) {
  TZaroCompilerBase* c = Compiler();
  // By-reference arguments stay locked until the call is emitted.
  std::vector<TResVar> held;
  std::vector<THeldArray> arrays;
  const TParameterList& params = M->Params();
  for (std::size_t i = 0; i < params.size(); ++i) {
    const TZaroParameter& par = params[i];
    const TDocPos at = ArgOrNode(i)->GetDocPos();
    try {
      const bool byRef = IsByRefParameter(par.ParType);
      if (P[i].MemPos() == mpNone && i < FParams.size() && !IsEmpty(FParams[i])) {
        const TPlaceHoldScope scope(c, &arrays, byRef);
        if (byRef || (par.VarType != nullptr && par.VarType->GetFinalization())) {
          CompileArgument(Offset, i, par, P[i]);
        } else {
          bool hold = false;
          P[i] = GetStackVar(FParams[i], Offset, hold);
          if (hold) held.push_back(P[i].IncLock(1));
        }
      }
      if (P[i].MemPos() == mpNone || (par.VarType != nullptr && !P[i].HasType()))
        ZaroException("Cannot invoke identifier3");
      RefuseRawBufferArgument(par, P[i], at);
      if (byRef) {
        if ((par.ParType == zrtVar || par.ParType == zrtOut) && !P[i].GetWriteable())
          ZaroException("Variable expected");
        if (par.VarType != nullptr && !SameType(par.VarType, P[i].VarType))
          AssignToTempVar(Offset, P[i], par, mpVar, at);
        else if (i < FParams.size() && !IsEmpty(FParams[i]))
          HoldArrays(Offset, FParams[i], arrays, LaterArgumentsCalm(i + 1));
        held.push_back(P[i]);
        P[i] = AssignToStack(Offset, P[i], at, true);
      } else {
        if (!(P[i].MemPos() == mpStack && SameType(par.VarType, P[i].VarType)))
          AssignToTempVar(Offset, P[i], par, mpStack, at);
        if (P[i].MemPos() != mpStack || !P[i].HasType()) ZaroException("Cannot invoke identifier4");
      }
    } catch (const zrException& e) {
      ReRaiseAt(e, at);
    }
  }
  SetDest(NULLRESVAR);
  TResVar res = NULLRESVAR;
  if (M->Res != nullptr) {
    res = TResVar::New(c->GetTempVar(M->Res, 1));
    if (HasOption(lcoAlwaysInitialize) && !c->SetsResultFirst(IdentVar)) c->VarToDefault(res, Offset, &_DocPos);
    res.SetConstant(true);
    TResVar pushed = AssignToStack(Offset, res, _DocPos, true);
    (void)pushed;
  }
  const int64_t size = M->GetParamSize();
  // A call moves at most 65535 bytes of parameters into the new frame.
  if (size > 65535)
    ZaroExceptionFmt("Parameters too large: %d bytes passed by value, at most 65535 (pass by var or constref)",
                     {size}, _DocPos);
  if (size < 0) ZaroException("It's impossible!", _DocPos);
  c->Emitter()->_IncCall(IdentVar, static_cast<uint16_t>(size), Offset, &_DocPos);
  for (TResVar& h : held) h.Spill(1);
  ReleaseArrays(Offset, arrays);
  return res;
}

TResVar TZaroTree_Invoke::DoImportedMethod(int32_t& Offset, const TResVar& IdentVar, TZaroType_Method* M,
                                           std::vector<TResVar>& P) {
  TZaroCompilerBase* c = Compiler();
  // The arguments passed by address stay locked until the call is emitted,
  // then each gives back the lock its compile (or its caller) took.
  std::vector<TResVar> held;
  // A native resizes no script array, but an argument after an element's
  // may (Inc(a[0], Grow)): the array is held for the call then.
  std::vector<THeldArray> arrays;
  auto releaseHeld = [&] {
    for (TResVar& h : held) h.Spill(1);
    ReleaseArrays(Offset, arrays);
  };
  const TParameterList& params = M->Params();
  for (std::size_t i = 0; i < params.size(); ++i) {
    const TZaroParameter& par = params[i];
    const TDocPos at = ArgOrNode(i)->GetDocPos();
    if (P[i].MemPos() == mpNone && i < FParams.size() && !IsEmpty(FParams[i])) {
      const bool calm = LaterArgumentsCalm(i + 1);
      {
        const TPlaceHoldScope scope(c, &arrays, IsByRefParameter(par.ParType) && !calm);
        CompileArgument(Offset, i, par, P[i]);
      }
      if (IsByRefParameter(par.ParType) && !calm) HoldElementArrays(c, Offset, FParams[i], arrays, nullptr, &_DocPos);
      // An argument taken by value is passed by its address too: an element
      // is read now, before a later argument may resize its array or replace
      // its string (Pos(lines[0], NextLine)).  (One of another type is
      // converted into a temporary below, now as well.)
      if (!IsByRefParameter(par.ParType) && !calm && SameType(par.VarType, P[i].VarType))
        HoldValue(Offset, P[i], arrays);
    }
    if (P[i].MemPos() == mpStack || P[i].MemPos() == mpNone || (par.VarType != nullptr && !P[i].HasType()))
      ZaroException("Cannot invoke identifier5", at);
    if ((par.ParType == zrtVar || par.ParType == zrtOut) && !P[i].GetWriteable())
      ZaroException("Variable expected", at);
    RefuseRawBufferArgument(par, P[i], at);
    if (par.VarType == nullptr && M->RawBuffer && P[i].HasType() && RefusedAsRawBuffer(P[i].VarType))
      ZaroExceptionFmt("A buffer of raw bytes cannot be of type \"%s\", which holds references (pass s[1] or a[0] "
                       "for a string's characters or an array's elements)",
                       {TypeNameOf(P[i].VarType)}, at);
    if (par.VarType != nullptr && !SameType(par.VarType, P[i].VarType))
      AssignToTempVar(Offset, P[i], par, mpVar, _DocPos);
    held.push_back(P[i]);
    P[i] = AssignToStack(Offset, P[i], at, true);
  }
  const std::size_t count = params.size() + (M->IsMethodOfObject() ? 1 : 0);
  if (count * 8 > 65535) ZaroException("It's impossible!", _DocPos);
  const auto size = static_cast<uint16_t>(count * 8);
  if (M->Res == nullptr) {
    SetDest(NULLRESVAR);
    c->Emitter()->_InvokeImportedProc(IdentVar, size, Offset, &_DocPos);
    releaseHeld();
    return NULLRESVAR;
  }
  TResVar res = NULLRESVAR;
  res.VarType = M->Res;
  if (FDest.MemPos() == mpNone) FDest = VARRESVAR;
  c->GetDestVar(FDest, res, op_Unknown);
  if (HasOption(lcoInitExternalResult)) {
    const bool w = res.GetWriteable();
    if (!w) res.SetWriteable(true);
    c->VarToDefault(res, Offset, &_DocPos);
    if (!w) res.SetWriteable(false);
  }
  c->Emitter()->_InvokeImportedFunc(IdentVar, res, size, Offset, &_DocPos);
  releaseHeld();
  return res;
}

TResVar TZaroTree_Invoke::DoCombiMethod(int32_t& Offset, const TResVar& IdentVar, TZaroType_Method* M,
                                        std::vector<TResVar>& P) {
  TZaroCompilerBase* c = Compiler();
  TZaroCodeEmitter* e = c->Emitter();
  auto* test = RequireMaker(TTreeFactory::NewIsScriptMethod)(
      new TZaroTree_ResVar(IdentVar.IncLock(1), this), this);
  TResVar cond;
  try {
    cond = test->Compile(Offset);
  } catch (...) {
    delete test;
    throw;
  }
  delete test;
  auto pos = [&] {
    int32_t o = Offset;
    return e->CheckOffset(o, 0);
  };
  const bool fe = e->FullEmit;
  e->FullEmit = false;
  int32_t oIf;
  try {
    oIf = e->_JmpRIfNot(0, cond, Offset, &_DocPos);
  } catch (...) {
    e->FullEmit = fe;
    throw;
  }
  e->FullEmit = fe;
  std::vector<TResVar> copy = P;
  TResVar r = DoScriptMethod(Offset, IdentVar, M, copy);
  // Saved after the script path, which dropped the requested destination:
  // both paths write into R, and the consumer copies from there.
  const TResVar savedDest = FDest;
  FDest = r;
  for (TResVar& x : copy) x.Spill(1);
  const int32_t oElse = e->_JmpR(0, Offset, &_DocPos);
  {
    int32_t o = oIf;
    e->_JmpRIfNot(static_cast<int64_t>(pos()) - oIf, cond, o, &_DocPos);
  }
  TResVar res = DoImportedMethod(Offset, IdentVar, M, P);
  {
    int32_t o = oElse;
    e->_JmpR(static_cast<TCodeOffset>(pos()) - oElse, o, &_DocPos);
  }
  FDest = savedDest;
  cond.Spill(1);
  return res;
}

TResVar TZaroTree_Invoke::CompileCast(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  try {
    TZaroType* t = CastType();
    if (FParams.size() != 1 || IsEmpty(FParams[0]) || t == nullptr) ZaroException("Invalid cast");
    auto* d = FastCast<TZaroTree_DestExprBase>(FParams[0]);
    if (d != nullptr) d->SetDest(FDest);
    TZaroTree_Base* n = FParams[0]->SetExpectedType(t);
    if (n != FParams[0]) {
      FParams[0] = static_cast<TZaroTree_ExprBase*>(n);
      n->SetParentDirect(this);
      d = FastCast<TZaroTree_DestExprBase>(FParams[0]);
    }
    TResVar r = FParams[0]->Compile(Offset);
    if (Reinterprets(t, r.VarType)) {
      if (d == nullptr || d->Dest().MemPos() == mpNone) SetDest(NULLRESVAR);
      r.VarType = t;
      return r;
    }
    const bool compatible = t->CompatibleWith(r.VarType);
    if (!compatible && !(t->IsOrdinal(false) && r.VarType->IsOrdinal(false))) ZaroException("Invalid cast");
    const bool hadDest = FDest.MemPos() != mpNone;
    TResVar dest;
    if (hadDest && FDest.HasType() && SameType(FDest.VarType, t)) {
      dest = FDest;
    } else {
      SetDest(NULLRESVAR);
      dest = TResVar::New(c->GetTempVar(t, 1));
    }
    TResVar src = r;
    TResVar target = dest;
    if (!compatible) {
      src.VarType = c->GetBaseType(r.VarType->GetBaseIntType());
      target.VarType = c->GetBaseType(t->GetBaseIntType());
    }
    const bool w = target.GetWriteable();
    if (!w) target.SetWriteable(true);
    TResVar none = NULLRESVAR;
    (void)target.VarType->Eval(op_Assign, none, target, src, EZaroEvalFlags{}, Offset, &_DocPos);
    r.Spill(1);
    dest.VarType = t;
    if (!hadDest) dest.SetConstant(true);
    return dest;
  } catch (const zrException& e) {
    ReRaiseAt(e, _DocPos);
  }
}

TResVar TZaroTree_Invoke::Compile(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  TZaroTree_ExprBase* callee = getRealIdent();
  if (FastCast<TZaroTree_VarType>(callee) != nullptr) return CompileCast(Offset);
  if (IsEmpty(callee)) ZaroException("Cannot invoke identifier6", _DocPos);
  // What the callee's place held (a record's method called on an element
  // of an array named through a call, see TZaroTree_Operator::HoldIndexed)
  // is given back after the call, with the holds for Self.
  std::vector<THeldArray> selfArrays;
  TResVar identVar;
  try {
    const TPlaceHoldScope scope(c, &selfArrays, true);
    identVar = callee->Compile(Offset);
  } catch (...) {
    for (THeldArray& h : selfArrays) h.Held.Spill(1);
    throw;
  }
  std::vector<TResVar> p;
  auto release = [&] {
    RemoveImplicit();
    identVar.Spill(1);
    for (TResVar& x : p) x.Spill(1);
    for (THeldArray& h : selfArrays) h.Held.Spill(1);
  };
  try {
    auto* m = DeclAs<TZaroType_Method>(identVar.VarType);
    if (m == nullptr) {
      if (DeclAs<TZaroType_OverloadedMethod>(identVar.VarType) != nullptr)
        ZaroExceptionFmt("Don't know which overloaded method to call with params (%s)", {getParamTypesStr()},
                         {static_cast<const TZaroBaseDeclClass*>(callee)});
      RaiseAt("Cannot invoke identifier6", callee);
    }
    FMayResize = MayResize(identVar, m);
    if (FMayResize) c->NoteResizingCall(FResizingCallee);
    if (auto* mt = DeclAs<TZaroType_MethodOfType>(m)) {
      if ((mt->SelfParam == zrtVar || mt->SelfParam == zrtOut) && !identVar.GetReadable())
        RaiseAt("Variable expected", callee);
      // A record's method called on an element: Self is the element's address.
      // A library's method resizes no script array, but its arguments may
      // (lists[1].Add(NextName)).
      if (mt->SelfParam != zrtNormal && m->BaseType() == ltScriptMethod)
        HoldArrays(Offset, callee, selfArrays, LaterArgumentsCalm(0));
      else if (mt->SelfParam != zrtNormal && m->BaseType() == ltImportedMethod && !LaterArgumentsCalm(0))
        HoldElementArrays(c, Offset, callee, selfArrays, nullptr, &_DocPos);
    }
    if (HasOption(lcoInitExternalResult)) SetDest(NULLRESVAR);
    InsertImplicit(m->ImplicitParams);
    const TParameterList& params = m->Params();
    if (FParams.size() > params.size()) RaiseAt("Too many parameters found", FParams[params.size()]);
    if (m->IsMethodOfObject() && identVar.MemPos() != mpStack) {
      TResVar obj = identVar;
      // Shifting a global moves its own pointer: the object word is read
      // through a second view, so the routine's variable stays in place.
      if (TZaroGlobalVar* gv = identVar.GlobalVar())
        obj = TResVar::New(static_cast<TZaroGlobalVar*>(c->AddManagedVar(gv->CreateCopy(false), false)));
      obj.VarType = c->GetBaseType(ltPointer);
      obj.IncOffset(8);
      (void)AssignToStack(Offset, obj, _DocPos, false);
    }
    p.assign(params.size(), NULLRESVAR);
    for (std::size_t i = 0; i < params.size(); ++i) {
      const TZaroParameter& par = params[i];
      if (i < FParams.size() && !IsEmpty(FParams[i])) {
        TZaroTree_Base* n = FParams[i]->SetExpectedType(par.VarType);
        if (n != FParams[i]) {
          FParams[i] = static_cast<TZaroTree_ExprBase*>(n);
          n->SetParentDirect(this);
        }
        continue;
      }
      if (par.Default == nullptr)
        ZaroExceptionFmt("No default value for parameter %d found",
                         {static_cast<int64_t>(i) + 1 - m->ImplicitParams}, {ArgOrNode(i)});
      p[i] = TResVar::New(par.Default).InScope(c->StackInfo, &_DocPos);
      // A written parameter whose default is a frame variable (the caller's
      // own parameter, passed on by `inherited` without arguments) uses it.
      if (i >= static_cast<std::size_t>(m->ImplicitParams))
        if (auto* sv = DeclAs<TZaroStackVar>(par.Default); sv != nullptr && sv->Used == duFalse) sv->Used = duTrue;
      if ((par.ParType == zrtVar || par.ParType == zrtOut) && !p[i].GetWriteable())
        RaiseAt("Variable expected", ArgOrNode(i));
    }
    TResVar res;
    switch (m->BaseType()) {
      case ltScriptMethod:
        res = DoScriptMethod(Offset, identVar, m, p);
        break;
      case ltImportedMethod:
        res = DoImportedMethod(Offset, identVar, m, p);
        break;
      default:
        res = DoCombiMethod(Offset, identVar, m, p);
        break;
    }
    ReleaseArrays(Offset, selfArrays);
    release();
    return res;
  } catch (...) {
    release();
    throw;
  }
}

}  // namespace vantrel
