// NDX index files.
#include "xbase/ndx.h"

#include <cstring>

#include "xbase/dbf_fields.h"
#include "xbase/xb_errors.h"
#include "xbase/xb_tools.h"

namespace vantrel {

namespace {

// Key given in memory to the last entry of an interior block, which has none on disk. It lies near
// the top of the double range and so sorts after ordinary numbers: the last child covers whatever
// lies above the other separators. Text keys use \xFF instead.
constexpr double kSentinelNumber = 1.7E308;

}  // namespace

// ---------------------------------------------------------------- tag

XBobjNDXTag::XBobjNDXTag(XBobjNDXFile* PIF, const std::string& ITN, int32_t TagHdr) : XBobjIndexTag(PIF) {
  TagSig = "ndx";
  DefaultLen = 1;
  TagName = ITN;
  PlaceHeader(TagHdr);
}

XBobjNDXTag::~XBobjNDXTag() {
  CloseQuietly();
}

XBobjNDXFile* XBobjNDXTag::File() const { return static_cast<XBobjNDXFile*>(Owner); }

void XBobjNDXTag::AdjustValue(TxbVariant* AKey, bool DoTrim) {
  switch (KeyType) {
    case 'D':
      AdjustDateKey(AKey);
      break;
    case 'N':
      AKey->PutFloat(AKey->GetFloat());
      break;
    default:
      AdjustTextKey(AKey, DoTrim);
      break;
  }
}

bool XBobjNDXTag::IndexTagNew(const std::string& ITN, const std::string& KeyExp, const std::string& ForExp,
                              bool Ascnd, bool Uniq) {
  XBobjIndexTag::IndexTagNew(ITN, KeyExp, ForExp, Ascnd, Uniq);
  if (!KeyFormFromValue(12, 8)) return false;
  if (KeyLength > 255) return false;  // no entry of a block could hold it
  // Two 4-byte numbers precede the key, and the sum is rounded up to a multiple of 4: a key of 10
  // bytes gives (10 + 8 + 3) / 4 * 4 = 20.
  EntryLength = static_cast<uint16_t>((KeyLength + 8 + 3) / 4 * 4);
  // Using 504 of the 508 bytes after the count leaves 4 for the one child pointer an interior
  // block has beyond its keys. Entries of 20 bytes give 25 keys; entries of 12 give 42, which end
  // at byte 508, and the extra pointer fills bytes 508 to 511.
  MaxKeys = static_cast<uint16_t>(504 / EntryLength);
  uint8_t zero[NDXBLOCK] = {};
  // Zeros hold the header's place for now, since the root's block number is known only after the
  // build; TagStore then writes the real header.
  Owner->PageWrite(TagBlock, zero, NDXBLOCK);
  XBO_dBaseFld* t = Table();
  if (t && t->NUMRECS > 0) {
    DoIndex();
  } else {
    // A block of zeros is a valid empty root: its count is 0, and a first child pointer of 0 makes
    // PageLoad take it for a leaf.
    RootBlock = Owner->GetAvailPage();
    Owner->PageWrite(RootBlock, zero, NDXBLOCK);
    TagChanged = true;
    TagStore();
  }
  return true;
}

// Adds a key built here, so that clearing Xtra leaves the caller's key alone. An NDX leaf entry
// stores just the record number, kept in Tag, and PageLoad sets no Xtra either.
bool XBobjNDXTag::KeyAdd(const XBobjIndexKeyData* Key) {
  XBobjIndexKeyData k(0);
  k.AssignLinks(Key);
  k.Xtra = 0;
  return XBobjIndexTag::KeyAdd(&k);
}

int32_t XBobjNDXTag::GetTagRoot() {
  uint8_t h[NDXBLOCK];
  if (!Owner->PageRead(TagBlock, h, NDXBLOCK)) Owner->RaiseCorrupted(this);
  return XbGetI32(h + ndxhdr::ROOT);
}

bool XBobjNDXTag::TagLoad() {
  uint8_t h[NDXBLOCK];
  if (!Owner->PageRead(TagBlock, h, NDXBLOCK)) Owner->RaiseCorrupted(this);
  const int32_t keyLen = XbGetI16(h + ndxhdr::KEY_LGTH);
  const int32_t maxKeys = XbGetI16(h + ndxhdr::MAX_KEYS);
  const int32_t entrySz = XbGetI16(h + ndxhdr::ENTRY_SZ);
  // Sizes that do not fit a block are damage.
  if (keyLen < 0 || entrySz < keyLen + 8 || maxKeys < 1 || ndxblk::DATA_ARY + maxKeys * entrySz > NDXBLOCK)
    Owner->RaiseCorrupted(this);
  RootBlock = XbGetI32(h + ndxhdr::ROOT);
  KeyLength = static_cast<int16_t>(keyLen);
  MaxKeys = static_cast<uint16_t>(maxKeys);
  EntryLength = static_cast<uint16_t>(entrySz);
  UniqueKey = (h[ndxhdr::UNIQUENDX] & 1) != 0;
  const char* form = reinterpret_cast<const char*>(h + ndxhdr::KEY_FORM);
  // The limit of 488 bytes runs exactly to the end of the block, so a form without a closing zero
  // cannot lead the read past it.
  KeyExpr.assign(form, strnlen(form, ndxhdr::KEY_FORM_MAX + 1));
  PostTagExpression();
  // The flag is 1 for dates as well as numbers (see TagStore) and so cannot name the type by
  // itself; the expression has to tell 'D' from 'N'.
  KeyType = EvaluatedKeyType(h[ndxhdr::DATA_TYP] ? 'N' : 'C');
  TagChanged = false;
  return true;
}

bool XBobjNDXTag::TagStore() {
  if (!TagChanged) return true;
  uint8_t h[NDXBLOCK] = {};
  // A negative NextAvail means the next free block is not known, so it is taken from the file
  // size.
  const int32_t next = Owner->NextAvail >= 0 ? Owner->NextAvail : Owner->ResetAvailPage();
  XbPutI32(h + ndxhdr::ROOT, RootBlock);
  XbPutI32(h + ndxhdr::NEXT_BLK, next);
  const bool numeric = KeyType == 'D' || KeyType == 'F' || KeyType == 'N';
  XbPutI16(h + ndxhdr::KEY_LGTH, numeric ? 8 : KeyLength);
  XbPutI16(h + ndxhdr::MAX_KEYS, MaxKeys);
  XbPutI16(h + ndxhdr::DATA_TYP, numeric ? 1 : 0);
  XbPutI16(h + ndxhdr::ENTRY_SZ, EntryLength);
  h[ndxhdr::UNIQUENDX] = UniqueKey ? 1 : 0;
  std::memcpy(h + ndxhdr::KEY_FORM, KeyExpr.data(),
              KeyExpr.size() < ndxhdr::KEY_FORM_MAX ? KeyExpr.size() : ndxhdr::KEY_FORM_MAX);
  Owner->PageWrite(TagBlock, h, NDXBLOCK);
  TagChanged = false;
  return true;
}

bool XBobjNDXTag::PageLoad(int32_t PN, XBobjIndexKey* PIK) {
  std::vector<uint8_t>& b = loadBuf_;
  // The spare entry lets the loop look one entry past MaxKeys without leaving the buffer. If that
  // entry starts at byte 512, its child pointer reads as 0 and the file is reported as corrupted.
  b.assign(static_cast<size_t>(EntryLength) + NDXBLOCK, 0);
  XBO_DiskFile* disk = Owner->DiskFile.get();
  // Whether block N lies inside the file.
  auto inFile = [&](int64_t N) { return disk && disk->XbReaches((N + 1) * NDXBLOCK); };
  // The header is no node block, and a block must lie inside the file.
  if (PN <= 0 || PN == TagBlock || !inFile(PN) || !Owner->PageRead(PN, b.data(), NDXBLOCK))
    Owner->RaiseCorrupted(this);
  PIK->IsRoot = PN == RootBlock;
  // PageStore writes -1 for an interior block left without entries; its zeroed data then loads as
  // an empty leaf.
  const int32_t ct = XbGetI16(b.data() + ndxblk::ENTRY_CT);
  if (ct < -1 || ct > MaxKeys) Owner->RaiseCorrupted(this);
  const uint8_t* first = b.data() + ndxblk::DATA_ARY;
  const bool leaf = XbGetI32(first + ndxblk::BLOCK_AX) == 0;
  PIK->PageType = leaf ? ptLeaf : ptNode;
  // An interior block counts its keys, not its children: a count of 3 means four entries, the
  // fourth with a child pointer but no key.
  const int32_t n = leaf ? (ct < 0 ? 0 : ct) : ct + 1;
  const int32_t keyBytes = KeyType == 'C' ? KeyLength : 8;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* e = first + static_cast<size_t>(i) * EntryLength;
    std::unique_ptr<XBobjIndexKeyData> k(NewPageKey());
    if (leaf) {
      k->Tag = XbGetI32(e + ndxblk::RECRD_AX);
    } else {
      k->Tag = XbGetI32(e + ndxblk::BLOCK_AX);
      if (k->Tag <= 0 || k->Tag == TagBlock || !inFile(k->Tag)) Owner->RaiseCorrupted(this);
    }
    if (!leaf && i == n - 1) {
      if (KeyType == 'C')
        k->PutText("\xFF", 1);
      else
        k->PutFloat(kSentinelNumber);
    } else if (KeyType == 'C') {
      // Blanks that pad the field are not part of the key in memory; WriteKeyField puts them back.
      const char* s = reinterpret_cast<const char*>(e + ndxblk::CHAR_FLD);
      size_t len = strnlen(s, static_cast<size_t>(keyBytes));
      while (len > 0 && s[len - 1] == ' ') --len;
      k->PutText(s, static_cast<int32_t>(len));
    } else {
      k->PutBinary(e + ndxblk::CHAR_FLD, 8);
    }
    PIK->Add(k.release());
  }
  return true;
}

