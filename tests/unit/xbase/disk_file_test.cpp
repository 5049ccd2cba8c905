// XBO_DiskFile: opening with share modes, positioned reads and writes,
// the lock range and its registry, renaming, FILELIST.
#include "xbase/disk_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "xb_test_env.h"
#include "xbase/xb_errors.h"

namespace vantrel::disk_file_test {
namespace {

using xbtest::ChildProbe;
using xbtest::ReadBytes;
using xbtest::ScratchDir;
using xbtest::WriteBytes;

// Checks XBO_DiskFile from opening to closing on scratch files. Constructing an object opens
// nothing; XbReset opens it, and reads, writes and locks work until XbCloseFile. Open objects are
// entered in a list shared by the whole process, and locks that several objects hold on one file
// are kept apart there too. System record locks belong to a process, so tests look at them through
// ChildProbe or fork a child and use pipes to fix the order of events. ErrorOf returns the message
// of an EZivazadError and lets other exceptions through.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EZivazadError& e) {
    return e.Message();
  }
  return "<no error>";
}

// If XbReset throws, the object is freed on the way out and the caller gets the exception.
std::unique_ptr<XBO_DiskFile> Opened(const std::string& path, bool rw, bool shared) {
  auto f = std::make_unique<XBO_DiskFile>(path, rw, shared);
  f->XbReset();
  return f;
}

TEST(DiskFile, CreateOpensNothingAndMissingFilesAreReported) {
  ScratchDir dir;
  XBO_DiskFile f(dir / "none.dbf", true, true);
  EXPECT_TRUE(f.DFCLOSED);
  EXPECT_FALSE(f.DFFILEEXST);
  // A closed object has handle 0, which is also the descriptor of standard input; the rename test
  // below checks that it is not used as one.
  EXPECT_EQ(f.DFFILEHNDL, 0);
  EXPECT_EQ(f.DFACCESSMILISECONDS, 5000);
  EXPECT_EQ(f.DFACCESSMSECDELAY, 50);
  EXPECT_EQ(f.DFDISKRETRIES, 3);
  EXPECT_EQ(ErrorOf([&] { f.XbReset(); }), "File " + dir.path() + "/none.dbf could not be found");
}

TEST(DiskFile, ShareModesExcludeExclusiveOpens) {
  ScratchDir dir;
  const std::string path = dir / "t.dbf";
  WriteBytes(path, {1, 2, 3});
  auto a = Opened(path, true, true);
  auto b = Opened(path, true, true);  // two shared objects
  EXPECT_FALSE(b->DFCLOSED);
  // Constructing the object is harmless while others hold the file; the share mode is tested in
  // XbReset.
  XBO_DiskFile x(path, true, false);
  EXPECT_EQ(ErrorOf([&] { x.XbReset(); }), "Access denied to file " + path);
  b.reset();
  a.reset();
  // Exclusive holder first: a shared open is refused too.
  auto e = Opened(path, true, false);
  // Asking for no more than shared reading is still refused while an exclusive holder exists.
  XBO_DiskFile s(path, false, true);
  EXPECT_EQ(ErrorOf([&] { s.XbReset(); }), "Access denied to file " + path);
  // Rewriting a file someone holds open leaves its contents alone.
  XBO_DiskFile w(path, true, false);
  // The refusal has to come before the file is emptied; the three bytes counted below show that it
  // does.
  EXPECT_EQ(ErrorOf([&] { w.XbRewrite(); }), "Could not create file " + path);
  e.reset();
  EXPECT_EQ(ReadBytes(path).size(), 3u);
}

TEST(DiskFile, SharedHolderInAnotherProcessExcludesExclusiveOpen) {
  ScratchDir dir;
  const std::string path = dir / "t.dbf";
  WriteBytes(path, {1});
  // The child reports on ready once it holds the file, and waits on done until the parent has made
  // its attempt.
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    // The child has to close its own copy of this end, or its read on done would not see the end
    // of the pipe when the parent closes.
    close(done[1]);
    close(ready[0]);
    XBO_DiskFile c(path, true, true);
    c.XbReset();
    char ch = 1;
    if (write(ready[1], &ch, 1) != 1) _exit(2);
    if (read(done[0], &ch, 1) < 0) _exit(2);  // until the parent closes its end
    _exit(0);
  }
  close(ready[1]);
  close(done[0]);
  char ch;
  ASSERT_EQ(read(ready[0], &ch, 1), 1);
  XBO_DiskFile x(path, true, false);
  EXPECT_EQ(ErrorOf([&] { x.XbReset(); }), "Access denied to file " + path);
  // Ends the child's read, so that it exits and gives up its share.
  close(done[1]);
  close(ready[0]);
  int status;
  waitpid(pid, &status, 0);
  // The same object can be opened after a refused attempt, once the child has been waited for.
  EXPECT_NO_THROW(x.XbReset());
}

