// The internal-method base, output, text conversion, assertion, the
// script-method test, break and continue, the operator routine call, exit
// and halt.
#include <memory>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/tree/tree_control.h"
#include "engine/tree/tree_intrinsics.h"
#include "engine/tree/tree_intrinsics_util.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_operator.h"
#include "engine/tree/tree_statements.h"
#include "engine/types/method_types.h"
#include "engine/types/overloads.h"

namespace vantrel {

// The node starts without a callee. A subclass then either names one through SetGlobalCallee, as
// Print does, or emits its code in its own Compile, as IsScriptMethod does.
TZaroTree_InternalMethod::TZaroTree_InternalMethod(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_Invoke(static_cast<TZaroTree_ExprBase*>(nullptr), ACompiler, ADocPos) {
  FConstant = bFalse;
}

TZaroTree_InternalMethod::TZaroTree_InternalMethod(const TZaroTree_Base* ASource)
    : TZaroTree_Invoke(static_cast<TZaroTree_ExprBase*>(nullptr), ASource) {
  FConstant = bFalse;
}

TZaroTree_InternalMethod::TZaroTree_InternalMethod(std::string_view ACallee, TZaroCompilerBase* ACompiler,
                                                   const TDocPos* ADocPos)
    : TZaroTree_Invoke(ACallee, ACompiler, ADocPos) {}

// Binds the node to one fixed routine: when the name stands for an overloaded method with members,
// the first member is taken, whatever the arguments are.
void TZaroTree_InternalMethod::SetGlobalCallee(std::string_view AName) {
  TZaroGlobalVar* g = Compiler()->GetGlobalVar(AName);
  if (g != nullptr)
    if (auto* om = DeclAs<TZaroType_OverloadedMethod>(g->VarType))
      if (om->MemberCount() > 0) g = om->Member(0);
  SetExpr(new TZaroTree_GlobalVar(g, this));
}

void TZaroTree_InternalMethod::RaiseParamCount(int32_t AExpected) const {
  ZaroExceptionFmt("Wrong number of parameters found, expected %d", {AExpected}, _DocPos);
}

namespace intrinsics {

// Characters are not in the list, so Print and Write wrap a single character in ToString like a
// number.
bool IsStringKind(EZaroBaseType B) {
  return B == ltShortString || B == ltAnsiString || B == ltWideString || B == ltUnicodeString;
}

// Taking index 0 until the list is empty keeps the order. Until PutAll runs, the arguments hang on
// no node, so a caller has to put them back on its error paths too.
std::vector<TZaroTree_ExprBase*> TakeAll(TZaroTree_Invoke* N) {
  std::vector<TZaroTree_ExprBase*> r;
  while (!N->Params().empty()) r.push_back(N->TakeParam(0));
  return r;
}

// Clearing the list makes a second call harmless: it has nothing left to add.
void PutAll(TZaroTree_Invoke* N, std::vector<TZaroTree_ExprBase*>& A) {
  for (TZaroTree_ExprBase* p : A) N->AddParam(p);
  A.clear();
}

// An empty placeholder counts as no argument here, though it takes up a position in the list.
bool OneArg(TZaroTree_Invoke* N) { return N->Params().size() == 1 && !TZaroTree_Base::IsEmpty(N->Params()[0]); }

void CheckOneArg(TZaroTree_Invoke* N) {
  if (!OneArg(N)) ZaroExceptionFmt("Wrong number of parameters found, expected %d", {1}, N->GetDocPos());
}

// The new call node takes the argument as its child. The caller must have detached the argument
// from its old node first and must store the returned node in its place.
TZaroTree_ExprBase* WrapToString(TZaroTree_ExprBase* AArg, const TZaroTree_Base* ASource) {
  auto* w = new TZaroTree_Invoke("ToString", ASource);
  w->AddParam(AArg);
  return w;
}

}  // namespace intrinsics

using namespace intrinsics;

// ---------------------------------------------------------------------------
// Print, Write, WriteLn

TZaroTree_InternalMethod_Print::TZaroTree_InternalMethod_Print(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_InternalMethod_Print("_Print", ACompiler, ADocPos) {}

// Print and Write share all of their code and differ only in the routine name that arrives here.
TZaroTree_InternalMethod_Print::TZaroTree_InternalMethod_Print(std::string_view ACallee,
                                                               TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_InternalMethod(ACompiler, ADocPos) {
  FForceParam = true;
  SetGlobalCallee(ACallee);
}

TZaroTree_InternalMethod_Write::TZaroTree_InternalMethod_Write(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_InternalMethod_Print("_Write", ACompiler, ADocPos) {}

// Emits one call per argument: with three arguments the node is compiled three times, each time
// holding just one of them as its parameter list. Only the result of the last call is returned.
// Afterwards the node has its full list again, in the old order, with the ToString wrappers left
// in it.
TResVar TZaroTree_InternalMethod_Print::CompileEach(int32_t& Offset) {
  if (Params().empty()) RaiseParamCount(1);
  std::vector<TZaroTree_ExprBase*> args = TakeAll(this);
  // Declared outside the try block because restore needs to know which entry was being compiled
  // when an error passed.
  std::size_t i = 0;
  // Puts the list back: the entry in flight (when any) at its place.
  auto restore = [&] {
    // If CompileCall throws, the current argument still sits in the node; it is taken out first,
    // otherwise PutAll would add it a second time and in front of the others. After a normal run i
    // equals args.size() and nothing is taken.
    if (i < args.size() && !Params().empty()) args[i] = TakeParam(0);
    PutAll(this, args);
  };
  TResVar r = NULLRESVAR;
  try {
    for (; i < args.size(); ++i) {
      TZaroTree_ExprBase* a = args[i];
      TZaroType* t = IsEmpty(a) ? nullptr : a->ResType();
      // An argument without a known type is passed on unwrapped, which leaves it to the call to
      // accept or refuse it.
      if (t != nullptr && !IsStringKind(t->BaseType())) a = WrapToString(a, this);
      args[i] = a;
      AddParam(a);
      // Releases the result of the previous argument's call before it is overwritten; in the first
      // round r is still NULLRESVAR.
      r.Spill(1);
      r = CompileCall(Offset);
      // Reads the parameter back from the node instead of reusing a, so the list holds whatever
      // node is there after the compile.
      args[i] = TakeParam(0);
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return r;
}

TResVar TZaroTree_InternalMethod_Print::Compile(int32_t& Offset) { return CompileEach(Offset); }

// Writes the arguments first, then calls the line-end routine once, without parameters. With no
// arguments only that second call is emitted, which avoids the parameter count error CompileEach
// raises on an empty list.
TResVar TZaroTree_InternalMethod_WriteLn::Compile(int32_t& Offset) {
  TResVar r = Params().empty() ? NULLRESVAR : CompileEach(Offset);
  TZaroGlobalVar* g = Compiler()->GetGlobalVar("_WriteLn");
  if (g != nullptr)
    if (auto* om = DeclAs<TZaroType_OverloadedMethod>(g->VarType))
      if (om->MemberCount() > 0) g = om->Member(0);
  std::unique_ptr<TZaroTree_Invoke> ln(new TZaroTree_Invoke(g, this));
  TResVar x = ln->Compile(Offset);
  x.Spill(1);
  return r;
}

// ---------------------------------------------------------------------------
// ToStr

TZaroTree_InternalMethod_ToStr::TZaroTree_InternalMethod_ToStr(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_InternalMethod(ACompiler, ADocPos) {
  FResType = ACompiler->GetBaseType(ltAnsiString);
}

// Builds the text as a sum of AnsiStrings: for an integer N and AnsiStrings S and T, ToStr(N, S,
// T) compiles as (ToString(N) + S) + T. A single argument is compiled directly, without an
// addition.
TResVar TZaroTree_InternalMethod_ToStr::Compile(int32_t& Offset) {
  if (Params().empty()) RaiseParamCount(1);
  // An omitted argument has no value to add: refused at its place, as a
  // call refuses a parameter without argument and default.
  for (std::size_t i = 0; i < Params().size(); ++i)
    if (IsEmpty(Params()[i]))
      ZaroExceptionFmt("No default value for parameter %d found", {static_cast<int64_t>(i) + 1},
                       {Params()[i], this});
  // Wrap every value that is not an AnsiString (in place).
  std::vector<TZaroTree_ExprBase*> args = TakeAll(this);
  // The loop variable is a reference, so a wrapper replaces its argument in the list and stays in
  // the node after PutAll. Unlike in CompileEach, other string kinds are wrapped as well, since
  // the sum is to be made of AnsiStrings.
  for (TZaroTree_ExprBase*& a : args) {
    TZaroType* t = IsEmpty(a) ? nullptr : a->ResType();
    if (t != nullptr && t->BaseType() != ltAnsiString) a = WrapToString(a, this);
  }
  if (args.size() == 1) {
    PutAll(this, args);
    TZaroTree_ExprBase* expr = Params()[0];
    // The wanted destination is handed down to the argument and read back after the compile, which
    // may have changed it. An argument that takes no destination leaves this node without one too.
    auto* d = FastCast<TZaroTree_DestExprBase>(expr);
    if (d != nullptr)
      d->SetDest(FDest);
    else
      SetDest(NULLRESVAR);
    TResVar r = expr->Compile(Offset);
    if (d != nullptr) FDest = d->Dest();
    return r;
  }
  // A left-deep chain of additions over the (borrowed) arguments.
  std::vector<TZaroTree_Operator*> chain;
  // Dismantles the chain without freeing the arguments. For a, b, c the operators are o1 = a + b
  // and o2 = o1 + c: c and b are detached as right operands, then a as the left operand of o1.
  // Deleting o2 then frees o1 along with it, and PutAll returns a, b and c to the node.
  auto unlink = [&] {
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      TZaroTree_Operator* o = *it;
      if (TZaroTree_ExprBase* r = o->Right(); r != nullptr) {
        o->DeleteChild(r);
        r->SetParentDirect(nullptr);
      }
    }
    if (!chain.empty())
      if (TZaroTree_Base* l = chain.front()->LeftNode(); l != nullptr) {
        chain.front()->DeleteChild(l);
        l->SetParentDirect(nullptr);
      }
    if (!chain.empty()) {
      // The top operator names this node as its parent without being one of its parameters, so the
      // link is cut before the delete.
      chain.back()->SetParentDirect(nullptr);
      delete chain.back();
    }
    chain.clear();
    PutAll(this, args);
  };
  try {
    TZaroTree_ExprBase* expr = args[0];
    for (std::size_t i = 1; i < args.size(); ++i) {
      auto* o = new TZaroTree_Operator(op_Plus, this);
      chain.push_back(o);
      o->SetLeft(expr);
      o->SetRight(args[i]);
      expr = o;
    }
    TZaroTree_Operator* top = chain.back();
    // Gives the chain a way up to the enclosing nodes while it compiles, without entering it in
    // the parameter list.
    top->SetParentDirect(this);
    top->SetDest(FDest);
    TResVar r = top->Compile(Offset);
    // Has to be read before unlink, which deletes top.
    FDest = top->Dest();
    unlink();
    return r;
  } catch (...) {
    unlink();
    throw;
  }
}

// ---------------------------------------------------------------------------
// Assert

TZaroTree_InternalMethod_Assert::TZaroTree_InternalMethod_Assert(TZaroCompilerBase* ACompiler,
                                                                 const TDocPos* ADocPos)
    : TZaroTree_InternalMethod("_Assert", ACompiler, ADocPos) {
  FForceParam = true;
}

// Without the assertions option nothing is emitted, not even the arguments, so a call inside the
// condition does not run either.
TResVar TZaroTree_InternalMethod_Assert::Compile(int32_t& Offset) {
  if (!HasOption(lcoAssertions)) return NULLRESVAR;
  return CompileCall(Offset);
}

// ---------------------------------------------------------------------------
// IsScriptMethod

TZaroTree_InternalMethod_IsScriptMethod::TZaroTree_InternalMethod_IsScriptMethod(TZaroCompilerBase* ACompiler,
                                                                                 const TDocPos* ADocPos)
    : TZaroTree_InternalMethod(ACompiler, ADocPos) {
  FResType = ACompiler->GetBaseType(ltLongBool);
}

// Pushes the method's value as a plain pointer, lets the _IsInternal instruction turn that stack
// entry into the answer, and then either pops it into the wanted variable or leaves it on the
// stack.
TResVar TZaroTree_InternalMethod_IsScriptMethod::Compile(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  if (Params().size() != 1 || IsEmpty(Params()[0])) RaiseParamCount(1);
  TResVar m = Params()[0]->Compile(Offset);
  // The check comes after the compile, so the operand has to be released before the error is
  // raised.
  if (DeclAs<TZaroType_Method>(m.VarType) == nullptr) {
    m.Spill(1);
    ZaroException("Invalid condition", _DocPos);
  }
  try {
    // Retyped so that the assignment below is a pointer's and not a method type's.
    m.VarType = c->GetBaseType(ltPointer);
    TResVar onStack = c->GetTempStackVar(ltPointer);
    onStack.SetConstant(false);
    TResVar none = NULLRESVAR;
    (void)m.VarType->Eval(op_Assign, none, onStack, m, EZaroEvalFlags{}, Offset, &_DocPos);
  } catch (const zrException& e) {
    m.Spill(1);
    ReRaiseAt(e, _DocPos);
  }
  m.Spill(1);
  c->Emitter()->_IsInternal(Offset, &_DocPos);
  // The word on the stack became a LongBool (4 bytes of the 8).
  c->Emitter()->DecStack(4);
  TZaroType* rt = FResType;
  TResVar res = c->GetTempStackVar(rt);
  // A variable is used as destination only if its type is still open or is exactly the result
  // type. With an open type a new temporary is made for it; in other cases the answer stays on the
  // stack and the destination is cleared.
  if (FDest.MemPos() == mpVar && (!FDest.HasType() || FDest.VarType->Equals(rt, true))) {
    if (!FDest.HasType()) {
      FDest = TResVar::New(c->GetTempVar(rt, 1));
      FDest.SetConstant(true);
    }
    c->Emitter()->_PopStackToVar(static_cast<TStackOffset>(rt->GetSize()), FDest.VarPos.Offset, Offset, &_DocPos);
    return FDest;
  }
  SetDest(NULLRESVAR);
  return res;
}

// ---------------------------------------------------------------------------
// Break and Continue

namespace {

// Finds the target by walking up the parents and counting those that accept the jump. Break(2)
// inside two nested loops counts the inner one as 1 and the outer one as 2, and the outer one gets
// the jump. Without an argument the depth is 1.
template <typename I>
TResVar CompileFlowJump(TZaroTree_InternalMethod* N, int32_t& Offset, bool ABreak) {
  N->SetDest(NULLRESVAR);
  const auto& p = N->Params();
  if (p.size() > 1)
    ZaroExceptionFmt("Wrong number of parameters found, expected %d", {1}, N->GetDocPos());
  int64_t depth = 1;
  TZaroTree_ExprBase* arg = p.empty() || TZaroTree_Base::IsEmpty(p[0]) ? nullptr : p[0];
  if (arg != nullptr) {
    TZaroGlobalVar* v = nullptr;
    try {
      // An error during evaluation is treated like a value that is not constant, so the script
      // gets the same message for both, placed at the argument.
      v = arg->IsConstant() ? arg->Evaluate() : nullptr;
    } catch (const zrException&) {
      v = nullptr;
    }
    // The comparison relies on the order of the base types: a kind that comes after ltInt64 is
    // refused as a depth.
    if (v == nullptr || !v->HasType() || v->VarType->BaseType() > ltInt64 || v->Ptr() == nullptr)
      ZaroException("Constant expression expected", {static_cast<const TZaroBaseDeclClass*>(arg)});
    depth = ReadInt64(v);
    if (depth < 1) ZaroException("Out of type range", {static_cast<const TZaroBaseDeclClass*>(arg)});
  }
  I* target = nullptr;
  bool jumpSafe = false;
  int64_t count = 0;
  for (TZaroTree_Base* n = N->Parent(); n != nullptr && count < depth; n = n->Parent()) {
    auto* i = dynamic_cast<I*>(n);
    bool ok = false;
    if (i != nullptr) {
      if constexpr (std::is_same_v<I, IZaroTree_CanBreak>)
        ok = i->CanBreak();
      else
        ok = i->CanContinue();
    }
    if (ok) {
      target = i;
      ++count;
    } else {
      // A node that does not accept the jump clears the target again, so an accepting node passed
      // earlier on the way is not taken for the final one.
      target = nullptr;
    }
    // Tested after the count, so a try node that is itself the target also makes the jump a safe
    // one. Nodes above the target are not visited and have no influence.
    if (TreeIs<TZaroTree_Try>(n)) jumpSafe = true;
  }
  // Break(3) inside two loops ends with a count of 2 and is reported at the argument. Without an
  // argument the general message below applies.
  if (arg != nullptr && count < depth) ZaroException("Out of type range", {static_cast<const TZaroBaseDeclClass*>(arg)});
  if (target == nullptr)
    ZaroException(ABreak ? "Cannot break out of this statement" : "Cannot use continue in this context",
                  N->GetDocPos());
  if constexpr (std::is_same_v<I, IZaroTree_CanBreak>)
    target->AddBreakStatement(jumpSafe, Offset, N->DocPosPtr());
  else
    target->AddContinueStatement(jumpSafe, Offset, N->DocPosPtr());
  return NULLRESVAR;
}

}  // namespace

TResVar TZaroTree_InternalMethod_Break::Compile(int32_t& Offset) {
  return CompileFlowJump<IZaroTree_CanBreak>(this, Offset, true);
}

TResVar TZaroTree_InternalMethod_Continue::Compile(int32_t& Offset) {
  return CompileFlowJump<IZaroTree_CanContinue>(this, Offset, false);
}

// ---------------------------------------------------------------------------
// Operator routine call

TZaroTree_InternalMethod_Operator::TZaroTree_InternalMethod_Operator(EOperator AOperator,
                                                                     TZaroCompilerBase* ACompiler,
                                                                     const TDocPos* ADocPos)
    : TZaroTree_InternalMethod(std::string("!op_") + OP_NAME[AOperator], ACompiler, ADocPos), FOperator(AOperator) {}

// ---------------------------------------------------------------------------
// Exit and Halt

TResVar TZaroTree_InternalMethod_Exit::Compile(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  SetDest(NULLRESVAR);
  const auto& p = Params();
  if (p.size() > 1) RaiseParamCount(1);
  // Exit with a value first assigns it to Result and only then jumps.
  if (p.size() == 1) {
    if (IsEmpty(p[0])) ZaroExceptionFmt("No default value for parameter %d found", {1}, _DocPos);
    TZaroDeclaration* d = c->GetDeclaration("Result", false, true);
    auto* rv = DeclAs<TZaroParameterVar>(d);
    // Where no Result variable is found, the routine has nothing to return, so the message says
    // that zero parameters are expected.
    if (rv == nullptr) RaiseParamCount(0);
    rv->Used = duTrue;
    TResVar value = p[0]->Compile(Offset);
    std::unique_ptr<TZaroTree_Operator> assign(new TZaroTree_Operator(op_Assign, this));
    TResVar x = NULLRESVAR;
    try {
      assign->SetLeft(new TZaroTree_ResVar(TResVar::New(rv), this));
      // The extra lock belongs to the operand node; the lock from the compile is released
      // separately below, on the error path as well.
      assign->SetRight(new TZaroTree_ResVar(value.IncLock(1), this));
      x = assign->Compile(Offset);
    } catch (...) {
      value.Spill(1);
      throw;
    }
    value.Spill(1);
    x.Spill(1);
  }
  // The nearest enclosing node that accepts an exit receives the jump. If there is none, the code
  // jumps straight to ENDJUMP.
  for (TZaroTree_Base* n = Parent(); n != nullptr; n = n->Parent())
    if (auto* owner = FastCast<IZaroTree_CanExit>(n); owner != nullptr && owner->CanExit()) {
      owner->AddExitStatement(true, Offset, &_DocPos);
      return NULLRESVAR;
    }
  c->Emitter()->_JmpSafe(ENDJUMP, Offset, &_DocPos);
  return NULLRESVAR;
}

// Emits the same safe jump to ENDJUMP as Exit, but without first offering it to the enclosing
// nodes.
TResVar TZaroTree_InternalMethod_Halt::Compile(int32_t& Offset) {
  if (!Params().empty()) ZaroException("Too many parameters found", _DocPos);
  Compiler()->Emitter()->_JmpSafe(ENDJUMP, Offset, &_DocPos);
  return NULLRESVAR;
}

}  // namespace vantrel
