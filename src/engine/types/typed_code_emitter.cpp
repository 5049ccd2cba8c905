/*
 * Maps operands held as TResVar to the one base-class writer whose name spells their places.
 * GETMEMORYPOS classifies an operand, PlaceOf adds its address or offsets, and a switch on the
 * resulting kind passes those numbers to the writer. Calls and jumps need little more than that,
 * while _Eval also works out stack depths and the net stack change before it forms an opcode
 * number. Bad operands leave through RaiseInvalid while numbers are still being gathered, so the
 * writer call comes last in each path. The emitter methods here share no fields of their own; the
 * running position travels through the Offset parameter.
 */
#include "engine/types/typed_code_emitter.h"

#include "engine/base/exceptions.h"
#include "engine/types/type_base.h"
#include "engine/types/variables.h"

namespace vantrel {

// The IsPointer flag splits stack and variable places into a direct and an indirect kind. Fixed
// memory has only the direct kind, so a pointer flag there raises instead of being dropped.
EMyMemoryPos GETMEMORYPOS(const TVarPos& AVarPos) {
  switch (AVarPos.MemPos) {
    case mpStack: return AVarPos.IsPointer ? MMPPSTK : MMPSTK;
    case mpMem:
      if (AVarPos.IsPointer) ZaroException("It's impossible!");
      return MMPPTR;
    case mpVar: return AVarPos.IsPointer ? MMPPVAR : MMPVAR;
    // An unknown place is not an error here. Callers decide: _Eval accepts it for Right alone, and
    // the calls and jumps reject it.
    default: return MMPNONE;
  }
}

namespace {

[[noreturn]] void RaiseInvalid() { ZaroException("Invalid evaluation"); }

// The numbers of one place: a fixed address (Ptr), a frame offset (Var,
// PVar) with the pointer offset (PVar), computed before anything is written.
struct TPlace {
  EMyMemoryPos Kind = MMPNONE;
  void* Ptr = nullptr;
  TVarStackOffset VOffset = 0;
  TPointerOffset POffset = 0;
};

// Stack kinds come back with zero numbers because their depth depends on the other operands; _Eval
// derives it from sizes.
TPlace PlaceOf(const TResVar& A) {
  TPlace p;
  p.Kind = GETMEMORYPOS(A.VarPos);
  switch (p.Kind) {
    case MMPPTR: {
      TZaroGlobalVar* gv = A.GlobalVar();
      if (gv == nullptr) RaiseInvalid();
      p.Ptr = gv->Ptr();
      break;
    }
    case MMPVAR:
    case MMPPVAR: {
      TZaroStackVar* sv = A.StackVar();
      if (sv == nullptr) RaiseInvalid();
      // The sum is kept in 64 bits so that a negative result is caught before the cast to
      // TVarStackOffset.
      int64_t off = sv->GetOffset();
      if (off < 0) RaiseInvalid();
      if (p.Kind == MMPVAR) {
        // A direct variable folds the inner offset into the frame offset: a variable at 16 with
        // offset 4 gives VOffset 20. The check is repeated because a negative inner offset can
        // pull the sum below zero.
        off += A.VarPos.Offset;
        if (off < 0) RaiseInvalid();
      } else {
        // An indirect variable must keep the two apart, since the offset applies to the address
        // stored in the slot: the same 16 and 4 stay VOffset 16 and POffset 4.
        p.POffset = A.VarPos.Offset;
      }
      p.VOffset = static_cast<TVarStackOffset>(off);
      break;
    }
    default: break;
  }
  return p;
}

// The size of a typed operand; "Invalid evaluation" for none.
int64_t SizeOf(const TResVar& A) {
  if (!A.HasType()) RaiseInvalid();
  int64_t s = A.VarType->GetSize();
  if (s < 0) RaiseInvalid();
  return s;
}

EOperandMode ModeOf(EMyMemoryPos K) {
  switch (K) {
    case MMPPTR: return EOperandMode::Ptr;
    case MMPVAR: return EOperandMode::Var;
    case MMPSTK: return EOperandMode::Stk;
    case MMPPVAR: return EOperandMode::PVar;
    case MMPPSTK: return EOperandMode::PStk;
    default: return EOperandMode::Ptr;  // a missing right operand: a nil Ptr
  }
}

// Every number an evaluation record may take, by emitter parameter name.
struct TEvalNumbers {
  TZaroEvalProc AProc = nullptr;
  void* APtrD = nullptr;
  TVarStackOffset AVOffsetD = 0;
  TPointerOffset APDestOffset = 0;
  void* APtrL = nullptr;
  TVarStackOffset AVOffsetL = 0;
  TStackOffset ASOffsetL = 0;
  TPointerOffset APLeftOffset = 0;
  void* APtrR = nullptr;
  TVarStackOffset AVOffsetR = 0;
  TStackOffset ASOffsetR = 0;
  TPointerOffset APRightOffset = 0;
  TStackInc AStackInc = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// Calls

int32_t TZaroCodeEmitter::_IncCall(const TResVar& ACodePos, uint16_t AParamSize, int32_t& Offset,
                                   const TDocPos* Pos) {
  TPlace s = PlaceOf(ACodePos);
  switch (s.Kind) {
    case MMPVAR: return _IncCall_Var(s.VOffset, AParamSize, Offset, Pos);
    case MMPPVAR: return _IncCall_PVar(s.VOffset, s.POffset, AParamSize, Offset, Pos);
    case MMPPTR: return _IncCall_Ptr(s.Ptr, AParamSize, Offset, Pos);
    // A code position on the stack, direct or indirect, ends here as well as one without a place.
    default: RaiseInvalid();
  }
}

int32_t TZaroCodeEmitter::_IncCall(const TResVar& ACodePos, uint16_t AParamSize, const TDocPos* Pos) {
  // The position left in this local is dropped; callers that need it use the overload with Offset.
  int32_t offset = -1;
  return _IncCall(ACodePos, AParamSize, offset, Pos);
}

int32_t TZaroCodeEmitter::_InvokeImportedProc(const TResVar& AMemPos, uint16_t AParamSize, int32_t& Offset,
                                              const TDocPos* Pos) {
  TPlace s = PlaceOf(AMemPos);
  switch (s.Kind) {
    case MMPVAR: return _InvokeImported_Var(s.VOffset, AParamSize, Offset, Pos);
    case MMPPVAR: return _InvokeImported_PVar(s.VOffset, s.POffset, AParamSize, Offset, Pos);
    case MMPPTR: return _InvokeImported_Ptr(s.Ptr, AParamSize, Offset, Pos);
    default: RaiseInvalid();
  }
}

int32_t TZaroCodeEmitter::_InvokeImportedProc(const TResVar& AMemPos, uint16_t AParamSize, const TDocPos* Pos) {
  int32_t offset = -1;
  return _InvokeImportedProc(AMemPos, AParamSize, offset, Pos);
}

int32_t TZaroCodeEmitter::_InvokeImportedFunc(const TResVar& AMemPos, const TResVar& AResPos, uint16_t AParamSize,
                                              int32_t& Offset, const TDocPos* Pos) {
  TPlace s = PlaceOf(AMemPos);
  TPlace d = PlaceOf(AResPos);
  if (s.Kind != MMPVAR && s.Kind != MMPPVAR && s.Kind != MMPPTR) RaiseInvalid();
  // Only a result on the stack has a stack increment, equal to its size, so an untyped result is
  // refused for that place alone.
  TStackInc inc = 0;
  if (d.Kind == MMPSTK)
    inc = SizeOf(AResPos);
  else if (d.Kind != MMPVAR && d.Kind != MMPPVAR && d.Kind != MMPPTR)
    RaiseInvalid();

// Each case of this inner switch returns, so control cannot run on into the next case of the outer
// switch. The default stands for Ptr, as the checks above have ruled out the remaining kinds.
#define VANTREL_INVOKE_D(S, SARGS)                                                                  \
  switch (d.Kind) {                                                                                 \
    case MMPSTK: return _InvokeImported_##S##_Stk(SARGS AParamSize, inc, Offset, Pos);              \
    case MMPVAR: return _InvokeImported_##S##_Var(SARGS d.VOffset, AParamSize, Offset, Pos);        \
    case MMPPVAR: return _InvokeImported_##S##_PVar(SARGS d.VOffset, d.POffset, AParamSize, Offset, Pos); \
    default: return _InvokeImported_##S##_Ptr(SARGS d.Ptr, AParamSize, Offset, Pos);                \
  }
// SARGS has to bring its own trailing comma, and a bare comma would split the macro argument in
// two.
#define VANTREL_COMMA ,
  switch (s.Kind) {
    case MMPVAR: VANTREL_INVOKE_D(Var, s.VOffset VANTREL_COMMA)
    case MMPPVAR: break;
    default: VANTREL_INVOKE_D(Ptr, s.Ptr VANTREL_COMMA)
  }
  // PVar source: its pointer offset follows the destination's offset in the
  // record.
  switch (d.Kind) {
    case MMPSTK: return _InvokeImported_PVar_Stk(s.VOffset, s.POffset, AParamSize, inc, Offset, Pos);
    case MMPVAR: return _InvokeImported_PVar_Var(s.VOffset, d.VOffset, s.POffset, AParamSize, Offset, Pos);
    case MMPPVAR:
      return _InvokeImported_PVar_PVar(s.VOffset, d.VOffset, s.POffset, d.POffset, AParamSize, Offset, Pos);
    default: return _InvokeImported_PVar_Ptr(s.VOffset, s.POffset, d.Ptr, AParamSize, Offset, Pos);
  }
#undef VANTREL_COMMA
#undef VANTREL_INVOKE_D
}

int32_t TZaroCodeEmitter::_InvokeImportedFunc(const TResVar& AMemPos, const TResVar& AResPos, uint16_t AParamSize,
                                              const TDocPos* Pos) {
  int32_t offset = -1;
  return _InvokeImportedFunc(AMemPos, AResPos, AParamSize, offset, Pos);
}

// ---------------------------------------------------------------------------
// Conditional jumps

int32_t TZaroCodeEmitter::JumpIf(bool AIfNot, int64_t Jmp, const TResVar& Cond, int32_t& Offset,
                                 const TDocPos* Pos) {
  TPlace p = PlaceOf(Cond);
  if (p.Kind == MMPNONE) RaiseInvalid();
  // An untyped condition gets -1 and so fails the width test below.
  int64_t size = Cond.HasType() ? Cond.VarType->GetSize() : -1;
  if (size != 1 && size != 2 && size != 4 && size != 8) RaiseInvalid();

// Sense and W are pasted into the writer's name. A 4-byte variable at frame offset 24 with AIfNot
// set becomes _JmpRIfNot32_Var(Jmp, 24, Offset, Pos). The default can only be PVar, since MMPNONE
// was refused earlier.
#define VANTREL_JMP_PLACES(Sense, W)                                                         \
  switch (p.Kind) {                                                                          \
    case MMPSTK: return _JmpR##Sense##W##_Stk(Jmp, Offset, Pos);                             \
    case MMPPSTK: return _JmpR##Sense##W##_PStk(Jmp, Offset, Pos);                           \
    case MMPVAR: return _JmpR##Sense##W##_Var(Jmp, p.VOffset, Offset, Pos);                  \
    case MMPPTR: return _JmpR##Sense##W##_Ptr(Jmp, p.Ptr, Offset, Pos);                      \
    default: return _JmpR##Sense##W##_PVar(Jmp, p.VOffset, p.POffset, Offset, Pos);          \
  }
#define VANTREL_JMP_WIDTHS(Sense)                 \
  switch (size) {                                 \
    case 1: VANTREL_JMP_PLACES(Sense, 8)          \
    case 2: VANTREL_JMP_PLACES(Sense, 16)         \
    case 4: VANTREL_JMP_PLACES(Sense, 32)         \
    default: VANTREL_JMP_PLACES(Sense, 64)        \
  }
  if (AIfNot) {
    VANTREL_JMP_WIDTHS(IfNot)
  } else {
    VANTREL_JMP_WIDTHS(If)
  }
#undef VANTREL_JMP_WIDTHS
#undef VANTREL_JMP_PLACES
}

int32_t TZaroCodeEmitter::_JmpRIf(int64_t Jmp, const TResVar& Cond, int32_t& Offset, const TDocPos* Pos) {
  return JumpIf(false, Jmp, Cond, Offset, Pos);
}
int32_t TZaroCodeEmitter::_JmpRIf(int64_t Jmp, const TResVar& Cond, const TDocPos* Pos) {
  int32_t offset = -1;
  // Goes through the virtual overload, so a subclass that overrides the long form also changes
  // this one.
  return _JmpRIf(Jmp, Cond, offset, Pos);
}
int32_t TZaroCodeEmitter::_JmpRIfNot(int64_t Jmp, const TResVar& Cond, int32_t& Offset, const TDocPos* Pos) {
  return JumpIf(true, Jmp, Cond, Offset, Pos);
}
int32_t TZaroCodeEmitter::_JmpRIfNot(int64_t Jmp, const TResVar& Cond, const TDocPos* Pos) {
  int32_t offset = -1;
  return _JmpRIfNot(Jmp, Cond, offset, Pos);
}

// ---------------------------------------------------------------------------
// Evaluations

int32_t TZaroCodeEmitter::_Eval(TZaroEvalProc AProc, TResVar Dest, TResVar Left, TResVar Right, int32_t& Offset,
                                const TDocPos* Pos) {
  if (!Dest.HasType()) RaiseInvalid();
  // Left is a by-value copy, so borrowing the type does not touch the caller's operand. It must
  // happen before the sizes are taken below, as SizeOf raises for an untyped operand.
  if (!Left.HasType()) Left.VarType = Dest.VarType;
  TPlace d = PlaceOf(Dest);
  TPlace l = PlaceOf(Left);
  TPlace r = PlaceOf(Right);
  // Right is missing from this test on purpose: without a place it is encoded as a null Ptr. Dest
  // may be a direct stack place but not an indirect one.
  if (d.Kind == MMPNONE || d.Kind == MMPPSTK || l.Kind == MMPNONE) RaiseInvalid();

  auto onStack = [](EMyMemoryPos K) { return K == MMPSTK || K == MMPPSTK; };
  // What an operand on the stack occupies there, and what the instruction
  // takes off (nothing for a FORCEVARIABLE value, which stays).
  auto footprint = [](const TResVar& A, EMyMemoryPos K) -> int64_t {
    // An indirect stack operand occupies an 8-byte address, whatever the size of the value it
    // points to.
    if (K == MMPPSTK) return 8;
    if (K == MMPSTK) return SizeOf(A);
    return 0;
  };
  auto removed = [](const TResVar& A, EMyMemoryPos K) -> int64_t {
    if (K == MMPSTK && A.VarPos.ForceVariable()) return 0;
    if (K == MMPPSTK) return A.VarPos.ForceVariable() ? 0 : 8;
    return K == MMPSTK ? SizeOf(A) : 0;
  };

  TEvalNumbers n;
  n.AProc = AProc;
  n.APtrD = d.Ptr;
  n.AVOffsetD = d.VOffset;
  n.APDestOffset = d.POffset;
  n.APtrL = l.Ptr;
  n.AVOffsetL = l.VOffset;
  n.APLeftOffset = l.POffset;
  n.APtrR = r.Kind == MMPNONE ? nullptr : r.Ptr;
  n.AVOffsetR = r.VOffset;
  n.APRightOffset = r.POffset;
  int64_t rfoot = footprint(Right, r.Kind);
  n.ASOffsetR = static_cast<TStackOffset>(rfoot);
  // Right lies above Left, so Left's depth includes Right's footprint. With a 4-byte Left and an
  // 8-byte Right both on the stack, ASOffsetR is 8 and ASOffsetL is 12.
  n.ASOffsetL = static_cast<TStackOffset>(footprint(Left, l.Kind) + (onStack(r.Kind) ? rfoot : 0));
  // Net change: the pushed result minus the operands taken off. In the same example a 4-byte stack
  // Dest gives 4 - 4 - 8 = -8; if Right is a FORCEVARIABLE value it stays, giving 0, while the
  // depths above are unchanged.
  int64_t inc = d.Kind == MMPSTK ? SizeOf(Dest) : 0;
  if (onStack(l.Kind)) inc -= removed(Left, l.Kind);
  if (onStack(r.Kind) && Right.HasType()) inc -= removed(Right, r.Kind);
  n.AStackInc = inc;

  // The three mode indexes act as base-5 digits, so each must stay below 5 for combinations to
  // remain distinct. Indexes 1, 3 and 0 give 85 + 25 + 15 + 0 = 125. The result must agree with
  // the ocEval_ constants, or the wrong writer is chosen.
  uint32_t code = 85 + 25 * EvalModeIndex(ModeOf(d.Kind)) + 5 * EvalModeIndex(ModeOf(l.Kind)) +
                  EvalModeIndex(ModeOf(r.Kind));
  switch (code) {
#define VANTREL_TYPED_ARG(field, kind, param) n.param,
// Each evaluation entry of the included table becomes one case that passes just the fields its
// form needs, followed by Offset and Pos.
#define VANTREL_OC_EVAL(dm, lm, rm)    \
  case ocEval_##dm##D_##lm##L_##rm##R: \
    return _Eval__##dm##D_##lm##L_##rm##R(VANTREL_EVAL_FIELDS(VANTREL_TYPED_ARG, dm, lm, rm) Offset, Pos);
#include "engine/vm/opcodes.def"
#undef VANTREL_TYPED_ARG
    default: RaiseInvalid();
  }
}

int32_t TZaroCodeEmitter::_Eval(TZaroEvalProc AProc, const TResVar& Dest, const TResVar& Left, const TResVar& Right,
                                const TDocPos* Pos) {
  int32_t offset = -1;
  return _Eval(AProc, Dest, Left, Right, offset, Pos);
}

}  // namespace vantrel
