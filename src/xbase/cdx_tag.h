// CDX tags: one index order of a FoxPro compound index (or of a memory
// index).  A 1024-byte header (two pages), 512-byte nodes addressed by byte
// offset (page numbers in a memory index), interior entries of key, record
// and child, and compact leaves whose entries are bit fields with front- and
// tail-compressed key bytes packed from the end of the node.
//
// Key forms: character keys as text (or, under the GENERAL collation, as
// weight bytes followed by mark bytes), numbers and dates as an 8-byte
// double written most significant byte first with its sign folded so the
// bytes sort like the numbers, trailing zero bytes dropped.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "xbase/index_file.h"
#include "xbase/index_tag.h"

namespace vantrel {

inline constexpr int32_t CDXBLOKSIZE = 512;
inline constexpr int32_t CDXHEADERSIZE = 1024;
inline constexpr uint8_t CDXSIGDEFAULT = 1;
inline constexpr uint8_t CDXSIGGENERAL = 2;
inline constexpr int32_t EXTSPACE = 488;
inline constexpr int32_t CDXMAXKEYLEN = 240;

// Tag header fields (little-endian, except CHGFLAG: most significant first).
namespace cdxhdr {
inline constexpr int ROOT = 0;
inline constexpr int FREEPTR = 4;
inline constexpr int CHGFLAG = 8;
inline constexpr int KEY_LGTH = 12;
inline constexpr int INDEXOPTS = 14;
inline constexpr int INDEXSIG = 15;
inline constexpr int RESERVE3 = 16;
inline constexpr int COL8KIND = 494;
inline constexpr int ASCDESC = 502;
inline constexpr int RESERVE4 = 504;
inline constexpr int FOREXPLEN = 506;
inline constexpr int RESERVE5 = 508;
inline constexpr int KEYEXPLEN = 510;
inline constexpr int KEYPOOL = 512;
inline constexpr int KEYPOOLSIZE = 512;
}  // namespace cdxhdr
static_assert(cdxhdr::KEYPOOL + cdxhdr::KEYPOOLSIZE == CDXHEADERSIZE);

// Node fields.  Interior entries (KEY_LGTH + 8 bytes) start at INTDATA: the
// key, the record number and the child offset, both most significant first.
namespace cdxblk {
inline constexpr int NODE_ATR = 0;
inline constexpr int ENTRY_CT = 2;
inline constexpr int LEFT_PTR = 4;
inline constexpr int RGHT_PTR = 8;
inline constexpr int INTDATA = 12;
inline constexpr int INTSPACE = 500;
inline constexpr int FREESPACE = 12;
inline constexpr int RECNUMMASK = 14;
inline constexpr int DUPCNTMASK = 18;
inline constexpr int TRLCNTMASK = 19;
inline constexpr int RECNUMBITS = 20;
inline constexpr int DUPCNTBITS = 21;
inline constexpr int TRLCNTBITS = 22;
inline constexpr int SHORTBYTES = 23;
inline constexpr int EXTDATA = 24;
}  // namespace cdxblk
static_assert(cdxblk::INTDATA + cdxblk::INTSPACE == CDXBLOKSIZE);
static_assert(cdxblk::EXTDATA + EXTSPACE == CDXBLOKSIZE);

// INDEXOPTS bits.
inline constexpr uint8_t CDXOPTUNIQUE = 1;
inline constexpr uint8_t CDXOPTFOR = 8;
inline constexpr uint8_t CDXOPTDEFAULT = 96;
inline constexpr uint8_t CDXOPTCOMPOUND = 224;

enum XBSETCDXCOLLATETYPE : uint8_t { NOCOLLATE = 0, MACHINE = 1, GENERAL = 2 };

// The collation the next tag added to a CDX file gets.  One per thread: the
// server runs each connection's script on a thread of its own, and one
// connection's choice must not decide another's new tag.
extern thread_local XBSETCDXCOLLATETYPE XBBYTCDXCOLLATEINFO;

// The GENERAL collation: a weight and a mark per byte, and the ligature
// table (at a weight w: byte w + 1 marks a ligature, bytes w + 2 and w + 4
// are its weights, w + 3 and w + 5 its marks).
extern const std::array<uint8_t, 256> XBARYCDXCOLLATETABLE;
extern const std::array<uint8_t, 256> XBARYCDXCOLLATEMASK;
extern const std::array<uint8_t, 32> XBARYCDXCOLLATELIGATURE;

// The GENERAL form of a text: its weights followed by its marks.
std::string CdxGeneralKey(const std::string& Text);
// The sortable bytes of a double (1 to 8, trailing zero bytes dropped).
std::string CdxNumberKey(double Value);
// The double a stored numeric key holds (missing bytes are zeros).
double CdxNumberValue(const uint8_t* Bytes, int32_t Length);

// Packing parameters of a leaf.
struct CdxLeafParams {
  int32_t ShortBytes = 0;
  int32_t RecNumBits = 0;
  uint32_t RecNumMask = 0;
  int32_t DupCntBits = 0;
  int32_t TrlCntBits = 0;
  uint8_t DupCntMask = 0;
  uint8_t TrlCntMask = 0;

