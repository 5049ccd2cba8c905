/*
 * Opens dBASE-style tables and reads, overwrites and appends their fixed-length records through
 * one record buffer, with optional enciphering. XbOpen must run first: it checks the header and
 * descriptors, sizes the buffers and sets the lock offsets that the other methods rely on. NUMRECS
 * mirrors the count on disk and is refreshed by XbHdrRead where other users may have appended.
 * Writes set DSTATUS to UPDATED, and the header write that clears it can be held back while
 * FILEISLOCKED is set. The memo object is created on first use and follows the table's lock
 * protocol, flushes and renames.
 */
#include "xbase/dbf_table.h"

#include <time.h>

#include <algorithm>
#include <cstring>

#include "util/environment.h"
#include "util/xbase_os.h"
#include "xbase/table_cipher.h"
#include "xbase/xb_errors.h"
#include "xbase/xb_tools.h"

namespace vantrel {

uint32_t XBR_DBFHEADER::RECORDCOUNT() const { return XbGetLE32(b + 4); }
uint16_t XBR_DBFHEADER::LOCATION() const { return XbGetLE16(b + 8); }
uint16_t XBR_DBFHEADER::RECORDLEN() const { return XbGetLE16(b + 10); }
int32_t XBR_DBFHEADER::MULTUSEFLG() const { return static_cast<int32_t>(XbGetLE32(b + 16)); }
int32_t XBR_DBFHEADER::USERIDLAST() const { return static_cast<int32_t>(XbGetLE32(b + 20)); }

std::string XBR_DBFFIELD::DBFIELDNAME() const {
  // A name that fills all 11 bytes has no terminator, so the length limit ends the scan as well as
  // the zero byte.
  size_t n = 0;
  while (n < 11 && b[n]) ++n;
  return std::string(reinterpret_cast<const char*>(b), n);
}
uint32_t XBR_DBFFIELD::DBFIELDOFFSET() const { return XbGetLE32(b + 12); }
uint16_t XBR_DBFFIELD::DBFIELDNUM() const { return XbGetLE16(b + 26); }
// Character fields use byte 17 as the high half of the length: bytes 44 and 1 give 44 + 256 = 300.
// For other types byte 17 is not part of the length.
int32_t XBR_DBFFIELD::StoredLength() const {
  if (DBFIELDTYPE() == 'C') return b[16] + 256 * b[17];
  return b[16];
}

// Min and Rng describe the range XbFLock locks, and Max is the byte that serialises appends. Max
// lies inside that range in each protocol, e.g. 0x40000000 + 0x3FFFFFFF ends just after
// 0x7FFFFFFE, so a file lock also keeps out appends made under the same protocol. An unlisted
// protocol leaves the outputs untouched.
void XbProtocolOffsets(XBSETLOKPROTOCOL P, uint32_t& Min, uint32_t& Max, uint32_t& Rng) {
  switch (P) {
    case DEFAULT:
    case FOXLOCK:
      Min = 0x40000000;
      Max = 0x7FFFFFFE;
      Rng = 0x3FFFFFFF;
      break;
    case DB4LOCK:
      Min = 0x40000000;
      Max = 0xEFFFFFFF;
      Rng = 0xB0000000;
      break;
    case CLIPLOCK:
      Min = Max = Rng = 1000000000;
      break;
  }
}

XBO_dBaseDBF::XBO_dBaseDBF(const std::string& FNAME, const std::string& APASSWORD, bool READWRITE, bool SHARED)
    : XBO_DiskFile(CHANGEFILEEXTEMPTY(FNAME, ".dbf"), READWRITE, SHARED),
      XBVPASSWORDIN(APASSWORD),
      XBVPASSWORDOUT(APASSWORD) {
  std::string alias = EXTRACTFILENAMEONLY(DFFILENAME);
  // Raises plain ASCII letters only; other bytes of the file name go into the alias unchanged.
  for (char& c : alias)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  DALIAS = alias;
}

XBO_dBaseDBF::~XBO_dBaseDBF() {
  // A pending header is written by any table open for writing (a table
  // freed under its file lock or with a held-back header included), so
  // appended records are never lost to readers that trust the count.
  if (!DFCLOSED && DFREADWRITE && DSTATUS == UPDATED) {
    // An exception must not leave a destructor, so a failed header write is swallowed here.
    try {
      XbHdrWrite(true);
    } catch (...) {
    }
  }
  MEMOOBJECT.reset();
}

void XBO_dBaseDBF::RaiseRecordNo(int64_t N) const { XbRaise(XBERRDBFRECORDNO, {N, DFFILENAME}); }

int32_t XBO_dBaseDBF::TimeStamp(int& Year, int& Month, int& Day) {
  const TimeOfDay now = CurrentTimeOfDay();
  const time_t secs = static_cast<time_t>(now.tv_sec);
  tm t{};
  localtime_r(&secs, &t);
  Year = t.tm_year + 1900;
  Month = t.tm_mon + 1;
  Day = t.tm_mday;
  // A leap second can be reported as 60; it is folded into 59.
  const int sec = t.tm_sec > 59 ? 59 : t.tm_sec;
  const int ms = static_cast<int>(now.tv_usec / 1000);
  return ((t.tm_hour * 64 + t.tm_min) * 64 + sec) * 1024 + ms;
}

void XBO_dBaseDBF::XbOpen() {
  if (!DFFILEEXST) XbRaise(XBERRNOSUCHFILE, {DFFILENAME});
  // Opening puts the protocol back to DEFAULT, so a caller wanting another one must set it after
  // XbOpen.
  XbSetLockProtocol(DEFAULT);
  XbReset();
  FILEISLOCKED = false;
  if (XbRead(0, HEADPROLOG.b, 32) < 32) XbRaise(XBERRREADFAILED, {DFFILENAME});
  const uint8_t v = HEADPROLOG.DBTYPE();
  if (v != DB3FILE && v != SPECIALFILE && v != VFP3FILE && v != DB3WITHMEMO && v != DB4WITHMEMO && v != FXPWITHMEMO)
    XbRaise(XBERRDBFHEADER, {DFFILENAME});
  FILEVERS = FILETARGET = v;
  // The count is unsigned on disk but signed here, so it is capped before the cast could turn it
  // negative.
  NUMRECS = static_cast<int32_t>(std::min<uint32_t>(HEADPROLOG.RECORDCOUNT(), 0x7FFFFFFF));
  HEADLEN = HEADPROLOG.LOCATION();
  RECLEN = HEADPROLOG.RECORDLEN();
  INDEXFLAG = HEADPROLOG.b[28] & 1;
  MEMOFLAG = HEADPROLOG.b[28] & 2;
  DBCFLAG = HEADPROLOG.b[28] & 4;
  UPDATETIME = HEADPROLOG.MULTUSEFLG();
  XBVISENCRYPTED = HEADPROLOG.b[15] != 0;
  // A password must be given exactly when the header marks the table as enciphered; a mismatch
  // either way is an error.
  if (XBVISENCRYPTED && XBVPASSWORDIN.empty()) XbRaise(XBERRNOPASSWORD, {DFFILENAME});
  if (!XBVISENCRYPTED && !XBVPASSWORDIN.empty()) XbRaise(XBERRUNEXPECTEDPASSWORD, {DFFILENAME});
  WITHMEMO = v == DB3WITHMEMO || v == DB4WITHMEMO || v == FXPWITHMEMO || (v == VFP3FILE && MEMOFLAG);
  // No record is current after opening, so NEXT_RECORD then leads to record 1.
  RECNUMBER = 0;
  FILE_EOF = false;
  FILE_TOF = true;
  // The header is checked before it sizes anything.
  const int32_t area = v == VFP3FILE ? 263 : 0;
  if (HEADLEN < 33 + area || RECLEN == 0) XbRaise(XBERRDBFHEADER, {DFFILENAME});
  // The 33 bytes are the 32-byte prolog and the terminator. A HEADLEN of 161 leaves 128 bytes,
  // room for 4 descriptors; a VFP3FILE table needs 424 for the same four.
  const int32_t block = HEADLEN - 33 - area;
  NUMFIELDS = block / 32;
  std::vector<uint8_t> desc(static_cast<size_t>(block));
  if (block > 0 && XbRead(32, desc.data(), static_cast<uint32_t>(block)) < block)
    XbRaise(XBERRREADFAILED, {DFFILENAME});
  // Deciphering has to come before the terminator scan, which compares plain bytes.
  if (XBVISENCRYPTED) DBEncryption(XBVPASSWORDIN, desc.data(), desc.data(), 0, block);
  // Some writers leave room behind the descriptors (FoxPro's backlink
  // area); the descriptors end at the 0x0D terminator.
  for (int32_t i = 0; i < NUMFIELDS; ++i) {
    if (desc[static_cast<size_t>(32 * i)] == EOHMARK) {
      NUMFIELDS = i;
      break;
    }
  }
  FIELDS.assign(static_cast<size_t>(NUMFIELDS), XBR_DBFFIELD{});
  for (int32_t i = 0; i < NUMFIELDS; ++i) std::memcpy(FIELDS[i].b, desc.data() + 32 * i, 32);
  XbCheckDescriptors();
  // Needs FIELDS filled, because the descriptors are searched for memo types.
  if (v == VFP3FILE && VfpHasMemoFields()) WITHMEMO = true;
  DSTATUS = NOTUPDATED;
  // One byte beyond the record holds the end mark, so the buffer is RECLEN + 1 long while reads
  // fill RECLEN bytes.
  recHold_.assign(static_cast<size_t>(RECLEN) + 1, ' ');
  recHold_[static_cast<size_t>(RECLEN)] = EOFMARK;
  CURRECORD = CURRECHOLD = recHold_.data();
  ORIGREC.assign(static_cast<size_t>(RECLEN) + 1, ' ');
  CURRECENCRYPT.assign(static_cast<size_t>(RECLEN) + 1, ' ');
  CURRECCHG.assign(static_cast<size_t>(NUMFIELDS) + 1, 0);
  MEMOOBJECT.reset();
  USEDELETEDREC = true;
  EXTTABLECHG = INTTABLECHG = USEFILESIZE = USEREADLOCKINDEX = LOCKAPPEND4EDIT = false;
  XBVEXACTMATCH = XBVINDEXSTATE = XBVAUTOFLUSH = RECMODIFIED = false;
  if (DFLOCKSTYLE == CLIPLOCK) USEREADLOCKINDEX = true;
  XBVUSERID = 0;
  HDRLOCKED = 0;
  DSTATE = DBBROWSE;
  XbHdrRead();
  XbDBFEvent(DBTABLECHANGE, 0);
}

// Recomputes each field's offset and number, replacing what the file held. Offsets start at 1
// because byte 0 of a record is the delete flag: lengths 20, 8 and 1 give offsets 1, 21 and 29 and
// a sum of 30.
void XBO_dBaseDBF::XbCheckDescriptors() {
  int64_t sum = 1;
  for (int32_t i = 0; i < NUMFIELDS; ++i) {
    XBR_DBFFIELD& f = FIELDS[static_cast<size_t>(i)];
    XbPutLE32(f.b + 12, static_cast<uint32_t>(sum));
    XbPutLE16(f.b + 26, static_cast<uint16_t>(i + 1));
    sum += f.StoredLength();
  }
  // On an enciphered table a wrong password shows as a wrong length sum.
  if (XBVISENCRYPTED && sum != RECLEN) XbRaise(XBERRBADPASSWORD, {DFFILENAME});
  // A plain table may have spare bytes after its last field, but a larger sum would let a field
  // reach past the record buffer.
  if (sum > RECLEN) XbRaise(XBERRDBFHEADER, {DFFILENAME});
}

bool XBO_dBaseDBF::XbDBFEvent(DBFILEEVENT EVENT, int32_t) {
  // A completed read or write leaves the buffer equal to the disk, so the edit state ends; DBCOPY
  // outlasts it.
  if (EVENT == DBPOSTREAD || EVENT == DBPOSTWRITE) {
    RECMODIFIED = false;
    if (DSTATE != DBCOPY) DSTATE = DBBROWSE;
  }
  return true;
}

// Anything but a space in the first byte counts as deleted; without a buffer the answer is false.
bool XBO_dBaseDBF::XbDelFlag() const { return CURRECORD && CURRECORD[0] != ' '; }

void XBO_dBaseDBF::XbHdrRead() {
  // With exclusive use nobody else can change the count, so the one in memory stands.
  if (!DFFILESHRD) {
    EXTTABLECHG = false;
    return;
  }
  if (XbRead(0, HEADPROLOG.b, 32) < 32) XbRaise(XBERRREADFAILED, {DFFILENAME});
  int64_t count;
  // The division drops a trailing end mark: size 462, HEADLEN 161 and RECLEN 30 give 301 / 30 = 10
  // records.
  if (USEFILESIZE) count = (XbFileSize() - HEADLEN) / RECLEN;
  else count = HEADPROLOG.RECORDCOUNT();
  if (count < 0) count = 0;
  if (count > 0x7FFFFFFF) count = 0x7FFFFFFF;
  // Under this object's file lock the count on disk is held back: it may
  // only rise (appends of others), never fall below what was appended here.
  if (FILEISLOCKED && count < NUMRECS) count = NUMRECS;
  // The comparison must precede the two assignments below, which replace the values from the
  // previous read.
  EXTTABLECHG = count != NUMRECS || HEADPROLOG.MULTUSEFLG() != UPDATETIME;
  NUMRECS = static_cast<int32_t>(count);
  UPDATETIME = HEADPROLOG.MULTUSEFLG();
}

// Writes the whole prolog, record count included. Without FORCE it does nothing under a file lock
// and leaves DSTATUS pending, so that XbLockOff or the destructor can write it later.
void XBO_dBaseDBF::XbHdrWrite(bool FORCE) {
  if (!DFREADWRITE || DSTATUS != UPDATED) return;
  if (!FORCE && FILEISLOCKED) return;
  int y, m, d;
  // Remembering the stamp keeps the next XbHdrRead from taking this write for somebody else's
  // change.
  UPDATETIME = TimeStamp(y, m, d);
  HEADPROLOG.b[1] = static_cast<uint8_t>(y % 100);
  HEADPROLOG.b[2] = static_cast<uint8_t>(m);
  HEADPROLOG.b[3] = static_cast<uint8_t>(d);
  XbPutLE32(HEADPROLOG.b + 4, static_cast<uint32_t>(NUMRECS));
  HEADPROLOG.b[28] = static_cast<uint8_t>(INDEXFLAG | MEMOFLAG | DBCFLAG);
  XbPutLE32(HEADPROLOG.b + 16, static_cast<uint32_t>(UPDATETIME));
  HEADPROLOG.b[15] = XBVISENCRYPTED ? 1 : 0;
  XbPutLE32(HEADPROLOG.b + 20, static_cast<uint32_t>(XBVUSERID));
  XbWrite(0, HEADPROLOG.b, 32);
  DSTATUS = NOTUPDATED;
}

// Used after overwriting a record, which does not alter the count. It writes the stamp and user
// bytes, and bytes 0 to 3 if the date moved, but never the count at byte 4, which another user may
// have raised meanwhile.
void XBO_dBaseDBF::XbHdrUpdate() {
  if (!DFREADWRITE || DSTATUS != UPDATED || FILEISLOCKED) return;
  int y, m, d;
  uint8_t stamp[8];
  XbPutLE32(stamp, static_cast<uint32_t>(TimeStamp(y, m, d)));
  XbPutLE32(stamp + 4, static_cast<uint32_t>(XBVUSERID));
  XbWrite(16, stamp, 8);
  if (HEADPROLOG.b[1] != y % 100 || HEADPROLOG.b[2] != m || HEADPROLOG.b[3] != d) {
    HEADPROLOG.b[1] = static_cast<uint8_t>(y % 100);
    HEADPROLOG.b[2] = static_cast<uint8_t>(m);
    HEADPROLOG.b[3] = static_cast<uint8_t>(d);
    XbWrite(0, HEADPROLOG.b, 4);
  }
  DSTATUS = NOTUPDATED;
}

// Returns 1 for a change made here, 2 for one made elsewhere and 3 for both, then clears both
// flags, so a change is reported once.
int32_t XBO_dBaseDBF::XbExternalChange() {
  XbHdrRead();
  const int32_t r = (INTTABLECHG ? 1 : 0) + (EXTTABLECHG ? 2 : 0);
  INTTABLECHG = EXTTABLECHG = false;
  return r;
}

void XBO_dBaseDBF::XbReturnDateTimeUser(int32_t& DT, int32_t& TM, int32_t& US) {
  XbHdrRead();
  // Year, month and day take one byte each: 24, 5, 17 give (24 * 256 + 5) * 256 + 17 = 1574161.
  DT = (HEADPROLOG.b[1] * 256 + HEADPROLOG.b[2]) * 256 + HEADPROLOG.b[3];
  TM = UPDATETIME;
  US = HEADPROLOG.USERIDLAST();
}

void XBO_dBaseDBF::XbGetRec(int32_t RECNUM) {
  if (NUMRECS == 0) {
    // Another user may have added the first records since the last header read.
    XbHdrRead();
    if (NUMRECS == 0) {
      FILE_EOF = FILE_TOF = true;
      return;
    }
  }
  if (RECNUM == 0) return;
  FILE_EOF = FILE_TOF = false;
  int64_t n;
  switch (RECNUM) {
    case SAME_RECORD: n = RECNUMBER; break;
    case BTTM_RECORD: n = NUMRECS; break;
    case TOP_RECORD: n = 1; break;
    case PREV_RECORD:
      n = static_cast<int64_t>(RECNUMBER) - 1;
      // Stepping back from record 1 only sets FILE_TOF; the buffer and RECNUMBER stay on record 1.
      if (n == 0) {
        FILE_TOF = true;
        return;
      }
      break;
    case NEXT_RECORD: n = static_cast<int64_t>(RECNUMBER) + 1; break;
    default:
      if (RECNUM < 1) RaiseRecordNo(RECNUM);
      n = RECNUM;
  }
  if (n < 1) RaiseRecordNo(n);
  if (n > NUMRECS) {
    // Looks for appends by others before deciding. With 10 records on disk, asking for 11 sets
    // FILE_EOF and keeps the current buffer, while 12 raises an error.
    XbHdrRead();
    if (n == static_cast<int64_t>(NUMRECS) + 1) {
      FILE_EOF = true;
      return;
    }
    if (n > NUMRECS) RaiseRecordNo(n);
  }
  XbDBFEvent(DBPREREAD, RECNUM);
  if (XbRead(RecordOffset(n), CURRECORD, static_cast<uint32_t>(RECLEN)) < RECLEN)
    XbRaise(XBERRREADFAILED, {DFFILENAME});
  if (XBVISENCRYPTED) DBEncryption(XBVPASSWORDIN, CURRECORD, CURRECORD, 0, RECLEN);
  // Set after the read has succeeded, so a failed read does not move the record number.
  RECNUMBER = static_cast<int32_t>(n);
  XbDBFEvent(DBPOSTREAD, RECNUMBER);
  std::memcpy(ORIGREC.data(), CURRECORD, static_cast<size_t>(RECLEN));
  ORIGRECNUMBER = RECNUMBER;
}

void XBO_dBaseDBF::XbPutRec(int32_t RECNUM) {
  if (RECNUM > NUMRECS || RECNUM < 1 || DSTATE == DBAPPEND) RaiseRecordNo(RECNUM);
  XbDBFEvent(DBPREWRITE, RECNUM);
  // ORIGREC must hold the record's old contents. If it belongs to another record, the old bytes
  // are fetched before the write below destroys them.
  if (ORIGRECNUMBER != RECNUM) {
    if (XbRead(RecordOffset(RECNUM), ORIGREC.data(), static_cast<uint32_t>(RECLEN)) < RECLEN)
      XbRaise(XBERRREADFAILED, {DFFILENAME});
    if (XBVISENCRYPTED) DBEncryption(XBVPASSWORDIN, ORIGREC.data(), ORIGREC.data(), 0, RECLEN);
    ORIGRECNUMBER = RECNUM;
  }
  DSTATUS = UPDATED;
  if (XBVISENCRYPTED) {
    // Enciphers into a separate buffer so that CURRECORD stays readable for the caller.
    DBEncryption(XBVPASSWORDOUT, CURRECORD, CURRECENCRYPT.data(), 1, RECLEN);
    XbWrite(RecordOffset(RECNUM), CURRECENCRYPT.data(), static_cast<uint32_t>(RECLEN));
  } else {
    XbWrite(RecordOffset(RECNUM), CURRECORD, static_cast<uint32_t>(RECLEN));
  }
  RECNUMBER = RECNUM;
  INTTABLECHG = true;
  XbHdrUpdate();
  XbDBFEvent(DBPOSTWRITE, RECNUM);
  if (XBVAUTOFLUSH) XbFlush();
  std::memcpy(ORIGREC.data(), CURRECORD, static_cast<size_t>(RECLEN));
  ORIGRECNUMBER = RECNUM;
}

// Adds the buffer as a new last record. The append lock spans the header read, the record write
// and the header write, so two users cannot pick the same record number.
void XBO_dBaseDBF::XbAppend() {
  XbLockAppend();
  try {
    XbDBFEvent(DBPREWRITE, 0);
    RECMODIFIED = true;
    DSTATUS = UPDATED;
    XbHdrRead();
    CURRECORD[0] = ' ';
    if (NUMRECS == 0x7FFFFFFF) RaiseRecordNo(static_cast<int64_t>(NUMRECS) + 1);
    ++NUMRECS;
    RECNUMBER = NUMRECS;
    if (LOCKAPPEND4EDIT) XbRLock();
    std::vector<uint8_t> out(static_cast<size_t>(RECLEN) + 1);
    if (XBVISENCRYPTED) DBEncryption(XBVPASSWORDOUT, CURRECORD, out.data(), 1, RECLEN);
    else std::memcpy(out.data(), CURRECORD, static_cast<size_t>(RECLEN));
    // Record and end mark go out in one write, and the next append overwrites the mark. The mark
    // is added after enciphering and so stays plain.
    out[static_cast<size_t>(RECLEN)] = EOFMARK;
    XbWrite(RecordOffset(RECNUMBER), out.data(), static_cast<uint32_t>(out.size()));
    // Under a file lock this does nothing, and the raised count waits for XbLockOff.
    XbHdrWrite(false);
    XbDBFEvent(DBPOSTWRITE, 0);
    if (XBVAUTOFLUSH) XbFlush();
  } catch (...) {
    XbUnLockAppend();
    throw;
  }
  XbUnLockAppend();
  FILE_EOF = FILE_TOF = false;
  std::memcpy(ORIGREC.data(), CURRECORD, static_cast<size_t>(RECLEN));
  ORIGRECNUMBER = RECNUMBER;
}

void XBO_dBaseDBF::XbSetLockProtocol(XBSETLOKPROTOCOL LOKPROTOCOL) {
  if (LOKPROTOCOL > FOXLOCK) return;
  DFLOCKSTYLE = LOKPROTOCOL;
  XbProtocolOffsets(LOKPROTOCOL, DFDIRTYREADMIN, DFDIRTYREADMAX, DFDIRTYREADRNG);
  if (LOKPROTOCOL == CLIPLOCK) USEREADLOCKINDEX = true;
  if (MEMOOBJECT) MEMOOBJECT->moSetLockProtocol(LOKPROTOCOL);
}

bool XBO_dBaseDBF::XbWithIndex() { return false; }

bool XBO_dBaseDBF::XbLockTheFile(uint32_t FPOSN, uint32_t FLGTH) {
  // The file lock already covers the record, so the request is counted instead of placing another
  // lock.
  if (FILEISLOCKED) {
    IncLockCount();
    return true;
  }
  return XbLockRecord(FPOSN, FLGTH);
}

// Maps the current record to one lock byte, which depends on the protocol. Record 3 gives
// 0x7FFFFFFB for an indexed table under DEFAULT, 0xEFFFFFFB under DB4LOCK and 1000000003 under
// CLIPLOCK. Programs sharing a table must use the same mapping to see each other's locks.
bool XBO_dBaseDBF::XbRLock() {
  uint32_t pos;
  switch (DFLOCKSTYLE) {
    case DEFAULT:
    case FOXLOCK:
      if (XbWithIndex()) pos = DFDIRTYREADMAX - static_cast<uint32_t>(RECNUMBER);
      else pos = static_cast<uint32_t>(DFDIRTYREADMIN + static_cast<int64_t>(RecordOffset(RECNUMBER)));
      break;
    case DB4LOCK: pos = DFDIRTYREADMAX - static_cast<uint32_t>(RECNUMBER) - 1; break;
    case CLIPLOCK: pos = DFDIRTYREADMIN + static_cast<uint32_t>(RECNUMBER); break;
    default: return false;
  }
  return XbLockTheFile(pos, 1);
}

bool XBO_dBaseDBF::XbFLock() {
  if (FILEISLOCKED) {
    IncLockCount();
    return true;
  }
  FILEISLOCKED = XbLockRecord(DFDIRTYREADMIN, DFDIRTYREADRNG);
  // Others may have appended before the lock was won, so the count is refreshed once it is held.
  if (FILEISLOCKED) XbHdrRead();
  return FILEISLOCKED;
}

bool XBO_dBaseDBF::XbLockFullFile() {
  if (FILEISLOCKED) {
    IncLockCount();
    return true;
  }
  // Unlike XbFLock, this range starts at byte 0 and so covers the table's data as well.
  FILEISLOCKED = XbLockRecord(0, 0x7FFFFFFF);
  if (FILEISLOCKED) XbHdrRead();
  return FILEISLOCKED;
}

bool XBO_dBaseDBF::XbLockOff() {
  // On the last lock the held-back header goes out before the release, so the next user to get the
  // lock reads the right count.
  if (FILEISLOCKED && DFLOCKREC == 1) XbHdrWrite(true);
  const bool r = XbUnlock();
  FILEISLOCKED = FILEISLOCKED && DFLOCKREC > 0;
  return r;
}

bool XBO_dBaseDBF::XbLockAppend() {
  if (!DFFILESHRD || FILEISLOCKED) return true;
  int32_t tries = XbLockTries(DFACCESSMILISECONDS, DFACCESSMSECDELAY);
  bool held = false;
  // Tries at least once, whatever the number of tries, and sleeps after each failure.
  do {
    held = XbLockExtraRange(DFDIRTYREADMAX, 1);
    if (!held) {
      XbRetrySleep(DFACCESSMSECDELAY);
      --tries;
    }
  } while (!held && tries > 0);
  if (!held) XbRaise(XBERRLOCKFAILED, {DFFILENAME});
  return true;
}

bool XBO_dBaseDBF::XbUnLockAppend() {
  if (!DFFILESHRD) return true;
  return XbUnlockExtraRange(DFDIRTYREADMAX, 1);
}

std::unique_ptr<XBobjMemo> XBO_dBaseDBF::XbMemoObject() {
  uint8_t kind = 0;
  if (FILEVERS == DB3WITHMEMO || FILEVERS == DB4WITHMEMO || FILEVERS == FXPWITHMEMO) kind = FILEVERS;
  else if (FILEVERS == VFP3FILE && (MEMOFLAG || VfpHasMemoFields())) kind = VFP3FILE;
  if (!kind) return nullptr;
  auto memo = XbOpenMemo(this, DFFILENAME, XBVPASSWORDIN, DFREADWRITE, DFFILESHRD, kind);
  // The memo object may be created long after the protocol was chosen, so it is handed over here.
  memo->moSetLockProtocol(DFLOCKSTYLE);
  memo->ISENCRYPTED = true;
  memo->PASSWORDIN = XBVPASSWORDIN;
  memo->PASSWORDOUT = XBVPASSWORDOUT;
  return memo;
}

bool XBO_dBaseDBF::VfpHasMemoFields() const {
  // Some writers leave the memo flag clear although the table has memo
  // fields; their .fpt is used all the same.
  for (const XBR_DBFFIELD& f : FIELDS)
    if (f.DBFIELDTYPE() == 'M' || f.DBFIELDTYPE() == 'G') return true;
  return false;
}

// Opens the memo file on first use and returns null for a table without one. The table keeps
// ownership; the pointer ends with the table or its next XbOpen.
XBobjMemo* XBO_dBaseDBF::XbMemo() {
  if (!MEMOOBJECT) MEMOOBJECT = XbMemoObject();
  return MEMOOBJECT.get();
}

void XBO_dBaseDBF::XbFlush() {
  XBO_DiskFile::XbFlush();
  if (XBobjMemo* memo = XbMemo()) memo->XbFlush();
  XbDBFEvent(DBFLUSH, RECNUMBER);
}

bool XBO_dBaseDBF::XbRename(const std::string& NEWNAME) {
  // Fetched before the rename, because opening the memo relies on DFFILENAME and its file still
  // bears the old name.
  XBobjMemo* memo = XbMemo();
  XBO_DiskFile::XbRename(NEWNAME);
  if (memo) memo->moRename(NEWNAME);
  return true;
}

}  // namespace vantrel
