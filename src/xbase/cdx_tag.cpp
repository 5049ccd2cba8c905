// CDX tags and compact nodes.
#include "xbase/cdx_tag.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "xbase/cdx_build.h"
#include "xbase/dbf_fields.h"
#include "xbase/table_cipher.h"
#include "xbase/xb_errors.h"
#include "util/string_util.h"
#include "xbase/xb_tools.h"

namespace vantrel {

// Each thread has its own copy, starting at NOCOLLATE, so a value set in one thread is not seen by
// another.
thread_local XBSETCDXCOLLATETYPE XBBYTCDXCOLLATEINFO = NOCOLLATE;

// Row by row: the entries of bytes 00-0F, 10-1F and so on.
constexpr std::array<uint8_t, 256> XBARYCDXCOLLATETABLE = {
    0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x11, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
    0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10,
    0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20,
    0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26,
    0x27, 0x60, 0x61, 0x62, 0x64, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6F, 0x70, 0x72,
    0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x28, 0x29, 0x2A, 0x2B, 0x2C,
    0x2D, 0x60, 0x61, 0x62, 0x64, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6F, 0x70, 0x72,
    0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x2E, 0x2F, 0x30, 0x31, 0x10,
    0x10, 0x10, 0x18, 0x32, 0x13, 0x33, 0x34, 0x35, 0x36, 0x37, 0x76, 0x18, 0x00, 0x10, 0x10, 0x10,
    0x10, 0x18, 0x18, 0x13, 0x13, 0x38, 0x1E, 0x1E, 0x39, 0x3A, 0x76, 0x18, 0x00, 0x10, 0x10, 0x7D,
    0x20, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x13, 0x45, 0x1E, 0x46, 0x47,
    0x48, 0x49, 0x58, 0x59, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x57, 0x4F, 0x13, 0x50, 0x51, 0x52, 0x53,
    0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x06, 0x62, 0x66, 0x66, 0x66, 0x66, 0x6A, 0x6A, 0x6A, 0x6A,
    0x65, 0x70, 0x72, 0x72, 0x72, 0x72, 0x72, 0x54, 0x81, 0x78, 0x78, 0x78, 0x78, 0x7D, 0x12, 0x0C,
    0x60, 0x60, 0x60, 0x60, 0x60, 0x60, 0x06, 0x62, 0x66, 0x66, 0x66, 0x66, 0x6A, 0x6A, 0x6A, 0x6A,
    0x65, 0x70, 0x72, 0x72, 0x72, 0x72, 0x72, 0x55, 0x81, 0x78, 0x78, 0x78, 0x78, 0x7D, 0x12, 0x7D,
};
// Indexed by the same text byte as the weight table. 0 adds no mark, 128 sends CdxGeneralKey to
// the ligature table for up to two marks, and another value becomes one mark byte.
constexpr std::array<uint8_t, 256> XBARYCDXCOLLATEMASK = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x20, 0x00, 0x20, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x20, 0x20,
    0x00, 0x00, 0x00, 0x20, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x20, 0x00, 0x20, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x20, 0x20,
    0x00, 0x00, 0x00, 0x20, 0x00, 0x20, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x28, 0x00, 0x80, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x28, 0x00, 0x80, 0x00, 0x00, 0x24,
    0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x22, 0x21, 0x23, 0x25, 0x24, 0x26, 0x80, 0x27, 0x22, 0x21, 0x23, 0x24, 0x22, 0x21, 0x23, 0x24,
    0x00, 0x25, 0x22, 0x21, 0x23, 0x25, 0x24, 0x00, 0x00, 0x22, 0x21, 0x23, 0x24, 0x21, 0x80, 0x80,
    0x22, 0x21, 0x23, 0x25, 0x24, 0x26, 0x80, 0x27, 0x22, 0x21, 0x23, 0x24, 0x22, 0x21, 0x23, 0x24,
    0x00, 0x25, 0x22, 0x21, 0x23, 0x25, 0x24, 0x00, 0x00, 0x22, 0x21, 0x23, 0x24, 0x21, 0x80, 0x24,
};
// Read at offsets from a weight w: w + 1 says whether the expansion applies, w + 2 and w + 4 are
// the two weights, w + 3 and w + 5 the two marks, where 0 means no mark.
constexpr std::array<uint8_t, 32> XBARYCDXCOLLATELIGATURE = {
    0x00, 0x02, 0x72, 0x20, 0x66, 0x20, 0x00, 0x02, 0x60, 0x20, 0x66, 0x20, 0x00, 0x02, 0x76, 0x20,
    0x76, 0x20, 0x00, 0x02, 0x77, 0x00, 0x69, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};

