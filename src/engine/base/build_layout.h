// Which of the two engine layouts this translation unit is built for.
// The interpreter (kq2) keeps a source position in every instruction; the
// server (brelvox2) does not.  The build defines VANTREL_INSTRUCTION_POSITIONS
// for the engine libraries built per layout; code reads only the constexpr
// flag.  Every file that includes this header, directly or through others,
// is compiled once per layout; the rest of the engine once
// (src/CMakeLists.txt).  So only the machine's code that needs the layout
// as a constant includes it: the dispatch loop, handlers and quick labels
// (through engine/vm/instruction_size.h), the emitter's instruction head.
// Code built once asks the layout at run time (engine/base/engine_layout.h,
// InstructionHeaderSize in engine/vm/opcodes.h).
#pragma once

#ifndef VANTREL_INSTRUCTION_POSITIONS
#error "VANTREL_INSTRUCTION_POSITIONS must be defined by the build (0 or 1): a file that reads the engine layout is built per layout (run cmake again after adding such an include)"
#endif

namespace vantrel {
inline constexpr bool kInstructionPositions = VANTREL_INSTRUCTION_POSITIONS != 0;
}  // namespace vantrel
