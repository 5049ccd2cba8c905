/*
 * Checks how system errors become I/O codes, how codes become messages, and how a pending code is
 * kept until it is taken or raised. IoSetResult stores the code, IoPending looks at it, and
 * IoResultTake and IoCheck both clear it. The pending code belongs to the calling thread, so a
 * test that needs a clean start first takes whatever an earlier one left.
 */
#include "rtl/io_result.h"

#include <cerrno>
#include <thread>

#include <gtest/gtest.h>

#include "rtl/exceptions.h"

namespace vantrel {
namespace {

// Several errno values share one code, such as EACCES, EPERM, EROFS and EISDIR, which all give 5.
// EIO and EPIPE have no code of their own here and come back as their errno number.
TEST(IoResult, ErrnoMapsToCodes) {
  const struct {
    int err;
    int code;
  } cases[] = {{0, 0},          {ENOENT, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EMFILE, 4},
               {ENFILE, 4},     {EACCES, 5}, {EPERM, 5},   {EROFS, 5},        {EISDIR, 5},
               {EBADF, 6},      {ENOSPC, 101}, {EIO, EIO}, {EPIPE, 32}};
  for (const auto& c : cases) EXPECT_EQ(IoCodeFromErrno(c.err), c.code) << c.err;
}

// The I/O and run-time texts agree for codes 2 to 106 in the table and differ for 1 and from 200
// to 227, where only the run-time side has a text. Unknown codes are padded to three digits, so 7
// gives 007.
TEST(IoResult, MessagesOfCodes) {
  const struct {
    int code;
    const char* io;
    const char* run;
  } cases[] = {
      {2, "File not found", "File not found"},
      {3, "Invalid filename", "Invalid filename"},
      {4, "Too many open files", "Too many open files"},
      {5, "Access denied", "Access denied"},
      {6, "Invalid file handle", "Invalid file handle"},
      {15, "Invalid drive specified", "Invalid drive specified"},
      {100, "Read past end of file", "Read past end of file"},
      {101, "Disk Full", "Disk Full"},
      {102, "File not assigned", "File not assigned"},
      {103, "File not open", "File not open"},
      {104, "File not open for input", "File not open for input"},
      {105, "File not open for output", "File not open for output"},
      {106, "Invalid input", "Invalid input"},
      {0, "Unknown Run-Time error : 000", "Unknown Run-Time error : 000"},
      {7, "Unknown Run-Time error : 007", "Unknown Run-Time error : 007"},
      {32, "Unknown Run-Time error : 032", "Unknown Run-Time error : 032"},
      {999, "Unknown Run-Time error : 999", "Unknown Run-Time error : 999"},
      {1, "Unknown Run-Time error : 001", "Out of memory"},
      {200, "Unknown Run-Time error : 200", "Division by zero"},
      {201, "Unknown Run-Time error : 201", "Range check error"},
      {202, "Unknown Run-Time error : 202", "Stack overflow"},
      {203, "Unknown Run-Time error : 203", "Out of memory"},
      {204, "Unknown Run-Time error : 204", "Invalid pointer operation"},
      {205, "Unknown Run-Time error : 205", "Floating point overflow"},
      {206, "Unknown Run-Time error : 206", "Floating point underflow"},
      {210, "Unknown Run-Time error : 210", "Object reference is Nil"},
      {216, "Unknown Run-Time error : 216", "Access violation"},
      {227, "Unknown Run-Time error : 227", "Assertion failed"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IoErrorMessage(c.code), c.io) << c.code;
    EXPECT_EQ(RunErrorMessage(c.code), c.run) << c.code;
  }
}

TEST(IoResult, TakeClearsAndCheckRaisesOnce) {
  IoResultTake();
  IoCheck();  // nothing pending: nothing raised
  IoSetResult(103);
  // Looking does not clear: the same 103 is still there for the take that follows, and only the
  // second take gives 0.
  EXPECT_EQ(IoPending(), 103);
  EXPECT_EQ(IoResultTake(), 103);
  EXPECT_EQ(IoResultTake(), 0);
  IoSetResult(2);
  try {
    IoCheck();
    FAIL() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "File not found");
    EXPECT_STREQ(e.ClassName(), "EInOutError");
  }
  // The code was cleared although IoCheck left by an exception, so a later check would not raise
  // the same error again.
  EXPECT_EQ(IoPending(), 0);
}

TEST(IoResult, PendingCodeIsPerThread) {
  IoResultTake();
  IoSetResult(5);
  // Starts at -1 so that the 0 expected below can only come from the thread.
  int other = -1;
  std::thread t([&] {
    other = IoPending();
    IoSetResult(104);
  });
  t.join();
  EXPECT_EQ(other, 0);
  // The 104 set in the other thread did not replace this thread's 5.
  EXPECT_EQ(IoResultTake(), 5);
}

}  // namespace
}  // namespace vantrel
