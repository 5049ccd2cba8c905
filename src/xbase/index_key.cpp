// Index keys and node pages.
#include "xbase/index_key.h"

#include <cmath>
#include <cstring>

#include "xbase/index_file.h"
#include "xbase/index_tag.h"
#include "xbase/xb_errors.h"
#include "xbase/xb_globals.h"

namespace vantrel {

namespace {

// Deepest tree a page path may have; a deeper path means a damaged file.
constexpr int kMaxDepth = 32;

void CopyValue(TxbVariant* Dest, const TxbVariant* Src) {
  Dest->CheckBuffer(Src->SizeOfVar);
  if (Src->SizeOfVar > 0) std::memmove(Dest->Memory, Src->Memory, static_cast<size_t>(Src->SizeOfVar));
  Dest->SizeOfVar = Src->SizeOfVar;
  Dest->TypeOfVar = Src->TypeOfVar;
}

// Takes a page's cached child away for the duration of a change of that
// page's own entries, and hands it back on every exit path.
class DetachChild {
 public:
  // With Child gone, Deepest() called on this page returns the page itself, so InsertKey and
  // DeleteKey change its own entries rather than those of the leaf below.
  explicit DetachChild(XBobjIndexKey* Page) : page_(Page), saved_(std::move(Page->Child)) {}
  ~DetachChild() {
    // A child cached meanwhile is written back and freed before the saved one returns; a plain
    // assignment would drop its changes.
    if (page_->Child) XBobjIndexKey::ReleasePage(page_->Child.release());
    page_->Child = std::move(saved_);
  }
  DetachChild(const DetachChild&) = delete;
  DetachChild& operator=(const DetachChild&) = delete;

