/*
 * Turns whole-value moves and comparisons into emitted calls of native routines. An emitter looks
 * the routine up by name, pushes its operands as pointers through the helpers here, and ends with
 * the call instruction. AOffset runs by reference through all these steps, so their order in the
 * source is the order of the emitted code and has to match the parameter order of the routine.
 */
#include "engine/types/block_operations.h"

#include <string>

#include "engine/base/exceptions.h"
#include "engine/eval/eval_grid.h"

namespace vantrel {

namespace {

// A combination of operator and operand types without a handler raises here, so the emitter is not
// handed an unusable procedure.
TZaroEvalProc NeedProc(EOperator Op, EZaroBaseType L, EZaroBaseType R) {
  TZaroEvalProc p = GETEVALPROC(Op, L, R);
  if (!VALIDEVALFUNCTION(p)) ZaroException("Invalid evaluation");
  return p;
}

TResVar PointerOnStack(TZaroCompilerBase& C) { return C.GetTempStackVar(ltPointer); }

}  // namespace

TZaroCompilerBase& EmittingCompiler(TZaroCompilerBase* C) {
  if (C == nullptr || C->Emitter() == nullptr) ZaroException("It's impossible!");
  return *C;
}

EZaroBaseType UnsignedTypeOfSize(int64_t ASize) {
  switch (ASize) {
    case 1: return ltUInt8;
    case 2: return ltUInt16;
    case 4: return ltUInt32;
    case 8: return ltUInt64;
    default: return ltUnknown;
  }
}

void EmitPushAddress(TZaroCompilerBase& C, const TResVar& AVar, int32_t& AOffset, const TDocPos* APos) {
  C.Emitter()->_Eval(NeedProc(op_Addr, ltUnknown, ltUnknown), PointerOnStack(C), AVar, NULLRESVAR, AOffset, APos);
}

void EmitPushPointer(TZaroCompilerBase& C, const TResVar& APointer, int32_t& AOffset, const TDocPos* APos) {
  C.Emitter()->_Eval(NeedProc(op_Assign, ltPointer, ltPointer), PointerOnStack(C), APointer, NULLRESVAR, AOffset,
                     APos);
}

void EmitPushSize(TZaroCompilerBase& C, int64_t ASize, int32_t& AOffset, const TDocPos* APos) {
  // The forced type keeps the constant an Int64; unforced, GetConstant would let the digits decide
  // the type, and the pushed address could lead to a narrower value.
  EmitPushAddress(C, TResVar::New(C.GetConstant(ASize, ltInt64, false, true)), AOffset, APos);
}

TResVar NativeRoutine(TZaroCompilerBase& C, const char* AName) {
  TZaroGlobalVar* v = C.GetGlobalVar(AName);
  if (v == nullptr) ZaroExceptionFmt("Unknown declaration \"%s\"", {std::string(AName)});
  return TResVar::New(v);
}

void EmitBlockMove(TZaroCompilerBase& C, const TResVar& ASrc, const TResVar& ADst, int64_t ASize, int32_t& AOffset,
                   const TDocPos* APos) {
  // Looked up before the first push, so an unknown routine raises before operands without a call
  // are emitted.
  TResVar move = NativeRoutine(C, "!move");
  EmitPushAddress(C, ASrc, AOffset, APos);
  EmitPushAddress(C, ADst, AOffset, APos);
  EmitPushSize(C, ASize, AOffset, APos);
  C.Emitter()->_InvokeImportedProc(move, 24, AOffset, APos);
}

void EmitBlockMoveToStack(TZaroCompilerBase& C, const TResVar& ASrc, TResVar& ADst, int64_t ASize,
                          int32_t& AOffset, const TDocPos* APos) {
  if (!ADst.VarPos.ForceVariable()) {
    C.Emitter()->_GrowStack(static_cast<TStackOffset>(ASize), AOffset, APos);
    ADst.VarPos.SetForceVariable(true);
  }
  TResVar move = NativeRoutine(C, "!move");
  // The address is taken before the pushes below, which alter the stack the place lies on. The
  // lock keeps the temporary from being reused meanwhile, and the scope exit releases it even when
  // an emission throws.
  TResVar ptr = TResVar::New(C.GetTempVar(ltPointer, 1));
  TScopeExit unlock([&] { ptr.DecLock(1); });
  C.Emitter()->_Eval(NeedProc(op_Addr, ltUnknown, ltUnknown), ptr, ADst, NULLRESVAR, AOffset, APos);
  EmitPushAddress(C, ASrc, AOffset, APos);
  EmitPushPointer(C, ptr, AOffset, APos);
  EmitPushSize(C, ASize, AOffset, APos);
  C.Emitter()->_InvokeImportedProc(move, 24, AOffset, APos);
}

TResVar EmitBlockCompare(TZaroCompilerBase& C, TResVar& ADest, EOperator Op, const TResVar& ALeft,
                         const TResVar& ARight, int64_t ASize, int32_t& AOffset, const TDocPos* APos) {
  TResVar cmp = NativeRoutine(C, "!cmp");
  TZaroType* evalBool = C.GetBaseType(ltLongBool);
  if (evalBool == nullptr) ZaroException("It's impossible!");
  EmitPushAddress(C, ALeft, AOffset, APos);
  EmitPushAddress(C, ARight, AOffset, APos);
  EmitPushSize(C, ASize, AOffset, APos);
  TResVar result = NULLRESVAR;
  result.VarType = evalBool;
  // Result is ADest itself if that has an equal type, else a place GetDestVar picks, with ADest
  // cleared.
  C.GetDestVar(ADest, result, Op);
  C.Emitter()->_InvokeImportedFunc(cmp, result, 24, AOffset, APos);
  if (Op == op_cmp_NotEqual)
    C.Emitter()->_Eval(NeedProc(op_NOT, ltLongBool, ltUnknown), result, result, NULLRESVAR, AOffset, APos);
  return result;
}

}  // namespace vantrel
