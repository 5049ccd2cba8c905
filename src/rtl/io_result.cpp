/*
 * Translates failure codes in two steps: errno values into I/O codes, and codes into message text.
 * Both message functions consult the I/O table first and end in the same numbered fallback;
 * RunErrorMessage tries the run-time errors in between. The pending code is neither read nor
 * changed here.
 */
#include "rtl/io_result.h"

#include <cerrno>
#include <cstdio>

#include "rtl/exceptions.h"

namespace vantrel {

int IoCodeFromErrno(int err) {
  switch (err) {
    case 0: return kIoOk;
    case ENOENT: return kIoFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return kIoPathNotFound;
    case EMFILE:
    case ENFILE: return kIoTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kIoAccessDenied;
    case EBADF: return kIoInvalidHandle;
    case ENOSPC: return kIoDiskFull;
    // Unmapped numbers pass through unchanged, so a failure never turns into 0.
    default: return err;
  }
}

namespace {

// Null means no entry, which lets each caller choose what to try next.
const char* IoMessageOrNull(int code) {
  switch (code) {
    case kIoFileNotFound: return "File not found";
    case kIoPathNotFound: return "Invalid filename";
    case kIoTooManyOpenFiles: return "Too many open files";
    case kIoAccessDenied: return "Access denied";
    case kIoInvalidHandle: return "Invalid file handle";
    case kIoInvalidDrive: return "Invalid drive specified";
    case kIoReadPastEof: return "Read past end of file";
    case kIoDiskFull: return "Disk Full";
    case kIoNotAssigned: return "File not assigned";
    case kIoNotOpen: return "File not open";
    case kIoNotOpenForInput: return "File not open for input";
    case kIoNotOpenForOutput: return "File not open for output";
    case kIoInvalidInput: return "Invalid input";
    default: return nullptr;
  }
}

std::string UnknownRunError(int code) {
  char buf[48];
  // Pads to three digits, so 32 prints as 032. The longest int adds 11 characters to the 25 of the
  // text, which fits in 48 with the terminator.
  std::snprintf(buf, sizeof buf, "Unknown Run-Time error : %3.3d", code);
  return buf;
}

}  // namespace

std::string IoErrorMessage(int code) {
  if (const char* m = IoMessageOrNull(code)) return m;
  return UnknownRunError(code);
}

std::string RunErrorMessage(int code) {
  if (const char* m = IoMessageOrNull(code)) return m;
  switch (code) {
    case 1:
    case 203: return "Out of memory";
    case 200: return "Division by zero";
    case 201: return "Range check error";
    case 202: return "Stack overflow";
    case 204: return "Invalid pointer operation";
    case 205: return "Floating point overflow";
    case 206: return "Floating point underflow";
    case 210: return "Object reference is Nil";
    case 216: return "Access violation";
    case 227: return "Assertion failed";
    default: return UnknownRunError(code);
  }
}

// Leaves the pending code alone; IoCheck clears it by taking it before the call.
void RaiseIoError(int code) { throw EInOutError(IoErrorMessage(code)); }

}  // namespace vantrel