  // Start at StartBytes bytes with StartBits - 2b record-number bits for a
  // key of KeyLen bytes (b bits per count), grown one byte at a time while
  // MaxRec exceeds the record-number mask.
  static CdxLeafParams For(int32_t KeyLen, int32_t StartBytes, int32_t StartBits, int64_t MaxRec);
  void Put(uint8_t* Node) const;
  // False when the node's fields do not describe a usable layout.
  bool Get(const uint8_t* Node);
};

class XBobjCDXTag : public XBobjIndexTag {
 public:
  // TagHdr -1: a new tag taking two pages for its header.  An existing tag
  // loads its header; a header that fails its checks marks the file
  // corrupted (LoadFailed tells).
  XBobjCDXTag(XBobjIndexFile* PIF, const std::string& ITN, int32_t TagHdr,
              XBSETCDXCOLLATETYPE Collate = NOCOLLATE);
  ~XBobjCDXTag() override;

  uint8_t OPTFLAGS = CDXOPTDEFAULT;
  XBSETCDXCOLLATETYPE COLLATETYPE = NOCOLLATE;
  int32_t CHGINDICATOR = 0;
  bool LoadFailed = false;

  void AdjustValue(TxbVariant* AKey, bool DoTrim) override;
  bool IndexTagNew(const std::string& ITN, const std::string& KeyExp, const std::string& ForExp, bool Ascnd,
                   bool Uniq) override;
  bool KeyAdd(const XBobjIndexKeyData* Key) override;
  int32_t GetTagRoot() override;
  bool PageLoad(int32_t PN, XBobjIndexKey* PIK) override;
  bool PageStore(XBobjIndexKey* PIK) override;
  bool TagLoad() override;
  bool TagStore() override;

  // Builds the nodes of the tag from the table.
  void DoIndex();
  // A zero-filled root leaf at a new page.
  void EmptyRoot();

  bool IsDirectory() const { return OPTFLAGS > 127; }
  bool IsGeneral() const { return KeyType == 'C' && COLLATETYPE == GENERAL && !IsDirectory(); }

  // Leaf codec, shared with the builder.  Writes one entry (record number,
  // d and t) at index I, keeping the neighbouring bits.
  static void PutLeafEntry(uint8_t* Node, const CdxLeafParams& P, int32_t I, uint32_t RecNo, int32_t Dup,
                           int32_t Trail);
  // The largest record number a page-store leaf must hold.
  int64_t LeafRecordLimit(const XBobjIndexKey* PIK) const;

 private:
  void ExtNodeBuild(const uint8_t* Node, XBobjIndexKey* PIK);
  void IntNodeBuild(const uint8_t* Node, XBobjIndexKey* PIK, int64_t Limit);
  void ExtNodeWrite(uint8_t* Node, XBobjIndexKey* PIK, int32_t From, int32_t To, const CdxLeafParams& P);
  void IntNodeWrite(uint8_t* Node, XBobjIndexKey* PIK, int32_t From, int32_t To);
  // Bytes of the file (pages of a memory index) a node must lie within.
  int64_t PageLimit() const;
  bool ValidPage(int64_t PN, int64_t Limit) const;
  void WriteNode(int32_t PN, const uint8_t* Node);
  void LinkLeftNeighbour(int32_t Left, int32_t NewRight);
  [[noreturn]] void Damaged();
};

}  // namespace vantrel
