#include "rtl/streams.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "rtl/exceptions.h"
#include "rtl/paths.h"
#include "rtl/console.h"

namespace vantrel {

static_assert(sizeof(off_t) == 8, "streams need 64-bit file offsets");

namespace {

constexpr int64_t kChunk = 65536;

[[noreturn]] void ReadBeyondEnd() { throw EReadError("Read beyond end of stream"); }
[[noreturn]] void ShortWrite() { throw EWriteError("Could not write all bytes to stream"); }

// The position Offset from Origin gives, for a stream at Pos of Size bytes.
int64_t TargetOf(int64_t Offset, int Origin, int64_t Pos, int64_t Size) {
  switch (Origin) {
    case TStream::soFromBeginning: return Offset;
    case TStream::soFromCurrent: return Pos + Offset;
    case TStream::soFromEnd: return Size + Offset;
    default: throw EStreamError("Invalid seek origin " + std::to_string(Origin));
  }
}

// Memory-held streams: up to Count bytes of the Size at Data from Pos on,
// which moves past them.
int64_t ReadHeld(const char* Data, int64_t Size, int64_t& Pos, void* Buffer, int64_t Count) {
  if (Pos >= Size) return 0;
  const int64_t n = std::min(Count, Size - Pos);
  std::memcpy(Buffer, Data + Pos, static_cast<std::size_t>(n));
  Pos += n;
  return n;
}

// Count bytes into Data at Pos (growing it with zero bytes as needed), which
// moves past them.
int64_t WriteHeld(std::string& Data, int64_t& Pos, const void* Buffer, int64_t Count) {
  const std::size_t end = static_cast<std::size_t>(Pos) + static_cast<std::size_t>(Count);
  // Bytes of the stream itself (a stream saved into itself) are copied
  // before the growth can move them.
  const auto* from = static_cast<const char*>(Buffer);
  std::string own;
  if (end > Data.size() && Count > 0 && !Data.empty() && std::less_equal<>()(Data.data(), from) &&
      std::less<>()(from, Data.data() + Data.size())) {
    own.assign(from, static_cast<std::size_t>(Count));
    Buffer = own.data();
  }
  if (end > Data.size()) Data.resize(end, '\0');
  std::memmove(&Data[static_cast<std::size_t>(Pos)], Buffer, static_cast<std::size_t>(Count));
  Pos = static_cast<int64_t>(end);
  return Count;
}

// The rest of Stream, to its end (a read that gives nothing).  Expected
// bytes are read first, into their place; only when they all came is the
// stream asked for more, so a size stated short, or not at all, cuts
// nothing.
std::string ReadToEnd(TStream& Stream, int64_t Expected) {
  std::string data(static_cast<std::size_t>(std::max<int64_t>(Expected, 0)), '\0');
  std::size_t got = 0;
  while (got < data.size()) {
    const int64_t n = Stream.Read(data.data() + got, static_cast<int64_t>(data.size() - got));
    if (n <= 0) {
      data.resize(got);
      return data;
    }
    got += static_cast<std::size_t>(n);
  }
  std::unique_ptr<char[]> buf(new char[kChunk]);
  for (;;) {
    const int64_t n = Stream.Read(buf.get(), kChunk);
    if (n <= 0) return data;
    data.append(buf.get(), static_cast<std::size_t>(n));
  }
}

// New size of held data (added bytes are zero); the position stays within it.
void ResizeHeld(std::string& Data, int64_t& Pos, int64_t NewSize) {
  Data.resize(static_cast<std::size_t>(NewSize), '\0');
  if (Pos > NewSize) Pos = NewSize;
}

// Whether writing to A changes what B reads: one stream, or two handles
// on one file.
bool SameData(TStream& A, TStream& B) {
  if (&A == &B) return true;
  auto* ha = dynamic_cast<THandleStream*>(&A);
  auto* hb = dynamic_cast<THandleStream*>(&B);
  struct stat sa {}, sb {};
  return ha != nullptr && hb != nullptr && ::fstat(ha->Handle(), &sa) == 0 && ::fstat(hb->Handle(), &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void CloseHandle(int Fd) {
  if (Fd >= 0) ::close(Fd);  // no retry: the descriptor is gone after EINTR
}

}  // namespace

// ---------------------------------------------------------------------------
// TStream

int64_t TStream::Read(void* Buffer, int64_t Count) {
  return Count <= 0 || Buffer == nullptr ? 0 : DoRead(Buffer, Count);
}
int64_t TStream::Write(const void* Buffer, int64_t Count) {
  return Count <= 0 || Buffer == nullptr ? 0 : DoWrite(Buffer, Count);
}

int64_t TStream::Seek(int64_t Offset, int Origin) {
  if (Origin < soFromBeginning || Origin > soFromEnd)
    throw EStreamError("Invalid seek origin " + std::to_string(Origin));
  return DoSeek(Offset, Origin);
}

int64_t TStream::Position() { return Seek(0, soFromCurrent); }
void TStream::SetPosition(int64_t Pos) { Seek(CheckedPosition(Pos), soFromBeginning); }

int64_t TStream::Size() {
  const int64_t pos = Seek(0, soFromCurrent);
  const int64_t size = Seek(0, soFromEnd);
  Seek(pos, soFromBeginning);
  return size;
}

void TStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError("Invalid stream size " + std::to_string(NewSize));
  DoSetSize(NewSize);
}

int64_t TStream::DoRead(void*, int64_t) { NotImplemented("Read"); }
int64_t TStream::DoWrite(const void*, int64_t) { NotImplemented("Write"); }
int64_t TStream::DoSeek(int64_t, int) { NotImplemented("Seek"); }
void TStream::DoSetSize(int64_t) { NotImplemented("SetSize"); }

void TStream::NotImplemented(const char* Method) const {
  throw EStreamError(std::string(ClassName()) + "." + Method + " is not implemented");
}

int64_t TStream::CheckedPosition(int64_t Pos) {
  if (Pos < 0) throw EStreamError("Invalid stream position " + std::to_string(Pos));
  return Pos;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  int64_t done = 0;
  while (done < Count) {
    const int64_t n = Read(static_cast<char*>(Buffer) + done, Count - done);
    if (n <= 0) {
      // A stream that can go back is left where the read began.
      if (done > 0 && HasSize()) Seek(-done, soFromCurrent);
      ReadBeyondEnd();
    }
    done += n;
  }
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  int64_t done = 0;
  while (done < Count) {
    const int64_t n = Write(static_cast<const char*>(Buffer) + done, Count - done);
    if (n <= 0) ShortWrite();
    done += n;
  }
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  std::unique_ptr<char[]> buf(new char[kChunk]);
  int64_t copied = 0;
  if (Count <= 0) {
    // All of Source: to its end, past the size it states (the files of
    // /proc state none), except into itself, which would grow without end.
    int64_t stated = -1;
    if (Source.HasSize()) {
      Source.SetPosition(0);
      stated = Source.Size();
      if (SameData(*this, Source)) return stated > 0 ? CopyFrom(Source, stated) : 0;
    }
    for (;;) {
      const int64_t n = Source.Read(buf.get(), kChunk);
      if (n <= 0) break;
      WriteBuffer(buf.get(), n);
      copied += n;
    }
    if (copied < stated) ReadBeyondEnd();
    return copied;
  }
  if (&Source == this) {
    // One position serves both sides: each chunk is read from its place and
    // written Count bytes further on, where the whole read leaves the
    // position.
    const int64_t start = Position();
    while (copied < Count) {
      const int64_t n = std::min(kChunk, Count - copied);
      SetPosition(start + copied);
      ReadBuffer(buf.get(), n);
      SetPosition(start + Count + copied);
      WriteBuffer(buf.get(), n);
      copied += n;
    }
    return copied;
  }
  while (copied < Count) {
    const int64_t n = std::min(kChunk, Count - copied);
    Source.ReadBuffer(buf.get(), n);
    WriteBuffer(buf.get(), n);
    copied += n;
  }
  return copied;
}

uint8_t TStream::ReadByte() {
  uint8_t b;
  ReadBuffer(&b, 1);
  return b;
}

uint16_t TStream::ReadWord() {
  uint8_t b[2];
  ReadBuffer(b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t TStream::ReadDWord() {
  uint8_t b[4];
  ReadBuffer(b, 4);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

std::string TStream::ReadAnsiString() {
  const bool seekable = HasSize();
  const int64_t start = seekable ? Position() : 0;
  const int32_t len = static_cast<int32_t>(ReadDWord());
  auto refuse = [&]() {
    if (seekable) SetPosition(start);
    if (len < 0) throw EReadError("Invalid string length " + std::to_string(len));
    ReadBeyondEnd();
  };
  if (len < 0) refuse();
  if (seekable && static_cast<int64_t>(len) > Size() - Position()) refuse();
  std::string s;
  if (seekable) {
    s.resize(static_cast<std::size_t>(len));
    try {
      ReadBuffer(s.data(), len);
    } catch (const EReadError&) {
      refuse();
    }
    return s;
  }
  // Without a size the text grows with what arrives, so a hostile length
  // never allocates ahead of the data.
  while (static_cast<int64_t>(s.size()) < len) {
    const int64_t n = std::min<int64_t>(kChunk, len - static_cast<int64_t>(s.size()));
    const std::size_t at = s.size();
    s.resize(at + static_cast<std::size_t>(n));
    ReadBuffer(s.data() + at, n);
  }
  return s;
}

void TStream::WriteByte(uint8_t B) { WriteBuffer(&B, 1); }

void TStream::WriteWord(uint16_t W) {
  const uint8_t b[2] = {static_cast<uint8_t>(W), static_cast<uint8_t>(W >> 8)};
  WriteBuffer(b, 2);
}

void TStream::WriteDWord(uint32_t D) {
  const uint8_t b[4] = {static_cast<uint8_t>(D), static_cast<uint8_t>(D >> 8), static_cast<uint8_t>(D >> 16),
                        static_cast<uint8_t>(D >> 24)};
  WriteBuffer(b, 4);
}

void TStream::WriteAnsiString(std::string_view S) {
  if (S.size() > static_cast<std::size_t>(INT32_MAX)) ShortWrite();
  WriteDWord(static_cast<uint32_t>(S.size()));
  WriteBuffer(S.data(), static_cast<int64_t>(S.size()));
}

// ---------------------------------------------------------------------------
// THandleStream

int64_t THandleStream::DoRead(void* Buffer, int64_t Count) {
  for (;;) {
    const ssize_t n = ::read(FHandle, Buffer, static_cast<std::size_t>(Count));
    if (n >= 0) return n;
    if (errno != EINTR) return 0;
  }
}

int64_t THandleStream::DoWrite(const void* Buffer, int64_t Count) {
  // The descriptor may be (a copy of) standard output: what the script
  // wrote before through its buffered output goes first.
  FlushStandardOutput();
  int64_t done = 0;
  while (done < Count) {
    const ssize_t n = ::write(FHandle, static_cast<const char*>(Buffer) + done, static_cast<std::size_t>(Count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t THandleStream::DoSeek(int64_t Offset, int Origin) {
  if (Origin == soFromBeginning) CheckedPosition(Offset);
  const int whence = Origin == soFromBeginning ? SEEK_SET : Origin == soFromCurrent ? SEEK_CUR : SEEK_END;
  const off_t r = ::lseek(FHandle, static_cast<off_t>(Offset), whence);
  if (r < 0) {
    if (errno == EINVAL && Origin != soFromBeginning) {
      // The target lies before the start.  The end is asked of the file,
      // not by a seek: the position stays where it was.
      struct stat st {};
      const off_t base = Origin == soFromCurrent ? ::lseek(FHandle, 0, SEEK_CUR)
                         : ::fstat(FHandle, &st) == 0 ? st.st_size
                                                      : -1;
      if (base >= 0) CheckedPosition(static_cast<int64_t>(base) + Offset);
    }
    throw EStreamError(std::string("Cannot seek: ") + std::strerror(errno));
  }
  return static_cast<int64_t>(r);
}

bool THandleStream::HasSize() const {
  // Only a refusal to seek at all says so: any other failure (a closed
  // descriptor) still shows as the seek's own error where a size is used.
  return ::lseek(FHandle, 0, SEEK_CUR) >= 0 || errno != ESPIPE;
}

int64_t THandleStream::Size() {
  struct stat st {};
  if (::fstat(FHandle, &st) == 0 && S_ISREG(st.st_mode)) return static_cast<int64_t>(st.st_size);
  return TStream::Size();
}

// A position past the new end comes back to it, as in a memory stream: the
// next write then goes on from the end instead of leaving a gap of zeros.
void THandleStream::DoSetSize(int64_t NewSize) {
  for (;;) {
    if (::ftruncate(FHandle, static_cast<off_t>(NewSize)) == 0) break;
    if (errno != EINTR) throw EStreamError(std::string("Cannot set the stream size: ") + std::strerror(errno));
  }
  const off_t pos = ::lseek(FHandle, 0, SEEK_CUR);
  if (pos > static_cast<off_t>(NewSize)) ::lseek(FHandle, static_cast<off_t>(NewSize), SEEK_SET);
}

// ---------------------------------------------------------------------------
// TFileStream

namespace {

int OpenFile(const std::string& Name, uint32_t Mode) {
  const bool create = (Mode & 0xFF00) == 0xFF00;
  int flags = O_CLOEXEC;
  if (create) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (Mode & 3) {
      case 0: flags |= O_RDONLY; break;
      case 1: flags |= O_WRONLY; break;
      case 2: flags |= O_RDWR; break;
      default:
        throw EFOpenError("Cannot open file \"" + Name + "\": " + std::strerror(EINVAL));
    }
  }
  for (;;) {
    int fd = -1;
    if (UsableFileName(Name))
      fd = ::open(Name.c_str(), flags, 0666);
    else
      errno = ENOENT;  // a name cut short by a NUL names no file
    // A folder opens for reading but holds no file's bytes: refused as the
    // open of a file would be, before anyone reads nothing from it.
    if (struct stat st; fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      errno = EISDIR;
    } else if (fd >= 0) {
      return fd;
    } else if (errno == EINTR) {
      continue;
    }
    const std::string text = std::strerror(errno);
    if (create) throw EFCreateError("Cannot create file \"" + Name + "\": " + text);
    throw EFOpenError("Cannot open file \"" + Name + "\": " + text);
  }
}

}  // namespace

TFileStream::TFileStream(const std::string& AFileName, uint32_t Mode)
    : THandleStream(OpenFile(AFileName, Mode)), FFileName(AFileName) {}

TFileStream::~TFileStream() { CloseHandle(FHandle); }

// ---------------------------------------------------------------------------
// TCustomMemoryStream, TMemoryStream

int64_t TCustomMemoryStream::DoRead(void* Buffer, int64_t Count) {
  return ReadHeld(DataPtr(), DataSize(), FPosition, Buffer, Count);
}

int64_t TCustomMemoryStream::DoSeek(int64_t Offset, int Origin) {
  FPosition = CheckedPosition(TargetOf(Offset, Origin, FPosition, DataSize()));
  return FPosition;
}

void TCustomMemoryStream::SaveToStream(TStream& Stream) { Stream.WriteBuffer(DataPtr(), DataSize()); }

void TCustomMemoryStream::SaveToFile(const std::string& FileName) {
  TFileStream f(FileName, fmCreate);
  SaveToStream(f);
}

int64_t TMemoryStream::DoWrite(const void* Buffer, int64_t Count) { return WriteHeld(FData, FPosition, Buffer, Count); }

void TMemoryStream::DoSetSize(int64_t NewSize) { ResizeHeld(FData, FPosition, NewSize); }

void TMemoryStream::Clear() {
  FData.clear();
  FData.shrink_to_fit();
  FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Stream) {
  // The stated size sizes the first read; what comes after it is read too.
  int64_t stated = 0;
  if (Stream.HasSize()) {
    Stream.SetPosition(0);
    stated = Stream.Size();
  }
  std::string data = ReadToEnd(Stream, stated);
  if (static_cast<int64_t>(data.size()) < stated) ReadBeyondEnd();
  FData.swap(data);
  FPosition = 0;
}

void TMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream f(FileName, fmOpenRead);
  LoadFromStream(f);
}

// ---------------------------------------------------------------------------
// TStringStream

int64_t TStringStream::DoRead(void* Buffer, int64_t Count) {
  return ReadHeld(FData.data(), static_cast<int64_t>(FData.size()), FPosition, Buffer, Count);
}

int64_t TStringStream::DoWrite(const void* Buffer, int64_t Count) { return WriteHeld(FData, FPosition, Buffer, Count); }

int64_t TStringStream::DoSeek(int64_t Offset, int Origin) {
  FPosition = CheckedPosition(TargetOf(Offset, Origin, FPosition, static_cast<int64_t>(FData.size())));
  return FPosition;
}

void TStringStream::DoSetSize(int64_t NewSize) { ResizeHeld(FData, FPosition, NewSize); }

std::string TStringStream::ReadString(int64_t Count) {
  const int64_t size = static_cast<int64_t>(FData.size());
  if (Count <= 0 || FPosition >= size) return {};
  const int64_t n = std::min(Count, size - FPosition);
  std::string s = FData.substr(static_cast<std::size_t>(FPosition), static_cast<std::size_t>(n));
  FPosition += n;
  return s;
}

// ---------------------------------------------------------------------------
// Pipes

// A pipe stream closes its handle when freed, unless the handle is one of
// the process's standard descriptors: in the server those belong to every
// session (a closed standard output would go to the next client accepted,
// which takes the lowest free number), and in kq2 the console's own output
// is still to be written through them.
namespace {
void ClosePipeHandle(int Fd) {
  if (Fd > STDERR_FILENO) CloseHandle(Fd);
}
}  // namespace

TOutputPipeStream::~TOutputPipeStream() { ClosePipeHandle(FHandle); }
int64_t TOutputPipeStream::DoRead(void*, int64_t) { NotImplemented("Read"); }
int64_t TOutputPipeStream::DoSeek(int64_t, int) { throw EPipeSeek("Cannot seek on this pipe"); }

TInputPipeStream::~TInputPipeStream() { ClosePipeHandle(FHandle); }

int64_t TInputPipeStream::DoRead(void* Buffer, int64_t Count) {
  const int64_t n = THandleStream::DoRead(Buffer, Count);
  FPos += n;
  return n;
}

int64_t TInputPipeStream::DoWrite(const void*, int64_t) { NotImplemented("Write"); }

int64_t TInputPipeStream::DoSeek(int64_t Offset, int Origin) {
  int64_t skip;
  if (Origin == soFromCurrent && Offset >= 0)
    skip = Offset;
  else if (Origin == soFromBeginning && Offset >= FPos)
    skip = Offset - FPos;
  else
    throw EPipeSeek("Cannot seek on this pipe");
  char buf[4096];
  while (skip > 0) {
    const int64_t n = DoRead(buf, std::min<int64_t>(skip, sizeof buf));
    if (n <= 0) break;
    skip -= n;
  }
  return FPos;
}

uint32_t TInputPipeStream::NumBytesAvailable() const {
  int n = 0;
  if (::ioctl(FHandle, FIONREAD, &n) != 0 || n < 0) return 0;
  return static_cast<uint32_t>(n);
}

}  // namespace vantrel
