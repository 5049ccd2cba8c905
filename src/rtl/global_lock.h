// The global script lock (GLock / GUnlock).
//
// One process-wide lock that needs no set-up, so the interpreter and the
// server both use it as it is.  Exclusion is the lock's alone.  While a run
// holds it, the marker file "/tmp/<pid>.lck" exists for outside observers:
// it is made only while the lock is held, with O_CREAT|O_EXCL|O_NOFOLLOW and
// mode 0600 (never truncating, never following a link), and removed at the
// release only when it is still the very file this process made.  When the
// name is taken already, the lock is held without the marker.
//
// The run that holds the lock is recorded in its GlobalLockHold (kept by
// RunResources), so a run that ends still holding it releases it, a second
// GLock of the same run raises instead of waiting for itself, and GUnlock of
// a run that does not hold it does nothing.  The lock may be released from
// another thread than the one that took it.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace vantrel {

struct GlobalLockHold {
  bool held = false;
  bool marker = false;  // this run made the marker file
  dev_t marker_dev = 0;
  ino_t marker_ino = 0;
};

// "/tmp/" + the process id + ".lck".
std::string GlobalLockFilePath();

// Takes the lock for the run of HOLD, waiting as long as another run holds
// it.  Raises Exception("GLock is already held by this run") when HOLD holds
// it already.
void GlobalLockAcquire(GlobalLockHold& hold);
// The same with a bounded wait: false when TIMEOUT_MS passed first.
bool GlobalLockTryAcquireFor(GlobalLockHold& hold, int64_t timeout_ms);
// Releases HOLD's lock and removes its marker; nothing when it holds none.
void GlobalLockRelease(GlobalLockHold& hold) noexcept;

// The script routines, on the current run's hold (RunResources::Current()).
void GLock();
void GUnlock() noexcept;

}  // namespace vantrel