void XBobjNDXTag::WriteKeyField(uint8_t* Entry, const XBobjIndexKeyData* Key) const {
  uint8_t* f = Entry + ndxblk::CHAR_FLD;
  const int32_t room = EntryLength - ndxblk::CHAR_FLD;
  if (KeyType == 'C') {
    const int32_t n = KeyLength < room ? KeyLength : room;
    std::memset(f, ' ', static_cast<size_t>(n));
    const int32_t len = Key->SizeOfVar < n ? Key->SizeOfVar : n;
    if (len > 0) std::memcpy(f, Key->Memory, static_cast<size_t>(len));
  } else {
    const int32_t len = Key->SizeOfVar < 8 ? Key->SizeOfVar : 8;
    if (len > 0) std::memcpy(f, Key->Memory, static_cast<size_t>(len));
  }
}

bool XBobjNDXTag::PageStore(XBobjIndexKey* PIK) {
  const XBsetPageType pt = PIK->PageType;
  const int32_t n = PIK->Count();
  // With MaxKeys 25, 26 entries split 13 and 13. The lower part goes to a new block and the upper
  // part stays in PIK->Page, so the parent's entry for this page, which stands for its highest
  // key, remains right.
  int32_t chunk = n > MaxKeys ? n - n / 2 : n;
  std::vector<uint8_t> b(NDXBLOCK, 0);
  int32_t j = 0;
  auto interior = [&] { return PIK->PageType < ptLeaf; };
  for (int32_t i = 0; i < n; ++i) {
    XBobjIndexKeyData* k = PIK->Entry(i);
    const size_t off = ndxblk::DATA_ARY + static_cast<size_t>(j) * EntryLength;
    if (off + 8 <= NDXBLOCK) {
      uint8_t* e = b.data() + off;
      XbPutI32(e + (interior() ? ndxblk::BLOCK_AX : ndxblk::RECRD_AX), k->Tag);
      if (off + EntryLength <= NDXBLOCK) WriteKeyField(e, k);
    }
    ++j;
    if (j == chunk && i < n - 1) {
      XbPutI16(b.data() + ndxblk::ENTRY_CT, j - (interior() ? 1 : 0));
      const int32_t blk = Owner->GetAvailPage();
      // The new block's last key becomes its separator in the parent, with Tag naming the block.
      std::unique_ptr<XBobjIndexKeyData> sep(k->CloneLinks());
      sep->Tag = blk;
      PIK->AddNodeKey(sep.get());
      PIK->PageType = pt == ptRoot ? ptNode : pt;
      Owner->PageWrite(blk, b.data(), NDXBLOCK);
      std::fill(b.begin(), b.end(), 0);
      j = 0;
      chunk = MaxKeys;
    }
  }
  XbPutI16(b.data() + ndxblk::ENTRY_CT, j - (interior() ? 1 : 0));
  Owner->PageWrite(PIK->Page, b.data(), NDXBLOCK);
  return true;
}

