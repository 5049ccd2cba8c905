#include "rtl/file_io.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rtl/io_result.h"
#include "rtl/paths.h"
#include "rtl/run_resources.h"
#include "rtl/strings.h"

namespace vantrel {

namespace {

constexpr std::size_t kTextBufferSize = 4096;

std::string NulTerminated(std::string_view s) { return std::string(s); }

// open() that retries on EINTR; sets the pending code on failure.  A
// folder opens for reading but holds no file's bytes: it is refused as an
// open for writing refuses it (EISDIR, code 5).
int OpenFile(const std::string& name, int flags) {
  if (!UsableFileName(name)) {
    IoSetResult(kIoPathNotFound);
    return -1;
  }
  int fd;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (struct stat st; fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    fd = -1;
    errno = EISDIR;
  }
  if (fd < 0) IoSetErrno(errno);
  return fd;
}

bool WriteAll(int fd, const char* p, std::size_t n, std::size_t* written) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(fd, p + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (written) *written = done;
      IoSetErrno(errno);
      return false;
    }
    if (w == 0) {
      if (written) *written = done;
      IoSetResult(kIoDiskFull);
      return false;
    }
    done += static_cast<std::size_t>(w);
  }
  if (written) *written = done;
  return true;
}

void CloseFd(int& fd) {
  if (fd >= 0) {
    ::close(fd);  // the descriptor is gone whatever close() says
    fd = -1;
  }
}

void EraseName(const std::string& name) {
  if (!UsableFileName(name)) {
    IoSetResult(kIoPathNotFound);
    return;
  }
  if (::unlink(name.c_str()) != 0) IoSetErrno(errno);
}

bool RenameName(const std::string& from, std::string_view to) {
  const std::string target = NulTerminated(to);
  if (!UsableFileName(from) || !UsableFileName(target) || target.empty()) {
    IoSetResult(kIoPathNotFound);
    return false;
  }
  if (::rename(from.c_str(), target.c_str()) != 0) {
    IoSetErrno(errno);
    return false;
  }
  return true;
}

// Whether a file may be read or written: no I/O error pending, assigned and
// open; otherwise the I/O result says why not.
bool FileReady(bool Assigned, uint32_t Mode) {
  if (IoPending() != 0) return false;
  if (!Assigned) {
    IoSetResult(kIoNotAssigned);
    return false;
  }
  if (Mode == fmClosed) {
    IoSetResult(kIoNotOpen);
    return false;
  }
  return true;
}

}  // namespace

// ---- Untyped files -------------------------------------------------------

UntypedFile::~UntypedFile() { CloseFd(fd_); }

UntypedFile& UntypedFile::Unassigned() {
  static UntypedFile* const nil = new UntypedFile();  // never freed: shared by every thread
  return *nil;
}

UntypedFile& UntypedFile::Of(const void* slot) {
  UntypedFile* f = RunResources::Current().UntypedAt(slot);
  return f ? *f : Unassigned();
}

bool UntypedFile::Ready() { return FileReady(assigned_, mode_); }

