// Calling a routine value from native code.  Nothing here reads the engine
// layout: the script units, built once for both programs, call back into
// scripts through it.
#pragma once

#include <cstdint>
#include <span>

namespace vantrel {

// One argument of CallRoutineValue: the address of the value (ByRef false:
// Size bytes are passed) or of the variable (ByRef true: its address is
// passed).  Value arguments must be of types without finalization.
struct TRoutineArg {
  const void* Address;
  uint32_t Size;
  bool ByRef = false;
};

// Calls a routine value (a script routine's code position or a native
// routine's address, as a procedural variable holds it) from a native
// routine that the innermost RunCode on this thread called: a script
// routine runs as a nested run of the same code, with its arguments laid
// out as a script call lays them out; a native one gets the argument block.
// Result is the address of the function result (nil for a procedure).  An
// exception that the routine does not handle leaves as itself.
void CallRoutineValue(uint64_t Routine, std::span<const TRoutineArg> Args, void* Result);

// While one lives on a thread, CallRoutineValue there runs nothing and
// returns at once (a result is left as it was): for a host that frees what
// a run left behind after the run has ended, whose objects must not call
// the script's event handlers any more.
class TRoutineCallsSkipped {
 public:
  TRoutineCallsSkipped();
  ~TRoutineCallsSkipped();
  TRoutineCallsSkipped(const TRoutineCallsSkipped&) = delete;
  TRoutineCallsSkipped& operator=(const TRoutineCallsSkipped&) = delete;
};

// Pins a string block (see StrBlockPin) for a call that was given one of
// its characters by reference, and takes the pin off after it.  The run on
// this thread keeps the pins: one its call left by an exception comes off
// when a handler takes the exception, or when the run ends.  Both are
// no-ops for nil and literal blocks.
void PinForCall(void* Block);
void UnpinForCall(void* Block) noexcept;

}  // namespace vantrel
