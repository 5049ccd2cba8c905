// The index file base.
#include "xbase/index_file.h"

#include <strings.h>
#include <sys/stat.h>

#include <vector>

#include "rtl/paths.h"
#include "xbase/dbf_fields.h"
#include "xbase/index_tag.h"
#include "xbase/table_cipher.h"
#include "xbase/xb_errors.h"
#include "xbase/xb_tools.h"

namespace vantrel {

namespace {

// Unit at which the cipher restarts; PageRead, PageWrite and IxEncrypt must agree on it, or pages
// written by one could not be read by another.
constexpr int32_t kCipherUnit = 512;

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string FilePart(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The stored cipher restarts at every 512-byte unit of a page.  It only
// obscures the pages of an enciphered table; it is not meant to keep them
// confidential.
void CipherUnits(const std::string& Password, uint8_t* Buf, int32_t Size, int32_t Direction) {
  // A Size of 1300 is ciphered in place as units of 512, 512 and 276 bytes.
  for (int32_t off = 0; off < Size; off += kCipherUnit) {
    const int32_t n = Size - off < kCipherUnit ? Size - off : kCipherUnit;
    DBEncryption(Password, Buf + off, Buf + off, Direction, n);
  }
}

}  // namespace

XBobjIndexFile::XBobjIndexFile(XBO_dBaseFld* PDB) : Owner(PDB) {
  // Without a table there is no setting to take over, so matching is exact.
  Exact = PDB ? PDB->XBVEXACTMATCH : true;
}

// Tags go before the file, so a tag being freed still finds DiskFile open.
XBobjIndexFile::~XBobjIndexFile() {
  TagList.FreeAll();
  DiskFile.reset();
}

// The base class supports no tag or page management: these defaults report failure, with -1
// standing for no page.
bool XBobjIndexFile::AddTag(const std::string&, const std::string&, const std::string&, bool, bool) { return false; }
bool XBobjIndexFile::DeleteTag(const std::string&) { return false; }
int32_t XBobjIndexFile::GetAvailPage() { return -1; }
int32_t XBobjIndexFile::ResetAvailPage() { return -1; }

// Returns the opened file, or nullptr when it does not exist and is not to be created. IndexName
// is set before the file is looked for, so it changes even when nothing is opened.
std::unique_ptr<XBO_DiskFile> XBobjIndexFile::IndexFileOpen(XBO_dBaseFld* PDB, const std::string& FN,
                                                            const std::string& EX, bool ReadWrite, bool Shared,
                                                            bool Create, bool Overwrite) {
  std::string path = FN;
  while (!path.empty() && path.front() == ' ') path.erase(0, 1);
  while (!path.empty() && path.back() == ' ') path.pop_back();
  path = CHANGEFILEEXTEMPTY(path, EX);
  IndexName = FilePart(path);
  // A bare name is placed in the table's folder: with the table at /data/cust.dbf the index is
  // looked for in /data/. A name with any slash is used as given.
  if (PDB && path.find('/') == std::string::npos) {
    const std::string& t = PDB->DFFILENAME;
    const auto slash = t.find_last_of('/');
    if (slash != std::string::npos) path = t.substr(0, slash + 1) + path;
  }
  struct stat st {};
  const bool exists = UsableFileName(path) && ::stat(path.c_str(), &st) == 0;
  // An existing file is only replaced when Overwrite is set; otherwise a create request turns into
  // a plain open.
  if (Create && !Overwrite && exists) Create = false;
  if (Create) {
    // A new file is opened writable and unshared, whatever ReadWrite and Shared ask for.
    auto f = std::make_unique<XBO_DiskFile>(path, true, false);
    f->XbRewrite();
    return f;
  }
  if (!exists) return nullptr;
  auto f = std::make_unique<XBO_DiskFile>(path, ReadWrite, Shared);
  f->XbReset();
  return f;
}

// Fills Page with deciphered bytes. A short read returns False before deciphering, so the buffer
// must not be used then.
bool XBobjIndexFile::PageRead(int64_t Blok, void* Page, int32_t Size) {
  if (!DiskFile || Size < 0 || Blok < 0) return false;
  const int32_t got = DiskFile->XbRead(Blok, Page, static_cast<uint32_t>(Size));
  if (got != Size) return false;
  if (Owner && Owner->XBVISENCRYPTED)
    CipherUnits(Owner->XBVPASSWORDIN, static_cast<uint8_t*>(Page), Size, 0);
  return true;
}

bool XBobjIndexFile::PageWrite(int64_t Blok, const void* Page, int32_t Size) {
  if (!DiskFile || Size < 0) return false;
  // The page must end within the first 2 GB: 512 bytes at 0x7FFFFE00 end exactly at 0x80000000 and
  // still pass, one byte further raises. TagByNumber gives nullptr for a file without tags, which
  // RaiseCorrupted accepts.
  if (Blok < 0 || Blok + Size > 0x80000000LL) RaiseCorrupted(TagByNumber(0));
  if (Owner && Owner->XBVISENCRYPTED) {
    // Enciphering happens in a copy, because the caller's page stays in use as plain bytes.
    std::vector<uint8_t> work(static_cast<const uint8_t*>(Page), static_cast<const uint8_t*>(Page) + Size);
    CipherUnits(Owner->XBVPASSWORDOUT, work.data(), Size, 1);
    DiskFile->XbWrite(Blok, work.data(), static_cast<uint32_t>(Size));
  } else {
    DiskFile->XbWrite(Blok, Page, static_cast<uint32_t>(Size));
  }
  return true;
}

// Moves the file from the incoming to the outgoing password in place. Since the cipher restarts at
// each unit, this works without knowing the page size or layout. Both passwords must be set on the
// owner beforehand.
void XBobjIndexFile::IxEncrypt() {
  if (!DiskFile || !Owner) return;
  uint8_t buf[kCipherUnit];
  const int64_t units = DiskFile->XbFileSize() / kCipherUnit;
  for (int64_t i = 0; i < units; ++i) {
    if (DiskFile->XbRead(i * kCipherUnit, buf, kCipherUnit) != kCipherUnit) break;
    DBEncryption(Owner->XBVPASSWORDIN, buf, buf, 0, kCipherUnit);
    DBEncryption(Owner->XBVPASSWORDOUT, buf, buf, 1, kCipherUnit);
    DiskFile->XbWrite(i * kCipherUnit, buf, kCipherUnit);
  }
}

bool XBobjIndexFile::Rename(const std::string& NewName) {
  if (!DiskFile) return false;
  // The current extension is kept, whatever extension NewName carries.
  std::string target = XbChangeFileExt(NewName, XbExtractFileExt(IndexName));
  // A bare name renames the file in its own folder.
  if (target.find('/') == std::string::npos) {
    const std::string& cur = DiskFile->DFFILENAME;
    const auto slash = cur.find_last_of('/');
    if (slash != std::string::npos) target = cur.substr(0, slash + 1) + target;
  }
  const bool ok = DiskFile->XbRename(target);
  // IndexName follows only a successful rename, so IsFileName keeps matching the file on disk.
  if (ok) IndexName = FilePart(target);
  return ok;
}

bool XBobjIndexFile::TagUpdate(int32_t AKey, bool IsAppend) {
  NextAvail = -1;
  bool any = false;
  // The loop does not stop at the first True: each tag must see the record's key change, and the
  // result only tells whether at least one reported True.
  for (int32_t i = 0; i < TagCount(); ++i)
    if (TagByNumber(i)->KeyUpdate(AKey, IsAppend)) any = true;
  return any;
}

// Sets the byte positions that IndexLock uses, so it has to match the protocol of other programs
// sharing the file. In the DB4LOCK and default cases Max equals Min + Rng - 1, for example
// 0x40000000 + 0x3FFFFFFF - 1 = 0x7FFFFFFE; CLIPLOCK uses a single position for all three.
void XBobjIndexFile::IxSetLockProtocol(XBSETLOKPROTOCOL LokProtocol) {
  dfLockStyle = LokProtocol;
  switch (LokProtocol) {
    case DB4LOCK:
      dfDirtyReadMin = 0x40000000u;
      dfDirtyReadMax = 0xEFFFFFFFu;
      dfDirtyReadRng = 0xB0000000u;
      break;
    case CLIPLOCK:
      dfDirtyReadMin = dfDirtyReadMax = dfDirtyReadRng = 1000000000u;
      break;
    default:
      dfDirtyReadMin = 0x40000000u;
      dfDirtyReadMax = 0x7FFFFFFEu;
      dfDirtyReadRng = 0x3FFFFFFFu;
      break;
  }
}

// Returns False only without an open file; a lock that cannot be had raises instead. An unshared
// file needs no lock and succeeds at once.
bool XBobjIndexFile::IndexLock() {
  if (!DiskFile) return false;
  if (!DiskFile->DFFILESHRD) return true;
  int32_t tries = XbLockTries(DiskFile->DFACCESSMILISECONDS, DiskFile->DFACCESSMSECDELAY);
  // At least one attempt is made, even when the access times work out to no tries.
  if (tries < 1) tries = 1;
  uint32_t pos, len;
  switch (dfLockStyle) {
    case DB4LOCK:
      // Two bytes are locked here, the last one being dfDirtyReadMax: 0xEFFFFFFE and 0xEFFFFFFF.
      pos = dfDirtyReadMax - 1;
      len = 2;
      break;
    case CLIPLOCK:
      pos = dfDirtyReadMin;
      len = 1;
      break;
    default:
      pos = dfDirtyReadMax;
      len = 1;
      break;
  }
  for (int32_t t = 0; t < tries; ++t) {
    if (DiskFile->XbLockRecord(pos, len)) return true;
    // No pause after the last attempt, as the error follows directly.
    if (t + 1 < tries) XbRetrySleep(DiskFile->DFACCESSMSECDELAY);
  }
  XbRaise(XBERRLOCKFAILED, {DiskFile->DFFILENAME});
}

XBobjIndexTag* XBobjIndexFile::TagByNumber(int32_t N) const {
  if (N < 0 || N >= TagList.Count()) return nullptr;
  return TagList.Items(N);
}

XBobjIndexTag* XBobjIndexFile::TagByName(const std::string& ITN) const {
  for (int32_t i = 0; i < TagList.Count(); ++i)
    if (SameText(TagList.Items(i)->TagName, ITN)) return TagList.Items(i);
  return nullptr;
}

// Finds the first tag with this key expression, ignoring case. With AFor set, tags that have a FOR
// condition are passed over, so only an index over all records can match.
XBobjIndexTag* XBobjIndexFile::KeyByName(const std::string& AKey, bool AFor) const {
  for (int32_t i = 0; i < TagList.Count(); ++i) {
    XBobjIndexTag* t = TagList.Items(i);
    if (AFor && !t->ForExpr.empty()) continue;
    if (SameText(t->KeyExpr, AKey)) return t;
  }
  return nullptr;
}

// Folders are ignored, but the extension counts.
bool XBobjIndexFile::IsFileName(const std::string& IName) const { return SameText(FilePart(IName), IndexName); }

void XBobjIndexFile::RaiseCorrupted(const XBobjIndexTag* Tag) {
  // Set before raising, so the mark remains after the exception is caught. The message reads
  // "name->tag", with nothing after the arrow when no tag is known.
  Corrupted = true;
  XbRaise(XBERRINDEXCORRUPTED, {IndexName + "->" + (Tag ? Tag->TagName : std::string())});
}

// The list takes over Tag before the build starts. If the build fails or raises, Tag is freed
// here, and the caller must not touch the pointer again.
bool XBobjIndexFile::AddAndBuildTag(XBobjIndexTag* Tag, const std::string& ITN, const std::string& KeyExp,
                                    const std::string& ForExp, bool Ascnd, bool Uniq, int32_t At) {
  TagList.Insert(At, Tag);
  bool ok = false;
  try {
    ok = Tag->IndexTagNew(ITN, KeyExp, ForExp, Ascnd, Uniq);
  } catch (...) {
    // Cleared before freeing, so the half-built tag is not treated as having changes to save.
    Tag->TagChanged = false;
    TagList.FreeOne(Tag);
    throw;
  }
  if (!ok) {
    // A tag that could not be built leaves no header behind.
    Tag->TagChanged = false;
    Tag->RootPage.reset();
    TagList.FreeOne(Tag);
  }
  return ok;
}

}  // namespace vantrel