 private:
  XBobjIndexKey* page_;
  std::unique_ptr<XBobjIndexKey> saved_;
};

}  // namespace

bool XBobjIndexKeyData::AssignLinks(const XBobjIndexKeyData* Other) {
  CopyValue(this, Other);
  Xtra = Other->Xtra;
  Tag = Other->Tag;
  return true;
}

XBobjIndexKeyData* XBobjIndexKeyData::CloneLinks() const {
  auto* k = new XBobjIndexKeyData(0);
  k->AssignLinks(this);
  return k;
}

void XBobjIndexKeyData::AssignRead(const XBobjIndexKeyData* Entry) {
  CopyValue(this, Entry);
  Tag = Entry->Tag;
}

XBobjIndexKey::XBobjIndexKey(XBobjIndexTag* ATag, XBobjIndexKey* AOwner, int32_t APage)
    : Page(APage), Owner(AOwner), TagParent(ATag) {
  if (APage > 0) PageLoad();
}

// The entries are freed here because a virtual call from the base destructor would no longer reach
// this FreeItem. The tag must outlive its pages, since FreeItem hands the entries to it.
XBobjIndexKey::~XBobjIndexKey() { FreeAll(); }

void XBobjIndexKey::FreeItem(XBobjIndexKeyData* Item) {
  if (TagParent)
    TagParent->RecycleKey(Item);
  else
    delete Item;
}

void XBobjIndexKey::ReleasePage(XBobjIndexKey* P) {
  if (!P) return;
  std::unique_ptr<XBobjIndexKey> hold(P);
  // Whatever happens below, no parent keeps pointing at this page.
  struct Unhook {
    XBobjIndexKey* p;
    ~Unhook() {
      if (p->Owner && p->Owner->Child.get() == p) (void)p->Owner->Child.release();
    }
  } unhook{P};
  if (P->Child) ReleasePage(P->Child.release());
  const bool hadOwner = P->Owner != nullptr;
  if (P->Changed) P->PageStore();
  if (!hadOwner && P->NewRoot && P->Owner) {
    // Storing this root split it: the new root above goes next.
    XBobjIndexKey* root = P->Owner;
    // SetRoot made the new root own this page while hold owns it too, so the root's Child and the
    // tag's RootPage let go and each page is freed once. Owner is cleared because the root is gone
    // when Unhook runs.
    P->NewRoot = false;
    (void)root->Child.release();
    if (P->TagParent && P->TagParent->RootPage.get() == root) (void)P->TagParent->RootPage.release();
    P->Owner = nullptr;
    ReleasePage(root);
  }
}

void XBobjIndexKey::InsertAt(int32_t i, XBobjIndexKeyData* Item) {
  if (i < 0) i = 0;
  if (i > Count()) i = Count();
  items_.insert(items_.begin() + i, Item);
}

void XBobjIndexKey::DeleteAt(int32_t i) { delete TakeAt(i); }

XBobjIndexKeyData* XBobjIndexKey::TakeAt(int32_t i) {
  XBobjIndexKeyData* k = items_.at(static_cast<size_t>(i));
  items_.erase(items_.begin() + i);
  return k;
}

bool XBobjIndexKey::PageLoad() {
  FreeAll();
  XBobjIndexFile* f = TagParent->Owner;
  // Damaged links could make reads run in a ring, so the loads since TagOpen are counted. The file
  // size is asked for only when the bound is passed: 10 pages give a bound of 84, and the 85th
  // load asks again, so a file that has grown gets a higher bound first.
  if (f && ++TagParent->PageLoads > TagParent->PageLoadBound) {
    const int64_t pages = f->PageCount();
    if (pages > 0) {
      TagParent->PageLoadBound = 2 * pages + 64;
      if (TagParent->PageLoads > TagParent->PageLoadBound) f->RaiseCorrupted(TagParent);
    } else {
      --TagParent->PageLoads;  // an empty file counts no loads
    }
  }
  const bool r = TagParent->PageLoad(Page, this);
  Changed = false;
  return r;
}

bool XBobjIndexKey::PageStore() {
  if (Page == 0) Page = TagParent->Owner->GetAvailPage();
  const bool r = TagParent->PageStore(this);
  Changed = false;
  return r;
}

bool XBobjIndexKey::PageFlush() {
  // The child goes first: storing it can split it and add an entry here through AddNodeKey, which
  // sets Changed for the test below.
  if (Child) Child->PageFlush();
  if (Changed) PageStore();
  return true;
}

bool XBobjIndexKey::GetChild(int32_t ATag) {
  if (IsLeaf()) return false;
  if (Child && (Child->Page != ATag || Child->Reload)) ReleasePage(Child.release());
  if (!Child) {
    // A child that is already on the path, or a path deeper than any sound
    // tree, would make navigation run without end.
    int depth = 1;
    for (const XBobjIndexKey* p = this; p; p = p->Owner, ++depth) {
      if (p->Page == ATag || depth >= kMaxDepth) {
        if (TagParent->Owner) TagParent->Owner->RaiseCorrupted(TagParent);
        XbRaise(XBERRINDEXCORRUPTED, {TagParent->CorruptName()});
      }
    }
    Child = std::make_unique<XBobjIndexKey>(TagParent, this, ATag);
  }
  return Child != nullptr;
}

void XBobjIndexKey::ReadEntry(int32_t i) {
  TagParent->CurKeyInfo.AssignRead(Entry(i));
  TagParent->CurKeyPage = Page;
}

bool XBobjIndexKey::ReadTopKey() {
  if (Count() == 0) return false;
  CurKey = 0;
  if (!IsLeaf()) return GetChild(Entry(0)->Tag) && Child->ReadTopKey();
  ReadEntry(0);
  return true;
}

bool XBobjIndexKey::ReadBottomKey() {
  if (Count() == 0) return false;
  CurKey = Count() - 1;
  if (IsLeaf()) {
    ReadEntry(CurKey);
    return true;
  }
  // A last child without keys (an NTX writer may leave its rightmost leaf
  // empty) holds no bottom key: the one before it does.
  for (; CurKey >= 0; --CurKey)
    if (GetChild(Entry(CurKey)->Tag) && Child->ReadBottomKey()) return true;
  CurKey = 0;
  return false;
}

bool XBobjIndexKey::ReadCurrentKey() {
  if (Count() == 0 || CurKey < 0 || CurKey >= Count()) return false;
  if (!IsLeaf()) return GetChild(Entry(CurKey)->Tag) && Child->ReadCurrentKey();
  ReadEntry(CurKey);
  return true;
}

bool XBobjIndexKey::ReadNextKey() {
  const int32_t n = Count();
  if (n == 0) return false;
  if (IsLeaf()) {
    // The positions -9 and -1 both lead to entry 0. Running off the end parks the leaf at Count:
    // with 3 keys, a failed step from 2 leaves 3, and ReadPreviousKey then gives 2 again.
    CurKey = CurKey + 1 < 0 ? 0 : CurKey + 1;
    if (CurKey >= n) {
      CurKey = n;
      return false;
    }
    ReadEntry(CurKey);
    return true;
  }
  if (CurKey < 0) CurKey = 0;
  bool found = false;
  // A child with no next key passes the step on to the following entry. Count() is asked again
  // each round because releasing the old child can add an entry here.
  while (!found && CurKey < Count()) {
    if (GetChild(Entry(CurKey)->Tag)) {
      if (!Child->IsLeaf() && Child->CurKey == -9) Child->CurKey = 0;
      found = Child->ReadNextKey();
    }
    if (!found) ++CurKey;
  }
  if (!found) CurKey = Count() - 1;
  return found;
}

bool XBobjIndexKey::ReadPreviousKey() {
  const int32_t n = Count();
  if (n == 0) return false;
  if (IsLeaf()) {
    if (CurKey == -9) CurKey = n;  // never positioned: before the end
    --CurKey;
    if (CurKey < 0) {
      CurKey = -1;
      return false;
    }
    if (CurKey >= n) CurKey = n - 1;
    ReadEntry(CurKey);
    return true;
  }
  if (CurKey == -9) CurKey = n - 1;
  if (CurKey >= n) return false;
  bool found = false;
  while (!found && CurKey >= 0) {
    if (CurKey < Count() && GetChild(Entry(CurKey)->Tag)) {
      // A leaf steps down before it reads, so a fresh one starts one past its last key; an
      // interior page tries its current entry first, so it starts on the last one.
      if (Child->CurKey == -9) Child->CurKey = Child->IsLeaf() ? Child->Count() : Child->Count() - 1;
      found = Child->ReadPreviousKey();
    }
    if (!found) --CurKey;
  }
  if (!found) CurKey = 0;
  return found;
}

int32_t XBobjIndexKey::CompareKey(const XBobjIndexKeyData* Key, const XBobjIndexKeyData* E,
                                  int32_t IfPartial) const {
  int32_t pos = 0;
  const int32_t r = Key->Compare(E, pos, IfPartial, nullptr);
  return TagParent->InvertCmpr ? -r : r;
}

// Gives 0 for a match, -1 when the scan stopped on a later key and 1 when it ran past the end. In
// a leaf with A, C, C, E, seeking C with IgnoreRecNum stops at index 1 with 0, with MaxRecNum at
// index 3 with -1; seeking F ends at 4 with 1. Only CurKey moves along the path; RetrieveKey has
// to fill CurKeyInfo.
int32_t XBobjIndexKey::SeekKey(int32_t ATag, const XBobjIndexKeyData* Key, int32_t IfPartial) {
  CurKey = 0;
  if (Count() == 0) return 1;
  const bool withRec = TagParent->Owner && TagParent->Owner->KeyWithRec;
  int32_t r = 1;
  while (r > 0 && CurKey < Count()) {
    XBobjIndexKeyData* e = Entry(CurKey);
    r = CompareKey(Key, e, IfPartial);
    if (r == 0 && ATag == MaxRecNum) r = 1;
    if (r == 0 && ATag != IgnoreRecNum && withRec) r = e->Xtra < ATag ? 1 : (e->Xtra > ATag ? -1 : 0);
    // The last entry is followed even when Key lies above it, so that the path reaches a leaf
    // where the key can be inserted.
    if (r < 1 || CurKey == Count() - 1) {
      if (!IsLeaf()) {
        if (GetChild(e->Tag)) r = Child->SeekKey(ATag, Key, IfPartial);
      } else if (r == 0 && ATag != IgnoreRecNum) {
        if (withRec)
          r = e->Tag < ATag ? 1 : (e->Tag > ATag ? -1 : 0);
        else if (e->Tag != ATag)
          r = 1;
      }
    }
    if (r > 0) ++CurKey;
  }
  return r;
}

int32_t XBobjIndexKey::SeekNodeTag(int32_t ATag) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (Entry(i)->Tag == ATag) return i;
  return -1;
}

