// The stream classes: the base TStream with its typed reads and writes,
// streams over operating-system handles and files, memory and string
// streams, and the two ends of a pipe.
//
//   TStream               bare base: Read, Write and Seek raise EStreamError
//   THandleStream         over an open descriptor, which it never closes
//   TFileStream           a file opened or created by name; closes it
//   TCustomMemoryStream   bare memory base: reads, never writes
//   TMemoryStream         a growable buffer
//   TStringStream         over a copy of a string; writes overwrite or extend
//   TOutputPipeStream     the writing end of a pipe; closes it
//   TInputPipeStream      the reading end of a pipe; seeks forward only; closes it
//
// Positions and sizes are 64-bit; a negative position or size is refused
// with EStreamError.  Read and Write with a negative count do nothing.  Every
// descriptor this layer opens has O_CLOEXEC; system calls are retried on
// EINTR.  Messages:
//   EStreamError  "<Class>.<Method> is not implemented", "Invalid stream position N",
//                 "Invalid stream size N"
//   EReadError    "Read beyond end of stream"
//   EWriteError   "Could not write all bytes to stream"
//   EFOpenError   Cannot open file "NAME": <strerror>
//   EFCreateError Cannot create file "NAME": <strerror>
//   EPipeSeek     "Cannot seek on this pipe"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/object.h"

namespace vantrel {

// The file modes of TFileStream: fmCreate is any mode whose high byte is
// $FF; otherwise the low two bits open for reading (0), writing (1) or
// both (2).  The sharing bits ($10..$40) are accepted and ignored.
inline constexpr uint32_t fmCreate = 0xFF00;
inline constexpr uint32_t fmOpenRead = 0;
inline constexpr uint32_t fmOpenWrite = 1;
inline constexpr uint32_t fmOpenReadWrite = 2;

class TStream : public TObject {
  VANTREL_RTL_CLASS(TStream, TObject)
 public:
  enum : int { soFromBeginning = 0, soFromCurrent = 1, soFromEnd = 2 };

  // Up to Count bytes; the count read (0 at the end, or for Count <= 0 or
  // a nil buffer).
  int64_t Read(void* Buffer, int64_t Count);
  // Count bytes; the count written (0 for Count <= 0).
  int64_t Write(const void* Buffer, int64_t Count);
  int64_t Write(std::string_view Data) { return Write(Data.data(), static_cast<int64_t>(Data.size())); }
  // The new position; Origin 0, 1 or 2 (anything else: EStreamError).
  int64_t Seek(int64_t Offset, int Origin);

  virtual int64_t Position();
  void SetPosition(int64_t Pos);
  virtual int64_t Size();
  void SetSize(int64_t NewSize);
  // False for a stream that cannot tell its size (a pipe).
  virtual bool HasSize() const { return true; }

  // Exactly Count bytes or EReadError / EWriteError; a short read leaves a
  // seekable stream where it began.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  // Count bytes from Source's position; Count <= 0: all of Source from its
  // start to its end, past the size it states (EReadError when fewer
  // bytes come than it states), or from where it is to its end when it has
  // no size; from a stream into itself (or a file into itself), the stated
  // size only.  The count copied.
  int64_t CopyFrom(TStream& Source, int64_t Count);

  // Little-endian values; the reads raise EReadError at the end.
  uint8_t ReadByte();
  uint16_t ReadWord();
  uint32_t ReadDWord();
  // A 4-byte length, then that many bytes.  A negative length, or one
  // beyond what the stream holds, raises EReadError before anything is
  // allocated, and a seekable stream is left where it was.
  std::string ReadAnsiString();
  void WriteByte(uint8_t B);
  void WriteWord(uint16_t W);
  void WriteDWord(uint32_t D);
  void WriteAnsiString(std::string_view S);

 protected:
  virtual int64_t DoRead(void* Buffer, int64_t Count);
  virtual int64_t DoWrite(const void* Buffer, int64_t Count);
  virtual int64_t DoSeek(int64_t Offset, int Origin);
  virtual void DoSetSize(int64_t NewSize);
  [[noreturn]] void NotImplemented(const char* Method) const;
  // EStreamError "Invalid stream position N" for N < 0.
  static int64_t CheckedPosition(int64_t Pos);
};

class THandleStream : public TStream {
  VANTREL_RTL_CLASS(THandleStream, TStream)
 public:
  explicit THandleStream(int AHandle) : FHandle(AHandle) {}
  int Handle() const { return FHandle; }
  int64_t Size() override;
  // False over a descriptor that cannot seek (a pipe, a FIFO, a terminal,
  // a socket): it is read as it comes, to its end, without a size.
  bool HasSize() const override;

