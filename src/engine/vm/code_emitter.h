// TZaroCodeEmitterBase: the growable code buffer of one compilation and every
// instruction emitter.
//
// Each emitter exists in an offset form, which writes at Offset (negative, or
// not fitting inside the code written so far: at the end) and leaves Offset
// just behind what it wrote, and an append form without Offset.  Both return
// the start of the instruction.  Storing a TStackInc or a TParamSize also
// tracks the operand-stack depth (MaxStack sizes the frame's operand stack);
// with FullEmit off the tracking is suspended and the code is written as
// usual.
//
// The emitter keeps every source file name that an instruction header refers
// to in a table of its own; code must not run after its emitter is destroyed.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_set>
#include <vector>

#include "engine/base/base_class.h"
#include "engine/base/types.h"
#include "engine/vm/opcodes.h"

namespace vantrel {

// Parameter types of the generated emitters, by field kind.
namespace vmfield {
using UInt32 = uint32_t;
using Pointer = void*;
using CodePos = TCodePos;
using CodeOffset = TCodeOffset;
using EvalProc = TZaroEvalProc;
using StackInc = TStackInc;
using StackOffset = TStackOffset;
using VarStackOffset = TVarStackOffset;
using PointerOffset = TPointerOffset;
using ParamSize = TParamSize;
}  // namespace vmfield

template <typename T>
constexpr uint64_t VmBits(T v) {
  if constexpr (std::is_pointer_v<T>)
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(v));
  else
    return static_cast<uint64_t>(v);
}

#define VANTREL_EMIT_PARAM(field, kind, param) vmfield::kind param,
#define VANTREL_EMIT_ARG(field, kind, param) param,
#define VANTREL_EMIT_BITS(field, kind, param) VmBits(param),

class TZaroCodeEmitterBase : public TZaroBaseClass {
 public:
  TZaroCodeEmitterBase();
  ~TZaroCodeEmitterBase() override;
  TZaroCodeEmitterBase(const TZaroCodeEmitterBase&) = delete;
  TZaroCodeEmitterBase& operator=(const TZaroCodeEmitterBase&) = delete;

  // Properties.
  void* Code() const { return _PCode; }
  int32_t CodeLen() const { return FCodeCur; }
  int32_t MaxStack() const { return FMaxStack; }
  // The allocated length of the code buffer (FCodeSize).
  int32_t CodeSize() const { return FCodeSize; }
  // The tracked operand-stack depth at the point of emission (FStackPos).
  int32_t StackPos() const { return FStackPos; }
  // A fixed place from which the current code start can be read after the
  // buffer has moved.
  void* const* GetPCode() const { return &_PCode; }
  int32_t CodePointerCount() const { return static_cast<int32_t>(FCodePointers.size()); }
  PCodePos CodePointer(int32_t Index) const { return FCodePointers[static_cast<std::size_t>(Index)]; }

  uint16_t CodeGrowSize = 256;
  bool FullEmit = true;

  // Pointer-form writers: store V at Pos, inside room already reserved.
  virtual void _Int8(int8_t V, void* Pos);
  virtual void _UInt8(uint8_t V, void* Pos);
  virtual void _Int16(int16_t V, void* Pos);
  virtual void _UInt16(uint16_t V, void* Pos);
  virtual void _Int32(int32_t V, void* Pos);
  virtual void _UInt32(uint32_t V, void* Pos);
  virtual void _Int64(int64_t V, void* Pos);
  virtual void _UInt64(uint64_t V, void* Pos);
  virtual void _Pointer(void* V, void* Pos);
  virtual void _OpCode(opCode V, void* Pos);
  virtual void _CodePos(TCodePos V, void* Pos);
  virtual void _CodeOffset(TCodeOffset V, void* Pos);
  virtual void _EvalProc(TZaroEvalProc V, void* Pos);
  virtual void _StackInc(TStackInc V, void* Pos);  // then IncStack(V)
  virtual void _StackOffset(TStackOffset V, void* Pos);
  virtual void _VarStackOffset(TVarStackOffset V, void* Pos);
  virtual void _PointerOffset(TPointerOffset V, void* Pos);
  virtual void _ParamSize(TParamSize V, void* Pos);  // then DecStack(V)

