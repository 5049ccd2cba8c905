// Memo files: dBase III .dbt (XBobjMemo), dBase IV .dbt (XBobjMemo4) and
// FoxPro .fpt (XBobjFXMemo20).  A memo field holds the number of the memo's
// first block; block 0 is the file header.
//
// Construction stores fields only; XbOpenMemo (or Open) opens the file and
// reads its header, so the format's own steps run.  Block numbers and
// stored lengths come from files: every one is checked against the file
// before it is used ("Memo record is bad in %s"), offsets are 64-bit, and
// the dBase IV free chain is walked at most once per block of the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "xbase/disk_file.h"
#include "xbase/xb_globals.h"

namespace vantrel {

// 32 bytes of file header, block header or free-run header.
using XBRECMEMOHEADER = uint8_t[32];
static_assert(sizeof(XBRECMEMOHEADER) == 32);

class XBobjMemo : public XBO_DiskFile {
 public:
  XBO_DiskFile* OWNER = nullptr;
  uint8_t TYPEMEMO = 0;
  int32_t MEMOLOCATION = 0;
  uint32_t MEMOBLOKSUSED = 0;
  int32_t BYTESPERBLOK = 512;
  bool MEMOCHANGED = false;
  XBRECMEMOHEADER MEMOHEADER = {};
  XBSETLOKPROTOCOL DFLOCKSTYLE = DEFAULT;
  uint32_t DFDIRTYREADMAX = 0;
  uint32_t DFDIRTYREADLMT = 0;
  uint32_t DFDIRTYREADMIN = 0;
  uint32_t DFDIRTYREADRNG = 0;
  int32_t MOMEMOOFFSET = 0;
  bool ISENCRYPTED = false;
  std::string PASSWORDIN;
  std::string PASSWORDOUT;

  // The memo file name is FName trimmed, with ".fpt" (versions 0x30, 0xF5)
  // or ".dbt" (0x83, 0x8B) as its extension.  Opens nothing.
  XBobjMemo(XBO_DiskFile* AOwner, const std::string& FName, const std::string& APassword, bool ReadWrite,
            bool Shared, uint8_t DBVer);
  ~XBobjMemo() override;

  // Opens the file ("File %s could not be found" when missing) and reads
  // the header.
  void Open();

  virtual int32_t moHuntAvailBlock(int32_t NumBytes);
  virtual void moMemoBlockRelease(int32_t Rpt);
  virtual void moMemoPutLast(uint8_t* Ps);
  virtual void moMemoSetParam(int32_t& Bl);
  virtual void moSetLockProtocol(XBSETLOKPROTOCOL LokProtocol);
  virtual bool moRename(const std::string& NewName);

  void moMemoRead(void* Buf, int32_t Blk, int32_t& CB);
  int32_t moMemoWrite(const void* Buf, int32_t& Blk, int32_t& CB);
  int32_t moMemoSize(int32_t Blk);
  void moMemoSpaceUsed(int32_t Blk, int32_t& CB);
  bool moMemoLock();

  static std::string MemoFileName(const std::string& FName, uint8_t DBVer);

 protected:
  // Reads the header at open (the formats that have one).
  virtual void moReadHeader();
  [[noreturn]] void BadRecord() const;
  // Reads 32 bytes at a byte offset into MEMOHEADER (zeroed first).
  int32_t ReadHeaderAt(int64_t Offset);
  int64_t BlockOffset(int64_t Blk) const { return Blk * static_cast<int64_t>(BYTESPERBLOK); }
  // Raises unless block Blk starts inside the file.
  void CheckBlock(int64_t Blk);
  // The block whose header moMemoSetParam examines.
  int64_t paramBlock_ = 0;
};

// Declared for completeness; nothing creates it.
class XBobjMemo3 : public XBobjMemo {
 public:
  using XBobjMemo::XBobjMemo;
};

class XBobjMemo4 : public XBobjMemo {
 public:
  using XBobjMemo::XBobjMemo;
  int32_t moHuntAvailBlock(int32_t NumBytes) override;
  void moMemoBlockRelease(int32_t Rpt) override;
  void moMemoPutLast(uint8_t* Ps) override;
  void moMemoSetParam(int32_t& Bl) override;

 protected:
  void moReadHeader() override;

 private:
  void CheckFreeChain();
};

class XBobjFXMemo20 : public XBobjMemo {
 public:
  using XBobjMemo::XBobjMemo;
  int32_t moHuntAvailBlock(int32_t NumBytes) override;
  void moMemoPutLast(uint8_t* Ps) override;
  void moMemoSetParam(int32_t& Bl) override;
  bool moRename(const std::string& NewName) override;

 protected:
  void moReadHeader() override;
};

// The memo object for a table version byte (0x83 dBase III, 0x8B dBase IV,
// 0xF5 or 0x30 FoxPro), opened; nullptr for other versions.
std::unique_ptr<XBobjMemo> XbOpenMemo(XBO_DiskFile* AOwner, const std::string& FName, const std::string& APassword,
                                      bool ReadWrite, bool Shared, uint8_t DBVer);

}  // namespace vantrel
