// A JAM message base: the header file (.jhr: a 1024-byte info block, then
// per message a 76-byte header and its subfields), the text file (.jdt),
// the index by recipient (.jdx, 8-byte records) and the last-read records
// (.jlr, 16 bytes each), all little-endian.  QJJAMOBJ is one base and one
// current message; it never raises and reports through results and APIMsg.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "documents/jam/jam_files.h"
#include "rtl/object.h"

namespace vantrel {

// Result codes.
enum : int32_t {
  JAMAPIMSG_NOTHING = 0, JAMAPIMSG_HDRPRINT, JAMAPIMSG_HDRPASSWord, JAMAPIMSG_MSGPASSWord, JAMAPIMSG_ISOPEN,
  JAMAPIMSG_ISNOTOPEN, JAMAPIMSG_ISNOTLOCKED, JAMAPIMSG_SEEKERROR, JAMAPIMSG_CANTMKFILE, JAMAPIMSG_CANTRDFILE,
  JAMAPIMSG_CANTWRFILE, JAMAPIMSG_CANTRMFILE, JAMAPIMSG_FIRSTMSG, JAMAPIMSG_NEWMODCOUNTER, JAMAPIMSG_NOMORETEXT,
  JAMAPIMSG_CANTLKFILE, JAMAPIMSG_CANTFINDUSER, JAMAPIMSG_CANTFINDMSG, JAMAPIMSG_NOMOREMSGS, JAMAPIMSG_BADHEADERSIG,
  JAMAPIMSG_BADHEADERREV, JAMAPIMSG_INVMSGNUM, JAMAPIMSG_CANNOTEDIT, JAMAPIMSG_NOTEDITINSERT
};
inline constexpr int32_t JAM_LOCAL = 1;
inline constexpr uint32_t JAM_DELETED = 0x80000000u;
inline constexpr uint16_t JAMSFLD_RECVRNAME = 3;
inline constexpr uint8_t JAMSEEK_SET = 0, JAMSEEK_CUR = 1, JAMSEEK_END = 2;
inline constexpr uint8_t HARDCR = 13, SOFTCR = 141;
inline constexpr uint16_t CURRENTREVLEV = 1;

enum TJAMSTATE : uint8_t { jsInactive = 0, jsBrowse = 1, jsEdit = 2, jsInsert = 3, jsOpening = 4 };

struct JAMHDRINFO {
  char Signature[4];
  int32_t DateCreated, ModCounter, ActiveMsgs, PasswordCRC, BaseMsgNum, HighWater;
  uint8_t Reserved[996];
};
struct JAMHDR {
  char Signature[4];
  uint16_t Revision, ReservedWord;
  int32_t SubfieldLen, TimesRead, MsgIdCRC, ReplyCRC, ReplyTo, Reply1st, ReplyNext, DateWritten, DateReceived,
      DateProcessed, MsgNum, Attribute, Attribute2, TxtOffset, TxtLen, PasswordCRC, Cost;
};
struct JAMIDXREC {
  int32_t UserCRC, HdrOffset;
};
struct JAMLREAD {
  int32_t UserCRC, UserID, LastReadMsg, HighReadMsg;
};
// The in-memory mirrors have the sizes of the records on disk.
static_assert(sizeof(JAMHDRINFO) == 1024);
static_assert(sizeof(JAMHDR) == 76);
static_assert(sizeof(JAMIDXREC) == 8);
static_assert(sizeof(JAMLREAD) == 16);

// One node of a subfield list, laid out as scripts read it: SubType at 0,
// Value (a reference-counted string block) at 2, Next at 10.
#pragma pack(push, 1)
struct CHEATSUBS {
  uint16_t SubType;
  void* Value;
  CHEATSUBS* Next;
};
#pragma pack(pop)
using CHEATSUBSPTR = CHEATSUBS*;
static_assert(sizeof(CHEATSUBS) == 18);

// Frees the list from Head on node by node as a script's Dispose of a
// ^CHEATSUBS does: the Value string is released and the node's value block
// freed.  For a native caller that owns a list GetSubs returned.
void DisposeSubs(CHEATSUBSPTR Head) noexcept;

// The recipient key of the index: the published JAM checksum of the name
// with A-Z lowered (register from $FFFFFFFF, result not inverted).
int32_t JamNameKey(std::string_view Name);
// The key bases written by the older rule carry (CRC32BYSTRING(lowered, -1)).
int32_t JamLegacyNameKey(std::string_view Name);

class QJJAMOBJ : public TObject {
  VANTREL_RTL_CLASS(QJJAMOBJ, TObject)
 public:
  QJJAMOBJ();
  // Closes an open base (releasing its lock).
  ~QJJAMOBJ() override;

