/*
 * Gives random access to a file through one in-memory window of it. Each transfer starts at
 * FCurrPos; a seek keeps the window if the new position fits it, and otherwise flushes it and
 * restarts it, empty, at that position. BlockRead and BlockWrite alternate copying with seeking
 * and take an empty window as the cue to load. Changed bytes reach the file when the window moves,
 * is reloaded or resized, or when the file is closed.
 */
#include "rtl/binary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "rtl/console.h"
#include "rtl/exceptions.h"
#include "rtl/io_result.h"
#include "rtl/paths.h"

namespace vantrel {

namespace {

constexpr int64_t kLimit = int64_t{1} << 31;

[[noreturn]] void RaiseErrno() { RaiseIoError(IoCodeFromErrno(errno)); }

int64_t SizeOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) RaiseErrno();
  return st.st_size;
}

}  // namespace

TBinaryFile::TBinaryFile() : FBuf(8192) {}

TBinaryFile::~TBinaryFile() {
  Unregister();
  try {
    // In a destructor the virtual WriteBuffer resolves to this class's version, so a derived
    // override takes no part in this last flush.
    CloseBinaryFile();
  } catch (...) {
    // A failed flush cannot be reported from here; the descriptor is closed.
  }
  // Still open only if the flush raised before CloseBinaryFile gave up the descriptor.
  if (FFd >= 0) ::close(FFd);
}

void TBinaryFile::CheckPosition(int64_t End) const {
  if (End >= kLimit) throw EInOutError("File position beyond 2 GiB");
}

