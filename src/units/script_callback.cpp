/*
 * Runs a script routine from native code under a per-thread depth count, held by a guard object so
 * that return and exception both give the level back.
 */
#include "units/script_callback.h"

#include "engine/vm/routine_call.h"
#include "rtl/exceptions.h"

namespace vantrel {

namespace {
constexpr int kMaxCallbackDepth = 100;
thread_local int tCallbackDepth = 0;
}  // namespace

TCallbackLevel::TCallbackLevel() {
  // Tested before counting, since a throwing constructor gets no destructor call: 100 levels pass,
  // the next raises.
  if (tCallbackDepth >= kMaxCallbackDepth) throw EStackOverflow();
  ++tCallbackDepth;
}

TCallbackLevel::~TCallbackLevel() { --tCallbackDepth; }

void CallNotifyRoutine(uint64_t Routine, TObject* Sender) {
  TCallbackLevel level;
  const TRoutineArg args[] = {{&Sender, sizeof Sender}};
  CallRoutineValue(Routine, args, nullptr);
}

}  // namespace vantrel
