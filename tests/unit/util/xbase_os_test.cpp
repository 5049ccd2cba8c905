/*
 * Runs operating-system helpers on real files, record locks and threads and compares their
 * results, stored error codes and printed messages. The file tests share a fixture that makes a
 * temporary directory for each test and removes it afterwards. Locks are probed from a forked
 * child, because POSIX record locks do not conflict within one process. Failures show in two
 * places, the return value and GETLASTERROR, so some tests reset the latter before the call they
 * check.
 */
#include "util/xbase_os.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace vantrel {
namespace {

namespace fs = std::filesystem;

class XbaseFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array.
    char tmpl[] = "/tmp/vantrel_xbase_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string File(const char* name) const { return (fs::path(dir_) / name).string(); }
  int Open(const char* name, int flags) const { return open(File(name).c_str(), flags | O_CREAT, 0644); }

  std::string dir_;
};

// Tries F_SETLK on 100..109 in a forked child: 0 granted, 1 refused with
// EAGAIN/EACCES, 2 anything else.
int ChildTryLock(const std::string& path) {
  // A child does not inherit its parent's record locks, so its request competes with them as any
  // other process's would.
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(path.c_str(), O_RDWR);
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 100;
    fl.l_len = 10;
    int rc = fcntl(fd, F_SETLK, &fl);
    // _exit leaves without flushing the parent's copied stdio buffers or running its exit
    // handlers. Ending the child also drops a lock it was granted, so a probe leaves nothing
    // behind.
    _exit(rc == 0 ? 0 : (errno == EAGAIN || errno == EACCES) ? 1 : 2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(XbaseText, Soundex) {
  struct {
    const char* in;
    const char* out;
  } rows[] = {{"", ""},           {"  lee ", "L000"},   {"x", "X000"},         {"7", "7000"},
              {"1ABC", "1120"},   {"ALLEN", "A500"},    {"EULER", "E600"},     {"ROBERT", "R163"},
              {"TYMCZAK", "T522"}, {"PFISTER", "P236"}, {"\t robert\r\n", "R163"}, {"   ", ""}};
  // Surrounding blanks, tabs and line ends are ignored. PFISTER gives P236: F shares the code of P
  // and adds no digit, then S, T and R give 2, 3 and 6.
  for (auto& r : rows) EXPECT_EQ(XBSOUNDEX(r.in), r.out) << '"' << r.in << '"';
}

TEST(XbaseText, WildPosition) {
  struct {
    const char* pat;
    const char* str;
    int32_t pos;
  } rows[] = {{"*", "q", 1},         {"*B", "ABC", 2},     {"*A", "A", 0},   {"A?C", "ABCD", 1},
              {"A?C*", "XABC", 0},   {"ABC", "AB", 0},     {"", "AB", 0},    {"*", "", 0},
              {"**", "ab", 1},       {"*?", "a?", 2},      {"*Z", "ABC", 0}, {"AB*", "ABXY", 1}};
  // Positions count from 1 and 0 means no match: *B finds the B of ABC at 2, while an empty
  // pattern or an empty string gives 0.
  for (auto& r : rows) EXPECT_EQ(XBSTRPOSWILD(r.pat, r.str), r.pos) << r.pat << " / " << r.str;
  EXPECT_EQ(XBSYSROOTDIRECTORY(), "/usr/");
}

TEST(XbaseText, CharsetHooksCopy) {
  char dst[8];
  // The Z filler shows how far a call writes: three characters and a terminator leave index 4
  // untouched.
  std::memset(dst, 'Z', sizeof dst);
  XBSYSCHARTOOEM("abcdef", dst, 3);
  EXPECT_EQ(std::string(dst, 5), std::string("abc\0Z", 5));
  std::memset(dst, 'Z', sizeof dst);
  XBSYSOEMTOCHAR("ab", dst, 5);
  EXPECT_EQ(std::string(dst, 4), std::string("ab\0Z", 4));
  char same[] = "xyz";
  // With source and target the same, a terminator after one character would cut the text to "x";
  // the buffer has to stay whole.
  XBSYSCHARTOOEM(same, same, 1);
  EXPECT_STREQ(same, "xyz");
}

TEST(XbaseText, SpawnStartsNothing) {
  EXPECT_EQ(XBSYSSPAWNANDWAIT("/bin/false", 0), 0);
  EXPECT_EQ(XBSYSSPAWN("/tmp/x/prog arg", 0), 38);
  EXPECT_EQ(GETLASTERROR(), 38);
}

TEST(XbaseErrors, LastErrorIsPerThread) {
  SETLASTERROR(17);
  int seen = -1;
  std::thread t([&] {
    SETLASTERROR(5);
    seen = GETLASTERROR();
  });
  t.join();
  EXPECT_EQ(seen, 5);
  EXPECT_EQ(GETLASTERROR(), 17);
}

TEST(XbaseErrors, SleepWaitsTheWholeTime) {
  const auto t0 = std::chrono::steady_clock::now();
  XBSYSSLEEP(50);
  // The steady clock is used because the wall clock may be set back during the wait.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(50));
  XBSYSSLEEP(0);
  XBSYSSLEEP(-5);
}

TEST_F(XbaseFiles, ReadWriteTruncateFlush) {
  int fd = Open("a.dbf", O_RDWR);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(XBSYSWRITEFILE(fd, 0, "hello world", 11), 11);
  char buf[16] = {};
  EXPECT_EQ(XBSYSREADFILE(fd, 6, buf, 16), 5);
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(XBSYSREADFILE(fd, 100, buf, 4), 0);
  // A negative offset gives -2, apart from the -1 of a failed system call; reading past the end is
  // no error and gives 0.
  EXPECT_EQ(XBSYSREADFILE(fd, -1, buf, 4), -2);
  EXPECT_EQ(XBSYSWRITEFILE(fd, -1, buf, 4), -2);
  EXPECT_EQ(XBSYSTRUNCATE(fd, 5), 0);
  EXPECT_EQ(XBSYSFILESIZE(fd), 5);
  EXPECT_TRUE(XBSYSFLUSHFILEBUFFERS(fd));
  close(fd);

  int wo = open(File("a.dbf").c_str(), O_WRONLY);
  ASSERT_GE(wo, 0);
  // Cleared first, so that the 9 below must come from this read.
  SETLASTERROR(0);
  EXPECT_EQ(XBSYSREADFILE(wo, 0, buf, 4), -1);
  EXPECT_EQ(GETLASTERROR(), 9);
  close(wo);
  int ro = open(File("a.dbf").c_str(), O_RDONLY);
  EXPECT_EQ(XBSYSTRUNCATE(ro, 0), -1);
  EXPECT_EQ(XBSYSWRITEFILE(ro, 0, "x", 1), -1);
  close(ro);
  EXPECT_EQ(XBSYSFILESIZE(-1), -1);
}

TEST_F(XbaseFiles, LargeSparseFile) {
  const std::string path = File("big.dat");
  ASSERT_EQ(std::system(("truncate -s 5G " + path).c_str()), 0);
  int fd = open(path.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(lseek(fd, 1234, SEEK_SET), 1234);
  // Asking for the size must leave the file position where it was, here at 1234.
  EXPECT_EQ(XBSYSFILESIZE(fd), 5368709120LL);
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 1234);
  const int64_t at = 4831838208LL;  // 4.5 GiB
  EXPECT_EQ(XBSYSWRITEFILE(fd, at, "MARK", 4), 4);
  char buf[8] = {};
  EXPECT_EQ(XBSYSREADFILE(fd, at - 2, buf, 8), 8);
  EXPECT_EQ(std::string(buf, 8), std::string("\0\0MARK\0\0", 8));
  // The read began at at - 2 and took 8 bytes, so it leaves the position at at + 6.
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), at + 6);
  close(fd);
}

