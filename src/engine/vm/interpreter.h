// RunCode: the virtual machine that runs emitted bytecode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <vector>

#include "engine/vm/opcodes.h"
#include "engine/vm/routine_call.h"
#include "engine/vm/run_context.h"

namespace vantrel {

// Initial sizes of the machine's stores.
inline constexpr uint32_t STACKSIZE = 16384;       // operand stack, bytes
inline constexpr uint32_t VARSTACKSIZE = 4096;     // least variable-stack block, bytes
inline constexpr uint32_t VARSTACKSTACKSIZE = 32;  // block entries
// The try and call stores start small and grow by the steps below when a
// run goes deeper: every record a machine holds is written when it is made,
// so a short run (or a callback's nested run) pays only for the few it uses.
inline constexpr uint32_t TRYSTACKSIZE = 64;       // try records
inline constexpr uint32_t CALLSTACKSIZE = 64;      // call records
inline constexpr uint32_t kStackReserve = 8192;    // operand-stack growth beyond the need
// The first sizes of a routine's run called back from native code on the
// same code (see TMachine::TMachine): operand stack and first variable block
// in bytes, try, call and block records.
inline constexpr uint32_t kCallbackStackSize = 512;
inline constexpr uint32_t kCallbackRecords = 8;
inline constexpr uint32_t kTryStackGrowth = 256;
inline constexpr uint32_t kCallStackGrowth = 256;
inline constexpr uint32_t kVarStackStackGrowth = 16;
// Nested script calls a run may hold open: one more raises EStackOverflow
// "Stack overflow" at the call, a run-time error of the script, before a
// routine that calls itself without end exhausts the process's memory.
inline constexpr uint32_t kMaxCallDepth = 1000000;
// Bytes the variable stack's blocks may hold: a frame that would take more
// raises the same EStackOverflow, so that a routine with a large frame (a
// big record by value) that calls itself without end stops as one with a
// small frame does, instead of taking all the process's memory first.
// While an exception is pending the handlers have kUnwindVarStackBytes more.
inline constexpr uint64_t kMaxVarStackBytes = uint64_t{256} << 20;
inline constexpr uint64_t kUnwindVarStackBytes = uint64_t{16} << 20;
// Calls the handlers may make past that limit while an exception unwinds
// (releasing arguments and locals calls routines too).
inline constexpr uint32_t kUnwindCallRoom = 256;
// Runs a native routine may start inside one another through
// CallRoutineValue (each holds a native frame and a machine on the thread's
// stack): one more raises the same EStackOverflow.
inline constexpr uint32_t kMaxNestedRuns = 1000;

// Runs the code at CODE (CODELEN bytes, as the emitter's CodeLen) from
// INITIALJUMP with INITIALVARSTACK as the first frame, until an ocNone, a
// return at depth 0, a safe jump to ENDJUMP, or the run flag ends it.  An
// exception that no try block takes over ends the run with the zrException
// «Runtime error: "<message>"» and its location (kq2); an object that does
// not derive from Exception leaves as itself.  Every exception raised inside
// the machine is recorded in COMPILER's facts.  The code must stay valid for
// the whole run; the machine never writes into it.
void RunCode(TRunContext& COMPILER, const void* CODE, std::size_t CODELEN,
             std::span<const uint8_t> INITIALVARSTACK = {}, TCodePos INITIALJUMP = 0);

// The same machine dispatching through a plain switch instead of the
// computed-goto jump table (for comparison).
void RunCodeSwitchDispatch(TRunContext& COMPILER, const void* CODE, std::size_t CODELEN,
                           std::span<const uint8_t> INITIALVARSTACK = {}, TCodePos INITIALJUMP = 0);

// The display text of a pointer's target (the generated ToString of a
// typed pointer) is made only once per target along one chain of pointers:
// OpenPointerText gives false when the target at Target is already being
// shown further out (a structure that reaches itself), else records it until
// ClosePointerText.  Outside a run every target may be shown.
bool OpenPointerText(const void* Target);
void ClosePointerText(const void* Target);

// Ends the innermost RunCode active on the calling thread as a chain request
// does (its frames are released, no finally part runs) and records Code as
// the exit code the host ends with (TRunContext::HALTCODE).  False, and
// nothing done, when no run is active on this thread.
bool RequestHalt(int32_t Code);

// The state of the innermost RunCode active on the calling thread, as a
// native routine called by it sees it (for debuggers and tests).  Positions
// are as the machine keeps them; code addresses are offsets from the code
// start (-1 for none, -2 for the end of the run).
struct TMachineSnapshot {
  int64_t Code = 0;  // the invoking instruction
  const uint8_t* CodeBase = nullptr;
  uint8_t* Stack = nullptr;
  uint32_t StackLen = 0;
  uint32_t StackPos = 0;
  uint32_t VarStackIndex = 0;
  uint32_t VarStackPos = 0;
  uint32_t VarStackLen = 0;
  uint8_t* Frame = nullptr;         // current block + VarStackPos
  std::vector<uint32_t> BlockLens;  // length of each block entry (0: none yet)
  std::vector<uint32_t> BlockPos;   // POS of each block entry
  std::vector<const uint8_t*> BlockData;
  uint32_t TryStackPos = 0;
  uint32_t TryStackLen = 0;
  std::vector<int64_t> TryHandlers;  // JMP of each open try record
  std::vector<int64_t> TryFinally;   // JMPFINALLY of each open try record (-1: none)
  uint32_t CallStackPos = 0;
  uint32_t CallStackLen = 0;
  // What is pending: in a finally part, what the part runs for (kept aside
  // while it runs) unless something newer is pending.
  std::exception_ptr PendingException;
  int64_t PendingSafeJump = -1;
};
// False when no run is active on this thread.
bool SnapshotRunningMachine(TMachineSnapshot& Out);

}  // namespace vantrel
