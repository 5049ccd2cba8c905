// Emitted code of the array and string kinds: indexing through the
// element's address, dynamic array assignment, append and concatenation
// (the tree-built parts through the tree operations), static array copies
// and element loops, string copy on write, short string capacities, and
// the finalisation loop of a static array.
#include <algorithm>
#include <memory>
#include <string>

#include "engine/base/exceptions.h"
#include "engine/eval/eval_grid.h"
#include "engine/eval/eval_types.h"
#include "engine/types/array_types.h"
#include "engine/types/block_operations.h"
#include "engine/types/compiler_base.h"
#include "engine/types/ordinal_types.h"
#include "engine/types/string_types.h"
#include "engine/types/tree_operations.h"
#include "engine/types/typed_code_emitter.h"
#include "rtl/shortstring.h"
#include "rtl/touched_pages.h"

namespace vantrel {

namespace {

// The base type of a shared type switched for the length of an operation.
// The type's display name (AName, its cache) is not kept when it was made
// in that time: it would name the temporary type ("^AnsiChar" for a
// string) for good, and the type would then differ from its equals.
class TBaseTypeSwitch {
 public:
  TBaseTypeSwitch(TZaroType* AType, EZaroBaseType ATemporary, std::string& AName)
      : FType(AType), FOld(AType->BaseType()), FName(AName), FNamed(!AName.empty()) {
    AType->SetBaseType(ATemporary);
  }
  ~TBaseTypeSwitch() {
    FType->SetBaseType(FOld);
    if (!FNamed) FName.clear();
  }
  TBaseTypeSwitch(const TBaseTypeSwitch&) = delete;
  TBaseTypeSwitch& operator=(const TBaseTypeSwitch&) = delete;

 private:
  TZaroType* FType;
  EZaroBaseType FOld;
  std::string& FName;
  bool FNamed;
};

// The operand made writeable for the length of an operation.
class TWriteableSwitch {
 public:
  explicit TWriteableSwitch(TResVar& AVar) : FVar(AVar), FRestore(!AVar.GetWriteable()) {
    if (FRestore) FVar.SetWriteable(true, false);
  }
  ~TWriteableSwitch() {
    if (FRestore) FVar.SetWriteable(false, false);
  }
  TWriteableSwitch(const TWriteableSwitch&) = delete;
  TWriteableSwitch& operator=(const TWriteableSwitch&) = delete;

