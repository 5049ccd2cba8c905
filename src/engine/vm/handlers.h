// The handler families: one template per family, instantiated once per
// opcode by the dispatch loop.  Every operand mode is resolved at compile
// time; each handler is straight-line code on the loop's registers.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "engine/vm/machine.h"

#define VANTREL_VM_INLINE [[gnu::always_inline]] inline

namespace vantrel::vm {

using M = EOperandMode;

// Field names of an operand by its role: destination, left, right, source.
enum class Role { D, L, R, S };

template <Role Ro>
struct RoleFields;
template <>
struct RoleFields<Role::D> {
  static constexpr const char* PTR = "PTRD";
  static constexpr const char* VOFF = "VOFFSETD";
  static constexpr const char* POFF = "PDESTOFFSET";
};
template <>
struct RoleFields<Role::L> {
  static constexpr const char* PTR = "PTRL";
  static constexpr const char* VOFF = "VOFFSETL";
  static constexpr const char* POFF = "PLEFTOFFSET";
  static constexpr const char* SOFF = "SOFFSETL";
};
template <>
struct RoleFields<Role::R> {
  static constexpr const char* PTR = "PTRR";
  static constexpr const char* VOFF = "VOFFSETR";
  static constexpr const char* POFF = "PRIGHTOFFSET";
  static constexpr const char* SOFF = "SOFFSETR";
};

template <const TRecordLayout& Rec>
consteval int FieldAt(const char* name) {
  int off = Rec.Offset(name);
  if (off < 0) throw "field missing from record";  // not a constant expression: compile error
  return off;
}

// The request flag read before every instruction: true while the run goes
// on.  On x86-64 the flag is compared where it lies, one compare-and-branch
// (an aligned 4-byte read is atomic there, as the relaxed load it stands for).
VANTREL_VM_INLINE bool GoOn(const std::atomic<TInitBool>& Flag) {
#if defined(__x86_64__) && defined(__GNUC__)
  bool stop;
  asm volatile("cmpl %[go], %[flag]" : "=@ccne"(stop) : [flag] "m"(Flag), [go] "i"(static_cast<uint32_t>(bTrue)));
  return !stop;
#else
  return Flag.load(std::memory_order_relaxed) == bTrue;
#endif
}

// Leaves the loop's registers in the machine, where the fault path and
// code outside the loop look for them (see interpreter_loop.inc).
VANTREL_VM_INLINE void Publish(TMachine& m, const TVmRegs& r) {
  m.CODE = r.code;
  m.STACKPOS = r.sp;
}

// Address of a Ptr, Var or PVar operand, or of a Stk evaluation operand.
template <const TRecordLayout& Rec, M Mode, Role Ro>
VANTREL_VM_INLINE uint8_t* OperandAddr(const TVmRegs& r, const uint8_t* o, uint8_t* top) {
  using F = RoleFields<Ro>;
  if constexpr (Mode == M::Ptr) {
    return VmLoad<uint8_t*>(o + FieldAt<Rec>(F::PTR));
  } else if constexpr (Mode == M::Var) {
    return r.frame + VmLoad<uint64_t>(o + FieldAt<Rec>(F::VOFF));
  } else if constexpr (Mode == M::PVar) {
    uint8_t* p = VmLoad<uint8_t*>(r.frame + VmLoad<uint64_t>(o + FieldAt<Rec>(F::VOFF)));
    return p + VmLoad<int64_t>(o + FieldAt<Rec>(F::POFF));
  } else {
    static_assert(Mode == M::Stk);
    return top - VmLoad<uint64_t>(o + FieldAt<Rec>(F::SOFF));
  }
}

// Whether an operand of mode X lies where reading or writing it cannot
// fault: in the frame, on the operand stack, or at a fixed address (Ptr),
// which the compiler gives only to a global variable or a constant, whose
// storage lasts as long as the run.  An operand through a pointer (PVar,
// PStk) may lie anywhere.
constexpr bool CannotFault(M X) { return X == M::Var || X == M::Stk || X == M::Ptr; }

// ocEval_<D>D_<L>L_<R>R: PROC(Dest, Left, Right), then the stack and CODE move.
// With a Runner (an evaluation of quick_evals.h whose PROC is known) its Run
// stands in for the call through PROC; when neither it (Raises false) nor
// an operand read through a pointer can fail, nothing needs publishing.
template <const TRecordLayout& Rec, M D, M L, M R, typename Runner = void, bool Raises = true>
VANTREL_VM_INLINE void Eval(TMachine& m, TVmRegs& r) {
  if constexpr (std::is_void_v<Runner> || Raises || !CannotFault(D) || !CannotFault(L) || !CannotFault(R))
    Publish(m, r);  // the procedure may fault or raise
  const uint8_t* o = r.code + OCSIZE;
  uint8_t* top = r.stk + r.sp;
  uint8_t* lslot = nullptr;  // stack slot holding a PStk operand's pointer
  uint8_t* rslot = nullptr;
  if constexpr (L == M::PStk && R == M::PStk) {
    lslot = top - 16;
    rslot = top - 8;
  } else if constexpr (L == M::PStk && R == M::Stk) {
    lslot = top - VmLoad<uint64_t>(o + FieldAt<Rec>("SOFFSETL"));
  } else if constexpr (L == M::PStk) {
    lslot = top - 8;
  } else if constexpr (R == M::PStk) {
    rslot = top - 8;
  }
  uint8_t* left;
  uint8_t* right;
  if constexpr (L == M::PStk)
    left = VmLoad<uint8_t*>(lslot);
  else
    left = OperandAddr<Rec, L, Role::L>(r, o, top);
  if constexpr (R == M::PStk)
    right = VmLoad<uint8_t*>(rslot);
  else
    right = OperandAddr<Rec, R, Role::R>(r, o, top);
  uint8_t* dest;
  if constexpr (D == M::Stk) {
    if constexpr (L == M::Stk)
      dest = left;
    else if constexpr (L == M::PStk)
      dest = lslot;
    else if constexpr (R == M::Stk)
      dest = right;
    else if constexpr (R == M::PStk)
      dest = rslot;
    else
      dest = top;
  } else {
    dest = OperandAddr<Rec, D, Role::D>(r, o, top);
  }
  if constexpr (std::is_void_v<Runner>)
    VmLoad<TZaroEvalProc>(o + FieldAt<Rec>("PROC"))(dest, left, right);
  else
    RunQuick<Runner>(o + FieldAt<Rec>("PROC"), dest, left, right);
  if constexpr (Rec.Has("STACKINC")) {
    r.sp += static_cast<uint32_t>(VmLoad<int64_t>(o + FieldAt<Rec>("STACKINC")));
  } else {
    constexpr uint32_t pops = 8u * ((L == M::PStk) + (R == M::PStk));
    r.sp -= pops;
  }
  r.code += OCSIZE + Rec.size;
}

template <unsigned W>
struct JumpWord;
template <>
struct JumpWord<8> {
  using T = uint8_t;
};
template <>
struct JumpWord<16> {
  using T = uint16_t;
};
template <>
struct JumpWord<32> {
  using T = uint32_t;
};
template <>
struct JumpWord<64> {
  using T = uint64_t;
};

// ocJmpRIf<W>_<M> / ocJmpRIfNot<W>_<M>: only the W bits count; Stk pops W/8
// bytes and PStk 8 whether the jump is taken or not.
template <const TRecordLayout& Rec, bool IfNot, unsigned W, M Place>
VANTREL_VM_INLINE void JmpRIf(TMachine& m, TVmRegs& r) {
  // Only a place through a pointer may be bad.
  if constexpr (!CannotFault(Place)) Publish(m, r);
  const uint8_t* o = r.code + OCSIZE;
  const uint8_t* at;
  if constexpr (Place == M::Stk) {
    at = r.stk + r.sp - W / 8;
  } else if constexpr (Place == M::PStk) {
    at = VmLoad<const uint8_t*>(r.stk + r.sp - 8);
  } else if constexpr (Place == M::Var) {
    at = r.frame + VmLoad<uint64_t>(o + FieldAt<Rec>("VARSTACKOFFSET"));
  } else if constexpr (Place == M::Ptr) {
    at = VmLoad<const uint8_t*>(o + FieldAt<Rec>("PTR"));
  } else {
    static_assert(Place == M::PVar);
    at = VmLoad<const uint8_t*>(r.frame + VmLoad<uint64_t>(o + FieldAt<Rec>("VARSTACKOFFSET"))) +
         VmLoad<int64_t>(o + FieldAt<Rec>("POINTEROFFSET"));
  }
  bool take = (VmLoad<typename JumpWord<W>::T>(at) != 0) != IfNot;
  r.code += take ? VmLoad<int64_t>(o) : static_cast<int64_t>(OCSIZE + Rec.size);
  if constexpr (Place == M::Stk) r.sp -= W / 8;
  if constexpr (Place == M::PStk) r.sp -= 8;
}

// An evaluation whose result an ocJmpRIf32_Stk / ocJmpRIfNot32_Stk (IfNot)
// takes at once, both made here as the two instructions would make them (a
// stop requested meanwhile is seen after the jump).
template <const TRecordLayout& Rec, M D, M L, M R, typename Runner, bool Raises, bool IfNot>
VANTREL_VM_INLINE void EvalThenJump(TMachine& m, TVmRegs& r) {
  Eval<Rec, D, L, R, Runner, Raises>(m, r);
  JmpRIf<kOperandCodeOffset, IfNot, 32, M::Stk>(m, r);
}

// The cell holding a call's routine address or code position.
template <const TRecordLayout& Rec, M Source>
VANTREL_VM_INLINE const uint8_t* SourceCell(const TVmRegs& r, const uint8_t* o) {
  // Records of the procedure forms name the source VOFFSET/POFFSET/PTR, those
  // of the function forms VOFFSETS/POFFSETS/PTRS.
  constexpr bool s = Rec.Has("VOFFSETS") || Rec.Has("PTRS");
  if constexpr (Source == M::Var) {
    return r.frame + VmLoad<uint64_t>(o + FieldAt<Rec>(s ? "VOFFSETS" : "VOFFSET"));
  } else if constexpr (Source == M::PVar) {
    const uint8_t* p =
        VmLoad<const uint8_t*>(r.frame + VmLoad<uint64_t>(o + FieldAt<Rec>(s ? "VOFFSETS" : "VOFFSET")));
    return p + VmLoad<int64_t>(o + FieldAt<Rec>(s ? "POFFSETS" : "POFFSET"));
  } else {
    static_assert(Source == M::Ptr);
    return VmLoad<const uint8_t*>(o + FieldAt<Rec>(s ? "PTRS" : "PTR"));
  }
}

// ocInvokeImported_<S> (HasResult false) and ocInvokeImported_<S>_<D>.
template <const TRecordLayout& Rec, M Source, bool HasResult, M Dest>
VANTREL_VM_INLINE void Invoke(TMachine& m, TVmRegs& r) {
  Publish(m, r);  // the routine may fault, raise or look at the machine
  const uint8_t* o = r.code + OCSIZE;
  void* routine = VmLoad<void*>(SourceCell<Rec, Source>(r, o));
  if (routine == nullptr) [[unlikely]]
    VmRaiseNilRoutine();
  uint32_t psize = static_cast<uint16_t>(VmLoad<uint64_t>(o + FieldAt<Rec>("PARAMSIZE")));
  uint8_t* params = r.stk + r.sp - psize;
  // The routine reads the block as an array of pointers; the operand stack
  // may hold it at any byte offset (4-byte values lie below it).
  PParamArray args = reinterpret_cast<PParamArray>(params);
  if (reinterpret_cast<uintptr_t>(params) % alignof(void*) != 0) [[unlikely]]
    args = m.AlignedParams(params, psize);
  if constexpr (!HasResult) {
    reinterpret_cast<TZaroImportedProc>(routine)(args);
    r.sp -= psize;
  } else {
    void* res;
    if constexpr (Dest == M::Stk) {
      res = params;
    } else if constexpr (Dest == M::PStk) {
      res = VmLoad<void*>(params);
    } else if constexpr (Dest == M::Var) {
      res = r.frame + VmLoad<uint64_t>(o + FieldAt<Rec>("VOFFSETD"));
    } else if constexpr (Dest == M::PVar) {
      uint8_t* p = VmLoad<uint8_t*>(r.frame + VmLoad<uint64_t>(o + FieldAt<Rec>("VOFFSETD")));
      res = p + VmLoad<int64_t>(o + FieldAt<Rec>(Rec.Has("POFFSETD") ? "POFFSETD" : "POFFSET"));
    } else {
      static_assert(Dest == M::Ptr);
      res = VmLoad<void*>(o + FieldAt<Rec>("PTRD"));
    }
    reinterpret_cast<TZaroImportedFunc>(routine)(args, res);
    r.sp -= psize;
    if constexpr (Dest == M::Stk)
      r.sp += static_cast<uint32_t>(VmLoad<int64_t>(o + FieldAt<Rec>("STACKINC")));
  }
  r.code += OCSIZE + Rec.size;
}

// ocIncCall_<S>: a script call; the target is tested before anything moves
// (a target with an opening in the table is one inside the code).  True
// when the common path made it: the callee's body then starts at a slot of
// the code (see EnterCall).
template <const TRecordLayout& Rec, M Source>
VANTREL_VM_INLINE bool IncCall(TMachine& m, TVmRegs& r) {
  // The target is read through a pointer.  A Ptr cell too: a fault on a bad
  // cell is reported at the call, as the machine's own reads must be.
  if constexpr (Source != M::Var) Publish(m, r);
  const uint8_t* o = r.code + OCSIZE;
  TCodePos target = VmLoad<TCodePos>(SourceCell<Rec, Source>(r, o));
  const TParamSize psize = VmLoad<TParamSize>(o + FieldAt<Rec>("PARAMSIZE"));
  if (m.EnterCall(r, Rec.size, target, static_cast<uint32_t>(psize))) [[likely]]
    return true;
  // Nil and anything outside the code (the end-jump placeholder of a routine
  // whose body was never compiled among them) is no routine to enter.
  if (target == 0 || target >= m.CODELEN) [[unlikely]]
    VmRaiseInvalidJump();
  Publish(m, r);
  m.DoIncCall(Rec.size, target, psize);
  r.code = m.CODE;
  r.sp = m.STACKPOS;
  r.frame = m.FrameAddr();
  return false;
}

}  // namespace vantrel::vm
