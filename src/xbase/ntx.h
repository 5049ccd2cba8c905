// NTX index files: the single-tag Clipper index.  A 1024-byte header, then
// 1024-byte pages addressed by byte offset; every key is text; interior
// pages hold real keys between their child pointers.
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

namespace ntxhdr {
inline constexpr int SIGBYTE = 0;
inline constexpr int INDXUPDT = 2;
inline constexpr int ROOT = 4;
inline constexpr int FREEBLK = 8;
inline constexpr int ENTRY_SZ = 12;
inline constexpr int KEY_LGTH = 14;
inline constexpr int KEY_DCML = 16;
inline constexpr int MAX_KEYS = 18;
inline constexpr int MIN_KEYS = 20;
inline constexpr int KEY_FORM = 22;
inline constexpr int UNIQUENTX = 278;
inline constexpr int DESCENDNTX = 279;
inline constexpr int FOR_FORM = 282;
inline constexpr int INDEXNAME = 538;
inline constexpr int FORM_MAX = 255;  // characters before the closing zero
}  // namespace ntxhdr
namespace ntxblk {
inline constexpr int ENTRY_CT = 0;
inline constexpr int BLOCK_AX = 0;
inline constexpr int RECRD_AX = 4;
inline constexpr int CHAR_FLD = 8;
}  // namespace ntxblk
inline constexpr int32_t NTXPAGE = 1024;
static_assert(ntxhdr::KEY_FORM + ntxhdr::FORM_MAX + 1 == ntxhdr::UNIQUENTX);
static_assert(ntxhdr::FOR_FORM + ntxhdr::FORM_MAX + 1 == ntxhdr::INDEXNAME);

class XBobjNTXFile;

class XBobjNTXTag : public XBobjIndexTag {
 public:
  XBobjNTXTag(XBobjNTXFile* PIF, const std::string& ITN, int32_t TagHdr);
  ~XBobjNTXTag() override;

  int32_t KeyDecimals = 0;

  void AdjustValue(TxbVariant* AKey, bool DoTrim) override;
  bool IndexTagNew(const std::string& ITN, const std::string& KeyExp, const std::string& ForExp, bool Ascnd,
                   bool Uniq) override;
  int32_t GetTagRoot() override;
  bool PageLoad(int32_t PN, XBobjIndexKey* PIK) override;
  bool PageStore(XBobjIndexKey* PIK) override;
  bool TagLoad() override;
  bool TagStore() override;
  void DoIndex();

  // A fresh page: ENTRY_CT 0 and every slot offset filled.
  void EmptyPage(uint8_t* Page) const;

 private:
  XBobjNTXFile* File() const;
  static bool OnBottom(const XBobjIndexKey* PIK);
};

class XBobjSortNTX : public TxbSort {
 public:
  XBobjSortNTX(XBobjNTXTag* ATag, bool Uniq, bool Ascnd, const uint8_t* WorkDir);
  void OutputWord();
  void AddToNode(int32_t Lvl, int32_t Tag, int32_t Link, const std::string& Value);
  void Finish();

  int32_t KeyCnt = 0;
  int32_t KeyTot = 0;

 private:
  struct Level {
    std::vector<uint8_t> buf;
    int32_t count = 0;
  };
  uint8_t* Slot(Level& L, int32_t I) const;
  XBobjNTXTag* tag_;
  bool lastKey_ = false;  // the key OutputWord hands to the leaf level is the build's last
  bool closing_ = false;  // Finish is writing the last page of every level
  std::array<std::unique_ptr<Level>, 32> levels_;
};

class XBobjNTXFile : public XBobjIndexFile {
 public:
  XBobjNTXFile(XBO_dBaseFld* PDB, const std::string& FN, bool ReadWrite, bool Shared, bool Create, bool Overwrite);
  ~XBobjNTXFile() override;

  int16_t UpdtCtr = 1;

  bool AddTag(const std::string& ITN, const std::string& KeyExp, const std::string& ForExp, bool Ascnd,
              bool Uniq) override;
  int32_t GetAvailPage() override;
  int32_t ResetAvailPage() override;
  void Reindex() override;
  bool TagUpdate(int32_t AKey, bool IsAppend) override;
  bool ExternalChange() override;
  virtual void Zap();
  int64_t PageCount() override { return DiskFile ? DiskFile->XbFileSize() / NTXPAGE : 0; }
};

}  // namespace vantrel
