// Which of the two engine layouts this translation unit is built for.
// The interpreter (kq2) keeps a source position in every instruction; the
// server (brelvox2) does not.  The build defines VANTREL_INSTRUCTION_POSITIONS
// once per engine library; code reads only the constexpr flag.
#pragma once

#ifndef VANTREL_INSTRUCTION_POSITIONS
#error "VANTREL_INSTRUCTION_POSITIONS must be defined by the build (0 or 1)"
#endif

namespace vantrel {
inline constexpr bool kInstructionPositions = VANTREL_INSTRUCTION_POSITIONS != 0;
// The name of the layout: "kq2" or "brelvox2".
const char* EngineLayoutName();
}  // namespace vantrel
