// New, Dispose, Default, Swap, label, goto and raise.
#include <cstring>
#include <memory>

#include "engine/base/exceptions.h"
#include "engine/tree/tree_intrinsics.h"
#include "engine/tree/tree_intrinsics_util.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_operator.h"
#include "engine/types/label_type.h"
#include "engine/types/overloads.h"
#include "engine/types/pointer_type.h"

namespace vantrel {

using namespace intrinsics;

namespace {

// Names both the first argument and the call itself as the places of the error. With no parameters
// the first slot is null, so an empty list is not indexed.
[[noreturn]] void RaiseVariableExpected(TZaroTree_Invoke* N) {
  const TZaroBaseDeclClass* d[] = {N->Params().empty() ? nullptr : N->Params()[0], N};
  ZaroException("Variable expected", TDecls(d));
}

// Compiles and frees ANode, dropping its result.
void CompileAndFree(TZaroTree_Base* ANode, int32_t& Offset) {
  // Ownership is taken before Compile runs, so the node and the children attached to it are freed
  // when compiling throws as well.
  std::unique_ptr<TZaroTree_Base> n(ANode);
  TResVar r = n->Compile(Offset);
  r.Spill(1);
}

// A zeroed constant of AType, owned by the compiler.
TZaroGlobalVar* ZeroOf(TZaroCompilerBase* C, TZaroType* AType) {
  auto* g = AType->NewGlobalVarP(nullptr, "", nullptr);
  g->SetConstant(true);
  C->AddManagedVar(g, false);
  return g;
}

}  // namespace

// ---------------------------------------------------------------------------
// New

TZaroTree_InternalMethod_New::TZaroTree_InternalMethod_New(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_InternalMethod(ACompiler, ADocPos) {
  FForceParam = true;
}

// Compiles the argument once, then builds and compiles an assignment to it: p := AllocMem(size)
// for a pointer, or p := zeroed constant for other types. The statement has no value, so the
// destination is cleared and NULLRESVAR comes back.
TResVar TZaroTree_InternalMethod_New::Compile(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  SetDest(NULLRESVAR);
  CheckOneArg(this);
  TResVar p = Params()[0]->Compile(Offset);
  try {
    const bool isPointer = p.HasType() && p.VarType->BaseType() == ltPointer;
    TZaroType* target = p.VarType;
    if (isPointer) {
      auto* pt = DeclAs<TZaroType_Pointer>(p.VarType);
      if (pt == nullptr) ZaroException("It's impossible!", _DocPos);
      if (pt->PConst) RaiseVariableExpected(this);
      target = pt->PType;
    }
    // A null target covers two cases: an argument without a type, and a pointer without a pointee
    // type, for which there would be no size to allocate.
    if (target == nullptr || !p.GetWriteable()) RaiseVariableExpected(this);
    auto* assign = new TZaroTree_Operator(op_Assign, this);
    std::unique_ptr<TZaroTree_Operator> guard(assign);
    // The copy placed in the tree takes a lock of its own. The one p already holds stays until the
    // Spill(1) at the end, so freeing the tree does not end p early.
    assign->SetLeft(new TZaroTree_ResVar(p.IncLock(1), this));
    if (isPointer) {
      auto* call = new TZaroTree_Invoke("AllocMem", this);
      // The call is attached before it gets its parameter, so from here on guard covers it too if
      // a later step throws.
      assign->SetRight(call);
      // The size is that of the pointee, not of the pointer: for a pointer to a 24-byte type the
      // tree becomes p := AllocMem(24).
      call->AddParam(new TZaroTree_Integer(target->GetSize(), this));
    } else {
      assign->SetRight(new TZaroTree_GlobalVar(ZeroOf(c, p.VarType), this));
    }
    CompileAndFree(guard.release(), Offset);
  } catch (...) {
    p.Spill(1);
    throw;
  }
  p.Spill(1);
  return NULLRESVAR;
}

// ---------------------------------------------------------------------------
// Dispose

TZaroTree_InternalMethod_Dispose::TZaroTree_InternalMethod_Dispose(TZaroCompilerBase* ACompiler,
                                                                   const TDocPos* ADocPos)
    : TZaroTree_InternalMethod(ACompiler, ADocPos) {
  FForceParam = true;
}

// Works in up to two steps: a call to the _Dispose overload that fits the type, then FreeMem for a
// pointer, or a reset to the default for a value that has no such overload. FunctionOnly stops
// after the first step.
TResVar TZaroTree_InternalMethod_Dispose::Compile(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  SetDest(NULLRESVAR);
  CheckOneArg(this);
  TResVar p = Params()[0]->Compile(Offset);
  try {
    // Under FunctionOnly a pointer counts as a plain value: the overload is looked up for the
    // pointer type itself, and the pointer is passed without a dereference.
    const bool isPointer = !FunctionOnly && p.HasType() && p.VarType->BaseType() == ltPointer;
    TZaroType* varType = p.VarType;
    if (isPointer) {
      auto* pt = DeclAs<TZaroType_Pointer>(p.VarType);
      if (pt == nullptr) ZaroException("It's impossible!", _DocPos);
      if (pt->PConst) RaiseVariableExpected(this);
      varType = pt->PType;
    }
    // Unlike New, this accepts a pointer without a pointee type. No size is needed to free it; the
    // finalizer lookup is skipped and just FreeMem is compiled.
    if ((varType == nullptr && !isPointer) || !p.GetWriteable()) RaiseVariableExpected(this);
    TZaroGlobalVar* finalizer = nullptr;
    // Having no finalizer is not an error. If _Dispose does not exist, is not an overloaded method
    // or has no fitting overload, finalizer stays null and the release below goes on without it.
    if (varType != nullptr)
      if (TZaroGlobalVar* d = c->GetGlobalVar("_Dispose"))
        if (auto* om = DeclAs<TZaroType_OverloadedMethod>(d->VarType)) {
          TZaroType* types[] = {varType};
          finalizer = om->GetMethod(std::span<TZaroType* const>(types), nullptr);
        }
    if (finalizer != nullptr) {
      auto* call = new TZaroTree_Invoke(finalizer, this);
      std::unique_ptr<TZaroTree_Invoke> guard(call);
      if (isPointer) {
        // The overload was chosen by the pointee type, so the argument has to be the dereferenced
        // pointer rather than the pointer.
        auto* deref = new TZaroTree_Operator(op_Deref, this);
        call->AddParam(deref);
        deref->SetLeft(new TZaroTree_ResVar(p.IncLock(1), this));
      } else {
        call->AddParam(new TZaroTree_ResVar(p.IncLock(1), this));
      }
      // This code has to come before the FreeMem call, because the finalizer reaches the value
      // through the pointer while its memory still exists.
      CompileAndFree(guard.release(), Offset);
    }
    if (!FunctionOnly) {
      if (isPointer) {
        auto* call = new TZaroTree_Invoke("FreeMem", this);
        std::unique_ptr<TZaroTree_Invoke> guard(call);
        call->AddParam(new TZaroTree_ResVar(p.IncLock(1), this));
        CompileAndFree(guard.release(), Offset);
      } else if (finalizer == nullptr) {
        // Reached for a non-pointer without a finalizer. Where a finalizer was found, the value is
        // left as that call leaves it.
        c->VarToDefault(p, Offset, &_DocPos);
      }
    }
  } catch (...) {
    p.Spill(1);
    throw;
  }
  p.Spill(1);
  return NULLRESVAR;
}

// ---------------------------------------------------------------------------
// Default

bool TZaroTree_InternalMethod_Default::IsConstant() {
  // The answer is worked out once and kept. A wrong number of arguments counts as not constant, so
  // the query itself raises no error; Compile reports it through CheckOneArg.
  if (FConstant == bUnknown) FConstant = OneArg(this) && Params()[0]->IsConstant() ? bTrue : bFalse;
  return FConstant == bTrue;
}

// A type name gives the type it names, and a value gives its own type, so Default(T) and
// Default(x) with x of type T agree.
TZaroType* TZaroTree_InternalMethod_Default::ResType() {
  if (FResType == nullptr && OneArg(this)) {
    FResType = Params()[0]->ResType();
    if (auto* tt = DeclAs<TZaroType_Type>(FResType)) FResType = tt->TType();
  }
  return FResType;
}

TZaroGlobalVar* TZaroTree_InternalMethod_Default::Evaluate() {
  if (FRes == nullptr && IsConstant()) {
    CheckOneArg(this);
    auto* tt = DeclAs<TZaroType_Type>(Params()[0]->ResType());
    // A constant that is not a type name, such as a literal, passes IsConstant() but has no
    // TZaroType_Type, so it is turned down here.
    if (tt == nullptr || tt->TType() == nullptr) ZaroException("Type expected", _DocPos);
    auto* g = tt->TType()->NewGlobalVarP(nullptr, "", nullptr);
    g->SetConstant(true);
    FRes = static_cast<TZaroGlobalVar*>(Compiler()->AddManagedDecl(g));
  }
  if (FRes == nullptr) return TZaroTree_Invoke::Evaluate();
  return FRes;
}

// Handles a variable as argument: it is overwritten with a zeroed constant of its type, and the
// variable itself is the result. A type name is refused, since that form is folded by Evaluate.
TResVar TZaroTree_InternalMethod_Default::Compile(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  CheckOneArg(this);
  TResVar r = Params()[0]->Compile(Offset);
  try {
    if (!r.HasType() || DeclAs<TZaroType_Type>(r.VarType) != nullptr)
      ZaroException("Cannot be evaluated at runtime", _DocPos);
    if (!r.GetWriteable()) RaiseVariableExpected(this);
    auto* assign = new TZaroTree_Operator(op_Assign, this);
    std::unique_ptr<TZaroTree_Operator> guard(assign);
    assign->SetLeft(new TZaroTree_ResVar(r.IncLock(1), this));
    assign->SetRight(new TZaroTree_GlobalVar(ZeroOf(c, r.VarType), this));
    CompileAndFree(guard.release(), Offset);
  } catch (...) {
    r.Spill(1);
    throw;
  }
  // Returned without a Spill, so the lock passes to the caller. Just the error path above gives it
  // up here.
  return r;
}

// ---------------------------------------------------------------------------
// Swap

TZaroTree_InternalMethod_Swap::TZaroTree_InternalMethod_Swap(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_InternalMethod("_Swap", ACompiler, ADocPos) {}

TResVar TZaroTree_InternalMethod_Swap::Compile(int32_t& Offset) {
  const auto& p = Params();
  if (p.size() != 2 || IsEmpty(p[0]) || IsEmpty(p[1])) RaiseParamCount(2);
  TZaroType* t1 = p[0]->ResType();
  TZaroType* t2 = p[1]->ResType();
  // One size is passed for both operands, so the sizes must be equal and not zero: a 4-byte and an
  // 8-byte variable fail here before the types are compared.
  if (t1 == nullptr || t2 == nullptr || t1->GetSize() == 0 || t1->GetSize() != t2->GetSize() || !t1->Equals(t2, true))
    ZaroExceptionFmt("Don't know which overloaded method to call with params (%s)", {getParamTypesStr()}, _DocPos);
  // The byte size travels as a hidden third argument, so two 8-byte variables become _Swap(a, b,
  // 8). It has to be removed afterwards on every path, or a second compile of this node would fail
  // the check for two parameters.
  AddParam(new TZaroTree_Integer(t1->GetSize(), this));
  auto drop = [&] { delete TakeParam(2); };
  try {
    TResVar r = CompileCall(Offset);
    r.Spill(1);
  } catch (...) {
    drop();
    throw;
  }
  drop();
  return NULLRESVAR;
}

// ---------------------------------------------------------------------------
// label, goto, raise

TZaroTree_InternalMethod_Label::TZaroTree_InternalMethod_Label(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_InternalMethod(ACompiler, ADocPos) {
  FForceParam = true;
}

TResVar TZaroTree_InternalMethod_Label::Compile(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  CheckOneArg(this);
  TZaroTree_ExprBase* arg = Params()[0];
  TResVar l = arg->Compile(Offset);
  // Gives up the lock on l before raising, because the checks that call it run outside the try
  // block. It does not return, so the code after a failed check is not reached.
  auto invalid = [&] {
    l.Spill(1);
    ZaroException("Invalid label", {static_cast<const TZaroBaseDeclClass*>(arg)});
  };
  // Taken after the argument has been compiled, so code emitted for the argument lies before the
  // label.
  const int32_t here = c->Emitter()->CheckOffset(Offset, 0);
  if (!l.HasType() || l.VarType->BaseType() != ltPointer || DeclAs<TZaroType_Pointer>(l.VarType) == nullptr)
    invalid();
  if (DeclAs<TZaroType_Label>(l.VarType) != nullptr) {
    TZaroGlobalVar* g = l.GlobalVar();
    // A label can be placed while it is still null and unreadable. One that already has its value
    // is rejected, which keeps a label from being placed twice.
    if (l.MemPos() != mpMem || g == nullptr || g->GetReadable() || !g->IsNull() || l.VarPos.IsPointer) invalid();
    const auto pos = static_cast<TCodePos>(here);
    std::memcpy(g->Ptr(), &pos, sizeof pos);
    c->Emitter()->addCodePointer(static_cast<PCodePos>(g->Ptr()));
    g->SetConstant(true);
    l.Spill(1);
    return NULLRESVAR;
  }
  // The argument is an ordinary pointer variable, so code is emitted that stores the label in it
  // at run time. The position given here is provisional and is replaced once that code exists.
  TZaroGlobalVar* label = c->GetLabel(here);
  try {
    auto* assign = new TZaroTree_Operator(op_Assign, this);
    std::unique_ptr<TZaroTree_Operator> guard(assign);
    assign->SetLeft(new TZaroTree_ResVar(l.IncLock(1), this));
    // The label constant seen with the variable's own pointer type.
    TResVar value = TResVar::New(label);
    value.VarType = l.VarType;
    assign->SetRight(new TZaroTree_ResVar(value, this));
    TResVar x = assign->Compile(Offset);
    x.Spill(1);
    // The label must lie behind the assignment, or a jump to it would run the assignment again. If
    // here is 100 and the assignment emits 12 bytes, the stored position becomes 112.
    const auto pos = static_cast<TCodePos>(c->Emitter()->CheckOffset(Offset, 0));
    std::memcpy(label->Ptr(), &pos, sizeof pos);
  } catch (...) {
    l.Spill(1);
    throw;
  }
  l.Spill(1);
  return NULLRESVAR;
}

TZaroTree_InternalMethod_Goto::TZaroTree_InternalMethod_Goto(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_InternalMethod(ACompiler, ADocPos) {
  FForceParam = true;
}

// Copies the target into a temporary stack variable as a plain pointer and then emits an indirect
// jump. Pointers and script methods are accepted as targets.
TResVar TZaroTree_InternalMethod_Goto::Compile(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  CheckOneArg(this);
  TZaroTree_ExprBase* arg = Params()[0];
  TResVar t = arg->Compile(Offset);
  // A native routine's value is a machine address, never a code position.
  const EZaroBaseType b = t.HasType() ? t.VarType->BaseType() : ltUnknown;
  if (b != ltPointer && b != ltScriptMethod) {
    t.Spill(1);
    ZaroException("Invalid label", {static_cast<const TZaroBaseDeclClass*>(arg)});
  }
  try {
    TZaroType* cp = c->GetGlobalType("ConstPointer");
    if (cp == nullptr) cp = c->GetBaseType(ltPointer);
    TResVar s = c->GetTempStackVar(cp);
    s.SetConstant(false);
    TResVar none = NULLRESVAR;
    TResVar src = t;
    // Just the copy is retyped, so a script method is assigned as a bare pointer while t keeps its
    // own type for the final Spill.
    src.VarType = cp;
    (void)cp->Eval(op_Assign, none, s, src, EZaroEvalFlags{}, Offset, &_DocPos);
    // The jump is given no operand, so the target reaches it through the stack variable filled
    // just before. Nothing may be pushed between the two.
    c->Emitter()->_JmpVar(Offset, &_DocPos);
  } catch (...) {
    t.Spill(1);
    throw;
  }
  t.Spill(1);
  return NULLRESVAR;
}

// Like Swap with _Swap, this hands the name of a function to the base constructor, which label and
// goto do not.
TZaroTree_InternalMethod_Raise::TZaroTree_InternalMethod_Raise(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_InternalMethod("RaiseException", ACompiler, ADocPos) {
  FForceParam = true;
}

}  // namespace vantrel
