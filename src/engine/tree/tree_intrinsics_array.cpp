// SetLength, Copy, Delete and Insert: each compiles into a call of the
// routine of its target's kind.  The strings have one routine per kind; the
// dynamic arrays share one generic routine per operation that receives the
// element size, the element type's finaliser ("_Dispose") and assignment
// ("_Assign") and the array as an untyped pointer.
//
// The arguments the script wrote are taken out of the node while it
// compiles, some are lent to the call node, and all come back in their
// order before the call node is freed, also when an error passes.
#include <memory>
#include <string>
#include <string_view>

#include "engine/base/exceptions.h"
#include "engine/tree/tree_control.h"
#include "engine/tree/tree_intrinsics.h"
#include "engine/tree/tree_intrinsics_util.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_operator.h"
#include "engine/types/array_types.h"
#include "engine/types/block_operations.h"
#include "engine/types/ordinal_types.h"

namespace vantrel {

using namespace intrinsics;

namespace {

// The node's arguments, taken out for the duration of a compile.  Lent
// arguments are taken back out of the call node they were lent to; then the
// list is appended to the node again.  Declare the call node before the
// lender so that it outlives the hand-back.
class TLender {
 public:
  explicit TLender(TZaroTree_Invoke* AOwner) : FOwner(AOwner), FArgs(TakeAll(AOwner)) {}
  ~TLender() {
    for (auto& [call, arg] : FLent) {
      const auto& p = call->Params();
      for (std::size_t i = 0; i < p.size(); ++i)
        if (p[i] == arg) {
          (void)call->TakeParam(static_cast<int32_t>(i));
          break;
        }
    }
    PutAll(FOwner, FArgs);
  }
  TLender(const TLender&) = delete;
  TLender& operator=(const TLender&) = delete;

  std::size_t Count() const { return FArgs.size(); }
  // The argument types as the call node's overload message shows them.
  std::string TypesText() const {
    std::string s;
    for (TZaroTree_ExprBase* a : FArgs) {
      if (!s.empty()) s += ", ";
      TZaroType* t = TZaroTree_Base::IsEmpty(a) ? nullptr : a->ResType();
      s += t ? t->GetAsString() : "*unknown*";
    }
    return s;
  }
  // Argument I, nil when absent or empty.
  TZaroTree_ExprBase* Arg(std::size_t I) const {
    return I < FArgs.size() && !TZaroTree_Base::IsEmpty(FArgs[I]) ? FArgs[I] : nullptr;
  }
  // Argument I replaced by ANode (the caller frees the old one).
  void Replace(std::size_t I, TZaroTree_ExprBase* ANode) { FArgs[I] = ANode; }
  // Lends argument I to ACall.
  void Lend(std::size_t I, TZaroTree_Invoke* ACall) {
    ACall->AddParam(FArgs[I]);
    FLent.emplace_back(ACall, FArgs[I]);
  }

 private:
  TZaroTree_Invoke* FOwner;
  std::vector<TZaroTree_ExprBase*> FArgs;
  std::vector<std::pair<TZaroTree_Invoke*, TZaroTree_ExprBase*>> FLent;
};

// Operands compiled by the node; each released once at the end.
class TOperands {
 public:
  TOperands() = default;
  ~TOperands() {
    for (TResVar& v : FVars) v.Spill(1);
  }
  TOperands(const TOperands&) = delete;
  TOperands& operator=(const TOperands&) = delete;
  // Compiles ANode into a variable; "Invalid evaluation" when it cannot.
  TResVar Compile(TZaroTree_ExprBase* ANode, int32_t& Offset, const TDocPos& APos) {
    TResVar v = NULLRESVAR;
    const bool ok = ANode->CompileToTempVar(Offset, v, 0);
    FVars.push_back(v);
    if (!ok) ZaroException("Invalid evaluation", APos);
    return v;
  }
  // A temporary the node made, released with the operands.
  TResVar Adopt(const TResVar& V) {
    FVars.push_back(V);
    return V;
  }