  virtual void IncStack(int64_t Size);
  virtual void DecStack(int64_t Size);
  virtual void Reset();
  // Registers a code position held outside the code that must follow later
  // deletions.  Nil or an already registered pointer gives -1.
  virtual int32_t addCodePointer(PCodePos P);
  // Removes the entry at Index; an index outside the list raises
  // «Invalid index "<Index>"».
  virtual void deleteCodePointer(int32_t Index);
  virtual void deleteCodePointer(PCodePos P);
  virtual void adjustCodePointers(int32_t Pos, int32_t Offset);
  virtual void Delete(int32_t StartOffset, int32_t Len);
  virtual void Delete(int32_t StartOffset, int32_t Len, int32_t& Offset);
  virtual void EnsureCodeGrowth(uint16_t Len);
  virtual int32_t getCodeOffset(int32_t Offset);
  virtual int32_t CheckOffset(int32_t& Offset, uint16_t Len);
  virtual int32_t CheckOffset(uint16_t Len);
  virtual int32_t NewStack(int32_t Size, int32_t Max);
  // Appends Bytes (whole instructions made elsewhere) at the end of the
  // code, growing the buffer by the steps the instruction writers take;
  // the offset where they went.  Nothing is tracked: the caller patches
  // what they refer to and registers their code pointers.
  int32_t AppendCode(std::span<const uint8_t> Bytes);
  uint8_t* CodeAt(int32_t Offset) { return At(Offset); }

  // Offset-form writers: reserve the width at Offset, store, advance Offset;
  // the result is where V went.
  virtual int32_t _Int8(int8_t V, int32_t& Offset);
  virtual int32_t _UInt8(uint8_t V, int32_t& Offset);
  virtual int32_t _Int16(int16_t V, int32_t& Offset);
  virtual int32_t _UInt16(uint16_t V, int32_t& Offset);
  virtual int32_t _Int32(int32_t V, int32_t& Offset);
  virtual int32_t _UInt32(uint32_t V, int32_t& Offset);
  virtual int32_t _Int64(int64_t V, int32_t& Offset);
  virtual int32_t _UInt64(uint64_t V, int32_t& Offset);
  virtual int32_t _Pointer(void* V, int32_t& Offset);
  virtual int32_t _OpCode(opCode V, int32_t& Offset);
  virtual int32_t _CodePos(TCodePos V, int32_t& Offset);
  virtual int32_t _CodeOffset(TCodeOffset V, int32_t& Offset);
  virtual int32_t _EvalProc(TZaroEvalProc V, int32_t& Offset);
  virtual int32_t _StackInc(TStackInc V, int32_t& Offset);
  virtual int32_t _StackOffset(TStackOffset V, int32_t& Offset);
  virtual int32_t _VarStackOffset(TVarStackOffset V, int32_t& Offset);
  virtual int32_t _PointerOffset(TPointerOffset V, int32_t& Offset);
  virtual int32_t _ParamSize(TParamSize V, int32_t& Offset);

  // The instruction head.  In brelvox2 _DocPos writes and reserves nothing.
  int32_t _DocPos(const TDocPos& P, int32_t& Offset);
  int32_t _DocPos(const TDocPos* P, int32_t& Offset);
  int32_t _DocPos(int32_t& Offset);
  int32_t _DocPos(const TDocPos& P);
  int32_t _DocPos(const TDocPos* P);
  int32_t _DocPos();
  int32_t _Op(opCode Op, int32_t& Offset, const TDocPos* Pos);
  int32_t _Op(opCode Op, const TDocPos* Pos);