TEST_F(XbaseFiles, RecordLocksAreSeenByOtherProcesses) {
  const std::string path = File("lock.dbf");
  int fd = Open("lock.dbf", O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(XBSYSWRITEFILE(fd, 0, std::string(200, 'x').data(), 200), 200);
  ASSERT_TRUE(XBSYSLOCKFILE(fd, 100, 10));

  const std::string listed =
      test::Capture("lslocks -n -r -o PID,TYPE,MODE,START,END -p " + std::to_string(getpid()) + " 2>/dev/null");
  // lslocks prints the last locked byte, 100 + 10 - 1 = 109.
  EXPECT_NE(listed.find(std::to_string(getpid()) + " POSIX WRITE 100 109"), std::string::npos) << listed;

  EXPECT_EQ(ChildTryLock(path), 1);
  // A second lock of the same process on the range is granted (locks belong to the process).
  int fd2 = open(path.c_str(), O_RDWR);
  EXPECT_TRUE(XBSYSLOCKFILE(fd2, 100, 10));
  close(fd2);  // closing any descriptor of the file drops the process's locks
  EXPECT_EQ(ChildTryLock(path), 0);

  ASSERT_TRUE(XBSYSLOCKFILE(fd, 100, 10));
  EXPECT_EQ(ChildTryLock(path), 1);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(XBSYSUNLOCKFILE(fd, 100, 10));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(ChildTryLock(path), 0);
  close(fd);
}

TEST_F(XbaseFiles, LockFailuresAndUnlockMessage) {
  int ro = Open("ro.dbf", O_RDONLY);
  ASSERT_GE(ro, 0);
  testing::internal::CaptureStdout();
  // A write lock needs a descriptor open for writing; on a read-only one fcntl fails with EBADF.
  EXPECT_FALSE(XBSYSLOCKFILE(ro, 0, 10));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(GETLASTERROR(), EBADF);
  // A closed handle (a high number, so that capturing stdout does not reuse it).
  const int closed = fcntl(ro, F_DUPFD, 900);
  ASSERT_GE(closed, 900);
  close(closed);
  close(ro);

  testing::internal::CaptureStdout();
  EXPECT_FALSE(XBSYSUNLOCKFILE(closed, 0, 10));
  // 9 is EBADF on Linux.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unlock failed: 9\n");
}

}  // namespace
}  // namespace vantrel
