/*
 * Runs the engine's start-up steps in a fixed order under one process-wide flag.
 */
#include "engine/compiler/engine_init.h"

#include <mutex>

#include "engine/compiler/compiler.h"
#include "engine/compiler/parser_wiring.h"
#include "engine/eval/eval_grid.h"
#include "engine/tree/tree_intrinsics.h"
#include "engine/types/types_unit.h"

namespace vantrel {

void InitCompilerUnit() {
  static std::once_flag once;
  // Concurrent callers wait here; if a step throws, the next call reruns them all.
  std::call_once(once, [] {
    InitEvalUnitOnDemand();
    if (!TypesUnitInitialized()) InitTypesUnit();
    RegisterTreeIntrinsics();
    // Entries without a maker are skipped.
    for (const TIntrinsicEntry& e : TreeIntrinsicEntries())
      if (e.Make != nullptr) SetInternalMethodMaker(e.Name, e.Make);
    InitParserHooks();
  });
}

}  // namespace vantrel