void XBobjNDXTag::DoIndex(bool AfterZap) {
  XBO_dBaseFld* t = Table();
  // The direction passed here has no effect: the builder sorts ascending, and the header has no
  // field for another order.
  XBobjSortNdx sorter(this, UniqueKey, AscendKey, nullptr);
  if (t) {
    AddTableKeys(sorter, false);
    t->XbStatusUpdate(StatusStart, StatusIndexWr, sorter.KeyTot);
  }
  const bool any = sorter.Count() > 0;
  sorter.OutputWord();
  if (t) t->XbStatusUpdate(StatusStop, 0, 0);
  sorter.Finish();
  if (!any) {
    // Zap already wrote the empty root as block 1, so the next free one is 2; Reindex had set
    // NextAvail back to 1.
    if (AfterZap) {
      Owner->NextAvail = 2;
    } else {
      uint8_t zero[NDXBLOCK] = {};
      RootBlock = Owner->GetAvailPage();
      Owner->PageWrite(RootBlock, zero, NDXBLOCK);
    }
  }
  TagChanged = true;
  TagStore();
}

// ---------------------------------------------------------------- builder

XBobjSortNdx::XBobjSortNdx(XBobjNDXTag* ATag, bool Uniq, bool, const uint8_t* WorkDir)
    : TxbSort(ATag->KeyLength + 1, Uniq, true, WorkDir), tag_(ATag) {
  KeyTot = ATag->Table() ? ATag->Table()->NUMRECS : 0;
}

