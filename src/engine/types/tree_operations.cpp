#include "engine/types/tree_operations.h"

#include <atomic>

#include "engine/base/exceptions.h"

namespace vantrel {

namespace {
// Installed once at start-up, read by every compiler thread.
std::atomic<TZaroTreeOperations*> gTreeOperations{nullptr};
}  // namespace

TZaroTreeOperations* ZaroTreeOperations() { return gTreeOperations.load(std::memory_order_acquire); }

TZaroTreeOperations* SetZaroTreeOperations(TZaroTreeOperations* AOps) {
  return gTreeOperations.exchange(AOps, std::memory_order_acq_rel);
}

TZaroTreeOperations& RequireZaroTreeOperations() {
  TZaroTreeOperations* ops = ZaroTreeOperations();
  if (ops == nullptr) ZaroException("It's impossible!");
  return *ops;
}

}  // namespace vantrel