  void SetPathFilename(std::string_view Base) { BaseName = std::string(Base); }
  bool OpenMB();
  bool CreateMB();
  bool CloseMB();
  bool UnlinkMB();
  bool ReindexMB();
  bool LockMB(bool FetchHdrInfo);
  bool UnlockMB(bool UpdateHdrInfo);
  int32_t First();
  int32_t Next();
  int32_t Prior();
  int32_t Last();
  int32_t GotoMsg(int32_t WhatMsg);
  bool BOF();
  bool EOF_();
  bool NewMessage(std::string_view ToUserName, int32_t& MsgNo);
  bool EditMessage(int32_t MsgNo);
  bool AddSubs(uint16_t SubType, std::string_view Value);
  // The current message's subfields as a new list, or nil.  Each node is
  // a value block as a script's New(^CHEATSUBS) makes it and its Value a
  // script string, so the list belongs to the caller, who frees it with
  // Dispose node by node (DisposeSubs natively); the object keeps nothing
  // of it.
  CHEATSUBSPTR GetSubs();
  bool AddMsgText(std::string_view S, bool Append);
  std::string GetMsgText(bool StartAtZero);
  void Cancel();
  void Delete();
  void Post(int32_t MsgNo);
  void Refresh();
  int32_t Find(std::string_view ToUserName);
  int32_t FindNext(std::string_view ToUserName);
  bool GetLastRead(int32_t UserNameCRC, int32_t UserID, int32_t& LastMsgNum_, int32_t& HighMsgNum);
  bool SetLastRead(int32_t UserNameCRC, int32_t UserID, int32_t LastMsgNum_, int32_t HighMsgNum);

  // Header-info and header accessors.
  const JAMHDRINFO& HdrInfo() const { return FHdrInfo; }
  const JAMHDR& Hdr() const { return FHdr; }
  void SetFilePasswordCRC(int32_t V) { FHdrInfo.PasswordCRC = V; }
  void SetFileBaseMsgNum(int32_t V) { FHdrInfo.BaseMsgNum = V; }
  // The header setters: only in jsEdit or jsInsert (else APIMsg 23, False).
  bool SetHdrField(int32_t JAMHDR::*Field, int32_t Value);
  bool SetReservedWord(uint16_t Value);

  bool IsOpen() const { return FIsOpen; }
  bool HaveLock() const { return FHaveLock; }
  int32_t APIMsg() const { return FAPIMsg; }
  int32_t Errno() const { return FErrno; }
  TJAMSTATE Status() const { return FStatus; }
  int32_t LastMsgNum() const { return FLastMsgNum; }
  int32_t HdrHandle() const { return FHdrHandle; }

  std::string BaseName;

 private:
  bool Fail(int32_t Code);
  int32_t FailNum(int32_t Code);
  void CopyErrno() { FErrno = FileIO.Errno; }
  bool SeekTo(int32_t Handle, int64_t Pos);
  int32_t FileLength(int32_t Handle);
  bool ReadHdrInfo();
  bool WriteHdrInfo();
  bool ReadHdr();
  bool WriteHdr();
  bool ReadIdx();
  bool WriteIdx(const JAMIDXREC& R);
  bool ReadLread();
  bool WriteLread();
  bool HdrSignatureCheck();
  void InitHdrInfo();
  void ReleaseLock();
  bool ReadBytes(int32_t Handle, void* Buffer, int64_t Count);
  // Writes Count bytes; false on a short write, with the error kept.
  bool WriteBytes(int32_t Handle, const void* Buffer, uint16_t Count);
  // Creates the header file Name with a fresh header block as FHdrHandle;
  // on failure nothing of it is left and FHdrHandle is -1.
  bool CreateHdrFile(const std::string& Name);
  // Reads index records on from the current position up to the first one
  // addressed to ToUserName and returns its message number (0 when none);
  // IdxReadFail and HdrReadFail are the API messages of failed reads.
  int32_t SearchIdx(std::string_view ToUserName, int32_t IdxReadFail, int32_t HdrReadFail);

  QJFILEIO FileIO;
  bool FIsDirty = false;
  bool FIsOpen = false;
  bool FHaveLock = false;
  int32_t FErrno = 0;
  int32_t FAPIMsg = 0;
  int32_t FHdrHandle = -1, FTxtHandle = -1, FIdxHandle = -1, FLrdHandle = -1;
  int32_t FLastMsgNum = 0;
  JAMIDXREC FIdx{};
  JAMHDR FHdr{};
  JAMHDRINFO FHdrInfo{};
  int32_t FLastLrdNum = -1;
  JAMLREAD FLastRead{};
  TJAMSTATE FStatus = jsInactive;
  int32_t FTextReadPos = 0;
  bool FTextStarted = false;  // the pending message has a text of its own
};

}  // namespace vantrel
