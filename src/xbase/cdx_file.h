// CDX files: FoxPro compound indexes.  Any number of CDX tags in one file of
// 512-byte pages addressed by byte offset, found through a directory that is
// itself a CDX tag (header at 0): its keys are the upper-case tag names, its
// record numbers the tags' header offsets.  The 4 bytes at offset 8 count
// the key updates, so that other processes sharing the file see changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "xbase/cdx_tag.h"
#include "xbase/index_file.h"

namespace vantrel {

class XBobjCDXFile : public XBobjIndexFile {
 public:
  // Opens (or creates) FN (".cdx" when it has no extension) beside the
  // table and reads or writes its directory.  A damaged directory leaves
  // Corrupted set and CreateOK false.
  XBobjCDXFile(XBO_dBaseFld* PDB, const std::string& FN, bool ReadWrite, bool Shared, bool Create, bool Overwrite);
  ~XBobjCDXFile() override;

  bool CDXOPENING = false;
  std::unique_ptr<XBobjCDXTag> COMPOUNDTAG;

  bool AddTag(const std::string& ITN, const std::string& KeyExp, const std::string& ForExp, bool Ascnd,
              bool Uniq) override;
  bool DeleteTag(const std::string& ITN) override;
  int32_t GetAvailPage() override;
  int32_t ResetAvailPage() override;
  void Reindex() override;
  bool TagUpdate(int32_t AKey, bool IsAppend) override;
  bool ExternalChange() override;
  int64_t PageCount() override { return DiskFile ? DiskFile->XbFileSize() / CDXBLOKSIZE : 0; }

 private:
  void NewDirectory();
  void LoadDirectory();
  void SetProductionMark();
  // Removes the directory entry of Tag (found by its upper-case name and
  // header offset).
  void DropDirectoryKey(XBobjCDXTag* Tag);
  XBobjCDXTag* LastTagNamed(const std::string& ITN) const;
};

}  // namespace vantrel
