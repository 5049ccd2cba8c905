// The per-thread I/O result of the file routines.
//
// Every file operation leaves a code here (0 when it succeeded).  While a
// code is pending, every file operation returns at once without doing
// anything.  A quiet routine leaves the code pending; IOResult reads it and
// clears it; a raising routine turns it into EInOutError and clears it.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

// The codes the file layer produces.
enum IoCode : int {
  kIoOk = 0,
  kIoFileNotFound = 2,
  kIoPathNotFound = 3,      // "Invalid filename"
  kIoTooManyOpenFiles = 4,
  kIoAccessDenied = 5,
  kIoInvalidHandle = 6,
  kIoInvalidDrive = 15,
  kIoReadPastEof = 100,
  kIoDiskFull = 101,
  kIoNotAssigned = 102,
  kIoNotOpen = 103,
  kIoNotOpenForInput = 104,
  kIoNotOpenForOutput = 105,
  kIoInvalidInput = 106,
};

namespace io_detail {
inline thread_local int pending_io_result = 0;
inline thread_local int last_os_error = 0;
}

// The pending code of this thread, without clearing it.
inline int IoPending() { return io_detail::pending_io_result; }
// Sets the pending code (only a non-zero code is ever kept over another:
// callers set a code only when nothing is pending).
inline void IoSetResult(int code) { io_detail::pending_io_result = code; }
// LastOSError: the errno of this thread's last failed directory routine
// (GetCurrentDir, SetCurrentDir), kept until another one fails.
inline int LastOsError() { return io_detail::last_os_error; }
inline void SetLastOsError(int err) { io_detail::last_os_error = err; }
// IOResult: the pending code, cleared by reading it.
inline int IoResultTake() {
  const int code = io_detail::pending_io_result;
  io_detail::pending_io_result = 0;
  return code;
}

// errno to I/O code: ENOENT 2; ENOTDIR, ENAMETOOLONG 3; EMFILE, ENFILE 4;
// EACCES, EPERM, EROFS, EISDIR 5; EBADF 6; ENOSPC 101; any other errno
// keeps its own number (0 gives 0; EPIPE, a pipe whose reader is gone, 32).
int IoCodeFromErrno(int err);
// Sets the pending code from ERR (errno).
inline void IoSetErrno(int err) { IoSetResult(IoCodeFromErrno(err)); }

// The message of an I/O code: "File not found", "Invalid filename", ...,
// and "Unknown Run-Time error : %3.3d" for a code without one (a closed
// pipe's 32 among them).
std::string IoErrorMessage(int code);
// The message of run-time error CODE: the I/O messages above plus
// 1 and 203 "Out of memory", 200 "Division by zero", 201 "Range check error",
// 202 "Stack overflow", 204 "Invalid pointer operation", 205 "Floating point
// overflow", 206 "Floating point underflow", 210 "Object reference is Nil",
// 216 "Access violation", 227 "Assertion failed".
std::string RunErrorMessage(int code);

// Raises EInOutError with CODE's message.
[[noreturn]] void RaiseIoError(int code);
// What a raising routine does after its operation: a pending code is
// cleared and raised; nothing pending does nothing.
inline void IoCheck() {
  if (io_detail::pending_io_result != 0) RaiseIoError(IoResultTake());
}

}  // namespace vantrel