bool XBobjIndexKey::SeekRecNum(int32_t RNum) {
  CurKey = 0;
  if (Count() == 0) return false;
  for (; CurKey < Count(); ++CurKey) {
    XBobjIndexKeyData* e = Entry(CurKey);
    if (!IsLeaf()) {
      if (GetChild(e->Tag) && Child->SeekRecNum(RNum)) return true;
    } else if (e->Tag == RNum) {
      ReadEntry(CurKey);
      TagParent->CurKeyInfo.Tag = RNum;
      return true;
    }
  }
  return false;
}

// Follows the cached path without loading pages. Bit 1 is set when each level stands on its first
// entry, bit 2 when each stands on its last, so an index of one key gives 3. Key is left alone
// when the position is off the end.
int32_t XBobjIndexKey::RetrieveKey(XBobjIndexKeyData* Key) {
  bool bof = true, eof = true;
  XBobjIndexKey* p = this;
  for (;;) {
    p->ChkBOF = bof && p->CurKey < 1;
    p->ChkEOF = eof && p->CurKey >= p->Count() - 1;
    bof = p->ChkBOF;
    eof = p->ChkEOF;
    if (!p->Child) break;
    p = p->Child.get();
  }
  if (p->CurKey >= 0 && p->CurKey < p->Count()) {
    Key->AssignRead(p->Entry(p->CurKey));
    TagParent->CurKeyPage = p->Page;
  }
  return (p->ChkBOF ? 1 : 0) | (p->ChkEOF ? 2 : 0);
}