TEST(DiskFile, ExpandedNames) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  struct {
    std::string in, out;
  } cases[] = {
      {"x/../y.dbf", std::string(cwd) + "/y.dbf"},
      {"/a/./b/../c.dbf", "/a/c.dbf"},
      {"\\\\server\\share\\t.dbf", "\\\\server\\share\\t.dbf"},
      {"ab:c", "ab:c"},
  };
  for (const auto& c : cases) EXPECT_EQ(XBO_DiskFile::XbGetExpandedFile(c.in), c.out) << c.in;
}

std::atomic<int> gSleeps{0};
std::atomic<int> gSleepMs{0};
// Takes the place of the real sleep, so the retry test counts the waits without spending the time.
void CountSleep(int32_t ms) {
  ++gSleeps;
  gSleepMs = ms;
}

TEST(DiskFile, ReadsAndWritesRetryThenReport) {
  ScratchDir dir;
  const std::string path = dir / "t.dbf";
  WriteBytes(path, {'a', 'b', 'c', 'd'});
  auto f = Opened(path, false, true);
  f->DFACCESSMSECDELAY = 7;
  gSleeps = 0;
  XbSetSleepHook(&CountSleep);
  char buf[8];
  // Error 22 is EINVAL, which the system gives for a negative offset.
  EXPECT_EQ(ErrorOf([&] { f->XbRead(-1, buf, 4); }), "Error 22 in FileSeek of file " + path + " at block -1");
  // DFDISKRETRIES is 3, so one first try and three repeats, with a wait before each repeat.
  EXPECT_EQ(gSleeps, 3);  // four attempts
  EXPECT_EQ(gSleepMs, 7);

  gSleeps = 0;
  // A marker value: a failed write must leave the recorded position as it was.
  f->DFFILEPOSN = 123;
  // Error 9 is EBADF, because the file was opened for reading only.
  EXPECT_EQ(ErrorOf([&] { f->XbWrite(0, "x", 1); }), "Error 9 in Write of file " + path + " at block 0");
  EXPECT_FALSE(f->DFHASWRITTEN);
  EXPECT_EQ(f->DFFILEPOSN, 123);
  XbSetSleepHook(nullptr);

  // A short read returns its count.
  EXPECT_EQ(f->XbRead(2, buf, 8), 2);
  // The position moves by the length asked for, not the bytes received: 2 + 8 = 10, although the
  // file ends at 4.
  EXPECT_EQ(f->DFFILEPOSN, 10);

  auto w = Opened(path, true, true);
  w->XbWrite(4, "ef", 2);
  EXPECT_TRUE(w->DFHASWRITTEN);
  w->XbFlush();
  EXPECT_FALSE(w->DFHASWRITTEN);
  EXPECT_EQ(xbtest::Str(ReadBytes(path), 0, 6), "abcdef");
}

TEST(DiskFile, SizeOfALargeSparseFile) {
  ScratchDir dir;
  const std::string path = dir / "big.dbf";
  {
    const int fd = open(path.c_str(), O_CREAT | O_RDWR, 0644);
    ASSERT_GE(fd, 0);
    // Sets the size to 5 GiB without writing data. The value does not fit in 32 bits, so a
    // narrowed size or offset would show.
    ASSERT_EQ(ftruncate(fd, 5368709120LL), 0);
    close(fd);
  }
  auto f = Opened(path, false, true);
  EXPECT_EQ(f->XbFileSize(), 5368709120LL);
  // Starts as 1 so that the 0 read from the hole proves the byte was filled in.
  char c = 1;
  EXPECT_EQ(f->XbRead(5368709119LL, &c, 1), 1);
  EXPECT_EQ(c, 0);
}

