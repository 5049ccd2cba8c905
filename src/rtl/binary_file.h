// A buffered reader and writer of byte files with random access.
//
// One buffer of BufferSize bytes (8192 at first) holds the bytes from
// BufStart; BufChars of them are valid.  Positions and sizes are 32-bit
// (files of 2 GiB or more are refused, and a position that would reach
// 2 GiB raises EInOutError); reads and writes move at most 65,535 bytes per
// call.  Every refill of the buffer from the file writes one "*" to
// standard output.  Input/output failures raise EInOutError; the Boolean
// results are False only for a closed object.
//
// A seek at or past the end of the file stays in the buffer only when the
// buffer's valid bytes reach that end; the gap up to the new position is
// zero, never left-over buffer content.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/object.h"

namespace vantrel {

class TBinaryFile : public TObject {
  VANTREL_RTL_CLASS(TBinaryFile, TObject)
 public:
  TBinaryFile();
  ~TBinaryFile() override;

  // Opens FName (access from FMode's low two bits; 3 counts as 2), creating
  // it when it does not exist.
  bool OpenBinaryFile(std::string_view FName, uint16_t FMode);
  bool CloseBinaryFile();
  // Dest / Source must hold Num bytes; nil with Num > 0 raises
  // EAccessViolation.
  bool BlockRead(void* Dest, uint16_t Num, uint16_t& NumRead);
  bool BlockWrite(const void* Source, uint16_t Num);
  bool SeekBinaryFile(uint32_t FP);
  uint32_t BinaryFileSize();
  uint16_t BufferSize() const { return FBufSize; }
  // 0 raises ERangeError and changes nothing.
  void SetBufferSize(uint16_t Value);
  uint32_t Position() const { return FCurrPos; }
  bool IsOpen() const { return FFd >= 0; }

 protected:
  virtual bool WriteBuffer();
  virtual bool LoadBuffer();

 private:
  void CheckPosition(int64_t End) const;

  int FFd = -1;
  std::vector<char> FBuf;
  int64_t FBufStart = 0;
  uint16_t FBufSize = 8192;
  uint16_t FBufChars = 0;
  int64_t FCurrSize = 0;
  bool FNeedWritten = false;
  uint32_t FCurrPos = 0;
};

}  // namespace vantrel
