// The file layer of the message base: numbered file handles with create,
// open, close, delete, whole-file lock, seek, read and write.  Nothing
// raises; failures show as -1 handles and positions and short counts.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

class QJFILEIO {
 public:
  virtual ~QJFILEIO() = default;
  int32_t Errno = 0;

  // Creates (or empties) FileName for reading and writing; -1 on failure.
  virtual int32_t CreateFile(const std::string& FileName);
  // Opens an existing file for reading and writing; -1 on failure.
  virtual int32_t OpenFile(const std::string& FileName);
  virtual int32_t CloseFile(int32_t Handle);       // always 0
  virtual int32_t UnlinkFile(const std::string& FileName);  // always 0
  // The exclusive lock on the whole file (waits until granted) or its
  // release; 0 or -1.
  virtual int32_t LockFile(int32_t Handle, bool DoLock);
  // FromWhere 0 start, 1 current, 2 end; the new position or -1.
  virtual int32_t SeekFile(int32_t Handle, uint8_t FromWhere, int32_t FilePos);
  virtual int32_t PosFile(int32_t Handle);
  virtual void Append(int32_t Handle);
  virtual void SetVerify(bool On_Off);
  virtual bool GetVerify();
  virtual bool EndOfFile(int32_t Handle);
  virtual void Truncate(int32_t Handle);
  // Up to DatLen bytes; the count moved, 0 on failure.
  virtual uint16_t ReadFile(int32_t Handle, void* Buffer, uint16_t DatLen);
  virtual uint16_t WriteFile(int32_t Handle, const void* Buffer, uint16_t DatLen);
  void Flush(int32_t Handle);
};

}  // namespace vantrel
