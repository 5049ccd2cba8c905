// Emitted code of records and unions: field access on operands, whole-value
// assignment and comparison where the bytes alone decide, field-by-field
// code otherwise, and finalisation field by field.
#include <memory>
#include <string>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/eval/eval_grid.h"
#include "engine/eval/eval_types.h"
#include "engine/types/block_operations.h"
#include "engine/types/compiler_base.h"
#include "engine/types/record_types.h"

namespace vantrel {

namespace {

// Whether two equal values of T always have the same bytes, so that a byte
// comparison decides their equality: not so for a real (0.0 and -0.0 are
// equal, a NaN equals nothing) or a short string (the bytes after its
// length are left from longer values), nor for a record holding one.
bool EqualValuesHaveEqualBytes(TZaroType* T) {
  if (T == nullptr) return true;
  const EZaroBaseType b = T->BaseType();
  if (eval::IsFloatType(b) || b == ltShortString) return false;
  if (auto* rec = DeclAs<TZaroType_Record>(T); rec != nullptr && b == ltRecord)
    for (int32_t i = 0; i < rec->FieldMap().Count(); ++i)
      if (!EqualValuesHaveEqualBytes(rec->FieldMap().FieldAt(i).FieldType)) return false;
  return true;
}

// Whether T's padding counts every byte no field covers.  A union's members
// overlap, so its padding is negative and, summed with a record's real gaps,
// can cancel them: such a record reports no padding though some of its bytes
// are never written by a field-by-field copy.
bool PaddingCountsAllGaps(TZaroType* T) {
  auto* rec = DeclAs<TZaroType_Record>(T);
  if (rec == nullptr) return true;
  for (int32_t i = 0; i < rec->FieldMap().Count(); ++i) {
    TZaroType* ft = rec->FieldMap().FieldAt(i).FieldType;
    if (ft != nullptr && (ft->GetPadding() < 0 || !PaddingCountsAllGaps(ft))) return false;
  }
  return true;
}

int32_t CodePos(TZaroCompilerBase& C, int32_t AOffset) { return AOffset < 0 ? C.Emitter()->CodeLen() : AOffset; }

TResVar FieldName(TZaroCompilerBase& C, const std::string& AName) {
  return TResVar::New(C.GetConstant(AName, ltAnsiString, false, false));
}

}  // namespace

TResVar TZaroType_Record::Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
                               int32_t& AOffset, const TDocPos* APos) {
  // Field access.
  if (Op == op_Dot && VALIDFIELDNAME(ARight)) {
    TRecordField f = FFieldMap->Get(FieldNameText(ARight.GlobalVar()));
    if (f.FieldType != nullptr) {
      ADest = NULLRESVAR;
      TResVar result = ALeft;
      result.VarType = f.FieldType;
      switch (ALeft.MemPos()) {
        case mpStack:
        case mpVar:
          result.IncOffset(f.Offset);
          break;
        case mpMem: {
          TZaroGlobalVar* gv = ALeft.GlobalVar();
          if (gv == nullptr || gv->Ptr() == nullptr) ZaroException("It's impossible!");
          TZaroCompilerBase& c = EmittingCompiler(Compiler());
          TZaroGlobalVar* view = f.FieldType->NewGlobalVarP(static_cast<char*>(gv->Ptr()) + f.Offset, "", nullptr);
          c.AddManagedVar(view, true);
          result.VarPos.SetMem(view);
          break;
        }
        default:
          ZaroException("It's impossible!");
      }
      ALeft.IncLock(1);
      result.CopyFlags(ALeft);
      return result;
    }
  }

  auto* rt = DeclAs<TZaroType_Record>(ARight.VarType);
  const int64_t size = GetSize();

  // Assignment.
  if (Op == op_Assign && rt != nullptr && CompatibleWith(rt)) {
    TZaroCompilerBase& c = EmittingCompiler(Compiler());
    const EZaroBaseType asInt = UnsignedTypeOfSize(size);
    const bool exact = !GetInitialization() && rt->Equals(this, true) && size > 0;
    const bool whole = exact && (ALeft.MemPos() != mpStack || asInt != ltUnknown);
    if (whole && asInt != ltUnknown) {
      TZaroType* it = c.GetBaseType(asInt);
      TResVar l = ALeft, r = ARight;
      l.VarType = it;
      r.VarType = it;
      it->Eval(op_Assign, ADest, l, r, EZaroEvalFlags{}, AOffset, APos);
      return ALeft;
    }
    ADest = NULLRESVAR;
    if (whole) {
      EmitBlockMove(c, ARight, ALeft, size, AOffset, &_DocPos);
      return ALeft;
    }
    // A union's members overlap: copied one by one onto the stack, each
    // would be pushed after the other.  Its bytes go as one block.
    if (exact && ALeft.MemPos() == mpStack && DeclAs<TZaroType_Union>(this) != nullptr) {
      EmitBlockMoveToStack(c, ARight, ALeft, size, AOffset, APos);
      return ALeft;
    }
    for (int32_t i = 0; i < FFieldMap->Count(); ++i) {
      const TRecordField& f = FFieldMap->FieldAt(i);
      TResVar none = NULLRESVAR;
      TResVar lf = Eval(op_Dot, none, ALeft, FieldName(c, FFieldMap->NameAt(i)), {lefAssigning}, AOffset, APos);
      TScopeExit releaseLeft([&] { lf.Spill(1); });
      none = NULLRESVAR;
      TResVar rf = rt->Eval(op_Dot, none, ARight, FieldName(c, rt->FFieldMap->NameAt(i)), EZaroEvalFlags{}, AOffset,
                            APos);
      TScopeExit releaseRight([&] { rf.Spill(1); });
      none = NULLRESVAR;
      lf.VarType->Eval(op_Assign, none, lf, rf, EZaroEvalFlags{}, AOffset, APos);
      if (lf.MemPos() == mpStack) {
        const int64_t next = i + 1 < FFieldMap->Count() ? FFieldMap->FieldAt(i + 1).Offset : size;
        const int64_t padding = next - (f.Offset + f.FieldType->GetSize());
        if (padding > 0) c.Emitter()->_GrowStack(static_cast<TStackOffset>(padding), AOffset, APos);
      }
    }
    return ALeft;
  }

  // Equality.
  if ((Op == op_cmp_Equal || Op == op_cmp_NotEqual) && rt != nullptr &&
      EvalRes(Op, static_cast<TZaroType*>(rt), AFlags) != nullptr) {
    TZaroCompilerBase& c = EmittingCompiler(Compiler());
    const EZaroBaseType asInt = UnsignedTypeOfSize(size);
    const bool whole = !GetInitialization() && rt->Equals(this, true) && size > 0 && GetPadding() == 0 &&
                       PaddingCountsAllGaps(this) && EqualValuesHaveEqualBytes(this);
    if (whole && asInt != ltUnknown) {
      TZaroType* it = c.GetBaseType(asInt);
      TResVar l = ALeft, r = ARight;
      l.VarType = it;
      r.VarType = it;
      return it->Eval(Op, ADest, l, r, EZaroEvalFlags{}, AOffset, APos);
    }
    if (whole) return EmitBlockCompare(c, ADest, Op, ALeft, ARight, size, AOffset, &_DocPos);

    TZaroType* evalBool = c.GetBaseType(ltLongBool);
    if (evalBool == nullptr) ZaroException("It's impossible!");
    TResVar result = TResVar::New(c.GetTempVar(evalBool, 1));
    ADest = NULLRESVAR;
    std::vector<int32_t> jumps;
    jumps.reserve(static_cast<std::size_t>(FFieldMap->Count()));
    for (int32_t i = 0; i < FFieldMap->Count(); ++i) {
      TResVar none = NULLRESVAR;
      TResVar lf = Eval(op_Dot, none, ALeft, FieldName(c, FFieldMap->NameAt(i)), EZaroEvalFlags{}, AOffset, APos);
      TScopeExit releaseLeft([&] { lf.Spill(1); });
      none = NULLRESVAR;
      TResVar rf = rt->Eval(op_Dot, none, ARight, FieldName(c, rt->FFieldMap->NameAt(i)), EZaroEvalFlags{}, AOffset,
                            APos);
      TScopeExit releaseRight([&] { rf.Spill(1); });
      TResVar dest = result;
      TResVar cmp = lf.VarType->Eval(op_cmp_Equal, dest, lf, rf, EZaroEvalFlags{}, AOffset, APos);
      if (cmp.VarPos != result.VarPos) {
        none = NULLRESVAR;
        evalBool->Eval(op_Assign, none, result, cmp, EZaroEvalFlags{}, AOffset, APos);
        cmp.Spill(1);
      }
      jumps.push_back(CodePos(c, AOffset));
      c.Emitter()->_JmpRIfNot(0, result, AOffset, APos);
    }
    const int32_t end = CodePos(c, AOffset);
    for (int32_t at : jumps) {
      int32_t o = at;
      c.Emitter()->_JmpRIfNot(static_cast<int64_t>(end) - at, result, o, APos);
    }
    if (Op == op_cmp_NotEqual) {
      TZaroEvalProc notProc = GETEVALPROC(op_NOT, ltLongBool, ltUnknown);
      if (!VALIDEVALFUNCTION(notProc)) ZaroException("Invalid evaluation");
      c.Emitter()->_Eval(notProc, result, result, NULLRESVAR, AOffset, &_DocPos);
    }
    return result;
  }
  return TZaroType::Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
}

