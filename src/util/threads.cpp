/*
 * Runs a callable on a detached thread. The starter packs it with its argument in a heap record,
 * which passes to the new thread only if creation succeeds.
 */
#include "util/threads.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <utility>

namespace vantrel {

namespace {
void* HookEntry(void* arg) {
  OOTHREADHOOK(static_cast<POOTRICK>(arg));
  return nullptr;
}
}  // namespace

int32_t OOTHREADHOOK(POOTRICK Trick) {
  std::unique_ptr<TOOTRICK> owned(Trick);
  if (!owned) return 0;
  try {
    // An empty OOFUNC is skipped; calling it would throw std::bad_function_call.
    if (owned->OOFUNC) owned->OOFUNC(owned->SENDERPARAMETER);
  } catch (...) {
    // An exception leaving a thread function would end the process; here it
    // ends only this thread.
  }
  return 0;
}

bool STARTOOTHREAD(TQJThreadHook Func, void* Sender) { return STARTOOTHREAD(std::move(Func), Sender, 0, nullptr); }

bool STARTOOTHREAD(TQJThreadHook Func, void* Sender, std::size_t StackSize, int* Error) {
  auto trick = std::make_unique<TOOTRICK>();
  trick->OOFUNC = std::move(Func);
  trick->SENDERPARAMETER = Sender;
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc == 0) {
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // Smaller requests are raised to the minimum, below which pthreads refuses the size.
    if (StackSize != 0) rc = pthread_attr_setstacksize(&attr, std::max<std::size_t>(StackSize, PTHREAD_STACK_MIN));
    pthread_t thread;
    // Passes the bare pointer while trick still owns the record, so a failed start frees it on
    // return.
    if (rc == 0) rc = pthread_create(&thread, &attr, &HookEntry, trick.get());
    pthread_attr_destroy(&attr);
  }
  if (rc != 0) {
    if (Error != nullptr) *Error = rc;
    return false;
  }
  trick.release();  // the hook owns it now
  return true;
}

}  // namespace vantrel