 private:
  TResVar& FVar;
  bool FRestore;
};

int32_t CodePos(TZaroCompilerBase& C, int32_t AOffset) { return AOffset < 0 ? C.Emitter()->CodeLen() : AOffset; }

// The constant operand of an Int64 value.
TResVar Int64Operand(TZaroCompilerBase& C, int64_t V) {
  return TResVar::New(C.GetConstant(V, ltInt64, false, true));
}

// Emits: counter := ALo; repeat ABody(counter); counter := counter + 1
// until counter > AHi.  Nothing for an empty range: the body would touch an
// element that does not exist.
template <typename F>
void EmitCounterLoop(TZaroCompilerBase& C, TResVar ALo, TResVar AHi, TResVar AOne, int64_t ACount,
                     int32_t& AOffset, const TDocPos* APos, F&& ABody) {
  if (ACount <= 0) return;
  TZaroType* i64 = C.GetBaseType(ltInt64);
  if (i64 == nullptr) ZaroException("It's impossible!");
  TResVar counter = TResVar::New(C.GetTempVar(i64, 256));
  TScopeExit unlock([&] { counter.DecLock(256); });
  TResVar none = NULLRESVAR;
  i64->Eval(op_Assign, none, counter, ALo, EZaroEvalFlags{}, AOffset, APos);
  const int32_t start = CodePos(C, AOffset);
  ABody(counter);
  TResVar dest = counter;
  i64->Eval(op_Plus, dest, counter, AOne, EZaroEvalFlags{}, AOffset, APos);
  none = NULLRESVAR;
  TResVar cond = i64->Eval(op_cmp_LessThanOrEqual, none, counter, AHi, EZaroEvalFlags{}, AOffset, APos);
  const int32_t at = CodePos(C, AOffset);
  C.Emitter()->_JmpRIf(static_cast<int64_t>(start) - at, cond, AOffset, APos);
  cond.Spill(1);
}

}  // namespace

// ---------------------------------------------------------------------------
// TZaroType_DynArray

TResVar TZaroType_DynArray::Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
                                 int32_t& AOffset, const TDocPos* APos) {
  if (Op == op_Index) {
    RangeCheck(ALeft, ARight, AFlags, AOffset, APos);
    TResVar result;
    // The element's address is computed as a pointer to the element type:
    // a temporary it needs is a plain pointer, never one of this array
    // type (which would be finalised as an array, and could be a released
    // temporary that still holds a reference).
    TZaroType_Pointer* elementPointer = EmittingCompiler(Compiler()).GetPointerType(PType, false);
    TResVar base = ALeft;
    base.VarType = elementPointer;
    {
      TBaseTypeSwitch asPointer(this, ltPointer, FAsString);
      if (!ALeft.VarPos.IsPointer) {
        if (ADest.MemPos() == mpStack) ADest = NULLRESVAR;
        result = elementPointer->Eval(op_Index, ADest, base, ARight, AFlags, AOffset, APos);
        result.VarPos.IsPointer = true;
        result.VarType = PType;
      } else {
        TResVar fresh = NULLRESVAR;
        TResVar address = elementPointer->Eval(op_Index, fresh, base, ARight, AFlags, AOffset, APos);
        address.VarType = this;
        TScopeExit release([&] { address.Spill(1); });
        result = Eval(op_Deref, ADest, address, NULLRESVAR, EZaroEvalFlags{}, AOffset, APos);
      }
    }
    result.CopyFlags(ALeft);
    return result;
  }

  TZaroType* rt = ARight.VarType;
  if (Op == op_Assign && BaseType() == ltDynArray && rt != nullptr && CompatibleWith(rt)) {
    TZaroCompilerBase& c = EmittingCompiler(Compiler());
    ADest = NULLRESVAR;
    TResVar target = ALeft;
    TZaroStackTempVar* temp = nullptr;
    if (ALeft.MemPos() == mpStack) {
      temp = c.GetTempVar(this, 1);
      target = TResVar::New(temp);
    }
    if (rt->BaseType() == ltDynArray) {
      RequireZaroTreeOperations().ReleaseOtherArray(&c, target.IncLock(2), ARight.IncLock(1), AOffset, APos);
      TResVar none = NULLRESVAR;
      TZaroType_Pointer::Eval(op_Assign, none, target, ARight, EZaroEvalFlags{}, AOffset, APos);
    } else if (rt->BaseType() == ltStaticArray) {
      RequireZaroTreeOperations().AssignFromStatic(&c, target.IncLock(2), ARight.IncLock(1), AOffset, APos);
    } else {
      ZaroException("It's impossible!");
    }
    if (temp != nullptr) {
      c.Emitter()->_PopVarToStack(static_cast<TStackOffset>(GetSize()), static_cast<TVarStackOffset>(temp->GetOffset()),
                                  AOffset, APos);
      temp->DecLock(1);
    }
    return ALeft;
  }

  if (Op == op_Plus && BaseType() == ltDynArray && rt != nullptr && PType != nullptr &&
      (PType->CompatibleWith(rt) || CompatibleWith(rt))) {
    TZaroCompilerBase& c = EmittingCompiler(Compiler());
    const bool append = PType->CompatibleWith(rt);
    TResVar result = NULLRESVAR;
    result.VarType = this;
    c.GetDestVar(ADest, result, op_Plus);
    if (result.MemPos() == mpStack) {
      result = TResVar::New(c.GetTempVar(this, 1));
    }
    // The right operand is read after the result has taken the left one and
    // while it grows: unless it is a value of its own (a temporary, a
    // constant), it may be the result's own variable (a := b + a, r.f :=
    // [2] + r.f) or an element that the growth moves (a := a + a[0]), so it
    // is held first (a reference, or the element's value).
    TResVar held = NULLRESVAR;
    TScopeExit releaseHeld([&] {
      if (held.HasType()) held.Spill(1);
    });
    if (ARight.MemPos() != mpNone && (ARight.VarPos.IsPointer || !ARight.OwnValue())) {
      held = c.HeldCopy(ARight, AOffset, APos);
      ARight = held;
    }
    {
      TWriteableSwitch writeable(result);
      TResVar none = NULLRESVAR;
      Eval(op_Assign, none, result, ALeft, EZaroEvalFlags{}, AOffset, APos);
      if (append)
        RequireZaroTreeOperations().Append(&c, result.IncLock(3), ARight.IncLock(1), AOffset, APos);
      else
        RequireZaroTreeOperations().Concat(&c, result.IncLock(2), ARight, AOffset, APos);
    }
    return result;
  }
  return TZaroType_Pointer::Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
}

