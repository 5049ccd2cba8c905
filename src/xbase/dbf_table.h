// XBO_dBaseDBF: one open DBF table.  Header and descriptor validation,
// the current record buffer, record read, write and append, header
// maintenance, the four lock protocols, the table cipher, and the memo
// object chosen by the version byte.
//
// Construction stores the settings only; XbOpen (through XbOpenTable)
// opens the file, so the lock protocol, header read and table-change event
// reach a derived class's overrides.  The header image and descriptors are
// kept as raw bytes with little-endian codecs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xbase/disk_file.h"
#include "xbase/memo_file.h"
#include "xbase/xb_globals.h"

namespace vantrel {

// The 32-byte header and the 32-byte field descriptor, as bytes.
struct XBR_DBFHEADER {
  uint8_t b[32] = {};
  uint8_t DBTYPE() const { return b[0]; }
  uint32_t RECORDCOUNT() const;
  uint16_t LOCATION() const;
  uint16_t RECORDLEN() const;
  int32_t MULTUSEFLG() const;
  int32_t USERIDLAST() const;
};
struct XBR_DBFFIELD {
  uint8_t b[32] = {};
  std::string DBFIELDNAME() const;
  char DBFIELDTYPE() const { return static_cast<char>(b[11]); }
  uint32_t DBFIELDOFFSET() const;
  uint8_t DBFIELDLGTH() const { return b[16]; }
  uint8_t DBFIELDDEC() const { return b[17]; }
  uint16_t DBFIELDNUM() const;
  // The stored length: a character field's decimals byte is the high byte.
  int32_t StoredLength() const;
};
static_assert(sizeof(XBR_DBFHEADER) == 32 && sizeof(XBR_DBFFIELD) == 32);

// Lock protocol offsets shared by tables, memos and indexes.
void XbProtocolOffsets(XBSETLOKPROTOCOL P, uint32_t& Min, uint32_t& Max, uint32_t& Rng);

class XBO_dBaseDBF : public XBO_DiskFile {
 public:
  XBR_DBFHEADER HEADPROLOG;
  std::string DALIAS;
  DBFILESTATUS DSTATUS = NOTUPDATED;
  DBFILESTATE DSTATE = DBINACTIVE;
  int32_t NUMRECS = 0;
  int32_t HEADLEN = 0;
  int32_t RECLEN = 0;
  int32_t NUMFIELDS = 0;
  std::vector<XBR_DBFFIELD> FIELDS;
  int32_t RECNUMBER = 0;
  uint8_t* CURRECORD = nullptr;
  uint8_t* CURRECHOLD = nullptr;
  std::vector<uint8_t> ORIGREC;
  int32_t ORIGRECNUMBER = 0;
  std::vector<uint8_t> CURRECENCRYPT;
  std::vector<uint8_t> CURRECCHG;
  bool FILE_EOF = false;
  bool FILE_TOF = true;
  uint8_t FILEVERS = 0;
  uint8_t FILETARGET = 0;
  bool FILEISLOCKED = false;
  bool USEREADLOCKINDEX = false;
  bool LOCKAPPEND4EDIT = false;
  uint8_t INDEXFLAG = 0, MEMOFLAG = 0, DBCFLAG = 0;
  int32_t UPDATETIME = 0;
  bool EXTTABLECHG = false;
  bool INTTABLECHG = false;
  bool RECMODIFIED = false;
  bool USEDELETEDREC = true;
  bool XBVEXACTMATCH = false;
  bool XBVAUTOFLUSH = false;
  bool XBVISENCRYPTED = false;
  std::string XBVPASSWORDIN;
  std::string XBVPASSWORDOUT;
  std::string XBVTEMPDIR;
  int32_t XBVUSERID = 0;
  bool XBVINDEXSTATE = false;
  bool WITHMEMO = false;
  bool WITHINDEX = false;
  int32_t HDRLOCKED = 0;
  bool USEFILESIZE = false;
  uint32_t DFDIRTYREADLMT = 0, DFDIRTYREADMIN = 0, DFDIRTYREADMAX = 0, DFDIRTYREADRNG = 0;
  XBSETLOKPROTOCOL DFLOCKSTYLE = DEFAULT;
  const uint8_t* UPPERTABLE = nullptr;
  const uint8_t* LOWERTABLE = nullptr;
  std::unique_ptr<XBobjMemo> MEMOOBJECT;

  // ".dbf" is added to a name without an extension.  Opens nothing.
  XBO_dBaseDBF(const std::string& FNAME, const std::string& APASSWORD, bool READWRITE, bool SHARED);
  // Writes a pending header (any table open for writing), then closes.
  ~XBO_dBaseDBF() override;

  // The open step (run by XbOpenTable).
  virtual void XbOpen();

  virtual void XbAppend();
  virtual bool XbDBFEvent(DBFILEEVENT EVENT, int32_t ACTION);
  virtual void XbGetRec(int32_t RECNUM);
  virtual bool XbLockAppend();
  virtual bool XbUnLockAppend();
  virtual bool XbFLock();
  virtual bool XbLockFullFile();
  virtual bool XbLockOff();
  virtual bool XbRLock();
  virtual void XbPutRec(int32_t RECNUM);
  virtual void XbSetLockProtocol(XBSETLOKPROTOCOL LOKPROTOCOL);
  virtual bool XbWithIndex();
  void XbFlush() override;
  bool XbRename(const std::string& NEWNAME) override;
  void XbStatusUpdate(int32_t, int32_t, int32_t) override {}

  bool XbDelFlag() const;
  void XbHdrRead();
  void XbHdrWrite(bool FORCE);
  void XbHdrUpdate();
  int32_t XbExternalChange();
  void XbReturnDateTimeUser(int32_t& DT, int32_t& TM, int32_t& US);
  void XbAssignUserID(int32_t ID) { XBVUSERID = ID; }
  bool XbLockTheFile(uint32_t FPOSN, uint32_t FLGTH);
  // A new memo object for the version byte (the caller owns it); nullptr
  // for tables without a memo file.
  std::unique_ptr<XBobjMemo> XbMemoObject();
  // MEMOOBJECT, made on first use (nullptr without a memo file).
  XBobjMemo* XbMemo();
  // A version 0x30 table with M or G fields (its memo flag may be clear).
  bool VfpHasMemoFields() const;

  // Byte offset of record N (from 1).
  int64_t RecordOffset(int64_t N) const { return HEADLEN + static_cast<int64_t>(RECLEN) * (N - 1); }

 protected:
  // Checks run after the descriptors are read (the field layer adds its own).
  virtual void XbCheckDescriptors();
  [[noreturn]] void RaiseRecordNo(int64_t N) const;

 private:
  std::vector<uint8_t> recHold_;
  static int32_t TimeStamp(int& Year, int& Month, int& Day);
};

// Constructs T with ARGS, then runs its open step; a failed open frees it
// and passes the exception on.
template <class T, class... Args>
std::unique_ptr<T> XbOpenTable(Args&&... args) {
  auto t = std::make_unique<T>(std::forward<Args>(args)...);
  t->XbOpen();
  return t;
}

}  // namespace vantrel
