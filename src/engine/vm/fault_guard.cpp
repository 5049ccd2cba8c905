#include "engine/vm/fault_guard.h"

#include <signal.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <mutex>

namespace vantrel {

namespace {

// The return point of the run on this thread, or nil when no run is armed.
// Read by the signal handler: a plain pointer in static thread storage.
thread_local sigjmp_buf* tFaultJump = nullptr;

struct sigaction gPreviousSegv;
struct sigaction gPreviousBus;

// Hands a signal the machine does not take to the action it had before.
void PassOn(int Sig, siginfo_t* Info, void* Context) {
  const struct sigaction& prev = Sig == SIGBUS ? gPreviousBus : gPreviousSegv;
  if ((prev.sa_flags & SA_SIGINFO) != 0 && prev.sa_sigaction != nullptr) {
    prev.sa_sigaction(Sig, Info, Context);
    return;
  }
  if (prev.sa_handler != SIG_DFL && prev.sa_handler != SIG_IGN) {
    prev.sa_handler(Sig);
    return;
  }
  // The default action: a fault raised by the processor happens again as
  // soon as the handler returns, now with the default action (a core dump);
  // a signal sent by someone is sent again.
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(Sig, &dfl, nullptr);
  if (Info == nullptr || Info->si_code <= 0) raise(Sig);
}

void OnFault(int Sig, siginfo_t* Info, void* Context) {
  sigjmp_buf* jump = tFaultJump;
  // si_code > 0: raised by the kernel for this thread's own access (a signal
  // sent with kill, tgkill or sigqueue has si_code <= 0 and is no fault).
  if (jump == nullptr || Info == nullptr || Info->si_code <= 0) {
    PassOn(Sig, Info, Context);
    return;
  }
  tFaultJump = nullptr;
  siglongjmp(*jump, 1);
}

void InstallHandler() {
  struct sigaction act = {};
  act.sa_sigaction = OnFault;
  sigemptyset(&act.sa_mask);
  // SA_NODEFER: the handler leaves by siglongjmp, and the guard's sigsetjmp
  // saves no signal mask (no system call per arming), so the signal must
  // not stay blocked after the jump.
  act.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  // The previous actions are read first, so that they are in place before
  // the handler can run on another thread.
  sigaction(SIGSEGV, nullptr, &gPreviousSegv);
  sigaction(SIGBUS, nullptr, &gPreviousBus);
  sigaction(SIGSEGV, &act, nullptr);
  sigaction(SIGBUS, &act, nullptr);
}

// The thread's alternate signal stack, so that the handler also runs when
// the fault is an overflow of the thread's own stack.  A thread that already
// has one (set up by the host or a sanitizer) keeps it.
class TAltStack {
 public:
  TAltStack() {
    stack_t cur = {};
    if (sigaltstack(nullptr, &cur) != 0 || (cur.ss_flags & SS_DISABLE) == 0) return;
    const std::size_t size = std::max<std::size_t>(64 * 1024, static_cast<std::size_t>(SIGSTKSZ));
    void* mem = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) return;
    stack_t ss = {};
    ss.ss_sp = mem;
    ss.ss_size = size;
    ss.ss_flags = 0;
    if (sigaltstack(&ss, nullptr) != 0) {
      munmap(mem, size);
      return;
    }
    mem_ = mem;
    size_ = size;
  }
  ~TAltStack() {
    if (mem_ == nullptr) return;
    stack_t cur = {};
    // Only the stack this object installed, and never while running on it.
    if (sigaltstack(nullptr, &cur) != 0 || cur.ss_sp != mem_ || (cur.ss_flags & SS_ONSTACK) != 0) return;
    stack_t off = {};
    off.ss_flags = SS_DISABLE;
    if (sigaltstack(&off, nullptr) == 0) munmap(mem_, size_);
  }
  TAltStack(const TAltStack&) = delete;
  TAltStack& operator=(const TAltStack&) = delete;

 private:
  void* mem_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace

TVmFaultGuard::TVmFaultGuard() : previous_(tFaultJump) {
  static std::once_flag installed;
  std::call_once(installed, InstallHandler);
  thread_local TAltStack altStack;
  (void)altStack;
  pthread_sigmask(SIG_SETMASK, nullptr, &mask_);
}

TVmFaultGuard::~TVmFaultGuard() { tFaultJump = previous_; }

void TVmFaultGuard::Arm() { tFaultJump = &Jump; }

void TVmFaultGuard::Recover() { pthread_sigmask(SIG_SETMASK, &mask_, nullptr); }

}  // namespace vantrel
