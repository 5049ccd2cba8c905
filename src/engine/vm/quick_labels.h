// The work of the dispatch loop's fused labels beyond single evaluations:
// a comparison with the conditional jump on its result, a checked element
// address (the shapes of quick_index.h), and the result of a simple native
// made without calling it.  Internal to the loop.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/base/native_args.h"
#include "engine/eval/numeric_compare.h"
#include "engine/eval/numeric_procs.h"
#include "engine/vm/handlers.h"
#include "engine/vm/quick_index.h"
#include "engine/vm/quick_index_skips.h"
#include "rtl/dynarray.h"
#include "rtl/extended.h"
#include "rtl/math_ext.h"
#include "rtl/strings.h"

namespace vantrel {

namespace vm {

// A comparison into a temporary and the ocJmpRIf32_Stk (IfNot false) or
// ocJmpRIfNot32_Stk after it, as EvalThenJump makes them, except that the
// jump takes the comparison's truth itself instead of reading it back when
// the result lies where the jump reads it (as the compiler always places
// it: the last four bytes of the stack after the comparison).
template <const TRecordLayout& Rec, M D, M L, M R, typename Runner, bool Raises, bool IfNot>
VANTREL_VM_INLINE void CompareThenJump(TMachine& m, TVmRegs& r) {
  constexpr auto plain = [](M x) { return x == M::Ptr || x == M::Var || x == M::PVar || x == M::Stk; };
  if constexpr (D == M::Stk && plain(L) && plain(R) && requires(const void* p) { Runner::Evaluate(p, p); }) {
    // As Eval: published for a pointer read or a raise.
    if constexpr (Raises || !CannotFault(L) || !CannotFault(R)) Publish(m, r);
    const uint8_t* const o = r.code + OCSIZE;
    uint8_t* const top = r.stk + r.sp;
    uint8_t* const left = OperandAddr<Rec, L, Role::L>(r, o, top);
    uint8_t* const right = OperandAddr<Rec, R, Role::R>(r, o, top);
    uint8_t* const dest = L == M::Stk ? left : R == M::Stk ? right : top;
    const bool v = Runner::Evaluate(left, right);
    VmStore<EvalBool>(dest, v ? -1 : 0);
    r.sp += static_cast<uint32_t>(VmLoad<int64_t>(o + FieldAt<Rec>("STACKINC")));
    r.code = o + Rec.size;
    r.sp -= 4;
    // A branch, not a select: the truth must not wait for the read back.
    bool truth;
    if (r.stk + r.sp == dest) [[likely]]
      truth = v;
    else
      truth = VmLoad<uint32_t>(r.stk + r.sp) != 0;
    r.code += truth != IfNot ? VmLoad<TCodeOffset>(r.code + OCSIZE) : static_cast<TCodeOffset>(OCSIZE + 8);
  } else {
    EvalThenJump<Rec, D, L, R, Runner, Raises, IfNot>(m, r);
  }
}

// Whether Routine is one of the natives whose result, for a variable that
// holds a block, lies in the 8 bytes before the block: High of a dynamic
// array, the length of a string (its High, strings counting from 1).
static_assert(kDynArrayHighOffset == kStrLengthOffset);
VANTREL_VM_INLINE bool HeaderBound(TZaroImportedFunc Routine) {
  if (Routine == &_ZaroHigh) [[likely]]
    return true;
  // Kept a branch: the compiler would otherwise make all four compares
  // every time.
  asm volatile("");
  return Routine == &_ZaroAStr_GetLen || Routine == &_ZaroUStr_GetLen || Routine == &_ZaroWStr_GetLen;
}

// The variable that an ocInvokeImported_Ptr_Var with operands at O writes
// its result to.  Made in each branch that writes it: a routine left to its
// native does without it.
VANTREL_VM_INLINE uint8_t* CallResult(const TVmRegs& r, const uint8_t* o) {
  return r.frame + VmLoad<uint64_t>(o + FieldAt<TOC_Invoke_Ptr_Var>("VOFFSETD"));
}

// ocInvokeImported_Ptr_Var of 8 bytes of parameters (the decode checked
// them) whose cell holds one of the natives below: the native's result,
// made here, at the native's width; false, with nothing changed but the
// published registers, for any other routine, and for a square root the
// native must make itself (of a negative number or a NaN, which raises).
// The routines are asked for in the order of how often scripts call them:
// Ord of a character, High of a dynamic array, Sqrt (of the math unit), the
// length of an AnsiString, Length of a dynamic array, the length of a wide
// string.  Each costs every other routine a compare: those seldom called
// are left to their natives.
VANTREL_VM_INLINE bool BoundCall(TMachine& m, TVmRegs& r) {
  constexpr const TRecordLayout& kCall = TOC_Invoke_Ptr_Var;
  Publish(m, r);  // the cell and the variable are read through pointers
  const uint8_t* const o = r.code + OCSIZE;
  const auto routine = VmLoad<TZaroImportedFunc>(VmLoad<const uint8_t*>(o + FieldAt<kCall>("PTRS")));
  const auto* cell = VmLoad<const uint8_t*>(r.stk + r.sp - 8);
  if (routine == &_ZaroOrdChar) {
    *CallResult(r, o) = *cell;  // a UInt8 from the character's byte
  } else if (routine == &_ZaroHigh) {
    VmStore<int64_t>(CallResult(r, o), DynArrayHigh(DynArraySlotGet(cell)));
  } else if (routine == &NativeFunc<&MathSqrt>) {
    const Extended x = LoadExtended(cell);
    // Not below zero (+0, -0 and +Inf included): the root raises no flag.
    if (!std::isgreaterequal(x, 0.0L)) [[unlikely]]
      return false;
    // The x87 root, as the native takes it, without the library call that
    // the compiler keeps for a NaN result.
    Extended root = x;
    asm("fsqrt" : "+t"(root));
    StoreExtended(CallResult(r, o), root);
  } else if (routine == &_ZaroAStr_GetLen) {
    VmStore<int64_t>(CallResult(r, o), AStrLength(cell));
  } else if (routine == &_ZaroLength) {
    VmStore<int64_t>(CallResult(r, o), DynArrayLength(DynArraySlotGet(cell)));
  } else if (routine == &_ZaroUStr_GetLen || routine == &_ZaroWStr_GetLen) {
    VmStore<int64_t>(CallResult(r, o), UStrLength(cell));
  } else {
    return false;
  }
  r.sp -= 8;
  r.code = o + kCall.size;
  return true;
}

template <M D, M L, M R>
inline constexpr const TRecordLayout& kEvalRecord = *kOpcodeInfo[EvalOpcode(D, L, R)].record;

// An index of type X at Where, as the comparisons with the Int64 bounds
// take it.
template <EZaroBaseType X>
VANTREL_VM_INLINE int64_t IndexValue(const uint8_t* Where) {
  return static_cast<int64_t>(eval::LoadExtendedInt<X>(Where));
}

// The shape of array mode A, index mode I and index type X (Scaled or
// Bytes) at r.code, which the decode matched: true when it ran, false when
// the plain instructions must run instead (another routine in the call's
// cell, an index outside the array or string), with nothing written but
// the published registers and, for an array through a pointer, the
// address P0 pushes (which P0 then writes again).
//
// An array through a pointer may lie anywhere, T and the stack above the
// top included: its variable is read where the instructions read it, after
// what they wrote before, so that it gives what it gives them.
//
// Each value is read where it is used and each address made where it is
// written: the loop's registers are few, and a value kept from the start
// costs a spill and a reload.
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
  constexpr int kT = kAt1 + OCSIZE + FieldAt<kHigh>("VOFFSETD");
  const uint8_t* const p0 = r.code;
  // The call reads the routine and the array variable: a fault is the
  // call's, with the argument pushed.
  m.CODE = p0 + kAt1;
  m.STACKPOS = r.sp + 8;
  uint8_t* const array = OperandAddr<kAddr, A, Role::L>(r, p0 + OCSIZE, nullptr);
  // P0's push, before the call reads through it.
  if constexpr (A == M::PVar) VmStore<uint64_t>(r.stk + r.sp, reinterpret_cast<uintptr_t>(array));
  const auto routine = VmLoad<TZaroImportedFunc>(VmLoad<const uint8_t*>(p0 + kAt1 + OCSIZE + FieldAt<kHigh>("PTRS")));
  // A nil block (an empty array or string) has no index in range.
  const uint64_t block = VmLoad<uint64_t>(array);
  if (block == 0 || !HeaderBound(routine)) [[unlikely]]
    return false;
  const int64_t high = VmLoad<int64_t>(reinterpret_cast<const uint8_t*>(block) + kDynArrayHighOffset);
  // The index is read once: the label writes nothing it could be read from
  // (the decode keeps T off it) before the instructions would read it again.
  const uint8_t* const p2 = p0 + kAt2;
  const int64_t index = IndexValue<X>(OperandAddr<kBelow, I, Role::L>(r, p2 + OCSIZE, nullptr));
  if (index < VmLoad<int64_t>(VmLoad<const uint8_t*>(p2 + OCSIZE + FieldAt<kBelow>("PTRR"))) || index > high)
      [[unlikely]]
    return false;
  // In range: both conditional jumps are taken, to P6 and to Q.
  VmStore<int64_t>(r.frame + VmLoad<uint64_t>(p0 + kT), high);
  const uint8_t* const q = p0 + kAtQ;
  if constexpr (Scaled) {
    constexpr const TRecordLayout& kMul = kEvalRecord<M::Stk, I, M::Ptr>;
    constexpr const TRecordLayout& kAdd = kEvalRecord<M::Var, A, M::Stk>;
    // The offset stays above the top, where the multiplication pushed it
    // over the call's argument and the comparisons' results.
    const uint64_t offset =
        static_cast<uint64_t>(index) * VmLoad<uint64_t>(VmLoad<const uint8_t*>(q + OCSIZE + FieldAt<kMul>("PTRR")));
    VmStore<uint64_t>(r.stk + r.sp, offset);
    const uint8_t* const q2 = q + OCSIZE + kMul.size;
    const uint64_t base = A == M::PVar ? VmLoad<uint64_t>(array) : block;
    VmStore<uint64_t>(r.frame + VmLoad<uint64_t>(q2 + OCSIZE + FieldAt<kAdd>("VOFFSETD")), base + offset);
    r.code = q2 + OCSIZE + kAdd.size;
  } else {
    constexpr const TRecordLayout& kAdd = kEvalRecord<M::Var, A, I>;
    // Above the top: the call's argument under the comparisons' false.
    if constexpr (A != M::PVar) VmStore<uint64_t>(r.stk + r.sp, reinterpret_cast<uintptr_t>(array));
    VmStore<uint32_t>(r.stk + r.sp, 0);
    const uint64_t base = A == M::PVar ? VmLoad<uint64_t>(array) : block;
    VmStore<uint64_t>(r.frame + VmLoad<uint64_t>(q + OCSIZE + FieldAt<kAdd>("VOFFSETD")),
                      base + static_cast<uint64_t>(index));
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
  constexpr int kBound = OCSIZE + FieldAt<kTest>("PTRR");
  const uint8_t* const p0 = r.code;
  // The index is read once: the decode keeps B off it.
  const int64_t index = IndexValue<X>(OperandAddr<kTest, I, Role::L>(r, p0 + OCSIZE, nullptr));
  if (index < VmLoad<int64_t>(VmLoad<const uint8_t*>(p0 + kBound)) ||
      index > VmLoad<int64_t>(VmLoad<const uint8_t*>(p0 + kAt4 + kBound))) [[unlikely]]
    return false;
  const uint8_t* q = p0 + kAtQ;
  // The array's address, into B or from it.
  uint64_t address = 0;
  if constexpr (B != EStaticArray::Held) {
    constexpr M A = B == EStaticArray::Ptr ? M::Ptr : B == EStaticArray::Var ? M::Var : M::PVar;
    constexpr const TRecordLayout& kAddr = kEvalRecord<M::Var, A, M::Ptr>;
    address = reinterpret_cast<uintptr_t>(OperandAddr<kAddr, A, Role::L>(r, q + OCSIZE, nullptr));
    VmStore<uint64_t>(r.frame + VmLoad<uint64_t>(q + OCSIZE + FieldAt<kAddr>("VOFFSETD")), address);
    q += OCSIZE + kAddr.size;
  }
  if constexpr (Scaled) {
    constexpr const TRecordLayout& kMul = kEvalRecord<M::Stk, I, M::Ptr>;
    constexpr const TRecordLayout& kAdd = kEvalRecord<M::Var, M::Var, M::Stk>;
    const uint64_t offset =
        static_cast<uint64_t>(index) * VmLoad<uint64_t>(VmLoad<const uint8_t*>(q + OCSIZE + FieldAt<kMul>("PTRR")));
    VmStore<uint64_t>(r.stk + r.sp, offset);
    const uint8_t* const q2 = q + OCSIZE + kMul.size;
    if constexpr (B == EStaticArray::Held)
      address = VmLoad<uint64_t>(r.frame + VmLoad<uint64_t>(q2 + OCSIZE + FieldAt<kAdd>("VOFFSETL")));
    VmStore<uint64_t>(r.frame + VmLoad<uint64_t>(q2 + OCSIZE + FieldAt<kAdd>("VOFFSETD")), address + offset);
    r.code = q2 + OCSIZE + kAdd.size;
  } else {
    constexpr const TRecordLayout& kAdd = kEvalRecord<M::Var, M::Var, I>;
    // Above the top: the upper comparison's false.
    VmStore<uint32_t>(r.stk + r.sp, 0);
    if constexpr (B == EStaticArray::Held)
      address = VmLoad<uint64_t>(r.frame + VmLoad<uint64_t>(q + OCSIZE + FieldAt<kAdd>("VOFFSETL")));
    VmStore<uint64_t>(r.frame + VmLoad<uint64_t>(q + OCSIZE + FieldAt<kAdd>("VOFFSETD")),
                      address + static_cast<uint64_t>(index));
    r.code = q + OCSIZE + kAdd.size;
  }
  return true;
}

}  // namespace vm
}  // namespace vantrel
