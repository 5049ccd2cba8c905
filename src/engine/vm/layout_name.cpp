#include "engine/base/build_layout.h"

namespace vantrel {
const char* EngineLayoutName() { return kInstructionPositions ? "kq2" : "brelvox2"; }
}  // namespace vantrel