  // Control emitters (opcodes 1-21).
  int32_t _IsInternal(int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _IsInternal(const TDocPos* Pos = nullptr);
  int32_t _InitStackLen(TStackOffset Len, int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _InitStackLen(TStackOffset Len, const TDocPos* Pos = nullptr);
  int32_t _InitVarLen(TStackOffset Len, int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _InitVarLen(TStackOffset Len, const TDocPos* Pos = nullptr);
  // Type: the value's TZaroType, which the machine hands to the run
  // context's FINALIZEVALUE when the value is abandoned on the stack.
  int32_t _InitStack(TStackOffset Len, const void* Type, int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _InitStack(TStackOffset Len, const void* Type, const TDocPos* Pos = nullptr);
  int32_t _GrowStack(TStackOffset Len, int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _GrowStack(TStackOffset Len, const TDocPos* Pos = nullptr);
  int32_t _ExpandVar(TStackOffset Len, int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _ExpandVar(TStackOffset Len, const TDocPos* Pos = nullptr);
  int32_t _ExpandVarAndInit(TStackOffset Len, int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _ExpandVarAndInit(TStackOffset Len, const TDocPos* Pos = nullptr);
  int32_t _GrowVar(TStackOffset Len, int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _GrowVar(TStackOffset Len, const TDocPos* Pos = nullptr);
  int32_t _GrowVarAndInit(TStackOffset Len, int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _GrowVarAndInit(TStackOffset Len, const TDocPos* Pos = nullptr);
  int32_t _PopStackToVar(TStackOffset ASize, TVarStackOffset VarStackOffset, int32_t& Offset,
                         const TDocPos* Pos = nullptr);
  int32_t _PopStackToVar(TStackOffset ASize, TVarStackOffset VarStackOffset, const TDocPos* Pos = nullptr);
  int32_t _PopVarToStack(TStackOffset ASize, TVarStackOffset VarStackOffset, int32_t& Offset,
                         const TDocPos* Pos = nullptr);
  int32_t _PopVarToStack(TStackOffset ASize, TVarStackOffset VarStackOffset, const TDocPos* Pos = nullptr);
  int32_t _PopVar(int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _PopVar(const TDocPos* Pos = nullptr);
  int32_t _JmpVar(int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _JmpVar(const TDocPos* Pos = nullptr);
  int32_t _JmpSafe(TCodePos Target, int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _JmpSafe(TCodePos Target, const TDocPos* Pos = nullptr);
  int32_t _JmpSafeR(TCodeOffset Jmp, int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _JmpSafeR(TCodeOffset Jmp, const TDocPos* Pos = nullptr);
  int32_t _IncTry(TCodeOffset AJmp, uint32_t AJmpFinally, int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _IncTry(TCodeOffset AJmp, uint32_t AJmpFinally, const TDocPos* Pos = nullptr);
  int32_t _DecTry(int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _DecTry(const TDocPos* Pos = nullptr);
  int32_t _EndTry(int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _EndTry(const TDocPos* Pos = nullptr);
  int32_t _CatchException(int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _CatchException(const TDocPos* Pos = nullptr);
  int32_t _DecCall(int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _DecCall(const TDocPos* Pos = nullptr);
  int32_t _DecCall_EndTry(int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _DecCall_EndTry(const TDocPos* Pos = nullptr);

  // Calls and invocations (opcodes 22-42): _IncCall_<S>, _InvokeImported_<S>
  // and _InvokeImported_<S>_<D>, their parameters the record's fields in
  // order (A + field name).  Each consumes AParamSize of tracked depth, then
  // adds AStackInc where the record has one.
#define VANTREL_OC_INCCALL(S)                                                                            \
  int32_t _IncCall_##S(VANTREL_FIELDS_TOC_Invoke_##S(VANTREL_EMIT_PARAM) int32_t& Offset,                \
                       const TDocPos* Pos = nullptr);                                                    \
  int32_t _IncCall_##S(VANTREL_FIELDS_TOC_Invoke_##S(VANTREL_EMIT_PARAM) const TDocPos* Pos = nullptr) { \
    int32_t Offset = -1;                                                                                 \
    return _IncCall_##S(VANTREL_FIELDS_TOC_Invoke_##S(VANTREL_EMIT_ARG) Offset, Pos);                    \
  }
#define VANTREL_OC_INVOKE(S)                                                                         \
  int32_t _InvokeImported_##S(VANTREL_FIELDS_TOC_Invoke_##S(VANTREL_EMIT_PARAM) int32_t& Offset,     \
                              const TDocPos* Pos = nullptr);                                         \
  int32_t _InvokeImported_##S(VANTREL_FIELDS_TOC_Invoke_##S(VANTREL_EMIT_PARAM) const TDocPos* Pos = \
                                  nullptr) {                                                         \
    int32_t Offset = -1;                                                                             \
    return _InvokeImported_##S(VANTREL_FIELDS_TOC_Invoke_##S(VANTREL_EMIT_ARG) Offset, Pos);         \
  }
#define VANTREL_OC_INVOKE_D(S, D)                                                                            \
  int32_t _InvokeImported_##S##_##D(VANTREL_FIELDS_TOC_Invoke_##S##_##D(VANTREL_EMIT_PARAM) int32_t& Offset, \
                                    const TDocPos* Pos = nullptr) {                                          \
    return EmitRecord(ocInvokeImported_##S##_##D, TOC_Invoke_##S##_##D,                                      \
                      {VANTREL_FIELDS_TOC_Invoke_##S##_##D(VANTREL_EMIT_BITS)}, Offset, Pos);                \
  }                                                                                                          \
  int32_t _InvokeImported_##S##_##D(VANTREL_FIELDS_TOC_Invoke_##S##_##D(VANTREL_EMIT_PARAM)                  \
                                        const TDocPos* Pos = nullptr) {                                      \
    int32_t Offset = -1;                                                                                     \
    return _InvokeImported_##S##_##D(VANTREL_FIELDS_TOC_Invoke_##S##_##D(VANTREL_EMIT_ARG) Offset, Pos);     \
  }
#include "engine/vm/opcodes.def"

  // Plain jumps (43, 44).
  int32_t _Jmp(TCodePos Target, int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _Jmp(TCodePos Target, const TDocPos* Pos = nullptr);
  int32_t _JmpR(TCodeOffset Jmp, int32_t& Offset, const TDocPos* Pos = nullptr);
  int32_t _JmpR(TCodeOffset Jmp, const TDocPos* Pos = nullptr);

  // Operand records of the conditional jumps (no head, no stack effect).
  int32_t _JmpR_Var(TCodeOffset Jmp, TVarStackOffset AVarStackOffset, int32_t& Offset);
  int32_t _JmpR_Ptr(TCodeOffset Jmp, void* APtr, int32_t& Offset);
  int32_t _JmpR_PVar(TCodeOffset Jmp, TVarStackOffset AVarStackOffset, TPointerOffset APointerOffset,
                     int32_t& Offset);

  // Conditional jumps (45-84): _JmpRIf<W>_<M> and _JmpRIfNot<W>_<M>, Jmp
  // first, then the place: Var (VarStackOffset), Ptr (Ptr), PVar
  // (VarStackOffset, PointerOffset); Stk and PStk take none.  Stk lowers the
  // tracked depth by W/8, PStk by 8.
#define VANTREL_JMPRIF_PARAMS_Stk
#define VANTREL_JMPRIF_PARAMS_PStk
#define VANTREL_JMPRIF_PARAMS_Var TVarStackOffset VarStackOffset,
#define VANTREL_JMPRIF_PARAMS_Ptr void *Ptr,
#define VANTREL_JMPRIF_PARAMS_PVar TVarStackOffset VarStackOffset, TPointerOffset PointerOffset,
#define VANTREL_JMPRIF_ARGS_Stk
#define VANTREL_JMPRIF_ARGS_PStk
#define VANTREL_JMPRIF_ARGS_Var VarStackOffset,
#define VANTREL_JMPRIF_ARGS_Ptr Ptr,
#define VANTREL_JMPRIF_ARGS_PVar VarStackOffset, PointerOffset,
#define VANTREL_JMPRIF_BODY_Stk(W) \
  _CodeOffset(Jmp, Offset);        \
  DecStack(W / 8);
#define VANTREL_JMPRIF_BODY_PStk(W) \
  _CodeOffset(Jmp, Offset);         \
  DecStack(8);
#define VANTREL_JMPRIF_BODY_Var(W) _JmpR_Var(Jmp, VarStackOffset, Offset);
#define VANTREL_JMPRIF_BODY_Ptr(W) _JmpR_Ptr(Jmp, Ptr, Offset);
#define VANTREL_JMPRIF_BODY_PVar(W) _JmpR_PVar(Jmp, VarStackOffset, PointerOffset, Offset);
#define VANTREL_OC_JMPRIF(Sense, W, M)                                                                     \
  int32_t _JmpR##Sense##W##_##M(TCodeOffset Jmp, VANTREL_JMPRIF_PARAMS_##M int32_t& Offset,                \
                                const TDocPos* Pos = nullptr) {                                            \
    int32_t Result = _Op(ocJmpR##Sense##W##_##M, Offset, Pos);                                             \
    VANTREL_JMPRIF_BODY_##M(W) return Result;                                                              \
  }                                                                                                        \
  int32_t _JmpR##Sense##W##_##M(TCodeOffset Jmp, VANTREL_JMPRIF_PARAMS_##M const TDocPos* Pos = nullptr) { \
    int32_t Offset = -1;                                                                                   \
    return _JmpR##Sense##W##_##M(Jmp, VANTREL_JMPRIF_ARGS_##M Offset, Pos);                                \
  }
#include "engine/vm/opcodes.def"

  // Evaluations (85-184): _Eval__<D>D_<L>L_<R>R(AProc, the record's other
  // fields in order as A<Field>, [Offset,] Pos).
#define VANTREL_OC_EVAL(d, l, r)                                                                            \
  int32_t _Eval__##d##D_##l##L_##r##R(VANTREL_EVAL_FIELDS(VANTREL_EMIT_PARAM, d, l, r) int32_t& Offset,     \
                                      const TDocPos* Pos = nullptr);                                        \
  int32_t _Eval__##d##D_##l##L_##r##R(VANTREL_EVAL_FIELDS(VANTREL_EMIT_PARAM, d, l, r) const TDocPos* Pos = \
                                          nullptr) {                                                        \
    int32_t Offset = -1;                                                                                    \
    return _Eval__##d##D_##l##L_##r##R(VANTREL_EVAL_FIELDS(VANTREL_EMIT_ARG, d, l, r) Offset, Pos);         \
  }
#include "engine/vm/opcodes.def"

  // Writes one instruction: the head, then Rec reserved at once and filled
  // field by field (Values in field order) through the pointer-form writers.
  int32_t EmitRecord(opCode Op, const TRecordLayout& Rec, std::initializer_list<uint64_t> Values,
                     int32_t& Offset, const TDocPos* Pos);

 private:
  void WriteField(TOperandFieldKind Kind, uint64_t Value, uint8_t* At);
  void SetCodeSize(int32_t Size);
  void GrowBuffer(std::size_t Need);
  uint8_t* At(int32_t Offset) { return static_cast<uint8_t*>(_PCode) + Offset; }

  void* _PCode = nullptr;
  uint8_t* FBuffer = nullptr;  // allocation behind FCode (grows geometrically)
  std::size_t FOffset = 0;     // of the code in FBuffer: its first cache line
  std::size_t FAllocated = 0;
  bool FMapped = false;        // FBuffer is a mapping of its own (large code)
  int32_t FCodeCur = 0;
  int32_t FCodeSize = 0;
  std::vector<PCodePos> FCodePointers;
  // The same pointers, for the duplicate check: a script with many
  // routines registers one per routine.
  std::unordered_set<PCodePos> FCodePointerSet;
  int32_t FMaxStack = 0;
  int32_t FStackPos = 0;
};

#undef VANTREL_JMPRIF_PARAMS_Stk
#undef VANTREL_JMPRIF_PARAMS_PStk
#undef VANTREL_JMPRIF_PARAMS_Var
#undef VANTREL_JMPRIF_PARAMS_Ptr
#undef VANTREL_JMPRIF_PARAMS_PVar
#undef VANTREL_JMPRIF_ARGS_Stk
#undef VANTREL_JMPRIF_ARGS_PStk
#undef VANTREL_JMPRIF_ARGS_Var
#undef VANTREL_JMPRIF_ARGS_Ptr
#undef VANTREL_JMPRIF_ARGS_PVar
#undef VANTREL_JMPRIF_BODY_Stk
#undef VANTREL_JMPRIF_BODY_PStk
#undef VANTREL_JMPRIF_BODY_Var
#undef VANTREL_JMPRIF_BODY_Ptr
#undef VANTREL_JMPRIF_BODY_PVar

}  // namespace vantrel