namespace {

uint32_t GetBE32(const uint8_t* p) { return static_cast<uint32_t>(MakeLongInt(p)); }

// Bits needed for N: the count of right shifts that bring it to 0.
int32_t BitsFor(int32_t N) {
  // Counting goes through an unsigned value, so the shifts bring in zeros and the loop ends for a
  // negative N too. 0 needs 0 bits, 10 needs 4, 200 needs 8.
  int32_t b = 0;
  for (uint32_t v = static_cast<uint32_t>(N); v != 0; v >>= 1) ++b;
  return b;
}

// Shifting a 64-bit value by 64 is undefined in C++, hence the separate case. MakeMask(4) is 0x0F
// and MakeMask(0) is 0.
uint64_t MakeMask(int32_t N) { return N >= 64 ? ~0ULL : ((1ULL << N) - 1); }

// Byte 0 is the least significant. n may be at most 8, or the first bytes loaded would be shifted
// out of v.
uint64_t LoadLE(const uint8_t* p, int32_t n) {
  uint64_t v = 0;
  for (int32_t i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

void StoreLE(uint8_t* p, int32_t n, uint64_t v) {
  for (int32_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Leading bytes two keys share.
int32_t FindDupLength(const uint8_t* A, int32_t LenA, const uint8_t* B, int32_t LenB) {
  // The shorter key bounds the comparison, so a key equal to the start of the other shares its
  // whole length. "SMITH" and "SMYTH" share 2 bytes.
  const int32_t n = std::min(LenA, LenB);
  int32_t i = 0;
  while (i < n && A[i] == B[i]) ++i;
  return i;
}

// The variable may hold more bytes than the tag's keys have; the clamp keeps the copies and the
// trail count (KeyLen minus this) within 0 to KeyLen.
int32_t KeyBytes(const XBobjIndexKeyData* k, int32_t KeyLen) { return std::clamp(k->SizeOfVar, 0, KeyLen); }

}  // namespace

// Builds all weights first and appends all marks after them, so a bytewise comparison decides on
// the weights and reaches the marks only when these agree. The result can be longer than Text,
// which is why IndexTagNew doubles the key length.
std::string CdxGeneralKey(const std::string& Text) {
  const auto& lig = XBARYCDXCOLLATELIGATURE;
  // Reads past the table's end give 0, because w + 1 to w + 5 can exceed it for ordinary weights.
  auto ligAt = [&](size_t i) -> uint8_t { return i < lig.size() ? lig[i] : 0; };
  std::string weights, marks;
  weights.reserve(Text.size() * 2);
  for (unsigned char b : Text) {
    const uint8_t w = XBARYCDXCOLLATETABLE[b];
    const uint8_t m = XBARYCDXCOLLATEMASK[b];
    // These weights can double as offsets into the ligature table. Only a nonzero flag at w + 1
    // turns the byte into two weights; otherwise w itself is stored.
    if ((w == 0 || w == 6 || w == 18 || w == 24) && ligAt(w + 1u) != 0) {
      weights.push_back(static_cast<char>(ligAt(w + 2u)));
      weights.push_back(static_cast<char>(ligAt(w + 4u)));
    } else {
      weights.push_back(static_cast<char>(w));
    }
    if (m == 0) continue;
    if (m == 128) {
      for (size_t at : {w + 3u, w + 5u})
        if (ligAt(at) != 0) marks.push_back(static_cast<char>(ligAt(at) | 0xF0));
    } else {
      // Only the low four bits of the mark matter: 0x21 becomes 0xF1. The high half tells marks
      // from weights in memory; the node writers strip it from trailing marks and the node readers
      // put it back.
      marks.push_back(static_cast<char>(m | 0xF0));
    }
  }
  // A single mark without low bits is dropped, so such a text gets the same key as one without
  // marks. Two or more marks stay, even if all are 0xF0.
  if (marks.size() == 1 && static_cast<uint8_t>(marks[0]) == 0xF0) marks.clear();
  return weights + marks;
}

// Turns a double into bytes whose bytewise order is the numeric order: a negative value has all
// bits flipped, another only its sign bit, and the top byte comes first. 1.0 (3FF0 and zeros)
// becomes BF F0, -1.0 becomes 40 0F and six FF bytes, 0 becomes the single byte 80.
std::string CdxNumberKey(double Value) {
  if (Value == 0) Value = 0.0;  // one key for +0 and -0
  uint64_t bits;
  std::memcpy(&bits, &Value, 8);
  bits = (bits >> 63) ? ~bits : (bits | (1ULL << 63));
  std::string s(8, '\0');
  for (int i = 0; i < 8; ++i) s[static_cast<size_t>(i)] = static_cast<char>(bits >> (56 - 8 * i));
  // Only zero bytes go, whatever the sign: the zero filler of a reader then
  // restores the exact value, and a shorter key is a lower one.
  while (s.size() > 1 && s.back() == '\0') s.pop_back();
  return s;
}

// Undoes CdxNumberKey, reading the bytes past Length as the zeros that were cut: BF F0 with Length
// 2 gives 1.0 again. A set top bit marks a value that was not negative.
double CdxNumberValue(const uint8_t* Bytes, int32_t Length) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | (i < Length ? Bytes[i] : 0);
  bits = (bits >> 63) ? (bits & ~(1ULL << 63)) : ~bits;
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

// ---------------------------------------------------------------- leaf packing

CdxLeafParams CdxLeafParams::For(int32_t KeyLen, int32_t StartBytes, int32_t StartBits, int64_t MaxRec) {
  // Both counts must be able to hold KeyLen itself, which fixes their width; the record number
  // gets the remaining bits. With KeyLen 10, StartBytes 2 and StartBits 16 the counts take 4 bits
  // each and 8 are left for the record number.
  CdxLeafParams p;
  const int32_t b = BitsFor(KeyLen);
  p.DupCntBits = p.TrlCntBits = b;
  p.DupCntMask = p.TrlCntMask = static_cast<uint8_t>(MakeMask(b));
  p.ShortBytes = StartBytes;
  p.RecNumBits = std::max(StartBits - 2 * b, 0);
  uint64_t mask = MakeMask(p.RecNumBits);
  // Whole bytes are added until MaxRec fits or the mask reaches 32 bits. Continuing with 8 record
  // bits, MaxRec 1000 exceeds 255, so the entry grows to 3 bytes with 16 record bits. MaxRec 0
  // leaves the starting size as it is.
  while (MaxRec > 0 && static_cast<uint64_t>(MaxRec) > mask && mask < 0xFFFFFFFFULL) {
    ++p.ShortBytes;
    p.RecNumBits += 8;
    mask = mask * 256 + 255;
  }
  p.RecNumMask = static_cast<uint32_t>(std::min<uint64_t>(mask, 0xFFFFFFFFULL));
  return p;
}

// Writes the entry layout into the node itself, so each leaf can have its own widths and a reader
// needs nothing but the page to unpack it.
void CdxLeafParams::Put(uint8_t* Node) const {
  XbPutLE32(Node + cdxblk::RECNUMMASK, RecNumMask);
  Node[cdxblk::DUPCNTMASK] = DupCntMask;
  Node[cdxblk::TRLCNTMASK] = TrlCntMask;
  Node[cdxblk::RECNUMBITS] = static_cast<uint8_t>(RecNumBits);
  Node[cdxblk::DUPCNTBITS] = static_cast<uint8_t>(DupCntBits);
  Node[cdxblk::TRLCNTBITS] = static_cast<uint8_t>(TrlCntBits);
  Node[cdxblk::SHORTBYTES] = static_cast<uint8_t>(ShortBytes);
}

// Returns false for a layout that cannot be unpacked, which ExtNodeBuild treats as damage. Eight
// bytes is the limit because an entry is handled as one 64-bit value, and two the least because
// the counts are read from a 16-bit window. The fields are already overwritten when it returns
// false.
bool CdxLeafParams::Get(const uint8_t* Node) {
  RecNumMask = XbGetLE32(Node + cdxblk::RECNUMMASK);
  DupCntMask = Node[cdxblk::DUPCNTMASK];
  TrlCntMask = Node[cdxblk::TRLCNTMASK];
  RecNumBits = Node[cdxblk::RECNUMBITS];
  DupCntBits = Node[cdxblk::DUPCNTBITS];
  TrlCntBits = Node[cdxblk::TRLCNTBITS];
  ShortBytes = Node[cdxblk::SHORTBYTES];
  // The counts sit at the top of the entry's last two bytes, the record
  // number at its bottom; they may not overlap.
  if (ShortBytes < 2 || ShortBytes > 8) return false;
  if (DupCntBits + TrlCntBits > 16) return false;
  return RecNumBits + DupCntBits + TrlCntBits <= 8 * ShortBytes;
}

void XBobjCDXTag::PutLeafEntry(uint8_t* Node, const CdxLeafParams& P, int32_t I, uint32_t RecNo, int32_t Dup,
                               int32_t Trail) {
  uint8_t* e = Node + cdxblk::EXTDATA + I * P.ShortBytes;
  const int32_t top = 8 * P.ShortBytes - 16;
  const int32_t dShift = 16 - P.TrlCntBits - P.DupCntBits;
  const int32_t tShift = 16 - P.TrlCntBits;
  uint64_t v = LoadLE(e, P.ShortBytes);
  // The bits of both counts are cleared before the new ones go in, and bits that belong to neither
  // field keep their value.
  const uint64_t countBits = ((static_cast<uint64_t>(P.DupCntMask) << dShift) |
                              (static_cast<uint64_t>(P.TrlCntMask) << tShift)) << top;
  const uint64_t counts = ((static_cast<uint64_t>(Dup & P.DupCntMask) << dShift) |
                           (static_cast<uint64_t>(Trail & P.TrlCntMask) << tShift)) << top;
  v = (v & ~static_cast<uint64_t>(P.RecNumMask)) | (RecNo & P.RecNumMask);
  v = (v & ~countBits) | counts;
  StoreLE(e, P.ShortBytes, v);
}

// ---------------------------------------------------------------- tag

XBobjCDXTag::XBobjCDXTag(XBobjIndexFile* PIF, const std::string& ITN, int32_t TagHdr, XBSETCDXCOLLATETYPE Collate)
    : XBobjIndexTag(PIF) {
  // Defaults for a tag that is not loaded; TagLoad replaces the length by the one in the header.
  KeyLength = 10;
  TagSig = "cdx";
  TagName = UpperAscii(ITN);
  COLLATETYPE = Collate;
  // A negative header position asks for a new tag. Its header is written as one block of
  // CDXHEADERSIZE bytes from TagBlock, so a second page is taken right after the first and its
  // number is not kept.
  if (TagHdr < 0) {
    TagBlock = PIF->GetAvailPage();
    PIF->GetAvailPage();
    TagChanged = true;
    OPTFLAGS = CDXOPTDEFAULT;
  } else {
    TagBlock = TagHdr;
    if (TagLoad()) {
      // TagLoad has already turned the unique and filter bits into UniqueKey and Conditional;
      // TagStore adds them to these defaults again.
      OPTFLAGS = CDXOPTDEFAULT;
    } else {
      // A constructor has no result, so failure is left in LoadFailed for the tag and in Corrupted
      // for the whole file.
      LoadFailed = true;
      PIF->Corrupted = true;
    }
  }
}

XBobjCDXTag::~XBobjCDXTag() {
  // An exception that left the destructor would end the program.
  try {
    TagClose();
  } catch (...) {
    // A write that fails while the tag goes has nowhere to report to.
  }
}

void XBobjCDXTag::Damaged() {
  // The file is told first, then the error is raised. Callers rely on control not coming back:
  // they go on to use the value they have just rejected.
  if (Owner) Owner->RaiseCorrupted(this);
  XbRaise(XBERRINDEXCORRUPTED, {CorruptName()});
}

int64_t XBobjCDXTag::PageLimit() const {
  if (!Owner) return 0;
  // The size already known is used here; ValidPage measures again only for a page beyond it.
  return Owner->DiskFile ? Owner->DiskFile->XbKnownSize() : Owner->PageCount();
}

bool XBobjCDXTag::ValidPage(int64_t PN, int64_t Limit) const {
  if (!Owner) return false;
  // Without a disk file page numbers run from 0 up to Limit; with one they are byte offsets.
  // Offset 0 is refused there, as the directory's header occupies it, and so is an offset that is
  // not a multiple of the page size.
  if (!Owner->DiskFile) return PN >= 0 && PN < Limit;
  // Limit may be a size seen earlier: a page past it is measured again.
  return PN >= CDXBLOKSIZE && PN % CDXBLOKSIZE == 0 &&
         (PN + CDXBLOKSIZE <= Limit || Owner->DiskFile->XbReaches(PN + CDXBLOKSIZE));
}

// Brings a value into the form in which keys are stored and compared. DoIndex runs each key
// through it before sorting, so a search value must take the same path to match.
void XBobjCDXTag::AdjustValue(TxbVariant* AKey, bool DoTrim) {
  // A value already in key form (a key read from the index) stays as it is.
  if (AKey->TypeOfVar == xbvtBinary) return;
  switch (KeyType) {
    case 'N':
    case 'D': {
      const double v = KeyType == 'D' ? static_cast<double>(AKey->GetDate()) : AKey->GetFloat();
      const std::string k = CdxNumberKey(v);
      AKey->PutBinary(k.data(), static_cast<int32_t>(k.size()));
      break;
    }
    default: {
      std::string s = AKey->GetString();
      if (DoTrim)
        while (!s.empty() && s.back() == ' ') s.pop_back();
      std::string trimmed = s;
      while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
      // Text that is all blanks has no general key and stays a string. The test uses a trimmed
      // copy but the key is built from s, so without DoTrim the trailing spaces get weights too.
      if (IsGeneral() && !trimmed.empty()) {
        const std::string k = CdxGeneralKey(s);
        AKey->PutBinary(k.data(), static_cast<int32_t>(k.size()));
      } else {
        AKey->PutString(s);
      }
      break;
    }
  }
}

// Leaf entries carry the record number in both Tag and Xtra, as ExtNodeBuild sets them. Xtra has
// to hold it because Tag becomes a page number once the key is passed up to a parent node.
bool XBobjCDXTag::KeyAdd(const XBobjIndexKeyData* Key) {
  XBobjIndexKeyData k(0);
  k.AssignLinks(Key);
  k.Xtra = k.Tag;
  return XBobjIndexTag::KeyAdd(&k);
}

bool XBobjCDXTag::IndexTagNew(const std::string& ITN, const std::string& KeyExp, const std::string& ForExp,
                              bool Ascnd, bool Uniq) {
  // The result of the base class is handed on by the early exits, which leave before any page is
  // written here.
  const bool base = XBobjIndexTag::IndexTagNew(ITN, KeyExp, ForExp, Ascnd, Uniq);
  InvertRead = !AscendKey;
  InvertCmpr = false;
  if (KeyExpr.empty()) {
    KeyType = 'C';
    KeyLength = 10;
  } else {
    if (!KeyFormFromValue(8, 8)) return base;
    // Room for a weight and a mark per text byte: a 20-byte text gets 40-byte keys. The cap keeps
    // the product within 16 bits until the check against CDXMAXKEYLEN.
    if (KeyType == 'C' && COLLATETYPE == GENERAL) KeyLength = static_cast<int16_t>(std::min(2 * KeyLength, 0x7FFF));
  }
  if (KeyLength < 1) return base;  // an expression without a value has no key
  // Refused before anything is written for the tag.
  if (KeyLength > CDXMAXKEYLEN) XbRaise(XBERRSORTLENGTH, {MaxSortSize, static_cast<int32_t>(KeyLength)});
  // An interior entry is the full key followed by 4 bytes of record number and 4 bytes of child
  // page, so a 10-byte key takes 18 bytes. TagLoad derives the same two values.
  EntryLength = static_cast<uint16_t>(KeyLength + 8);
  MaxKeys = static_cast<uint16_t>(cdxblk::INTSPACE / EntryLength);
  // Zeros occupy the header's place before DoIndex takes pages for the nodes. The real header
  // follows from TagStore at the end of DoIndex, when the root is known.
  uint8_t zero[CDXHEADERSIZE] = {};
  Owner->PageWrite(TagBlock, zero, CDXHEADERSIZE);
  DoIndex();
  return true;
}

int32_t XBobjCDXTag::GetTagRoot() {
  uint8_t h[CDXHEADERSIZE];
  // Reads the root from the header instead of using RootBlock, so a root stored there since the
  // tag was loaded is seen.
  if (!Owner->PageRead(TagBlock, h, CDXHEADERSIZE)) Damaged();
  return XbGetI32(h + cdxhdr::ROOT);
}

// Every check comes before the first assignment to the tag's layout, so a refused header changes
// nothing but TagChanged.
bool XBobjCDXTag::TagLoad() {
  TagChanged = false;
  uint8_t h[CDXHEADERSIZE];
  if (TagBlock < 0 || !Owner->PageRead(TagBlock, h, CDXHEADERSIZE)) return false;
  const int32_t root = XbGetI32(h + cdxhdr::ROOT);
  const int32_t keyLen = XbGetLE16(h + cdxhdr::KEY_LGTH);
  // A key length below 1 or above the limit would break the buffers and divisions that build on
  // it, and a root outside the file could not be read.
  if (root == 0 || !ValidPage(root, PageLimit()) || keyLen > CDXMAXKEYLEN || keyLen < 1) return false;
  const uint8_t opts = h[cdxhdr::INDEXOPTS];
  const char* pool = reinterpret_cast<const char*>(h + cdxhdr::KEYPOOL);
  const size_t keyExprLen = strnlen(pool, cdxhdr::KEYPOOLSIZE);
  // Only a header with the top option bit set may go without a key expression.
  if (opts <= 127 && keyExprLen == 0) return false;
  RootBlock = root;
  KeyLength = static_cast<int16_t>(keyLen);
  EntryLength = static_cast<uint16_t>(keyLen + 8);
  MaxKeys = static_cast<uint16_t>(cdxblk::INTSPACE / EntryLength);
  OPTFLAGS = opts;
  CHGINDICATOR = static_cast<int32_t>(GetBE32(h + cdxhdr::CHGFLAG));
  UniqueKey = (opts & CDXOPTUNIQUE) != 0;
  Conditional = (opts & CDXOPTFOR) != 0;
  AscendKey = XbGetLE16(h + cdxhdr::ASCDESC) == 0;
  InvertRead = !AscendKey;
  InvertCmpr = false;
  const char* kind = reinterpret_cast<const char*>(h + cdxhdr::COL8KIND);
  const std::string k8 = UpperAscii(std::string(kind, strnlen(kind, 8)));
  COLLATETYPE = k8 == "GENERAL" ? GENERAL : (k8 == "MACHINE" ? MACHINE : NOCOLLATE);
  KeyExpr.assign(pool, keyExprLen);
  ForExpr.clear();
  // The filter expression starts behind the zero that ends the key expression. For "NAME" that is
  // offset 5 of the pool, and the search for its end stops at the end of the pool.
  if (Conditional && keyExprLen + 1 < static_cast<size_t>(cdxhdr::KEYPOOLSIZE)) {
    const char* f = pool + keyExprLen + 1;
    ForExpr.assign(f, strnlen(f, cdxhdr::KEYPOOLSIZE - keyExprLen - 1));
  }
  PostTagExpression();
  if (Conditional) PostTagFilter();
  KeyType = EvaluatedKeyType('C');
  // Posting the expressions must not leave a tag that was only read marked for writing.
  TagChanged = false;
  return true;
}

bool XBobjCDXTag::TagStore() {
  // Nothing is written for an unchanged tag, so a caller that wants the header on disk must set
  // TagChanged first, as DoIndex does.
  if (!TagChanged) return true;
  uint8_t h[CDXHEADERSIZE] = {};
  const bool withFor = Conditional && !ForExpr.empty();
  uint8_t opts = OPTFLAGS;
  // The filter bit goes in only with a filter expression, so that TagLoad does not look for one
  // that is absent.
  if (UniqueKey) opts |= CDXOPTUNIQUE;
  if (withFor) opts |= CDXOPTFOR;
  const bool general = COLLATETYPE == GENERAL && !IsDirectory();
  XbPutI32(h + cdxhdr::ROOT, RootBlock);
  // The change counter is stored with its high byte first, unlike the low-byte-first fields around
  // it; TagLoad reads it back with GetBE32.
  MakeLeft2RightInt(CHGINDICATOR, h + cdxhdr::CHGFLAG);
  XbPutLE16(h + cdxhdr::KEY_LGTH, static_cast<uint16_t>(KeyLength));
  h[cdxhdr::INDEXOPTS] = opts;
  h[cdxhdr::INDEXSIG] = general ? CDXSIGGENERAL : CDXSIGDEFAULT;
  // Eight bytes are the seven letters and the closing zero.
  if (general) std::memcpy(h + cdxhdr::COL8KIND, "GENERAL", 8);
  XbPutLE16(h + cdxhdr::ASCDESC, AscendKey ? 0 : 1);
  // Two bytes of the pool stay free for the zeros that end the two expressions. The header starts
  // out zeroed, so they need not be written.
  const size_t keyLen = std::min<size_t>(KeyExpr.size(), cdxhdr::KEYPOOLSIZE - 2);
  const size_t forLen = withFor ? std::min<size_t>(ForExpr.size(), cdxhdr::KEYPOOLSIZE - 2 - keyLen) : 0;
  // The stored lengths count the closing zero. "NAME" with the filter "AGE>5" gives 5 here, 6 for
  // the filter and 5 for the key; without a filter its length is 1.
  XbPutLE16(h + cdxhdr::RESERVE4, static_cast<uint16_t>(keyLen ? keyLen + 1 : 0));
  XbPutLE16(h + cdxhdr::FOREXPLEN, static_cast<uint16_t>(withFor ? forLen + 1 : 1));
  XbPutLE16(h + cdxhdr::KEYEXPLEN, static_cast<uint16_t>(keyLen + 1));
  std::memcpy(h + cdxhdr::KEYPOOL, KeyExpr.data(), keyLen);
  if (withFor) std::memcpy(h + cdxhdr::KEYPOOL + keyLen + 1, ForExpr.data(), forLen);
  Owner->PageWrite(TagBlock, h, CDXHEADERSIZE);
  TagChanged = false;
  return true;
}

// ---------------------------------------------------------------- nodes

bool XBobjCDXTag::PageLoad(int32_t PN, XBobjIndexKey* PIK) {
  uint8_t b[CDXBLOKSIZE];
  // Taken once per page and passed on, so that checking the many children of an interior node does
  // not fetch the limit each time.
  const int64_t limit = PageLimit();
  if (!ValidPage(PN, limit) || !Owner->PageRead(PN, b, CDXBLOKSIZE)) Damaged();
  const int32_t atr = XbGetLE16(b + cdxblk::NODE_ATR);
  // Only two attribute bits are known: 1 for a root and 2 for a leaf. A tree of a single page has
  // both, which gives 3.
  if (atr > 3) Damaged();
  const bool leaf = (atr & 2) != 0;
  PIK->IsRoot = (atr & 1) != 0;
  PIK->PageType = leaf ? (PIK->IsRoot ? ptRootLeaf : ptLeaf) : (PIK->IsRoot ? ptRoot : ptNode);
  PIK->Left = XbGetI32(b + cdxblk::LEFT_PTR);
  PIK->Right = XbGetI32(b + cdxblk::RGHT_PTR);
  if (leaf)
    ExtNodeBuild(b, PIK);
  else
    IntNodeBuild(b, PIK, limit);
  return true;
}

// Undoes the packing of ExtNodeWrite. Entries run up from EXTDATA while key bytes run down from
// the end of the page, and each key holds only what differs from the one before it, so the keys
// can be unpacked only in order. After "SMITH" in a 10-byte key, "SMYTH" has d 2 and t 5 and
// supplies just "YTH".
void XBobjCDXTag::ExtNodeBuild(const uint8_t* Node, XBobjIndexKey* PIK) {
  CdxLeafParams p;
  if (!p.Get(Node)) Damaged();
  const int32_t ct = XbGetLE16(Node + cdxblk::ENTRY_CT);
  // The entries alone must fit the space they share with the key bytes, or the loop would read
  // past the page.
  if (ct * p.ShortBytes > EXTSPACE) Damaged();
  PIK->Space = XbGetLE16(Node + cdxblk::FREESPACE);
  PIK->RNMask = p.RecNumMask;
  PIK->DCMask = p.DupCntMask;
  PIK->TCMask = p.TrlCntMask;
  PIK->RNBits = static_cast<uint8_t>(p.RecNumBits);
  PIK->DCBits = static_cast<uint8_t>(p.DupCntBits);
  PIK->TCBits = static_cast<uint8_t>(p.TrlCntBits);
  PIK->ReqByte = static_cast<uint8_t>(p.ShortBytes);
  const int32_t kl = KeyLength;
  const bool text = KeyType == 'C';
  const bool general = IsGeneral();
  uint8_t work[256];
  std::memset(work, ' ', sizeof work);
  int32_t prevLen = 0;
  int32_t keyPos = CDXBLOKSIZE;
  const int32_t entriesEnd = cdxblk::EXTDATA + ct * p.ShortBytes;
  const int32_t top = 8 * p.ShortBytes - 16;
  for (int32_t i = 0; i < ct; ++i) {
    const uint8_t* e = Node + cdxblk::EXTDATA + i * p.ShortBytes;
    const uint32_t rec = XbGetLE32(e) & p.RecNumMask;
    // The counts are taken from the top 16 bits of the entry. The 3-byte entry 05 00 32 with 4-bit
    // counts gives w 0x3200, so t is 3 and d is 2.
    const uint32_t w = static_cast<uint32_t>(LoadLE(e, p.ShortBytes) >> top) & 0xFFFF;
    const int32_t t = static_cast<int32_t>((w >> (16 - p.TrlCntBits)) & p.TrlCntMask);
    const int32_t d = static_cast<int32_t>((w >> (16 - p.TrlCntBits - p.DupCntBits)) & p.DupCntMask);
    // A key cannot share more bytes than its predecessor had, and the shared and missing bytes
    // together cannot exceed the key. This also keeps n from going negative.
    if (t > kl || d > prevLen || d + t > kl) Damaged();
    const int32_t n = kl - t - d;
    keyPos -= n;
    // Key bytes that reached down into the entries would mean that the two areas overlap.
    if (keyPos < entriesEnd) Damaged();
    std::memcpy(work + d, Node + keyPos, static_cast<size_t>(n));
    int32_t len = kl - t;
    // Clears what a longer previous key left behind the new one.
    std::memset(work + len, 0, static_cast<size_t>(kl - len));
    // The stored length is kept before blanks are trimmed below, because the next entry's shared
    // count refers to that length.
    prevLen = len;
    if (text) {
      // Trailing marks are stored as their low four bits; adding 240 makes 1 into 0xF1 again.
      // Bytes shared with the previous key are already restored in work, so the loop stops at
      // them. The first byte is left alone.
      if (general)
        for (int32_t q = len - 1; q > 0 && work[q] < 16; --q) work[q] = static_cast<uint8_t>(work[q] + 240);
      const int32_t z = static_cast<int32_t>(strnlen(reinterpret_cast<const char*>(work), static_cast<size_t>(len)));
      if (z != len)
        for (int32_t q = 0; q < len; ++q)
          if (work[q] == 0) work[q] = ' ';
      if (!general)
        while (len > 0 && work[len - 1] == ' ') --len;
    }
    // The pointer owns the key until Add takes it over, so nothing leaks if filling it raises an
    // error.
    std::unique_ptr<XBobjIndexKeyData> k(NewPageKey());
    k->PutBinary(work, len);
    if (text && !general) k->TypeOfVar = xbvtText;
    k->Tag = k->Xtra = static_cast<int32_t>(rec);
    PIK->Add(k.release());
  }
}

// Interior entries have a fixed size and hold whole keys, so unlike leaf entries each can be read
// by itself.
void XBobjCDXTag::IntNodeBuild(const uint8_t* Node, XBobjIndexKey* PIK, int64_t Limit) {
  const int32_t ct = XbGetLE16(Node + cdxblk::ENTRY_CT);
  if (ct > MaxKeys || ct * EntryLength > cdxblk::INTSPACE) Damaged();
  const int32_t kl = KeyLength;
  const bool text = KeyType == 'C';
  const bool general = IsGeneral();
  uint8_t key[256];
  for (int32_t i = 0; i < ct; ++i) {
    const uint8_t* e = Node + cdxblk::INTDATA + i * EntryLength;
    std::memcpy(key, e, static_cast<size_t>(kl));
    const int32_t rec = MakeLongInt(e + kl);
    const int32_t child = MakeLongInt(e + kl + 4);
    // Checked while loading, so that a walk down the tree does not follow a pointer out of the
    // file.
    if (!ValidPage(child, Limit)) Damaged();
    int32_t len = kl;
    if (text) {
      while (len > 0 && key[len - 1] == ' ') --len;
      if (general)
        for (int32_t q = len - 1; q > 0 && key[q] < 16; --q) key[q] = static_cast<uint8_t>(key[q] + 240);
    } else {
      // Number keys have at most 8 bytes and drop their trailing zeros, which brings them back to
      // the short form of CdxNumberKey.
      len = std::min(len, 8);
      while (len > 0 && key[len - 1] == 0) --len;
    }
    // Two entries of one node never share a child: a walk would revisit it
    // through the cached page without loading anything.
    for (int32_t j = 0; j < PIK->Count(); ++j)
      if (PIK->Entry(j)->Tag == child) Damaged();
    std::unique_ptr<XBobjIndexKeyData> k(NewPageKey());
    k->PutBinary(key, len);
    if (text && !general) k->TypeOfVar = xbvtText;
    // Here Tag is the child page and Xtra the record number, whereas in a leaf both are the record
    // number.
    k->Tag = child;
    k->Xtra = rec;
    PIK->Add(k.release());
  }
}

int64_t XBobjCDXTag::LeafRecordLimit(const XBobjIndexKey* PIK) const {
  // The result sets how wide record numbers are in a packed leaf. In the directory they are header
  // offsets, so the file size bounds them instead of the table's record count.
  int64_t m = 0;
  if (IsDirectory()) {
    m = Owner->DiskFile ? Owner->DiskFile->XbFileSize() : Owner->PageCount();
  } else if (XBO_dBaseFld* t = Table()) {
    m = t->NUMRECS;
  }
  // A record number the page holds always fits its entry.
  for (int32_t i = 0; i < PIK->Count(); ++i) m = std::max<int64_t>(m, static_cast<uint32_t>(PIK->Entry(i)->Tag));
  return m;
}

void XBobjCDXTag::WriteNode(int32_t PN, const uint8_t* Node) { Owner->PageWrite(PN, Node, CDXBLOKSIZE); }

void XBobjCDXTag::LinkLeftNeighbour(int32_t Left, int32_t NewRight) {
  // -1 means that the page is the leftmost of its level and there is no neighbour to change.
  if (Left == -1) return;
  uint8_t b[CDXBLOKSIZE];
  if (!ValidPage(Left, PageLimit()) || !Owner->PageRead(Left, b, CDXBLOKSIZE)) Damaged();
  // Only the right link changes; the rest of the page goes back as it was read.
  XbPutI32(b + cdxblk::RGHT_PTR, NewRight);
  WriteNode(Left, b);
}

void XBobjCDXTag::ExtNodeWrite(uint8_t* Node, XBobjIndexKey* PIK, int32_t From, int32_t To,
                               const CdxLeafParams& P) {
  // Clearing starts at FREESPACE because PageStore has already filled in the attribute and the two
  // links before it.
  std::memset(Node + cdxblk::FREESPACE, 0, CDXBLOKSIZE - cdxblk::FREESPACE);
  P.Put(Node);
  XbPutLE16(Node + cdxblk::ENTRY_CT, static_cast<uint16_t>(To - From));
  const int32_t kl = KeyLength;
  const bool general = IsGeneral();
  int32_t keyPos = CDXBLOKSIZE;
  int32_t space = EXTSPACE;
  const XBobjIndexKeyData* prev = nullptr;
  for (int32_t i = From; i < To; ++i) {
    const XBobjIndexKeyData* k = PIK->Entry(i);
    const int32_t len = KeyBytes(k, kl);
    const int32_t t = kl - len;
    // The first key of a node has no predecessor and is stored whole. The comparison uses the keys
    // as held in memory, before any mark is reduced.
    const int32_t d = prev ? FindDupLength(k->Memory, len, prev->Memory, KeyBytes(prev, kl)) : 0;
    PutLeafEntry(Node, P, i - From, static_cast<uint32_t>(k->Tag), d, t);
    const int32_t n = len - d;
    keyPos -= n;
    // The split chose parts that fit; nothing is written past the entries.
    if (keyPos < cdxblk::EXTDATA + (i - From + 1) * P.ShortBytes) Damaged();
    if (n > 0) std::memcpy(Node + keyPos, k->Memory + d, static_cast<size_t>(n));
    // Reduces the trailing marks to their low four bits, 0xF1 to 01, within the bytes just
    // written. ExtNodeBuild reverses this.
    if (general)
      for (int32_t q = keyPos + n - 1; q >= keyPos && Node[q] >= 240; --q) Node[q] = static_cast<uint8_t>(Node[q] & 0x0F);
    // One entry plus the key bytes actually stored: with 3-byte entries and 10-byte keys, a 5-byte
    // key sharing 2 bytes takes 3 + 10 - 2 - 5 = 6.
    space -= P.ShortBytes + kl - d - t;
    prev = k;
  }
  XbPutLE16(Node + cdxblk::FREESPACE, static_cast<uint16_t>(std::max(space, 0)));
}

void XBobjCDXTag::IntNodeWrite(uint8_t* Node, XBobjIndexKey* PIK, int32_t From, int32_t To) {
  const int32_t kl = KeyLength;
  const bool text = KeyType == 'C';
  // Unused key bytes hold blanks for text and zeros otherwise, the same filler that IntNodeBuild
  // trims off again.
  std::memset(Node + cdxblk::INTDATA, text ? ' ' : 0, cdxblk::INTSPACE);
  XbPutLE16(Node + cdxblk::ENTRY_CT, static_cast<uint16_t>(To - From));
  for (int32_t i = From; i < To; ++i) {
    const XBobjIndexKeyData* k = PIK->Entry(i);
    uint8_t* e = Node + cdxblk::INTDATA + (i - From) * EntryLength;
    const int32_t len = KeyBytes(k, kl);
    std::memset(e, text ? ' ' : 0, static_cast<size_t>(kl));
    if (len > 0) std::memcpy(e, k->Memory, static_cast<size_t>(len));
    if (IsGeneral())
      for (int32_t q = len - 1; q >= 0 && e[q] >= 240; --q) e[q] = static_cast<uint8_t>(e[q] & 0x0F);
    // Both numbers go high byte first, record number before child page, as IntNodeBuild expects
    // them.
    MakeLeft2RightInt(k->Xtra, e + kl);
    MakeLeft2RightInt(k->Tag, e + kl + 4);
  }
}

// Writes the node and splits it if it no longer fits. The part boundaries are settled first, then
// pages are taken and announced to the parent, and only then is anything written, because
// neighbouring parts need each other's addresses.
bool XBobjCDXTag::PageStore(XBobjIndexKey* PIK) {
  const bool leaf = PIK->IsLeaf();
  const int32_t n = PIK->Count();
  const int32_t kl = KeyLength;
  CdxLeafParams p;
  // One layout serves all parts, chosen for the largest record number, so the sizes computed below
  // are those ExtNodeWrite will use.
  if (leaf) p = CdxLeafParams::For(kl, 2, 16, LeafRecordLimit(PIK));
  // Bytes key i takes in a leaf after key i - 1 of the same node (First:
  // the node's first key, stored whole).
  auto cost = [&](int32_t i, bool First) {
    const XBobjIndexKeyData* k = PIK->Entry(i);
    const int32_t len = KeyBytes(k, kl);
    int32_t d = 0;
    if (!First) {
      const XBobjIndexKeyData* q = PIK->Entry(i - 1);
      d = FindDupLength(k->Memory, len, q->Memory, KeyBytes(q, kl));
    }
    return p.ShortBytes + len - d;
  };
  auto partSize = [&](int32_t From, int32_t To) {
    int32_t s = 0;
    // The part's first key counts in full, since it cannot share bytes with a key on another page.
    for (int32_t i = From; i < To; ++i) s += cost(i, i == From);
    return s;
  };
  // The node's parts: [bounds[j], bounds[j + 1]).
  std::vector<int32_t> bounds{0};
  for (int32_t from = 0;;) {
    const int32_t rest = n - from;
    int32_t take;
    if (leaf) {
      // A leaf that would be exactly full is split as well, while a part made by the split may
      // fill its page completely.
      if (partSize(from, n) < EXTSPACE) break;
      // The leading part while the running total stays below 250, kept when
      // both parts fit; else the largest leading part that fits.
      int32_t total = 0;
      take = 0;
      while (from + take < n) {
        const int32_t c = cost(from + take, take == 0);
        // The first key is taken whatever its size, so a part is not empty.
        if (take > 0 && total + c >= 250) break;
        total += c;
        ++take;
      }
      if (partSize(from + take, n) > EXTSPACE) {
        total = 0;
        take = 0;
        // Stopping before the last key leaves at least one for the part that follows.
        while (from + take < n - 1) {
          const int32_t c = cost(from + take, take == 0);
          if (take > 0 && total + c > EXTSPACE) break;
          total += c;
          ++take;
        }
      }
    } else {
      if (rest <= MaxKeys) break;
      // The larger half goes first: with MaxKeys 27, 28 keys become 14 and 14, and 29 become 15
      // and 14. What remains is tested again in the next round.
      take = std::min<int32_t>(rest - rest / 2, MaxKeys);
    }
    // Advancing by at least one key keeps the loop from standing still.
    from += std::max(take, 1);
    bounds.push_back(from);
  }
  bounds.push_back(n);
  const int32_t parts = static_cast<int32_t>(bounds.size()) - 1;
  const XBsetPageType pt = PIK->PageType;
  uint8_t b[CDXBLOKSIZE];
  auto build = [&](int32_t From, int32_t To, bool Root, int32_t Left, int32_t Right) {
    std::memset(b, 0, sizeof b);
    XbPutLE16(b + cdxblk::NODE_ATR, static_cast<uint16_t>((leaf ? 2 : 0) + (Root ? 1 : 0)));
    XbPutI32(b + cdxblk::LEFT_PTR, Left);
    XbPutI32(b + cdxblk::RGHT_PTR, Right);
    if (leaf)
      ExtNodeWrite(b, PIK, From, To, p);
    else
      IntNodeWrite(b, PIK, From, To);
  };
  if (parts == 1) {
    // A node without an owner is the root, which sets the root bit.
    build(0, n, PIK->Owner == nullptr, PIK->Left, PIK->Right);
    WriteNode(PIK->Page, b);
    return true;
  }
  // The leading parts go to new pages, each announced to the parent; the
  // last part stays at the page's own address (which a root split moves).
  std::vector<int32_t> pages;
  for (int32_t j = 0; j + 1 < parts; ++j) {
    pages.push_back(Owner->GetAvailPage());
    // The parent's entry for a new page is a copy of that page's last key, with Tag set to the
    // page. The last part keeps the node's highest key, so the parent's existing entry still
    // describes it.
    std::unique_ptr<XBobjIndexKeyData> sep(PIK->Entry(bounds[j + 1] - 1)->CloneLinks());
    sep->Tag = pages.back();
    PIK->AddNodeKey(sep.get());
  }
  const int32_t oldLeft = PIK->Left;
  for (int32_t j = 0; j + 1 < parts; ++j) {
    const int32_t left = j == 0 ? oldLeft : pages[static_cast<size_t>(j) - 1];
    // PIK->Page is read only after the AddNodeKey calls, as a root split can have changed it.
    const int32_t right = j + 2 < parts ? pages[static_cast<size_t>(j) + 1] : PIK->Page;
    build(bounds[j], bounds[j + 1], false, left, right);
    WriteNode(pages[static_cast<size_t>(j)], b);
  }
  // The old left neighbour still points at this page and must now lead to the first new one, or a
  // walk to the right would skip the new pages.
  LinkLeftNeighbour(oldLeft, pages.front());
  PIK->Left = pages.back();
  build(bounds[parts - 1], n, false, PIK->Left, PIK->Right);
  WriteNode(PIK->Page, b);
  // After a split the node is no longer the root, so its type in memory has to match the cleared
  // root bit.
  PIK->PageType = leaf ? ptLeaf : (pt == ptRoot || pt == xbpage::ptUnknown ? ptNode : pt);
  return true;
}

void XBobjCDXTag::EmptyRoot() {
  uint8_t b[CDXBLOKSIZE] = {};
  // Root and leaf at once, with no entries and no neighbours.
  XbPutLE16(b + cdxblk::NODE_ATR, 3);
  XbPutI32(b + cdxblk::LEFT_PTR, -1);
  XbPutI32(b + cdxblk::RGHT_PTR, -1);
  XbPutLE16(b + cdxblk::FREESPACE, EXTSPACE);
  // MaxRec 0 keeps the entry at 4 bytes. With a 10-byte key the counts take 8 of the 24 bits and
  // 16 remain for record numbers; PageStore picks a new layout when keys arrive.
  CdxLeafParams::For(KeyLength, 4, 24, 0).Put(b);
  // Only the member changes here; the caller must set TagChanged and call TagStore for the header
  // to point at the new root.
  RootBlock = Owner->GetAvailPage();
  WriteNode(RootBlock, b);
}

// ---------------------------------------------------------------- build

void XBobjCDXTag::DoIndex() {
  // The directory has no key expression to evaluate over the table, so it starts out empty.
  if (IsDirectory()) {
    EmptyRoot();
    TagChanged = true;
    TagStore();
    return;
  }
  XBO_dBaseFld* t = Table();
  XBobjSortCDX sorter(this, UniqueKey, true, nullptr);
  XBobjIndexKeyData key(256);
  const bool withFor = Conditional && !ForExpr.empty();
  auto process = [&] {
    if (withFor && !SolveFilter()) return;
    bool chg = false;
    SolveExpression(&key, chg);
    AdjustValue(&key, KeyType == 'C');
    // A key longer than the tag allows is cut, so the sorter gets no key above KeyLength.
    if (key.SizeOfVar > KeyLength) key.SizeOfVar = KeyLength;
    if (key.TypeOfVar == xbvtBinary && key.SizeOfVar < KeyLength) {
      // Binary keys reach the sorter at full length, so that a key that is
      // a prefix of another sorts before it whatever the record numbers.
      const int32_t len = key.SizeOfVar;
      key.CheckBuffer(KeyLength);
      std::memset(key.Memory + len, 0, static_cast<size_t>(KeyLength - len));
      key.SizeOfVar = KeyLength;
    }
    sorter.AddKey(&key, t->RECNUMBER);
  };
  if (t) {
    t->XbStatusUpdate(StatusStart, StatusIndexTo, t->NUMRECS);
    if (Owner->DiskFile) {
      // Straight from the file: deleted and filtered records alike.  The
      // table's record is back afterwards.
      struct Keep {
        XBO_dBaseFld* t;
        std::vector<uint8_t> rec;
        int32_t no;
        // Runs also when evaluating an expression raises an error, so the caller's record and its
        // number return either way. Without a record buffer rec is empty and nothing is copied.
        ~Keep() {
          if (!rec.empty()) std::memcpy(t->CURRECORD, rec.data(), rec.size());
          t->RECNUMBER = no;
        }
      } keep{t, std::vector<uint8_t>(t->CURRECORD, t->CURRECORD + (t->CURRECORD ? t->RECLEN : 0)), t->RECNUMBER};
      for (int32_t n = 1; n <= t->NUMRECS; ++n) {
        // A short read ends the scan, so a record that is not wholly in the file gets no key.
        if (t->XbRead(t->RecordOffset(n), t->CURRECORD, static_cast<uint32_t>(t->RECLEN)) < t->RECLEN) break;
        if (t->XBVISENCRYPTED) DBEncryption(t->XBVPASSWORDIN, t->CURRECORD, t->CURRECORD, 0, t->RECLEN);
        // Set before process, which hands this number to the sorter along with the key.
        t->RECNUMBER = n;
        process();
        t->XbStatusUpdate(StatusIndexTo, n, 0);
      }
    } else {
      struct State {
        XBO_dBaseFld* t;
        // Clears the state even if the scan is cut short by an error.
        ~State() { t->XBVINDEXSTATE = false; }
      } state{t};
      t->XBVINDEXSTATE = true;
      t->XbGetRec(TOP_RECORD);
      while (!t->FILE_EOF) {
        process();
        t->XbStatusUpdate(StatusIndexTo, t->RECNUMBER, 0);
        t->XbGetRec(NEXT_RECORD);
      }
    }
    t->XbStatusUpdate(StatusStop, 0, 0);
    t->XbStatusUpdate(StatusStart, StatusIndexWr, sorter.KeyTot);
  }
  if (sorter.Count() > 0) {
    sorter.OutputWord();
    sorter.Finish();
  } else {
    // No keys, from an empty table or a filter that matches nothing, still need a root page,
    // because TagLoad refuses a header whose root is 0.
    EmptyRoot();
  }
  if (t) t->XbStatusUpdate(StatusStop, 0, 0);
  // The header is stored last, when the nodes it leads to are written; TagStore would skip it
  // without this flag.
  TagChanged = true;
  TagStore();
}

}  // namespace vantrel
