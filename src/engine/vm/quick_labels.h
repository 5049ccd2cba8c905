// The work of the dispatch loop's fused labels beyond single evaluations:
// a comparison with the conditional jump on its result, and a checked
// element address (the shapes of quick_index.h).  Internal to the loop.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/eval/numeric_compare.h"
#include "engine/eval/numeric_procs.h"
#include "engine/vm/handlers.h"
#include "engine/vm/quick_index.h"
#include "rtl/dynarray.h"
#include "rtl/strings.h"

namespace vantrel {

namespace vm {

// A comparison into a temporary and the ocJmpRIf32_Stk (IfNot false) or
// ocJmpRIfNot32_Stk after it, as EvalThenJump makes them, except that the
// jump takes the comparison's truth itself instead of reading it back when
// the result lies where the jump reads it (as the compiler always places
// it: the last four bytes of the stack after the comparison).
template <const TRecordLayout& Rec, M D, M L, M R, typename Runner, bool Raises, bool IfNot>
VANTREL_VM_INLINE bool CompareThenJump(TMachine& m, TVmRegs& r, const std::atomic<TInitBool>& Run) {
  constexpr auto plain = [](M x) { return x == M::Ptr || x == M::Var || x == M::PVar || x == M::Stk; };
  if constexpr (D == M::Stk && plain(L) && plain(R) && requires(const void* p) { Runner::Evaluate(p, p); }) {
    // As Eval: published for a pointer read or a raise.
    constexpr auto own = [](M x) { return x == M::Var || x == M::Stk; };
    if constexpr (Raises || !own(L) || !own(R)) Publish(m, r);
    const uint8_t* const o = r.code + OCSIZE;
    uint8_t* const top = r.stk + r.sp;
    uint8_t* const left = OperandAddr<Rec, L, Role::L>(r, o, top);
    uint8_t* const right = OperandAddr<Rec, R, Role::R>(r, o, top);
    uint8_t* const dest = L == M::Stk ? left : R == M::Stk ? right : top;
    const bool v = Runner::Evaluate(left, right);
    VmStore<EvalBool>(dest, v ? -1 : 0);
    r.sp += static_cast<uint32_t>(VmLoad<int64_t>(o + FieldAt<Rec>("STACKINC")));
    r.code = o + Rec.size;
    if (!GoOn(Run)) [[unlikely]]
      return false;
    r.sp -= 4;
    // A branch, not a select: the truth must not wait for the read back.
    bool truth;
    if (r.stk + r.sp == dest) [[likely]]
      truth = v;
    else
      truth = VmLoad<uint32_t>(r.stk + r.sp) != 0;
    r.code += truth != IfNot ? VmLoad<TCodeOffset>(r.code + OCSIZE) : static_cast<TCodeOffset>(OCSIZE + 8);
    return true;
  } else {
    return EvalThenJump<Rec, D, L, R, Runner, Raises, IfNot>(m, r, Run);
  }
}

// The upper bound that the call of a checked index returns, read from the
// variable at Cell as the call would read it, when Routine is one of the
// natives the label knows: High of a dynamic array, the length of a string
// (1-based).  False for any other routine.
VANTREL_VM_INLINE bool KnownBound(TZaroImportedFunc Routine, const uint8_t* Cell, int64_t& Bound) {
  if (Routine == &_ZaroHigh) [[likely]] {
    Bound = DynArrayHigh(DynArraySlotGet(Cell));
    return true;
  }
  if (Routine == &_ZaroAStr_GetLen) {
    Bound = AStrLength(Cell);
    return true;
  }
  if (Routine == &_ZaroUStr_GetLen || Routine == &_ZaroWStr_GetLen) {
    Bound = UStrLength(Cell);
    return true;
  }
  return false;
}

// ocInvokeImported_Ptr_Var of 8 bytes of parameters (the decode checked
// them) whose cell holds High or Length of a dynamic array or the length
// of a string: the native's result, made here; false, with nothing changed
// but the published registers, for any other routine.
VANTREL_VM_INLINE bool BoundCall(TMachine& m, TVmRegs& r) {
  constexpr const TRecordLayout& kCall = TOC_Invoke_Ptr_Var;
  Publish(m, r);  // the cell and the variable are read through pointers
  const uint8_t* const o = r.code + OCSIZE;
  const auto routine = VmLoad<TZaroImportedFunc>(VmLoad<const uint8_t*>(o + FieldAt<kCall>("PTRS")));
  const auto* cell = VmLoad<const uint8_t*>(r.stk + r.sp - 8);
  int64_t v;
  if (routine == &_ZaroLength)
    v = DynArrayLength(DynArraySlotGet(cell));
  else if (!KnownBound(routine, cell, v)) [[unlikely]]
    return false;
  VmStore<int64_t>(r.frame + VmLoad<uint64_t>(o + FieldAt<kCall>("VOFFSETD")), v);
  r.sp -= 8;
  r.code = o + kCall.size;
  return true;
}

template <M D, M L, M R>
inline constexpr const TRecordLayout& kEvalRecord = *kOpcodeInfo[EvalOpcode(D, L, R)].record;

// The shape of array mode A, index mode I and index type X (Scaled or
// Bytes) at r.code, which the decode matched: true when it ran, false, with
// nothing written but the published registers, when the plain instructions
// must run instead (another routine in the call's cell, an index outside
// the array or string).
template <M A, M I, EZaroBaseType X, bool Scaled>
VANTREL_VM_INLINE bool ElementAddress(TMachine& m, TVmRegs& r) {
  constexpr const TRecordLayout& kAddr = kEvalRecord<M::Stk, A, M::Ptr>;
  constexpr const TRecordLayout& kHigh = TOC_Invoke_Ptr_Var;
  constexpr const TRecordLayout& kBelow = kEvalRecord<M::Stk, I, M::Ptr>;
  constexpr const TRecordLayout& kAbove = kEvalRecord<M::Stk, I, M::Var>;
  // Every instruction at its place in the layout the decode matched.
  constexpr uint32_t kAt1 = OCSIZE + kAddr.size, kAt2 = kAt1 + OCSIZE + kHigh.size;
  constexpr uint32_t kAt6 = kAt2 + OCSIZE + kBelow.size + kIndexLowerSkip;
  constexpr uint32_t kAtQ = kAt6 + OCSIZE + kAbove.size + IndexRaiseSkip(X == ltInt64);
  const uint8_t* const p0 = r.code;
  const uint8_t* const p1 = p0 + kAt1;
  const uint8_t* const p2 = p0 + kAt2;
  const uint8_t* const q = p0 + kAtQ;
  // The call reads the routine and the array variable: a fault is the
  // call's, with the argument pushed.
  m.CODE = p1;
  m.STACKPOS = r.sp + 8;
  const auto* routine = VmLoad<const uint8_t*>(p1 + OCSIZE + FieldAt<kHigh>("PTRS"));
  uint8_t* const top = r.stk + r.sp;
  uint8_t* const array = OperandAddr<kAddr, A, Role::L>(r, p0 + OCSIZE, top);
  if constexpr (A == M::PVar) {
    // The instructions read the array variable again after T and the stack
    // above the top are written: a pointer to either is theirs to follow.
    uint8_t* const t = r.frame + VmLoad<uint64_t>(p1 + OCSIZE + FieldAt<kHigh>("VOFFSETD"));
    if ((array < t + 8 && t < array + 8) || (array < top + 8 && top < array + 8)) [[unlikely]]
      return false;
  }
  int64_t high;
  if (!KnownBound(VmLoad<TZaroImportedFunc>(routine), array, high)) [[unlikely]]
    return false;
  const uint64_t block = VmLoad<uint64_t>(array);
  // The index is read once: the label writes nothing it could be read from
  // (the decode keeps T off it) before the instructions would read it again.
  uint8_t index[8];
  std::memcpy(index, OperandAddr<kBelow, I, Role::L>(r, p2 + OCSIZE, top), X == ltInt64 ? 8 : 4);
  const auto* low = VmLoad<const uint8_t*>(p2 + OCSIZE + FieldAt<kBelow>("PTRR"));
  if (eval::NumericCompare<eval::kOp_LT, X, ltInt64>::Evaluate(index, low) ||
      eval::NumericCompare<eval::kOp_GT, X, ltInt64>::Evaluate(index, &high)) [[unlikely]]
    return false;
  // In range: both conditional jumps are taken, to P6 and to Q.
  VmStore<int64_t>(r.frame + VmLoad<uint64_t>(p1 + OCSIZE + FieldAt<kHigh>("VOFFSETD")), high);
  if constexpr (Scaled) {
    constexpr const TRecordLayout& kMul = kEvalRecord<M::Stk, I, M::Ptr>;
    constexpr const TRecordLayout& kAdd = kEvalRecord<M::Var, A, M::Stk>;
    // The offset stays above the top, where the multiplication pushed it
    // over the call's argument and the comparisons' results.
    uint8_t offset[8];
    eval::Arith<eval::kOp_MUL, X, ltInt64>::Run(offset, index,
                                                 VmLoad<const uint8_t*>(q + OCSIZE + FieldAt<kMul>("PTRR")));
    std::memcpy(top, offset, 8);
    const uint8_t* const q2 = q + OCSIZE + kMul.size;
    VmStore<uint64_t>(r.frame + VmLoad<uint64_t>(q2 + OCSIZE + FieldAt<kAdd>("VOFFSETD")),
                      block + VmLoad<uint64_t>(offset));
    r.code = q2 + OCSIZE + kAdd.size;
  } else {
    constexpr const TRecordLayout& kAdd = kEvalRecord<M::Var, A, I>;
    // Above the top: the call's argument under the comparisons' false.
    VmStore<uint64_t>(top, reinterpret_cast<uintptr_t>(array) & ~uint64_t{0xFFFFFFFF});
    VmStore<uint64_t>(r.frame + VmLoad<uint64_t>(q + OCSIZE + FieldAt<kAdd>("VOFFSETD")),
                      block + eval::LoadExtendedInt<X>(index));
    r.code = q + OCSIZE + kAdd.size;
  }
  return true;
}

// The static array shape of base B, index mode I and index type X (Scaled
// or Bytes) at r.code, which the decode matched: true when it ran, false,
// with nothing written, when the index lies outside the bounds.  Nothing it
// reads or writes lies outside the frame, the stack and the code's own
// constants, so nothing is published.
template <EStaticArray B, M I, EZaroBaseType X, bool Scaled>
VANTREL_VM_INLINE bool StaticElementAddress(TVmRegs& r) {
  constexpr const TRecordLayout& kTest = kEvalRecord<M::Stk, I, M::Ptr>;
  constexpr uint32_t kAt4 = OCSIZE + kTest.size + kIndexLowerSkip;
  constexpr uint32_t kAtQ = kAt4 + OCSIZE + kTest.size + IndexRaiseSkip(X == ltInt64);
  const uint8_t* const p0 = r.code;
  const uint8_t* const p4 = p0 + kAt4;
  uint8_t* const top = r.stk + r.sp;
  // The index is read once: the decode keeps B off it.
  uint8_t index[8];
  std::memcpy(index, OperandAddr<kTest, I, Role::L>(r, p0 + OCSIZE, top), X == ltInt64 ? 8 : 4);
  if (eval::NumericCompare<eval::kOp_LT, X, ltInt64>::Evaluate(index, VmLoad<const uint8_t*>(p0 + OCSIZE + FieldAt<kTest>("PTRR"))) ||
      eval::NumericCompare<eval::kOp_GT, X, ltInt64>::Evaluate(index, VmLoad<const uint8_t*>(p4 + OCSIZE + FieldAt<kTest>("PTRR")))) [[unlikely]]
    return false;
  const uint8_t* q = p0 + kAtQ;
  // The array's address, into B or from it.
  uint64_t address = 0;
  if constexpr (B != EStaticArray::Held) {
    constexpr M A = B == EStaticArray::Ptr ? M::Ptr : B == EStaticArray::Var ? M::Var : M::PVar;
    constexpr const TRecordLayout& kAddr = kEvalRecord<M::Var, A, M::Ptr>;
    address = reinterpret_cast<uintptr_t>(OperandAddr<kAddr, A, Role::L>(r, q + OCSIZE, top));
    VmStore<uint64_t>(r.frame + VmLoad<uint64_t>(q + OCSIZE + FieldAt<kAddr>("VOFFSETD")), address);
    q += OCSIZE + kAddr.size;
  }
  if constexpr (Scaled) {
    constexpr const TRecordLayout& kMul = kEvalRecord<M::Stk, I, M::Ptr>;
    constexpr const TRecordLayout& kAdd = kEvalRecord<M::Var, M::Var, M::Stk>;
    uint8_t offset[8];
    eval::Arith<eval::kOp_MUL, X, ltInt64>::Run(offset, index,
                                                 VmLoad<const uint8_t*>(q + OCSIZE + FieldAt<kMul>("PTRR")));
    std::memcpy(top, offset, 8);
    const uint8_t* const q2 = q + OCSIZE + kMul.size;
    if constexpr (B == EStaticArray::Held)
      address = VmLoad<uint64_t>(r.frame + VmLoad<uint64_t>(q2 + OCSIZE + FieldAt<kAdd>("VOFFSETL")));
    VmStore<uint64_t>(r.frame + VmLoad<uint64_t>(q2 + OCSIZE + FieldAt<kAdd>("VOFFSETD")),
                      address + VmLoad<uint64_t>(offset));
    r.code = q2 + OCSIZE + kAdd.size;
  } else {
    constexpr const TRecordLayout& kAdd = kEvalRecord<M::Var, M::Var, I>;
    // Above the top: the upper comparison's false.
    VmStore<uint32_t>(top, 0);
    if constexpr (B == EStaticArray::Held)
      address = VmLoad<uint64_t>(r.frame + VmLoad<uint64_t>(q + OCSIZE + FieldAt<kAdd>("VOFFSETL")));
    VmStore<uint64_t>(r.frame + VmLoad<uint64_t>(q + OCSIZE + FieldAt<kAdd>("VOFFSETD")),
                      address + eval::LoadExtendedInt<X>(index));
    r.code = q + OCSIZE + kAdd.size;
  }
  return true;
}

}  // namespace vm
}  // namespace vantrel
