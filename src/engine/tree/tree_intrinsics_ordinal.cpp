// SizeOf, intlOrd, Low, High, Length, Succ, Pred, intlInc and intlDec.
#include <memory>

#include "engine/base/exceptions.h"
#include "engine/eval/eval_grid.h"
#include "engine/eval/eval_types.h"
#include "engine/tree/tree_intrinsics.h"
#include "engine/tree/tree_intrinsics_util.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_operator.h"
#include "engine/types/array_types.h"
#include "engine/types/string_types.h"

namespace vantrel {

using namespace intrinsics;

namespace {

// Relies on the order of EZaroBaseType: whatever is declared between ltUInt8 and ltWideChar counts
// as ordinal here. The two enum kinds are tested apart from that range.
bool IsOrdinalKind(EZaroBaseType B) { return (B >= ltUInt8 && B <= ltWideChar) || B == ltSmallEnum || B == ltLargeEnum; }
bool IsArrayKind(EZaroBaseType B) { return B == ltDynArray || B == ltStaticArray; }

// The first argument's type, a named type unwrapped.
TZaroType* ArgType(TZaroTree_Invoke* N) {
  // Null stands for a missing or empty argument as well as for one without a type, so callers test
  // the result before using it.
  if (N->Params().empty() || TZaroTree_Base::IsEmpty(N->Params()[0])) return nullptr;
  TZaroType* t = N->Params()[0]->ResType();
  if (auto* tt = DeclAs<TZaroType_Type>(t)) return tt->TType();
  return t;
}

// The length (or high index) of a string or dynamic array value through
// the compiler function AName; the result goes where Dest says.
TResVar CompileLengthCall(TZaroTree_DestExprBase* N, TResVar& Dest, TResVar P, std::string_view AName,
                          int32_t& Offset) {
  TZaroCompilerBase* c = N->Compiler();
  // Pushes the address of P and yields the function to call, so it has to come before the call is
  // emitted below.
  TZaroGlobalVar* fn = PushAddressFor(c, AName, P, Offset, N->DocPosPtr());
  TResVar res = NULLRESVAR;
  res.VarType = c->GetBaseType(ltInt64);
  // Dest is a reference to the node's own destination. When the caller asked for none, the choice
  // made here is therefore visible to it afterwards.
  if (Dest.MemPos() == mpNone) Dest = VARRESVAR;
  c->GetDestVar(Dest, res, op_Unknown);
  c->Emitter()->_InvokeImportedFunc(TResVar::New(fn), res, 8, Offset, N->DocPosPtr());
  return res;
}

// For the three long string kinds AHigh makes no difference: High and Length call the same
// function and give the same number. The flag matters for the default case, which serves dynamic
// arrays.
const char* LengthFunction(EZaroBaseType B, bool AHigh) {
  switch (B) {
    case ltAnsiString: return "!astr_getlen";
    case ltWideString: return "!wstr_getlen";
    case ltUnicodeString: return "!ustr_getlen";
    default: return AHigh ? "!high" : "!length";
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// SizeOf

TZaroTree_InternalMethod_SizeOf::TZaroTree_InternalMethod_SizeOf(TZaroCompilerBase* ACompiler,
                                                                 const TDocPos* ADocPos)
    : TZaroTree_InternalMethod(ACompiler, ADocPos) {
  // The result does not depend on the argument's value, so the node is constant from the start and
  // its type is Int64 before any argument has been added.
  FConstant = bTrue;
  FResType = ACompiler->GetBaseType(ltInt64);
}

TZaroTree_InternalMethod_SizeOf::TZaroTree_InternalMethod_SizeOf(const TZaroTree_Base* ASource)
    : TZaroTree_InternalMethod(ASource) {
  FConstant = bTrue;
  FResType = Compiler()->GetBaseType(ltInt64);
}

// Looks at the argument's type alone and neither evaluates nor compiles the argument. A type name
// and a variable of that type give the same number: 4 for a 4-byte type, as an Int64 constant.
TZaroGlobalVar* TZaroTree_InternalMethod_SizeOf::Evaluate() {
  if (FRes == nullptr) {
    CheckOneArg(this);
    TZaroType* t = ArgType(this);
    if (t == nullptr) ZaroException("Invalid evaluation", _DocPos);
    FRes = Compiler()->GetConstant(t->GetSize(), ltInt64, false, true);
  }
  return FRes;
}

TResVar TZaroTree_InternalMethod_SizeOf::Compile(int32_t&) { ZaroException("Cannot be evaluated at runtime", _DocPos); }

// ---------------------------------------------------------------------------
// intlOrd

bool TZaroTree_InternalMethod_Ord::IsConstant() {
  if (FConstant == bUnknown) FConstant = OneArg(this) && Params()[0]->IsConstant() ? bTrue : bFalse;
  return FConstant == bTrue;
}

// The result is the integer type that underlies the argument, so an enumeration stored as UInt8
// gives UInt8. When there is none the result stays null, which Evaluate and Compile report as an
// invalid evaluation.
TZaroType* TZaroTree_InternalMethod_Ord::ResType() {
  if (FResType == nullptr && OneArg(this))
    if (TZaroType* t = ArgType(this)) {
      const EZaroBaseType b = t->GetBaseIntType();
      if (IsIntegerKind(b)) FResType = Compiler()->GetBaseType(b);
    }
  return FResType;
}

TZaroGlobalVar* TZaroTree_InternalMethod_Ord::Evaluate() {
  if (FRes == nullptr) {
    CheckOneArg(this);
    if (ResType() == nullptr) ZaroException("Invalid evaluation", _DocPos);
    // Turns the node into a cast: the called expression becomes the integer type, and the
    // inherited call evaluation converts the argument to it. Compile does the same for run-time
    // values.
    SetExpr(new TZaroTree_VarType(ResType(), this));
    FRes = TZaroTree_Invoke::Evaluate();
  }
  return FRes;
}

TResVar TZaroTree_InternalMethod_Ord::Compile(int32_t& Offset) {
  CheckOneArg(this);
  if (ResType() == nullptr) ZaroException("Invalid evaluation", _DocPos);
  SetExpr(new TZaroTree_VarType(ResType(), this));
  return CompileCall(Offset);
}

// ---------------------------------------------------------------------------
// Low and High

TZaroTree_InternalMethod_Low::TZaroTree_InternalMethod_Low(TZaroCompilerBase* ACompiler, const TDocPos* ADocPos)
    : TZaroTree_InternalMethod(ACompiler, ADocPos) {
  FConstant = bTrue;
}

TZaroTree_InternalMethod_Low::TZaroTree_InternalMethod_Low(const TZaroTree_Base* ASource)
    : TZaroTree_InternalMethod(ASource) {
  FConstant = bTrue;
}

// An ordinal keeps its own type, so the Low of an enumeration is a value of that enumeration. For
// strings and arrays the bound is an index, given as Int64.
TZaroType* TZaroTree_InternalMethod_Low::ResType() {
  if (FResType == nullptr && OneArg(this))
    if (TZaroType* t = ArgType(this)) {
      const EZaroBaseType b = t->BaseType();
      if (IsOrdinalKind(b))
        FResType = t;
      else if (IsStringKind(b) || IsArrayKind(b))
        FResType = Compiler()->GetBaseType(ltInt64);
    }
  return FResType;
}

namespace {

// Shared by Low and High. The bound is read from the type and not from a value, which is why High
// sends string and dynamic array values to Compile instead.
TZaroGlobalVar* EvaluateBound(TZaroTree_Invoke* N, bool AHigh) {
  CheckOneArg(N);
  TZaroType* t = ArgType(N);
  const EZaroBaseType b = t ? t->BaseType() : ltUnknown;
  if (t == nullptr || !(IsOrdinalKind(b) || IsStringKind(b) || IsArrayKind(b)))
    ZaroException("Invalid evaluation", N->GetDocPos());
  return AHigh ? t->VarHi() : t->VarLo();
}

// Length and High of the ShortString P: its length byte as a UInt8, read
// from a copy cut to the string's capacity when that is less than 255.
TResVar ShortStringLength(TZaroTree_Invoke* N, TResVar P, int32_t& Offset) {
  TResVar s = P;
  const TDocPos pos = N->GetDocPos();
  // On a cut, s is a new value and P is released here; otherwise s is P and carries its lock on.
  // Either way P is used up, and callers must not spill it again.
  if (TZaroType_ShortString::CutToCapacity(*N->Compiler(), s, Offset, &pos)) P.Spill(1);
  s.VarType = N->Compiler()->GetBaseType(ltUInt8);
  return s;
}

}  // namespace

TZaroGlobalVar* TZaroTree_InternalMethod_Low::Evaluate() {
  if (FRes == nullptr) FRes = EvaluateBound(this, false);
  return FRes;
}

// Low is constant for whatever type it accepts, strings and dynamic arrays included, so it has no
// run-time form.
TResVar TZaroTree_InternalMethod_Low::Compile(int32_t&) { ZaroException("Cannot be evaluated at runtime", _DocPos); }

// High is constant except for a value of a string kind or a dynamic array, whose upper end is
// known just at run time. The argument's type is read without unwrapping, because a type name must
// stay constant. A wrong argument count also stays constant, so Evaluate gets to report it.
bool TZaroTree_InternalMethod_High::IsConstant() {
  if (FConstant == bUnknown) {
    FConstant = bTrue;
    if (OneArg(this)) {
      TZaroType* t = Params()[0]->ResType();
      if (t != nullptr && DeclAs<TZaroType_Type>(t) == nullptr &&
          (IsStringKind(t->BaseType()) || t->BaseType() == ltDynArray))
        FConstant = bFalse;
    }
  }
  return FConstant == bTrue;
}

// ShortString is tested before the other string kinds because its length is a single byte.
// IsStringKind holds for it as well and would give Int64.
TZaroType* TZaroTree_InternalMethod_High::ResType() {
  if (FResType == nullptr && OneArg(this))
    if (TZaroType* t = ArgType(this)) {
      const EZaroBaseType b = t->BaseType();
      if (IsOrdinalKind(b))
        FResType = t;
      else if (b == ltShortString)
        FResType = Compiler()->GetBaseType(ltUInt8);
      else if (IsStringKind(b) || IsArrayKind(b))
        FResType = Compiler()->GetBaseType(ltInt64);
    }
  return FResType;
}

TZaroGlobalVar* TZaroTree_InternalMethod_High::Evaluate() {
  if (FRes == nullptr) FRes = EvaluateBound(this, true);
  return FRes;
}

TResVar TZaroTree_InternalMethod_High::Compile(int32_t& Offset) {
  if (IsConstant() || ResType() == nullptr) ZaroException("Cannot be evaluated at runtime", _DocPos);
  CheckOneArg(this);
  TResVar p = Params()[0]->Compile(Offset);
  if (p.HasType() && p.VarType->BaseType() == ltShortString) {
    // The length byte is read in place, so a requested destination is not filled. Clearing it
    // tells the caller to use the returned value.
    SetDest(NULLRESVAR);
    return ShortStringLength(this, p, Offset);
  }
  TResVar r = NULLRESVAR;
  try {
    r = CompileLengthCall(this, FDest, p, LengthFunction(p.HasType() ? p.VarType->BaseType() : ltUnknown, true),
                          Offset);
  } catch (...) {
    p.Spill(1);
    throw;
  }
  // Held until the call has been emitted, since the call works on p's address.
  p.Spill(1);
  return r;
}

// ---------------------------------------------------------------------------
// Length

bool TZaroTree_InternalMethod_Length::IsConstant() {
  // A static array has a fixed length, so even a variable of that type gives a constant. A
  // character does so just when it is constant itself; otherwise Compile still has to emit its
  // code.
  if (FConstant == bUnknown) {
    TZaroType* t = OneArg(this) ? ArgType(this) : nullptr;
    FConstant = t != nullptr && (t->BaseType() == ltStaticArray ||
                                 (eval::IsCharType(t->BaseType()) && Params()[0]->IsConstant()))
                    ? bTrue
                    : bFalse;
  }
  return FConstant == bTrue;
}

// Falls back to Int64 when the argument is missing or has no type, so unlike High this does not
// report a bad argument through a null type.
TZaroType* TZaroTree_InternalMethod_Length::ResType() {
  if (FResType == nullptr) {
    TZaroType* t = OneArg(this) ? ArgType(this) : nullptr;
    FResType = Compiler()->GetBaseType(t != nullptr && t->BaseType() == ltShortString ? ltUInt8 : ltInt64);
  }
  return FResType;
}

TZaroGlobalVar* TZaroTree_InternalMethod_Length::Evaluate() {
  if (FRes == nullptr) {
    if (!IsConstant()) ZaroException("Cannot be evaluated at runtime", _DocPos);
    CheckOneArg(this);
    // A character (a one-character literal or constant) is one long, as
    // the string it converts to.
    if (eval::IsCharType(ArgType(this)->BaseType())) {
      FRes = Compiler()->GetConstant(int64_t{1}, ltInt64, false, true);
      return FRes;
    }
    auto* sa = DeclAs<TZaroType_StaticArray>(ArgType(this));
    if (sa == nullptr) ZaroException("Invalid evaluation", _DocPos);
    // Both bounds are inclusive, hence the + 1: a range of 5..7 gives 7 - 5 + 1 = 3.
    FRes = Compiler()->GetConstant(sa->Range().Hi - sa->Range().Lo + 1, ltInt64, false, true);
  }
  return FRes;
}

// Handles characters, strings and dynamic arrays read at run time. A static array is refused, as
// IsConstant sends it to Evaluate.
TResVar TZaroTree_InternalMethod_Length::Compile(int32_t& Offset) {
  CheckOneArg(this);
  TResVar p = Params()[0]->Compile(Offset);
  const EZaroBaseType b = p.HasType() ? p.VarType->BaseType() : ltUnknown;
  if (eval::IsCharType(b)) {  // a character read at run time: still one long
    // The argument's value is dropped, but the code that computes it has already been emitted, so
    // a call in the argument still takes place.
    p.Spill(1);
    SetDest(NULLRESVAR);
    return TResVar::New(Compiler()->GetConstant(int64_t{1}, ltInt64, false, true));
  }
  if (!IsStringKind(b) && b != ltDynArray) {
    p.Spill(1);
    ZaroException("Invalid evaluation", _DocPos);
  }
  if (b == ltShortString) {
    SetDest(NULLRESVAR);
    return ShortStringLength(this, p, Offset);
  }
  TResVar r = NULLRESVAR;
  try {
    r = CompileLengthCall(this, FDest, p, LengthFunction(b, false), Offset);
  } catch (...) {
    p.Spill(1);
    throw;
  }
  p.Spill(1);
  return r;
}

// ---------------------------------------------------------------------------
// Succ and Pred

bool TZaroTree_InternalMethod_Succ::IsConstant() {
  // With a count given, both arguments have to be constant; a missing count stands for the
  // constant 1. Any other number of arguments gives false.
  if (FConstant == bUnknown) {
    const auto& p = Params();
    bool c = (p.size() == 1 || p.size() == 2) && !IsEmpty(p[0]) && p[0]->IsConstant();
    if (c && p.size() == 2) c = !IsEmpty(p[1]) && p[1]->IsConstant();
    FConstant = c ? bTrue : bFalse;
  }
  return FConstant == bTrue;
}

TZaroType* TZaroTree_InternalMethod_Succ::ResType() {
  if (FResType == nullptr && (Params().size() == 1 || Params().size() == 2) && !IsEmpty(Params()[0]))
    FResType = ArgType(this);
  return FResType;
}

namespace {

// Takes the count argument out for the duration of AStep and puts it back
// at the end, also when an error passes.
template <typename F>
auto WithCountTakenOut(TZaroTree_Invoke* N, F AStep) -> decltype(AStep(nullptr)) {
  const auto& p = N->Params();
  if (p.size() == 2) {
    if (TZaroTree_Base::IsEmpty(p[0]))
      ZaroExceptionFmt("No default value for parameter %d found", {1}, N->GetDocPos());
    if (TZaroTree_Base::IsEmpty(p[1]))
      ZaroExceptionFmt("No default value for parameter %d found", {2}, N->GetDocPos());
  } else {
    CheckOneArg(N);
  }
  // The steps use this node as a cast with one argument, so the count may not be in the list
  // meanwhile. AddParam appends, so the step must have put the first argument back before the
  // count returns, or the two would change places.
  TZaroTree_ExprBase* count = p.size() == 2 ? N->TakeParam(1) : nullptr;
  try {
    auto r = AStep(count);
    if (count != nullptr) N->AddParam(count);
    return r;
  } catch (...) {
    if (count != nullptr) N->AddParam(count);
    throw;
  }
}

}  // namespace

TZaroGlobalVar* TZaroTree_InternalMethod_Succ::Evaluate() {
  if (FRes == nullptr) FRes = DoEvaluate();
  return FRes;
}

// Reads the value as its underlying integer, adds the count and casts the sum back to the value's
// type: an enumeration value with ordinal 2 and no count gives 2 + 1 = 3, cast to the enumeration.
// Pred runs this too, with a negated count, and so it is kept apart from the caching in Evaluate.
TZaroGlobalVar* TZaroTree_InternalMethod_Succ::DoEvaluate() {
  TZaroCompilerBase* c = Compiler();
  return WithCountTakenOut(this, [&](TZaroTree_ExprBase* ACount) -> TZaroGlobalVar* {
    TZaroGlobalVar* count = ACount ? ACount->Evaluate() : c->GetConstant(1, ltInt64, false, false);
    TZaroGlobalVar* v = Params()[0]->Evaluate();
    if (v == nullptr || !v->HasType() || !v->VarType->IsOrdinal(true)) ZaroException("Invalid evaluation", _DocPos);
    // Pointers skip the integer detour: the step is left to op_Index with the pointer and the
    // count as its operands.
    if (v->VarType->BaseType() == ltPointer) {
      std::unique_ptr<TZaroTree_Operator> idx(new TZaroTree_Operator(op_Index, this));
      idx->SetLeft(new TZaroTree_GlobalVar(v, this));
      idx->SetRight(new TZaroTree_GlobalVar(count, this));
      return idx->Evaluate();
    }
    TZaroType* it = c->GetBaseType(v->VarType->GetBaseIntType());
    if (it == nullptr) ZaroException("Invalid evaluation", _DocPos);
    // The view is built on v's own storage through v->Ptr(), with the integer type laid over it,
    // so no conversion takes place.
    auto* view = static_cast<TZaroGlobalVar*>(c->AddManagedVar(it->NewGlobalVarP(v->Ptr(), "", nullptr), false));
    view->SetConstant(true);
    std::unique_ptr<TZaroTree_Operator> plus(new TZaroTree_Operator(op_Plus, this));
    plus->SetLeft(new TZaroTree_GlobalVar(view, this));
    plus->SetRight(new TZaroTree_GlobalVar(count, this));
    TZaroGlobalVar* sum = plus->Evaluate();
    TZaroTree_ExprBase* first = TakeParam(0);
    TZaroTree_ExprBase* sumNode = new TZaroTree_GlobalVar(sum, this);
    AddParam(sumNode);
    TZaroGlobalVar* r = nullptr;
    try {
      SetExpr(new TZaroTree_VarType(v->VarType, this));
      // Cleared so that the inherited evaluation starts without a stored result.
      FRes = nullptr;
      r = TZaroTree_Invoke::Evaluate();
    } catch (...) {
      // The temporary node is deleted and the original argument put back on the error path too, so
      // the tree looks untouched to whoever handles the error.
      delete TakeParam(0);
      AddParam(first);
      throw;
    }
    delete TakeParam(0);
    AddParam(first);
    return r;
  });
}

TResVar TZaroTree_InternalMethod_Succ::Compile(int32_t& Offset) { return DoCompile(Offset); }

// The run-time counterpart of DoEvaluate, with the same steps done on compiled values. The count
// is compiled before the value, so its side effects come first.
TResVar TZaroTree_InternalMethod_Succ::DoCompile(int32_t& Offset) {
  TZaroCompilerBase* c = Compiler();
  return WithCountTakenOut(this, [&](TZaroTree_ExprBase* ACount) -> TResVar {
    TResVar count = ACount ? ACount->Compile(Offset) : TResVar::New(c->GetConstant(1, ltInt64, false, false));
    // Declared before the try block so that release can run even when compiling the first argument
    // throws and p is still empty.
    TResVar p = NULLRESVAR;
    auto release = [&] {
      p.Spill(1);
      count.Spill(1);
    };
    try {
      p = Params()[0]->Compile(Offset);
      if (!p.HasType() || !p.VarType->IsOrdinal(true)) ZaroException("Invalid evaluation", _DocPos);
      if (p.VarType->BaseType() == ltPointer) {
        std::unique_ptr<TZaroTree_Operator> idx(new TZaroTree_Operator(op_Index, this));
        idx->SetDest(FDest);
        idx->SetLeft(new TZaroTree_ResVar(p.IncLock(1), this));
        idx->SetRight(new TZaroTree_ResVar(count.IncLock(1), this));
        TResVar r = idx->Compile(Offset);
        // The operator may have settled on a destination of its own. Copying it back lets the
        // caller see where the result went.
        FDest = idx->Dest();
        release();
        return r;
      }
      TZaroType* resultType = p.VarType;
      // Just the type tag changes: the same storage is read as an integer so that op_Plus can work
      // on it. The real type is kept in resultType for the cast back.
      p.VarType = c->GetBaseType(resultType->GetBaseIntType());
      std::unique_ptr<TZaroTree_Operator> plus(new TZaroTree_Operator(op_Plus, this));
      plus->SetDest(FDest);
      plus->SetLeft(new TZaroTree_ResVar(p.IncLock(1), this));
      plus->SetRight(new TZaroTree_ResVar(count.IncLock(1), this));
      TResVar sum = plus->Compile(Offset);
      // Remembers where the addition put its result. If the cast below leaves this node without a
      // destination, the caller is told this one instead.
      TResVar fallback = plus->Dest().MemPos() != mpNone ? plus->Dest() : NULLRESVAR;
      TZaroTree_ExprBase* first = TakeParam(0);
      // The node takes over the lock of sum, as no IncLock is made for it. That is why release
      // covers p and count but not sum.
      AddParam(new TZaroTree_ResVar(sum, this));
      TResVar r = NULLRESVAR;
      try {
        SetExpr(new TZaroTree_VarType(resultType, this));
        r = CompileCall(Offset);
        r.VarType = resultType;
        if (FDest.MemPos() == mpNone) FDest = fallback;
      } catch (...) {
        delete TakeParam(0);
        AddParam(first);
        throw;
      }
      delete TakeParam(0);
      AddParam(first);
      release();
      return r;
    } catch (...) {
      release();
      throw;
    }
  });
}

// Runs AStep as Succ with the sign of the count turned: Pred(x) becomes Succ(x, -1) and Pred(x, 3)
// becomes Succ(x, -3). The parameter list is put back afterwards, also when the step throws.
template <typename F>
auto TZaroTree_InternalMethod_Pred::Negated(F AStep) -> decltype(AStep()) {
  TZaroCompilerBase* c = Compiler();
  const std::size_t n = Params().size();
  if (n == 0) RaiseParamCount(1);
  if (n == 1) {
    AddParam(new TZaroTree_GlobalVar(c->GetConstant(-1, ltInt64, false, false), this));
    auto restore = [&] { delete TakeParam(1); };
    try {
      auto r = AStep();
      restore();
      return r;
    } catch (...) {
      restore();
      throw;
    }
  }
  // An empty second argument or a wrong count is passed on unchanged, so that the step's own
  // checks raise the error.
  if (n != 2 || IsEmpty(Params()[1])) return AStep();
  TZaroTree_ExprBase* second = TakeParam(1);
  auto* neg = new TZaroTree_Operator(op_UnaryMinus, this);
  neg->SetLeft(second);
  // Folding can return a new constant node or neg itself, and restore has to tell the two apart.
  auto* folded = static_cast<TZaroTree_ExprBase*>(neg->FoldConstants(false));
  AddParam(folded);
  auto restore = [&] {
    TZaroTree_ExprBase* temp = TakeParam(1);
    // When nothing was folded, temp is neg, which is deleted further down; deleting it here too
    // would free it twice. The original count is detached from neg before neg goes, because it
    // returns to the parameter list.
    if (temp != neg) delete temp;
    neg->DeleteChild(second);
    second->SetParentDirect(nullptr);
    delete neg;
    AddParam(second);
  };
  try {
    auto r = AStep();
    restore();
    return r;
  } catch (...) {
    restore();
    throw;
  }
}

TZaroGlobalVar* TZaroTree_InternalMethod_Pred::Evaluate() {
  if (FRes == nullptr) FRes = Negated([&] { return DoEvaluate(); });
  return FRes;
}

TResVar TZaroTree_InternalMethod_Pred::Compile(int32_t& Offset) {
  return Negated([&] { return DoCompile(Offset); });
}

// ---------------------------------------------------------------------------
// intlInc and intlDec

TZaroType* TZaroTree_InternalMethod_Inc::ResType() {
  if (FResType == nullptr && (Params().size() == 1 || Params().size() == 2) && !IsEmpty(Params()[0]))
    FResType = ArgType(this);
  return FResType;
}

// Compiles t := Succ(t, count), or Pred for a decrement. The target is compiled once and the
// result used both for reading and for writing, so in a target such as a[f()] the call to f
// happens once.
TResVar TZaroTree_InternalMethod_Inc::CompileStep(int32_t& Offset, bool ADec) {
  if (Params().size() != 1 && Params().size() != 2) RaiseParamCount(1);
  SetDest(NULLRESVAR);
  TZaroTree_ExprBase* count = Params().size() == 2 ? TakeParam(1) : nullptr;
  TZaroTree_ExprBase* target = TakeParam(0);
  std::unique_ptr<TZaroTree_Operator> assign;
  TResVar t = NULLRESVAR;
  // The order matters: target and count return to this node before the assignment tree, to which
  // count was lent, is destroyed. The lock on t goes last. Target is added first so that it is
  // parameter 0 again.
  auto restore = [&] {
    AddParam(target);
    if (count != nullptr) AddParam(count);
    assign.reset();
    t.Spill(1);
  };
  try {
    if (IsEmpty(target)) RaiseParamCount(1);
    // Once taken out, the target is no longer in this node's list, so it is given a parent for the
    // time it is being compiled.
    target->SetParentDirect(this);
    t = target->Compile(Offset);
    target->SetParentDirect(nullptr);
    assign.reset(new TZaroTree_Operator(op_Assign, this));
    assign->SetLeft(new TZaroTree_ResVar(t.IncLock(1), this));
    TZaroTree_Invoke* step = ADec ? static_cast<TZaroTree_Invoke*>(new TZaroTree_InternalMethod_Pred(this))
                                  : static_cast<TZaroTree_Invoke*>(new TZaroTree_InternalMethod_Succ(this));
    assign->SetRight(step);
    // The step gets a lock of its own on t, besides the one taken for the left side, because the
    // same location appears twice in the tree.
    step->AddParam(new TZaroTree_ResVar(t.IncLock(1), this));
    if (count != nullptr) step->AddParam(count);
    TResVar r = assign->Compile(Offset);
    restore();
    return r;
  } catch (...) {
    restore();
    throw;
  }
}

TResVar TZaroTree_InternalMethod_Inc::Compile(int32_t& Offset) { return CompileStep(Offset, false); }
TResVar TZaroTree_InternalMethod_Dec::Compile(int32_t& Offset) { return CompileStep(Offset, true); }

}  // namespace vantrel