// ---------------------------------------------------------------------------
// TZaroType_StaticArray

TResVar TZaroType_StaticArray::Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight,
                                    EZaroEvalFlags AFlags, int32_t& AOffset, const TDocPos* APos) {
  if (Op == op_Index) {
    TZaroCompilerBase& c = EmittingCompiler(Compiler());
    // A LongBool, WordBool or ByteBool index (a comparison, the constant
    // True: -1 or any non-zero value) indexes as the Boolean it stands
    // for, False 0 and True 1.
    TResVar asBoolean = NULLRESVAR;
    if (ARight.HasType() && IsWideBoolean(ARight.VarType)) ARight = AsBooleanOperand(c, ARight, asBoolean, AOffset, APos);
    TScopeExit releaseBoolean([&] {
      if (asBoolean.HasType()) asBoolean.Spill(1);
    });
    RangeCheck(ALeft, ARight, AFlags, AOffset, APos);
    AFlags.Exclude(lefRangeCheck);
    TResVar result;
    {
      TWriteableSwitch writeable(ALeft);
      TResVar address;
      bool taken = !ALeft.VarPos.IsPointer || ALeft.VarPos.Offset > 0;
      if (taken) {
        TResVar fresh = NULLRESVAR;
        address = Eval(op_Addr, fresh, ALeft, NULLRESVAR, EZaroEvalFlags{}, AOffset, APos);
      } else {
        address = ALeft.IncLock(1);
        address.VarPos.IsPointer = false;
        address.VarType = c.GetPointerType(PType, PConst);
      }
      TScopeExit release([&] { address.Spill(1); });
      if (FRange.Lo == 0) {
        result = TZaroType_DynArray::Eval(op_Index, ADest, address, ARight, AFlags, AOffset, APos);
      } else {
        TResVar shifted;
        if (TZaroGlobalVar* k = ARight.GlobalVar(); k != nullptr && ARight.GetReadable() && ARight.HasType()) {
          shifted = Int64Operand(c, WrappingSub(k->GetAsInt(), FRange.Lo));
        } else {
          if (ARight.HasType() && ARight.VarType->IsOrdinal(false))
            if (TZaroType* it = c.GetBaseType(ARight.VarType->GetBaseIntType())) ARight.VarType = it;
          if (!ARight.HasType()) ZaroException("Invalid evaluation");
          TResVar fresh = NULLRESVAR;
          shifted = ARight.VarType->Eval(op_Minus, fresh, ARight, Int64Operand(c, FRange.Lo), EZaroEvalFlags{},
                                         AOffset, APos);
        }
        TScopeExit releaseIndex([&] { shifted.Spill(1); });
        result = TZaroType_DynArray::Eval(op_Index, ADest, address, shifted, AFlags, AOffset, APos);
      }
    }
    result.CopyFlags(ALeft);
    return result;
  }

  TZaroType* rt = ARight.VarType;
  if (Op == op_Assign && BaseType() == ltStaticArray && rt != nullptr && CompatibleWith(rt)) {
    TZaroCompilerBase& c = EmittingCompiler(Compiler());
    ADest = NULLRESVAR;
    const int64_t size = GetSize();
    const bool whole = !GetInitialization() && rt->Equals(this, true) && size > 0;
    // An array of 1, 2, 4 or 8 bytes is copied as one integer; onto the
    // stack that copy pushes the value itself, so no room is made for it
    // first (as for a record of such a size).
    if (whole) {
      if (EZaroBaseType ut = UnsignedTypeOfSize(size); ut != ltUnknown) {
        TZaroType* it = c.GetBaseType(ut);
        TResVar l = ALeft, r = ARight;
        l.VarType = it;
        r.VarType = it;
        TResVar none = NULLRESVAR;
        it->Eval(op_Assign, none, l, r, EZaroEvalFlags{}, AOffset, APos);
        return ALeft;
      }
      if (ALeft.MemPos() != mpStack) {
        EmitBlockMove(c, ARight, ALeft, size, AOffset, APos);
        return ALeft;
      }
      EmitBlockMoveToStack(c, ARight, ALeft, size, AOffset, APos);
      return ALeft;
    }
    if (ALeft.MemPos() == mpStack && !ALeft.VarPos.ForceVariable()) {
      c.Emitter()->_GrowStack(static_cast<TStackOffset>(size), AOffset, APos);
      ALeft.VarPos.SetForceVariable(true);
    }
    // Element by element: the k-th element of the right to the k-th of the
    // left.
    auto* rs = DeclAs<TZaroType_StaticArray>(rt);
    if (rs == nullptr || PType == nullptr) ZaroException("It's impossible!");
    const int64_t shift = rs->FRange.Lo - FRange.Lo;
    TZaroType* i64 = c.GetBaseType(ltInt64);
    EmitCounterLoop(c, Int64Operand(c, FRange.Lo), Int64Operand(c, FRange.Hi), Int64Operand(c, 1), Count(), AOffset,
                    APos, [&](const TResVar& ACounter) {
                      TResVar none = NULLRESVAR;
                      TResVar le = Eval(op_Index, none, ALeft, ACounter, EZaroEvalFlags{}, AOffset, APos);
                      TScopeExit releaseLeft([&] { le.Spill(1); });
                      TResVar ri = ACounter;
                      if (shift != 0) {
                        none = NULLRESVAR;
                        ri = i64->Eval(op_Plus, none, ACounter, Int64Operand(c, shift), EZaroEvalFlags{}, AOffset,
                                       APos);
                      }
                      TScopeExit releaseIndex([&] {
                        if (shift != 0) ri.Spill(1);
                      });
                      none = NULLRESVAR;
                      TResVar re = rs->Eval(op_Index, none, ARight, ri, EZaroEvalFlags{}, AOffset, APos);
                      TScopeExit releaseRight([&] { re.Spill(1); });
                      none = NULLRESVAR;
                      le.SetWriteable(true);
                      PType->Eval(op_Assign, none, le, re, EZaroEvalFlags{}, AOffset, APos);
                    });
    return ALeft;
  }
  return TZaroType_DynArray::Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
}

