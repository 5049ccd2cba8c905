// Native objects calling script routines back (a string list's change
// notices, a connection's events): the routine runs through the engine
// (CallRoutineValue) on the calling script's thread.  A handler that sets
// off its own event again calls itself through the native code; the
// nesting is bounded (EStackOverflow) long before the thread's stack is.
#pragma once

#include <cstdint>

namespace vantrel {

class TObject;

// One level of callback nesting on this thread; EStackOverflow past the
// bound.
class TCallbackLevel {
 public:
  TCallbackLevel();
  ~TCallbackLevel();
  TCallbackLevel(const TCallbackLevel&) = delete;
  TCallbackLevel& operator=(const TCallbackLevel&) = delete;
};

// Calls the routine value Routine (a TNotifyEvent) with Sender, one
// callback level deeper.  An exception the routine does not handle leaves
// as itself.
void CallNotifyRoutine(uint64_t Routine, TObject* Sender);

}  // namespace vantrel
