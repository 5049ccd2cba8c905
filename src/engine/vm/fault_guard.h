// Bad memory accesses of script code.  While a thread runs the virtual
// machine, a SIGSEGV or SIGBUS raised by the processor on that thread does
// not end the process: it returns to the machine, which raises the script
// error EAccessViolation "Access violation" at the instruction under way.
// Everywhere else (host code, other threads, no run active) the signal keeps
// the action it had before the machine installed its handler, so that real
// bugs of the host still crash with a core.
//
// The return is a siglongjmp out of the signal handler: every C++ frame
// between the machine's loop and the faulting access (an operator procedure,
// a native routine and whatever it called) is left without running its
// destructors.  Native routines must therefore not hold resources (locks,
// heap blocks, open files) across raw reads or writes of script memory.
#pragma once

#include <signal.h>

#include <csetjmp>

namespace vantrel {

// One per machine loop on the stack.  Use:
//
//   TVmFaultGuard guard;
//   while (sigsetjmp(guard.Jump, 0) != 0) { guard.Recover(); ...the access failed... }
//   guard.Arm();
//   ...run the loop...
//
// A fault disarms the guard before returning to Jump; Recover gives the
// thread back the signal mask it had when the guard was made, and the guard
// is armed again once the fault has been dealt with.  The destructor gives the thread back the guard
// of the run that was active before (a native routine may start a nested
// run).
class TVmFaultGuard {
 public:
  TVmFaultGuard();
  ~TVmFaultGuard();
  TVmFaultGuard(const TVmFaultGuard&) = delete;
  TVmFaultGuard& operator=(const TVmFaultGuard&) = delete;

  void Arm();
  void Recover();

  sigjmp_buf Jump;

 private:
  sigjmp_buf* previous_;
  // The thread's signal mask before any fault: the jump out of the handler
  // leaves the mask the handler ran with, which is only the one of the
  // fault's time when the handler's SA_NODEFER was kept (a sanitizer's
  // wrapper of the handler blocks every signal while it runs).
  sigset_t mask_;
};

}  // namespace vantrel
