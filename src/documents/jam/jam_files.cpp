/*
 * Wraps the POSIX file calls for the message base, working on plain descriptors that the caller
 * owns and must close. Each method leaves Errno at 0, even after a failure, so results are judged
 * by the return value: -1 for a handle, lock or position, and a short count for a transfer.
 */
#include "documents/jam/jam_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "rtl/paths.h"

namespace vantrel {

int32_t QJFILEIO::CreateFile(const std::string& FileName) {
  // An existing file is emptied. The descriptor is not passed on to programs started with exec.
  const int h = UsableFileName(FileName) ? ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666) : -1;
  Errno = 0;
  return h < 0 ? -1 : h;
}

int32_t QJFILEIO::OpenFile(const std::string& FileName) {
  const int h = UsableFileName(FileName) ? ::open(FileName.c_str(), O_RDWR | O_CLOEXEC) : -1;
  Errno = 0;
  return h < 0 ? -1 : h;
}

int32_t QJFILEIO::CloseFile(int32_t Handle) {
  // Handles of -1 are skipped, so a file that never opened can be closed too.
  if (Handle >= 0) ::close(Handle);
  Errno = 0;
  return 0;
}

int32_t QJFILEIO::UnlinkFile(const std::string& FileName) {
  if (UsableFileName(FileName)) ::unlink(FileName.c_str());
  Errno = 0;
  return 0;
}

int32_t QJFILEIO::LockFile(int32_t Handle, bool DoLock) {
  int r;
  do {
    // Waits until the exclusive lock is free; a signal that interrupts the wait only starts it
    // again. The lock is advisory and binds only programs that also use flock.
    r = ::flock(Handle, DoLock ? LOCK_EX : LOCK_UN);
  } while (r != 0 && errno == EINTR);
  Errno = 0;
  return r == 0 ? 0 : -1;
}

int32_t QJFILEIO::SeekFile(int32_t Handle, uint8_t FromWhere, int32_t FilePos) {
  const int whence = FromWhere == 0 ? SEEK_SET : FromWhere == 1 ? SEEK_CUR : SEEK_END;
  const off_t r = FromWhere > 2 ? -1 : ::lseek(Handle, FilePos, whence);
  Errno = 0;
  // Positions must fit a signed 32-bit value; larger ones are reported as -1.
  if (r < 0 || r > INT32_MAX) return -1;
  return static_cast<int32_t>(r);
}

int32_t QJFILEIO::PosFile(int32_t Handle) { return SeekFile(Handle, 1, 0); }

void QJFILEIO::Append(int32_t Handle) { SeekFile(Handle, 2, 0); }

void QJFILEIO::SetVerify(bool) { Errno = 0; }
bool QJFILEIO::GetVerify() {
  Errno = 0;
  return true;
}

// Finding the end moves the position, so it is put back unless it was there already. On a handle
// that cannot seek both calls give -1, which counts as the end.
bool QJFILEIO::EndOfFile(int32_t Handle) {
  const int32_t cur = SeekFile(Handle, 1, 0);
  const int32_t end = SeekFile(Handle, 2, 0);
  const bool at_end = end == cur;
  if (!at_end) SeekFile(Handle, 0, cur);
  Errno = 0;
  return at_end;
}

void QJFILEIO::Truncate(int32_t Handle) {
  // The cut is made at the current position, so the caller seeks there first.
  const off_t pos = ::lseek(Handle, 0, SEEK_CUR);
  if (pos >= 0 && ::ftruncate(Handle, pos) != 0) {
    // the result is not reported
  }
  Errno = 0;
}

uint16_t QJFILEIO::ReadFile(int32_t Handle, void* Buffer, uint16_t DatLen) {
  std::size_t done = 0;
  // A single read may deliver less than asked, so it repeats until the buffer is full or the file
  // ends.
  while (done < DatLen) {
    const ssize_t n = ::read(Handle, static_cast<char*>(Buffer) + done, DatLen - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      done = 0;  // a failure is no count
      break;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  Errno = 0;
  return static_cast<uint16_t>(done);
}

uint16_t QJFILEIO::WriteFile(int32_t Handle, const void* Buffer, uint16_t DatLen) {
  std::size_t done = 0;
  while (done < DatLen) {
    const ssize_t n = ::write(Handle, static_cast<const char*>(Buffer) + done, DatLen - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes also counts as failure, or the loop might never finish. Bytes written
    // before that stay in the file although 0 is returned.
    if (n <= 0) {
      done = 0;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  Errno = 0;
  return static_cast<uint16_t>(done);
}

void QJFILEIO::Flush(int32_t Handle) {
  if (::fsync(Handle) != 0) {
    // the answer is not looked at
  }
  Errno = 0;
}

}  // namespace vantrel
