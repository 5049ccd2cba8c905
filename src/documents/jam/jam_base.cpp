/*
 * Reads and writes a message base kept in four files: headers with their subfields (.jhr), texts
 * (.jdt), an index of 8-byte entries (.jdx) and last-read records (.jlr). The usual order of calls
 * is OpenMB, LockMB, positioning or writing, UnlockMB, CloseMB. Positioning goes from the index
 * entry to the header and leaves both in FIdx and FHdr, on which the reading and editing methods
 * then work. FStatus decides what is allowed: GetSubs, GetMsgText and Find need jsBrowse, header
 * changes need jsInsert or jsEdit, and Post writes them. Failures are reported through the result
 * and a code in FAPIMsg.
 */
#include "documents/jam/jam_base.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "documents/jam/jam_dates.h"
#include "rtl/console.h"
#include "rtl/paths.h"
#include "rtl/strings.h"
#include "util/digest/checksums.h"

namespace vantrel {

namespace {

const char kSig[4] = {'J', 'A', 'M', '\0'};

// The base's counts and message numbers are LongInts read from its files:
// they step as the script's LongInt arithmetic does, wrapping at the type's
// ends (a message number past them is then no message of the base).
int32_t StepNumber(int32_t Number, int64_t By) {
  // The sum is made in unsigned arithmetic because signed overflow is undefined in C++: INT32_MAX
  // stepped by 1 gives INT32_MIN, and a By of -1 works as adding 0xFFFFFFFF.
  return static_cast<int32_t>(static_cast<uint32_t>(Number) + static_cast<uint32_t>(By));
}

// Stores the low byte first whatever the machine's own byte order: 0x12345678 becomes 78 56 34 12.
// Put16, Get32 and Get16 follow the same order, so the files can be exchanged between machines.
void Put32(uint8_t* B, std::size_t Off, int32_t V) {
  const auto u = static_cast<uint32_t>(V);
  for (int i = 0; i < 4; ++i) B[Off + static_cast<std::size_t>(i)] = static_cast<uint8_t>(u >> (8 * i));
}
void Put16(uint8_t* B, std::size_t Off, uint16_t V) {
  B[Off] = static_cast<uint8_t>(V);
  B[Off + 1] = static_cast<uint8_t>(V >> 8);
}
int32_t Get32(const uint8_t* B, std::size_t Off) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(B[Off + static_cast<std::size_t>(i)]) << (8 * i);
  return static_cast<int32_t>(u);
}
uint16_t Get16(const uint8_t* B, std::size_t Off) {
  return static_cast<uint16_t>(B[Off] | (static_cast<uint16_t>(B[Off + 1]) << 8));
}

// The offsets here and in DecodeHdrInfo must stay the same pair by pair; they are the file layout,
// independent of how the compiler lays out the struct.
void EncodeHdrInfo(const JAMHDRINFO& H, uint8_t* B) {
  std::memcpy(B, H.Signature, 4);
  Put32(B, 4, H.DateCreated);
  Put32(B, 8, H.ModCounter);
  Put32(B, 12, H.ActiveMsgs);
  Put32(B, 16, H.PasswordCRC);
  Put32(B, 20, H.BaseMsgNum);
  Put32(B, 24, H.HighWater);
  std::memcpy(B + 28, H.Reserved, sizeof H.Reserved);
}
void DecodeHdrInfo(const uint8_t* B, JAMHDRINFO& H) {
  std::memcpy(H.Signature, B, 4);
  H.DateCreated = Get32(B, 4);
  H.ModCounter = Get32(B, 8);
  H.ActiveMsgs = Get32(B, 12);
  H.PasswordCRC = Get32(B, 16);
  H.BaseMsgNum = Get32(B, 20);
  H.HighWater = Get32(B, 24);
  std::memcpy(H.Reserved, B + 28, sizeof H.Reserved);
}

// The LongInt fields of a header from offset 8 on, in file order.
int32_t JAMHDR::*const kHdrLongs[] = {
    &JAMHDR::SubfieldLen, &JAMHDR::TimesRead,  &JAMHDR::MsgIdCRC,     &JAMHDR::ReplyCRC,    &JAMHDR::ReplyTo,
    &JAMHDR::Reply1st,    &JAMHDR::ReplyNext,  &JAMHDR::DateWritten,  &JAMHDR::DateReceived, &JAMHDR::DateProcessed,
    &JAMHDR::MsgNum,      &JAMHDR::Attribute,  &JAMHDR::Attribute2,   &JAMHDR::TxtOffset,   &JAMHDR::TxtLen,
    &JAMHDR::PasswordCRC, &JAMHDR::Cost};
// Guards the table against a lost or added entry: 8 bytes of signature, revision and reserved word
// plus 17 LongInts of 4 bytes make the 76 bytes that the header routines read and write.
static_assert(8 + sizeof kHdrLongs / sizeof kHdrLongs[0] * 4 == 76);

// Walks the same member table as DecodeHdr, so a change of the field order there changes reading
// and writing together.
void EncodeHdr(const JAMHDR& H, uint8_t* B) {
  std::memcpy(B, H.Signature, 4);
  Put16(B, 4, H.Revision);
  Put16(B, 6, H.ReservedWord);
  std::size_t off = 8;
  for (auto f : kHdrLongs) {
    Put32(B, off, H.*f);
    off += 4;
  }
}
void DecodeHdr(const uint8_t* B, JAMHDR& H) {
  std::memcpy(H.Signature, B, 4);
  H.Revision = Get16(B, 4);
  H.ReservedWord = Get16(B, 6);
  std::size_t off = 8;
  for (auto f : kHdrLongs) {
    H.*f = Get32(B, off);
    off += 4;
  }
}

// Changes A to Z and leaves other bytes as they are, independent of the locale. Both name keys are
// made from this form, so the case of ASCII letters in a user name does not matter in a search.
std::string Lowered(std::string_view Name) {
  std::string s(Name);
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool Exists(const std::string& Path) {
  struct stat st {};
  return UsableFileName(Path) && ::stat(Path.c_str(), &st) == 0;
}

// The bases whose lock a thread of this process holds, by device and inode
// of the header file: a second object on the same thread is refused at once
// instead of waiting for itself.
std::mutex gLockMutex;
// A static inside a function is built at its first use, so no order of initialisation between
// source files matters. The callers in this code hold gLockMutex while they use the map.
std::map<std::pair<dev_t, ino_t>, std::thread::id>& HeldLocks() {
  static std::map<std::pair<dev_t, ino_t>, std::thread::id> held;
  return held;
}
// The key comes from the open descriptor, not from the path, so two objects that reached the same
// header file by different names or links get equal keys.
bool FileKey(int32_t Handle, std::pair<dev_t, ino_t>& Key) {
  struct stat st {};
  if (Handle < 0 || ::fstat(Handle, &st) != 0) return false;
  Key = {st.st_dev, st.st_ino};
  return true;
}

// The largest count that fits the 16-bit length of one ReadFile or WriteFile call.
constexpr int64_t kMaxPiece = 65535;

}  // namespace

// The complement of the checksum started at 0. NewMessage and ReindexMB put this key into the
// index; changing it would make entries already stored impossible to find.
int32_t JamNameKey(std::string_view Name) {
  return static_cast<int32_t>(static_cast<uint32_t>(CRC32BYSTRING(Lowered(Name), 0)) ^ 0xFFFFFFFFu);
}
// Started at -1 and not complemented. It is used for searching alone: SearchIdx accepts it beside
// JamNameKey, and no entry is written with it.
int32_t JamLegacyNameKey(std::string_view Name) { return CRC32BYSTRING(Lowered(Name), -1); }

QJJAMOBJ::QJJAMOBJ() { FErrno = FileIO.Errno; }

// CloseMB also gives back a lock that is still held, but it does not write FHdrInfo; changed
// counts reach the file through UnlockMB with UpdateHdrInfo set.
QJJAMOBJ::~QJJAMOBJ() {
  Unregister();
  if (FIsOpen) CloseMB();
}

bool QJJAMOBJ::Fail(int32_t Code) {
  FAPIMsg = Code;
  return false;
}
int32_t QJJAMOBJ::FailNum(int32_t Code) {
  FAPIMsg = Code;
  return -1;
}

// Takes 64 bits so that callers can compute offsets without overflow; a position outside 0 to
// INT32_MAX is refused before the 32-bit seek would cut it. Landing anywhere but at Pos counts as
// a failure too.
bool QJJAMOBJ::SeekTo(int32_t Handle, int64_t Pos) {
  if (Pos < 0 || Pos > INT32_MAX) return false;
  const int32_t r = FileIO.SeekFile(Handle, JAMSEEK_SET, static_cast<int32_t>(Pos));
  CopyErrno();
  return r == Pos;
}

// Gives 0 for a closed handle, a failed fstat and a file longer than INT32_MAX, as for an empty
// file. It asks fstat and so leaves the file position where it is, which GetSubs relies on between
// its reads.
int32_t QJJAMOBJ::FileLength(int32_t Handle) {
  struct stat st {};
  if (Handle < 0 || ::fstat(Handle, &st) != 0 || st.st_size > INT32_MAX) return 0;
  return static_cast<int32_t>(st.st_size);
}

// Reads in pieces because ReadFile counts in 16 bits: 70000 bytes are fetched as 65535 and 4465. A
// short piece fails the whole read, although the buffer may be partly filled by then. A count of 0
// succeeds without reading.
bool QJJAMOBJ::ReadBytes(int32_t Handle, void* Buffer, int64_t Count) {
  auto* p = static_cast<uint8_t*>(Buffer);
  while (Count > 0) {
    const auto piece = static_cast<uint16_t>(Count > kMaxPiece ? kMaxPiece : Count);
    const uint16_t n = FileIO.ReadFile(Handle, p, piece);
    CopyErrno();
    if (n != piece) return false;
    p += piece;
    Count -= piece;
  }
  return true;
}

bool QJJAMOBJ::WriteBytes(int32_t Handle, const void* Buffer, uint16_t Count) {
  const uint16_t n = FileIO.WriteFile(Handle, Buffer, Count);
  CopyErrno();
  return n == Count;
}

// Message numbers of a new base start at 1, and the password checksum is set to -1. The remaining
// fields are 0 from the memset.
void QJJAMOBJ::InitHdrInfo() {
  std::memset(&FHdrInfo, 0, sizeof FHdrInfo);
  std::memcpy(FHdrInfo.Signature, kSig, 4);
  FHdrInfo.DateCreated = GetUnixTime();
  FHdrInfo.PasswordCRC = -1;
  FHdrInfo.BaseMsgNum = 1;
}

// Reads at the current position, like the other record routines below: the caller has to seek
// first. FHdrInfo changes only after all 1024 bytes have arrived.
bool QJJAMOBJ::ReadHdrInfo() {
  uint8_t b[1024];
  if (!ReadBytes(FHdrHandle, b, sizeof b)) return false;
  DecodeHdrInfo(b, FHdrInfo);
  return true;
}
bool QJJAMOBJ::WriteHdrInfo() {
  uint8_t b[1024];
  EncodeHdrInfo(FHdrInfo, b);
  return WriteBytes(FHdrHandle, b, sizeof b);
}
bool QJJAMOBJ::ReadHdr() {
  uint8_t b[76];
  if (!ReadBytes(FHdrHandle, b, sizeof b)) return false;
  DecodeHdr(b, FHdr);
  return true;
}
// Writes the fixed 76 bytes and leaves the file position right behind them, where AddSubs goes on
// with the first subfield.
bool QJJAMOBJ::WriteHdr() {
  uint8_t b[76];
  EncodeHdr(FHdr, b);
  return WriteBytes(FHdrHandle, b, sizeof b);
}
bool QJJAMOBJ::ReadIdx() {
  uint8_t b[8];
  if (!ReadBytes(FIdxHandle, b, sizeof b)) return false;
  FIdx = {Get32(b, 0), Get32(b, 4)};
  return true;
}
// Takes the record as a parameter instead of writing FIdx, so that ReindexMB can write entries
// without changing the current one.
bool QJJAMOBJ::WriteIdx(const JAMIDXREC& R) {
  uint8_t b[8];
  Put32(b, 0, R.UserCRC);
  Put32(b, 4, R.HdrOffset);
  return WriteBytes(FIdxHandle, b, sizeof b);
}
bool QJJAMOBJ::ReadLread() {
  uint8_t b[16];
  if (!ReadBytes(FLrdHandle, b, sizeof b)) return false;
  FLastRead = {Get32(b, 0), Get32(b, 4), Get32(b, 8), Get32(b, 12)};
  return true;
}
bool QJJAMOBJ::WriteLread() {
  uint8_t b[16];
  Put32(b, 0, FLastRead.UserCRC);
  Put32(b, 4, FLastRead.UserID);
  Put32(b, 8, FLastRead.LastReadMsg);
  Put32(b, 12, FLastRead.HighReadMsg);
  return WriteBytes(FLrdHandle, b, sizeof b);
}

// ---------------------------------------------------------------------------
// Opening and closing

bool QJJAMOBJ::CreateHdrFile(const std::string& Name) {
  const int32_t h = FileIO.CreateFile(Name);
  CopyErrno();
  if (h < 0) return false;
  FHdrHandle = h;
  InitHdrInfo();
  if (WriteHdrInfo()) return true;
  // A header file that could not be filled is closed and deleted, so the next OpenMB does not find
  // a truncated one and try to read it.
  FileIO.CloseFile(h);
  FileIO.UnlinkFile(Name);
  FHdrHandle = -1;
  return false;
}

// Opens the four files and creates those that do not exist. FIsOpen is set after the last one
// succeeds; a failure before that closes what was opened. An object already open reports
// JAMAPIMSG_ISOPEN but still returns true.
bool QJJAMOBJ::OpenMB() {
  FErrno = 0;
  if (FIsOpen) {
    FAPIMsg = JAMAPIMSG_ISOPEN;
    return true;
  }
  FAPIMsg = 0;
  FStatus = jsOpening;
  const std::string jhr = BaseName + ".jhr";
  int32_t h;
  if (Exists(jhr)) {
    h = FileIO.OpenFile(jhr);
  } else {
    if (!CreateHdrFile(jhr)) return false;
    h = FHdrHandle;
    // The new header block has just been written, so the position is at 1024; it goes back to 0
    // because ReadHdrInfo below reads it again like that of an existing base.
    FileIO.SeekFile(h, JAMSEEK_SET, 0);
  }
  CopyErrno();
  if (h < 0) return false;
  FHdrHandle = h;
  if (!ReadHdrInfo()) {
    FileIO.CloseFile(h);
    FHdrHandle = -1;
    return false;
  }
  // A base number of 0 is taken as 1 in memory. GotoMsg and NewMessage compute index positions
  // from this number, so both need the same value.
  if (FHdrInfo.BaseMsgNum == 0) FHdrInfo.BaseMsgNum = 1;
  int32_t* handles[3] = {&FTxtHandle, &FIdxHandle, &FLrdHandle};
  const char* exts[3] = {".jdt", ".jdx", ".jlr"};
  for (int i = 0; i < 3; ++i) {
    const std::string name = BaseName + exts[i];
    const int32_t fh = Exists(name) ? FileIO.OpenFile(name) : FileIO.CreateFile(name);
    CopyErrno();
    if (fh < 0) {
      FileIO.CloseFile(FHdrHandle);
      FHdrHandle = -1;
      // Closes the files opened before the failing one, entries 0 to i - 1, but deletes nothing,
      // since they may have existed before the call. CreateMB differs here and removes its files.
      for (int j = 0; j < i; ++j) {
        FileIO.CloseFile(*handles[j]);
        *handles[j] = -1;
      }
      return false;
    }
    *handles[i] = fh;
  }
  FIsOpen = true;
  return true;
}

bool QJJAMOBJ::CreateMB() {
  WriteProgramLine("Creating MB " + BaseName);
  FErrno = 0;
  if (FIsOpen) {
    FAPIMsg = JAMAPIMSG_ISOPEN;
    return true;
  }
  FAPIMsg = 0;
  const std::string jhr = BaseName + ".jhr";
  if (!CreateHdrFile(jhr)) return false;
  int32_t* handles[3] = {&FTxtHandle, &FIdxHandle, &FLrdHandle};
  const char* exts[3] = {".jdt", ".jdx", ".jlr"};
  for (int i = 0; i < 3; ++i) {
    const int32_t fh = FileIO.CreateFile(BaseName + exts[i]);
    CopyErrno();
    if (fh < 0) {
      FileIO.CloseFile(FHdrHandle);
      FHdrHandle = -1;
      FileIO.UnlinkFile(jhr);
      // Runs up to and including i: the failing file has no handle to close, but its name is
      // unlinked and its handle is set to -1 like the others.
      for (int j = 0; j <= i; ++j) {
        if (j < i) FileIO.CloseFile(*handles[j]);
        *handles[j] = -1;
        FileIO.UnlinkFile(BaseName + exts[j]);
      }
      return false;
    }
    *handles[i] = fh;
  }
  FStatus = jsOpening;
  FIsOpen = true;
  return true;
}

void QJJAMOBJ::ReleaseLock() {
  std::pair<dev_t, ino_t> key;
  if (FileKey(FHdrHandle, key)) {
    // The entry goes before the file lock does. In the other order another thread could take the
    // freed lock and enter itself in between, and this erase would remove that thread's entry.
    std::lock_guard<std::mutex> g(gLockMutex);
    HeldLocks().erase(key);
  }
  FileIO.LockFile(FHdrHandle, false);
}

bool QJJAMOBJ::CloseMB() {
  if (FIsOpen) {
    FAPIMsg = 0;
    // The lock has to be given back while FHdrHandle is still open, because ReleaseLock finds the
    // map key through that descriptor.
    if (FHaveLock) {
      ReleaseLock();
      FHaveLock = false;
    }
    CopyErrno();
    for (int32_t* h : {&FHdrHandle, &FTxtHandle, &FIdxHandle, &FLrdHandle}) {
      FileIO.CloseFile(*h);
      *h = -1;  // a closed object never touches a descriptor reused since
    }
    FIsOpen = false;
  } else {
    FAPIMsg = JAMAPIMSG_ISNOTOPEN;
  }
  FStatus = jsInactive;
  return true;
}

bool QJJAMOBJ::UnlinkMB() {
  if (FIsOpen) return Fail(JAMAPIMSG_ISOPEN);
  FAPIMsg = 0;
  int32_t r = 0;
  // The results are combined with OR, so one failure does not stop the remaining files from being
  // unlinked and still makes the method return false.
  for (const char* ext : {".jhr", ".jdt", ".jdx", ".jlr"}) r |= FileIO.UnlinkFile(BaseName + ext);
  FStatus = jsInactive;
  // Set on success as well, so the return value and not this code tells whether the files were
  // deleted.
  FAPIMsg = JAMAPIMSG_ISNOTOPEN;
  return r == 0;
}

// ---------------------------------------------------------------------------
// Lock

bool QJJAMOBJ::LockMB(bool FetchHdrInfo) {
  if (!FIsOpen) return Fail(JAMAPIMSG_ISNOTOPEN);
  if (!FHaveLock) {
    std::pair<dev_t, ino_t> key;
    const bool keyed = FileKey(FHdrHandle, key);
    bool mine = false;
    if (keyed) {
      std::lock_guard<std::mutex> g(gLockMutex);
      auto it = HeldLocks().find(key);
      mine = it != HeldLocks().end() && it->second == std::this_thread::get_id();
    }
    // The map is asked before LockFile, as a wait for a lock held by this same thread could not
    // end. A holder on another thread does not count as mine, and the call goes on to LockFile.
    if (mine || FileIO.LockFile(FHdrHandle, true) != 0) {
      CopyErrno();
      FAPIMsg = JAMAPIMSG_CANTLKFILE;
      WriteProgramLine("Lock failed on HdrHandle " + std::to_string(FHdrHandle));
      return false;
    }
    // Entered after the lock has been obtained, so that the map names the thread that really holds
    // it.
    if (keyed) {
      std::lock_guard<std::mutex> g(gLockMutex);
      HeldLocks()[key] = std::this_thread::get_id();
    }
  }
  // Set before the header is read: if the seek or the read below fails, the method returns false
  // but the lock is held, and UnlockMB has to give it back.
  FHaveLock = true;
  if (!FetchHdrInfo) {
    FStatus = jsBrowse;
    FAPIMsg = 0;
    return true;
  }
  if (!SeekTo(FHdrHandle, 0)) return Fail(JAMAPIMSG_SEEKERROR);
  if (!ReadHdrInfo()) return Fail(JAMAPIMSG_CANTRDFILE);
  if (FHdrInfo.BaseMsgNum == 0) {
    FHdrInfo.BaseMsgNum = 1;
    FIsDirty = true;
  }
  FStatus = jsBrowse;
  FAPIMsg = 0;
  return true;
}

// With UpdateHdrInfo the base header is written before the lock goes, so no other holder can read
// old counts. If that fails, the lock is kept and the caller can try again or unlock without an
// update.
bool QJJAMOBJ::UnlockMB(bool UpdateHdrInfo) {
  if (!FIsOpen) return Fail(JAMAPIMSG_ISNOTOPEN);
  if (!FHaveLock) return Fail(JAMAPIMSG_ISNOTLOCKED);
  if (UpdateHdrInfo) {
    if (!SeekTo(FHdrHandle, 0)) {
      FAPIMsg = JAMAPIMSG_SEEKERROR;
      WriteProgramLine("Seek failed on HdrHandle " + std::to_string(FHdrHandle));
      return false;
    }
    FHdrInfo.ModCounter = StepNumber(FHdrInfo.ModCounter, 1);
    if (FHdrInfo.BaseMsgNum == 0) FHdrInfo.BaseMsgNum = 1;
    if (!WriteHdrInfo()) {
      // Takes the step back, so that a repeated call raises the counter by one and not by two.
      FHdrInfo.ModCounter = StepNumber(FHdrInfo.ModCounter, -1);
      FAPIMsg = JAMAPIMSG_CANTWRFILE;
      WriteProgramLine("Update failed on HdrHandle " + std::to_string(FHdrHandle));
      return false;
    }
  }
  ReleaseLock();
  FStatus = jsInactive;
  FHaveLock = false;
  FIsDirty = false;
  FAPIMsg = 0;
  return true;
}

// ---------------------------------------------------------------------------
// Positioning

int32_t QJJAMOBJ::GotoMsg(int32_t WhatMsg) {
  if (!FIsOpen) return FailNum(JAMAPIMSG_ISNOTOPEN);
  if (!FHaveLock) return FailNum(JAMAPIMSG_ISNOTLOCKED);
  if (WhatMsg < FHdrInfo.BaseMsgNum) return FailNum(JAMAPIMSG_INVMSGNUM);
  const JAMIDXREC keepIdx = FIdx;
  const JAMHDR keepHdr = FHdr;
  // Puts the former entry and header back, so that after a failed move FIdx and FHdr still belong
  // together and to the message that was current before. FLastMsgNum has not been changed at that
  // point.
  auto fail = [&](int32_t Code) {
    FIdx = keepIdx;
    FHdr = keepHdr;
    return FailNum(Code);
  };
  if (!SeekTo(FIdxHandle, (static_cast<int64_t>(WhatMsg) - FHdrInfo.BaseMsgNum) * 8)) return fail(JAMAPIMSG_SEEKERROR);
  if (!ReadIdx()) return fail(JAMAPIMSG_CANTRDFILE);
  // A gap entry written by ReindexMB has offset -1, which SeekTo refuses; a number without a
  // message therefore ends here with a seek error.
  if (!SeekTo(FHdrHandle, FIdx.HdrOffset)) return fail(JAMAPIMSG_SEEKERROR);
  if (!ReadHdr()) return fail(34);
  FStatus = jsBrowse;
  FLastMsgNum = WhatMsg;
  FAPIMsg = 0;
  return WhatMsg;
}

int32_t QJJAMOBJ::Next() { return GotoMsg(StepNumber(FLastMsgNum, 1)); }
int32_t QJJAMOBJ::Prior() { return GotoMsg(StepNumber(FLastMsgNum, -1)); }

// On failure, as in an empty base, FStatus becomes jsInactive, so that GetSubs, GetMsgText and
// Find refuse to work until a later positioning or LockMB succeeds.
int32_t QJJAMOBJ::First() {
  if (GotoMsg(FHdrInfo.BaseMsgNum) > 0) return FLastMsgNum;
  FStatus = jsInactive;
  return -1;
}

int32_t QJJAMOBJ::Last() {
  if (!FIsOpen) return FailNum(JAMAPIMSG_ISNOTOPEN);
  if (!FHaveLock) return FailNum(JAMAPIMSG_ISNOTLOCKED);
  const int32_t p = FileIO.SeekFile(FIdxHandle, JAMSEEK_END, 0);
  CopyErrno();
  // The end position is the length of the index, and the last entry begins 8 bytes before it; with
  // fewer than 8 bytes there is no entry, and the method fails with a seek error.
  const int32_t r = p >= 8 ? FileIO.SeekFile(FIdxHandle, JAMSEEK_SET, p - 8) : -1;
  if (r < 0 || static_cast<int64_t>(r) + 8 != p) return FailNum(JAMAPIMSG_SEEKERROR);
  const JAMIDXREC keepIdx = FIdx;
  const JAMHDR keepHdr = FHdr;
  auto fail = [&](int32_t Code) {
    FIdx = keepIdx;
    FHdr = keepHdr;
    return FailNum(Code);
  };
  if (!ReadIdx()) return fail(JAMAPIMSG_CANTRDFILE);
  if (!SeekTo(FHdrHandle, FIdx.HdrOffset)) return fail(JAMAPIMSG_SEEKERROR);
  if (!ReadHdr()) return fail(34);
  // The number is taken from the header itself, not computed from the place in the index as in
  // GotoMsg.
  FLastMsgNum = FHdr.MsgNum;
  FStatus = jsBrowse;
  FAPIMsg = 0;
  return FHdr.MsgNum;
}

// Reads the current message again from the file and so discards changes made to FHdr in memory.
// FLastMsgNum is -1 beforehand and stays so if the message cannot be loaded; GotoMsg leaves the
// reason in FAPIMsg.
void QJJAMOBJ::Refresh() {
  const int32_t kept = FLastMsgNum;
  FStatus = jsBrowse;
  FLastMsgNum = -1;
  GotoMsg(kept);
}

bool QJJAMOBJ::BOF() {
  if (!FIsOpen) {
    FAPIMsg = JAMAPIMSG_ISNOTOPEN;
    return true;
  }
  FAPIMsg = 0;
  // Also true while FLastMsgNum is -1, when no message is current.
  return FHdrInfo.BaseMsgNum >= FLastMsgNum;
}

// Tests the position in the index file, so it is already true once the last message has been
// loaded, not just after a further Next.
bool QJJAMOBJ::EOF_() {
  if (!FIsOpen) {
    FAPIMsg = JAMAPIMSG_ISNOTOPEN;
    return true;
  }
  FAPIMsg = 0;
  const bool r = FileIO.EndOfFile(FIdxHandle);
  CopyErrno();
  return r;
}

// ---------------------------------------------------------------------------
// Writing

bool QJJAMOBJ::NewMessage(std::string_view ToUserName, int32_t& MsgNo) {
  if (!FIsOpen) return Fail(JAMAPIMSG_ISNOTOPEN);
  FLastMsgNum = -1;
  // The next number follows from the index length: with base 1 and 24 bytes, three entries exist
  // and the new message is 4. Its entry then goes to (4 - 1) * 8 = 24, the end of the file.
  MsgNo = StepNumber(FHdrInfo.BaseMsgNum, FileLength(FIdxHandle) / 8);
  std::memset(&FHdr, 0, sizeof FHdr);
  std::memcpy(FHdr.Signature, kSig, 4);
  FHdr.Revision = CURRENTREVLEV;
  FHdr.MsgIdCRC = -1;
  FHdr.ReplyCRC = -1;
  FHdr.DateReceived = GetUnixTime();
  FHdr.MsgNum = MsgNo;
  FHdr.Attribute = JAM_LOCAL;
  FHdr.PasswordCRC = -1;
  // The length of the header file, taken before anything is written, is the place of the new
  // header.
  FIdx = {JamNameKey(ToUserName), FileLength(FHdrHandle)};
  if (!SeekTo(FIdxHandle, (static_cast<int64_t>(MsgNo) - FHdrInfo.BaseMsgNum) * 8)) return Fail(JAMAPIMSG_SEEKERROR);
  if (!WriteIdx(FIdx)) return Fail(JAMAPIMSG_CANTWRFILE);
  // The header goes out last, so the file position ends up behind it. AddSubs writes there without
  // seeking, so no other method that moves the header file may run between this call and the last
  // AddSubs.
  if (!SeekTo(FHdrHandle, FIdx.HdrOffset)) return Fail(JAMAPIMSG_SEEKERROR);
  if (!WriteHdr()) return Fail(JAMAPIMSG_CANTWRFILE);
  FAPIMsg = 0;
  // Changed in memory; the file gets it when UnlockMB writes the base header.
  FHdrInfo.HighWater = MsgNo;
  FStatus = jsInsert;
  FTextStarted = false;
  CopyErrno();
  return true;
}

// Loads the message and switches to jsEdit; the changes then collect in FHdr until Post. Calling
// it during another edit drops that edit's changes, since the header is read anew. Whatever stops
// GotoMsg is reported as JAMAPIMSG_CANTFINDMSG.
bool QJJAMOBJ::EditMessage(int32_t MsgNo) {
  FErrno = 0;
  if (!FIsOpen) return Fail(JAMAPIMSG_ISNOTOPEN);
  if (FStatus == jsInsert) return Fail(JAMAPIMSG_CANNOTEDIT);
  FLastMsgNum = -1;
  if (GotoMsg(MsgNo) != MsgNo) return Fail(JAMAPIMSG_CANTFINDMSG);
  FAPIMsg = 0;
  FStatus = jsEdit;
  FTextStarted = false;
  CopyErrno();
  return true;
}

// One setter for the LongInt fields, chosen by member pointer. The value stays in memory until
// Post writes the header.
bool QJJAMOBJ::SetHdrField(int32_t JAMHDR::*Field, int32_t Value) {
  if (FStatus != jsEdit && FStatus != jsInsert) return Fail(JAMAPIMSG_NOTEDITINSERT);
  FHdr.*Field = Value;
  FAPIMsg = 0;
  return true;
}

bool QJJAMOBJ::SetReservedWord(uint16_t Value) {
  if (FStatus != jsEdit && FStatus != jsInsert) return Fail(JAMAPIMSG_NOTEDITINSERT);
  FHdr.ReservedWord = Value;
  FAPIMsg = 0;
  return true;
}

void QJJAMOBJ::Cancel() {
  FErrno = 0;
  if (FStatus == jsInsert || FStatus == jsEdit) {
    Refresh();
    FAPIMsg = 0;
  } else {
    FAPIMsg = JAMAPIMSG_NOTEDITINSERT;
  }
}

// Marks the header in memory; Post has to follow for the mark to reach the file. The text, the
// subfields and the index entry stay where they are. ReindexMB later gives such a message the key
// -1 instead of a name key.
void QJJAMOBJ::Delete() {
  FErrno = 0;
  if (FStatus == jsInsert || FStatus == jsEdit) {
    FHdr.Attribute = static_cast<int32_t>(static_cast<uint32_t>(FHdr.Attribute) | JAM_DELETED);
    FAPIMsg = 0;
  } else {
    FAPIMsg = JAMAPIMSG_NOTEDITINSERT;
  }
}

void QJJAMOBJ::Post(int32_t) {
  FErrno = 0;
  if (FStatus != jsInsert && FStatus != jsEdit) {
    FAPIMsg = JAMAPIMSG_NOTEDITINSERT;
    return;
  }
  // Goes back to the header's own place, since AddSubs has moved the position on. The 76 bytes are
  // overwritten in place, now with the final SubfieldLen, TxtOffset and TxtLen; the subfields
  // behind them are not touched.
  if (!SeekTo(FHdrHandle, FIdx.HdrOffset)) {
    FAPIMsg = JAMAPIMSG_SEEKERROR;
    return;
  }
  if (!WriteHdr()) {
    FAPIMsg = JAMAPIMSG_CANTWRFILE;
    return;
  }
  // Counts new messages, not edited ones. The count is in memory until UnlockMB is called with
  // UpdateHdrInfo.
  if (FStatus == jsInsert) FHdrInfo.ActiveMsgs = StepNumber(FHdrInfo.ActiveMsgs, 1);
  FIsDirty = true;
  FStatus = jsBrowse;
  FAPIMsg = 0;
}

// Appends one subfield behind the new header: type, a zero word and the length in 8 bytes, then
// the value. A name of 5 bytes adds 13 to SubfieldLen. The subfields follow one another in the
// order of the calls, and Post stores their total length.
bool QJJAMOBJ::AddSubs(uint16_t SubType, std::string_view Value) {
  FErrno = 0;
  if (!FIsOpen) return Fail(JAMAPIMSG_ISNOTOPEN);
  if (FStatus == jsEdit) return Fail(JAMAPIMSG_CANNOTEDIT);  // would overwrite the stored subfields
  if (FStatus != jsInsert) return Fail(JAMAPIMSG_NOTEDITINSERT);
  // Checked before anything is written, because the length is cut to 16 bits for WriteFile below.
  if (Value.size() > static_cast<std::size_t>(kMaxPiece)) return Fail(JAMAPIMSG_CANTWRFILE);
  uint8_t b[8];
  Put16(b, 0, SubType);
  Put16(b, 2, 0);
  Put32(b, 4, static_cast<int32_t>(Value.size()));
  if (FileIO.WriteFile(FHdrHandle, b, sizeof b) != sizeof b) {
    CopyErrno();
    return Fail(JAMAPIMSG_CANTWRFILE);
  }
  FHdr.SubfieldLen += 8;
  const auto n = static_cast<uint16_t>(Value.size());
  if (FileIO.WriteFile(FHdrHandle, Value.data(), n) != n) {
    CopyErrno();
    return Fail(JAMAPIMSG_CANTWRFILE);
  }
  FHdr.SubfieldLen += n;
  FAPIMsg = 0;
  CopyErrno();
  return true;
}

// Guards the methods that rely on the header's offsets and lengths. It looks at FHdr in memory, so
// a message has to be loaded or newly made before.
bool QJJAMOBJ::HdrSignatureCheck() {
  if (std::memcmp(FHdr.Signature, kSig, 4) != 0) return Fail(JAMAPIMSG_BADHEADERSIG);
  if (FHdr.Revision != CURRENTREVLEV) return Fail(JAMAPIMSG_BADHEADERREV);
  return true;
}

bool QJJAMOBJ::AddMsgText(std::string_view S, bool Append) {
  FErrno = 0;
  if (!FIsOpen) return Fail(JAMAPIMSG_ISNOTOPEN);
  if (FStatus != jsInsert && FStatus != jsEdit) return Fail(JAMAPIMSG_NOTEDITINSERT);
  if (!HdrSignatureCheck()) return false;
  std::string text(S);
  // An empty line is stored as a single HARDCR; without that byte it would vanish from the text.
  if (text.empty()) {
    text = std::string(1, static_cast<char>(HARDCR));
  } else {
    const auto last = static_cast<uint8_t>(text.back());
    if (last != 0 && last != HARDCR && last != SOFTCR) {
      // Decides whether GetMsgText's caller sees a paragraph end or a wrapped line: a leading
      // space, a > among the first five characters or fewer than 68 bytes give HARDCR. A plain
      // line of 67 bytes thus ends hard, one of 68 soft.
      const bool hard = text[0] == ' ' || text.substr(0, 5).find('>') != std::string::npos || text.size() < 68;
      text += static_cast<char>(hard ? HARDCR : SOFTCR);
    }
  }
  if (text.size() > static_cast<std::size_t>(kMaxPiece)) return Fail(JAMAPIMSG_CANTWRFILE);
  // Without Append the message gets a fresh text even if it had one; the header then points to the
  // new place, and the old bytes remain in the file unused.
  if (!Append || !FTextStarted) {
    // The first line of a pending message starts a new text at the end.
    const int32_t end = FileIO.SeekFile(FTxtHandle, JAMSEEK_END, 0);
    CopyErrno();
    if (end < 0) return Fail(JAMAPIMSG_SEEKERROR);
    FHdr.TxtOffset = end;
    FHdr.TxtLen = 0;
    FTextStarted = true;
  } else if (!SeekTo(FTxtHandle, static_cast<int64_t>(FHdr.TxtOffset) + FHdr.TxtLen)) {
    return Fail(JAMAPIMSG_SEEKERROR);
  }
  const auto n = static_cast<uint16_t>(text.size());
  if (FileIO.WriteFile(FTxtHandle, text.data(), n) != n) {
    CopyErrno();
    return Fail(JAMAPIMSG_CANTWRFILE);
  }
  // Counts the terminator as well, since the next appended line starts at TxtOffset + TxtLen.
  FHdr.TxtLen += n;
  FAPIMsg = 0;
  return true;
}

// ---------------------------------------------------------------------------
// Reading

void DisposeSubs(CHEATSUBSPTR Head) noexcept {
  // Each node is read before it is freed. The fields are copied with memcpy because the pointers
  // stand at offsets 2 and 10, directly behind the 16-bit type, and are not aligned.
  while (Head != nullptr) {
    void* value;
    CHEATSUBSPTR next;
    std::memcpy(&value, reinterpret_cast<char*>(Head) + 2, sizeof value);
    std::memcpy(&next, reinterpret_cast<char*>(Head) + 10, sizeof next);
    StrBlockRelease(value);
    FreeValueBlock(Head);
    Head = next;
  }
}

// Builds a linked list of the current message's subfields, in file order, which then belongs to
// the caller. A null result with FAPIMsg 0 means that there are none; with another code it means a
// failure.
CHEATSUBSPTR QJJAMOBJ::GetSubs() {
  FErrno = 0;
  if (!FIsOpen) {
    FAPIMsg = JAMAPIMSG_ISNOTOPEN;
    return nullptr;
  }
  if (FStatus != jsBrowse) {
    FAPIMsg = JAMAPIMSG_CANTRDFILE;
    return nullptr;
  }
  if (!HdrSignatureCheck()) return nullptr;
  // The subfields stand right behind the current header.
  if (!SeekTo(FHdrHandle, static_cast<int64_t>(FIdx.HdrOffset) + 76)) {
    FAPIMsg = JAMAPIMSG_SEEKERROR;
    return nullptr;
  }
  CHEATSUBSPTR head = nullptr, tail = nullptr;
  // Until it is returned the list is this call's own: a failure frees
  // what was made of it.
  auto fail = [&](int32_t Code) -> CHEATSUBSPTR {
    DisposeSubs(head);
    FAPIMsg = Code;
    return nullptr;
  };
  int64_t count = 0;
  // The loop trusts the header for the total and checks each length against it; a total of 0 or
  // less gives an empty list.
  const int64_t total = FHdr.SubfieldLen;
  while (count < total) {
    uint8_t b[8];
    if (!ReadBytes(FHdrHandle, b, sizeof b)) return fail(34);
    count += 8;
    const int32_t len = Get32(b, 4);
    const int32_t code = head == nullptr ? 59 : 84;
    // Never more than the subfields, nor than the file still holds.
    const int64_t fileLeft = static_cast<int64_t>(FileLength(FHdrHandle)) - (static_cast<int64_t>(FIdx.HdrOffset) + 76 + count);
    // Checked before the string is allocated, so a damaged length cannot ask for more memory than
    // the file has bytes. With the header at 1024, the first value starts at 1024 + 76 + 8 = 1108;
    // in a file of 1120 bytes it may have at most 12.
    if (len < 0 || len > total - count || len > fileLeft) return fail(code);
    std::string data(static_cast<std::size_t>(len), '\0');
    if (len > 0 && !ReadBytes(FHdrHandle, data.data(), len)) return fail(code);
    // A value block, as New of a ^CHEATSUBS allocates it, so that the
    // script's Dispose frees it (see DisposeSubs).
    CHEATSUBSPTR node = nullptr;
    void* value = nullptr;
    try {
      value = data.empty() ? nullptr : AStrBlockNew(data);
      node = static_cast<CHEATSUBSPTR>(AllocValueBlock(sizeof(CHEATSUBS)));
    } catch (...) {
      // The value is not yet part of a node here, so DisposeSubs would miss it; it is released by
      // itself before the list.
      StrBlockRelease(value);
      DisposeSubs(head);
      throw;
    }
    const uint16_t type = Get16(b, 0);
    CHEATSUBSPTR none = nullptr;
    // Fills the node at the same offsets that DisposeSubs reads: type at 0, value at 2, next at
    // 10.
    std::memcpy(reinterpret_cast<char*>(node), &type, sizeof type);
    std::memcpy(reinterpret_cast<char*>(node) + 2, &value, sizeof value);
    std::memcpy(reinterpret_cast<char*>(node) + 10, &none, sizeof none);
    if (tail == nullptr)
      head = node;
    else
      std::memcpy(reinterpret_cast<char*>(tail) + 10, &node, sizeof node);
    tail = node;
    count += len;
  }
  FAPIMsg = 0;
  return head;
}

// Returns one display line per call and moves FTextReadPos past it. Positioning does not reset
// that field, so the first call for a message has to pass StartAtZero. The code
// JAMAPIMSG_NOMORETEXT comes together with the last line, whose text still counts.
std::string QJJAMOBJ::GetMsgText(bool StartAtZero) {
  FErrno = 0;
  if (FStatus != jsBrowse) {
    FAPIMsg = JAMAPIMSG_CANTRDFILE;
    return std::string();
  }
  if (StartAtZero) FTextReadPos = 0;
  if (!SeekTo(FTxtHandle, static_cast<int64_t>(FHdr.TxtOffset) + FTextReadPos)) {
    FAPIMsg = JAMAPIMSG_SEEKERROR;
    return std::string();
  }
  int64_t n = static_cast<int64_t>(FHdr.TxtLen) - FTextReadPos;
  if (n > 255) n = 255;
  uint8_t buf[255];
  // The test for a negative count has to come first: ReadBytes would take it as nothing to read
  // and succeed.
  if (n < 0 || !ReadBytes(FTxtHandle, buf, n)) {
    FAPIMsg = 34;
    return std::string();
  }
  bool sep = false;
  for (int64_t i = 0; i < n; ++i)
    if (buf[i] == SOFTCR || buf[i] == 0 || buf[i] == HARDCR) {
      n = i + 1;
      sep = true;
      break;
    }
  // Lines over 79 bytes are broken at a space. With a space at index 78, 79 bytes are consumed and
  // 78 returned.
  if (n > 79) {
    if (buf[78] == ' ') {
      n = 79;
      sep = true;
    } else {
      int64_t k = 78;
      while (k >= 70 && buf[k - 1] != ' ') --k;
      // Otherwise the last space from index 77 down to 69 is used: one at index 74 gives k = 75,
      // so 74 bytes are returned and the next call starts at 75. Without a space 69 bytes are
      // taken and all of them returned, as sep is false.
      if (k >= 70) {
        n = k;
        sep = true;
      } else {
        n = 69;
        sep = false;
      }
    }
  }
  FTextReadPos += static_cast<int32_t>(n);
  FAPIMsg = FTextReadPos < FHdr.TxtLen ? 0 : JAMAPIMSG_NOMORETEXT;
  return std::string(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(sep ? n - 1 : n));
}

// Searches from the start of the index and returns the message number, or 0. FAPIMsg tells a name
// that is not there (0) from an error.
int32_t QJJAMOBJ::Find(std::string_view ToUserName) {
  FErrno = 0;
  if (!FIsOpen) {
    FAPIMsg = JAMAPIMSG_ISNOTOPEN;
    return 0;
  }
  if (FStatus != jsBrowse) {
    FAPIMsg = JAMAPIMSG_CANTRDFILE;
    return 0;
  }
  if (!SeekTo(FIdxHandle, 0)) {
    FAPIMsg = JAMAPIMSG_SEEKERROR;
    return 0;
  }
  return SearchIdx(ToUserName, 34, 59);
}

// Goes on from the current position of the index file, which is behind the entry last read by
// Find, FindNext or a positioning method.
int32_t QJJAMOBJ::FindNext(std::string_view ToUserName) {
  FErrno = 0;
  if (FIdxHandle < 0) {  // closed: nothing to read
    FAPIMsg = JAMAPIMSG_CANTRDFILE;
    return 0;
  }
  return SearchIdx(ToUserName, JAMAPIMSG_CANTRDFILE, 34);
}

// Compares name keys, not names, so the caller has to check the receiver if two names could share
// a key. A match loads FIdx and FHdr but leaves FLastMsgNum alone: Next and Prior still count from
// the last positioned message. The two codes are parameters because Find and FindNext report read
// errors differently.
int32_t QJJAMOBJ::SearchIdx(std::string_view ToUserName, int32_t IdxReadFail, int32_t HdrReadFail) {
  const int32_t key = JamNameKey(ToUserName), legacy = JamLegacyNameKey(ToUserName);
  while (!FileIO.EndOfFile(FIdxHandle)) {
    if (!ReadIdx()) {
      FAPIMsg = IdxReadFail;
      return 0;
    }
    if (FIdx.UserCRC == key || FIdx.UserCRC == legacy) {
      if (!SeekTo(FHdrHandle, FIdx.HdrOffset)) {
        FAPIMsg = JAMAPIMSG_SEEKERROR;
        return 0;
      }
      if (!ReadHdr()) {
        FAPIMsg = HdrReadFail;
        return 0;
      }
      FAPIMsg = 0;
      return FHdr.MsgNum;
    }
  }
  FAPIMsg = 0;
  return 0;
}

// ---------------------------------------------------------------------------
// Last-read records

bool QJJAMOBJ::GetLastRead(int32_t UserNameCRC, int32_t UserID, int32_t& LastMsgNum_, int32_t& HighMsgNum) {
  LastMsgNum_ = -1;
  HighMsgNum = -1;
  FLastLrdNum = -1;
  FErrno = 0;
  if (!FIsOpen) return Fail(JAMAPIMSG_ISNOTOPEN);
  if (!SeekTo(FLrdHandle, 0)) return Fail(JAMAPIMSG_SEEKERROR);
  FLastLrdNum = 0;
  while (!FileIO.EndOfFile(FLrdHandle)) {
    if (!ReadLread()) {
      FLastLrdNum = -1;
      return Fail(JAMAPIMSG_CANTRDFILE);
    }
    if (FLastRead.UserCRC == UserNameCRC && FLastRead.UserID == UserID) {
      LastMsgNum_ = FLastRead.LastReadMsg;
      HighMsgNum = FLastRead.HighReadMsg;
      FAPIMsg = 0;
      return true;
    }
    ++FLastLrdNum;
  }
  return Fail(JAMAPIMSG_CANTFINDUSER);
}

bool QJJAMOBJ::SetLastRead(int32_t UserNameCRC, int32_t UserID, int32_t LastMsgNum_, int32_t HighMsgNum) {
  FErrno = 0;
  if (!FIsOpen) return Fail(JAMAPIMSG_ISNOTOPEN);
  // A remembered record number at or past the end (GetLastRead that found
  // nobody leaves the record count there) means a new record: the scan
  // below appends it.
  if (FLastLrdNum >= 0 && static_cast<int64_t>(FLastLrdNum) * 16 < FileLength(FLrdHandle)) {
    const int64_t at = static_cast<int64_t>(FLastLrdNum) * 16;
    if (!SeekTo(FLrdHandle, at)) return Fail(JAMAPIMSG_SEEKERROR);
    if (!ReadLread()) return Fail(JAMAPIMSG_CANTRDFILE);
    // The remembered record may belong to another user, since FLastLrdNum is left from an earlier
    // call. If so, the scan below searches from the beginning.
    if (FLastRead.UserCRC == UserNameCRC && FLastRead.UserID == UserID) {
      FLastRead.LastReadMsg = LastMsgNum_;
      FLastRead.HighReadMsg = HighMsgNum;
      // Reading has moved the position 16 bytes on, so it goes back to overwrite the same record;
      // record 3 stands at byte 48.
      if (!SeekTo(FLrdHandle, at)) return Fail(32);
      if (!WriteLread()) return Fail(JAMAPIMSG_CANTWRFILE);
      FAPIMsg = 0;
      return true;
    }
  }
  if (!SeekTo(FLrdHandle, 0)) return Fail(57);
  FLastLrdNum = 0;
  for (;;) {
    // The scan has reached the end without finding the user, so the file position is already where
    // the new record belongs.
    if (FileIO.EndOfFile(FLrdHandle)) {
      FLastRead = {UserNameCRC, UserID, LastMsgNum_, HighMsgNum};
      FLastLrdNum = FileLength(FLrdHandle) / 16;
      if (!WriteLread()) return Fail(60);
      FAPIMsg = 0;
      return true;
    }
    if (!ReadLread()) return Fail(34);
    if (FLastRead.UserCRC == UserNameCRC && FLastRead.UserID == UserID) {
      FLastRead.LastReadMsg = LastMsgNum_;
      FLastRead.HighReadMsg = HighMsgNum;
      if (!SeekTo(FLrdHandle, static_cast<int64_t>(FLastLrdNum) * 16)) {
        FLastLrdNum = -1;
        return Fail(82);
      }
      if (!WriteLread()) {
        FLastLrdNum = -1;
        return Fail(35);
      }
      FAPIMsg = 0;
      return true;
    }
    ++FLastLrdNum;
  }
}

// ---------------------------------------------------------------------------
// Re-index

bool QJJAMOBJ::ReindexMB() {
  if (!FIsOpen) return Fail(JAMAPIMSG_ISNOTOPEN);
  if (!FHaveLock) return Fail(JAMAPIMSG_ISNOTLOCKED);
  if (FIdxHandle >= 0) FileIO.CloseFile(FIdxHandle);
  FIdxHandle = FileIO.CreateFile(BaseName + ".jdx");
  CopyErrno();
  if (FIdxHandle < 0) return Fail(JAMAPIMSG_CANTMKFILE);
  // The first message header follows the 1024-byte base header. nextWrite is the current position
  // in the new index and idxSize its length; they differ once an entry has been written further
  // back.
  int64_t hdrPos = 1024, nextWrite = 0, idxSize = 0;
  bool error = false;
  for (;;) {
    if (!SeekTo(FHdrHandle, hdrPos)) return Fail(JAMAPIMSG_SEEKERROR);
    uint8_t hb[76];
    const uint16_t got = FileIO.ReadFile(FHdrHandle, hb, sizeof hb);
    CopyErrno();
    // No bytes at a header boundary is the normal end; a partial header is an error.
    if (got == 0) break;
    if (got != sizeof hb) {
      FAPIMsg = JAMAPIMSG_CANTRDFILE;
      error = true;
      break;
    }
    DecodeHdr(hb, FHdr);
    if (FHdr.SubfieldLen < 0) {  // a damaged header: no way to the next one
      FAPIMsg = JAMAPIMSG_CANTRDFILE;
      error = true;
      break;
    }
    // Stays -1 for a deleted message and for one without a receiver name. Its entry is still
    // written with the right offset, so GotoMsg reaches the message by number.
    int32_t key = -1;
    if (FHdr.SubfieldLen > 0 && (static_cast<uint32_t>(FHdr.Attribute) & JAM_DELETED) == 0) {
      int64_t count = 0;
      while (count < FHdr.SubfieldLen) {
        uint8_t sb[8];
        const uint16_t n = FileIO.ReadFile(FHdrHandle, sb, sizeof sb);
        CopyErrno();
        if (n == 0) break;
        if (n != sizeof sb) {
          FAPIMsg = 34;
          error = true;
          break;
        }
        count += 8;
        const int32_t len = Get32(sb, 4);
        if (Get16(sb, 0) == JAMSFLD_RECVRNAME) {
          // The whole name, bounded by what is left of the subfields.
          if (len < 0 || len > FHdr.SubfieldLen - count) {
            FAPIMsg = 59;
            error = true;
            break;
          }
          std::string name(static_cast<std::size_t>(len), '\0');
          if (len > 0 && !ReadBytes(FHdrHandle, name.data(), len)) {
            FAPIMsg = 59;
            error = true;
            break;
          }
          key = JamNameKey(name);
          break;
        }
        // Skips the value of another subfield relative to the current position, which stands right
        // behind its 8-byte head.
        count += len;
        const int32_t cur = FileIO.SeekFile(FHdrHandle, JAMSEEK_CUR, 0);
        if (len < 0 || cur < 0 || !SeekTo(FHdrHandle, static_cast<int64_t>(cur) + len)) {
          FAPIMsg = JAMAPIMSG_SEEKERROR;
          error = true;
          break;
        }
      }
    }
    // The breaks above leave just the subfield loop, so the error is tested again here.
    if (error) break;
    // A number below the base would give a negative index position; the message is passed over and
    // the walk goes on behind its subfields.
    if (FHdr.MsgNum < FHdrInfo.BaseMsgNum) {
      hdrPos += static_cast<int64_t>(FHdr.SubfieldLen) + 76;
      continue;
    }
    const int64_t target = (static_cast<int64_t>(FHdr.MsgNum) - FHdrInfo.BaseMsgNum) * 8;
    // Leaves room for the entry itself, so that target + 8 still fits the 32-bit file positions.
    if (target > INT32_MAX - 8) {
      FAPIMsg = JAMAPIMSG_SEEKERROR;
      error = true;
      break;
    }
    if (target != nextWrite) {
      // Fills missing numbers, so that an entry's place keeps matching its number. With base 1 and
      // message 4 following message 1, target is 24 and idxSize 8: two entries of -1, -1 go to
      // bytes 8 and 16, and the real one follows at 24.
      if (target > idxSize) {
        if (!SeekTo(FIdxHandle, idxSize)) {
          FAPIMsg = JAMAPIMSG_SEEKERROR;
          error = true;
          break;
        }
        while (idxSize < target) {
          if (!WriteIdx({-1, -1})) {
            FAPIMsg = JAMAPIMSG_CANTWRFILE;
            error = true;
            break;
          }
          idxSize += 8;
        }
        if (error) break;
      } else if (!SeekTo(FIdxHandle, target)) {
        FAPIMsg = JAMAPIMSG_SEEKERROR;
        error = true;
        break;
      }
    }
    if (!WriteIdx({key, static_cast<int32_t>(hdrPos)})) {
      FAPIMsg = JAMAPIMSG_CANTWRFILE;
      error = true;
      break;
    }
    nextWrite = target + 8;
    if (nextWrite > idxSize) idxSize = nextWrite;
    hdrPos += static_cast<int64_t>(FHdr.SubfieldLen) + 76;
    // An index entry holds the header offset in 32 bits, so headers beyond that are not indexed;
    // the walk ends without an error.
    if (hdrPos > INT32_MAX) break;
  }
  FStatus = jsInactive;
  return !error;
}

}  // namespace vantrel