void UntypedFile::Reset(int64_t record_size) {
  if (IoPending() != 0) return;
  if (!assigned_) return IoSetResult(kIoNotAssigned);
  if (record_size < 1) return IoSetResult(kIoInvalidInput);
  CloseFd(fd_);
  mode_ = fmClosed;
  int fd = OpenFile(name_, O_RDWR);
  uint32_t mode = fmInOut;
  if (fd < 0 && (IoPending() == kIoAccessDenied)) {
    struct stat st;
    // A directory stays refused; a file we may only read opens read-only.
    if (::stat(name_.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) {
      IoSetResult(0);
      fd = OpenFile(name_, O_RDONLY);
      mode = fmInput;
    }
  }
  if (fd < 0) return;
  fd_ = fd;
  mode_ = mode;
  record_size_ = record_size;
}

void UntypedFile::Rewrite(int64_t record_size) {
  if (IoPending() != 0) return;
  if (!assigned_) return IoSetResult(kIoNotAssigned);
  if (record_size < 1) return IoSetResult(kIoInvalidInput);
  CloseFd(fd_);
  mode_ = fmClosed;
  const int fd = OpenFile(name_, O_RDWR | O_CREAT | O_TRUNC);
  if (fd < 0) return;
  fd_ = fd;
  mode_ = fmInOut;
  record_size_ = record_size;
}

void UntypedFile::Close() {
  if (!Ready()) return;
  CloseFd(fd_);
  mode_ = fmClosed;
}

void UntypedFile::Erase() {
  if (IoPending() != 0) return;
  if (!assigned_) return IoSetResult(kIoNotAssigned);
  // The file must be closed: erasing an open one would throw away what it
  // holds and what is still written to it, with no error.
  if (mode_ != fmClosed) return IoSetResult(kIoAccessDenied);
  EraseName(name_);
}

void UntypedFile::Rename(std::string_view new_name) {
  if (IoPending() != 0) return;
  if (!assigned_) return IoSetResult(kIoNotAssigned);
  if (RenameName(name_, new_name)) name_ = std::string(new_name);
}

int64_t UntypedFile::ReadBytes(char* dst, int64_t bytes) {
  int64_t done = 0;
  while (done < bytes) {
    const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(bytes - done, SSIZE_MAX));
    const ssize_t r = ::read(fd_, dst + done, want);
    if (r < 0) {
      if (errno == EINTR) continue;
      IoSetErrno(errno);
      break;
    }
    if (r == 0) break;
    done += r;
  }
  return done;
}

int64_t UntypedFile::BlockRead(void* buf, int64_t count) {
  if (!Ready()) return 0;
  if (count <= 0) return 0;
  if (count > INT64_MAX / record_size_) {
    IoSetResult(kIoInvalidInput);
    return 0;
  }
  return ReadBytes(static_cast<char*>(buf), count * record_size_) / record_size_;
}

int64_t UntypedFile::BlockReadString(void* aslot, int64_t count) {
  if (!Ready()) return 0;
  if (count <= 0) return 0;
  if (AStrLength(aslot) < count) AStrSetLength(aslot, count);
  char* chars = AStrUnique(aslot);
  // Never past the string's own characters, whatever the record size.
  const int64_t fit = AStrLength(aslot) / record_size_;
  return BlockRead(chars, std::min(count, fit));
}

int64_t UntypedFile::BlockWrite(const void* buf, int64_t count) {
  if (!Ready()) return 0;
  if (count <= 0) return 0;
  if (mode_ == fmInput) {
    IoSetResult(kIoNotOpenForOutput);
    return 0;
  }
  if (count > INT64_MAX / record_size_) {
    IoSetResult(kIoInvalidInput);
    return 0;
  }
  std::size_t written = 0;
  WriteAll(fd_, static_cast<const char*>(buf), static_cast<std::size_t>(count * record_size_), &written);
  return static_cast<int64_t>(written) / record_size_;
}

int64_t UntypedFile::BlockWriteString(const void* aslot, int64_t count) {
  // Never past the string's own characters: what is short shows in the
  // count written, as a short read does.
  const int64_t fit = AStrLength(aslot) / record_size_;
  return BlockWrite(AStrView(aslot).data(), std::min(count, fit));
}

int64_t UntypedFile::FileSize() {
  if (!Ready()) return 0;
  struct stat st;
  if (::fstat(fd_, &st) != 0) {
    IoSetErrno(errno);
    return 0;
  }
  return st.st_size / record_size_;
}

int64_t UntypedFile::FilePos() {
  if (!Ready()) return 0;
  const off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0) {
    IoSetErrno(errno);
    return 0;
  }
  return pos / record_size_;
}

bool UntypedFile::Eof() {
  if (!Ready()) return true;
  struct stat st;
  const off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0 || ::fstat(fd_, &st) != 0) {
    IoSetErrno(errno);
    return true;
  }
  // In records, as FilePos and FileSize count: the bytes of a record cut
  // short at the end are no record more to read.
  return pos / record_size_ >= st.st_size / record_size_;
}

