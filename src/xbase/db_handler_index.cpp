// The table handler's index files and tags: opening lists of index files
// and routing them by extension, tag numbering, the selected tag, index
// creation (memory indexes included), removal and rebuilding.
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

#include "rtl/paths.h"
#include "util/string_util.h"
#include "util/xbase_os.h"
#include "xbase/db_handler.h"
#include "xbase/db_handler_guards.h"
#include "xbase/cdx_file.h"
#include "xbase/cdx_tag.h"
#include "xbase/expr_handler.h"
#include "xbase/mdx.h"
#include "xbase/memory_index.h"
#include "xbase/ndx.h"
#include "xbase/ntx.h"
#include "xbase/xb_errors.h"
#include "xbase/xb_tools.h"

namespace vantrel {

using dbh::CacheState;
using dbh::TableState;

namespace {

// Whether an error text is the index-corruption message.
bool IsCorruptionText(const std::string& Text) {
  // The message template splits at its %s into a head and a tail, and a text matches when it
  // starts with one and ends with the other, whatever file name stands between. A template without
  // %s has to match whole.
  const std::string& fmt = XbMessage(XBERRINDEXCORRUPTED);
  const size_t at = fmt.find("%s");
  if (at == std::string::npos) return Text == fmt;
  const std::string head = fmt.substr(0, at), tail = fmt.substr(at + 2);
  // The length test comes first, as it keeps head and tail from sharing characters: with head "AB"
  // and tail "BC", the text "ABC" is refused because 3 is less than 4. It also keeps the
  // subtraction below from wrapping.
  return Text.size() >= head.size() + tail.size() && Text.compare(0, head.size(), head) == 0 &&
         Text.compare(Text.size() - tail.size(), tail.size(), tail) == 0;
}

enum class IndexKind { None, NDX, NTX, MDX, CDX };

// The dot is part of the comparison and letter case is not: ".CDX" gives CDX, while "cdx" without
// its dot gives None.
IndexKind KindOf(const std::string& Ext) {
  const std::string e = LowerAscii(Ext);
  if (e == ".ndx") return IndexKind::NDX;
  if (e == ".ntx") return IndexKind::NTX;
  if (e == ".mdx") return IndexKind::MDX;
  if (e == ".cdx") return IndexKind::CDX;
  return IndexKind::None;
}

// A new index file object of the kind; nullptr for any other extension.
std::unique_ptr<XBobjIndexFile> MakeIndexFile(IndexKind Kind, XBO_dBaseFld* PDB, const std::string& Name,
                                              bool ReadWrite, bool Shared, bool Create, bool Overwrite) {
  switch (Kind) {
    case IndexKind::NDX: return std::make_unique<XBobjNDXFile>(PDB, Name, ReadWrite, Shared, Create, Overwrite);
    case IndexKind::NTX: return std::make_unique<XBobjNTXFile>(PDB, Name, ReadWrite, Shared, Create, Overwrite);
    case IndexKind::MDX: return std::make_unique<XBobjMDXFile>(PDB, Name, ReadWrite, Shared, Create, Overwrite);
    case IndexKind::CDX: return std::make_unique<XBobjCDXFile>(PDB, Name, ReadWrite, Shared, Create, Overwrite);
    default: return nullptr;
  }
}

}  // namespace

// A name without a slash is looked for beside the table: with the table at /data/cust.dbf,
// "byname" becomes /data/byname before the extension step. A name that has a slash keeps its own
// folder.
std::string XBO_dBHandler::XbIndexFileExtend(const std::string& IName) const {
  std::string name = IName;
  if (name.find('/') == std::string::npos) {
    const auto slash = DFFILENAME.find_last_of('/');
    if (slash != std::string::npos) name = DFFILENAME.substr(0, slash + 1) + name;
  }
  return CHANGEFILEEXTEMPTY(name, INDEXEXT);
}

// Slots run from 1 to INDEXESAVAIL, so 0 is free to mean "not open".
int32_t XBO_dBHandler::XbIndexFileIsOpen(const std::string& IName) const {
  for (int32_t i = INDEXESAVAIL; i >= 1; --i)
    if (IndexStack[i] && IndexStack[i]->IsFileName(IName)) return i;
  return 0;
}

// Takes the first free slot, so a gap left by a removed file is filled again and tag numbers
// counted by XbIndexPointer can shift. IX is moved from on success alone; after -1 the caller
// still owns the file.
int32_t XBO_dBHandler::XbIndexInsert(std::unique_ptr<XBobjIndexFile>& IX) {
  for (int32_t i = 1; i <= INDEXESAVAIL; ++i) {
    if (!IndexStack[i]) {
      IndexStack[i] = std::move(IX);
      return i;
    }
  }
  return -1;
}

// IndexMaster points to a tag owned by one of these files, so it is cleared before they are
// destroyed.
void XBO_dBHandler::XbIndexClear() {
  IndexMaster = nullptr;
  PrimaryTagName.clear();
  for (int32_t i = 1; i <= INDEXESAVAIL; ++i) IndexStack[i].reset();
}

// Replaces the whole set of open index files. The result is 0 on success, 1 when the list holds no
// name, and -1 when a name was already open. After a failure the files opened so far stay open,
// but no tag is selected.
int32_t XBO_dBHandler::XbIndex(const std::string& INames, const std::string& Tag) {
  int32_t result = 1;
  XbIndexClear();
  std::string list = INames;
  while (!list.empty() && (list.back() == ' ' || list.back() == ',' || list.back() == ';')) list.pop_back();
  const size_t n = list.size();
  size_t i = 0;
  // Inside quotes a comma or semicolon belongs to the name. For "a;b.cdx",c.cdx the first quote
  // turns the flag on, a;b.cdx is read up to the closing quote, which turns it off, the comma is
  // skipped and c.cdx follows.
  bool quoted = false;
  while (i < n) {
    while (i < n && (list[i] == ',' || list[i] == ';' || list[i] == '"')) {
      if (list[i] == '"') quoted = !quoted;
      ++i;
    }
    const size_t start = i;
    while (i < n && list[i] != '"' && (quoted || (list[i] != ',' && list[i] != ';'))) ++i;
    const std::string name = TRIM(list.substr(start, i - start));
    if (!name.empty()) {
      result = XbIndexRoute(name);
      if (result != 0) break;
    }
  }
  if (result == 0) XbSetTagTo(Tag, true);
  return result;
}

// Answers -1 for an empty name or a file that is open already; a file that cannot be opened raises
// an error instead. The extension alone decides the class of the file object.
int32_t XBO_dBHandler::XbIndexRoute(const std::string& IName) {
  if (IName.empty()) return -1;
  const std::string full = XbIndexFileExtend(IName);
  if (XbIndexFileIsOpen(full) > 0) return -1;
  const IndexKind kind = KindOf(XbExtractFileExt(full));
  std::unique_ptr<XBobjIndexFile> f;
  try {
    f = MakeIndexFile(kind, this, IName, DFREADWRITE, DFFILESHRD, false, false);
  } catch (const EZivazadError& e) {
    // Damage met while the file opens is reported under its full name.
    if (IsCorruptionText(e.Message())) XbRaise(XBERRINDEXCORRUPTED, {full});
    throw;
  }
  // An unknown extension leaves f null and so ends as "no such file". The corruption flag is read
  // before the reset, which destroys the object holding it.
  if (!f || !f->CreateOK) {
    const bool corrupted = f && f->Corrupted;
    f.reset();
    XbRaise(corrupted ? XBERRINDEXCORRUPTED : XBERRNOSUCHFILE, {full});
  }
  // The lock style is set while the file is still private to this method, before the insert makes
  // it reachable through IndexStack.
  f->IxSetLockProtocol(DFLOCKSTYLE);
  if (XbIndexInsert(f) < 0) {
    f.reset();
    XbRaiseText("Too many index files open for table %s", {DFFILENAME});
  }
  return 0;
}

int32_t XBO_dBHandler::XbIndexFileRemove(const std::string& IName) {
  if (IName.empty()) return 1;
  const int32_t place = XbIndexFileIsOpen(IName);
  if (place == 0) return 1;
  // A selected tag of this file is deselected first, since the reset below destroys it and would
  // leave IndexMaster dangling.
  if (IndexMaster && IndexMaster->Owner == IndexStack[place].get()) XbSetTagTo("", true);
  IndexStack[place].reset();
  return 0;
}

int32_t XBO_dBHandler::XbIndexFileKill(const std::string& IName) {
  if (IName.empty()) return 1;
  const std::string full = XbIndexFileExtend(IName);
  if (!UsableFileName(full) || ::access(full.c_str(), F_OK) != 0) return 1;
  // An open file is closed and its slot freed before the disk file goes. The result is ignored, as
  // the file need not be open.
  XbIndexFileRemove(full);
  if (::unlink(full.c_str()) == 0) return 0;
  // A file that cannot be unlinked, for instance because its folder is write-protected, is cut to
  // zero length instead, and that counts as success too.
  try {
    XBO_DiskFile f(full, true, true);
    f.XbReset();
    return XBSYSTRUNCATE(f.Fd(), 0) == 0 ? 0 : 1;
  } catch (const Exception&) {
    return 1;
  }
}

// Tags are numbered from 1 straight through the open files in slot order. With files of 2 and 3
// tags, Value 4 passes the first file, leaving 2, and yields the second tag of the second file. A
// number past the last tag gives nullptr, which ends the search loop in XbIndexExpressionFind.
XBobjIndexTag* XBO_dBHandler::XbIndexPointer(int32_t Value) const {
  if (Value < 1) return nullptr;
  int32_t left = Value;
  for (int32_t i = 1; i <= INDEXESAVAIL; ++i) {
    XBobjIndexFile* f = IndexStack[i].get();
    if (!f) continue;
    if (left <= f->TagCount()) return f->TagByNumber(left - 1);
    left -= f->TagCount();
  }
  return nullptr;
}

bool XBO_dBHandler::XbIndexKeyValue(int32_t Value, TxbVariant& ExpVar) {
  XBobjIndexTag* t = XbIndexPointer(Value);
  if (!t || !t->ExprHandlr) return false;
  t->ExprHandlr->ExpressionAsVariant(ExpVar);
  return true;
}

// A number without a tag, such as 0, turns into an empty name and so selects the physical record
// order.
void XBO_dBHandler::XbIndexOrder(int32_t Value) {
  XBobjIndexTag* t = XbIndexPointer(Value);
  XbSetTagTo(t ? t->TagName : std::string(), true);
}

// With Partial the tag's expression is cut to the length of Value: "NAME" finds a tag on
// "NAME+CITY", but "NAME+CITY" does not find one on "NAME". The comparison is case-sensitive. The
// selected tag is tried first, so it wins over an equal tag with a lower number.
XBobjIndexTag* XBO_dBHandler::XbIndexExpressionFind(const std::string& Value, bool Partial, bool UseConditional) {
  auto fits = [&](XBobjIndexTag* t) {
    if (!t) return false;
    if (!UseConditional && !t->ForExpr.empty()) return false;
    std::string e = t->ExprHandlr ? t->ExprHandlr->GetExpression() : t->KeyExpr;
    if (Partial && e.size() > Value.size()) e.resize(Value.size());
    return e == Value;
  };
  if (fits(IndexMaster)) return IndexMaster;
  for (int32_t n = 1;; ++n) {
    XBobjIndexTag* t = XbIndexPointer(n);
    if (!t) return nullptr;
    if (fits(t)) return t;
  }
}

// Returns the slot of the tag's file, or 0 for physical order, which an empty name selects. An
// index order starts with the read window off, physical order with it on, so callers that need
// another setting must restore it afterwards.
int32_t XBO_dBHandler::XbSetTagTo(const std::string& TName, bool SameRec) {
  const std::string name = UpperAscii(TRIM(TName));
  if (!name.empty()) {
    int32_t place = 0;
    XBobjIndexTag* tag = FindTag(name, &place);
    // A missing tag raises here, before the range, the master tag or the window is touched, so the
    // former order survives the error.
    if (!tag) XbRaise(XBERRINDEXTAGMISSING, {TName});
    XbResetRange();
    if (IndexMaster) IndexMaster->TagClose();
    IndexMaster = nullptr;
    XbSetDBFCache(false);
    PrimaryTagName = name;
    IndexMaster = tag;
    tag->TagOpen(1);
    if (SameRec && RECNUMBER >= 1 && RECNUMBER <= NUMRECS) {
      XbGetRec(RECNUMBER);
      // When ResyncIndex is set after the read, the position moves to the first record of the new
      // order.
      if (ResyncIndex) XbGetRec(TOP_RECORD);
    } else {
      XbGetRec(TOP_RECORD);
    }
    return place;
  }
  XbResetRange();
  if (IndexMaster) IndexMaster->TagClose();
  IndexMaster = nullptr;
  PrimaryTagName.clear();
  XbSetDBFCache(true);
  // With SameRec no record is read here, and the current buffer stays as it is.
  if (!SameRec) XbGetRec(TOP_RECORD);
  return 0;
}

int32_t XBO_dBHandler::XbIndexTagRemove(const std::string&, const std::string& Tag) {
  const std::string name = TRIM(Tag);
  if (name.empty()) return 1;
  int32_t place = 0;
  XBobjIndexTag* tag = FindTag(name, &place);
  if (!tag) return 1;
  // The tag is deselected before DeleteTag, so IndexMaster does not outlive it.
  if (tag == IndexMaster) XbSetTagTo("", true);
  XBobjIndexFile* f = IndexStack[place].get();
  if (!f->DeleteTag(name)) return -1;
  if (f->TagCount() == 0) {
    IndexStack[place].reset();
  }
  return 0;
}

// Builds one tag and closes its file again: on return no index file is open and no tag is
// selected. To use the new index the caller has to open it, for example through XbIndex.
int32_t XBO_dBHandler::XbIndexTo(const std::string& IName, const std::string& Tag, const std::string& KeyExpr,
                                 const std::string& ForExpr, XBsetIndexUnique Uniq, XBsetSortStatus Ascnd) {
  CacheState cache(this);
  XbIndexClear();
  XbSetDBFCache(true);
  const std::string full = XbIndexFileExtend(IName);
  std::string ext = XbExtractFileExt(IName);
  if (ext.empty()) ext = INDEXEXT;
  const IndexKind kind = KindOf(ext);
  const bool general = Ascnd == AscendingGeneral || Ascnd == DescendingGeneral;
  std::string tagName = Tag;
  std::unique_ptr<XBobjIndexFile> f;
  if (kind == IndexKind::CDX || kind == IndexKind::MDX) {
    if (TRIM(Tag).empty()) XbRaise(XBERRINDEXTAGMISSING, {std::string()});
    // CDX and MDX files can hold several tags, so an existing file is opened without overwriting
    // and gains a tag. The single-tag kinds below are overwritten and take their tag name from the
    // file name.
    f = MakeIndexFile(kind, this, full, DFREADWRITE, DFFILESHRD, true, false);
  } else if (kind == IndexKind::NDX || kind == IndexKind::NTX) {
    tagName = EXTRACTFILENAMEONLY(full);
    f = MakeIndexFile(kind, this, full, DFREADWRITE, DFFILESHRD, true, true);
  }
  if (!f || !f->CreateOK) {
    const bool corrupted = f && f->Corrupted;
    f.reset();
    XbRaise(corrupted ? XBERRINDEXCORRUPTED : XBERRNOSUCHFILE, {full});
  }
  f->Dictionary = general;
  const bool ascending = Ascnd == Ascending || Ascnd == AscendingGeneral;
  // A single-tag file without its tag is no index: it goes.
  auto dropFile = [&] {
    // The object is released before the unlink, so the file is no longer held. CDX and MDX files
    // stay, since they may hold other tags.
    f.reset();
    if (kind == IndexKind::NDX || kind == IndexKind::NTX) ::unlink(full.c_str());
  };
  bool built = false;
  try {
    TableState state(this, DBINDEX, DBBROWSE);
    // The collation of a new CDX tag is taken on this thread, right here.
    if (kind == IndexKind::CDX) XBBYTCDXCOLLATEINFO = general ? GENERAL : MACHINE;
    built = f->AddTag(tagName, KeyExpr, ForExpr, ascending, Uniq == Unique);
  } catch (...) {
    dropFile();
    throw;
  }
  if (!built) {
    dropFile();
    XbRaise(XBERRINDEXKEY);
  }
  f.reset();
  return 0;
}

// Unlike XbIndexTo, this leaves the other index files open and selects the new tag, standing on
// its first record.
bool XBO_dBHandler::XbMemoryIndexAdd(const std::string& Tag, const std::string& KeyExpr, const std::string& ForExpr,
                                     XBsetIndexUnique Uniq, XBsetSortStatus Ascnd) {
  const std::string name = UpperAscii(TRIM(Tag));
  if (name.empty()) XbRaise(XBERRINDEXTAGEMPTY);
  const std::string key = TRIM(KeyExpr);
  if (key.empty()) XbRaise(XBERRINDEXKEY);
  XbIndexFileRemove(name);
  std::unique_ptr<XBobjIndexFile> f = std::make_unique<XBobjMIXFile>(this, name);
  if (!f->CreateOK) XbRaise(XBERRINDEXCORRUPTED, {name + "(Memory)"});
  const bool general = Ascnd == AscendingGeneral || Ascnd == DescendingGeneral;
  // Set before AddTag, which builds the tag under this collation.
  XBBYTCDXCOLLATEINFO = general ? GENERAL : MACHINE;
  f->Dictionary = general;
  const bool ascending = Ascnd == Ascending || Ascnd == AscendingGeneral;
  if (!f->AddTag(name, key, TRIM(ForExpr), ascending, Uniq == Unique)) XbRaise(XBERRINDEXKEY);
  if (XbIndexInsert(f) < 0) XbRaiseText("Too many index files open for table %s", {DFFILENAME});
  XbSetTagTo(name, false);
  return true;
}

void XBO_dBHandler::XbReindex() {
  // The name is remembered because the deselection below clears it.
  const std::string name = IndexMaster ? IndexMaster->TagName : std::string();
  XbSetTagTo("", true);
  try {
    // Both guards end with this block, before the tag is selected again. Otherwise the window
    // guard would undo the setting XbSetTagTo makes for the selected order.
    CacheState cache(this);
    TableState state(this, DBINDEX, DBBROWSE);
    XbSetDBFCache(true);
    for (int32_t i = 1; i <= INDEXESAVAIL; ++i)
      if (IndexStack[i]) IndexStack[i]->Reindex();
  } catch (...) {
    // The order that was selected comes back as far as the files allow.
    try {
      // An error from this second attempt is swallowed, so the caller receives the one that
      // stopped the rebuild.
      XbSetTagTo(name, true);
    } catch (...) {
    }
    throw;
  }
  XbSetTagTo(name, false);
}

}  // namespace vantrel
