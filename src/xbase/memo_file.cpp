/*
 * Stores and fetches memo texts in three layouts: the base class handles dBase III, its two
 * subclasses dBase IV and FoxPro. XbOpenMemo picks the class from the table's version byte, and
 * Open reads the header that fixes the block size and text offset before memos are used. Reading
 * and writing run through shared base methods, which call per-format hooks to measure an old memo,
 * find blocks and close the text. MEMOHEADER is a scratch buffer shared by these steps:
 * ReadHeaderAt overwrites it, and moHuntAvailBlock leaves in it the block header that moMemoWrite
 * copies out.
 */
#include "xbase/memo_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "xbase/table_cipher.h"
#include "xbase/xb_errors.h"
#include "xbase/xb_tools.h"

namespace vantrel {

namespace {

// Largest block size accepted from a header.
constexpr int32_t kMaxBlockSize = 1 << 20;
// The dBase III length scan stops here.
constexpr int32_t kDb3ScanLimit = 65520;

// Rounds up for a >= 0 and b > 0: 513 bytes in 512-byte blocks give 2, but 0 bytes give 0, so
// callers that need at least one block apply their own minimum.
int64_t CeilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

// A version byte outside these four keeps the extension the caller gave.
std::string XBobjMemo::MemoFileName(const std::string& FName, uint8_t DBVer) {
  const std::string name = TrimBlanks(FName);
  if (DBVer == VFP3FILE || DBVer == FXPWITHMEMO) return XbChangeFileExt(name, ".fpt");
  if (DBVer == DB3WITHMEMO || DBVer == DB4WITHMEMO) return XbChangeFileExt(name, ".dbt");
  return name;
}

// Old text is measured and read with PASSWORDIN, new text is written with PASSWORDOUT; both start
// out equal.
XBobjMemo::XBobjMemo(XBO_DiskFile* AOwner, const std::string& FName, const std::string& APassword, bool ReadWrite,
                     bool Shared, uint8_t DBVer)
    : XBO_DiskFile(MemoFileName(FName, DBVer), ReadWrite, Shared),
      OWNER(AOwner),
      TYPEMEMO(DBVer),
      ISENCRYPTED(!APassword.empty()),
      PASSWORDIN(APassword),
      PASSWORDOUT(APassword) {}

XBobjMemo::~XBobjMemo() = default;

void XBobjMemo::Open() {
  if (!DFFILEEXST) XbRaise(XBERRNOSUCHFILE, {DFFILENAME});
  XbReset();
  moReadHeader();
}

void XBobjMemo::moReadHeader() {
  // The first four bytes hold the next free block number, which moHuntAvailBlock reads.
  if (XbFileSize() < 4) BadRecord();
}

void XBobjMemo::BadRecord() const { XbRaise(XBERRBADMEMORECORD, {DFFILENAME}); }

int32_t XBobjMemo::ReadHeaderAt(int64_t Offset) {
  // Cleared first, so a short read leaves zeros and not bytes of the block read before.
  std::memset(MEMOHEADER, 0, sizeof MEMOHEADER);
  return XbRead(Offset, MEMOHEADER, sizeof MEMOHEADER);
}

// Checks only where the block starts; whether the memo's length fits the file is checked by
// whoever reads that length.
void XBobjMemo::CheckBlock(int64_t Blk) {
  if (Blk < 0 || BlockOffset(Blk) >= XbFileSize()) BadRecord();
}

// There is no block header to take a length from, so moMemoSpaceUsed goes on to scan the text.
void XBobjMemo::moMemoSetParam(int32_t& Bl) { Bl = 0; }

void XBobjMemo::moMemoPutLast(uint8_t* Ps) {
  Ps[0] = EOFMARK;
  Ps[1] = EOFMARK;
}

void XBobjMemo::moMemoBlockRelease(int32_t) {}

void XBobjMemo::moSetLockProtocol(XBSETLOKPROTOCOL LokProtocol) {
  DFLOCKSTYLE = LokProtocol;
  switch (LokProtocol) {
    case DEFAULT:
    case FOXLOCK:
      DFDIRTYREADMIN = 0x40000000;
      DFDIRTYREADMAX = 0x7FFFFFFE;
      DFDIRTYREADRNG = 0x3FFFFFFF;
      break;
    case DB4LOCK:
      DFDIRTYREADMIN = 0x40000000;
      DFDIRTYREADMAX = 0xEFFFFFFF;
      DFDIRTYREADRNG = 0xB0000000;
      break;
    case CLIPLOCK:
      DFDIRTYREADMIN = 1000000000;
      DFDIRTYREADMAX = 1000000000;
      DFDIRTYREADRNG = 1000000000;
      break;
  }
}

// Returns true or raises, so callers need not test the result. The loop tests its count at the
// end, which gives one attempt even when the count starts at zero.
bool XBobjMemo::moMemoLock() {
  int32_t tries = XbLockTries(DFACCESSMILISECONDS, DFACCESSMSECDELAY);
  bool held = false;
  do {
    // The dBase IV style locks the last two positions of its range, the other styles a single one
    // at the start.
    if (DFLOCKSTYLE == DB4LOCK) held = XbLockRecord(DFDIRTYREADMAX - 1, 2);
    else held = XbLockRecord(DFDIRTYREADMIN, 1);
    if (!held) {
      XbRetrySleep(DFACCESSMSECDELAY);
      --tries;
    }
  } while (!held && tries > 0);
  if (!held) XbRaise(XBERRLOCKFAILED, {DFFILENAME});
  return true;
}

// CB receives the text length plus MOMEMOOFFSET. Block 0 stands for "no memo" and yields the
// offset alone, which moMemoSize turns into 0.
void XBobjMemo::moMemoSpaceUsed(int32_t Blk, int32_t& CB) {
  CB = MOMEMOOFFSET;
  if (Blk == 0) return;
  CheckBlock(Blk);
  // moMemoSetParam gets no block argument and takes it from here to check the length against the
  // file size.
  paramBlock_ = Blk;
  ReadHeaderAt(BlockOffset(Blk));
  moMemoSetParam(CB);
  if (MOMEMOOFFSET > 0) return;
  // dBase III: the length prefix of an enciphered table, else the bytes
  // before the first 0x1A (at most 65,519, and never past the end of the file).
  CB = 0;
  const int64_t size = XbFileSize();
  std::vector<uint8_t> block(static_cast<size_t>(BYTESPERBLOK));
  int64_t blk = Blk;
  while (true) {
    std::fill(block.begin(), block.end(), 0);
    const int32_t got = XbRead(BlockOffset(blk), block.data(), static_cast<uint32_t>(BYTESPERBLOK));
    // Enciphered bytes may include 0x1A, so the end mark cannot be searched for; the stored length
    // is used and does not count its own 4 bytes.
    if (!PASSWORDIN.empty()) {
      if (got < 4) BadRecord();
      const uint32_t n = XbGetLE32(block.data());
      if (n > 0x7FFFFFFF || BlockOffset(Blk) + 4 + static_cast<int64_t>(n) > size) BadRecord();
      CB = static_cast<int32_t>(n);
      return;
    }
    for (int32_t i = 0; i < got; ++i) {
      // Counted before the test and taken back on a hit: a mark at index 5 gives 6, then 5.
      ++CB;
      if (block[static_cast<size_t>(i)] == EOFMARK || CB == kDb3ScanLimit) {
        --CB;
        return;
      }
    }
    if (got < BYTESPERBLOK) return;  // the end of the file
    ++blk;
  }
}

int32_t XBobjMemo::moMemoSize(int32_t Blk) {
  int32_t cb = 0;
  moMemoSpaceUsed(Blk, cb);
  return cb - MOMEMOOFFSET;
}

// CB is the room in Buf on entry and the bytes delivered on return. For block 0 a single zero byte
// is stored, so Buf needs room for it.
void XBobjMemo::moMemoRead(void* Buf, int32_t Blk, int32_t& CB) {
  if (CB == 0) return;
  MEMOLOCATION = Blk;
  MEMOBLOKSUSED = 0;
  if (Blk == 0) {
    CB = 0;
    if (Buf) static_cast<uint8_t*>(Buf)[0] = 0;
    return;
  }
  int32_t used = 0;
  moMemoSpaceUsed(Blk, used);
  int32_t size = used - MOMEMOOFFSET;
  if (size < 0) size = 0;
  if (CB < size) size = CB;
  CB = size;
  const int32_t start = (MOMEMOOFFSET == 0 && !PASSWORDIN.empty()) ? 4 : MOMEMOOFFSET;
  // Based on the capped CB, not the whole memo: 600 bytes after an 8-byte header in 512-byte
  // blocks give 2.
  MEMOBLOKSUSED = static_cast<uint32_t>(CeilDiv(static_cast<int64_t>(CB) + start, BYTESPERBLOK));
  if (size == 0) return;
  const int32_t got = XbRead(BlockOffset(Blk) + start, Buf, static_cast<uint32_t>(size));
  if (got < size) {
    std::memset(static_cast<uint8_t*>(Buf) + got, 0, static_cast<size_t>(size - got));
    CB = got;
  }
  if (ISENCRYPTED) DBEncryption(PASSWORDIN, Buf, Buf, 0, CB);
}

// Blk is the memo's present block, or 0 for a new one, and returns the block written, which the
// caller must keep because it may differ. Emptying an existing memo still writes a block; only an
// empty new memo writes nothing.
int32_t XBobjMemo::moMemoWrite(const void* Buf, int32_t& Blk, int32_t& CB) {
  if (CB == 0 && Blk == 0) return 0;
  if (CB < 0) BadRecord();
  if (DFFILESHRD) moMemoLock();
  try {
    int32_t old = 0;
    // Must precede moHuntAvailBlock: it overwrites MEMOHEADER, and it refuses a damaged old memo
    // before anything is written.
    moMemoSpaceUsed(Blk, old);
    int64_t oldBytes = old;
    if (MOMEMOOFFSET == 0 && !PASSWORDIN.empty()) oldBytes += 4;
    MEMOBLOKSUSED = static_cast<uint32_t>(CeilDiv(oldBytes, BYTESPERBLOK));
    MEMOLOCATION = Blk;
    moHuntAvailBlock(CB);
    int32_t hdr = MOMEMOOFFSET;
    int64_t size = CeilDiv(std::max<int64_t>(static_cast<int64_t>(hdr) + CB, 1), BYTESPERBLOK) * BYTESPERBLOK;
    if (hdr == 0) {
      if (!PASSWORDOUT.empty()) {
        hdr = 4;
        XbPutLE32(MEMOHEADER, static_cast<uint32_t>(CB));
      }
      // The prefix and two end marks add at most 6 bytes, so one more block is enough: 511 bytes
      // round to 512, but 513 are needed, giving 1024. This matches the count moHuntAvailBlock
      // reserved.
      if (static_cast<int64_t>(hdr) + CB + 2 > size) size += BYTESPERBLOK;
    }
    std::vector<uint8_t> out(static_cast<size_t>(size), 0);
    std::memcpy(out.data(), MEMOHEADER, static_cast<size_t>(hdr));
    // Also the step that moves the text into the output when no password is set.
    if (CB > 0) DBEncryption(PASSWORDOUT, Buf, out.data() + hdr, 1, CB);
    // In the formats with a block header this hook does nothing, and must not: 8 + 504 bytes fill
    // a 512-byte block exactly, leaving no room behind the text.
    moMemoPutLast(out.data() + hdr + CB);
    XbWrite(BlockOffset(MEMOLOCATION), out.data(), static_cast<uint32_t>(size));
    Blk = MEMOLOCATION;
  } catch (...) {
    // Releases the lock before the error travels on, or other users would stay shut out.
    XbForceUnlock();
    throw;
  }
  XbForceUnlock();
  return MEMOLOCATION;
}

int32_t XBobjMemo::moHuntAvailBlock(int32_t NumBytes) {
  const int64_t p = PASSWORDOUT.empty() ? 0 : 4;
  const int64_t need = CeilDiv(p + NumBytes + 2, BYTESPERBLOK);
  // The old blocks are reused in place when they suffice. Otherwise the memo goes to the next free
  // block and the old ones are not reclaimed: with next 8 and need 2 it gets block 8 and the
  // header moves to 10.
  if (!(MEMOLOCATION > 0 && MEMOBLOKSUSED >= need)) {
    ReadHeaderAt(0);
    const uint32_t next = XbGetLE32(MEMOHEADER);
    // Block 0 is the file header, and the sum must stay within a signed 32-bit block number.
    if (next < 1 || next > 0x7FFFFFFF - need) BadRecord();
    MEMOLOCATION = static_cast<int32_t>(next);
    XbPutLE32(MEMOHEADER, static_cast<uint32_t>(next + need));
    XbWrite(0, MEMOHEADER, sizeof MEMOHEADER);
  }
  MEMOBLOKSUSED = static_cast<uint32_t>(need);
  std::memset(MEMOHEADER, 0, sizeof MEMOHEADER);
  return static_cast<int32_t>(need);
}

// Keeps the memo file's own extension whatever NewName carries. A failed rename returns false with
// the old name restored.
bool XBobjMemo::moRename(const std::string& NewName) {
  const std::string oldName = DFFILENAME;
  const std::string target = XbChangeFileExt(NewName, XbExtractFileExt(DFFILENAME));
  try {
    XbRename(target);
  } catch (const EZivazadError&) {
    // Keep working on the file under its old name.
    DFFILENAME = oldName;
    try {
      XbReset();
    } catch (const EZivazadError&) {
    }
    return false;
  }
  ReadHeaderAt(0);
  // Nine bytes are cleared and at most eight filled, so the stored name keeps a closing zero.
  std::memset(MEMOHEADER + 8, 0, 9);
  const std::string stem = EXTRACTFILENAMEONLY(NewName).substr(0, 8);
  std::memcpy(MEMOHEADER + 8, stem.data(), stem.size());
  XbWrite(0, MEMOHEADER, sizeof MEMOHEADER);
  return true;
}

// dBase IV.

void XBobjMemo4::moReadHeader() {
  const int64_t size = XbFileSize();
  if (size < 24) BadRecord();
  ReadHeaderAt(0);
  const int32_t bps = static_cast<int32_t>(XbGetLE32(MEMOHEADER + 20));
  if (bps <= 0 || bps > kMaxBlockSize) BadRecord();
  BYTESPERBLOK = bps;
  // A file shorter than one block is padded, so that size / BYTESPERBLOK counts the header as
  // block 0 and appended memos start at block 1 or later.
  if (size < bps && DFREADWRITE) {
    std::vector<uint8_t> block(static_cast<size_t>(bps), 0);
    std::memcpy(block.data(), MEMOHEADER, static_cast<size_t>(std::min<int64_t>(size, 32)));
    XbWrite(0, block.data(), static_cast<uint32_t>(bps));
  }
  MOMEMOOFFSET = 8;
}

void XBobjMemo4::moMemoSetParam(int32_t& Bl) {
  if (MEMOHEADER[0] != 0xFF || MEMOHEADER[1] != 0xFF) BadRecord();
  const int32_t len = static_cast<int32_t>(XbGetLE32(MEMOHEADER + 4));
  // The stored length includes the 8 header bytes, so a smaller value cannot be valid.
  if (len < 8 || BlockOffset(paramBlock_) + len > XbFileSize()) BadRecord();
  Bl = len;
}

void XBobjMemo4::moMemoPutLast(uint8_t*) {}

// Follows the free runs from the file header; each starts with the number of the next. A number at
// or past the file's block count ends the chain: in a 10-block file, 4, 7, 10 stops at 10. More
// steps than blocks means the chain loops.
void XBobjMemo4::CheckFreeChain() {
  const int64_t blocks = XbFileSize() / BYTESPERBLOK;
  ReadHeaderAt(0);
  int64_t cur = XbGetLE32(MEMOHEADER);
  for (int64_t steps = 0; cur < blocks; ++steps) {
    if (steps > blocks || cur < 1) BadRecord();
    ReadHeaderAt(BlockOffset(cur));
    cur = XbGetLE32(MEMOHEADER);
  }
}

// Puts the memo's blocks at the front of the free chain as one run, holding the former first run's
// number and its own length in blocks. Adjacent runs are not merged.
void XBobjMemo4::moMemoBlockRelease(int32_t Rpt) {
  CheckBlock(Rpt);
  paramBlock_ = Rpt;
  ReadHeaderAt(BlockOffset(Rpt));
  const int64_t len = static_cast<int32_t>(XbGetLE32(MEMOHEADER + 4));
  if (MEMOHEADER[0] != 0xFF || MEMOHEADER[1] != 0xFF || len < 8) BadRecord();
  const uint32_t blocks = static_cast<uint32_t>(CeilDiv(len, BYTESPERBLOK));
  uint8_t head[8] = {};
  XbRead(0, head, 8);
  uint8_t run[8];
  std::memcpy(run, head, 4);
  XbPutLE32(run + 4, blocks);
  // The run is written before the header points to it, so an interruption between the two leaves
  // the former chain intact.
  XbWrite(BlockOffset(Rpt), run, 8);
  XbPutLE32(head, static_cast<uint32_t>(Rpt));
  XbPutLE32(head + 4, 0);
  XbWrite(0, head, 8);
}

int32_t XBobjMemo4::moHuntAvailBlock(int32_t NumBytes) {
  const int64_t need = std::max<int64_t>(1, CeilDiv(static_cast<int64_t>(NumBytes) + 8, BYTESPERBLOK));
  CheckFreeChain();  // a damaged chain is refused before anything is written
  // The freed run becomes the first one searched, so a rewritten memo that still fits returns to
  // its old place.
  if (MEMOLOCATION > 0) moMemoBlockRelease(MEMOLOCATION);
  ReadHeaderAt(0);
  int64_t count = XbFileSize() / BYTESPERBLOK;
  if (count == 0) {
    count = 1;
    XbWrite(0, MEMOHEADER, sizeof MEMOHEADER);
  }
  int64_t cur = XbGetLE32(MEMOHEADER);
  int64_t prev = 0;
  bool chosen = false;
  // First fit. Once a run is chosen, count changes meaning from the file's block count to the
  // number the preceding link must hold.
  for (int64_t steps = 0; !chosen && cur < count; ++steps) {
    if (steps > count || cur < 1) BadRecord();
    ReadHeaderAt(BlockOffset(cur));
    const int64_t next = XbGetLE32(MEMOHEADER);
    const int64_t runLen = static_cast<int32_t>(XbGetLE32(MEMOHEADER + 4));
    if (need <= runLen) {
      chosen = true;
      count = next;
      // Splits a longer run: 2 blocks out of 5 at block 10 leave a run of 3 at block 12. Its next
      // number is already in MEMOHEADER, so only the length changes.
      if (need < runLen) {
        count = cur + need;
        XbPutLE32(MEMOHEADER + 4, static_cast<uint32_t>(runLen - need));
        XbWrite(BlockOffset(cur + need), MEMOHEADER, sizeof MEMOHEADER);
      }
    } else {
      prev = cur;
      cur = next;
    }
  }
  // Nothing fits, so the memo is appended and the last link moves to the new end: 3 blocks added
  // to a 10-block file start at 10 and the link becomes 13.
  if (!chosen) {
    cur = count;
    count += need;
  }
  if (cur > 0x7FFFFFFF || count > 0xFFFFFFFFLL) BadRecord();
  // prev is 0 when no run was passed over, and the link updated is then the file header's.
  ReadHeaderAt(BlockOffset(prev));
  XbPutLE32(MEMOHEADER, static_cast<uint32_t>(count));
  XbWrite(BlockOffset(prev), MEMOHEADER, sizeof MEMOHEADER);
  MEMOLOCATION = static_cast<int32_t>(cur);
  MEMOBLOKSUSED = static_cast<uint32_t>(need);
  std::memset(MEMOHEADER, 0, sizeof MEMOHEADER);
  MEMOHEADER[0] = 0xFF;
  MEMOHEADER[1] = 0xFF;
  XbPutLE16(MEMOHEADER + 2, 8);
  // 100 bytes of text are stored as 108, the form moMemoSetParam expects.
  XbPutLE32(MEMOHEADER + 4, static_cast<uint32_t>(8 + NumBytes));
  return static_cast<int32_t>(need);
}

// FoxPro.

void XBobjFXMemo20::moReadHeader() {
  if (XbFileSize() < 8) BadRecord();
  ReadHeaderAt(0);
  const int32_t bps = XbGetBE16(MEMOHEADER + 6);
  if (bps <= 0) BadRecord();
  BYTESPERBLOK = bps;
  MOMEMOOFFSET = 8;
}

void XBobjFXMemo20::moMemoSetParam(int32_t& Bl) {
  const int32_t type = MakeLongInt(MEMOHEADER);
  if (type != 0 && type != 1) BadRecord();
  const int64_t len = MakeLongInt(MEMOHEADER + 4);
  if (len < 0 || BlockOffset(paramBlock_) + 8 + len > XbFileSize()) BadRecord();
  // Unlike dBase IV, the stored length leaves out the 8 header bytes, so they are added here.
  Bl = static_cast<int32_t>(len + 8);
}

void XBobjFXMemo20::moMemoPutLast(uint8_t*) {}

// Takes new blocks at the end for each write, even when an existing memo is replaced; the old
// blocks are not reused.
int32_t XBobjFXMemo20::moHuntAvailBlock(int32_t NumBytes) {
  const int64_t need = std::max<int64_t>(1, CeilDiv(static_cast<int64_t>(NumBytes) + 8, BYTESPERBLOK));
  uint8_t head[8] = {};
  XbRead(0, head, 8);
  const int64_t next = static_cast<uint32_t>(MakeLongInt(head));
  // The first 512 bytes are kept for the file header: with 64-byte blocks the lowest usable block
  // is 8.
  if (BlockOffset(next) < 512 || next + need > 0x7FFFFFFF) BadRecord();
  MEMOLOCATION = static_cast<int32_t>(next);
  MakeLeft2RightInt(static_cast<int32_t>(next + need), head);
  XbWrite(0, head, 8);
  MEMOBLOKSUSED = static_cast<uint32_t>(need);
  std::memset(MEMOHEADER, 0, sizeof MEMOHEADER);
  MakeLeft2RightInt(1, MEMOHEADER);
  MakeLeft2RightInt(NumBytes, MEMOHEADER + 4);
  return static_cast<int32_t>(need);
}

// Unlike the base version, leaves the file header untouched, since no name is stored there.
bool XBobjFXMemo20::moRename(const std::string& NewName) {
  const std::string oldName = DFFILENAME;
  try {
    return XbRename(XbChangeFileExt(NewName, XbExtractFileExt(DFFILENAME)));
  } catch (const EZivazadError&) {
    DFFILENAME = oldName;
    try {
      XbReset();
    } catch (const EZivazadError&) {
    }
    return false;
  }
}

// The caller owns the result, which is null for a version byte without a memo format. A missing or
// damaged file raises from Open, and the half-opened object is freed.
std::unique_ptr<XBobjMemo> XbOpenMemo(XBO_DiskFile* AOwner, const std::string& FName, const std::string& APassword,
                                      bool ReadWrite, bool Shared, uint8_t DBVer) {
  std::unique_ptr<XBobjMemo> memo;
  switch (DBVer) {
    case DB3WITHMEMO: memo = std::make_unique<XBobjMemo>(AOwner, FName, APassword, ReadWrite, Shared, DBVer); break;
    case DB4WITHMEMO: memo = std::make_unique<XBobjMemo4>(AOwner, FName, APassword, ReadWrite, Shared, DBVer); break;
    case FXPWITHMEMO:
    case VFP3FILE: memo = std::make_unique<XBobjFXMemo20>(AOwner, FName, APassword, ReadWrite, Shared, DBVer); break;
    default: return nullptr;
  }
  memo->Open();
  return memo;
}

}  // namespace vantrel
