// MDX index files: the dBase IV multiple index.  A header area (file header
// and a directory of up to 48 tag descriptors), one header page per tag and
// B-tree node pages.  Every address counts 512-byte blocks; a page is
// CHUNKSINPAGE blocks.  Integers are little-endian.  Numeric keys are
// 12-byte decimals (FLT2BCD, BCD2FLT), dates 8-byte doubles, text
// blank-padded.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xbase/index_file.h"
#include "xbase/index_tag.h"
#include "xbase/sorter.h"

namespace vantrel {

inline constexpr int32_t MDXBLOKSIZE = 512;
inline constexpr int32_t MDXSIGNATURE = 2;
inline constexpr int32_t MDXTAGSAVAIL = 48;

// File header fields.
namespace mdxhdr {
inline constexpr int VERSION = 0;
inline constexpr int BUILDDATE = 1;
inline constexpr int DBFFILENAME = 4;
inline constexpr int DBFFILENAME_LEN = 9;
inline constexpr int CHUNKSINPAGE = 20;
inline constexpr int BYTESINPAGE = 22;
inline constexpr int PRODUCTION = 24;
inline constexpr int TAGSAVAIL = 25;
inline constexpr int TAGDESCSIZE = 26;
inline constexpr int TAGSUSED = 28;
inline constexpr int NEXTBLOCK = 32;
inline constexpr int FREELIST = 36;
inline constexpr int FREEBLKS = 40;
inline constexpr int CREATEDATE = 44;
inline constexpr int TAGARRAY = 512;
inline constexpr int DESCSIZE = 32;
}  // namespace mdxhdr
// Tag descriptor fields (from the descriptor's start).
namespace mdxdesc {
inline constexpr int TAGHEADER = 0;
inline constexpr int TAGNAME = 4;
inline constexpr int TAGNAME_MAX = 10;  // characters before the closing zero
inline constexpr int FIELDTAG = 15;
inline constexpr int PREVTAG = 16;
inline constexpr int NEXTTAG = 17;
inline constexpr int OWNRTAG = 18;
inline constexpr int TAGSIG = 19;
inline constexpr int INDEXTYPE = 20;
}  // namespace mdxdesc
// Tag header page fields.
namespace mdxtag {
inline constexpr int ROOT = 0;
inline constexpr int TYPEFLAGS = 8;
inline constexpr int TYPEKEY = 9;
inline constexpr int KEYLENGTH = 12;
inline constexpr int KEYSMAX = 14;
inline constexpr int NUMERICKEY = 16;
inline constexpr int ENTRYLENGTH = 18;
inline constexpr int VERSION = 20;
inline constexpr int UNIQUEFLAG = 23;
inline constexpr int KEYEXPR = 24;
inline constexpr int FOREXISTS = 245;
inline constexpr int KEYEXISTS = 246;
inline constexpr int FIRSTBLOCK = 248;
inline constexpr int FINALBLOCK = 252;
inline constexpr int FOREXPR = 762;
inline constexpr int EXPR_MAX = 219;  // characters before the closing zero
inline constexpr int NEEDED = 1024;   // bytes a tag header page must have
}  // namespace mdxtag
// Node page fields; an entry is BLOCK_AX (4 bytes) then the key.
namespace mdxblk {
inline constexpr int ENTRY_CT = 0;
inline constexpr int LASTUSED = 4;
inline constexpr int DATA_ARY = 8;
inline constexpr int BLOCK_AX = 0;
inline constexpr int CHAR_FLD = 4;
}  // namespace mdxblk
static_assert(mdxtag::KEYEXPR + mdxtag::EXPR_MAX + 1 == 244);
static_assert(mdxtag::FOREXPR + mdxtag::EXPR_MAX + 1 == 982);

// A number as 0.d1d2... x 10^e: byte 0 e + 52; byte 1 digit places x 4 + 1
// (+128 when negative); bytes 2-11 the digits, two per byte, high half
// first.
struct XBFLTBCD {
  uint8_t b[12] = {};
};
static_assert(sizeof(XBFLTBCD) == 12);

// Rounds half up to 16 significant digits and 15 decimals; always True.
bool FLT2BCD(double Value, XBFLTBCD& Out);
// Reads at most 10 digit bytes whatever byte 1 announces.
double BCD2FLT(const XBFLTBCD& In);
// Digit bytes byte 1 announces (may exceed 10 in a damaged key).
inline int32_t BCDDigitBytes(const XBFLTBCD& In) { return (In.b[1] & 127) / 8; }

class XBobjMDXFile;

class XBobjMDXTag : public XBobjIndexTag {
 public:
  // TagHdr -1: a new tag taking the next free page for its header.
  XBobjMDXTag(XBobjMDXFile* PIF, const std::string& ITN, int32_t TagHdr);
  ~XBobjMDXTag() override;

