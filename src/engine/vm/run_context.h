// What the virtual machine needs of the compiler object: the run flag and the
// facts of the last exception raised during a run.  TZaroCompiler derives
// from this class; tests and small hosts use it directly.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/base/types.h"
#include "rtl/run_resources.h"

namespace vantrel {

class TRunContext {
 public:
  TRunContext() = default;
  TRunContext(const TRunContext&) = delete;
  TRunContext& operator=(const TRunContext&) = delete;
  virtual ~TRunContext() = default;

  // The run flag, read before every instruction: bTrue runs; bChain ends the
  // run at the next instruction without running finally parts; bFalse makes
  // the machine set it back to bTrue and leave through every open finally
  // part; bUnknown pauses the run (polled once per millisecond).  Another
  // thread may write it at any time.
  std::atomic<TInitBool> DOCONTINUE{bTrue};

  // The exit code a script's Halt asked for, -1 when none did.  Halt ends
  // the run as a chain request does (bChain: the frames are released, no
  // finally part runs); the host then ends with this code instead of
  // chaining.
  int32_t HALTCODE = -1;

  // Facts of the last exception raised inside the machine; they survive the
  // run.  EXCEPTIONTYPE is the kind 0..44 by class name (41 for any other).
  std::string EXCEPTIONMESSAGE;
  std::string EXCEPTIONTOSTRING;
  std::string EXCEPTIONCLASSNAME;
  int32_t EXCEPTIONLINE = 0;
  int32_t EXCEPTIONCOLUMN = 0;
  std::string EXCEPTIONFILENAME;
  int32_t EXCEPTIONTYPE = 0;

  // Releases the value of a managed type at Value (Type: its TZaroType):
  // the machine's means for a value it abandons on the operand stack, the
  // argument of a call that an exception, a stop or a chain request keeps
  // from being made.  Nil in hosts that compile nothing.
  void (*FINALIZEVALUE)(void* Value, const void* Type) = nullptr;

  // The code position of the core routine that SetLength of a dynamic array
  // calls ("_ArraySetLength"), 0 when the code has none of its own (a
  // script routine of that name, an image loaded without its compiler), and
  // the routine's common cases made at once: ARRAYSETLENGTHNOW takes the
  // call's argument block (and whether the element disposal it names is a
  // routine whose body does nothing) and gives false, with nothing changed,
  // for a case it leaves to the routine.  A call of that position then
  // takes it.
  uint64_t ARRAYSETLENGTH = 0;
  bool (*ARRAYSETLENGTHNOW)(const uint8_t* Args, bool DisposeDoesNothing) = nullptr;

  // What the script's runs own of the process: current on the thread while
  // RunCode runs.  The hold on the global lock ends with each run, the file
  // objects with this object, so every host cleans up by freeing its
  // compiler.
  RunResources RUNRESOURCES;
};

static_assert(std::atomic<TInitBool>::is_always_lock_free);
static_assert(sizeof(std::atomic<TInitBool>) == 4);

}  // namespace vantrel