bool TBinaryFile::OpenBinaryFile(std::string_view FName, uint16_t FMode) {
  if (IsOpen()) CloseBinaryFile();
  const std::string name(FName);
  if (!UsableFileName(name)) {
    errno = ENOENT;  // names no file, and none can be made under it
    RaiseErrno();
  }
  int access = FMode & 3;
  const int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
  struct stat st {};
  int fd;
  if (::stat(name.c_str(), &st) == 0)
    fd = ::open(name.c_str(), flags | O_CLOEXEC);
  else
    fd = ::open(name.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
  if (fd < 0) RaiseErrno();
  int64_t size = 0;
  // No field owns the descriptor yet, so a failed size check has to close it here; the object
  // stays closed.
  try {
    size = SizeOf(fd);
    if (size >= kLimit) throw EInOutError("File too large");
  } catch (...) {
    ::close(fd);
    throw;
  }
  FFd = fd;
  FCurrPos = 0;
  FBufStart = 0;
  FBufChars = 0;
  FNeedWritten = false;
  FCurrSize = size;
  return true;
}

bool TBinaryFile::CloseBinaryFile() {
  if (!IsOpen()) return false;
  if (FNeedWritten) WriteBuffer();
  const int fd = FFd;
  // Cleared before the close, so that after a failing close the destructor does not close the same
  // number again.
  FFd = -1;
  if (::close(fd) != 0) RaiseErrno();
  return true;
}

bool TBinaryFile::SeekBinaryFile(uint32_t FP) {
  const int64_t fp = FP;
  CheckPosition(fp);
  bool result = IsOpen();
  // With FBufChars 0 the upper bound lies one below FBufStart, so an empty buffer never matches.
  if (fp >= FBufStart && fp <= FBufStart + FBufChars - 1) {
    FCurrPos = FP;
  } else if (fp >= FBufStart && fp < FBufStart + FBufSize - 1 && fp >= FCurrSize &&
             FBufStart + FBufChars >= FCurrSize) {
    // At or past the end, and the buffer holds the file up to its end.
    FCurrPos = FP;
    // Example: the buffer holds a 100-byte file from 0 and the seek goes to 150; bytes 100 to 149
    // become zero and FBufChars 150.
    const int64_t need = fp - FBufStart;
    if (need > FBufChars) {
      std::fill(FBuf.begin() + FBufChars, FBuf.begin() + need, '\0');
      FBufChars = static_cast<uint16_t>(need);
    }
  } else {
    // Must come before FBufStart changes, which still says where these bytes belong.
    if (FNeedWritten && FBufChars > 0) result = WriteBuffer();
    FBufStart = fp;
    FCurrPos = FP;
    FBufChars = 0;
  }
  return result;
}

bool TBinaryFile::WriteBuffer() {
  std::size_t done = 0;
  while (done < FBufChars) {
    const ssize_t n = ::pwrite(FFd, FBuf.data() + done, FBufChars - done, FBufStart + static_cast<int64_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // FNeedWritten stays set on a failure, so a later flush starts again from the first byte.
    if (n < 0) RaiseErrno();
    if (n == 0) RaiseIoError(kIoDiskFull);
    done += static_cast<std::size_t>(n);
  }
  if (FBufStart + FBufChars > FCurrSize) FCurrSize = FBufStart + FBufChars;
  FNeedWritten = false;
  return true;
}

bool TBinaryFile::LoadBuffer() {
  if (FNeedWritten) WriteBuffer();
  if (FBufStart >= SizeOf(FFd)) {
    FBufChars = 0;
    return true;
  }
  WriteProgramOutput("*");
  ssize_t n;
  do {
    n = ::pread(FFd, FBuf.data(), FBufSize, FBufStart);
  } while (n < 0 && errno == EINTR);
  if (n < 0) RaiseErrno();
  FBufChars = static_cast<uint16_t>(n);
  return true;
}

bool TBinaryFile::BlockRead(void* Dest, uint16_t Num, uint16_t& NumRead) {
  if (!IsOpen()) return false;
  if (Dest == nullptr && Num > 0) throw EAccessViolation();
  char* out = static_cast<char*>(Dest);
  NumRead = 0;
  // Seeking to the current position empties the buffer if that position is past its valid bytes,
  // and the loop then loads. Reading 9000 bytes from 0 of a 10000-byte file copies 8192, loads the
  // remaining 1808 and copies 808 of them.
  bool result = SeekBinaryFile(FCurrPos);
  while (NumRead < Num && result) {
    if (FBufChars == 0) result = LoadBuffer();
    const int64_t avail = FBufChars - (int64_t{FCurrPos} - FBufStart);
    const int64_t n = std::min<int64_t>(Num - NumRead, std::max<int64_t>(avail, 0));
    if (n > 0) std::memcpy(out + NumRead, FBuf.data() + (FCurrPos - FBufStart), static_cast<std::size_t>(n));
    NumRead = static_cast<uint16_t>(NumRead + n);
    result = SeekBinaryFile(static_cast<uint32_t>(FCurrPos + n));
    if (int64_t{FCurrPos} >= FCurrSize) break;
    if (n == 0 && FBufChars == 0) break;  // nothing more to load
  }
  return result;
}

bool TBinaryFile::BlockWrite(const void* Source, uint16_t Num) {
  if (!IsOpen()) return false;
  if (Source == nullptr && Num > 0) throw EAccessViolation();
  // Checked for the whole write at once, so a refused write has copied nothing.
  CheckPosition(int64_t{FCurrPos} + Num);
  const char* in = static_cast<const char*>(Source);
  int64_t sum = 0;
  bool result = true;
  while (sum < Num && result) {
    int64_t n = Num - sum;
    const int64_t at = int64_t{FCurrPos} - FBufStart;
    if (int64_t{FCurrPos} >= FCurrSize) {
      // At the end of the file the valid part is stretched to take the new bytes, up to the buffer
      // size; elsewhere a pass overwrites only bytes already loaded.
      const int64_t chars = std::min<int64_t>(std::max<int64_t>(FBufChars, at + n), FBufSize);
      if (at > FBufChars) std::fill(FBuf.begin() + FBufChars, FBuf.begin() + std::min<int64_t>(at, FBufSize), '\0');
      FBufChars = static_cast<uint16_t>(chars);
    }
    n = std::min<int64_t>(n, FBufChars - at);
    if (n > 0) {
      std::memcpy(FBuf.data() + at, in + sum, static_cast<std::size_t>(n));
      sum += n;
      FNeedWritten = true;
    } else {
      // The buffer is empty or ends before the position, as when SetBufferSize shrank it; the seek
      // below restarts it there.
      n = 0;
    }
    result = SeekBinaryFile(static_cast<uint32_t>(FCurrPos + n));
    if (result && FBufChars == 0) {
      // A remainder smaller than the buffer needs the file's own bytes around it, or the flush
      // would overwrite them. A larger one replaces the whole buffer, so loading is skipped.
      if (Num - sum < FBufSize) {
        result = LoadBuffer();
        // Nothing to load before the known end: the file was cut meanwhile.
        if (FBufChars == 0 && int64_t{FCurrPos} < FCurrSize) FCurrSize = FCurrPos;
      } else {
        FBufChars = FBufSize;
      }
    }
  }
  return result;
}

uint32_t TBinaryFile::BinaryFileSize() {
  if (!IsOpen()) RaiseIoError(kIoNotOpen);
  return static_cast<uint32_t>(SizeOf(FFd));
}

void TBinaryFile::SetBufferSize(uint16_t Value) {
  if (Value == 0) throw ERangeError();
  if (Value == FBufSize) return;
  if (FNeedWritten) WriteBuffer();
  FBuf.assign(Value, '\0');
  FBufSize = Value;
  FBufChars = 0;
  if (!IsOpen()) RaiseIoError(kIoNotOpen);
  ssize_t n;
  do {
    n = ::pread(FFd, FBuf.data(), FBufSize, FBufStart);
  } while (n < 0 && errno == EINTR);
  if (n < 0) RaiseErrno();
  FBufChars = static_cast<uint16_t>(n);
}

}  // namespace vantrel
