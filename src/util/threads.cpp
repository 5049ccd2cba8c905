#include "util/threads.h"

#include <memory>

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
    if (owned->OOFUNC) owned->OOFUNC(owned->SENDERPARAMETER);
  } catch (...) {
    // An exception leaving a thread function would end the process; here it
    // ends only this thread.
  }
  return 0;
}

bool STARTOOTHREAD(TQJThreadHook Func, void* Sender) {
  auto trick = std::make_unique<TOOTRICK>();
  trick->OOFUNC = std::move(Func);
  trick->SENDERPARAMETER = Sender;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, &HookEntry, trick.get());
  pthread_attr_destroy(&attr);
  if (rc != 0) return false;
  trick.release();  // the hook owns it now
  return true;
}

}  // namespace vantrel