void TZaroType_Record::Finalize(TResVar AVar, int32_t& AOffset, bool AUseCompiler, const TDocPos* APos) {
  if (AVar.MemPos() == mpNone) return;
  const bool viaCompiler = AUseCompiler && Compiler() != nullptr;
  for (int32_t i = 0; i < FFieldMap->Count(); ++i) {
    const TRecordField& f = FFieldMap->FieldAt(i);
    if (f.FieldType == nullptr) continue;
    TResVar field = AVar;
    field.VarType = f.FieldType;
    std::unique_ptr<TZaroGlobalVar> own;
    switch (AVar.MemPos()) {
      case mpMem: {
        TZaroGlobalVar* gv = AVar.GlobalVar();
        if (gv == nullptr || gv->Ptr() == nullptr) ZaroException("It's impossible!");
        TZaroGlobalVar* view = f.FieldType->NewGlobalVarP(static_cast<char*>(gv->Ptr()) + f.Offset, "", nullptr);
        view->CopyFlags(gv);
        if (viaCompiler)
          Compiler()->AddManagedVar(view, true);
        else
          own.reset(view);
        field.VarPos.SetMem(view);
        break;
      }
      case mpVar:
        field.IncOffset(f.Offset);
        break;
      default:
        ZaroException("It's impossible!");
    }
    // The copy holds a lock of its own while it is in use.
    field.IncLock(1);
    TScopeExit release([&] { field.Spill(1); });
    if (viaCompiler)
      Compiler()->FinalizeVar(field, AOffset, APos);
    else if (GetFinalization())
      f.FieldType->Finalize(field, AOffset, AUseCompiler, APos);
  }
}

}  // namespace vantrel
