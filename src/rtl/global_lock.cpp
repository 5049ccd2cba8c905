#include "rtl/global_lock.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "rtl/exceptions.h"
#include "rtl/run_resources.h"

namespace vantrel {

namespace {

// A plain owned flag under a mutex: unlike a mutex it may be released by a
// thread other than the one that took it (a run may end on another thread).
struct ProcessLock {
  std::mutex mutex;
  std::condition_variable freed;
  bool taken = false;
};

ProcessLock& TheLock() {
  static ProcessLock* const lock = new ProcessLock();  // never destroyed: usable until the very end
  return *lock;
}

void MakeMarker(GlobalLockHold& hold) {
  hold.marker = false;
  const std::string path = GlobalLockFilePath();
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return;  // the name is taken (or /tmp refuses): go on without the marker
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    hold.marker = true;
    hold.marker_dev = st.st_dev;
    hold.marker_ino = st.st_ino;
  }
  ::close(fd);
  if (!hold.marker) ::unlink(path.c_str());
}

void RemoveMarker(GlobalLockHold& hold) noexcept {
  if (!hold.marker) return;
  hold.marker = false;
  const std::string path = GlobalLockFilePath();
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == hold.marker_dev &&
      st.st_ino == hold.marker_ino)
    ::unlink(path.c_str());
}

void CheckNotHeld(const GlobalLockHold& hold) {
  if (hold.held) throw Exception("GLock is already held by this run");
}

}  // namespace

std::string GlobalLockFilePath() { return "/tmp/" + std::to_string(::getpid()) + ".lck"; }

void GlobalLockAcquire(GlobalLockHold& hold) {
  CheckNotHeld(hold);
  ProcessLock& lock = TheLock();
  std::unique_lock guard(lock.mutex);
  lock.freed.wait(guard, [&] { return !lock.taken; });
  lock.taken = true;
  hold.held = true;
  MakeMarker(hold);
}

bool GlobalLockTryAcquireFor(GlobalLockHold& hold, int64_t timeout_ms) {
  CheckNotHeld(hold);
  ProcessLock& lock = TheLock();
  std::unique_lock guard(lock.mutex);
  if (!lock.freed.wait_for(guard, std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms),
                           [&] { return !lock.taken; }))
    return false;
  lock.taken = true;
  hold.held = true;
  MakeMarker(hold);
  return true;
}

void GlobalLockRelease(GlobalLockHold& hold) noexcept {
  if (!hold.held) return;
  ProcessLock& lock = TheLock();
  {
    std::lock_guard guard(lock.mutex);
    // The marker goes while the lock is still ours, so the next holder's
    // marker is never the one removed.
    RemoveMarker(hold);
    hold.held = false;
    lock.taken = false;
  }
  lock.freed.notify_all();
}

void GLock() { GlobalLockAcquire(RunResources::Current().LockHold()); }
void GUnlock() noexcept { GlobalLockRelease(RunResources::Current().LockHold()); }

}  // namespace vantrel
