// TZaroCodeEmitter: the emitter that takes operands as they exist during
// code generation (TResVar), classifies their places, picks the one
// instruction form that fits and computes its numbers.  Five families:
// script calls, native procedure and function calls, conditional relative
// jumps and operator evaluations.
//
// Every writer validates everything before it writes: on "Invalid
// evaluation" or "It's impossible!" nothing is written and Offset is
// unchanged.
#pragma once

#include <cstdint>

#include "engine/types/operands.h"
#include "engine/vm/code_emitter.h"

namespace vantrel {

enum class EMyMemoryPos : uint32_t { MMPNONE, MMPPTR, MMPVAR, MMPSTK, MMPPVAR, MMPPSTK };
using enum EMyMemoryPos;

// Ptr (mpMem; "It's impossible!" when indirect), Var / PVar (mpVar), Stk /
// PStk (mpStack), MMPNONE.
EMyMemoryPos GETMEMORYPOS(const TVarPos& AVarPos);

class TZaroCodeEmitter : public TZaroCodeEmitterBase {
 public:
  TZaroCodeEmitter() = default;
  ~TZaroCodeEmitter() override = default;

  // A call of a script method whose code position is ACodePos's value
  // (Var, PVar or Ptr).
  int32_t _IncCall(const TResVar& ACodePos, uint16_t AParamSize, int32_t& Offset, const TDocPos* Pos);
  int32_t _IncCall(const TResVar& ACodePos, uint16_t AParamSize, const TDocPos* Pos = nullptr);
  // A native procedure whose address is AMemPos's value.
  int32_t _InvokeImportedProc(const TResVar& AMemPos, uint16_t AParamSize, int32_t& Offset, const TDocPos* Pos);
  int32_t _InvokeImportedProc(const TResVar& AMemPos, uint16_t AParamSize, const TDocPos* Pos = nullptr);
  // A native function; the result goes to AResPos (Stk, Var, PVar or Ptr).
  int32_t _InvokeImportedFunc(const TResVar& AMemPos, const TResVar& AResPos, uint16_t AParamSize,
                              int32_t& Offset, const TDocPos* Pos);
  int32_t _InvokeImportedFunc(const TResVar& AMemPos, const TResVar& AResPos, uint16_t AParamSize,
                              const TDocPos* Pos = nullptr);

  // Relative jumps taken when the condition (1, 2, 4 or 8 bytes) is non-zero
  // / zero.
  virtual int32_t _JmpRIf(int64_t Jmp, const TResVar& Cond, int32_t& Offset, const TDocPos* Pos);
  virtual int32_t _JmpRIf(int64_t Jmp, const TResVar& Cond, const TDocPos* Pos = nullptr);
  virtual int32_t _JmpRIfNot(int64_t Jmp, const TResVar& Cond, int32_t& Offset, const TDocPos* Pos);
  virtual int32_t _JmpRIfNot(int64_t Jmp, const TResVar& Cond, const TDocPos* Pos = nullptr);

  // An evaluation: at run time AProc(address of Dest, of Left, of Right).
  // An untyped Left is measured with Dest's type; a Right without a place
  // is written as a nil Ptr.  An untyped Dest raises "Invalid evaluation".
  virtual int32_t _Eval(TZaroEvalProc AProc, TResVar Dest, TResVar Left, TResVar Right, int32_t& Offset,
                        const TDocPos* Pos);
  virtual int32_t _Eval(TZaroEvalProc AProc, const TResVar& Dest, const TResVar& Left, const TResVar& Right,
                        const TDocPos* Pos = nullptr);

 private:
  int32_t JumpIf(bool AIfNot, int64_t Jmp, const TResVar& Cond, int32_t& Offset, const TDocPos* Pos);
};

}  // namespace vantrel
