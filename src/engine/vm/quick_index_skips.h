// The jump distances of the index shapes (quick_index.h) in the layout a
// file is built for, as constants: the quick labels step over them and the
// shapes' finder checks them.  Including this header makes a file one built
// per layout (engine/base/build_layout.h); quick_index.h itself reads
// nothing of the layout.
#pragma once

#include <cstdint>

#include "engine/vm/instruction_size.h"
#include "engine/vm/opcodes.h"

namespace vantrel {

// The distances of the shape's two conditional jumps as the compiler lays
// the test out (the label takes them as given): P3 jumps over the True
// pushed for an index below Low and the jump past the upper test; P7 over
// the call that raises and its three arguments' addresses (an Int32 index
// is widened into a temporary first).
inline constexpr uint32_t kIndexLowerSkip =
    InstructionLength(ocJmpRIfNot32_Stk) + InstructionLength(ocEval_StkD_PtrL_PtrR) + InstructionLength(ocJmpR);
constexpr uint32_t IndexRaiseSkip(bool Wide) {
  return InstructionLength(ocJmpRIfNot32_Stk) + (Wide ? 0 : InstructionLength(ocEval_VarD_VarL_PtrR)) +
         3 * InstructionLength(ocEval_StkD_VarL_PtrR) + InstructionLength(ocInvokeImported_Ptr);
}
static_assert(InstructionLength(ocEval_VarD_VarL_PtrR) == InstructionLength(ocEval_VarD_PtrL_PtrR) &&
              InstructionLength(ocEval_StkD_VarL_PtrR) == InstructionLength(ocEval_StkD_PtrL_PtrR));

}  // namespace vantrel