  int32_t PAGSIZE = 0;
  int32_t MDXFIRSTAVAIL = 0;
  int32_t MDXFINALAVAIL = 0;

  void AdjustValue(TxbVariant* AKey, bool DoTrim) override;
  bool IndexTagNew(const std::string& ITN, const std::string& KeyExp, const std::string& ForExp, bool Ascnd,
                   bool Uniq) override;
  bool KeyAdd(const XBobjIndexKeyData* Key) override;
  int32_t GetTagRoot() override;
  bool PageLoad(int32_t PN, XBobjIndexKey* PIK) override;
  bool PageStore(XBobjIndexKey* PIK) override;
  bool TagLoad() override;
  bool TagStore() override;
  void DoIndex();

  // Writes a zero-filled node as the root of an empty tag.
  void WriteEmptyRoot();
  // Stores one key in its node form (Dest: KeyLength bytes).
  void StoreKey(uint8_t* Dest, const TxbVariant* Key) const;
  // Records Block as a node page written for this tag.
  void NoteWritten(int32_t Block, bool& FirstSeen);

 private:
  XBobjMDXFile* File() const;
  void ReadHeader(std::vector<uint8_t>& H);
};

// Bottom-up builder: full nodes level by level, the root last.
class XBobjSortMDX : public TxbSort {
 public:
  XBobjSortMDX(XBobjMDXTag* ATag, bool Uniq, bool Ascnd, const uint8_t* WorkDir);
  void OutputWord();
  void AddToNode(int32_t Lvl, int32_t Tag, const uint8_t* Value);
  // Writes the partly filled nodes of every level, the root last.
  void Finish();

  int32_t KeyCnt = 0;
  int32_t KeyTot = 0;
  int32_t PAGSIZE = 0;

 private:
  struct Level {
    std::vector<uint8_t> buf;
    int32_t count = 0;
  };
  void WriteNode(Level& L, int32_t Lvl, int32_t Block);
  XBobjMDXTag* tag_;
  bool firstSeen_ = false;
  std::array<std::unique_ptr<Level>, 32> levels_;
};

class XBobjMDXFile : public XBobjIndexFile {
 public:
  XBobjMDXFile(XBO_dBaseFld* PDB, const std::string& FN, bool ReadWrite, bool Shared, bool Create, bool Overwrite);
  ~XBobjMDXFile() override;

  bool MDXOPENING = false;
  uint16_t MDXPAGESIZE = 1024;
  uint32_t MDXHEADSIZE = 2048;  // wider than the page size: chunks x page size
  uint16_t MDXTAGNUM = MDXTAGSAVAIL;
  uint16_t MDXCHUNKS = 2;
  bool MDXCHANGED = false;

  bool AddTag(const std::string& ITN, const std::string& KeyExp, const std::string& ForExp, bool Ascnd,
              bool Uniq) override;
  bool DeleteTag(const std::string& ITN) override;
  int32_t GetAvailPage() override;
  int32_t ResetAvailPage() override;
  // Blok is a block number here.
  bool PageRead(int64_t Blok, void* Page, int32_t Size) override;
  bool PageWrite(int64_t Blok, const void* Page, int32_t Size) override;
  void Reindex() override;
  bool Rename(const std::string& NewName) override;
  int64_t PageCount() override;

  // Descriptors the header area holds: at most 48, and none past the area
  // (a 2048-byte area ends after descriptor 47).
  int32_t DirectorySlots() const;
  // Blocks the file holds (its size over 512).
  int64_t BlockCount();
  // Block is the first of a whole page past the header area and inside a
  // file of Blocks blocks (the file's own size for -1).
  bool PageInFile(int64_t Block, int64_t Blocks = -1);

 private:
  void WriteDirectory(bool ZeroFirst);
  void WriteHeaderOnClose();
};

}  // namespace vantrel