TEST(DiskFile, NestedLockRangeOnASharedFile) {
  ScratchDir dir;
  const std::string path = dir / "t.dbf";
  WriteBytes(path, std::vector<uint8_t>(200, 0));
  auto f = Opened(path, true, true);
  EXPECT_TRUE(f->XbLockRecord(100, 10));
  // Locking the same range again just raises the count; the system lock stays until the last
  // matching XbUnlock.
  EXPECT_TRUE(f->XbLockRecord(100, 10));
  EXPECT_EQ(f->LOCKCOUNT(), 2);
  auto p = ChildProbe(path, 0, 1000);
  EXPECT_TRUE(p.locked);
  EXPECT_EQ(p.start, 100);
  EXPECT_EQ(p.len, 10);
  f->XbUnlock();
  EXPECT_EQ(f->LOCKCOUNT(), 1);
  EXPECT_TRUE(ChildProbe(path, 100, 10).locked);
  f->XbUnlock();
  EXPECT_EQ(f->LOCKCOUNT(), 0);
  EXPECT_FALSE(ChildProbe(path, 100, 10).locked);

  EXPECT_TRUE(f->XbLockRecord(0, 10));
  // An object holds one range at a time. A different range is an error while the first is held,
  // even where the two do not overlap.
  EXPECT_EQ(ErrorOf([&] { f->XbLockRecord(10, 1); }), "Another lock active on file " + path);
  f->XbForceUnlock();

  // The whole file.
  EXPECT_TRUE(f->XbLockFile());
  p = ChildProbe(path, 0, 1);
  EXPECT_TRUE(p.locked);
  EXPECT_EQ(p.start, 0);
  EXPECT_EQ(p.len, 0x7FFFFFFF);
  EXPECT_TRUE(f->FileFullyLocked());
  // Cutting a shared file needs the whole-file lock. After the unlock the same call is refused.
  f->XbTruncate(50);
  EXPECT_EQ(f->XbFileSize(), 50);
  f->XbUnlock();
  EXPECT_EQ(ErrorOf([&] { f->XbTruncate(0); }), "Truncate requires full access to file " + path);

  // Close with count 3 releases once.
  f->XbLockRecord(5, 1);
  f->XbLockRecord(5, 1);
  f->XbLockRecord(5, 1);
  // Closing drops the lock whatever the count, and closing a second time still returns true.
  EXPECT_TRUE(f->XbCloseFile());
  EXPECT_EQ(f->LOCKCOUNT(), 0);
  EXPECT_FALSE(ChildProbe(path, 5, 1).locked);
  EXPECT_TRUE(f->XbCloseFile());

  f->XbReset();
  for (int i = 0; i < 3; ++i) f->XbLockRecord(7, 2);
  f->XbForceUnlock();
  EXPECT_EQ(f->LOCKCOUNT(), 0);
  EXPECT_FALSE(ChildProbe(path, 7, 2).locked);

  auto r = Opened(path, false, true);
  EXPECT_EQ(ErrorOf([&] { r->XbTruncate(0); }), "Truncate requires full access to file " + path);
}

TEST(DiskFile, ExclusiveFilesCountLocksWithoutTheSystem) {
  ScratchDir dir;
  const std::string path = dir / "t.dbf";
  WriteBytes(path, std::vector<uint8_t>(20, 'x'));
  auto f = Opened(path, true, false);
  EXPECT_TRUE(f->XbLockFile());
  // An exclusive object has no one to keep out, so the whole-file lock succeeds without being
  // counted. The record lock below is counted but not placed in the system.
  EXPECT_EQ(f->LOCKCOUNT(), 0);
  EXPECT_TRUE(f->XbLockRecord(5, 1));
  EXPECT_EQ(f->LOCKCOUNT(), 1);
  EXPECT_FALSE(ChildProbe(path, 0, 100).locked);
  f->XbUnlock();
  // Exclusive access is enough for truncating; no lock is needed.
  f->XbTruncate(0);
  EXPECT_EQ(ReadBytes(path).size(), 0u);
}