void UntypedFile::Seek(int64_t pos) {
  if (!Ready()) return;
  if (pos < 0 || pos > INT64_MAX / record_size_) return IoSetResult(kIoInvalidInput);
  if (::lseek(fd_, pos * record_size_, SEEK_SET) < 0) IoSetErrno(errno);
}

void UntypedFile::Truncate() {
  if (!Ready()) return;
  if (mode_ == fmInput) return IoSetResult(kIoNotOpenForOutput);
  const off_t pos = ::lseek(fd_, 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(fd_, pos) != 0) IoSetErrno(errno);
}

// ---- Text files ----------------------------------------------------------

TextFile::~TextFile() {
  if (fd_ >= 0 && (mode_ == fmOutput || mode_ == fmAppend) && !buf_.empty()) {
    // A failure here has no script left to report to: the thread's pending
    // code stays what it was.
    const int pending = IoPending();
    WriteAll(fd_, buf_.data(), buf_.size(), nullptr);
    IoSetResult(pending);
  }
  CloseFd(fd_);
}

TextFile& TextFile::Unassigned() {
  static TextFile* const nil = new TextFile();
  return *nil;
}

TextFile& TextFile::Of(const void* slot) {
  TextFile* f = RunResources::Current().TextAt(slot);
  return f ? *f : Unassigned();
}

bool TextFile::Ready() { return FileReady(assigned_, mode_); }

bool TextFile::FlushBuffer() {
  if (buf_.empty()) return true;
  const bool ok = WriteAll(fd_, buf_.data(), buf_.size(), nullptr);
  buf_.clear();
  return ok;
}

bool TextFile::FillBuffer() {
  buf_.resize(kTextBufferSize);
  pos_ = 0;
  for (;;) {
    const ssize_t r = ::read(fd_, buf_.data(), buf_.size());
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      IoSetErrno(errno);
      buf_.clear();
      return false;
    }
    buf_.resize(static_cast<std::size_t>(r));
    return r > 0;
  }
}

void TextFile::Reset() {
  if (IoPending() != 0) return;
  if (!assigned_) return IoSetResult(kIoNotAssigned);
  if (mode_ != fmClosed) Close();
  if (IoPending() != 0) return;
  const int fd = OpenFile(name_, O_RDONLY);
  if (fd < 0) return;
  fd_ = fd;
  mode_ = fmInput;
  buf_.clear();
  pos_ = 0;
  skip_lf_ = false;
}

