// The dispatch table of a code buffer: for every 4-byte slot of the code
// (every instruction starts at a multiple of 4), and for the position just
// past its last whole slot, the label the loop jumps to when an instruction
// starts there.  Filled by one linear decode of the code along the
// instruction lengths; the code itself is never written.
//
//   kQuickGeneric      not an instruction start of the decode (the middle of
//                      one, past an unknown opcode or the end): the loop
//                      reads the opcode from the code, checks it and
//                      dispatches as if there were no table
//   QuickOpcode(op)    the opcode's own handler
//   QuickEval(i)       the i-th evaluation of quick_evals.h, inline
//   QuickCompareJump(i, IfNot)
//                      the i-th evaluation, a comparison, followed at once by
//                      an ocJmpRIfNot32_Stk (IfNot) or ocJmpRIf32_Stk on its
//                      result: both instructions in one label (the run flag
//                      is still read between them).  Like every fused label
//                      that jumps, only for a jump whose target is a slot
//                      (the label dispatches there without a test).  An
//                      integer "<>" whose "=" of the same operand types and
//                      modes is a comparison of the list, with its jump,
//                      takes the "=" label with the jump's sense reversed
//                      when its truth lies where the jump reads it
//   QuickStep(k)       the k-th step of quick_evals.h: an evaluation with
//                      the one that follows it whole
//   QuickStepJump(k)   the same followed by an ocJmpR (a loop's step and its
//                      jump back)
//   QuickEvalTest(k, IfNot), QuickStepTest(k, IfNot)
//                      the k-th test of quick_evals.h: an evaluation, or a
//                      step, with the comparison and the conditional jump
//                      that follow it whole
//   QuickIndex(k)      the k-th shape of quick_index.h: a range-checked
//                      element address, the in-range path in one label
//   QuickStaticIndex(k)
//                      the k-th static array shape of quick_index.h
//   kQuickBound        an ocInvokeImported_Ptr_Var of 8 bytes of parameters:
//                      High or Length of a dynamic array, the length of a
//                      string, Ord of a character or Sqrt, made inline when
//                      the call's cell holds that native (any other routine
//                      is called)
//   QuickJump(op)      a relative jump (ocJmpR, ocJmpRIf..., ocJmpRIfNot...)
//                      whose target is a slot: the opcode's handler, then
//                      the dispatch without a test
//   QuickJumpTest(IfNot)
//                      an ocJmpR whose target is a slot holding a whole
//                      ocJmpRIfNot32_Stk (IfNot) or ocJmpRIf32_Stk whose own
//                      target is a slot: both jumps in one label, as the
//                      two instructions would make them (where the parts
//                      of a short-circuit "and" or "or" meet before the
//                      test of the whole)
//
// An entry names what the bytes at its slot are (the opcode, and for an
// evaluation its PROC), never what the decode thought it was reading: a jump
// into the middle of an instruction that happens to land on a slot the
// decode took for an instruction start finds those bytes there all the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/vm/opcodes.h"
#include "engine/vm/quick_evals.h"
#include "engine/vm/quick_index.h"

namespace vantrel {

using TQuickEntry = uint16_t;
inline constexpr TQuickEntry kQuickGeneric = 0;
constexpr TQuickEntry QuickOpcode(uint32_t Op) { return static_cast<TQuickEntry>(1 + Op); }
constexpr TQuickEntry QuickEval(uint32_t I) { return static_cast<TQuickEntry>(1 + kOpcodeCount + I); }
constexpr TQuickEntry QuickCompareJump(uint32_t I, bool IfNot) {
  return static_cast<TQuickEntry>(1 + kOpcodeCount + kQuickEvalCount + 2 * I + (IfNot ? 0 : 1));
}
constexpr TQuickEntry QuickStep(uint32_t K) {
  return static_cast<TQuickEntry>(1 + kOpcodeCount + kQuickEvalCount + 2 * kQuickCompareCount + K);
}
constexpr TQuickEntry QuickStepJump(uint32_t K) { return static_cast<TQuickEntry>(QuickStep(kQuickStepCount) + K); }
constexpr TQuickEntry QuickEvalTest(uint32_t K, bool IfNot) {
  return static_cast<TQuickEntry>(QuickStepJump(kQuickStepCount) + 2 * K + (IfNot ? 0 : 1));
}
constexpr TQuickEntry QuickStepTest(uint32_t K, bool IfNot) {
  return static_cast<TQuickEntry>(QuickEvalTest(kQuickEvalTestCount, true) + 2 * K + (IfNot ? 0 : 1));
}
constexpr TQuickEntry QuickIndex(uint32_t K) {
  return static_cast<TQuickEntry>(QuickStepTest(kQuickStepTestCount, true) + K);
}
constexpr TQuickEntry QuickStaticIndex(uint32_t K) { return static_cast<TQuickEntry>(QuickIndex(kQuickIndexCount) + K); }
inline constexpr TQuickEntry kQuickBound = QuickStaticIndex(kQuickStaticIndexCount);
// The relative jumps: ocJmpR and the conditional ones after it.
constexpr bool RelativeJump(uint32_t Op) { return Op >= ocJmpR && Op <= ocJmpRIfNot64_PVar; }
constexpr TQuickEntry QuickJump(uint32_t Op) { return static_cast<TQuickEntry>(kQuickBound + 1 + (Op - ocJmpR)); }
constexpr TQuickEntry QuickJumpTest(bool IfNot) {
  return static_cast<TQuickEntry>(QuickJump(ocJmpRIfNot64_PVar) + 1 + (IfNot ? 0 : 1));
}
inline constexpr uint32_t kQuickEntryCount = QuickJumpTest(false) + 1;

class TVmQuickTable {
 public:
  // Dispatches the loop makes by opcode before the table is built: code
  // that runs about as many instructions as it holds never pays for the
  // decode (a long straight-line script, a one-line program).
  static std::size_t BuildAfter(std::size_t CodeLen) { return 1024 + CodeLen / 8; }

  explicit TVmQuickTable(std::size_t CodeLen) : due_(static_cast<int64_t>(BuildAfter(CodeLen))) {}

  // The slots' targets, one per slot (nullptr and 0 until built).
  const void* const* Targets() const { return targets_.get(); }
  std::size_t Slots() const { return slots_; }

  // Counts one dispatch by opcode; true when the table is due to be built.
  bool Due() { return --due_ == 0; }
  // Fills the table from Code (Len bytes), once: each slot gets the
  // address Targets[entry] of its entry's label.
  void Build(const uint8_t* Code, std::size_t Len, const void* const* Targets);

 private:
  std::unique_ptr<const void*[]> targets_;
  std::size_t slots_ = 0;
  int64_t due_;
};

// The entry of the instruction at Code + Pos (Len bytes of code), as the
// decode gives it to an instruction start.
TQuickEntry QuickEntryAt(const uint8_t* Code, std::size_t Len, std::size_t Pos);

}  // namespace vantrel