XBobjIndexKey* XBobjIndexKey::Deepest() {
  XBobjIndexKey* p = this;
  while (p->Child) p = p->Child.get();
  return p;
}

// Works at the position left by the last seek or read, so the caller has to position the path
// first; a position off either end is clipped into 0..Count.
void XBobjIndexKey::InsertKey(const XBobjIndexKeyData* Key, bool AddAfter) {
  XBobjIndexKey* d = Deepest();
  std::unique_ptr<XBobjIndexKeyData> p(Key->CloneLinks());
  if (AddAfter) ++d->CurKey;
  if (d->CurKey < 0) d->CurKey = 0;
  if (d->CurKey > d->Count()) d->CurKey = d->Count();
  if (d->Owner && d->CurKey == d->Count()) {
    // The new entry becomes the page's last: its high key changes.
    p->Tag = d->Page;
    // The parent's copy needs this page's address as its Tag, the leaf entry the record number, so
    // Tag is switched for this call only. Adding 30 to page 7 with 10 and 20 turns the parent's
    // entry for page 7 from 20 into 30.
    d->ReplaceNodeKey(p.get());
    p->Tag = Key->Tag;
  }
  d->InsertAt(d->CurKey, p.release());
  d->Changed = true;
}

// The parent's entry carries this page's last key, so deleting 30 from 10, 20, 30 changes it to
// 20. An emptied page loses its parent entry, which can go on upwards; an emptied root stays.
void XBobjIndexKey::DeleteKey() {
  XBobjIndexKey* d = Deepest();
  if (d->CurKey < 0 || d->CurKey >= d->Count()) return;
  d->Changed = true;
  const bool wasLast = d->CurKey == d->Count() - 1;
  d->DeleteAt(d->CurKey);
  if (d->CurKey > d->Count() - 1) d->CurKey = d->Count() - 1;
  if (d->CurKey < 0) d->CurKey = 0;
  if (wasLast && d->Owner) {
    if (d->Count() > 0) {
      std::unique_ptr<XBobjIndexKeyData> k(d->Entry(d->Count() - 1)->CloneLinks());
      k->Tag = d->Page;
      d->ReplaceNodeKey(k.get());
    } else {
      d->DeleteNodeKey();
    }
  }
}