void TextFile::Rewrite() {
  if (IoPending() != 0) return;
  if (!assigned_) return IoSetResult(kIoNotAssigned);
  if (mode_ != fmClosed) Close();
  if (IoPending() != 0) return;
  const int fd = OpenFile(name_, O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return;
  fd_ = fd;
  mode_ = fmOutput;
  buf_.clear();
  pos_ = 0;
}

void TextFile::Append() {
  if (IoPending() != 0) return;
  if (!assigned_) return IoSetResult(kIoNotAssigned);
  if (mode_ != fmClosed) Close();
  if (IoPending() != 0) return;
  const int fd = OpenFile(name_, O_WRONLY | O_APPEND);
  if (fd < 0) return;
  fd_ = fd;
  mode_ = fmAppend;
  buf_.clear();
  pos_ = 0;
}

void TextFile::Close() {
  if (!Ready()) return;
  if (mode_ == fmOutput || mode_ == fmAppend) FlushBuffer();
  CloseFd(fd_);
  mode_ = fmClosed;
  // The buffer's memory goes too: a closed file object lives on until the
  // run ends (a routine that opens a local text file on every call keeps
  // one each time), so it should hold as little as it can.
  std::string().swap(buf_);
  pos_ = 0;
  skip_lf_ = false;
}

bool TextFile::Eof() {
  if (!Ready()) return true;
  if (mode_ != fmInput) {
    IoSetResult(kIoNotOpenForInput);
    return true;
  }
  return !HaveInput();
}

void TextFile::Write(std::string_view s) {
  if (!Ready()) return;
  if (mode_ == fmInput) return IoSetResult(kIoNotOpenForOutput);
  if (buf_.size() + s.size() > kTextBufferSize) {
    if (!FlushBuffer()) return;
    if (s.size() >= kTextBufferSize) {
      WriteAll(fd_, s.data(), s.size(), nullptr);
      return;
    }
  }
  buf_.append(s);
}

void TextFile::WriteLn(std::string_view s) {
  Write(s);
  Write("\n");
}

std::string TextFile::ReadLn() {
  std::string line;
  if (!Ready()) return line;
  if (mode_ != fmInput) {
    IoSetResult(kIoNotOpenForInput);
    return line;
  }
  while (HaveInput()) {
    const char* start = buf_.data() + pos_;
    const char* end = buf_.data() + buf_.size();
    // The first LF, then the first CR before it (two scans the library
    // makes a block at a time).
    const std::size_t left = static_cast<std::size_t>(end - start);
    const char* stop = static_cast<const char*>(std::memchr(start, '\n', left));
    if (stop == nullptr) stop = end;
    if (const void* cr = std::memchr(start, '\r', static_cast<std::size_t>(stop - start)))
      stop = static_cast<const char*>(cr);
    line.append(start, static_cast<std::size_t>(stop - start));
    pos_ += static_cast<std::size_t>(stop - start);
    if (stop == end) continue;
    // A line ends at LF, CR LF or a lone CR.  The LF of a CR LF may be the
    // first byte of the next read: it is skipped when that read is made.
    ++pos_;
    if (*stop == '\r') {
      if (pos_ < buf_.size()) {
        if (buf_[pos_] == '\n') ++pos_;
      } else {
        skip_lf_ = true;
      }
    }
    break;
  }
  return line;
}

bool TextFile::HaveInput() {
  for (;;) {
    if (pos_ >= buf_.size() && !FillBuffer()) {
      skip_lf_ = false;
      return false;
    }
    if (!skip_lf_) return true;
    skip_lf_ = false;
    if (buf_[pos_] == '\n') ++pos_;
  }
}

bool TextFile::SeekEof() {
  if (!Ready()) return true;
  if (mode_ != fmInput) {
    IoSetResult(kIoNotOpenForInput);
    return true;
  }
  for (;;) {
    if (!HaveInput()) return true;
    const char c = buf_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
    ++pos_;
  }
}

void TextFile::Flush() {
  if (!Ready()) return;
  if (mode_ == fmInput) return;
  FlushBuffer();
}

void TextFile::Erase() {
  if (IoPending() != 0) return;
  if (!assigned_) return IoSetResult(kIoNotAssigned);
  // The file must be closed: erasing an open one would throw away what it
  // holds and what is still written to it, with no error.
  if (mode_ != fmClosed) return IoSetResult(kIoAccessDenied);
  EraseName(name_);
}

void TextFile::Rename(std::string_view new_name) {
  if (IoPending() != 0) return;
  if (!assigned_) return IoSetResult(kIoNotAssigned);
  if (RenameName(name_, new_name)) name_ = std::string(new_name);
}

// ---- Whole-file append ---------------------------------------------------

void AppendLineToFile(std::string_view name, std::string_view text) {
  IoCheck();
  // One open that appends or creates (never truncating what another writer
  // made in between) and one write of the whole line, so lines appended by
  // several runs at once stay whole.
  const int fd = OpenFile(std::string(name), O_WRONLY | O_APPEND | O_CREAT);
  IoCheck();
  std::string line;
  line.reserve(text.size() + 1);
  line.append(text);
  line.push_back('\n');
  const bool written = WriteAll(fd, line.data(), line.size(), nullptr);
  if (::close(fd) != 0 && written && errno != EINTR) IoSetErrno(errno);
  IoCheck();
}

}  // namespace vantrel
