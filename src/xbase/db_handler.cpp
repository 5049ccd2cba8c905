// The table handler: construction, record access and navigation, the read
// window, filters, ranges, index locks and the write events.
#include "xbase/db_handler.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "util/environment.h"
#include "xbase/db_handler_guards.h"
#include "xbase/expr_handler.h"
#include "xbase/xb_errors.h"
#include "xbase/xb_tools.h"

namespace vantrel {

using dbh::CacheState;
using dbh::IndexLocks;
using dbh::MasterTag;
using dbh::RecordBack;

TxbFilterVariables::TxbFilterVariables(const std::string& AName, TxbExpResultType AType)
    : TxbUserDefFieldVar(AName), FType(AType) {}

void TxbFilterVariables::FieldVarResult(XbValue& BufVar, TxbExpResultType& ExpResult) {
  BufVar = FValue;
  ExpResult = FType;
}

XBO_dBHandler::XBO_dBHandler(const std::string& FName, const std::string& APassword, bool ReadWrite, bool Shared)
    : XBO_dBaseFld(FName, APassword, ReadWrite, Shared) {}

// IndexMaster is a plain pointer to a tag held by one of the files in IndexStack, so it is cleared
// before those files are destroyed. Nothing that runs during their teardown can then reach a dead
// tag through it.
XBO_dBHandler::~XBO_dBHandler() {
  FFilterSet.reset();
  FFilterHndlr.reset();
  IndexMaster = nullptr;
  for (auto& f : IndexStack) f.reset();
  CachePtr.clear();
  CachePtr.shrink_to_fit();
}

// ---------------------------------------------------------------- window

void XBO_dBHandler::XbSetDBFCacheAllowed(bool TF) {
  CacheAllowed = TF;
  if (!TF) XbSetDBFCache(false);
}

// Turning the window on sizes it to whole records. With RECLEN 100, 32768 is cut by 68 to 32700
// bytes, or 327 records. With RECLEN 40000 the rounding gives 0, so the size is raised to one
// record of 40000 bytes. A request is refused while CacheAllowed is off or RECLEN is not yet
// known.
void XBO_dBHandler::XbSetDBFCache(bool TF) {
  TF = TF && CacheAllowed && RECLEN > 0;
  // A window that is already on keeps its buffer and contents, so repeated calls cost no refill.
  if (TF == CacheRead && (!TF || !CachePtr.empty())) return;
  if (TF) {
    int32_t size = DBFCACHESIZE;
    size -= size % RECLEN;
    if (size < RECLEN) size = RECLEN;
    CacheSize = size;
    CachePtr.assign(static_cast<size_t>(size), 0);
    // A CacheFirst of -1 marks the window as holding nothing, which makes the next record read
    // fill it and keeps XbWrite from copying into it.
    CacheFirst = -1;
    CacheLast = 0;
    CacheRecs = size / RECLEN;
    CacheRead = true;
  } else {
    CachePtr.clear();
    CachePtr.shrink_to_fit();
    CacheSize = 0;
    CacheFirst = -1;
    CacheLast = 0;
    CacheRead = false;
  }
}

int32_t XBO_dBHandler::XbRead(int64_t Blk, void* Dat, uint32_t Len) {
  // The window serves whole records only; any other read goes to the disk.
  if (!CacheRead || CachePtr.empty() || Blk < HEADLEN || static_cast<int64_t>(Len) != RECLEN)
    return XBO_dBaseFld::XbRead(Blk, Dat, Len);
  const int64_t p = Blk;
  // A hit must start more than one record before CacheLast. With RECLEN 100 and a window filled
  // from 1000 to 33700, a read at 33600 refills. XbWrite uses the same upper bound and does not
  // patch that last record, so the two tests must change together or a read could return old
  // bytes.
  if (CacheFirst == -1 || p < CacheFirst || p >= CacheLast - RECLEN) {
    const int32_t n = XBO_DiskFile::XbRead(p, CachePtr.data(), static_cast<uint32_t>(CacheSize));
    ++CacheFills;
    CacheFirst = p;
    // A read that returns nothing leaves CacheLast equal to CacheFirst, so the check below reports
    // 0 bytes instead of copying from the buffer.
    CacheLast = p + (n > 0 ? n : 0);
  }
  if (p >= CacheLast) return 0;
  // A window cut short by the end of the file gives what it holds, so a
  // record cut by another program reads short.
  const int64_t n = std::min<int64_t>(RECLEN, CacheLast - p);
  std::memcpy(Dat, CachePtr.data() + (p - CacheFirst), static_cast<size_t>(n));
  return static_cast<int32_t>(n);
}

// The disk is written first, then the copy in the window is patched so that a later XbRead hit
// sees the new bytes. A write at offset 0 concerns the header, which the window does not serve.
void XBO_dBHandler::XbWrite(int64_t Blk, const void* Dat, uint32_t Len) {
  XBO_dBaseFld::XbWrite(Blk, Dat, Len);
  if (Blk == 0 || !CacheRead || CachePtr.empty() || CacheFirst == -1) return;
  const int64_t p = Blk;
  if (p >= CacheFirst && p < CacheLast - RECLEN) {
    // The copy is clipped at the end of the valid window bytes, because Len may be longer than
    // what the window holds after p.
    const int64_t n = std::min<int64_t>(Len, CacheLast - p);
    std::memcpy(CachePtr.data() + (p - CacheFirst), Dat, static_cast<size_t>(n));
  }
}

// ---------------------------------------------------------------- navigation

void XBO_dBHandler::XbGetRec(int32_t RecNum) {
  if (RecNum == NULL_RECORD) {
    XbBlank();
    FILE_EOF = true;
    return;
  }
  ResyncIndex = false;
  IndexLocks locks(this, USEREADLOCKINDEX);
  // Without the index locks the call returns with the record, RECNUMBER and end marks as they
  // were.
  if (!locks.Held()) return;
  // Outside browsing, the table layer reads alone: no tag order, filter or deleted-record test
  // applies.
  if (DSTATE != DBBROWSE) {
    XBO_dBaseFld::XbGetRec(RecNum);
    return;
  }
  xbvRecRead = false;
  int32_t INUM = 0;
  bool OKREAD = false;
  FILE_EOF = FILE_TOF = false;
  int32_t RNUM = RecNum;
  int32_t KNUM = RecNum;
  // KNUM is the direction in which the search goes on when a record is rejected: forward from the
  // top or the same record, backward from the bottom. A plain record number stays positive, and
  // such a read is not tested against the filter or the deletion flag.
  if (KNUM == TOP_RECORD || KNUM == SAME_RECORD) KNUM = NEXT_RECORD;
  else if (KNUM == BTTM_RECORD) KNUM = PREV_RECORD;
  {
    // The window flag is switched off for tag reads and put back after.
    struct Flag {
      bool& f;
      bool was;
      ~Flag() { f = was; }
    } flag{CacheRead, CacheRead};
    while (!(OKREAD || FILE_EOF || FILE_TOF)) {
      if (IndexMaster && KNUM < 0) {
        do {
          // The flag stays off until the enclosing block ends, so the record read that follows a
          // tag read also bypasses the window.
          CacheRead = false;
          RNUM = IndexMaster->KeyRead(RNUM);
          INUM = RNUM;
          FILE_EOF = IndexMaster->TagEOF;
          FILE_TOF = IndexMaster->TagBOF;
          if (FFilterOn) {
            OKREAD = FilterBit(RNUM);
            // The first pass uses the caller's code and later ones the step code. If the tag order
            // is 5, 2, 9 and only 9 passes the filter, TOP_RECORD yields 5, then NEXT_RECORD
            // yields 2 and 9, without reading records 5 and 2.
            if (!OKREAD) RNUM = KNUM;
          } else {
            OKREAD = true;
          }
        } while (!(OKREAD || FILE_EOF || FILE_TOF));
      } else if (FFilterOn && RNUM < 0) {
        const int32_t H = FFilterSet ? FFilterSet->Highest : -1;
        if (RNUM == TOP_RECORD || RNUM == BTTM_RECORD || RNUM == PREV_RECORD || RNUM == NEXT_RECORD) {
          // A set with no members has neither a first nor a last record, so both end marks are
          // raised.
          FILE_TOF = H < 1;
          if (H < 1) {
            FILE_EOF = true;
          } else {
            int32_t r;
            switch (RNUM) {
              case TOP_RECORD:
                for (r = 1; r <= H && !FilterBit(r); ++r) {
                }
                if (r > H) FILE_EOF = true;
                else RNUM = r;
                break;
              case BTTM_RECORD:
                for (r = H; r > 0 && !FilterBit(r); --r) {
                }
                if (r <= 0) FILE_TOF = true;
                else RNUM = r;
                break;
              case PREV_RECORD:
                // With bits 2 and 7 set and RECNUMBER 7, this tests 6 down to 3 and stops at 2.
                // From 2 it tests 1, reaches 0 and raises FILE_TOF.
                for (r = RECNUMBER - 1; r > 0 && !FilterBit(r); --r) {
                }
                if (r <= 0) FILE_TOF = true;
                else RNUM = r;
                break;
              default:
                for (r = RECNUMBER + 1; r <= H && !FilterBit(r); ++r) {
                }
                if (r > H) FILE_EOF = true;
                else RNUM = r;
                break;
            }
          }
        }
        INUM = RNUM;
      }
      if (!(FILE_EOF || FILE_TOF)) {
        XBO_dBaseFld::XbGetRec(RNUM);
        OKREAD = RNUM != 0 && RNUM <= NUMRECS;
        if (!OKREAD) {
          XbBlank();
          FILE_EOF = true;
        } else if (KNUM < 0 && !FILE_EOF && !FILE_TOF) {
          // Only searches by code come here. A deleted or filtered record clears OKREAD, and RNUM
          // becomes the step code so that the loop moves on from the record just read.
          OKREAD = (!XbDelFlag() || USEDELETEDREC) && XbTestFilter();
          RNUM = KNUM;
        }
      }
    }
  }
  xbvRecRead = !FILE_EOF && !FILE_TOF;
  // INUM equals RECNUMBER when the tag itself delivered the record. After a read by number INUM is
  // 0, so the tag has to be moved to that record, and ResyncIndex records that it could not be.
  if (IndexMaster && RECNUMBER != INUM && xbvRecRead)
    ResyncIndex = IndexMaster->KeySync(RECNUMBER) != RECNUMBER;
  if (FFilterOn && !ResyncIndex && RECNUMBER != INUM && xbvRecRead) ResyncIndex = FilterBit(RECNUMBER);
}

// Moves by RecCnt visible records. When neither the filter nor deleted records can hide anything,
// the target is worked out first and read once; otherwise each step goes through XbGetRec, so
// hidden records do not count.
void XBO_dBHandler::XbSkip(int32_t RecCnt) {
  if (RecCnt == 0) {
    XbGetRec(SAME_RECORD);
    return;
  }
  const int32_t endCode = RecCnt < 0 ? TOP_RECORD : BTTM_RECORD;
  const int32_t stepCode = RecCnt > 0 ? NEXT_RECORD : PREV_RECORD;
  // Widened before negation, since the negative of the lowest int32_t does not fit in 32 bits.
  int64_t count = RecCnt < 0 ? -static_cast<int64_t>(RecCnt) : RecCnt;
  if (!FFilterLive && USEDELETEDREC) {
    bool ended = false;
    if (IndexMaster) {
      int32_t target = 0;
      for (int64_t i = 0; i < count; ++i) {
        const int32_t KR = IndexMaster->KeyRead(stepCode);
        if (KR > 0) {
          target = KR;
        } else {
          // Running out of keys lands on the end record in the direction of travel, and ended
          // remembers that the skip was cut short.
          target = IndexMaster->KeyRead(endCode);
          ended = true;
          break;
        }
      }
      if (target != 0) {
        MasterTag detached(this);
        XbGetRec(target);
      }
    } else {
      // The 64-bit sum cannot overflow before it is clamped. With 10 records, skipping 5 from
      // record 8 gives 13, which becomes 10 with FILE_EOF set below.
      int64_t target = static_cast<int64_t>(RECNUMBER) + RecCnt;
      if (target > NUMRECS) {
        target = NUMRECS;
        ended = true;
      }
      if (target < 1) {
        target = 1;
        ended = true;
      }
      XbGetRec(static_cast<int32_t>(target));
    }
    if (ended) {
      // Set after the read, because XbGetRec clears both marks when it succeeds on the end record.
      FILE_EOF = endCode == BTTM_RECORD;
      FILE_TOF = endCode == TOP_RECORD;
    }
    return;
  }
  while (count-- > 0) {
    XbGetRec(stepCode);
    if (FILE_EOF || FILE_TOF) break;
  }
}

// The inexact count is simply NUMRECS, deleted and filtered records included. The exact one walks
// the visible records in the current order, reading each, and then returns to the starting record.
int32_t XBO_dBHandler::XbRecordCount(bool Exact) {
  if (!Exact) return NUMRECS;
  RecordBack back(this);
  int32_t n = 0;
  XbGetRec(TOP_RECORD);
  while (!FILE_EOF) {
    ++n;
    XbGetRec(NEXT_RECORD);
  }
  back.Restore();
  return n;
}

void XBO_dBHandler::XbPutRec(int32_t RecNum) {
  ResyncIndex = false;
  IndexLocks locks(this, true);
  if (!locks.Held()) return;
  XBO_dBaseFld::XbPutRec(RecNum);
}

void XBO_dBHandler::XbAppend() {
  IndexLocks locks(this, true);
  if (!locks.Held()) return;
  // Cleared first so that marks saved by an earlier write cannot be taken for those of this
  // append.
  postWriteFlags_ = false;
  XBO_dBaseFld::XbAppend();
  // The table's append clears the end marks after its write event; the
  // marks the event set from the master tag stand.
  if (postWriteFlags_) {
    FILE_EOF = postWriteEOF_;
    FILE_TOF = postWriteTOF_;
  }
}

int32_t XBO_dBHandler::XbGetKey(int32_t RecNum, std::string& KeySt) {
  if (!IndexMaster) {
    KeySt.clear();
    return 0;
  }
  const int32_t r = IndexMaster->KeyRead(RecNum);
  KeySt = IndexMaster->CurKeyInfo.GetString();
  return r;
}

bool XBO_dBHandler::XbWithIndex() {
  for (int32_t i = 1; i <= INDEXESAVAIL; ++i)
    if (IndexStack[i]) return true;
  return false;
}

bool XBO_dBHandler::XbRename(const std::string& NewName) {
  // Taken before the table is renamed, since DFFILENAME may change with it. Disk index files
  // sharing this stem, ignoring case, follow the table; others keep their names.
  const std::string oldStem = EXTRACTFILENAMEONLY(DFFILENAME);
  XBO_dBaseFld::XbRename(NewName);
  for (int32_t i = 1; i <= INDEXESAVAIL; ++i) {
    XBobjIndexFile* f = IndexStack[i].get();
    if (!f || !f->DiskFile) continue;
    const std::string stem = EXTRACTFILENAMEONLY(f->DiskFile->DFFILENAME);
    if (stem.size() == oldStem.size() && strcasecmp(stem.c_str(), oldStem.c_str()) == 0) f->Rename(NewName);
  }
  return true;
}

// ---------------------------------------------------------------- filters

bool XBO_dBHandler::EvalFilter() {
  if (!FFilterHndlr) return true;
  TxbVariant v(0);
  FFilterHndlr->ExpressionAsVariant(v);
  // A result that is not Boolean counts as a rejection, not as an error.
  return FFilterHndlr->ResultType == rtBoolean && v.TypeOfVar == xbvtBoolean && v.GetBoolean();
}

// Looks up the stored bit and does not evaluate the expression, so the set must be kept current by
// the write event or a refresh.
bool XBO_dBHandler::XbTestFilter() { return FFilterOn ? FilterBit(RECNUMBER) : true; }

void XBO_dBHandler::XbSetFilterActive(bool Value) {
  FFilterLive = Value;
  // FFilterLive is what the caller asked for; FFilterOn is whether a usable expression and a built
  // set exist to honour it.
  FFilterOn = Value && FFilterHndlr && FFilterHndlr->ArgCount > 0 && FFilterSet;
}

void XBO_dBHandler::XbRefreshFilter() {
  if (FFilterOn && FFilterHndlr)
    XbSetFilterExpr(FFilterExpr, FFilterHndlr->CaseInsensitive, FFilterHndlr->UseWildCards, true);
}

// Compiles the expression unless Refresh is set, then scans the table and stores a bit for each
// record that passes. An empty expression removes the filter. FFilterOn is off during the scan so
// that XbGetRec does not consult a set still being built, and the caller's on or off choice is
// applied again at the end.
void XBO_dBHandler::XbSetFilterExpr(const std::string& FiltExpr, bool Insensitive, bool WildCards, bool Refresh) {
  FFilterSet.reset();
  xbFilterTime = 0;
  const bool live = FFilterLive;
  FFilterOn = false;
  bool run = Refresh;
  if (FiltExpr.empty()) {
    FFilterHndlr.reset();
    FFilterExpr.clear();
  } else {
    if (!Refresh) {
      try {
        if (!FFilterHndlr) FFilterHndlr = std::make_unique<TxbExpHandler>(DBFEXPLINK.get(), "", DALIAS);
        FFilterExpr = FiltExpr;
        FFilterHndlr->CaseInsensitive = Insensitive;
        FFilterHndlr->UseWildCards = WildCards;
        FFilterHndlr->SetExpression(FiltExpr);
        TxbVariant v(0);
        FFilterHndlr->ExpressionAsVariant(v);
        if (FFilterHndlr->ResultType != rtBoolean) XbRaise(XBERRFILTEREXPRESSION);
      } catch (...) {
        // A filter that cannot be used is gone entirely.
        FFilterHndlr.reset();
        FFilterExpr.clear();
        throw;
      }
      run = true;
    }
    if (run && FFilterHndlr) {
      const int64_t t0 = TIMECOUNTER();
      // Filled as a local and moved into FFilterSet only when the scan is complete, so an
      // exception leaves no partial set behind.
      auto set = std::make_unique<TxbHugeSet>();
      RecordBack back(this);
      {
        CacheState cache(this);
        std::optional<MasterTag> master;
        // An active range needs its tag to limit the scan, so the set then holds only records
        // within the range. Without one the scan runs in physical order, which is what the window
        // speeds up.
        if (!MasterRangeActive()) {
          master.emplace(this);
          XbSetDBFCache(true);
        }
        XbGetRec(TOP_RECORD);
        while (!FILE_EOF) {
          if (EvalFilter()) set->ChangeBit(RECNUMBER, 1);
          XbGetRec(NEXT_RECORD);
        }
      }
      // Done after the block has closed, so the guards for the window and the tag have finished
      // before the starting record is read again.
      back.Restore();
      FFilterSet = std::move(set);
      xbFilterTime = TIMECOUNTERDIFF(t0, TIMECOUNTER());
    }
  }
  XbSetFilterActive(live);
}

// ---------------------------------------------------------------- ranges

bool XBO_dBHandler::MasterRangeActive() const {
  return IndexMaster && (IndexMaster->RangeLo.SizeOfVar > 0 || IndexMaster->RangeHi.SizeOfVar > 0);
}

bool XBO_dBHandler::XbSetRange(const std::string& RLo, const std::string& RHi, bool LoIn, bool HiIn,
                               bool Partial) {
  // An empty bound is passed as a null pointer, meaning that side is open. Success moves to the
  // first record of the range, whereas XbResetRange leaves the record pointer alone.
  if (!IndexMaster) return false;
  std::unique_ptr<TxbVariant> lo, hi;
  if (!RLo.empty()) {
    lo = std::make_unique<TxbVariant>(256);
    lo->PutString(RLo);
  }
  if (!RHi.empty()) {
    hi = std::make_unique<TxbVariant>(256);
    hi->PutString(RHi);
  }
  const bool r = IndexMaster->SetRange(lo.get(), LoIn, hi.get(), HiIn, Partial);
  if (r) XbGetRec(TOP_RECORD);
  if (FILE_TOF) XbBlank();
  return r;
}

void XBO_dBHandler::XbResetRange() {
  if (IndexMaster) IndexMaster->SetRange(nullptr, false, nullptr, false, false);
}

// ---------------------------------------------------------------- index locks

bool XBO_dBHandler::XbLockIndexes() {
  for (int32_t i = 1; i <= INDEXESAVAIL; ++i) {
    XBobjIndexFile* f = IndexStack[i].get();
    if (!f || !f->DiskFile) continue;
    try {
      f->IndexLock();
    } catch (...) {
      // All or nothing: if the file at place 3 fails, those at 1 and 2 are unlocked. Errors while
      // unlocking are swallowed so that the caller receives the original one.
      for (int32_t k = 1; k < i; ++k) {
        XBobjIndexFile* g = IndexStack[k].get();
        if (g && g->DiskFile) {
          try {
            g->DiskFile->XbForceUnlock();
          } catch (...) {
          }
        }
      }
      throw;
    }
  }
  return true;
}

bool XBO_dBHandler::XbUnLockIndexes() {
  for (int32_t i = 1; i <= INDEXESAVAIL; ++i) {
    XBobjIndexFile* f = IndexStack[i].get();
    if (f && f->DiskFile) f->DiskFile->XbForceUnlock();
  }
  return true;
}

bool XBO_dBHandler::XbLockActiveIndex() {
  if (IndexMaster && IndexMaster->Owner) IndexMaster->Owner->IndexLock();
  return true;
}

bool XBO_dBHandler::XbUnLockActiveIndex() {
  if (IndexMaster && IndexMaster->Owner && IndexMaster->Owner->DiskFile)
    IndexMaster->Owner->DiskFile->XbForceUnlock();
  return true;
}

void XBO_dBHandler::XbSetLockProtocol(XBSETLOKPROTOCOL LokProtocol) {
  XBO_dBaseFld::XbSetLockProtocol(LokProtocol);
  for (int32_t i = 1; i <= INDEXESAVAIL; ++i) {
    XBobjIndexFile* f = IndexStack[i].get();
    if (f && f->DiskFile) f->IxSetLockProtocol(LokProtocol);
  }
}

// ---------------------------------------------------------------- write events

bool XBO_dBHandler::XbDBFEvent(DBFILEEVENT Event, int32_t Action) {
  if (Event == DBPOSTWRITE) {
    // The current record's bit is recalculated even while the filter is switched off, so the set
    // still matches the data when it is switched on again.
    if (FFilterHndlr && FFilterSet) FFilterSet->ChangeBit(RECNUMBER, EvalFilter() ? 1 : 0);
    ActiveIndexChg = false;
    // All open index files are updated, not just the one with the master tag, or the others would
    // go stale.
    for (int32_t i = 1; i <= INDEXESAVAIL; ++i)
      if (IndexStack[i]) IndexStack[i]->TagUpdate(RECNUMBER, Action == 0);
    ResyncIndex = false;
    if (IndexMaster) {
      ActiveIndexChg = IndexMaster->KeyUpdated;
      ResyncIndex = IndexMaster->KeySync(RECNUMBER) != RECNUMBER;
      FILE_TOF = IndexMaster->TagBOF;
      FILE_EOF = IndexMaster->TagEOF;
    }
    if (FFilterOn && !ResyncIndex) ResyncIndex = FilterBit(RECNUMBER);
    if (IndexMaster && !FFilterOn) {
      // Without a filter these replace the marks just taken from the tag: Action 0 or NUMRECS
      // means the end, Action 1 the top.
      FILE_EOF = Action == 0 || Action == NUMRECS;
      FILE_TOF = Action == 1;
    }
    postWriteFlags_ = IndexMaster != nullptr;
    postWriteEOF_ = FILE_EOF;
    postWriteTOF_ = FILE_TOF;
  } else if (Event == DBFLUSH) {
    // The master tag is closed before the files are flushed and reopened afterwards, then
    // synchronised with RECNUMBER so that navigation continues from the current record.
    if (IndexMaster) IndexMaster->TagClose();
    for (int32_t i = 1; i <= INDEXESAVAIL; ++i) {
      XBobjIndexFile* f = IndexStack[i].get();
      if (f && f->DiskFile) f->DiskFile->XbFlush();
    }
    ResyncIndex = false;
    if (IndexMaster) {
      IndexMaster->TagOpen(1);
      ResyncIndex = IndexMaster->KeySync(RECNUMBER) != RECNUMBER;
    }
  }
  // The table's hook returns an edit to browsing after a read or write;
  // index builds and plain scans keep their physical-order state through
  // the reads they make.
  const DBFILESTATE state = DSTATE;
  const bool result = XBO_dBaseFld::XbDBFEvent(Event, Action);
  if (state == DBINDEX) DSTATE = DBINDEX;
  return result;
}

// ---------------------------------------------------------------- shared helpers

void XBO_dBHandler::RaiseNoFullAccess(const char* What, const std::string& Name) const {
  XbRaise(XBERRNOFULLACCESS, {What, Name});
}

void XBO_dBHandler::RequireExclusive(const char* What) const {
  if (DFFILESHRD) RaiseNoFullAccess(What, DFFILENAME);
}

// Places are searched in ascending order, so the lowest wins when two files hold the same tag
// name. *Place is left unchanged when nothing is found, and the returned tag still belongs to its
// file.
XBobjIndexTag* XBO_dBHandler::FindTag(const std::string& Name, int32_t* Place) const {
  for (int32_t i = 1; i <= INDEXESAVAIL; ++i) {
    XBobjIndexFile* f = IndexStack[i].get();
    if (!f) continue;
    if (XBobjIndexTag* t = f->TagByName(Name)) {
      if (Place) *Place = i;
      return t;
    }
  }
  return nullptr;
}

}  // namespace vantrel