TEST(DiskFile, WaitsForAnotherProcesssRange) {
  ScratchDir dir;
  const std::string path = dir / "t.dbf";
  WriteBytes(path, std::vector<uint8_t>(200, 0));
  int ready[2], releasing[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(releasing), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    close(releasing[0]);
    const int fd = open(path.c_str(), O_RDWR);
    // The child locks with plain fcntl, so the wait is tested against a lock that the class knows
    // nothing about.
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 100;
    fl.l_len = 10;
    if (fcntl(fd, F_SETLK, &fl) != 0) _exit(2);
    char ch = 1;
    if (write(ready[1], &ch, 1) != 1) _exit(2);
    usleep(100 * 1000);
    // Written before the exit that frees the range, so the byte is in the pipe by the time the
    // parent can get the lock.
    if (write(releasing[1], &ch, 1) != 1) _exit(2);
    _exit(0);  // the exit releases the range
  }
  close(ready[1]);
  close(releasing[1]);
  char ch;
  ASSERT_EQ(read(ready[0], &ch, 1), 1);
  auto f = Opened(path, true, true);
  // The range is still taken at first, so this call has to keep trying until the child exits,
  // within the default limit of 5000 ms.
  EXPECT_TRUE(f->XbLockRecord(100, 10));
  // The child announced its release before the lock was granted.
  fcntl(releasing[0], F_SETFL, O_NONBLOCK);
  EXPECT_EQ(read(releasing[0], &ch, 1), 1);
  int status;
  waitpid(pid, &status, 0);
  close(ready[0]);
  close(releasing[0]);
}

TEST(DiskFile, LocksSurviveOtherObjectsOfTheProcess) {
  ScratchDir dir;
  const std::string path = dir / "t.dbf";
  WriteBytes(path, std::vector<uint8_t>(200, 0));
  auto a = Opened(path, true, true);
  ASSERT_TRUE(a->XbLockRecord(100, 10));
  {
    // POSIX drops all of a process's record locks on a file when any of its descriptors for that
    // file is closed. A second object that opens and closes the file would therefore lose the
    // first one's lock without shared bookkeeping.
    auto b = Opened(path, true, true);
    EXPECT_TRUE(b->XbLockRecord(100, 10));
    b->XbUnlock();
    EXPECT_TRUE(ChildProbe(path, 100, 10).locked);
    // Byte 105 lies inside the first object's range, so releasing it here must not open a gap
    // there.
    EXPECT_TRUE(b->XbLockRecord(105, 1));
    b->XbUnlock();
    EXPECT_TRUE(ChildProbe(path, 105, 1).locked);
    // Covers 108 to 112. After the close, the bytes from 110 on are free and the first object's
    // 100 to 109 remain.
    EXPECT_TRUE(b->XbLockRecord(108, 5));  // reaches past A's range
    b->XbCloseFile();
    auto p = ChildProbe(path, 100, 20);
    EXPECT_TRUE(p.locked);
    EXPECT_EQ(p.start, 100);
    EXPECT_EQ(p.len, 10);
    // An exclusive open that fails on the share mode drops nothing either.
    XBO_DiskFile x(path, true, false);
    EXPECT_THROW(x.XbReset(), EZivazadError);
  }
  EXPECT_TRUE(ChildProbe(path, 100, 10).locked);
  a->XbUnlock();
  EXPECT_FALSE(ChildProbe(path, 0, 200).locked);
}

