/*
 * Lets callers ask at run time which instruction layout kInstructionPositions fixed at compile
 * time.
 */
#include "engine/base/build_layout.h"
#include "engine/base/engine_layout.h"

namespace vantrel {
const char* EngineLayoutName() { return kInstructionPositions ? "kq2" : "brelvox2"; }
bool EngineKeepsPositions() { return kInstructionPositions; }
}  // namespace vantrel