void TZaroType_StaticArray::Finalize(TResVar AVar, int32_t& AOffset, bool AUseCompiler, const TDocPos* APos) {
  if (AVar.MemPos() == mpNone) return;
  if (AUseCompiler && Compiler() != nullptr) {
    TZaroCompilerBase& c = EmittingCompiler(Compiler());
    TZaroType* i64 = c.GetBaseType(ltInt64);
    if (i64 == nullptr) ZaroException("It's impossible!");
    auto bound = [&](int64_t V) {
      TZaroGlobalVar* k = i64->NewGlobalVarStr(std::to_string(V), "", nullptr);
      c.AddManagedVar(k, false);
      return TResVar::New(k);
    };
    EmitCounterLoop(c, bound(FRange.Lo), bound(FRange.Hi), bound(1), Count(), AOffset, APos,
                    [&](const TResVar& ACounter) {
                      TResVar none = NULLRESVAR;
                      TResVar e = Eval(op_Index, none, AVar, ACounter, EZaroEvalFlags{}, AOffset, APos);
                      TScopeExit release([&] { e.Spill(1); });
                      c.FinalizeVar(e, AOffset, APos);
                    });
    return;
  }
  TZaroGlobalVar* gv = AVar.GlobalVar();
  if (gv == nullptr) ZaroException("It's impossible!");
  if (!GetFinalization() || gv->Ptr() == nullptr || Count() <= 0) return;
  const int64_t size = PType->GetSize();
  if (size <= 0) return;
  char* base = static_cast<char*>(gv->Ptr());
  const int64_t bytes = Count() * size;
  // The elements with a byte in [From, To) from the first one not yet
  // decided; an element of zero bytes holds nothing to release, so only the
  // others get a view and their type's finalisation.  When the walk goes by
  // the touched runs, the bytes outside them are zero: an element that
  // reaches past To and is zero up to it is decided by a later run, if any.
  int64_t next = 0;
  auto finalizeFrom = [&](const char* From, const char* To) {
    int64_t k = std::max<int64_t>(next, (From - base) / size);
    const int64_t end = std::min<int64_t>(Count(), (To - base + size - 1) / size);
    for (; k < end; ++k) {
      char* at = base + k * size;
      const char* lo = std::max<const char*>(at, From);
      const char* hi = std::min<const char*>(at + size, To);
      if (AllZero(lo, hi - lo)) {
        if (at + size > To) break;
        continue;
      }
      std::unique_ptr<TZaroGlobalVar> e(PType->NewGlobalVarP(at, "", nullptr));
      TResVar ev = AVar;
      ev.VarType = PType;
      ev.VarPos.SetMem(e.get());
      PType->Finalize(ev, AOffset, AUseCompiler, APos);
    }
    next = k;
  };
  // In a global's own value memory, which came zeroed from the allocator,
  // the pages the process never touched hold nothing and are not read: a
  // large array the script wrote a few elements of is released at once.
  if (TZeroedBlockScope::Holds(base, static_cast<std::size_t>(bytes)))
    ForEachTouchedRun(base, static_cast<std::size_t>(bytes), finalizeFrom);
  else
    finalizeFrom(base, base + bytes);
}

