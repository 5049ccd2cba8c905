// MDX index files.
#include "xbase/mdx.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "xbase/dbf_date.h"
#include "xbase/dbf_fields.h"
#include "xbase/xb_errors.h"
#include "xbase/xb_tools.h"

namespace vantrel {

namespace {

constexpr double kHighNumber = 1.7E308;
constexpr double kLowNumber = 1.7E-308;
constexpr int kMaxDigits = 16;
constexpr int kMaxDecimals = 15;
constexpr int kMaxExponent = 15;
constexpr int kExponentBias = 52;
constexpr int kMaxDigitBytes = 10;
// Largest page a header may declare (32 blocks).
constexpr int32_t kMaxChunks = 32;

std::string FilePart(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Year mod 100, month, day of today.
void PutToday(uint8_t* p) {
  uint16_t m = 0, d = 0, y = 0;
  DBFDATE.Jul2MDY(DBFDATE.Date(), m, d, y);
  p[0] = static_cast<uint8_t>(y % 100);
  p[1] = static_cast<uint8_t>(m);
  p[2] = static_cast<uint8_t>(d);
}

// The decimal digits of A (> 0, finite) and its exponent e with
// A = 0.d1d2... x 10^e.  The digits are exact when Exact, else the 31
// correctly rounded ones.
void DecimalDigits(double A, bool Exact, std::string& Digits, int& E) {
  char small[64];
  std::vector<char> large(Exact ? 1100 : 0);
  char* first = Exact ? large.data() : small;
  char* last = first + (Exact ? large.size() : sizeof small);
  const auto r = std::to_chars(first, last, A, std::chars_format::scientific, Exact ? 1074 : 30);
  const char* ep = std::find(static_cast<const char*>(first), static_cast<const char*>(r.ptr), 'e');
  Digits.assign(1, first[0]);
  Digits.append(first + 2, static_cast<size_t>(ep - (first + 2)));
  int x = 0;
  std::from_chars(ep + (ep[1] == '+' ? 2 : 1), r.ptr, x);
  E = x + 1;
}

// Powers of ten that long double holds exactly.
long double Pow10(int k) {
  static const auto table = [] {
    std::array<long double, 28> t{};
    t[0] = 1.0L;
    for (size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1] * 10.0L;
    return t;
  }();
  return table[static_cast<size_t>(k)];
}

}  // namespace

// ---------------------------------------------------------------- decimals

bool FLT2BCD(double Value, XBFLTBCD& Out) {
  Out = XBFLTBCD{};
  const bool neg = Value < 0;
  const double a = std::fabs(Value);
  std::string r;  // the kept digits
  int e = 0;
  if (std::isnan(a) || a == 0) {
    e = 0;
  } else if (std::isinf(a)) {
    r = "1";
    e = kMaxExponent + 1;
  } else {
    std::string d;
    DecimalDigits(a, false, d, e);
    const int keep = std::min(kMaxDigits, e + kMaxDecimals);
    // A 5 followed by zeros in the rounded digits may hide a value just
    // below the half: only the exact expansion tells.
    if (keep >= 0 && keep < static_cast<int>(d.size()) && d[static_cast<size_t>(keep)] == '5' &&
        d.find_first_not_of('0', static_cast<size_t>(keep) + 1) == std::string::npos)
      DecimalDigits(a, true, d, e);
    if (keep >= 0) {
      r = d.substr(0, static_cast<size_t>(keep));
      if (keep < static_cast<int>(d.size()) && d[static_cast<size_t>(keep)] >= '5') {
        int i = keep - 1;
        while (i >= 0 && r[static_cast<size_t>(i)] == '9') r[static_cast<size_t>(i--)] = '0';
        if (i < 0) {
          r.insert(r.begin(), '1');
          ++e;
        } else {
          ++r[static_cast<size_t>(i)];
        }
      }
      while (!r.empty() && r.back() == '0') r.pop_back();
    }
  }
  if (e > kMaxExponent) {
    e = kMaxExponent;
    if (r.size() < 15) r.resize(15, '9');
    std::fill(r.begin(), r.begin() + 15, '9');
  }
  Out.b[0] = static_cast<uint8_t>(e + kExponentBias);
  int places = 0;
  const int n = std::min(static_cast<int>(r.size()), kMaxDigits);
  for (int i = 0; i < n; i += 2) {
    const int hi = r[static_cast<size_t>(i)] - '0';
    const int lo = i + 1 < n ? r[static_cast<size_t>(i) + 1] - '0' : 0;
    Out.b[2 + i / 2] = static_cast<uint8_t>((hi << 4) | lo);
    places += 2;
  }
  while (places > 0 && Out.b[2 + places / 2 - 1] == 0) places -= 2;
  Out.b[1] = static_cast<uint8_t>(places * 4 + 1 + (neg ? 128 : 0));
  return true;
}

double BCD2FLT(const XBFLTBCD& In) {
  const int n = std::min(BCDDigitBytes(In), kMaxDigitBytes);
  long double v = 0;
  for (int i = 0; i < n; ++i) {
    const uint8_t b = In.b[2 + i];
    v = v * 100.0L + (b >> 4) * 10 + (b & 15);
  }
  int k = In.b[0] - kExponentBias - 2 * n;
  while (k > 27) {
    v *= Pow10(27);
    k -= 27;
  }
  while (k < -27) {
    v /= Pow10(27);
    k += 27;
  }
  v = k >= 0 ? v * Pow10(k) : v / Pow10(-k);
  const double d = static_cast<double>(v);
  return In.b[1] >= 128 ? -d : d;
}

// ---------------------------------------------------------------- tag

XBobjMDXTag::XBobjMDXTag(XBobjMDXFile* PIF, const std::string& ITN, int32_t TagHdr) : XBobjIndexTag(PIF) {
  TagSig = "mdx";
  DefaultLen = 1;
  TagName = ITN;
  PAGSIZE = PIF->MDXPAGESIZE;
  PlaceHeader(TagHdr);
}

XBobjMDXTag::~XBobjMDXTag() {
  CloseQuietly();
}

XBobjMDXFile* XBobjMDXTag::File() const { return static_cast<XBobjMDXFile*>(Owner); }

void XBobjMDXTag::AdjustValue(TxbVariant* AKey, bool DoTrim) {
  switch (KeyType) {
    case 'D':
      AdjustDateKey(AKey);
      break;
    case 'N': {
      XBFLTBCD b;
      FLT2BCD(AKey->GetFloat(), b);
      AKey->PutFloat(BCD2FLT(b));
      break;
    }
    default:
      AdjustTextKey(AKey, DoTrim);
      break;
  }
}

void XBobjMDXTag::StoreKey(uint8_t* Dest, const TxbVariant* Key) const {
  switch (KeyType) {
    case 'N': {
      XBFLTBCD b;
      FLT2BCD(Key->GetFloat(), b);
      std::memcpy(Dest, b.b, sizeof b.b);
      break;
    }
    case 'D': {
      uint8_t d[8] = {};
      if (Key->TypeOfVar == xbvtFloat || Key->TypeOfVar == xbvtBinary) {
        std::memcpy(d, Key->Memory, static_cast<size_t>(std::min(Key->SizeOfVar, 8)));
      } else {
        const double v = Key->GetFloat();
        std::memcpy(d, &v, 8);
      }
      std::memcpy(Dest, d, 8);
      break;
    }
    default: {
      std::memset(Dest, ' ', static_cast<size_t>(KeyLength));
      const int32_t len = std::min(Key->SizeOfVar, static_cast<int32_t>(KeyLength));
      if (len > 0) std::memcpy(Dest, Key->Memory, static_cast<size_t>(len));
      break;
    }
  }
}

void XBobjMDXTag::NoteWritten(int32_t Block, bool& FirstSeen) {
  if (!FirstSeen) {
    MDXFIRSTAVAIL = Block;
    FirstSeen = true;
  }
  MDXFINALAVAIL = Block;
}

void XBobjMDXTag::WriteEmptyRoot() {
  std::vector<uint8_t> zero(static_cast<size_t>(PAGSIZE), 0);
  RootBlock = Owner->GetAvailPage();
  Owner->PageWrite(RootBlock, zero.data(), PAGSIZE);
}

bool XBobjMDXTag::IndexTagNew(const std::string& ITN, const std::string& KeyExp, const std::string& ForExp,
                              bool Ascnd, bool Uniq) {
  XBobjIndexTag::IndexTagNew(ITN, KeyExp, ForExp, Ascnd, Uniq);
  InvertCmpr = !AscendKey;
  if (!KeyFormFromValue(12, 8)) return false;
  if (KeyLength + 1 > MaxSortSize) return false;  // the builder could not sort it
  EntryLength = static_cast<uint16_t>((KeyLength + mdxblk::CHAR_FLD + 3) / 4 * 4);
  MaxKeys = static_cast<uint16_t>((PAGSIZE - mdxblk::DATA_ARY) / EntryLength - 1);
  std::vector<uint8_t> zero(static_cast<size_t>(PAGSIZE), 0);
  Owner->PageWrite(TagBlock, zero.data(), PAGSIZE);
  XBO_dBaseFld* t = Table();
  if (t && t->NUMRECS > 0) {
    DoIndex();
  } else {
    WriteEmptyRoot();
    TagChanged = true;
    TagStore();
    MDXFIRSTAVAIL = MDXFINALAVAIL = RootBlock;
  }
  return true;
}

bool XBobjMDXTag::KeyAdd(const XBobjIndexKeyData* Key) {
  XBobjIndexKeyData k(0);
  k.AssignLinks(Key);
  k.Xtra = 0;
  return XBobjIndexTag::KeyAdd(&k);
}

void XBobjMDXTag::ReadHeader(std::vector<uint8_t>& H) {
  H.assign(static_cast<size_t>(PAGSIZE), 0);
  if (!File()->PageInFile(TagBlock) || !Owner->PageRead(TagBlock, H.data(), PAGSIZE)) Owner->RaiseCorrupted(this);
}

int32_t XBobjMDXTag::GetTagRoot() {
  std::vector<uint8_t> h;
  ReadHeader(h);
  return XbGetI32(h.data() + mdxtag::ROOT);
}

bool XBobjMDXTag::TagLoad() {
  std::vector<uint8_t> h;
  ReadHeader(h);
  const uint8_t* p = h.data();
  const char type = static_cast<char>(p[mdxtag::TYPEKEY]);
  const int32_t keyLen = XbGetLE16(p + mdxtag::KEYLENGTH);
  const int32_t maxKeys = XbGetLE16(p + mdxtag::KEYSMAX);
  const int32_t entry = XbGetLE16(p + mdxtag::ENTRYLENGTH);
  // Sizes that do not fit a page, or a key too short for its type, are damage.
  const int32_t least = type == 'N' ? 12 : (type == 'D' ? 8 : 0);
  if ((type != 'C' && type != 'N' && type != 'D') || keyLen < least || keyLen + 1 > MaxSortSize ||
      entry < keyLen + mdxblk::CHAR_FLD || maxKeys < 1 ||
      mdxblk::DATA_ARY + static_cast<int64_t>(maxKeys + 1) * entry > PAGSIZE)
    Owner->RaiseCorrupted(this);
  RootBlock = XbGetI32(p + mdxtag::ROOT);
  KeyType = type;
  KeyLength = static_cast<int16_t>(keyLen);
  MaxKeys = static_cast<uint16_t>(maxKeys);
  EntryLength = static_cast<uint16_t>(entry);
  MDXFIRSTAVAIL = XbGetI32(p + mdxtag::FIRSTBLOCK);
  MDXFINALAVAIL = XbGetI32(p + mdxtag::FINALBLOCK);
  UniqueKey = p[mdxtag::UNIQUEFLAG] != 0;
  AscendKey = (p[mdxtag::TYPEFLAGS] & 8) == 0;
  InvertCmpr = !AscendKey;
  const char* form = reinterpret_cast<const char*>(p + mdxtag::KEYEXPR);
  KeyExpr.assign(form, strnlen(form, mdxtag::EXPR_MAX));
  PostTagExpression();
  // The key type the header names must be the one the expression gives.
  if (EvaluatedKeyType(KeyType) != KeyType) Owner->RaiseCorrupted(this);
  if (p[mdxtag::FOREXISTS]) {
    const char* f = reinterpret_cast<const char*>(p + mdxtag::FOREXPR);
    ForExpr.assign(f, strnlen(f, mdxtag::EXPR_MAX));
    Conditional = !ForExpr.empty();
    PostTagFilter();
  }
  TagChanged = false;
  return true;
}

bool XBobjMDXTag::TagStore() {
  if (!TagChanged) return true;
  std::vector<uint8_t> h(static_cast<size_t>(PAGSIZE), 0);
  uint8_t* p = h.data();
  const bool withFor = Conditional && !ForExpr.empty();
  XbPutI32(p + mdxtag::ROOT, RootBlock);
  p[mdxtag::TYPEFLAGS] = static_cast<uint8_t>(16 + (UniqueKey ? 64 : 0) + (AscendKey ? 0 : 8));
  p[mdxtag::TYPEKEY] = static_cast<uint8_t>(KeyType);
  XbPutI16(p + mdxtag::KEYLENGTH, KeyLength);
  XbPutI16(p + mdxtag::KEYSMAX, MaxKeys);
  XbPutI16(p + mdxtag::ENTRYLENGTH, EntryLength);
  p[mdxtag::UNIQUEFLAG] = UniqueKey ? 64 : 0;
  std::memcpy(p + mdxtag::KEYEXPR, KeyExpr.data(), std::min<size_t>(KeyExpr.size(), mdxtag::EXPR_MAX));
  p[mdxtag::FOREXISTS] = withFor ? 1 : 0;
  p[mdxtag::KEYEXISTS] = 1;
  XbPutI32(p + mdxtag::FIRSTBLOCK, MDXFIRSTAVAIL);
  XbPutI32(p + mdxtag::FINALBLOCK, MDXFINALAVAIL);
  if (withFor)
    std::memcpy(p + mdxtag::FOREXPR, ForExpr.data(), std::min<size_t>(ForExpr.size(), mdxtag::EXPR_MAX));
  Owner->PageWrite(TagBlock, p, PAGSIZE);
  TagChanged = false;
  return true;
}

bool XBobjMDXTag::PageLoad(int32_t PN, XBobjIndexKey* PIK) {
  std::vector<uint8_t>& b = loadBuf_;
  b.assign(static_cast<size_t>(PAGSIZE), 0);
  XBO_DiskFile* disk = Owner->DiskFile.get();
  // A page starts past the header and lies inside the file.
  const XBobjMDXFile* mf = File();
  auto inFile = [&](int64_t Block) {
    return Block >= mf->MDXHEADSIZE / MDXBLOKSIZE && disk &&
           disk->XbReaches((Block + mf->MDXCHUNKS) * static_cast<int64_t>(MDXBLOKSIZE));
  };
  if (PN == TagBlock || !inFile(PN) || !Owner->PageRead(PN, b.data(), PAGSIZE)) Owner->RaiseCorrupted(this);
  PIK->IsRoot = PN == RootBlock;
  PIK->Left = XbGetI32(b.data() + mdxblk::LASTUSED);
  const int32_t ct = XbGetI32(b.data() + mdxblk::ENTRY_CT);
  if (ct < 0 || ct > MaxKeys) Owner->RaiseCorrupted(this);
  auto entry = [&](int32_t i) { return b.data() + mdxblk::DATA_ARY + static_cast<size_t>(i) * EntryLength; };
  const bool leaf = XbGetI32(entry(ct) + mdxblk::BLOCK_AX) == 0;
  PIK->PageType = leaf ? ptLeaf : ptNode;
  const int32_t n = leaf ? ct : ct + 1;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* e = entry(i);
    std::unique_ptr<XBobjIndexKeyData> k(NewPageKey());
    k->Tag = XbGetI32(e + mdxblk::BLOCK_AX);
    if (!leaf && (k->Tag == TagBlock || !inFile(k->Tag))) Owner->RaiseCorrupted(this);
    const uint8_t* f = e + mdxblk::CHAR_FLD;
    if (!leaf && i == n - 1) {
      // The pointer-only entry stands above (below, descending) every key.
      if (KeyType == 'C')
        k->PutText("\xFF", AscendKey ? 1 : 0);
      else
        k->PutFloat(AscendKey ? kHighNumber : kLowNumber);
    } else if (KeyType == 'N') {
      XBFLTBCD bcd;
      std::memcpy(bcd.b, f, sizeof bcd.b);
      if (BCDDigitBytes(bcd) > kMaxDigitBytes) Owner->RaiseCorrupted(this);
      k->PutFloat(BCD2FLT(bcd));
    } else if (KeyType == 'D') {
      double d;
      std::memcpy(&d, f, 8);
      k->PutFloat(d);
    } else {
      size_t len = static_cast<size_t>(KeyLength);
      while (len > 0 && f[len - 1] == ' ') --len;
      k->PutText(f, static_cast<int32_t>(len));
    }
    PIK->Add(k.release());
  }
  return true;
}

bool XBobjMDXTag::PageStore(XBobjIndexKey* PIK) {
  const XBsetPageType pt = PIK->PageType;
  const bool interior = pt < ptLeaf;
  const int32_t n = PIK->Count();
  // A node has MaxKeys + 1 entry slots: a leaf counts MaxKeys entries and
  // ends with a zero pointer; an interior node adds its pointer-only entry.
  const int32_t cap = interior ? MaxKeys + 1 : MaxKeys;
  int32_t chunk = n > cap ? std::min(n - n / 2, cap) : n;
  std::vector<uint8_t> b(static_cast<size_t>(PAGSIZE), 0);
  bool firstSeen = MDXFIRSTAVAIL != 0;
  int32_t j = 0;
  for (int32_t i = 0; i < n; ++i) {
    XBobjIndexKeyData* k = PIK->Entry(i);
    uint8_t* e = b.data() + mdxblk::DATA_ARY + static_cast<size_t>(j) * EntryLength;
    XbPutI32(e + mdxblk::BLOCK_AX, k->Tag);
    StoreKey(e + mdxblk::CHAR_FLD, k);
    ++j;
    if (j == chunk && i < n - 1) {
      XbPutI32(b.data() + mdxblk::ENTRY_CT, interior ? j - 1 : j);
      XbPutI32(b.data() + mdxblk::LASTUSED, MDXFINALAVAIL);
      const int32_t blk = Owner->GetAvailPage();
      std::unique_ptr<XBobjIndexKeyData> sep(k->CloneLinks());
      sep->Tag = blk;
      PIK->AddNodeKey(sep.get());
      PIK->PageType = pt == ptRoot ? ptNode : pt;
      Owner->PageWrite(blk, b.data(), PAGSIZE);
      NoteWritten(blk, firstSeen);
      TagChanged = true;
      std::fill(b.begin(), b.end(), 0);
      j = 0;
      chunk = cap;
    }
  }
  // An interior page left without entries is written as an empty leaf.
  XbPutI32(b.data() + mdxblk::ENTRY_CT, interior ? std::max(j - 1, 0) : j);
  XbPutI32(b.data() + mdxblk::LASTUSED, PIK->Left);
  Owner->PageWrite(PIK->Page, b.data(), PAGSIZE);
  return true;
}

void XBobjMDXTag::DoIndex() {
  XBO_dBaseFld* t = Table();
  XBobjSortMDX sorter(this, UniqueKey, AscendKey, nullptr);
  if (t) {
    AddTableKeys(sorter, Conditional && !ForExpr.empty());
    t->XbStatusUpdate(StatusStart, StatusIndexWr, sorter.KeyTot);
  }
  sorter.OutputWord();
  if (t) t->XbStatusUpdate(StatusStop, 0, 0);
  sorter.Finish();
  TagChanged = true;
  TagStore();
}

// ---------------------------------------------------------------- builder

XBobjSortMDX::XBobjSortMDX(XBobjMDXTag* ATag, bool Uniq, bool Ascnd, const uint8_t* WorkDir)
    : TxbSort(ATag->KeyType == 'C' ? ATag->KeyLength + 1 : 9, Uniq, Ascnd, WorkDir), PAGSIZE(ATag->PAGSIZE),
      tag_(ATag) {
  KeyTot = ATag->Table() ? ATag->Table()->NUMRECS : 0;
}

void XBobjSortMDX::OutputWord() {
  TxbVariant key(0);
  int32_t rec = 0;
  uint8_t work[257];
  XBO_dBaseFld* t = tag_->Table();
  while (GetNextKey(&key, rec)) {
    ++KeyCnt;
    if (t) t->XbStatusUpdate(StatusIndexWr, KeyCnt, 0);
    std::memset(work, 0, sizeof work);
    tag_->StoreKey(work, &key);
    AddToNode(0, rec, work);
  }
}

void XBobjSortMDX::WriteNode(Level& L, int32_t Lvl, int32_t Block) {
  XbPutI32(L.buf.data() + mdxblk::ENTRY_CT, L.count - (Lvl > 0 ? 1 : 0));
  XbPutI32(L.buf.data() + mdxblk::LASTUSED, tag_->MDXFINALAVAIL);
  tag_->Owner->PageWrite(Block, L.buf.data(), PAGSIZE);
  tag_->NoteWritten(Block, firstSeen_);
}

void XBobjSortMDX::AddToNode(int32_t Lvl, int32_t Tag, const uint8_t* Value) {
  if (Lvl >= static_cast<int32_t>(levels_.size()) - 1) tag_->Owner->RaiseCorrupted(tag_);
  auto& lv = levels_[static_cast<size_t>(Lvl)];
  if (!lv) {
    lv = std::make_unique<Level>();
    lv->buf.assign(static_cast<size_t>(PAGSIZE), 0);
  }
  const int32_t el = tag_->EntryLength;
  const size_t kl = static_cast<size_t>(tag_->KeyLength);
  if (lv->count >= tag_->MaxKeys) {
    const int32_t blk = tag_->Owner->GetAvailPage();
    WriteNode(*lv, Lvl, blk);
    uint8_t up[257] = {};
    std::memcpy(up, lv->buf.data() + mdxblk::DATA_ARY + (lv->count - 1) * el + mdxblk::CHAR_FLD, kl);
    std::fill(lv->buf.begin(), lv->buf.end(), 0);
    lv->count = 0;
    AddToNode(Lvl + 1, blk, up);
  }
  uint8_t* e = lv->buf.data() + mdxblk::DATA_ARY + lv->count * el;
  XbPutI32(e + mdxblk::BLOCK_AX, Tag);
  std::memcpy(e + mdxblk::CHAR_FLD, Value, kl);
  ++lv->count;
}

void XBobjSortMDX::Finish() {
  const int32_t el = tag_->EntryLength;
  const size_t kl = static_cast<size_t>(tag_->KeyLength);
  bool rooted = false;
  for (size_t l = 0; l + 1 < levels_.size(); ++l) {
    if (!levels_[l]) continue;
    Level& lv = *levels_[l];
    const int32_t blk = tag_->Owner->GetAvailPage();
    const bool top = !levels_[l + 1];
    if (top) {
      tag_->RootBlock = blk;
      rooted = true;
    }
    WriteNode(lv, static_cast<int32_t>(l), blk);
    if (!top) {
      uint8_t up[257] = {};
      std::memcpy(up, lv.buf.data() + mdxblk::DATA_ARY + (lv.count - 1) * el + mdxblk::CHAR_FLD, kl);
      AddToNode(static_cast<int32_t>(l) + 1, blk, up);
    }
    levels_[l].reset();
  }
  if (!rooted) tag_->WriteEmptyRoot();
}

// ---------------------------------------------------------------- file

XBobjMDXFile::XBobjMDXFile(XBO_dBaseFld* PDB, const std::string& FN, bool ReadWrite, bool Shared, bool Create,
                           bool Overwrite)
    : XBobjIndexFile(PDB) {
  DiskFile = IndexFileOpen(PDB, FN, ".mdx", ReadWrite, Shared, Create, Overwrite);
  if (!DiskFile) return;
  MDXOPENING = true;
  const int64_t size = DiskFile->XbFileSize();
  if (size > MDXBLOKSIZE) {
    uint8_t b0[MDXBLOKSIZE];
    if (!XBobjIndexFile::PageRead(0, b0, MDXBLOKSIZE)) RaiseCorrupted(nullptr);
    const int32_t chunks = XbGetLE16(b0 + mdxhdr::CHUNKSINPAGE);
    const int32_t pageSize = XbGetLE16(b0 + mdxhdr::BYTESINPAGE);
    const int32_t used = XbGetLE16(b0 + mdxhdr::TAGSUSED);
    // The page must be whole blocks and hold a tag header; the header area
    // (and the descriptors in it) must lie inside the file.
    if (chunks < 2 || chunks > kMaxChunks || pageSize != chunks * MDXBLOKSIZE ||
        static_cast<int64_t>(chunks) * pageSize > size)
      RaiseCorrupted(nullptr);
    MDXCHUNKS = static_cast<uint16_t>(chunks);
    MDXPAGESIZE = static_cast<uint16_t>(pageSize);
    MDXHEADSIZE = static_cast<uint32_t>(chunks * pageSize);
    if (used > DirectorySlots()) RaiseCorrupted(nullptr);
    MDXTAGNUM = std::min<uint16_t>(b0[mdxhdr::TAGSAVAIL], MDXTAGSAVAIL);
    std::vector<uint8_t> h(MDXHEADSIZE, 0);
    if (!XBobjIndexFile::PageRead(0, h.data(), MDXHEADSIZE)) RaiseCorrupted(nullptr);
    NextAvail = -1;
    ResetAvailPage();
    for (int32_t i = 1; i <= used; ++i) {
      const uint8_t* d = h.data() + mdxhdr::TAGARRAY + mdxhdr::DESCSIZE * i;
      const char* nm = reinterpret_cast<const char*>(d + mdxdesc::TAGNAME);
      const std::string name = XbUpper(std::string(nm, strnlen(nm, mdxdesc::TAGNAME_MAX)));
      TagList.Add(new XBobjMDXTag(this, name, XbGetI32(d + mdxdesc::TAGHEADER)));
    }
  } else {
    // A file too short to hold a header is made new only when it may be
    // written; opened read-only it is refused and stays as it is.
    if (!DiskFile->DFREADWRITE) RaiseCorrupted(nullptr);
    MDXPAGESIZE = 1024;
    MDXHEADSIZE = 2048;
    MDXCHUNKS = 2;
    MDXTAGNUM = MDXTAGSAVAIL;
    NextAvail = MDXHEADSIZE / MDXBLOKSIZE;
    std::vector<uint8_t> h(MDXHEADSIZE, 0);
    uint8_t* p = h.data();
    p[mdxhdr::VERSION] = MDXSIGNATURE;
    PutToday(p + mdxhdr::BUILDDATE);
    if (PDB) {
      const std::string stem = EXTRACTFILENAMEONLY(PDB->DFFILENAME).substr(0, 8);
      std::memcpy(p + mdxhdr::DBFFILENAME, stem.data(), stem.size());
    }
    XbPutI16(p + mdxhdr::CHUNKSINPAGE, MDXCHUNKS);
    XbPutI16(p + mdxhdr::BYTESINPAGE, MDXPAGESIZE);
    p[mdxhdr::PRODUCTION] = 1;
    p[mdxhdr::TAGSAVAIL] = MDXTAGSAVAIL;
    XbPutI16(p + mdxhdr::TAGDESCSIZE, mdxhdr::DESCSIZE);
    XbPutI32(p + mdxhdr::NEXTBLOCK, NextAvail);
    PutToday(p + mdxhdr::CREATEDATE);
    p[mdxhdr::TAGARRAY + mdxdesc::NEXTTAG] = 1;
    PageWrite(0, p, MDXHEADSIZE);
  }
  // The table's production index: the file named after the table.
  if (PDB && PDB->INDEXFLAG == 0) {
    const std::string table = FilePart(PDB->DFFILENAME);
    if (XbChangeFileExt(IndexName, XbExtractFileExt(table)) == table) {
      PDB->INDEXFLAG = 1;
      PDB->WITHINDEX = true;
      PDB->DSTATUS = UPDATED;
      PDB->XbHdrWrite(false);
    }
  }
  MDXOPENING = false;
  CreateOK = true;
}

XBobjMDXFile::~XBobjMDXFile() {
  try {
    for (int32_t i = 0; i < TagCount(); ++i) TagByNumber(i)->TagClose();
    if (MDXCHANGED && DiskFile) WriteHeaderOnClose();
  } catch (...) {
    // A write that fails while the file goes has nowhere to report to.
  }
  TagList.FreeAll();
}

void XBobjMDXFile::WriteHeaderOnClose() {
  std::vector<uint8_t> h(MDXHEADSIZE, 0);
  if (!PageRead(0, h.data(), MDXHEADSIZE)) return;
  PutToday(h.data() + mdxhdr::BUILDDATE);
  XbPutI16(h.data() + mdxhdr::TAGSUSED, TagCount());
  XbPutI32(h.data() + mdxhdr::NEXTBLOCK, NextAvail >= 0 ? NextAvail : ResetAvailPage());
  PageWrite(0, h.data(), MDXHEADSIZE);
}

int32_t XBobjMDXFile::DirectorySlots() const {
  const int32_t fit = static_cast<int32_t>((MDXHEADSIZE - mdxhdr::TAGARRAY) / mdxhdr::DESCSIZE) - 1;
  return std::min(fit, static_cast<int32_t>(MDXTAGSAVAIL));
}

int64_t XBobjMDXFile::BlockCount() { return DiskFile ? DiskFile->XbFileSize() / MDXBLOKSIZE : 0; }

int64_t XBobjMDXFile::PageCount() { return DiskFile ? DiskFile->XbFileSize() / MDXPAGESIZE : 0; }

bool XBobjMDXFile::PageInFile(int64_t Block, int64_t Blocks) {
  if (Blocks < 0) Blocks = BlockCount();
  return Block >= MDXHEADSIZE / MDXBLOKSIZE && Block + MDXCHUNKS <= Blocks;
}

int32_t XBobjMDXFile::GetAvailPage() {
  if (NextAvail == -1) ResetAvailPage();
  if ((static_cast<int64_t>(NextAvail) + MDXCHUNKS) * MDXBLOKSIZE > 0x7FFFFFFFLL)
    XbRaiseText("Index file %s is full", {IndexName});
  const int32_t r = NextAvail;
  NextAvail += MDXCHUNKS;
  return r;
}

int32_t XBobjMDXFile::ResetAvailPage() {
  const int64_t size = DiskFile ? DiskFile->XbFileSize() : 0;
  // A file whose size is no whole number of blocks grows from the next one.
  const int64_t blocks = std::max<int64_t>((size + MDXBLOKSIZE - 1) / MDXBLOKSIZE, MDXHEADSIZE / MDXBLOKSIZE);
  NextAvail = static_cast<int32_t>(std::min<int64_t>(blocks, 0x7FFFFFFF));
  return NextAvail;
}

bool XBobjMDXFile::PageRead(int64_t Blok, void* Page, int32_t Size) {
  return XBobjIndexFile::PageRead(Blok * MDXBLOKSIZE, Page, Size);
}

bool XBobjMDXFile::PageWrite(int64_t Blok, const void* Page, int32_t Size) {
  MDXCHANGED = true;
  return XBobjIndexFile::PageWrite(Blok * MDXBLOKSIZE, Page, Size);
}

void XBobjMDXFile::WriteDirectory(bool ZeroFirst) {
  std::vector<uint8_t> h(MDXHEADSIZE, 0);
  if (!PageRead(0, h.data(), MDXHEADSIZE)) RaiseCorrupted(nullptr);
  const int32_t n = TagCount();
  XbPutI16(h.data() + mdxhdr::TAGSUSED, n);
  for (int32_t i = 1; i <= n; ++i) {
    uint8_t* d = h.data() + mdxhdr::TAGARRAY + mdxhdr::DESCSIZE * i;
    auto* tag = static_cast<XBobjMDXTag*>(TagByNumber(i - 1));
    if (ZeroFirst) std::memset(d, 0, mdxhdr::DESCSIZE);
    XbPutI32(d + mdxdesc::TAGHEADER, tag->TagBlock);
    const size_t len = std::min<size_t>(tag->TagName.size(), mdxdesc::TAGNAME_MAX);
    std::memcpy(d + mdxdesc::TAGNAME, tag->TagName.data(), len);
    d[mdxdesc::TAGNAME + len] = 0;
    d[mdxdesc::NEXTTAG] = static_cast<uint8_t>(i < n ? i + 1 : 0);
    d[mdxdesc::TAGSIG] = MDXSIGNATURE;
    d[mdxdesc::INDEXTYPE] = static_cast<uint8_t>(tag->KeyType);
  }
  PageWrite(0, h.data(), MDXHEADSIZE);
}

bool XBobjMDXFile::AddTag(const std::string& ITN, const std::string& KeyExp, const std::string& ForExp, bool Ascnd,
                          bool Uniq) {
  if (ITN.size() > static_cast<size_t>(mdxdesc::TAGNAME_MAX))
    XbRaiseText("Tag name too long for index file %s", {IndexName});
  if (KeyExp.size() > static_cast<size_t>(mdxtag::EXPR_MAX) || ForExp.size() > static_cast<size_t>(mdxtag::EXPR_MAX))
    XbRaiseText("Expression too long for index file %s", {IndexName});
  if (!DiskFile) return false;
  // A tag of the same name is replaced; its pages stay unreferenced.
  XBobjIndexTag* old = nullptr;
  for (int32_t i = 0; i < TagCount(); ++i)
    if (strcasecmp(TagByNumber(i)->TagName.c_str(), ITN.c_str()) == 0) old = TagByNumber(i);
  if (!old && TagCount() >= DirectorySlots()) return false;  // the directory is full
  if (old) TagList.FreeOne(old);
  int32_t at = -1;
  for (int32_t i = 0; i < TagCount() && at < 0; ++i)
    if (strcasecmp(TagByNumber(i)->TagName.c_str(), ITN.c_str()) > 0) at = i;
  bool ok = false;
  try {
    ok = AddAndBuildTag(new XBobjMDXTag(this, ITN, -1), ITN, KeyExp, ForExp, Ascnd, Uniq, at);
  } catch (...) {
    WriteDirectory(true);
    throw;
  }
  WriteDirectory(true);
  return ok;
}

bool XBobjMDXFile::DeleteTag(const std::string& ITN) {
  XBobjIndexTag* tag = TagByName(ITN);
  if (tag) TagList.FreeOne(tag);
  WriteDirectory(false);
  if (TagCount() == 0) Reindex();
  return tag != nullptr;
}

void XBobjMDXFile::Reindex() {
  if (!DiskFile) return;
  XbIndexFileLock lock(DiskFile.get());
  for (int32_t i = 0; i < TagCount(); ++i) TagByNumber(i)->TagClose();
  DiskFile->XbTruncate(MDXHEADSIZE);
  NextAvail = MDXHEADSIZE / MDXBLOKSIZE;
  XBO_dBaseFld* t = Owner;
  for (int32_t i = 0; i < TagCount(); ++i) {
    auto* tag = static_cast<XBobjMDXTag*>(TagByNumber(i));
    tag->TagBlock = GetAvailPage();
    tag->TagChanged = true;
    tag->TagStore();
    if (t && t->NUMRECS > 0) {
      tag->DoIndex();
    } else {
      tag->WriteEmptyRoot();
      tag->MDXFIRSTAVAIL = tag->MDXFINALAVAIL = tag->RootBlock;
      tag->TagChanged = true;
      tag->TagStore();
    }
  }
  WriteDirectory(false);
}

bool XBobjMDXFile::Rename(const std::string& NewName) {
  if (!XBobjIndexFile::Rename(NewName)) return false;
  uint8_t h[32];
  if (!PageRead(0, h, sizeof h)) return true;
  std::memset(h + mdxhdr::DBFFILENAME, 0, mdxhdr::DBFFILENAME_LEN);
  const std::string stem = XbUpper(EXTRACTFILENAMEONLY(NewName)).substr(0, 8);
  std::memcpy(h + mdxhdr::DBFFILENAME, stem.data(), stem.size());
  PageWrite(0, h, sizeof h);
  return true;
}

}  // namespace vantrel
