// CDX compound index files.
#include "xbase/cdx_file.h"

#include <filesystem>
#include <vector>

#include "xbase/dbf_fields.h"
#include "xbase/xb_errors.h"
#include "util/string_util.h"
#include "xbase/xb_tools.h"

namespace vantrel {

namespace {

// Frees a tag without writing anything of it: its pages stay in the file
// unreferenced.
void Discard(XBobjIndexTag* Tag) {
  // With no root page and no change flag, nothing is left for a later close to write. The tag
  // object itself lives on: AddTag and DeleteTag free it next, and Reindex still reads its
  // expressions.
  Tag->RootPage.reset();
  Tag->TagChanged = false;
}

}  // namespace

XBobjCDXFile::XBobjCDXFile(XBO_dBaseFld* PDB, const std::string& FN, bool ReadWrite, bool Shared, bool Create,
                           bool Overwrite)
    : XBobjIndexFile(PDB) {
  DiskFile = IndexFileOpen(PDB, FN, ".cdx", ReadWrite, Shared, Create, Overwrite);
  // Without a file the object stays an empty shell, and CreateOK is not set here.
  if (!DiskFile) return;
  KeyWithRec = true;
  CDXOPENING = true;
  // A file too short to hold a directory is made new only when it may be
  // written; opened read-only it is refused and stays as it is.
  if (DiskFile->XbFileSize() > CDXBLOKSIZE)
    LoadDirectory();
  else if (DiskFile->DFREADWRITE)
    NewDirectory();
  else
    Corrupted = true;
  XBBYTCDXCOLLATEINFO = MACHINE;
  if (!Corrupted) SetProductionMark();
  CDXOPENING = false;
  CreateOK = !Corrupted;
}

XBobjCDXFile::~XBobjCDXFile() {
  // The tags were given this file as their owner, so they are released while the object is still
  // whole.
  COMPOUNDTAG.reset();
  TagList.FreeAll();
}

void XBobjCDXFile::NewDirectory() {
  // The directory's header must get page 0, because LoadDirectory and ExternalChange look for it
  // there.
  NextAvail = 0;
  const std::string name = EXTRACTFILENAMEONLY(IndexName);
  COMPOUNDTAG = std::make_unique<XBobjCDXTag>(this, name, -1);
  COMPOUNDTAG->OPTFLAGS = CDXOPTCOMPOUND;
  COMPOUNDTAG->IndexTagNew(name, "", "", true, false);
  COMPOUNDTAG->TagOpen(0);
}

// The directory is itself a tag: its keys are the tag names, and the record number of each is the
// byte offset of that tag's header. The walk ends when KeyRead returns 0. Any bad entry marks the
// file corrupted and stops the loading.
void XBobjCDXFile::LoadDirectory() {
  const std::string name = EXTRACTFILENAMEONLY(IndexName);
  COMPOUNDTAG = std::make_unique<XBobjCDXTag>(this, name, 0);
  if (COMPOUNDTAG->LoadFailed) {
    Corrupted = true;
    return;
  }
  COMPOUNDTAG->OPTFLAGS = CDXOPTCOMPOUND;
  ResetAvailPage();
  COMPOUNDTAG->TagOpen(0);
  // At most one entry per page of the file: more means a damaged walk.
  const int64_t bound = PageCount();
  int64_t seen = 0;
  for (int32_t rec = COMPOUNDTAG->KeyRead(TOP_RECORD); rec != 0 && !Corrupted;
       rec = COMPOUNDTAG->KeyRead(NEXT_RECORD)) {
    // Damaged sibling links can form a ring, and without this limit the walk would never end.
    if (++seen > bound) COMPOUNDTAG->Owner->RaiseCorrupted(COMPOUNDTAG.get());
    TxbVariant key(0);
    key.Assign(&COMPOUNDTAG->CurKeyInfo);
    key.UpperCase();
    // Tag headers lie after the directory's own two pages, on page bounds.
    if (rec < 2 * CDXBLOKSIZE || rec % CDXBLOKSIZE != 0) {
      // With 512-byte pages the first valid offset is 1024; 1000 lies inside the directory, and
      // 1100 is not on a page bound.
      Corrupted = true;
      break;
    }
    auto tag = std::make_unique<XBobjCDXTag>(this, key.GetString(), rec);
    if (tag->LoadFailed) {
      Corrupted = true;
      break;
    }
    // Ownership passes to the list only now; a tag that failed to load is freed by its unique_ptr
    // at the break.
    TagList.Add(tag.release());
  }
  COMPOUNDTAG->TagClose();
}

// Marks the table as having its own index file, but only when the two names agree: "people.cdx"
// with the table's extension becomes "people.dbf". A table already marked is left alone, so its
// header is not written again on each opening.
void XBobjCDXFile::SetProductionMark() {
  XBO_dBaseFld* t = Owner;
  if (!t || t->INDEXFLAG != 0) return;
  const std::string table = std::filesystem::path(t->DFFILENAME).filename().string();
  if (XbChangeFileExt(IndexName, XbExtractFileExt(table)) != table) return;
  t->INDEXFLAG = 1;
  t->WITHINDEX = true;
  t->DSTATUS = UPDATED;
  t->XbHdrWrite(false);
}

XBobjCDXTag* XBobjCDXFile::LastTagNamed(const std::string& ITN) const {
  const std::string name = UpperAscii(ITN);
  XBobjCDXTag* found = nullptr;
  for (int32_t i = 0; i < TagCount(); ++i)
    if (UpperAscii(TagByNumber(i)->TagName) == name) found = static_cast<XBobjCDXTag*>(TagByNumber(i));
  return found;
}

// The directory must be open, since the key is deleted through its root page. Nothing is deleted
// unless the entry found points at this tag's own header, so another tag of the same name keeps
// its entry.
void XBobjCDXFile::DropDirectoryKey(XBobjCDXTag* Tag) {
  XBobjIndexKeyData key(0);
  key.PutString(UpperAscii(Tag->TagName));
  key.Tag = Tag->TagBlock;
  const bool exact = Owner ? Owner->XBVEXACTMATCH : true;
  // The flag belongs to the table and is only borrowed for this search, so it is put back on the
  // throwing path as well.
  if (Owner) Owner->XBVEXACTMATCH = true;
  int32_t found = 0;
  try {
    found = COMPOUNDTAG->KeyFind(&key);
  } catch (...) {
    if (Owner) Owner->XBVEXACTMATCH = exact;
    throw;
  }
  if (Owner) Owner->XBVEXACTMATCH = exact;
  if (found == Tag->TagBlock && COMPOUNDTAG->RootPage) {
    COMPOUNDTAG->RootPage->DeleteKey();
    COMPOUNDTAG->RootPage->Changed = true;
  }
}

bool XBobjCDXFile::AddTag(const std::string& ITN, const std::string& KeyExp, const std::string& ForExp, bool Ascnd,
                          bool Uniq) {
  // Both lengths are checked before anything changes, so a refused definition leaves an existing
  // tag of that name in place.
  if (ITN.size() > 10) XbRaiseText("Tag name too long for index file %s", {IndexName});
  if (KeyExp.size() + ForExp.size() + 2 > static_cast<size_t>(cdxhdr::KEYPOOLSIZE))
    XbRaiseText("Expression too long for index file %s", {IndexName});
  if (!COMPOUNDTAG || Corrupted) return false;
  const std::string name = UpperAscii(ITN);
  // Closes the directory on every way out, including a failed build. Exceptions are swallowed
  // because one that leaves a destructor ends the program; the plain TagClose before the last
  // return lets an error reach the caller.
  struct Close {
    XBobjCDXTag* dir;
    ~Close() {
      try {
        dir->TagClose();
      } catch (...) {
      }
    }
  } close{COMPOUNDTAG.get()};
  COMPOUNDTAG->TagOpen(0);
  if (XBobjCDXTag* old = LastTagNamed(name)) {
    DropDirectoryKey(old);
    Discard(old);
    TagList.FreeOne(old);
    // The removal of the old entry is flushed before the new tag is built, so it does not depend
    // on that build's success.
    COMPOUNDTAG->TagFlush();
  }
  auto* tag = new XBobjCDXTag(this, name, -1, XBBYTCDXCOLLATEINFO);
  const int32_t header = tag->TagBlock;
  if (!AddAndBuildTag(tag, name, KeyExp, ForExp, Ascnd, Uniq)) return false;
  XBobjIndexKeyData key(0);
  key.PutString(name);
  key.Tag = key.Xtra = header;
  // The entry is added only after the build has succeeded, so the directory never names a
  // half-built tag. LoadDirectory reads the header offset back as the record number.
  COMPOUNDTAG->KeyAdd(&key);
  if (COMPOUNDTAG->RootPage) COMPOUNDTAG->RootPage->Changed = true;
  COMPOUNDTAG->TagClose();
  return true;
}

bool XBobjCDXFile::DeleteTag(const std::string& ITN) {
  if (TagCount() == 0 || !COMPOUNDTAG) return false;
  XBobjCDXTag* tag = LastTagNamed(ITN);
  if (!tag) return false;
  COMPOUNDTAG->TagOpen(0);
  DropDirectoryKey(tag);
  Discard(tag);
  TagList.FreeOne(tag);
  if (COMPOUNDTAG->RootPage) COMPOUNDTAG->RootPage->Changed = true;
  COMPOUNDTAG->TagClose();
  // Removing a tag leaves its pages in the file. Once no tag remains, Reindex cuts the file down
  // to a new, empty directory.
  if (TagCount() == 0) Reindex();
  return true;
}

// Hands out offsets in rising order without touching the file: after 1024 comes 1536. NextAvail is
// -1 while the end of the file is not known.
int32_t XBobjCDXFile::GetAvailPage() {
  if (NextAvail == -1) ResetAvailPage();
  // Page offsets are signed 32-bit numbers; the sum is made in 64 bits so that the test itself
  // cannot overflow.
  if (static_cast<int64_t>(NextAvail) + CDXBLOKSIZE > 0x7FFFFFFFLL) XbRaiseText("Index file %s is full", {IndexName});
  const int32_t r = NextAvail;
  NextAvail += CDXBLOKSIZE;
  return r;
}

int32_t XBobjCDXFile::ResetAvailPage() {
  const int64_t size = DiskFile ? DiskFile->XbFileSize() : 0;
  // A file whose size is no whole number of pages grows from the next page.
  const int64_t next = (size + CDXBLOKSIZE - 1) / CDXBLOKSIZE * CDXBLOKSIZE;
  // A file beyond the 32-bit range is held at the maximum, so the next GetAvailPage raises "is
  // full" instead of wrapping round.
  NextAvail = next > 0x7FFFFFFFLL ? 0x7FFFFFFF : static_cast<int32_t>(next);
  return NextAvail;
}

// Rebuilds the whole file from the tag definitions in memory. The old tags move to a local list
// first, because truncating destroys their headers and AddTag needs their names and expressions.
void XBobjCDXFile::Reindex() {
  if (!DiskFile) return;
  for (int32_t i = 0; i < TagCount(); ++i) TagByNumber(i)->TagClose();
  if (COMPOUNDTAG) COMPOUNDTAG->TagClose();
  COMPOUNDTAG.reset();
  std::vector<std::unique_ptr<XBobjIndexTag>> old;
  while (TagCount() > 0) {
    XBobjIndexTag* t = TagByNumber(0);
    TagList.Remove(t);
    // Keeps the old tag from writing stale pages into the new file when it is destroyed at the
    // end.
    Discard(t);
    old.emplace_back(t);
  }
  DiskFile->XbTruncate(0);
  NextAvail = 0;
  NewDirectory();
  // Must be cleared before the loop, because AddTag refuses a corrupted file.
  Corrupted = false;  // a fresh file, whatever the old one held
  for (auto& t : old) AddTag(t->TagName, t->KeyExpr, t->ForExpr, t->AscendKey, t->UniqueKey);
}

bool XBobjCDXFile::TagUpdate(int32_t AKey, bool IsAppend) {
  const bool r = XBobjIndexFile::TagUpdate(AKey, IsAppend);
  if (r && COMPOUNDTAG) {
    // The counter goes into the directory's header, where ExternalChange of another user of the
    // file sees that it differs.
    ++COMPOUNDTAG->CHGINDICATOR;
    COMPOUNDTAG->TagChanged = true;
    COMPOUNDTAG->TagStore();
  }
  return r;
}

bool XBobjCDXFile::ExternalChange() {
  // Only a shared file on which this object holds no lock is checked; in the other cases the
  // answer is false without a read.
  if (!DiskFile || !DiskFile->DFFILESHRD || DiskFile->LOCKCOUNT() > 0 || !COMPOUNDTAG) return false;
  uint8_t h[16];
  if (!PageRead(0, h, sizeof h)) return false;
  const int32_t v = MakeLongInt(h + cdxhdr::CHGFLAG);
  const bool changed = v != COMPOUNDTAG->CHGINDICATOR;
  // The value read is remembered, so each change is reported once. A failed read above counts as
  // no change.
  COMPOUNDTAG->CHGINDICATOR = v;
  return changed;
}

}  // namespace vantrel