 protected:
  int64_t DoRead(void* Buffer, int64_t Count) override;
  int64_t DoWrite(const void* Buffer, int64_t Count) override;
  int64_t DoSeek(int64_t Offset, int Origin) override;
  void DoSetSize(int64_t NewSize) override;
  int FHandle;
};

class TFileStream : public THandleStream {
  VANTREL_RTL_CLASS(TFileStream, THandleStream)
 public:
  TFileStream(const std::string& AFileName, uint32_t Mode);
  ~TFileStream() override;
  const std::string& FileName() const { return FFileName; }

 private:
  std::string FFileName;
};

class TCustomMemoryStream : public TStream {
  VANTREL_RTL_CLASS(TCustomMemoryStream, TStream)
 public:
  int64_t Size() override { return DataSize(); }
  int64_t Position() override { return FPosition; }
  // The first byte (nil while empty).
  const char* Memory() const { return DataSize() > 0 ? DataPtr() : nullptr; }
  // The whole memory, written at Stream's position.
  void SaveToStream(TStream& Stream);
  // The whole memory, written to a new file.
  void SaveToFile(const std::string& FileName);

 protected:
  virtual const char* DataPtr() const { return nullptr; }
  virtual int64_t DataSize() const { return 0; }
  int64_t DoRead(void* Buffer, int64_t Count) override;
  int64_t DoSeek(int64_t Offset, int Origin) override;
  int64_t FPosition = 0;
};

class TMemoryStream : public TCustomMemoryStream {
  VANTREL_RTL_CLASS(TMemoryStream, TCustomMemoryStream)
 public:
  void Clear();
  // All of Stream from its start to its end, past the size it states
  // (EReadError when fewer bytes come than it states; the content stays);
  // without a size, from where it is to its end.
  void LoadFromStream(TStream& Stream);
  void LoadFromFile(const std::string& FileName);
  const std::string& DataString() const { return FData; }

 protected:
  const char* DataPtr() const override { return FData.data(); }
  int64_t DataSize() const override { return static_cast<int64_t>(FData.size()); }
  int64_t DoWrite(const void* Buffer, int64_t Count) override;
  void DoSetSize(int64_t NewSize) override;

 private:
  std::string FData;
};

class TStringStream : public TStream {
  VANTREL_RTL_CLASS(TStringStream, TStream)
 public:
  explicit TStringStream(std::string_view AString) : FData(AString) {}
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  int64_t Position() override { return FPosition; }
  // Up to Count characters from the position.
  std::string ReadString(int64_t Count);
  void WriteString(std::string_view AString) { Write(AString); }
  const std::string& DataString() const { return FData; }

 protected:
  int64_t DoRead(void* Buffer, int64_t Count) override;
  int64_t DoWrite(const void* Buffer, int64_t Count) override;
  int64_t DoSeek(int64_t Offset, int Origin) override;
  void DoSetSize(int64_t NewSize) override;

 private:
  std::string FData;
  int64_t FPosition = 0;
};

class TOutputPipeStream : public THandleStream {
  VANTREL_RTL_CLASS(TOutputPipeStream, THandleStream)
 public:
  using THandleStream::THandleStream;
  ~TOutputPipeStream() override;
  bool HasSize() const override { return false; }
  int64_t Size() override { return DoSeek(0, soFromEnd); }

 protected:
  int64_t DoRead(void* Buffer, int64_t Count) override;
  int64_t DoSeek(int64_t Offset, int Origin) override;
};

class TInputPipeStream : public THandleStream {
  VANTREL_RTL_CLASS(TInputPipeStream, THandleStream)
 public:
  using THandleStream::THandleStream;
  ~TInputPipeStream() override;
  bool HasSize() const override { return false; }
  int64_t Size() override { return DoSeek(0, soFromEnd); }
  int64_t Position() override { return FPos; }
  // Bytes readable now without waiting.
  uint32_t NumBytesAvailable() const;

 protected:
  int64_t DoRead(void* Buffer, int64_t Count) override;
  int64_t DoWrite(const void* Buffer, int64_t Count) override;
  // Forward only (from the start or the current position), by reading and
  // dropping bytes; anything else raises EPipeSeek.
  int64_t DoSeek(int64_t Offset, int Origin) override;

 private:
  int64_t FPos = 0;
};

}  // namespace vantrel
