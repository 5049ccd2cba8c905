// The index tag base.
#include "xbase/index_tag.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "xbase/dbf_fields.h"
#include "xbase/expr_handler.h"
#include "xbase/sorter.h"
#include "xbase/xb_errors.h"

namespace vantrel {

// Runs one tag of an index: it computes keys from the table's records, finds and reads them
// through the page tree under RootPage, and keeps the tree in step with record changes. TagOpen
// writes back and drops the cached path, loads the root again and positions it; KeyRead does the
// stepping, and leaves its result in CurKeyInfo, TagBOF and TagEOF. Searches position the path
// first, and inserts and deletes then work at that place. While TagUpdating is set, ranges are
// ignored and KeyAdd expects an opened tag and an adjusted key. The page and header hooks here
// only return False, so a format has to supply them.
XBobjIndexTag::XBobjIndexTag(XBobjIndexFile* AOwner) : RangeLo(0), RangeHi(0), Owner(AOwner), CurKeyInfo(0) {}

XBobjIndexTag::~XBobjIndexTag() = default;

XBO_dBaseFld* XBobjIndexTag::Table() const { return Owner ? Owner->Owner : nullptr; }

char XBobjIndexTag::EvaluatedKeyType(char Default) {
  if (!ExprHandlr) return Default;
  TxbVariant v(256);
  bool chg = false;
  SolveExpression(&v, chg);
  return v.TypeOfVar == xbvtFloat ? 'N' : (v.TypeOfVar == xbvtDate ? 'D' : 'C');
}

void XBobjIndexTag::AdjustValue(TxbVariant*, bool) {}

bool XBobjIndexTag::IndexTagNew(const std::string&, const std::string& KeyExp, const std::string& ForExp, bool Ascnd,
                                bool Uniq) {
  KeyExpr = KeyExp;
  ForExpr = ForExp;
  AscendKey = Ascnd;
  UniqueKey = Uniq;
  Conditional = !ForExp.empty();
  PostTagExpression();
  PostTagFilter();
  return false;
}

bool XBobjIndexTag::PageLoad(int32_t, XBobjIndexKey*) { return false; }
bool XBobjIndexTag::PageStore(XBobjIndexKey*) { return false; }
bool XBobjIndexTag::TagLoad() {
  TagChanged = false;
  return false;
}
bool XBobjIndexTag::TagStore() {
  TagChanged = false;
  return false;
}

void XBobjIndexTag::PostTagExpression() {
  ExprHandlr.reset();
  XBO_dBaseFld* t = Table();
  if (!t || !t->DBFEXPLINK || KeyExpr.empty()) return;
  t->DBFEXPLINK->DefaultStrSize = DefaultLen;
  ExprHandlr = std::make_unique<TxbExpHandler>(t->DBFEXPLINK.get(), KeyExpr, t->DALIAS, false);
}

void XBobjIndexTag::PostTagFilter() {
  FltrHandlr.reset();
  XBO_dBaseFld* t = Table();
  if (!t || !t->DBFEXPLINK || ForExpr.empty()) return;
  t->DBFEXPLINK->DefaultStrSize = DefaultLen;
  FltrHandlr = std::make_unique<TxbExpHandler>(t->DBFEXPLINK.get(), ForExpr, t->DALIAS, false);
}

// Chg comes back True in every case, and AVar is left alone when there is no expression.
bool XBobjIndexTag::SolveExpression(TxbVariant* AVar, bool& Chg) {
  Chg = true;
  if (!ExprHandlr) return false;
  ExprHandlr->ExpressionAsVariant(*AVar);
  return true;
}

// Without a filter the answer is False, so callers ask only when the tag has a condition. A result
// that is not Boolean counts as False too.
bool XBobjIndexTag::SolveFilter() {
  if (!FltrHandlr) return false;
  TxbVariant v(0);
  FltrHandlr->ExpressionAsVariant(v);
  return FltrHandlr->ResultType == rtBoolean && v.GetBoolean();
}

// The new root takes over the old root's address, so the tag's root stays where it was and the old
// page moves. With the root at 2 and a new page 9, the new root gets 2, PIK gets 9, and the root's
// single entry holds PIK's last key with Tag 9.
void XBobjIndexTag::SetRoot(XBobjIndexKey* PIK) {
  auto* r = new XBobjIndexKey(this, nullptr, 0);
  PIK->Owner = r;
  r->Page = PIK->Page;
  r->PageType = ptRoot;
  PIK->PageType = xbpage::ptUnknown;
  PIK->Page = Owner->GetAvailPage();
  XBobjIndexKeyData* e = PIK->Count() > 0 ? PIK->Entry(PIK->Count() - 1)->CloneLinks() : new XBobjIndexKeyData(0);
  e->Tag = PIK->Page;
  r->InsertAt(0, e);
  r->CurKey = 0;
  r->Changed = true;
  // The new root holds the splitting page as its child.  When the page is
  // being released it is not the tag's any more; the release takes it back.
  if (RootPage.get() == PIK) (void)RootPage.release();
  r->Child.reset(PIK);
  RootPage.reset(r);
  TagChanged = true;
}

// The header is stored after the pages, because writing the root can split it, and SetRoot then
// sets TagChanged.
void XBobjIndexTag::TagClose() {
  if (RootPage) XBobjIndexKey::ReleasePage(RootPage.release());
  RootPage.reset();
  if (TagChanged) TagStore();
  CurKeyInfo.Tag = 0;
}

void XBobjIndexTag::TagFlush() {
  if (RootPage) RootPage->PageFlush();
  if (TagChanged) TagStore();
}

// The remembered address is tried first. When the page there is not a root, the address is fetched
// again once, and only a second miss raises the corruption error.
void XBobjIndexTag::LoadRoot() {
  RootPage = std::make_unique<XBobjIndexKey>(this, nullptr, RootBlock);
  if (RootPage->IsRoot) return;
  RootPage.reset();
  RootBlock = GetTagRoot();
  RootPage = std::make_unique<XBobjIndexKey>(this, nullptr, RootBlock);
  if (RootPage->IsRoot) return;
  RootPage.reset();
  Owner->RaiseCorrupted(this);
}

// Posn 2 leaves the tag without a position, 0 goes to the first key, and 1 returns to the key of
// the table's current record, or to the first key when that fails.
void XBobjIndexTag::TagOpen(int32_t Posn) {
  TagClose();
  PageLoads = 0;
  PageLoadBound = 0;
  // The reads that position the reopened tag must not reopen it again
  // while another program's change is still showing.
  struct Nest {
    int& n;
    explicit Nest(int& v) : n(v) { ++n; }
    ~Nest() { --n; }
  } nest(Reopening);
  LoadRoot();
  if (Posn == 2) return;
  XBO_dBaseFld* t = Table();
  if (Posn == 0 || KeyExpr.empty() || !t || t->RECNUMBER == 0 || t->RECNUMBER > t->NUMRECS ||
      RootPage->Count() == 0) {
    // The root was read just now: the top read need not read it again.
    freshRoot_ = true;
    KeyRead(TOP_RECORD);
    return;
  }
  XBobjIndexKeyData k(256);
  bool chg = false;
  const bool ok = SolveExpression(&k, chg);
  AdjustValue(&k, true);
  // The seek asks for value and record together, so among equal keys the right one is found. The
  // read after it applies the range, and a key outside leaves Tag 0 and leads to the top.
  if (ok && RootPage->SeekKey(t->RECNUMBER, &k, MATCHISEXACT) == 0) {
    RootPage->RetrieveKey(&CurKeyInfo);
    KeyRead(SAME_RECORD);
    if (CurKeyInfo.Tag == 0) KeyRead(TOP_RECORD);
  } else {
    KeyRead(TOP_RECORD);
  }
}

int32_t XBobjIndexTag::Cmp(const TxbVariant* A, const TxbVariant* B, int32_t IfPartial) const {
  int32_t pos = 0;
  const int32_t r = A->Compare(B, pos, IfPartial, nullptr);
  return InvertCmpr ? -r : r;
}

// A high bound sorting before the current key means the end, a low bound sorting after it the
// beginning. A key equal to a bound passes here whatever LoInRange and HiInRange say; KeyInRange
// looks at those.
void XBobjIndexTag::RangeTest() {
  if (TagUpdating || !RangeActive() || TagBOF || TagEOF) return;
  int32_t h = 0;
  if (RangeHi.SizeOfVar > 0) {
    h = Cmp(&RangeHi, &CurKeyInfo, RangeExtent);
    TagEOF = h == -1;
  }
  if (h >= 0 && RangeLo.SizeOfVar > 0) TagBOF = Cmp(&RangeLo, &CurKeyInfo, MATCHISPARTIAL) == 1;
}

// Gives the record number, or 0 when there is no key. Under InvertRead the direction is mirrored
// on entry and the two end flags on exit, so the code between works in the physical order of the
// pages.
int32_t XBobjIndexTag::KeyRead(int32_t TypRead) {
  const bool fresh = std::exchange(freshRoot_, false);
  CurKeyInfo.Tag = 0;
  if (!RootPage) return 0;
  if (InvertRead) {
    switch (TypRead) {
      case TOP_RECORD: TypRead = BTTM_RECORD; break;
      case BTTM_RECORD: TypRead = TOP_RECORD; break;
      case NEXT_RECORD: TypRead = PREV_RECORD; break;
      case PREV_RECORD: TypRead = NEXT_RECORD; break;
      default: break;
    }
  }
  TagBOF = TagEOF = false;
  switch (TypRead) {
    case NEXT_RECORD:
      // CurKeyInfo.Tag is already cleared here; the reopened tag finds its place by the table's
      // record number, and the step starts from there.
      if (Reopening == 0 && Owner->ExternalChange()) TagOpen(1);
      TagEOF = !RootPage->ReadNextKey();
      RangeTest();
      break;
    case PREV_RECORD:
      if (Reopening == 0 && Owner->ExternalChange()) TagOpen(1);
      TagBOF = !RootPage->ReadPreviousKey();
      RangeTest();
      break;
    case TOP_RECORD:
      if (!fresh) TagOpen(2);
      if (RangeLo.SizeOfVar > 0 && !TagUpdating) {
        // Only 1 means that no key reaches the low bound. After -1 the path stands on the first
        // key above it, which RangeTest then checks against the high bound.
        TagEOF = RootPage->SeekKey(IgnoreRecNum, &RangeLo, MATCHISPARTIAL) == 1;
        if (!TagEOF) RootPage->RetrieveKey(&CurKeyInfo);
      } else {
        TagBOF = !RootPage->ReadTopKey();
      }
      RangeTest();
      // A first key that does not exist means an empty range, so both ends are reported together.
      if (TagEOF) TagBOF = true;
      TagEOF = TagBOF;
      break;
    case BTTM_RECORD:
      if (!fresh) TagOpen(2);
      if (RangeHi.SizeOfVar == 0 || TagUpdating) {
        TagEOF = !RootPage->ReadBottomKey();
      } else {
        // MaxRecNum passes all keys equal to the bound. Hence -1 stands one key too far and steps
        // back, while the default case has no key above the bound and takes the last one.
        switch (RootPage->SeekKey(MaxRecNum, &RangeHi, RangeExtent)) {
          case -1: TagBOF = !RootPage->ReadPreviousKey(); break;
          case 0: RootPage->RetrieveKey(&CurKeyInfo); break;
          default: TagEOF = !RootPage->ReadBottomKey(); break;
        }
      }
      RangeTest();
      if (TagBOF) TagEOF = true;
      TagBOF = TagEOF;
      break;
    case SAME_RECORD:
      if (Reopening == 0 && Owner->ExternalChange()) TagOpen(1);
      TagEOF = TagBOF = !RootPage->ReadCurrentKey();
      RangeTest();
      break;
    default:
      CurKeyInfo.Tag = 0;
      return 0;
  }
  if (TagEOF || TagBOF) {
    CurKeyInfo.Tag = 0;
    if (InvertRead) std::swap(TagEOF, TagBOF);
  }
  return CurKeyInfo.Tag;
}

// The caller's values are themselves adjusted. A null or empty bound leaves that side open, and
// the tag ends on the first key of the range; True does not tell that there is one.
bool XBobjIndexTag::SetRange(TxbVariant* RLo, bool LoIn, TxbVariant* RHi, bool HiIn, bool Partial) {
  if (RLo) AdjustValue(RLo, false);
  if (RHi) AdjustValue(RHi, false);
  RangeLo.Clear();
  RangeHi.Clear();
  RangeExtent = Partial ? MATCHISPARTIAL : MATCHISEXACT;
  LoInRange = LoIn;
  HiInRange = HiIn;
  if (RLo && RLo->SizeOfVar > 0) RangeLo.Assign(RLo);
  if (RHi && RHi->SizeOfVar > 0) RangeHi.Assign(RHi);
  KeyRead(TOP_RECORD);
  return true;
}

// KeyFind takes 0 as inside. With included bounds 10 and 50 in ascending order, 30 gives 0, 60
// gives -1 from the high bound, and 5 gives 2 from the low one.
int32_t XBobjIndexTag::KeyInRange() {
  if (TagUpdating || !RangeActive()) return 0;
  if (TagBOF || TagEOF) return TagEOF ? 1 : -1;
  if (Reopening == 0 && Owner->ExternalChange()) TagOpen(1);
  int32_t d = 0;
  if (RangeHi.SizeOfVar > 0) d = Cmp(&RangeHi, &CurKeyInfo, RangeExtent);
  if (HiInRange && d == 0) d = 1;
  if (d <= 0) return d;
  d = RangeLo.SizeOfVar > 0 ? Cmp(&RangeLo, &CurKeyInfo, MATCHISPARTIAL) : (InvertCmpr ? 1 : -1);
  if (LoInRange && d == 0) d = -1;
  return d + 1;
}

// Works on a copy so that the caller's key is not adjusted. The Tag in Key selects the record, so
// IgnoreRecNum there accepts the first equal key. A match outside the range gives 0 and TagEOF.
int32_t XBobjIndexTag::KeyFind(const XBobjIndexKeyData* Key) {
  if (Table()) Owner->Exact = Table()->XBVEXACTMATCH;
  int32_t result = 0;
  CurKeyInfo.Tag = 0;
  TagOpen(0);
  if (!RootPage) return 0;
  XBobjIndexKeyData s(0);
  s.AssignLinks(Key);
  AdjustValue(&s, false);
  TagBOF = TagEOF = false;
  const int32_t ip = (Owner->Exact || TagUpdating) ? MATCHISEXACT : MATCHISPARTIAL;
  const int32_t k = RootPage->SeekKey(s.Tag, &s, ip);
  if (k == 0) {
    RootPage->RetrieveKey(&CurKeyInfo);
    if (KeyInRange() != 0)
      TagEOF = true;
    else
      result = CurKeyInfo.Tag;
  } else if (k == -1) {
    if (KeyInRange() == -1) TagEOF = true;
  } else {
    TagEOF = true;
  }
  return result;
}

int32_t XBobjIndexTag::HuntDuplicate(const XBobjIndexKeyData* Key) {
  if (Reopening == 0 && Owner->ExternalChange()) TagOpen(1);
  Owner->Exact = true;
  // The path is taken out first, since KeyFind reopens the tag and would otherwise release it.
  // Restore puts path and key back even when the search throws.
  std::unique_ptr<XBobjIndexKey> kept = std::move(RootPage);
  XBobjIndexKeyData saved(0);
  saved.AssignLinks(&CurKeyInfo);
  struct Restore {
    XBobjIndexTag* t;
    std::unique_ptr<XBobjIndexKey>& kept;
    XBobjIndexKeyData& saved;
    ~Restore() {
      if (t->RootPage) {
        try {
          t->TagClose();
        } catch (...) {
        }
      }
      t->RootPage = std::move(kept);
      t->CurKeyInfo.AssignLinks(&saved);
    }
  } restore{this, kept, saved};
  const int32_t r = KeyFind(Key);
  TagClose();
  return r;
}

// ATag is only compared: TagOpen positions by the table's own record number, so the table must
// already stand on that record.
int32_t XBobjIndexTag::KeySync(int32_t ATag) {
  if (ATag != CurKeyInfo.Tag) TagOpen(1);
  return CurKeyInfo.Tag;
}

bool XBobjIndexTag::KeyAdd(const XBobjIndexKeyData* Key) {
  if (!TagUpdating) TagOpen(0);
  if (!RootPage) return false;
  XBobjIndexKeyData s(0);
  s.AssignLinks(Key);
  if (!TagUpdating) AdjustValue(&s, true);
  // A stored key never runs past its fixed entry.
  if ((s.TypeOfVar == xbvtText || s.TypeOfVar == xbvtBinary) && KeyLength > 0 && s.SizeOfVar > KeyLength)
    s.SizeOfVar = KeyLength;
  TagBOF = TagEOF = false;
  int32_t frn = Owner->KeyWithRec ? s.Tag : (InvertCmpr ? 0 : MaxRecNum);
  if (UniqueKey) {
    // A unique tag refuses any equal value whatever its record, and nothing has been changed by
    // then.
    const int32_t k = RootPage->SeekKey(IgnoreRecNum, &s, MATCHISEXACT);
    frn = s.Tag;
    if (k == 0) return false;
  }
  const int32_t k = RootPage->SeekKey(frn, &s, MATCHISEXACT);
  if (k == -1 || k == 0) {
    // With KeyWithRec a result of 0 means this key and record are stored already, so the key is
    // only positioned on and not entered twice.
    if (k == -1 || !Owner->KeyWithRec) {
      RootPage->InsertKey(&s, false);
      if (!TagUpdating) TagOpen(0);
      RootPage->SeekKey(frn, &s, MATCHISEXACT);
      // A seek with MaxRecNum stops behind the new key, so one step back reaches it.
      if (frn == MaxRecNum) RootPage->ReadPreviousKey();
    }
    const int32_t f = RootPage->RetrieveKey(&CurKeyInfo);
    if (InvertRead) {
      TagEOF = f & 1;
      TagBOF = f & 2;
    } else {
      TagBOF = f & 1;
      TagEOF = f & 2;
    }
    return true;
  }
  // The physically last key either way (reads mirror under InvertRead).
  const int32_t last = InvertRead ? TOP_RECORD : BTTM_RECORD;
  // The new key sorts after all others, so it goes behind the last one. In an empty index this
  // read fails, and InsertKey clips the position to 0.
  KeyRead(last);
  RootPage->InsertKey(&s, true);
  if (!TagUpdating) TagOpen(0);
  KeyRead(last);
  if (InvertRead)
    TagBOF = true;
  else
    TagEOF = true;
  return true;
}

bool XBobjIndexTag::KeyUpdate(int32_t AKey, bool IsAppend) {
  KeyUpdated = false;
  XBO_dBaseFld* t = Table();
  // A conditional tag goes on even when the record is not marked as modified; other tags have
  // nothing to do then.
  if (!t || t->ORIGREC.empty() || (!Conditional && !t->RECMODIFIED)) return false;
  struct Updating {
    bool& flag;
    explicit Updating(bool& f) : flag(f) { flag = true; }
    ~Updating() { flag = false; }
  } updating(TagUpdating);
  XBobjIndexKeyData n(256);
  const bool withFor = Conditional && !ForExpr.empty();
  bool isActive = withFor ? SolveFilter() : true;
  bool chg = false;
  SolveExpression(&n, chg);
  AdjustValue(&n, true);
  // Both links take the record number, so that formats comparing Xtra order the entry by it as
  // well.
  n.Tag = n.Xtra = AKey;
  const bool wasOpen = RootPage != nullptr;
  if (IsAppend) {
    if (isActive) {
      TagOpen(2);
      KeyAdd(&n);
      KeyUpdated = true;
      if (wasOpen)
        TagOpen(2);
      else
        TagClose();
    }
    return KeyUpdated;
  }
  {
    struct Record {
      XBO_dBaseFld* t;
      uint8_t* saved;
      ~Record() { t->CURRECORD = saved; }
    } record{t, t->CURRECORD};
    // The expression reads the record through CURRECORD, so pointing it at the original image
    // yields the old key. Record puts the pointer back before the new key is added.
    t->CURRECORD = t->ORIGREC.data();
    XBobjIndexKeyData o(0);
    o.AssignLinks(&n);
    SolveExpression(&o, chg);
    AdjustValue(&o, true);
    TagOpen(2);
    bool fnd = RootPage->SeekKey(AKey, &o, MATCHISEXACT) == 0;
    // When the old key is not where its value says, the whole tree is walked for the record
    // number.
    if (!fnd) fnd = RootPage->SeekRecNum(AKey);
    // A changed key, or a record that left the filter, loses its old entry. Otherwise the entry
    // stays, and isActive turns True only when none was found, so a record that newly passes the
    // filter is added. SMITH changed to JONES is thus one delete and one add.
    if (Cmp(&n, &o, MATCHISEXACT) != 0 || (withFor && !isActive)) {
      if (fnd) {
        RootPage->RetrieveKey(&CurKeyInfo);
        RootPage->DeleteKey();
      }
      KeyUpdated = true;
    } else {
      isActive = !fnd;
    }
  }
  if (isActive) {
    KeyAdd(&n);
    KeyUpdated = true;
  }
  if (wasOpen)
    TagOpen(2);
  else
    TagClose();
  return KeyUpdated;
}

// The first byte of ArgOperator picks the case; an unknown one leaves the set empty and still
// returns 0. The reads go straight to the pages, so neither a range nor InvertRead has an effect.
int32_t XBobjIndexTag::KeyFilter(const std::string& ArgOperator, const XBobjIndexKeyData* Key,
                                 TxbHugeSet* FilterSet) {
  CurKeyInfo.Tag = 0;
  TagOpen(2);
  if (!RootPage) return -1;
  const uint8_t op = ArgOperator.empty() ? 0 : static_cast<uint8_t>(ArgOperator[0]);
  XBobjIndexKeyData s(0);
  s.AssignLinks(Key);
  AdjustValue(&s, true);
  FilterSet->Clear();
  XBobjIndexKey* r = RootPage.get();
  // A key names a record of the table: a record number past the table's
  // end (after one fresh look at the header: another process may have
  // appended) is a damaged key, not a bit to set; a set sized by it would
  // take up to a quarter of a gigabyte.
  XBO_dBaseFld* table = Table();
  int32_t last = table ? table->NUMRECS : MaxRecNum;
  bool header_read = false;
  auto mark = [&](int32_t rec) {
    if (rec > last && table && !header_read) {
      header_read = true;
      table->XbHdrRead();
      last = table->NUMRECS;
    }
    if (rec <= last) FilterSet->ChangeBit(rec, 1);
  };
  switch (op) {
    case 129: {
      // Collects the equal keys backwards, from the last to the first. With 10 (record 4), 20 (7),
      // 20 (2) and 30 (5), a Key of 20 sets first to 7, the second seek stops on 30, and records 2
      // and 7 are marked.
      if (r->SeekKey(IgnoreRecNum, &s, MATCHISEXACT) != 0) break;
      r->RetrieveKey(&CurKeyInfo);
      const int32_t first = CurKeyInfo.Tag;
      bool ok;
      switch (r->SeekKey(MaxRecNum, &s, MATCHISEXACT)) {
        case -1: ok = r->ReadPreviousKey(); break;
        case 0: ok = r->ReadCurrentKey(); break;
        default: ok = r->ReadBottomKey(); break;
      }
      while (ok) {
        mark(CurKeyInfo.Tag);
        if (CurKeyInfo.Tag == first) break;
        ok = r->ReadPreviousKey();
      }
      break;
    }
    case 131: {
      if (r->SeekKey(MaxRecNum, &s, MATCHISEXACT) != -1) break;
      for (bool ok = r->ReadCurrentKey(); ok; ok = r->ReadNextKey()) mark(CurKeyInfo.Tag);
      break;
    }
    case 133: {
      if (r->SeekKey(IgnoreRecNum, &s, MATCHISEXACT) == 1) break;
      for (bool ok = r->ReadCurrentKey(); ok; ok = r->ReadNextKey()) mark(CurKeyInfo.Tag);
      break;
    }
    case 132:
    case 134: {
      // The walk runs from the top to the first key that no longer belongs. With the same four
      // keys and 20, op 132 stops at record 7 and marks 4; op 134 stops at 5 and marks 4, 7 and 2.
      // Result 1 means there is no such key, and the walk runs to the end.
      const int32_t k = r->SeekKey(op == 132 ? IgnoreRecNum : MaxRecNum, &s, MATCHISEXACT);
      int32_t stop = MaxRecNum;
      if (k != 1 && r->ReadCurrentKey()) stop = CurKeyInfo.Tag;
      for (bool ok = r->ReadTopKey(); ok; ok = r->ReadNextKey()) {
        if (CurKeyInfo.Tag == stop) break;
        mark(CurKeyInfo.Tag);
      }
      break;
    }
    default:
      break;
  }
  return 0;
}

// Without condition and range the table's record count is the answer. Otherwise the keys are read
// one by one, and KeyFind then returns to the key noted before.
int32_t XBobjIndexTag::GetRangeCount() {
  XBO_dBaseFld* t = Table();
  if (!Conditional && !RangeActive()) return t ? t->NUMRECS : 0;
  if (Reopening == 0 && Owner->ExternalChange()) TagOpen(1);
  if (RootPage) RootPage->RetrieveKey(&CurKeyInfo);
  XBobjIndexKeyData c(0);
  c.AssignLinks(&CurKeyInfo);
  int32_t n = 0;
  for (int32_t r = KeyRead(TOP_RECORD); r != 0 && !TagEOF; r = KeyRead(NEXT_RECORD)) ++n;
  KeyFind(&c);
  if (RootPage) RootPage->RetrieveKey(&CurKeyInfo);
  return n;
}

double XBobjIndexTag::GetKeyPercent(int32_t RNum, bool Exact) {
  if (!RootPage) return 0;
  if (Exact || RangeActive()) {
    int32_t f = RootPage->RetrieveKey(&CurKeyInfo);
    // The bits are swapped so that 1 means the first key as the caller sees it; they decide below
    // how the position is restored.
    if (InvertRead) f = ((f & 1) << 1) | ((f & 2) >> 1);
    XBobjIndexKeyData c(0);
    c.AssignLinks(&CurKeyInfo);
    int32_t n = 0, p = 0;
    // Counts all keys and notes the place of RNum: third of 12 gives 0.25, and a record that is
    // not there gives 0.
    for (int32_t r = KeyRead(TOP_RECORD); r != 0 && !TagEOF; r = KeyRead(NEXT_RECORD)) {
      ++n;
      if (r == RNum && p == 0) p = n;
    }
    if (f & 2)
      KeyRead(BTTM_RECORD);
    else if (f & 1)
      KeyRead(TOP_RECORD);
    else if (RootPage)
      RootPage->SeekKey(c.Tag, &c, MATCHISEXACT);
    return n == 0 ? 0.0 : static_cast<double>(p) / n;
  }
  const double s = RootPage->ShowPercentile();
  return InvertRead ? 1.0 - s : s;
}

int32_t XBobjIndexTag::SetKeyPercent(double APct, bool Exact) {
  if (APct < 0.001) return KeyRead(TOP_RECORD);
  if (APct > 0.999) return KeyRead(BTTM_RECORD);
  if (Exact || RangeActive()) {
    int32_t n = 0;
    for (int32_t r = KeyRead(TOP_RECORD); r != 0 && !TagEOF; r = KeyRead(NEXT_RECORD)) ++n;
    // The fraction is turned into a key number: 0.37 of 10 keys is 3.7, rounded to 4, and the
    // fourth key's record is returned.
    const int32_t p = static_cast<int32_t>(std::nearbyint(APct * n));
    if (p == 0) return KeyRead(TOP_RECORD);
    if (p == n) return KeyRead(BTTM_RECORD);
    int32_t i = 0, rec = -1;
    for (int32_t r = KeyRead(TOP_RECORD); r != 0 && !TagEOF; r = KeyRead(NEXT_RECORD)) {
      ++i;
      if (i == p) rec = r;
      if (i == p + 1) break;
    }
    return rec;
  }
  if (InvertRead) APct = 1 - APct;
  TagOpen(2);
  if (!RootPage) return 0;
  return RootPage->ReadPercentile(APct);
}

void XBobjIndexTag::PlaceHeader(int32_t TagHdr) {
  TagBlock = TagHdr;
  // A negative address means a new tag: it gets a page, and TagChanged has its header written when
  // the tag is closed or flushed.
  if (TagHdr < 0) {
    TagBlock = Owner->GetAvailPage();
    TagChanged = true;
  } else {
    TagLoad();
  }
}

// A failed write goes unreported here, so a caller that has to know about it must use TagClose.
void XBobjIndexTag::CloseQuietly() noexcept {
  try {
    TagClose();
  } catch (...) {
  }
}

void XBobjIndexTag::AdjustDateKey(TxbVariant* AKey) {
  const int32_t j = AKey->GetDate();
  // A date value of 0 or below becomes 1E100, which puts blank dates behind the real ones.
  AKey->PutFloat(j < 0.1 ? 1E100 : static_cast<double>(j));
}

void XBobjIndexTag::AdjustTextKey(TxbVariant* AKey, bool DoTrim) {
  std::string s = AKey->GetString();
  if (DoTrim)
    while (!s.empty() && s.back() == ' ') s.pop_back();
  AKey->PutString(s);
}

// Type and length come from the value of the current record, so that record decides how long a
// text key is. When the expression fails, both stay as they were.
bool XBobjIndexTag::KeyFormFromValue(int16_t NumLength, int16_t DateLength) {
  TxbVariant v(256);
  try {
    bool chg = false;
    if (!SolveExpression(&v, chg)) return false;
  } catch (const Exception&) {
    return false;
  }
  switch (v.TypeOfVar) {
    case xbvtText:
    case xbvtBoolean:
      KeyType = 'C';
      // A text longer than any key (a memo) stays longer than every
      // format's limit instead of wrapping to a small or negative length.
      KeyLength = static_cast<int16_t>(v.TypeOfVar == xbvtBoolean ? 1 : std::min<int64_t>(v.SizeOfVar, INT16_MAX));
      break;
    case xbvtFloat:
      KeyType = 'N';
      KeyLength = NumLength;
      break;
    case xbvtDate:
      KeyType = 'D';
      KeyLength = DateLength;
      break;
    default:
      KeyType = 'C';
      KeyLength = 0;
      break;
  }
  return true;
}

// Leaves the table at its end, so a caller that needs the old record must go back to it. ApplyFor
// may be set only with a filter present, or no record passes.
void XBobjIndexTag::AddTableKeys(TxbSort& Sorter, bool ApplyFor) {
  XBO_dBaseFld* t = Table();
  if (!t) return;
  XBobjIndexKeyData key(256);
  t->XbStatusUpdate(StatusStart, StatusIndexTo, t->NUMRECS);
  t->XbGetRec(TOP_RECORD);
  while (!t->FILE_EOF) {
    if (!ApplyFor || SolveFilter()) {
      bool chg = false;
      SolveExpression(&key, chg);
      AdjustValue(&key, true);
      // Text is cut to the same length as in KeyAdd, so built keys and later added ones compare
      // alike.
      if (key.TypeOfVar == xbvtText && key.SizeOfVar > KeyLength) key.SizeOfVar = KeyLength;
      Sorter.AddKey(&key, t->RECNUMBER);
    }
    t->XbStatusUpdate(StatusIndexTo, t->RECNUMBER, 0);
    t->XbGetRec(NEXT_RECORD);
  }
  t->XbStatusUpdate(StatusStop, 0, 0);
}

std::string XBobjIndexTag::CorruptName() const { return (Owner ? Owner->IndexName : std::string()) + "->" + TagName; }

}  // namespace vantrel