// ---------------------------------------------------------------------------
// TZaroType_String

TResVar TZaroType_String::Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
                               int32_t& AOffset, const TDocPos* APos) {
  if (Op == op_Index && AFlags.Contains(lefAssigning)) VarUnique(ALeft.IncLock(1), AOffset, APos);
  TResVar result = TZaroType_DynArray::Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
  if (Op == op_Index && PType != nullptr) {
    if (!result.VarPos.IsPointer) ZaroException("It's impossible!");
    result.DecOffset(static_cast<int32_t>(PType->GetSize()));
  }
  return result;
}

// ---------------------------------------------------------------------------
// TZaroType_ShortString

TResVar TZaroType_ShortString::Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight,
                                    EZaroEvalFlags AFlags, int32_t& AOffset, const TDocPos* APos) {
  TZaroType* rt = ARight.VarType;
  if (Op == op_Assign && rt != nullptr && CompatibleWith(rt)) {
    TZaroCompilerBase& c = EmittingCompiler(Compiler());
    // At most the smaller capacity is read and written.
    auto copyInto = [&](const TResVar& ASrc) {
      TZaroEvalProc proc = GetEvalProc(op_Assign, ltShortString, ltUInt8);
      if (!VALIDEVALFUNCTION(proc)) ZaroException("Invalid evaluation");
      const auto* ss = DeclAs<TZaroType_ShortString>(ASrc.VarType);
      const uint8_t cap = ss != nullptr ? std::min(Capacity(), ss->Capacity()) : Capacity();
      TResVar max = TResVar::New(c.GetConstant(int64_t{cap}, ltUInt8, false, true));
      c.Emitter()->_Eval(proc, ALeft, ASrc, max, AOffset, APos);
    };
    auto* rs = DeclAs<TZaroType_ShortString>(rt);
    if (rs != nullptr && (rs->Capacity() != Capacity() || Capacity() < 255)) {
      ADest = NULLRESVAR;
      copyInto(ARight);
      return ALeft;
    }
    if (Capacity() < 255) {
      TZaroType* base = c.GetBaseType(ltShortString);
      if (base == nullptr) ZaroException("It's impossible!");
      ADest = NULLRESVAR;
      TResVar place = c.GetTempStackVar(base);
      TResVar mid = NULLRESVAR;
      mid.VarType = base;
      c.GetDestVar(place, mid, op_Unknown);
      TScopeExit release([&] { mid.Spill(1); });
      TResVar none = NULLRESVAR;
      TResVar res = base->Eval(op_Assign, none, mid, ARight, AFlags, AOffset, APos);
      auto* ms = DeclAs<TZaroType_ShortString>(res.VarType);
      if (ms != nullptr && ms->Capacity() != Capacity()) copyInto(res);
      return ALeft;
    }
  }
  return TZaroType_StaticArray::Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
}

bool TZaroType_ShortString::CutToCapacity(TZaroCompilerBase& C, TResVar& AVar, int32_t& AOffset,
                                          const TDocPos* APos) {
  const auto* s = DeclAs<TZaroType_ShortString>(AVar.VarType);
  if (s == nullptr || s->Capacity() == 255) return false;
  // A constant's length is known to fit.
  if (TZaroGlobalVar* k = AVar.GlobalVar(); k != nullptr && !AVar.GetWriteable() && k->Ptr() != nullptr &&
                                             SStrLength(k->Ptr()) <= s->Capacity())
    return false;
  TZaroType* base = C.GetBaseType(ltShortString);
  TZaroEvalProc proc = base != nullptr ? base->GetEvalProc(op_Assign, ltShortString, ltUInt8) : nullptr;
  if (!VALIDEVALFUNCTION(proc)) ZaroException("Invalid evaluation");
  TResVar temp = TResVar::New(C.GetTempVar(base, 1));
  TResVar max = TResVar::New(C.GetConstant(int64_t{s->Capacity()}, ltUInt8, false, true));
  C.Emitter()->_Eval(proc, temp, AVar, max, AOffset, APos);
  AVar = temp;
  return true;
}

}  // namespace vantrel
