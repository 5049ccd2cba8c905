/*
 * Exercises a lock that one run at a time can hold within the process, and the marker file under
 * /tmp that exists while it is held. The state of a holder lives in a GlobalLockHold, which tests
 * either pass in directly or reach through GLock and GUnlock, which use the one in the current
 * RunResources. The tests share one lock and one path built from the process id, so a hold left
 * unreleased or a file left at that path would carry over into the next test.
 */
#include "rtl/global_lock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "rtl/exceptions.h"
#include "rtl/run_resources.h"
#include "temp_folder.h"

namespace vantrel {
namespace {

// Uses lstat, so a symbolic link at the path is judged as a link and gives false, as a missing
// file does. Only the file type is checked, not who made the file.
bool LockFileIsOurs(mode_t* mode = nullptr) {
  struct stat st;
  if (::lstat(GlobalLockFilePath().c_str(), &st) != 0) return false;
  if (mode) *mode = st.st_mode;
  return S_ISREG(st.st_mode);
}

TEST(GlobalLock, PathHoldsTheProcessId) {
  EXPECT_EQ(GlobalLockFilePath(), "/tmp/" + std::to_string(::getpid()) + ".lck");
}

TEST(GlobalLock, MarkerFileExistsWhileHeld) {
  ::unlink(GlobalLockFilePath().c_str());
  GlobalLockHold hold;
  GlobalLockAcquire(hold);
  mode_t mode = 0;
  ASSERT_TRUE(LockFileIsOurs(&mode));
  // The mask drops the file type bits and keeps the permission bits, so 0600 means read and write
  // for the owner alone.
  EXPECT_EQ(mode & 07777, 0600u);
  EXPECT_TRUE(hold.held);
  GlobalLockRelease(hold);
  EXPECT_FALSE(hold.held);
  EXPECT_FALSE(LockFileIsOurs());
}

TEST(GlobalLock, SecondLockOfOneRunRaisesAndUnlockWithoutLockDoesNothing) {
  GlobalLockHold hold;
  GlobalLockRelease(hold);  // nothing held: nothing happens
  GlobalLockAcquire(hold);
  try {
    GlobalLockAcquire(hold);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "GLock is already held by this run");
  }
  // The timed form also raises for a hold that already has the lock, instead of returning false
  // after 10 ms.
  EXPECT_THROW(GlobalLockTryAcquireFor(hold, 10), Exception);
  EXPECT_TRUE(hold.held);
  GlobalLockRelease(hold);
  GlobalLockRelease(hold);
  // The lock is free again.
  GlobalLockHold other;
  EXPECT_TRUE(GlobalLockTryAcquireFor(other, 1000));
  GlobalLockRelease(other);
}

TEST(GlobalLock, ScriptRoutinesUseTheCurrentRun) {
  RunResources run;
  RunResources::Scope scope(run);
  GLock();
  EXPECT_TRUE(run.LockHold().held);
  EXPECT_THROW(GLock(), Exception);
  GUnlock();
  EXPECT_FALSE(run.LockHold().held);
  GUnlock();
}

// The states are 0 for not tried yet, 1 for wrongly acquired, 2 for timed out, and 3 for acquired
// after the release.
TEST(GlobalLock, OtherRunWaitsUntilRelease) {
  GlobalLockHold first;
  GlobalLockAcquire(first);
  std::atomic<int> state{0};
  std::thread t([&] {
    GlobalLockHold second;
    state = GlobalLockTryAcquireFor(second, 20) ? 1 : 2;  // held by the first: times out
    if (state == 2) {
      GlobalLockAcquire(second);
      state = 3;
      GlobalLockRelease(second);
    }
  });
  while (state == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Stable here: the thread can only move on to 3 once the first hold is released below.
  EXPECT_EQ(state, 2);
  GlobalLockRelease(first);
  t.join();
  EXPECT_EQ(state, 3);
}

TEST(GlobalLock, RunsSerialiseTheirBlocks) {
  std::vector<char> log;
  std::mutex log_mutex;
  auto body = [&](char c) {
    RunResources run;
    RunResources::Scope scope(run);
    GLock();
    for (int i = 0; i < 100; ++i) {
      {
        // Guards the vector on its own, so that a failing GLock would show up as mixed letters and
        // not as a data race.
        std::lock_guard g(log_mutex);
        log.push_back(c);
      }
      // Gives the other thread a chance to run in the middle of the block.
      std::this_thread::yield();
    }
    GUnlock();
  };
  std::thread a(body, 'A'), b(body, 'B');
  a.join();
  b.join();
  ASSERT_EQ(log.size(), 200u);
  int changes = 0;
  for (std::size_t i = 1; i < log.size(); ++i) changes += log[i] != log[i - 1];
  // Whichever thread goes first, 100 equal letters followed by 100 of the other make exactly one
  // change; interleaved blocks would make more.
  EXPECT_EQ(changes, 1);
}

TEST(GlobalLock, RunEndingWhileHoldingReleasesIt) {
  std::thread([] {
    RunResources run;
    RunResources::Scope scope(run);
    GLock();
    // the run ends here without GUnlock (as after an exception)
  }).join();
  EXPECT_FALSE(LockFileIsOurs());
  GlobalLockHold next;
  EXPECT_TRUE(GlobalLockTryAcquireFor(next, 1000));
  GlobalLockRelease(next);
  // The same for a thread's own run, ended with its thread.
  std::thread([] { GLock(); }).join();
  EXPECT_TRUE(GlobalLockTryAcquireFor(next, 1000));
  GlobalLockRelease(next);
}

TEST(GlobalLock, ForeignFileIsNeitherWaitedForNorRemoved) {
  const std::string path = GlobalLockFilePath();
  ::unlink(path.c_str());
  testing::TempFolder dir;
  dir.Write("x", "");
  // A regular file someone else made.
  {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("foreign", f);
    std::fclose(f);
  }
  GlobalLockHold hold;
  EXPECT_TRUE(GlobalLockTryAcquireFor(hold, 1000));
  // The lock is held inside the process although no marker could be made over the existing file.
  EXPECT_FALSE(hold.marker);
  GlobalLockRelease(hold);
  EXPECT_EQ(testing::ShellOutput("cat " + path), "foreign");
  ::unlink(path.c_str());

  // A dangling symbolic link: not followed, its target never created.
  const std::string target = dir / "target";
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  EXPECT_TRUE(GlobalLockTryAcquireFor(hold, 1000));
  EXPECT_FALSE(dir.Exists("target"));
  GlobalLockRelease(hold);
  struct stat st;
  EXPECT_EQ(::lstat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ::unlink(path.c_str());

  // A file replaced while held is not removed at the release.
  EXPECT_TRUE(GlobalLockTryAcquireFor(hold, 1000));
  EXPECT_TRUE(hold.marker);
  ::unlink(path.c_str());
  dir.Write("x", "other");
  // The rename puts a different file at the path while the lock is held, so the release has to
  // tell it from the marker it made.
  ASSERT_EQ(::rename((dir / "x").c_str(), path.c_str()), 0) << "same file system as /tmp expected";
  GlobalLockRelease(hold);
  EXPECT_EQ(testing::ShellOutput("cat " + path), "other");
  ::unlink(path.c_str());
}

}  // namespace
}  // namespace vantrel