// Key's Tag must already be this page's address, because the parent's entry takes it over. The
// parent's CurKey is put back at the end so that its position does not move.
void XBobjIndexKey::ReplaceNodeKey(const XBobjIndexKeyData* Key) {
  XBobjIndexKey* parent = Owner;
  if (!parent) return;
  const int32_t saved = parent->CurKey;
  const int32_t i = parent->SeekNodeTag(Page);
  {
    DetachChild guard(parent);
    if (i < 0) {
      parent->CurKey = parent->Count() - 1;
      parent->InsertKey(Key, true);
    } else {
      // The entry takes the new value in place; when it is the parent's
      // last, the grandparent's key for the parent changes with it.
      parent->CurKey = i;
      parent->Changed = true;
      if (i == parent->Count() - 1 && parent->Owner) {
        std::unique_ptr<XBobjIndexKeyData> up(Key->CloneLinks());
        up->Tag = parent->Page;
        parent->ReplaceNodeKey(up.get());
      }
      parent->Entry(i)->AssignLinks(Key);
    }
  }
  parent->CurKey = saved;
}

void XBobjIndexKey::DeleteNodeKey() {
  XBobjIndexKey* parent = Owner;
  if (!parent) return;
  const int32_t saved = parent->CurKey;
  const int32_t i = parent->SeekNodeTag(Page);
  if (i >= 0) {
    DetachChild guard(parent);
    parent->CurKey = i;
    parent->DeleteKey();
  }
  parent->CurKey = saved;
}

// Enters a new page in front of this one: with this page's entry at index 2, the new key goes to 2
// and CurKey ends at 3, still on this page. NewRoot tells ReleasePage that a root made here has to
// be released too.
void XBobjIndexKey::AddNodeKey(const XBobjIndexKeyData* Key) {
  if (!Owner) {
    TagParent->SetRoot(this);
    NewRoot = true;
  }
  XBobjIndexKey* parent = Owner;
  parent->CurKey = parent->SeekNodeTag(Page);
  {
    DetachChild guard(parent);
    parent->InsertAt(parent->CurKey, Key->CloneLinks());
    parent->Changed = true;
    if (parent->CurKey < 0) parent->CurKey = 0;
    ++parent->CurKey;
  }
  Reload = true;
}

// APct is a fraction from 0 to 1, and each of the n entries stands for 1/n of it. With 4 entries,
// 0.6 picks index 2 (floor of 2.4) and hands the child (0.6 - 0.5) / 0.25 = 0.4.
int32_t XBobjIndexKey::ReadPercentile(double APct) {
  const int32_t n = Count();
  if (n == 0) return 0;
  int32_t k;
  if (std::isnan(APct) || APct <= 0)
    k = 0;
  else {
    const double pos = std::floor(static_cast<double>(n) * APct);
    k = pos >= n ? n - 1 : static_cast<int32_t>(pos);
  }
  CurKey = k;
  if (IsLeaf()) {
    ReadEntry(k);
    return Entry(k)->Tag;
  }
  const double x = 100.0 / n / 100.0;
  if (!GetChild(Entry(k)->Tag)) return 0;
  return Child->ReadPercentile((APct - k * x) / x);
}

// Reverses ReadPercentile: index 2 of 4 above a leaf at 2 of 5 gives 0.4 * 0.25 + 0.5 = 0.6. This
// is an estimate, as it counts all subtrees as equally full.
double XBobjIndexKey::ShowPercentile() const {
  const int32_t n = Count();
  if (n == 0) return 0;
  const double x = 100.0 / n / 100.0;
  return (Child ? Child->ShowPercentile() : 0.0) * x + CurKey * x;
}

}  // namespace vantrel
