// NDX index files: the single-tag dBase III index.  Block 0 is the header;
// blocks of 512 bytes follow, block N at byte N * 512, integers
// little-endian.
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

// Header block fields.
namespace ndxhdr {
inline constexpr int ROOT = 0;
inline constexpr int NEXT_BLK = 4;
inline constexpr int KEY_LGTH = 12;
inline constexpr int MAX_KEYS = 14;
inline constexpr int DATA_TYP = 16;
inline constexpr int ENTRY_SZ = 18;
inline constexpr int UNIQUENDX = 23;
inline constexpr int KEY_FORM = 24;
inline constexpr int KEY_FORM_MAX = 487;  // characters before the closing zero
}  // namespace ndxhdr
// Node block fields; entries: BLOCK_AX at 0, RECRD_AX at 4, the key at 8.
namespace ndxblk {
inline constexpr int ENTRY_CT = 0;
inline constexpr int DATA_ARY = 4;
inline constexpr int BLOCK_AX = 0;
inline constexpr int RECRD_AX = 4;
inline constexpr int CHAR_FLD = 8;
}  // namespace ndxblk
inline constexpr int32_t NDXBLOCK = 512;
static_assert(ndxhdr::KEY_FORM + ndxhdr::KEY_FORM_MAX + 1 == NDXBLOCK);
static_assert(ndxblk::DATA_ARY + 508 == NDXBLOCK);
// Block offsets stay below 2^31.
inline constexpr int32_t NDXMAXBLOCKS = 4194304;

class XBobjNDXFile;

class XBobjNDXTag : public XBobjIndexTag {
 public:
  // TagHdr -1: a new tag taking the next free block for its header.
  XBobjNDXTag(XBobjNDXFile* PIF, const std::string& ITN, int32_t TagHdr);
  ~XBobjNDXTag() override;

  void AdjustValue(TxbVariant* AKey, bool DoTrim) override;
  bool IndexTagNew(const std::string& ITN, const std::string& KeyExp, const std::string& ForExp, bool Ascnd,
                   bool Uniq) override;
  bool KeyAdd(const XBobjIndexKeyData* Key) override;
  int32_t GetTagRoot() override;
  bool PageLoad(int32_t PN, XBobjIndexKey* PIK) override;
  bool PageStore(XBobjIndexKey* PIK) override;
  bool TagLoad() override;
  bool TagStore() override;

  // Builds every key of the table.  AfterZap: an empty result keeps the
  // empty root Zap wrote.
  void DoIndex(bool AfterZap = false);

 private:
  XBobjNDXFile* File() const;
  void WriteKeyField(uint8_t* Entry, const XBobjIndexKeyData* Key) const;
};

// Bottom-up builder: full leaves, interior blocks above them.
class XBobjSortNdx : public TxbSort {
 public:
  XBobjSortNdx(XBobjNDXTag* ATag, bool Uniq, bool Ascnd, const uint8_t* WorkDir);
  void OutputWord();
  void AddToNode(int32_t Lvl, int32_t Tag, const uint8_t* Value);
  // Writes the partly filled blocks of every level, the root last.
  void Finish();

  int32_t KeyCnt = 0;
  int32_t KeyTot = 0;

 private:
  struct Level {
    std::vector<uint8_t> buf;
    int32_t count = 0;
  };
  XBobjNDXTag* tag_;
  std::array<std::unique_ptr<Level>, 32> levels_;
};

class XBobjNDXFile : public XBobjIndexFile {
 public:
  XBobjNDXFile(XBO_dBaseFld* PDB, const std::string& FN, bool ReadWrite, bool Shared, bool Create, bool Overwrite);
  ~XBobjNDXFile() override;

  bool AddTag(const std::string& ITN, const std::string& KeyExp, const std::string& ForExp, bool Ascnd,
              bool Uniq) override;
  int32_t GetAvailPage() override;
  int32_t ResetAvailPage() override;
  // Blok is a block number here.
  bool PageRead(int64_t Blok, void* Page, int32_t Size) override;
  bool PageWrite(int64_t Blok, const void* Page, int32_t Size) override;
  void Reindex() override;
  virtual void Zap();
  int64_t PageCount() override { return DiskFile ? DiskFile->XbFileSize() / NDXBLOCK : 0; }
};

}  // namespace vantrel
