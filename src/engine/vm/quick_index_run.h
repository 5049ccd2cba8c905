// The label of a checked element address (the shapes of quick_index.h): the
// in-range path of the range check and the address, at once.  Internal to
// the dispatch loop.
#pragma once

#include <cstdint>

#include "engine/eval/numeric_compare.h"
#include "engine/eval/numeric_procs.h"
#include "engine/vm/handlers.h"
#include "engine/vm/quick_index.h"
#include "rtl/dynarray.h"

namespace vantrel {

// The native behind High of a dynamic array (weak: see quick_index.cpp).
[[gnu::weak]] void _ZaroHigh(PParamArray Params, void* Result);

namespace vm {

template <M D, M L, M R>
inline constexpr const TRecordLayout& kEvalRecord = *kOpcodeInfo[EvalOpcode(D, L, R)].record;

// The shape of array mode A, index mode I and index type X (Scaled or
// Bytes) at r.code, which the decode matched: true when it ran, false, with
// nothing written but the published registers, when the plain instructions
// must run instead (another routine in the call's cell, an index outside
// the array).
template <M A, M I, EZaroBaseType X, bool Scaled>
VANTREL_VM_INLINE bool ElementAddress(TZaroMachine& m, TVmRegs& r) {
  constexpr const TRecordLayout& kAddr = kEvalRecord<M::Stk, A, M::Ptr>;
  constexpr const TRecordLayout& kHigh = TOC_Invoke_Ptr_Var;
  constexpr const TRecordLayout& kBelow = kEvalRecord<M::Stk, I, M::Ptr>;
  constexpr const TRecordLayout& kAbove = kEvalRecord<M::Stk, I, M::Var>;
  const uint8_t* const p0 = r.code;
  const uint8_t* const p1 = p0 + OCSIZE + kAddr.size;
  const uint8_t* const p2 = p1 + OCSIZE + kHigh.size;
  const uint8_t* const p3 = p2 + OCSIZE + kBelow.size;
  // The call reads the routine and the array variable: a fault is the
  // call's, with the argument pushed.
  m.CODE = p1;
  m.STACKPOS = r.sp + 8;
  const auto* routine = VmLoad<const uint8_t*>(p1 + OCSIZE + FieldAt<kHigh>("PTRS"));
  if (VmLoad<TZaroImportedFunc>(routine) != &_ZaroHigh) [[unlikely]]
    return false;
  uint8_t* const top = r.stk + r.sp;
  uint8_t* const array = OperandAddr<kAddr, A, Role::L>(r, p0 + OCSIZE, top);
  const int64_t high = DynArrayHigh(DynArraySlotGet(array));
  const uint8_t* const index = OperandAddr<kBelow, I, Role::L>(r, p2 + OCSIZE, top);
  const auto* low = VmLoad<const uint8_t*>(p2 + OCSIZE + FieldAt<kBelow>("PTRR"));
  if (eval::NumericCompare<eval::kOp_LT, X, ltInt64>::Evaluate(index, low) ||
      eval::NumericCompare<eval::kOp_GT, X, ltInt64>::Evaluate(index, &high)) [[unlikely]]
    return false;
  // In range: both conditional jumps are taken.
  const uint8_t* const p6 = p3 + VmLoad<TCodeOffset>(p3 + OCSIZE);
  const uint8_t* const p7 = p6 + OCSIZE + kAbove.size;
  const uint8_t* const q = p7 + VmLoad<TCodeOffset>(p7 + OCSIZE);
  VmStore<int64_t>(r.frame + VmLoad<uint64_t>(p1 + OCSIZE + FieldAt<kHigh>("VOFFSETD")), high);
  // Above the stack's top: the call's argument under the comparisons' false.
  VmStore<const void*>(top, array);
  VmStore<EvalBool>(top, 0);
  if constexpr (Scaled) {
    constexpr const TRecordLayout& kMul = kEvalRecord<M::Stk, I, M::Ptr>;
    constexpr const TRecordLayout& kAdd = kEvalRecord<M::Var, A, M::Stk>;
    // The offset stays above the top, where the multiplication pushed it.
    eval::Arith<eval::kOp_MUL, X, ltInt64>::Run(top, index, VmLoad<const uint8_t*>(q + OCSIZE + FieldAt<kMul>("PTRR")));
    const uint8_t* const q2 = q + OCSIZE + kMul.size;
    VmStore<uint64_t>(r.frame + VmLoad<uint64_t>(q2 + OCSIZE + FieldAt<kAdd>("VOFFSETD")),
                      VmLoad<uint64_t>(array) + VmLoad<uint64_t>(top));
    r.code = q2 + OCSIZE + kAdd.size;
  } else {
    constexpr const TRecordLayout& kAdd = kEvalRecord<M::Var, A, I>;
    VmStore<uint64_t>(r.frame + VmLoad<uint64_t>(q + OCSIZE + FieldAt<kAdd>("VOFFSETD")),
                      VmLoad<uint64_t>(array) + eval::LoadExtendedInt<X>(index));
    r.code = q + OCSIZE + kAdd.size;
  }
  return true;
}

}  // namespace vm
}  // namespace vantrel
