// NTX index files.
#include "xbase/ntx.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "xbase/dbf_date.h"
#include "xbase/dbf_fields.h"
#include "xbase/xb_errors.h"
#include "xbase/xb_tools.h"

namespace vantrel {

namespace {

}  // namespace

// ---------------------------------------------------------------- tag

XBobjNTXTag::XBobjNTXTag(XBobjNTXFile* PIF, const std::string& ITN, int32_t TagHdr) : XBobjIndexTag(PIF) {
  TagSig = "ntx";
  DefaultLen = -1;
  TagName = ITN;
  PlaceHeader(TagHdr);
}

XBobjNTXTag::~XBobjNTXTag() {
  CloseQuietly();
}

XBobjNTXFile* XBobjNTXTag::File() const { return static_cast<XBobjNTXFile*>(Owner); }

// Lays out a page: the count, MaxKeys + 1 two-byte slots, then the entries the slots point to.
// Slots start at 1 because the word at 0 is the count. With MaxKeys 50 and entries of 18 bytes,
// slot 1 holds 104, slot 2 holds 122 and slot 51 holds 1004, whose entry ends at 1022. The slot
// beyond MaxKeys is for an interior page's last child pointer.
void XBobjNTXTag::EmptyPage(uint8_t* Page) const {
  std::memset(Page, 0, NTXPAGE);
  const int32_t base = (MaxKeys + 2) * 2;
  for (int32_t i = 1; i <= MaxKeys + 1; ++i) XbPutI16(Page + 2 * i, base + (i - 1) * EntryLength);
}

// Turns dates and numbers into text whose byte order is the order of the values, since the pages
// hold text keys only.
void XBobjNTXTag::AdjustValue(TxbVariant* AKey, bool DoTrim) {
  std::string s;
  switch (KeyType) {
    case 'D': {
      const int32_t j = AKey->GetDate();
      // An empty date becomes zeros and so sorts before the real dates.
      s = j <= 0 ? std::string("00000000") : DTOS(j);
      break;
    }
    case 'N': {
      const double v = AKey->GetFloat();
      char buf[400];
      std::snprintf(buf, sizeof buf, "%*.*f", static_cast<int>(KeyLength), static_cast<int>(KeyDecimals),
                    std::fabs(v));
      s = buf;
      for (auto& c : s) {
        // Blanks become zeros before the digits are turned, so the padding takes part too. In a
        // negative number a digit c is stored as 92 - c, which lies below '0' and falls as the
        // digit grows: at width 3 without decimals, -5 becomes ,,' and -12 becomes ,+* and so -12
        // sorts before -5, and both before 0.
        if (c == ' ') c = '0';
        if (v < 0 && c >= '0' && c <= '9') c = static_cast<char>(92 - c);
      }
      break;
    }
    default:
      s = AKey->GetString();
      if (DoTrim)
        while (!s.empty() && s.back() == ' ') s.pop_back();
      break;
  }
  AKey->PutString(s);
  if (KeyType == 'C' && Owner->Dictionary) AKey->UpperCase();
}

bool XBobjNTXTag::IndexTagNew(const std::string& ITN, const std::string& KeyExp, const std::string& ForExp,
                              bool Ascnd, bool Uniq) {
  XBobjIndexTag::IndexTagNew(ITN, KeyExp, ForExp, Ascnd, Uniq);
  InvertCmpr = !AscendKey;
  if (!KeyFormFromValue(18, 8)) return false;
  KeyDecimals = 0;
  if (KeyType == 'N') {
    // A numeric key keeps the width and decimals of the field it names.
    KeyDecimals = 4;
    XBO_dBaseFld* t = Table();
    if (t) {
      try {
        // The text up to the first blank is tried as a field name. If it names no field, or the
        // lookup raises, the key keeps the length already set and 4 decimals.
        const int32_t n = t->XbFieldNo(KeyExp.substr(0, KeyExp.find(' ')));
        if (n > 0) {
          KeyLength = static_cast<int16_t>(t->XbFieldLength(n));
          KeyDecimals = t->XbFieldDecimals(n);
        }
      } catch (const Exception&) {
      }
    }
  }
  EntryLength = static_cast<uint16_t>(KeyLength + 8);
  // Each entry also costs a 2-byte slot, one entry is kept back for the extra child pointer, and
  // the result is made even. A key of 10 bytes gives entries of 18, then 1020 / 20 = 51, and so 50
  // keys. The longest key that still fits twice has 330 bytes.
  const int32_t mk = 2 * (((1020 / (EntryLength + 2)) - 1) / 2);
  if (mk < 2) return false;  // a page could not hold the key
  MaxKeys = static_cast<uint16_t>(mk);
  MinKeys = 1;
  uint8_t zero[NTXPAGE] = {};
  Owner->PageWrite(TagBlock, zero, NTXPAGE);
  XBO_dBaseFld* t = Table();
  if (t && t->NUMRECS > 0) {
    DoIndex();
  } else {
    uint8_t page[NTXPAGE];
    // A page of zeros would not do here: PageLoad follows slot 1 even on an empty page and rejects
    // an offset below 2.
    EmptyPage(page);
    RootBlock = Owner->GetAvailPage();
    Owner->PageWrite(RootBlock, page, NTXPAGE);
    TagChanged = true;
    TagStore();
  }
  return true;
}

// Reads the root from the stored header, not from RootBlock, so a root moved by another writer is
// seen.
int32_t XBobjNTXTag::GetTagRoot() {
  uint8_t h[NTXPAGE];
  if (!Owner->PageRead(TagBlock, h, NTXPAGE)) Owner->RaiseCorrupted(this);
  return XbGetI32(h + ntxhdr::ROOT);
}

bool XBobjNTXTag::TagLoad() {
  uint8_t h[NTXPAGE];
  if (!Owner->PageRead(TagBlock, h, NTXPAGE)) Owner->RaiseCorrupted(this);
  const int32_t keyLen = XbGetI16(h + ntxhdr::KEY_LGTH);
  const int32_t entrySz = XbGetI16(h + ntxhdr::ENTRY_SZ);
  const int32_t maxKeys = XbGetI16(h + ntxhdr::MAX_KEYS);
  if (keyLen < 0 || entrySz < keyLen + 8 || maxKeys < 1 || (maxKeys + 2) * 2 + (maxKeys + 1) * entrySz > NTXPAGE)
    Owner->RaiseCorrupted(this);
  // ExternalChange compares this value with the header to see whether another user has updated the
  // index since.
  File()->UpdtCtr = XbGetI16(h + ntxhdr::INDXUPDT);
  RootBlock = XbGetI32(h + ntxhdr::ROOT);
  EntryLength = static_cast<uint16_t>(entrySz);
  KeyLength = static_cast<int16_t>(keyLen);
  KeyDecimals = XbGetI16(h + ntxhdr::KEY_DCML);
  MaxKeys = static_cast<uint16_t>(maxKeys);
  MinKeys = static_cast<uint16_t>(XbGetI16(h + ntxhdr::MIN_KEYS));
  UniqueKey = (h[ntxhdr::UNIQUENTX] & 1) != 0;
  AscendKey = (h[ntxhdr::DESCENDNTX] & 1) == 0;
  InvertCmpr = !AscendKey;
  const char* form = reinterpret_cast<const char*>(h + ntxhdr::KEY_FORM);
  KeyExpr.assign(form, strnlen(form, ntxhdr::FORM_MAX));
  PostTagExpression();
  // TagStore sets this bit, writing 7 instead of 6, only when there is a FOR expression to store.
  Conditional = (XbGetI16(h + ntxhdr::SIGBYTE) & 1) != 0;
  if (Conditional) {
    const char* f = reinterpret_cast<const char*>(h + ntxhdr::FOR_FORM);
    ForExpr.assign(f, strnlen(f, ntxhdr::FORM_MAX));
    PostTagFilter();
  }
  KeyType = EvaluatedKeyType('C');
  TagChanged = false;
  return true;
}

bool XBobjNTXTag::TagStore() {
  if (!TagChanged) return true;
  uint8_t h[NTXPAGE] = {};
  const bool withFor = Conditional && !ForExpr.empty();
  XbPutI16(h + ntxhdr::SIGBYTE, withFor ? 7 : 6);
  XbPutI16(h + ntxhdr::INDXUPDT, File()->UpdtCtr);
  XbPutI32(h + ntxhdr::ROOT, RootBlock);
  XbPutI16(h + ntxhdr::ENTRY_SZ, EntryLength);
  XbPutI16(h + ntxhdr::KEY_LGTH, KeyLength);
  XbPutI16(h + ntxhdr::KEY_DCML, KeyDecimals);
  XbPutI16(h + ntxhdr::MAX_KEYS, MaxKeys);
  XbPutI16(h + ntxhdr::MIN_KEYS, MinKeys);
  std::memcpy(h + ntxhdr::KEY_FORM, KeyExpr.data(), std::min<size_t>(KeyExpr.size(), ntxhdr::FORM_MAX));
  h[ntxhdr::UNIQUENTX] = UniqueKey ? 1 : 0;
  h[ntxhdr::DESCENDNTX] = AscendKey ? 0 : 1;
  if (withFor) std::memcpy(h + ntxhdr::FOR_FORM, ForExpr.data(), std::min<size_t>(ForExpr.size(), ntxhdr::FORM_MAX));
  Owner->PageWrite(TagBlock, h, NTXPAGE);
  TagChanged = false;
  return true;
}

// Tells whether the page is the rightmost of its level: each ancestor must lead down through its
// last entry. A root passes, having no ancestor, and an ancestor without entries is passed over.
bool XBobjNTXTag::OnBottom(const XBobjIndexKey* PIK) {
  const XBobjIndexKey* below = PIK;
  for (const XBobjIndexKey* p = PIK->Owner; p; below = p, p = p->Owner)
    if (p->Count() > 0 && p->Entry(p->Count() - 1)->Tag != below->Page) return false;
  return true;
}

bool XBobjNTXTag::PageLoad(int32_t PN, XBobjIndexKey* PIK) {
  uint8_t b[NTXPAGE];
  XBO_DiskFile* disk = Owner->DiskFile.get();
  // Whether the page at byte P lies inside the file.
  auto inFile = [&](int64_t P) { return disk && disk->XbReaches(P + NTXPAGE); };
  // Page numbers are byte offsets, so a valid one is a multiple of NTXPAGE; 0 is the header.
  if (PN < NTXPAGE || PN % NTXPAGE != 0 || !inFile(PN) || !Owner->PageRead(PN, b, NTXPAGE))
    Owner->RaiseCorrupted(this);
  PIK->IsRoot = PN == RootBlock;
  const int32_t ct = XbGetI16(b + ntxblk::ENTRY_CT);
  if (ct < 0 || ct > MaxKeys) Owner->RaiseCorrupted(this);
  // Every slot read must point at an entry inside the page.
  auto entry = [&](int32_t slot) -> const uint8_t* {
    const int32_t off = XbGetLE16(b + 2 * slot);
    if (off < 2 || off + EntryLength > NTXPAGE) Owner->RaiseCorrupted(this);
    return b + off;
  };
  const bool leaf = XbGetI32(entry(1) + ntxblk::BLOCK_AX) == 0;
  PIK->PageType = leaf ? ptLeaf : ptNode;
  auto child = [&](const uint8_t* e) {
    const int32_t c = XbGetI32(e + ntxblk::BLOCK_AX);
    if (c < NTXPAGE || c % NTXPAGE != 0 || !inFile(c)) Owner->RaiseCorrupted(this);
    return c;
  };
  for (int32_t i = 1; i <= ct; ++i) {
    const uint8_t* e = entry(i);
    std::unique_ptr<XBobjIndexKeyData> k(NewPageKey());
    const char* s = reinterpret_cast<const char*>(e + ntxblk::CHAR_FLD);
    size_t len = KeyLength;
    while (len > 0 && s[len - 1] == ' ') --len;
    if (len > 0 && s[0] == 0) len = 0;
    k->PutText(s, static_cast<int32_t>(len));
    // Xtra keeps the record number on both kinds of page, because an interior entry is a real key
    // as well as the way to a child page.
    k->Xtra = XbGetI32(e + ntxblk::RECRD_AX);
    k->Tag = leaf ? k->Xtra : child(e);
    PIK->Add(k.release());
  }
  // An interior page below the root ends with the separator it was reached
  // through, also when it holds no key of its own (a split of a page of two
  // keys leaves one): that separator is a key of the index, which the walk
  // reads at the end of the page's rightmost leaf.
  if (!leaf && !PIK->Owner) {
    std::unique_ptr<XBobjIndexKeyData> k(NewPageKey());
    k->PutText("\xFF", 1);
    k->Tag = child(entry(ct + 1));
    PIK->Add(k.release());
  } else if (PIK->Owner && !(leaf && OnBottom(PIK))) {
    // The separator through which the page was reached ends it in memory.
    const XBobjIndexKey* parent = PIK->Owner;
    if (parent->CurKey >= 0 && parent->CurKey < parent->Count()) {
      // An NTX key is stored in one place, so the separator above a leaf is missing from the leaf
      // itself. Adding a copy lets a walk along the leaves meet it in order. CurKey is the parent
      // entry the descent came through. On a leaf the copy's Tag is its record; on an interior
      // page it is the last child.
      XBobjIndexKeyData* sep = parent->Entry(parent->CurKey)->CloneLinks();
      sep->Tag = leaf ? sep->Xtra : child(entry(ct + 1));
      PIK->Add(sep);
    } else if (!leaf) {
      std::unique_ptr<XBobjIndexKeyData> k(NewPageKey());
      k->PutText("\xFF", 1);
      k->Tag = child(entry(ct + 1));
      PIK->Add(k.release());
    }
  }
  return true;
}

bool XBobjNTXTag::PageStore(XBobjIndexKey* PIK) {
  // Taken before the loop, as AddNodeKey changes the parent that OnBottom looks at.
  const bool bottom = OnBottom(PIK);
  const XBsetPageType pt = PIK->PageType;
  const int32_t n = PIK->Count();
  // With MaxKeys 50, 51 leaf entries split 26 and 25. The new page counts 25 of its 26, since the
  // last moves to the parent as separator; the other 25 stay in the page's own place.
  int32_t chunk = n > MaxKeys ? n - n / 2 : n;
  uint8_t b[NTXPAGE];
  EmptyPage(b);
  int32_t j = 0;
  auto interior = [&] { return PIK->PageType < ptLeaf; };
  auto put = [&](int32_t slot, const XBobjIndexKeyData* k) {
    if (slot > MaxKeys + 1) return;
    uint8_t* e = b + XbGetLE16(b + 2 * slot);
    if (interior()) {
      XbPutI32(e + ntxblk::BLOCK_AX, k->Tag);
      XbPutI32(e + ntxblk::RECRD_AX, k->Xtra);
    } else {
      // BLOCK_AX stays 0 from EmptyPage, which is what marks the page as a leaf on loading.
      XbPutI32(e + ntxblk::RECRD_AX, k->Tag);
    }
    std::memset(e + ntxblk::CHAR_FLD, ' ', static_cast<size_t>(KeyLength));
    const int32_t len = k->SizeOfVar < KeyLength ? k->SizeOfVar : KeyLength;
    if (len > 0) std::memcpy(e + ntxblk::CHAR_FLD, k->Memory, static_cast<size_t>(len));
  };
  for (int32_t i = 0; i < n; ++i) {
    XBobjIndexKeyData* k = PIK->Entry(i);
    put(j + 1, k);
    ++j;
    if (j == chunk && i < n - 1) {
      XbPutI16(b + ntxblk::ENTRY_CT, j - 1);
      const int32_t pa = Owner->GetAvailPage();
      std::unique_ptr<XBobjIndexKeyData> sep(k->CloneLinks());
      sep->Tag = pa;
      PIK->AddNodeKey(sep.get());
      PIK->PageType = pt == ptRoot ? ptNode : pt;
      Owner->PageWrite(pa, b, NTXPAGE);
      EmptyPage(b);
      j = 0;
      chunk = MaxKeys;
    }
  }
  // Only the rightmost leaf ends with a key of its own. On other pages the last entry in memory is
  // the copy of the parent's separator or the last child pointer, which PageLoad added, so it is
  // left out of the count.
  const bool countAll = !interior() && bottom;
  XbPutI16(b + ntxblk::ENTRY_CT, countAll ? j : (j > 0 ? j - 1 : 0));
  Owner->PageWrite(PIK->Page, b, NTXPAGE);
  return true;
}

void XBobjNTXTag::DoIndex() {
  XBO_dBaseFld* t = Table();
  XBobjSortNTX sorter(this, UniqueKey, AscendKey, nullptr);
  if (t) {
    AddTableKeys(sorter, Conditional && !ForExpr.empty());
    t->XbStatusUpdate(StatusStart, StatusIndexWr, t->NUMRECS);
  }
  const int32_t c = sorter.Count();
  // Spreads the keys evenly over the leaves: 120 keys with MaxKeys 50 give p = 3 and a KeyTot of
  // 40, and 121 keys round up to 41. The builder treats a page as full at KeyTot entries, so this
  // must be set before OutputWord.
  const int32_t p = c / MaxKeys + 1;
  sorter.KeyTot = c / p + (p * (c / p) < c ? 1 : 0);
  sorter.OutputWord();
  if (t) t->XbStatusUpdate(StatusStop, 0, 0);
  if (c > 0) {
    sorter.Finish();
  } else {
    uint8_t page[NTXPAGE];
    EmptyPage(page);
    RootBlock = Owner->GetAvailPage();
    Owner->PageWrite(RootBlock, page, NTXPAGE);
  }
  TagChanged = true;
  TagStore();
}

// ---------------------------------------------------------------- builder

XBobjSortNTX::XBobjSortNTX(XBobjNTXTag* ATag, bool Uniq, bool Ascnd, const uint8_t* WorkDir)
    : TxbSort(ATag->KeyLength + 1 > MaxSortSize ? MaxSortSize : ATag->KeyLength + 1, Uniq, Ascnd, WorkDir),
      tag_(ATag) {
  KeyTot = ATag->Table() ? ATag->Table()->NUMRECS : 0;
}

uint8_t* XBobjSortNTX::Slot(Level& L, int32_t I) const { return L.buf.data() + XbGetLE16(L.buf.data() + 2 * I); }

void XBobjSortNTX::OutputWord() {
  TxbVariant key(0);
  int32_t rec = 0;
  XBO_dBaseFld* t = tag_->Table();
  // One key is read ahead, so that the leaf level knows the build's last key.
  bool more = GetNextKey(&key, rec);
  while (more) {
    ++KeyCnt;
    if (t) t->XbStatusUpdate(StatusIndexWr, KeyCnt, 0);
    std::string s = key.GetString();
    s.resize(static_cast<size_t>(tag_->KeyLength), ' ');
    // Saved, because the read ahead overwrites rec.
    const int32_t r = rec;
    more = GetNextKey(&key, rec);
    lastKey_ = !more;
    AddToNode(0, r, 0, s);
  }
  lastKey_ = false;
}

// Adds an entry to the open page of level Lvl; Link is the child page below it, 0 on leaves. A key
// that meets a full leaf normally does not enter it but goes up as the separator, with the written
// leaf as its child. So with a KeyTot of 40, keys 1 to 40 fill the first leaf and key 41 goes to
// level 1.
void XBobjSortNTX::AddToNode(int32_t Lvl, int32_t Tag, int32_t Link, const std::string& Value) {
  if (Lvl >= static_cast<int32_t>(levels_.size()) - 1) tag_->Owner->RaiseCorrupted(tag_);
  auto& lv = levels_[static_cast<size_t>(Lvl)];
  if (!lv) {
    lv = std::make_unique<Level>();
    lv->buf.assign(NTXPAGE, 0);
    tag_->EmptyPage(lv->buf.data());
  }
  const int32_t kl = tag_->KeyLength;
  bool full = lv->count >= KeyTot || lv->count >= tag_->MaxKeys;
  // While the build closes, an interior page takes the key of the page
  // closed below it rather than split off a page of that key alone (which
  // would be written holding only a pointer); it has room for it, having
  // MaxKeys + 1 entries at most (the last is the page's last pointer).
  if (full && Lvl > 0 && closing_) full = lv->count > tag_->MaxKeys;
  if (full && Lvl == 0 && lastKey_) {
    // The last key of the build arrives at a full leaf. Sent up as a
    // separator, it would leave the rightmost leaf without a key, and that
    // page would be written empty. A leaf with room takes it; a leaf at
    // MaxKeys (at least 2) gives up its own last key as the separator and
    // the last key starts the new leaf.
    if (lv->count < tag_->MaxKeys) {
      full = false;
    } else {
      uint8_t* e = Slot(*lv, lv->count);
      const int32_t rec = XbGetI32(e + ntxblk::RECRD_AX);
      const std::string up(reinterpret_cast<char*>(e + ntxblk::CHAR_FLD), static_cast<size_t>(kl));
      const int32_t pa = tag_->Owner->GetAvailPage();
      XbPutI16(lv->buf.data() + ntxblk::ENTRY_CT, lv->count - 1);
      tag_->Owner->PageWrite(pa, lv->buf.data(), NTXPAGE);
      tag_->EmptyPage(lv->buf.data());
      lv->count = 0;
      AddToNode(Lvl + 1, rec, pa, up);
      full = false;
    }
  }
  if (full) {
    const int32_t pa = tag_->Owner->GetAvailPage();
    if (Lvl > 0) {
      // A full interior page gives up its own last key. The entry stays as the page's last child
      // pointer, outside the count and with its record number cleared, while key and record go up.
      uint8_t* e = Slot(*lv, lv->count);
      const int32_t rec = XbGetI32(e + ntxblk::RECRD_AX);
      const std::string up(reinterpret_cast<char*>(e + ntxblk::CHAR_FLD), static_cast<size_t>(kl));
      XbPutI32(e + ntxblk::RECRD_AX, 0);
      XbPutI16(lv->buf.data() + ntxblk::ENTRY_CT, lv->count - 1);
      tag_->Owner->PageWrite(pa, lv->buf.data(), NTXPAGE);
      tag_->EmptyPage(lv->buf.data());
      lv->count = 0;
      AddToNode(Lvl + 1, rec, pa, up);
    } else {
      XbPutI16(lv->buf.data() + ntxblk::ENTRY_CT, lv->count);
      tag_->Owner->PageWrite(pa, lv->buf.data(), NTXPAGE);
      tag_->EmptyPage(lv->buf.data());
      lv->count = 0;
      AddToNode(Lvl + 1, Tag, pa, Value);
      return;
    }
  }
  uint8_t* e = Slot(*lv, lv->count + 1);
  XbPutI32(e + ntxblk::RECRD_AX, Tag);
  XbPutI32(e + ntxblk::BLOCK_AX, Link);
  std::memset(e + ntxblk::CHAR_FLD, ' ', static_cast<size_t>(kl));
  std::memcpy(e + ntxblk::CHAR_FLD, Value.data(), std::min<size_t>(Value.size(), static_cast<size_t>(kl)));
  ++lv->count;
  XbPutI16(lv->buf.data() + ntxblk::ENTRY_CT, lv->count);
}

// Writes the open pages from the leaves up; the level with none above it gives the root. With 120
// keys at 40 per leaf, the last leaf holds keys 83 to 120 and level 1 holds keys 41 and 82. The
// third entry, added from here, is just the pointer to that last leaf, so the pages count 40 + 40
// + 38 + 2 keys.
void XBobjSortNTX::Finish() {
  closing_ = true;
  const int32_t kl = tag_->KeyLength;
  for (size_t l = 0; l + 1 < levels_.size(); ++l) {
    if (!levels_[l]) continue;
    Level& lv = *levels_[l];
    const int32_t pa = tag_->Owner->GetAvailPage();
    const bool top = !levels_[l + 1];
    if (top) tag_->RootBlock = pa;
    int32_t rec = 0;
    std::string up(static_cast<size_t>(kl), ' ');
    if (lv.count > 0) {
      uint8_t* e = Slot(lv, lv.count);
      // The key sent up from the last leaf is only carried along: the leaf still counts it, and
      // each interior level leaves its last entry out of the count, so it is not counted as a key
      // twice.
      rec = XbGetI32(e + ntxblk::RECRD_AX);
      up.assign(reinterpret_cast<char*>(e + ntxblk::CHAR_FLD), static_cast<size_t>(kl));
      if (l > 0) XbPutI32(e + ntxblk::RECRD_AX, 0);
    }
    XbPutI16(lv.buf.data() + ntxblk::ENTRY_CT, l > 0 ? (lv.count > 0 ? lv.count - 1 : 0) : lv.count);
    tag_->Owner->PageWrite(pa, lv.buf.data(), NTXPAGE);
    if (!top) AddToNode(static_cast<int32_t>(l) + 1, rec, pa, up);
    levels_[l].reset();
  }
}

// ---------------------------------------------------------------- file

XBobjNTXFile::XBobjNTXFile(XBO_dBaseFld* PDB, const std::string& FN, bool ReadWrite, bool Shared, bool Create,
                           bool Overwrite)
    : XBobjIndexFile(PDB) {
  DiskFile = IndexFileOpen(PDB, FN, ".ntx", ReadWrite, Shared, Create, Overwrite);
  if (!DiskFile) return;
  if (Create) {
    NextAvail = 0;
    UpdtCtr = 1;
  } else {
    // The tag keeps the whole file name without folder and extension.
    TagList.Add(new XBobjNTXTag(this, EXTRACTFILENAMEONLY(IndexName), 0));
    ResetAvailPage();
  }
  CreateOK = true;
}

XBobjNTXFile::~XBobjNTXFile() { TagList.FreeAll(); }

bool XBobjNTXFile::AddTag(const std::string& ITN, const std::string& KeyExp, const std::string& ForExp, bool Ascnd,
                          bool Uniq) {
  if (static_cast<int32_t>(KeyExp.size()) > ntxhdr::FORM_MAX || static_cast<int32_t>(ForExp.size()) > ntxhdr::FORM_MAX)
    XbRaiseText("Expression too long for index file %s", {IndexName});
  // The new tag's header must land on page 0, where opening looks for it.
  NextAvail = 0;
  return AddAndBuildTag(new XBobjNTXTag(this, ITN, -1), ITN, KeyExp, ForExp, Ascnd, Uniq);
}

int32_t XBobjNTXFile::GetAvailPage() {
  if (NextAvail == -1) ResetAvailPage();
  // NextAvail is a byte offset, and the end of the new page must fit 32 signed bits.
  if (static_cast<int64_t>(NextAvail) + NTXPAGE > 0x7FFFFFFFLL) XbRaiseText("Index file %s is full", {IndexName});
  const int32_t r = NextAvail;
  NextAvail += NTXPAGE;
  return r;
}

int32_t XBobjNTXFile::ResetAvailPage() {
  const int64_t size = DiskFile ? DiskFile->XbFileSize() : 0;
  // A file whose size is no whole number of pages grows from the next page.
  NextAvail = static_cast<int32_t>((size + NTXPAGE - 1) / NTXPAGE * NTXPAGE);
  return NextAvail;
}

bool XBobjNTXFile::TagUpdate(int32_t AKey, bool IsAppend) {
  XBobjIndexTag* tag = TagByNumber(0);
  if (!tag) return false;
  // After 32767 the 16-bit counter goes back to 1 rather than overflow.
  UpdtCtr = UpdtCtr == 32767 ? 1 : static_cast<int16_t>(UpdtCtr + 1);
  tag->TagChanged = true;
  // The raised counter goes to the file before the keys change, so that other users of a shared
  // index can tell by ExternalChange.
  tag->TagStore();
  return XBobjIndexFile::TagUpdate(AKey, IsAppend);
}

// An index that is not shared has no other writer to look for. A header that cannot be read counts
// as no change.
bool XBobjNTXFile::ExternalChange() {
  if (!DiskFile || !DiskFile->DFFILESHRD) return false;
  uint8_t h[NTXPAGE];
  if (!PageRead(0, h, NTXPAGE)) return false;
  return XbGetI16(h + ntxhdr::INDXUPDT) != UpdtCtr;
}

void XBobjNTXFile::Zap() {
  auto* tag = static_cast<XBobjNTXTag*>(TagByNumber(0));
  if (!tag || !DiskFile) return;
  tag->TagClose();
  DiskFile->XbTruncate(2 * NTXPAGE);
  tag->TagChanged = true;
  tag->RootBlock = NTXPAGE;
  NextAvail = NTXPAGE;
  UpdtCtr = 1;
  tag->TagStore();
  uint8_t page[NTXPAGE];
  tag->EmptyPage(page);
  PageWrite(NTXPAGE, page, NTXPAGE);
}

void XBobjNTXFile::Reindex() {
  auto* tag = static_cast<XBobjNTXTag*>(TagByNumber(0));
  if (!tag) return;
  Zap();
  // Copies, because IndexTagNew takes references and sets up the tag anew while it still reads
  // them.
  const std::string name = tag->TagName, key = tag->KeyExpr, forExpr = tag->ForExpr;
  tag->IndexTagNew(name, key, forExpr, tag->AscendKey, tag->UniqueKey);
}

}  // namespace vantrel
