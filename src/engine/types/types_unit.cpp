/*
 * Creates and destroys one shared empty stack object under a mutex, so repeated or concurrent
 * start and stop calls leave at most one instance; a null pointer means the unit is not running.
 */
#include "engine/types/types_unit.h"

#include <mutex>

#include "engine/eval/eval_grid.h"
#include "engine/types/stack_info.h"

namespace vantrel {

TZaroEmptyStack* EMPTYSTACKINFO = nullptr;

namespace {
std::mutex g_unit_mutex;
}

void InitTypesUnit() {
  std::lock_guard<std::mutex> lock(g_unit_mutex);
  InitEvalUnitOnDemand();
  if (EMPTYSTACKINFO == nullptr) EMPTYSTACKINFO = new TZaroEmptyStack();
}

void FinalizeTypesUnit() {
  std::lock_guard<std::mutex> lock(g_unit_mutex);
  delete EMPTYSTACKINFO;
  EMPTYSTACKINFO = nullptr;
}

bool TypesUnitInitialized() {
  std::lock_guard<std::mutex> lock(g_unit_mutex);
  return EMPTYSTACKINFO != nullptr;
}

}  // namespace vantrel