 private:
  std::vector<TResVar> FVars;
};

// Argument I or an empty placeholder (the routine's default applies), for a
// position that must be filled because later arguments follow.
void LendOrDefault(TLender& L, std::size_t I, TZaroTree_Invoke* ACall, const TZaroTree_Base* ASource) {
  if (I < L.Count())
    L.Lend(I, ACall);
  else
    ACall->AddParam(new TZaroTree_ExprBase(ASource));
}

const char* StringRoutine(EZaroBaseType B, std::string_view AOp) {
  static constexpr const char* kNames[4][4] = {
      {"_SStr_SetLen", "_AStr_SetLen", "_WStr_SetLen", "_UStr_SetLen"},
      {"_SStr_Copy", "_AStr_Copy", "_WStr_Copy", "_UStr_Copy"},
      {"_SStr_Delete", "_AStr_Delete", "_WStr_Delete", "_UStr_Delete"},
      {nullptr, "_AStr_Insert", "_WStr_Insert", "_UStr_Insert"},
  };
  const int op = AOp == "SetLength" ? 0 : AOp == "Copy" ? 1 : AOp == "Delete" ? 2 : 3;
  switch (B) {
    case ltShortString: return kNames[op][0];
    case ltAnsiString: return kNames[op][1];
    case ltWideString: return kNames[op][2];
    case ltUnicodeString: return kNames[op][3];
    default: return nullptr;
  }
}

TZaroType* ElementOf(TZaroType* T) {
  auto* a = DeclAs<TZaroType_DynArray>(T);
  return a != nullptr ? a->ElementType() : nullptr;
}

TResVar Retyped(TResVar V, TZaroType* T) {
  V.VarType = T;
  return V;
}

// ElSize, the Dispose operand and the Copy operand of the element type.
void AddElementOperands(TZaroTree_Invoke* ACall, TZaroType* AElement, const TZaroTree_Base* ASource,
                        bool ADispose = true) {
  TZaroCompilerBase* c = ASource->Compiler();
  ACall->AddParam(new TZaroTree_Integer(AElement->GetSize(), ASource));
  TZaroType* one[] = {AElement};
  TZaroType* two[] = {AElement, AElement};
  if (ADispose)
    ACall->AddParam(new TZaroTree_ResVar(GetMagicMethodOrNil(c, "_Dispose", one, nullptr), ASource));
  ACall->AddParam(new TZaroTree_ResVar(GetMagicMethodOrNil(c, "_Assign", two, nullptr), ASource));
}

// N (detached) holding V as its only argument, folded where it is
// constant.  A folded node never compiles V, so V's lock goes with it.
TZaroTree_ExprBase* FoldedOver(TZaroTree_InternalMethod* N, const TResVar& V, const TZaroTree_Base* ASource) {
  N->SetCompilerOptions(ASource->CompilerOptions());
  N->AddParam(new TZaroTree_ResVar(V.IncLock(1), ASource));
  TZaroTree_Base* f;
  try {
    f = N->FoldConstants(true);
  } catch (...) {
    delete N;
    V.DecLock(1);
    throw;
  }
  if (f != N) V.DecLock(1);
  return static_cast<TZaroTree_ExprBase*>(f);
}

TResVar CompileCallNode(TZaroTree_Invoke* ACall, int32_t& Offset) { return ACall->Compile(Offset); }

// Whether an argument of L from First on (but Except) may change something
// when it runs.
bool LaterArgumentsChange(const TLender& L, std::size_t First, std::size_t Except = SIZE_MAX) {
  for (std::size_t i = First; i < L.Count(); ++i)
    if (i != Except && L.Arg(i) != nullptr && !ChangesNothing(L.Arg(i))) return true;
  return false;
}

// The arrays whose element the target Arg names, held while the other
// arguments run and the routine works (Delete(ss[0], 1, Grow)).
struct TTargetHolds {
  TZaroCompilerBase* C;
  const TDocPos* Pos;
  std::vector<THeldArray> Holds;
  void Hold(int32_t& Offset, TZaroTree_ExprBase* Arg) { HoldElementArrays(C, Offset, Arg, Holds, nullptr, Pos); }
  // Compiles the target Arg; when Held, an array on its way named through
  // a call (m[Pick][1]), which Hold cannot find again, is held by its index.
  TResVar CompileTarget(TOperands& Ops, TZaroTree_ExprBase* Arg, bool Held, int32_t& Offset) {
    if (!Held) return Ops.Compile(Arg, Offset, *Pos);
    const TPlaceHoldScope scope(C, &Holds, true);
    return Ops.Compile(Arg, Offset, *Pos);
  }
  void Release(int32_t& Offset) { ReleaseElementArrays(C, Offset, Holds, nullptr, Pos); }
  ~TTargetHolds() {
    for (THeldArray& h : Holds) h.Held.Spill(1);
  }
};

// The type of an array or string operand, checked against the kinds.
EZaroBaseType KindOf(const TResVar& V) { return V.HasType() ? V.VarType->BaseType() : ltUnknown; }

}  // namespace

// ---------------------------------------------------------------------------
// SetLength

TResVar TZaroTree_InternalMethod_SetLength::Compile(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  SetDest(NULLRESVAR);
  {
    ECompilerOptionsSet o = CompilerOptions();
    o.Exclude(lcoRangeCheck);
    SetCompilerOptions(o);
  }
  if (Params().size() < 2 || IsEmpty(Params()[0]) || IsEmpty(Params()[1])) RaiseParamCount(2);
  std::unique_ptr<TZaroTree_Invoke> call;
  std::unique_ptr<TZaroTree_For> loop;
  TLender args(this);
  TOperands ops;
  TTargetHolds held{c, &_DocPos, {}};
  const bool laterChange = LaterArgumentsChange(args, 1);
  TResVar p = held.CompileTarget(ops, args.Arg(0), laterChange, Offset);
  const EZaroBaseType kind = KindOf(p);
  if (!IsStringKind(kind) && kind != ltDynArray) ZaroException("Invalid evaluation", _DocPos);
  if (laterChange) held.Hold(Offset, args.Arg(0));
  TZaroType* arrayType = p.VarType;
  TZaroType* element = ElementOf(arrayType);
  TResVar l = NULLRESVAR;
  try {
    l = ops.Compile(args.Arg(1), Offset, _DocPos);
  } catch (const zrException&) {
    ZaroException("Invalid evaluation", _DocPos);
  }
  if (element == nullptr || !IsIntegerKind(KindOf(l))) ZaroException("Invalid evaluation", _DocPos);

  if (kind == ltDynArray) {
    call.reset(new TZaroTree_Invoke("_ArraySetLength", this));
    call->AddParam(new TZaroTree_ResVar(Retyped(p, c->GetBaseType(ltPointer)).IncLock(1), this));
    call->AddParam(new TZaroTree_ResVar(l.IncLock(1), this));
    AddElementOperands(call.get(), element, this);
  } else {
    call.reset(new TZaroTree_Invoke(StringRoutine(kind, "SetLength"), this));
    call->AddParam(new TZaroTree_ResVar(p.IncLock(1), this));
    call->AddParam(new TZaroTree_ResVar(l.IncLock(1), this));
    if (kind == ltShortString) call->AddParam(new TZaroTree_GlobalVar(arrayType->VarHi(nullptr), this));
  }
  TResVar r = CompileCallNode(call.get(), Offset);
  held.Release(Offset);
  if (args.Count() <= 2) return r;
  r.Spill(1);

  // Inner dimensions: for i := 0 to L - 1 do SetLength(P[i], rest...).
  TZaroStackTempVar* counter = c->GetTempVar(ltInt64, 1);
  TResVar i = TResVar::New(counter);
  TScopeExit releaseCounter([&] { i.Spill(1); });
  {
    TZaroGlobalVar* zero = c->GetBaseType(ltInt64)->NewGlobalVarP(nullptr, "", nullptr);
    zero->SetConstant(true);
    c->AddManagedVar(zero, false);
    TResVar none = NULLRESVAR;
    TResVar x = i.VarType->Eval(op_Assign, none, i, TResVar::New(zero), EZaroEvalFlags{}, Offset, &_DocPos);
    x.Spill(0);
  }
  loop.reset(new TZaroTree_For(c, &_DocPos));
  loop->SetCompilerOptions(CompilerOptions());
  loop->SetCounter(new TZaroTree_ResVar(i.IncLock(1), this));
  auto* limit = new TZaroTree_Operator(op_Minus, this);
  loop->SetLimit(limit);
  limit->SetLeft(new TZaroTree_ResVar(l.IncLock(1), this));
  limit->SetRight(new TZaroTree_Integer(1, this));
  auto* inner = new TZaroTree_InternalMethod_SetLength(this);
  loop->SetBody(inner);
  auto* index = new TZaroTree_Operator(op_Index, this);
  inner->AddParam(index);
  index->SetLeft(new TZaroTree_ResVar(p.IncLock(1), this));
  index->SetRight(new TZaroTree_ResVar(i.IncLock(1), this));
  for (std::size_t k = 2; k < args.Count(); ++k) args.Lend(k, inner);
  TResVar x = loop->Compile(Offset);
  x.Spill(1);
  return NULLRESVAR;
}

// ---------------------------------------------------------------------------
// Copy

TZaroType* TZaroTree_InternalMethod_Copy::ResType() {
  if (FResType == nullptr && !Params().empty() && !IsEmpty(Params()[0])) {
    TZaroType* t = Params()[0]->ResType();
    const EZaroBaseType b = t != nullptr ? t->BaseType() : ltUnknown;
    if (b == ltShortString) {
      FResType = Compiler()->GetBaseType(ltAnsiString);
    } else if (b == ltStaticArray) {
      FResType = Compiler()->AddManagedType(new TZaroType_DynArray(ElementOf(t), Compiler(), "", nullptr));
    } else if (IsStringKind(b) || b == ltDynArray) {
      FResType = t;
    }
  }
  return FResType;
}

TResVar TZaroTree_InternalMethod_Copy::Compile(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  SetDest(NULLRESVAR);
  if (Params().empty() || Params().size() > 3 || IsEmpty(Params()[0])) RaiseParamCount(1);
  TZaroType* resType = ResType();
  std::unique_ptr<TZaroTree_Invoke> call;
  TLender args(this);
  TOperands ops;
  // The source is read by the routine, after the start and the count have
  // run: an element's array is held meanwhile (Copy(lines[0], NextLine, 5)).
  TTargetHolds held{c, &_DocPos, {}};
  const bool laterChange = LaterArgumentsChange(args, 1);
  TResVar s = held.CompileTarget(ops, args.Arg(0), laterChange, Offset);
  const EZaroBaseType kind = KindOf(s);
  if (!IsStringKind(kind) && kind != ltDynArray && kind != ltStaticArray) ZaroException("Invalid evaluation", _DocPos);
  if (laterChange) held.Hold(Offset, args.Arg(0));
  if (resType == nullptr) ZaroException("Invalid evaluation", _DocPos);
  TZaroType* element = ElementOf(s.VarType);
  TResVar start = NULLRESVAR;
  if (TZaroTree_ExprBase* a = args.Arg(1)) {
    start = ops.Compile(a, Offset, _DocPos);
    const EZaroBaseType bi = start.VarType->GetBaseIntType();
    if (!IsIntegerKind(bi)) ZaroException("Invalid evaluation", _DocPos);
    // A character (or a Boolean, an enumeration value) is no index, as
    // Delete and Copy's count find too.
    if (!IsIntegerKind(start.VarType->BaseType()) || DeclAs<TZaroType_Enum>(start.VarType) != nullptr)
      ZaroExceptionFmt("Expected variable of type \"%s\", got \"%s\"",
                       {c->GetBaseType(ltInt64)->GetAsString(), start.VarType->GetAsString()}, _DocPos);
    start.VarType = c->GetBaseType(bi);
  }
  // A read-only source is written through for the duration of the call.
  const bool readOnly = !s.GetWriteable();
  if (readOnly) s.SetWriteable(true);
  TScopeExit restore([&] {
    if (readOnly) s.SetWriteable(false);
  });

  const bool isArray = kind == ltDynArray || kind == ltStaticArray;
  if (isArray && element == nullptr) ZaroException("Invalid evaluation", _DocPos);
  const char* routine = StringRoutine(kind, "Copy");
  call.reset(new TZaroTree_Invoke(routine != nullptr ? routine : "_ArrayCopy", this));
  // The source; a static array by address, with its start made 0-based.
  TZaroTree_ExprBase* startNode = start.HasType() ? new TZaroTree_ResVar(start.IncLock(1), this) : nullptr;
  if (kind == ltStaticArray) {
    auto* addr = new TZaroTree_Operator(op_Addr, this);
    call->AddParam(addr);
    addr->SetLeft(new TZaroTree_ResVar(s.IncLock(1), this));
    // Without a start the routine's default copies from the first
    // element; a start is made 0-based.
    const int64_t lo = static_cast<TZaroType_StaticArray*>(s.VarType)->Range().Lo;
    if (lo != 0 && startNode != nullptr) {
      auto* minus = new TZaroTree_Operator(op_Minus, this);
      call->AddParam(minus);
      minus->SetLeft(startNode);
      minus->SetRight(FoldedOver(new TZaroTree_InternalMethod_Low(this), s, this));
      startNode = nullptr;
    }
  } else {
    call->AddParam(new TZaroTree_ResVar(
        (kind == ltDynArray ? Retyped(s, c->GetBaseType(ltPointer)) : s).IncLock(1), this));
  }
  if (TZaroTree_ExprBase* n = startNode)
    call->AddParam(n);
  else if (call->Params().size() < 2)
    call->AddParam(new TZaroTree_ExprBase(this));
  LendOrDefault(args, 2, call.get(), this);

  TZaroStackTempVar* temp = c->GetTempVar(resType, 1);
  TResVar result = TResVar::New(temp);
  c->VarToDefault(result, Offset, &_DocPos);
  bool handedOver = false;
  TScopeExit releaseResult([&] {
    if (!handedOver) result.Spill(1);
  });
  if (isArray) {
    call->AddParam(FoldedOver(new TZaroTree_InternalMethod_Length(c, &_DocPos), s, this));
    AddElementOperands(call.get(), element, this, false);
    call->AddParam(new TZaroTree_ResVar(Retyped(result, c->GetBaseType(ltPointer)).IncLock(1), this));
  } else {
    call->AddParam(new TZaroTree_ResVar(result.IncLock(1), this));
  }
  TResVar r = CompileCallNode(call.get(), Offset);
  r.Spill(1);
  held.Release(Offset);
  result.VarType = resType;
  result.SetConstant(true);
  handedOver = true;
  return result;
}

// ---------------------------------------------------------------------------
// Delete

TResVar TZaroTree_InternalMethod_Delete::Compile(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  SetDest(NULLRESVAR);
  const auto& prm = Params();
  if (prm.size() < 2 || prm.size() > 3 || IsEmpty(prm[0]) || IsEmpty(prm[1])) RaiseParamCount(2);
  std::unique_ptr<TZaroTree_Invoke> call;
  TLender args(this);
  TOperands ops;
  TTargetHolds held{c, &_DocPos, {}};
  const bool laterChange = LaterArgumentsChange(args, 1);
  TResVar p = held.CompileTarget(ops, args.Arg(0), laterChange, Offset);
  const EZaroBaseType kind = KindOf(p);
  if (!IsStringKind(kind) && kind != ltDynArray) ZaroException("Invalid evaluation", _DocPos);
  if (laterChange) held.Hold(Offset, args.Arg(0));
  if (kind == ltDynArray) {
    TZaroType* element = ElementOf(p.VarType);
    if (element == nullptr) ZaroException("Invalid evaluation", _DocPos);
    call.reset(new TZaroTree_Invoke("_ArrayDelete", this));
    call->AddParam(new TZaroTree_ResVar(Retyped(p, c->GetBaseType(ltPointer)).IncLock(1), this));
    args.Lend(1, call.get());
    LendOrDefault(args, 2, call.get(), this);
    AddElementOperands(call.get(), element, this);
  } else {
    call.reset(new TZaroTree_Invoke(StringRoutine(kind, "Delete"), this));
    call->AddParam(new TZaroTree_ResVar(p.IncLock(1), this));
    args.Lend(1, call.get());
    if (kind == ltShortString) {
      LendOrDefault(args, 2, call.get(), this);
      call->AddParam(new TZaroTree_GlobalVar(p.VarType->VarHi(nullptr), this));
    } else if (args.Count() > 2) {
      args.Lend(2, call.get());
    }
  }
  TResVar r = CompileCallNode(call.get(), Offset);
  held.Release(Offset);
  return r;
}

// ---------------------------------------------------------------------------
// Insert

TResVar TZaroTree_InternalMethod_Insert::Compile(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  SetDest(NULLRESVAR);
  const auto& prm = Params();
  if (prm.size() < 2 || prm.size() > 4 || IsEmpty(prm[0]) || IsEmpty(prm[1])) RaiseParamCount(2);
  std::unique_ptr<TZaroTree_Invoke> call;
  TLender args(this);
  TOperands ops;
  TTargetHolds held{c, &_DocPos, {}};
  const bool laterChange = LaterArgumentsChange(args, 0, 1);
  TResVar d = held.CompileTarget(ops, args.Arg(1), laterChange, Offset);
  const EZaroBaseType kind = KindOf(d);
  if (kind != ltAnsiString && kind != ltWideString && kind != ltUnicodeString && kind != ltDynArray)
    ZaroException("Invalid evaluation", _DocPos);
  if (laterChange) held.Hold(Offset, args.Arg(1));
  TZaroType* element = ElementOf(d.VarType);
  // An open-array literal takes the destination's type, else the element's.
  {
    TZaroTree_ExprBase* src = args.Arg(0);
    TZaroTree_Base* n = src->SetExpectedType(d.VarType);
    if (n != src) args.Replace(0, static_cast<TZaroTree_ExprBase*>(n));
    src = args.Arg(0);
    n = src->SetExpectedType(element);
    if (n != src) args.Replace(0, static_cast<TZaroTree_ExprBase*>(n));
  }
  TResVar s = NULLRESVAR;
  try {
    s = ops.Compile(args.Arg(0), Offset, _DocPos);
  } catch (const zrException&) {
    ZaroException("Invalid evaluation", _DocPos);
  }
  if (!s.HasType() || element == nullptr) ZaroException("Invalid evaluation", _DocPos);
  // A character where the elements are strings is the string of that one
  // character, as it is for a string parameter: Insert('q', Names, 1).
  if (kind == ltDynArray && IsStringKind(element->BaseType()) &&
      (s.VarType->BaseType() == ltAnsiChar || s.VarType->BaseType() == ltWideChar)) {
    TResVar text = ops.Adopt(TResVar::New(c->GetTempVar(element, 1)));
    text.SetConstant(false, true);
    TResVar none = NULLRESVAR;
    (void)element->Eval(op_Assign, none, text, s, EZaroEvalFlags{}, Offset, &_DocPos);
    s = text;
  }
  const bool readOnly = !s.GetWriteable();
  if (readOnly) s.SetWriteable(true);
  TScopeExit restore([&] {
    if (readOnly) s.SetWriteable(false);
  });

  if (kind == ltDynArray) {
    auto lengthOf = [&] { return FoldedOver(new TZaroTree_InternalMethod_Length(c, &_DocPos), s, this); };
    const bool sameArray = s.VarType->Equals(d.VarType, true);
    const bool single = !sameArray && s.VarType->Equals(element, true);
    const bool staticOfElements = !sameArray && !single && s.VarType->BaseType() == ltStaticArray &&
                                  ElementOf(s.VarType) != nullptr && ElementOf(s.VarType)->Equals(element, true);
    if (!sameArray && !single && !staticOfElements)
      ZaroExceptionFmt("Don't know which overloaded method to call with params (%s)", {args.TypesText()},
                       _DocPos);
    call.reset(new TZaroTree_Invoke("_ArrayInsert", this));
    if (sameArray) {
      call->AddParam(new TZaroTree_ResVar(Retyped(s, c->GetBaseType(ltPointer)).IncLock(1), this));
    } else {
      auto* addr = new TZaroTree_Operator(op_Addr, this);
      call->AddParam(addr);
      addr->SetLeft(new TZaroTree_ResVar(s.IncLock(1), this));
    }
    call->AddParam(new TZaroTree_ResVar(Retyped(d, c->GetBaseType(ltPointer)).IncLock(1), this));
    LendOrDefault(args, 2, call.get(), this);
    LendOrDefault(args, 3, call.get(), this);
    call->AddParam(single ? static_cast<TZaroTree_ExprBase*>(new TZaroTree_Integer(1, this)) : lengthOf());
    AddElementOperands(call.get(), element, this);
  } else {
    call.reset(new TZaroTree_Invoke(StringRoutine(kind, "Insert"), this));
    call->AddParam(new TZaroTree_ResVar(s.IncLock(1), this));
    call->AddParam(new TZaroTree_ResVar(d.IncLock(1), this));
    for (std::size_t k = 2; k < args.Count(); ++k) args.Lend(k, call.get());
  }
  TResVar r = CompileCallNode(call.get(), Offset);
  held.Release(Offset);
  return r;
}

}  // namespace vantrel