void XBobjSortNdx::OutputWord() {
  TxbVariant key(0);
  int32_t rec = 0;
  uint8_t work[257];
  XBO_dBaseFld* t = tag_->Table();
  while (GetNextKey(&key, rec)) {
    ++KeyCnt;
    if (t) t->XbStatusUpdate(StatusIndexWr, KeyCnt, 0);
    std::memset(work, 0, sizeof work);
    const int32_t kl = tag_->KeyLength;
    if (tag_->KeyType == 'C') {
      std::memset(work, ' ', static_cast<size_t>(kl));
      const int32_t len = key.SizeOfVar < kl ? key.SizeOfVar : kl;
      if (len > 0) std::memcpy(work, key.Memory, static_cast<size_t>(len));
    } else {
      const double d = key.GetFloat();
      std::memcpy(work, &d, 8);
    }
    work[kl] = 0;
    AddToNode(0, rec, work);
  }
}

// Puts one entry in the open block of level Lvl. A full block is written first, and its last key
// goes up one level with its block number, which may fill and write a block there in turn. The
// open block is emptied before that call, and the deeper calls touch higher levels only.
void XBobjSortNdx::AddToNode(int32_t Lvl, int32_t Tag, const uint8_t* Value) {
  // The top slot of levels_ stays unused because Finish looks one level ahead.
  if (Lvl >= static_cast<int32_t>(levels_.size()) - 1) tag_->Owner->RaiseCorrupted(tag_);
  auto& lv = levels_[static_cast<size_t>(Lvl)];
  if (!lv) {
    lv = std::make_unique<Level>();
    lv->buf.assign(NDXBLOCK, 0);
  }
  const int32_t el = tag_->EntryLength;
  const int32_t keyRoom = el - ndxblk::CHAR_FLD;
  if (lv->count >= tag_->MaxKeys) {
    XbPutI16(lv->buf.data() + ndxblk::ENTRY_CT, lv->count - (Lvl > 0 ? 1 : 0));
    const int32_t blk = tag_->Owner->GetAvailPage();
    tag_->Owner->PageWrite(blk, lv->buf.data(), NDXBLOCK);
    uint8_t up[257] = {};
    std::memcpy(up, lv->buf.data() + ndxblk::DATA_ARY + (lv->count - 1) * el + ndxblk::CHAR_FLD,
                static_cast<size_t>(keyRoom));
    std::fill(lv->buf.begin(), lv->buf.end(), 0);
    lv->count = 0;
    AddToNode(Lvl + 1, blk, up);
  }
  uint8_t* e = lv->buf.data() + ndxblk::DATA_ARY + lv->count * el;
  XbPutI32(e + (Lvl == 0 ? ndxblk::RECRD_AX : ndxblk::BLOCK_AX), Tag);
  const int32_t n = tag_->KeyLength < keyRoom ? tag_->KeyLength : keyRoom;
  std::memcpy(e + ndxblk::CHAR_FLD, Value, static_cast<size_t>(n));
  ++lv->count;
}