TEST(DiskFile, RenameKeepsTheObjectOpenOrLeavesItClosed) {
  ScratchDir dir;
  const std::string path = dir / "t.dbf";
  WriteBytes(path, {'a', 'b'});
  auto f = Opened(path, true, true);
  EXPECT_TRUE(f->XbRename(dir / "sub/../u.dbf"));
  EXPECT_EQ(f->DFFILENAME, dir / "u.dbf");
  EXPECT_FALSE(f->DFCLOSED);
  EXPECT_TRUE(XB_IsListed(f.get()));

  // The target directory does not exist. After the failure the object is closed and off the list
  // but keeps its old name.
  EXPECT_EQ(ErrorOf([&] { f->XbRename(dir / "missing/v.dbf"); }), "Error on Rename of file " + (dir / "u.dbf"));
  EXPECT_TRUE(f->DFCLOSED);
  EXPECT_EQ(f->DFFILENAME, dir / "u.dbf");
  EXPECT_FALSE(XB_IsListed(f.get()));

  // A closed object never reaches descriptor 0: standard input is a pipe
  // holding data, and none of it is read.
  int pfd[2];
  ASSERT_EQ(pipe(pfd), 0);
  ASSERT_EQ(write(pfd[1], "data", 4), 4);
  // Standard input is saved before the pipe replaces it and is put back below, so later tests are
  // not affected.
  const int savedIn = dup(0);
  dup2(pfd[0], 0);
  char buf[4];
  const std::string name = dir / "u.dbf";
  EXPECT_EQ(ErrorOf([&] { f->XbRead(0, buf, 4); }), "Error 9 in FileSeek of file " + name + " at block 0");
  EXPECT_EQ(ErrorOf([&] { f->XbWrite(0, buf, 4); }), "Error 9 in FileSeek of file " + name + " at block 0");
  EXPECT_EQ(ErrorOf([&] { f->XbFileSize(); }), "Error getting FileSize for file " + name);
  // On a closed object a lock request returns false, where reading, writing and asking for the
  // size throw.
  EXPECT_FALSE(f->XbLockRecord(0, 1));
  // Without this, the read below would hang if the calls above had taken the bytes.
  fcntl(0, F_SETFL, O_NONBLOCK);
  EXPECT_EQ(read(0, buf, 4), 4);  // the pipe still holds its bytes
  dup2(savedIn, 0);
  close(savedIn);
  close(pfd[0]);
  close(pfd[1]);
}

TEST(DiskFile, FileListAndCloseAll) {
  ScratchDir dir;
  WriteBytes(dir / "a.dbf", {0});
  WriteBytes(dir / "b.dbt", {0});
  // Closes what is still open in the process, since the list is compared as a whole.
  XB_CloseAllFiles();
  EXPECT_EQ(XB_ListOpenFiles(), "##");
  auto a = Opened(dir / "a.dbf", true, true);
  auto b = Opened(dir / "b.dbt", true, true);
  EXPECT_EQ(XB_ListOpenFiles(), "#" + (dir / "a.dbf") + "; " + (dir / "b.dbt") + "#");
  b->XbCloseFile();
  EXPECT_FALSE(XB_IsListed(b.get()));
  // Enters the object in the list again, so that closing all files has two open objects to handle.
  b->XbReset();
  ASSERT_TRUE(a->XbLockRecord(3, 1));
  XB_CloseAllFiles();
  EXPECT_EQ(XB_ListOpenFiles(), "##");
  // The objects themselves live on, marked as closed; their owners still free them.
  EXPECT_TRUE(a->DFCLOSED);
  EXPECT_TRUE(b->DFCLOSED);
  EXPECT_FALSE(ChildProbe(dir / "a.dbf", 3, 1).locked);
  // A descriptor opened since then is not closed by the objects going away.
  const int fd = open((dir / "a.dbf").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  a.reset();
  b.reset();
  // F_GETFD gives -1 for a closed descriptor, which fails this comparison; a flag value of 0 or
  // FD_CLOEXEC passes.
  EXPECT_EQ(fcntl(fd, F_GETFD), 0 | (fcntl(fd, F_GETFD) & FD_CLOEXEC));
  char c;
  EXPECT_EQ(pread(fd, &c, 1, 0), 1);
  close(fd);
}

TEST(DiskFile, ThreadsOpeningLockingAndClosingLeaveTheListConsistent) {
  ScratchDir dir;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  // Compared with the count at the end, so objects left open by other tests do not matter.
  const int before = XB_OpenFileCount();
  for (int t = 0; t < 8; ++t) {
    const std::string path = dir / ("f" + std::to_string(t) + ".dbf");
    WriteBytes(path, std::vector<uint8_t>(16, 0));
    // The path is copied because the loop variable is gone before the thread ends; the counter is
    // shared by reference and outlives the threads, which are joined below.
    threads.emplace_back([path, &failures] {
      for (int i = 0; i < 1000; ++i) {
        XBO_DiskFile f(path, true, true);
        f.XbReset();
        // Each thread has a file of its own, so a refused lock would point to the bookkeeping the
        // threads share.
        if (!f.XbLockRecord(static_cast<uint32_t>(i % 8), 1)) ++failures;
        f.XbCloseFile();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(XB_OpenFileCount(), before);
}

}  // namespace
}  // namespace vantrel::disk_file_test
