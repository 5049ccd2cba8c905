// The engine layout of the running program, for code compiled once for both
// layouts: such code reads nothing of build_layout.h and asks these at run
// time.  The machine's library, built per layout, defines them
// (engine/vm/layout_name.cpp).
#pragma once

namespace vantrel {
// The name of the layout: "kq2" or "brelvox2".
const char* EngineLayoutName();
// Whether every instruction keeps its source position (kq2).
bool EngineKeepsPositions();
}  // namespace vantrel
