// Checked element addresses: the instructions a range-checked index into a
// dynamic array or a string compiles to, taken by one label of the dispatch
// table (see quick_table.h) when the index lies within the array.
//
// a[i] with range checks is, from its first instruction (P0):
//   P0  ocEval_StkD_<A>L_PtrR     ZREADDR of the array variable A (pushed)
//   P1  ocInvokeImported_Ptr_Var  T := High(A) (the native "!high"; for a
//                                 string, its length by "!astr_getlen",
//                                 "!ustr_getlen" or "!wstr_getlen"; 8 bytes
//                                 of parameters)
//   P2  ocEval_StkD_<I>L_PtrR     <X>_LT_INT64: i < Low (a constant)
//   P3  ocJmpRIfNot32_Stk         to P6 (the index is not below Low),
//                                 kIndexLowerSkip bytes on
//       ...                       the rest of "i < Low or i > High"
//   P6  ocEval_StkD_<I>L_VarR     <X>_GT_INT64: i > T
//   P7  ocJmpRIfNot32_Stk         to Q, past the call that raises
//                                 (IndexRaiseSkip bytes on)
//       ...                       _RangeCheck(i, Low, T), which raises
//   Q   the element's address into a temporary E, by one of two forms:
//         Scaled: ocEval_StkD_<I>L_PtrR <X>_MUL_INT64 (i * the element
//                 size, pushed), then ocEval_VarD_<A>L_StkR
//                 POINTER_ADD_INT64 (A's block + that, popped)
//         Bytes:  ocEval_VarD_<A>L_<I>R POINTER_ADD_<X> (one-byte elements)
// where the array A is a global (Ptr), a local (Var) or reached through a
// pointer in the frame (PVar: a var or const parameter, a row of an array of
// arrays, a field through a pointer), the index i a local (Var) or a global
// (Ptr) of type X, Int32 or Int64.  The two skips are constants of the
// layout, in quick_index_skips.h.
//
// The label runs the in-range path of all this at once and leaves behind
// what it would leave: T, E, and the operand stack's bytes above its top as
// the last instruction wrote them.  Anything else (another routine in P1's
// cell, an index outside the bounds, a nil array or an empty string) falls
// back to P0's own handler, and the plain instructions raise as they always
// do.  A string's Low is 1; E is then the address of the character after
// the one indexed, and the instructions that use it read one before it.
//
//   X(A, I, X, FORM)
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/base/types.h"
#include "engine/vm/opcodes.h"

#define VANTREL_VM_QUICK_INDEX_FORMS(X, A, I, T) X(A, I, T, Scaled) X(A, I, T, Bytes)
#define VANTREL_VM_QUICK_INDEX_TYPES(X, A, I) \
  VANTREL_VM_QUICK_INDEX_FORMS(X, A, I, INT32) VANTREL_VM_QUICK_INDEX_FORMS(X, A, I, INT64)
#define VANTREL_VM_QUICK_INDEX_OF(X, A) VANTREL_VM_QUICK_INDEX_TYPES(X, A, Var) VANTREL_VM_QUICK_INDEX_TYPES(X, A, Ptr)
#define VANTREL_VM_QUICK_INDEXES(X) \
  VANTREL_VM_QUICK_INDEX_OF(X, Ptr) VANTREL_VM_QUICK_INDEX_OF(X, Var) VANTREL_VM_QUICK_INDEX_OF(X, PVar)

// a[i] of a static array with range checks and a low bound of 0 has the
// bounds as constants (S0 is its first instruction):
//   S0  ocEval_StkD_<I>L_PtrR     <X>_LT_INT64: i < Low
//   S1  ocJmpRIfNot32_Stk         to S4, kIndexLowerSkip bytes on
//       ...                       the rest of "i < Low or i > High"
//   S4  ocEval_StkD_<I>L_PtrR     <X>_GT_INT64: i > High
//   S5  ocJmpRIfNot32_Stk         to Q, IndexRaiseSkip bytes on
//       ...                       _RangeCheck(i, Low, High), which raises
//   Q   the array's address into a local B: for an array variable of mode
//       A (a global Ptr, a local Var, a field or parameter through a
//       pointer PVar) ocEval_VarD_<A>L_PtrR ZREADDR; for an array whose
//       address a local already holds (Held: a var parameter, a record
//       through a pointer) nothing, B is that local
//   then the element's address E, as above: Scaled (the product of i and
//   the element size pushed, then POINTER_ADD_INT64 of B's value and that,
//   popped) or Bytes (POINTER_ADD_<X> of B's value and i).
// The label runs the in-range path at once, leaving B, E and the stack's
// bytes above the top as the instructions leave them; an index outside the
// bounds runs S0's own handler.
//
//   X(A, I, X, FORM)
#define VANTREL_VM_QUICK_STATIC_INDEXES(X)                                                      \
  VANTREL_VM_QUICK_INDEX_OF(X, Held) VANTREL_VM_QUICK_INDEX_OF(X, Ptr) VANTREL_VM_QUICK_INDEX_OF(X, Var) \
  VANTREL_VM_QUICK_INDEX_OF(X, PVar)

namespace vantrel {

#define VANTREL_VM_QUICK_INDEX_ONE(A, I, T, F) +1
inline constexpr uint32_t kQuickIndexCount = 0 VANTREL_VM_QUICK_INDEXES(VANTREL_VM_QUICK_INDEX_ONE);
inline constexpr uint32_t kQuickStaticIndexCount = 0 VANTREL_VM_QUICK_STATIC_INDEXES(VANTREL_VM_QUICK_INDEX_ONE);
#undef VANTREL_VM_QUICK_INDEX_ONE

// Where a static array's shape finds the array: B holds its address already
// (Held), or an ZREADDR of a variable of the mode puts it there.
enum class EStaticArray { Held, Ptr, Var, PVar };

// The opcode of ocEval_<D>D_<L>L_<R>R.
constexpr opCode EvalOpcode(EOperandMode D, EOperandMode L, EOperandMode R) {
  return static_cast<opCode>(85 + 25 * EvalModeIndex(D) + 5 * EvalModeIndex(L) + EvalModeIndex(R));
}
static_assert(EvalOpcode(EOperandMode::Var, EOperandMode::PVar, EOperandMode::Stk) == ocEval_VarD_PVarL_StkR);

// The natives the labels tell apart by address: High and Length of a
// dynamic array, the lengths of the string kinds, Ord of a character.  They
// belong to the compiler's library, above the machine's: the references are
// weak, and a machine linked without them never takes a shape.
[[gnu::weak]] void _ZaroHigh(PParamArray Params, void* Result);
[[gnu::weak]] void _ZaroLength(PParamArray Params, void* Result);
[[gnu::weak]] void _ZaroAStr_GetLen(PParamArray Params, void* Result);
[[gnu::weak]] void _ZaroWStr_GetLen(PParamArray Params, void* Result);
[[gnu::weak]] void _ZaroUStr_GetLen(PParamArray Params, void* Result);
[[gnu::weak]] void _ZaroOrdChar(PParamArray Params, void* Result);

// Whether those natives are linked with the machine: without them no label
// stands for them.
bool QuickBoundsLinked();

// The index (0 .. kQuickIndexCount - 1) of the shape that starts at Code +
// Pos (Len bytes of code), or -1 for none.  Reads the code's own bytes only.
int32_t QuickIndexAt(const uint8_t* Code, std::size_t Len, std::size_t Pos);

// The same for the shapes of static arrays (0 .. kQuickStaticIndexCount - 1).
int32_t QuickStaticIndexAt(const uint8_t* Code, std::size_t Len, std::size_t Pos);

}  // namespace vantrel
