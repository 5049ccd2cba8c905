// The index file base shared by every index format: the disk file, the tag
// list, page input and output (enciphered like the table), page addresses,
// the update lock and the routing of record updates to the tags.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "xbase/disk_file.h"
#include "xbase/xb_globals.h"
#include "xbase/xb_variant.h"

namespace vantrel {

class XBO_dBaseFld;
class XBobjIndexTag;

// Holds the whole-file lock of an index file for a scope (truncating a
// shared file needs it); released on every way out.
class XbIndexFileLock {
 public:
  explicit XbIndexFileLock(XBO_DiskFile* F) : f_(F) { f_->XbLockFile(); }
  ~XbIndexFileLock() {
    try {
      f_->XbUnlock();
    } catch (...) {
    }
  }
  XbIndexFileLock(const XbIndexFileLock&) = delete;
  XbIndexFileLock& operator=(const XbIndexFileLock&) = delete;

 private:
  XBO_DiskFile* f_;
};

class XBobjIndexFile {
 public:
  explicit XBobjIndexFile(XBO_dBaseFld* PDB = nullptr);
  virtual ~XBobjIndexFile();
  XBobjIndexFile(const XBobjIndexFile&) = delete;
  XBobjIndexFile& operator=(const XBobjIndexFile&) = delete;

  std::string IndexName;  // file name without folder, with extension
  TxbCollection<XBobjIndexTag> TagList;
  int32_t TagRoot = 0;
  XBO_dBaseFld* Owner = nullptr;
  std::unique_ptr<XBO_DiskFile> DiskFile;
  bool KeyWithRec = false;  // equal keys are ordered by record number
  bool Dictionary = false;
  int32_t NextAvail = -1;
  bool Exact = true;
  bool CreateOK = false;
  bool Corrupted = false;
  XBSETLOKPROTOCOL dfLockStyle = DEFAULT;
  uint32_t dfDirtyReadMax = 0, dfDirtyReadLmt = 0, dfDirtyReadMin = 0, dfDirtyReadRng = 0;

  virtual bool AddTag(const std::string& ITN, const std::string& KeyExp, const std::string& ForExp, bool Ascnd,
                      bool Uniq);
  virtual bool DeleteTag(const std::string& ITN);
  virtual int32_t GetAvailPage();
  virtual int32_t ResetAvailPage();
  // Byte offset Blok; Size bytes.  A short read gives False.
  virtual bool PageRead(int64_t Blok, void* Page, int32_t Size);
  // Never changes the caller's buffer.
  virtual bool PageWrite(int64_t Blok, const void* Page, int32_t Size);
  virtual void Reindex() {}
  virtual bool Rename(const std::string& NewName);
  virtual bool TagUpdate(int32_t AKey, bool IsAppend);
  virtual bool ExternalChange() { return false; }
  virtual void IxSetLockProtocol(XBSETLOKPROTOCOL LokProtocol);
  virtual void IxEncrypt();
  // Pages the file holds (its size over the format's page size).
  virtual int64_t PageCount() { return 0; }

  // Opens (or creates) the file beside the table; nullptr when it does not
  // exist and is not to be created.
  std::unique_ptr<XBO_DiskFile> IndexFileOpen(XBO_dBaseFld* PDB, const std::string& FN, const std::string& EX,
                                              bool ReadWrite, bool Shared, bool Create, bool Overwrite);

  int32_t TagCount() const { return TagList.Count(); }
  XBobjIndexTag* TagByNumber(int32_t N) const;
  XBobjIndexTag* TagByName(const std::string& ITN) const;
  XBobjIndexTag* KeyByName(const std::string& AKey, bool AFor) const;
  const std::string& GetFileName() const { return IndexName; }
  bool IsFileName(const std::string& IName) const;
  bool IndexLock();

  // Adds Tag (new, owned from here on) to the list before position At (at
  // the end for -1) and builds it; a tag that cannot be built leaves the
  // list and writes no header.
  bool AddAndBuildTag(XBobjIndexTag* Tag, const std::string& ITN, const std::string& KeyExp,
                      const std::string& ForExp, bool Ascnd, bool Uniq, int32_t At = -1);

  // Raises "Index file %s is corrupted" for the tag and marks the file.
  [[noreturn]] void RaiseCorrupted(const XBobjIndexTag* Tag);
};

}  // namespace vantrel
