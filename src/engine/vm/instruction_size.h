// The instruction header's size and the instruction lengths of the layout a
// file is built for, as compile-time constants: the machine's dispatch loop,
// handlers and quick labels step over instructions by these.  Including this
// header makes a file one compiled per layout (engine/base/build_layout.h);
// code compiled once asks InstructionHeaderSize / EngineInstructionLength
// (opcodes.h), which the machine's library defines from these constants.
#pragma once

#include <cstdint>

#include "engine/base/build_layout.h"
#include "engine/vm/opcodes.h"

namespace vantrel {

// The opcode and, in kq2, the TDocPos of the instruction's source.
inline constexpr uint32_t OCSIZE = kInstructionPositions ? kPositionedHeaderSize : 4;

// Instruction length of an opcode in this build's layout.
constexpr uint32_t InstructionLength(const TOpcodeInfo& Info) { return OCSIZE + Info.RecordSize(); }
constexpr uint32_t InstructionLength(opCode op) { return InstructionLength(kOpcodeInfo[op]); }

static_assert(InstructionLength(ocEval_PVarD_PVarL_PVarR) == OCSIZE + 56);
static_assert(InstructionLength(ocJmpRIfNot64_PVar) == OCSIZE + 24);

}  // namespace vantrel