// Closes the levels from the leaves up, passing each block's last key to the level above; a level
// with none above it becomes the root. At 25 keys a block, 60 keys leave 10 in the open leaf and
// two entries on level 1; the third arrives from here, and the root is written with 3 entries and
// a count of 2.
void XBobjSortNdx::Finish() {
  const int32_t el = tag_->EntryLength;
  for (size_t l = 0; l + 1 < levels_.size(); ++l) {
    if (!levels_[l]) continue;
    Level& lv = *levels_[l];
    const int32_t blk = tag_->Owner->GetAvailPage();
    const bool top = !levels_[l + 1];
    if (top) tag_->RootBlock = blk;
    XbPutI16(lv.buf.data() + ndxblk::ENTRY_CT, lv.count - (l > 0 ? 1 : 0));
    tag_->Owner->PageWrite(blk, lv.buf.data(), NDXBLOCK);
    if (!top) {
      uint8_t up[257] = {};
      std::memcpy(up, lv.buf.data() + ndxblk::DATA_ARY + (lv.count - 1) * el + ndxblk::CHAR_FLD,
                  static_cast<size_t>(el - ndxblk::CHAR_FLD));
      AddToNode(static_cast<int32_t>(l) + 1, blk, up);
    }
    levels_[l].reset();
  }
}

// ---------------------------------------------------------------- file

XBobjNDXFile::XBobjNDXFile(XBO_dBaseFld* PDB, const std::string& FN, bool ReadWrite, bool Shared, bool Create,
                           bool Overwrite)
    : XBobjIndexFile(PDB) {
  DiskFile = IndexFileOpen(PDB, FN, ".ndx", ReadWrite, Shared, Create, Overwrite);
  if (!DiskFile) return;
  if (Create) {
    NextAvail = 0;
  } else {
    // The tag keeps the whole file name without folder and extension.
    auto* tag = new XBobjNDXTag(this, EXTRACTFILENAMEONLY(IndexName), 0);
    TagList.Add(tag);
    ResetAvailPage();
  }
  CreateOK = true;
}

// Tags that still have a header to store write it through PageWrite, which must be this class's
// version: the base version takes byte offsets, not block numbers.
XBobjNDXFile::~XBobjNDXFile() { TagList.FreeAll(); }

bool XBobjNDXFile::AddTag(const std::string& ITN, const std::string& KeyExp, const std::string& ForExp, bool Ascnd,
                          bool Uniq) {
  if (static_cast<int32_t>(KeyExp.size()) > ndxhdr::KEY_FORM_MAX)
    XbRaiseText("Expression too long for index file %s", {IndexName});
  NextAvail = 0;
  return AddAndBuildTag(new XBobjNDXTag(this, ITN, -1), ITN, KeyExp, ForExp, Ascnd, Uniq);
}

int32_t XBobjNDXFile::GetAvailPage() {
  if (NextAvail == -1) ResetAvailPage();
  if (NextAvail >= NDXMAXBLOCKS) XbRaiseText("Index file %s is full", {IndexName});
  // The header's next free block must follow the file's growth, or another
  // writer that allocates from it would overwrite our new blocks.
  for (int32_t i = 0; i < TagCount(); ++i) TagByNumber(i)->TagChanged = true;
  return NextAvail++;
}

int32_t XBobjNDXFile::ResetAvailPage() {
  NextAvail = DiskFile ? static_cast<int32_t>(DiskFile->XbFileSize() / NDXBLOCK) : 0;
  return NextAvail;
}

bool XBobjNDXFile::PageRead(int64_t Blok, void* Page, int32_t Size) {
  return XBobjIndexFile::PageRead(Blok * NDXBLOCK, Page, Size);
}

bool XBobjNDXFile::PageWrite(int64_t Blok, const void* Page, int32_t Size) {
  return XBobjIndexFile::PageWrite(Blok * NDXBLOCK, Page, Size);
}

void XBobjNDXFile::Zap() {
  XBobjIndexTag* tag = TagByNumber(0);
  if (!tag || !DiskFile) return;
  XbIndexFileLock lock(DiskFile.get());
  tag->TagClose();
  DiskFile->XbTruncate(2 * NDXBLOCK);
  tag->TagChanged = true;
  tag->RootBlock = 1;
  NextAvail = 2;
  tag->TagStore();
  uint8_t zero[NDXBLOCK] = {};
  PageWrite(1, zero, NDXBLOCK);
}

void XBobjNDXFile::Reindex() {
  auto* tag = static_cast<XBobjNDXTag*>(TagByNumber(0));
  if (!tag) return;
  Zap();
  // The build starts over the empty root in block 1, leaving no unused block behind.
  NextAvail = 1;
  tag->DoIndex(true);
}

}  // namespace vantrel
