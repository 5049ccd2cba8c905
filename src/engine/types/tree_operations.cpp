/*
 * Holds the process-wide pointer to the installed tree operations; the release on exchange and the
 * acquire on load let a compiler thread that sees the pointer also see the object fully built.
 */
#include "engine/types/tree_operations.h"

#include <atomic>

#include "engine/base/exceptions.h"

namespace vantrel {

namespace {
// Installed once at start-up, read by every compiler thread.
std::atomic<TTreeOperations*> gTreeOperations{nullptr};
}  // namespace

TTreeOperations* TreeOperations() { return gTreeOperations.load(std::memory_order_acquire); }

TTreeOperations* SetZaroTreeOperations(TTreeOperations* AOps) {
  return gTreeOperations.exchange(AOps, std::memory_order_acq_rel);
}

TTreeOperations& RequireZaroTreeOperations() {
  TTreeOperations* ops = TreeOperations();
  if (ops == nullptr) ZaroException("It's impossible!");
  return *ops;
}

}  // namespace vantrel
