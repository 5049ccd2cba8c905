// TZivazadDataSet's table API: index files and tags, ranges, key
// searches, locate and lookup, master-detail, filters, maintenance, locks
// and name lists.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/data_source.h"
#include "data/db_messages.h"
#include "data/fields.h"
#include "rtl/exceptions.h"
#include "rtl/object.h"
#include "rtl/variant_array.h"
#include "rtl/paths.h"
#include "util/string_util.h"
#include "xbase/dbf_build.h"
#include "xbase/dbf_date.h"
#include "xbase/expr_handler.h"
#include "xbase/xb_errors.h"
#include "xbase/xb_tools.h"
#include "xbase/xb_variant.h"
#include "xbase/dbf_dataset.h"

namespace vantrel {

namespace {

[[noreturn]] void XbDbError(XbErr Id, std::initializer_list<std::string_view> Args = {}) {
  DatabaseErrorFmtRaise(XbMessage(Id), Args);
}

// A flag set for a scope.
class FlagScope {
 public:
  // f_ is declared before back_, and both are set before the body writes the new value, so back_
  // holds the old one. Nested scopes on one flag therefore unwind to the value each of them found.
  FlagScope(bool& Flag, bool Value) : f_(Flag), back_(Flag) { f_ = Value; }
  ~FlagScope() { f_ = back_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& f_;
  bool back_;
};

// The names a ";"-separated list holds (the table's own splitting rule).
std::vector<std::string> ExtractNames(const std::string& List) {
  std::vector<std::string> out;
  // Positions count from 1, and the loop depends on the call moving pos past the name it returns.
  // Empty names are dropped here, so an index into the result need not match the place in the
  // list.
  for (int32_t pos = 1; pos <= static_cast<int32_t>(List.size());) {
    std::string n = XBEXTRACTFIELDNAME(List, pos);
    if (!n.empty()) out.push_back(n);
  }
  return out;
}

// A value sought in a D field, in the table's own form (yyyymmdd) where it
// is a date: a date or a floating-point number is a TDateTime, and text in
// the date field's own form ("2024-01-05") is taken besides the table's
// forms (yyyymmdd, the date layout).  Anything else stays as it is, for
// the field to take or refuse.
std::string DateKeyText(const void* V) {
  // The mask removes the array and by-reference bits, which leaves the base type for the
  // comparisons below.
  const uint16_t t = VarType(V) & VarTypeMask;
  if (t == VarDate || t == VarDouble || t == VarSingle || t == VarCurrency) {
    const double dt = VarToDate(V);
    // NaN, infinities and huge numbers are kept away from the cast to int32_t, whose result would
    // be undefined; they go on as plain text.
    if (std::isfinite(dt) && std::fabs(dt) < 1e7) {
      // Truncation drops the time of day, so 45296.75 is sought as day 45296 plus JulianOffset. A
      // result of blanks alone is not taken as a date, and the value's own text is used instead.
      const std::string s = DBFDATE.DTOS(static_cast<int32_t>(std::trunc(dt)) + DBFDATE.JulianOffset);
      if (s.find_first_not_of(' ') != std::string::npos) return s;
    }
    return VarToUtf8(V);
  }
  const std::string text = VarToUtf8(V);
  TDateTime dt = 0;
  if (ParseDateText(text, dt)) {
    const std::string s = DBFDATE.DTOS(static_cast<int32_t>(std::trunc(dt)) + DBFDATE.JulianOffset);
    if (s.find_first_not_of(' ') != std::string::npos) return s;
  }
  return text;
}

// The values of a variant (one, or a variant array) as texts; Null and
// Empty as nullopt.  Value i goes to the i-th name of KeyFields (the
// table's own splitting, as XbStuffABuffer takes them); one sought in a
// date field is made a date text (DateKeyText).
std::vector<std::optional<std::string>> VariantTexts(TDataSet* DataSet, const std::string& KeyFields, const void* V) {
  std::vector<std::optional<std::string>> out;
  std::vector<bool> dates;
  // Holds one entry per name, with false for an empty or unknown name, so that positions stay in
  // step with the values. ExtractNames would not do here, because it drops empty names.
  for (int32_t pos = 1; pos <= static_cast<int32_t>(KeyFields.size());) {
    const std::string n = XBEXTRACTFIELDNAME(KeyFields, pos);
    TField* f = n.empty() ? nullptr : DataSet->FindField(n);
    dates.push_back(f != nullptr && f->DataType() == ftDate);
  }
  // The size of out is the index of the value being converted, so each result must be appended
  // before the next call. With "ID;BORN" the second value is converted while out holds one entry,
  // and dates[1] decides whether it becomes a date text.
  auto one = [&](const void* v) -> std::optional<std::string> {
    const uint16_t t = VarType(v);
    if (t == VarNull || t == VarEmpty) return std::nullopt;
    if (out.size() < dates.size() && dates[out.size()]) return DateKeyText(v);
    return VarToUtf8(v);
  };
  // A null pointer gives an empty list, which differs from a Null variant: that gives one nullopt.
  if (V == nullptr) return out;
  if ((VarType(V) & VarArray) != 0) {
    // The array's own bounds are used, so an array that starts at 0 and one that starts at 1 both
    // put their first value at out[0].
    const int64_t lo = VarArrayLowBound(V, 1), hi = VarArrayHighBound(V, 1);
    for (int64_t i = lo; i <= hi; ++i) {
      ScopedVariant e;
      VarArrayGetElement(e.get(), V, std::span<const int64_t>(&i, 1));
      out.push_back(one(e.get()));
    }
  } else {
    out.push_back(one(V));
  }
  return out;
}

}  // namespace

// ---- Index files ---------------------------------------------------------------------------

TStringList* TZivazadDataSet::IndexFiles() { return FIndexFiles.get(); }

// With Strict, every non-zero route result raises, and -1 has its own message for a file that is
// already open. Without it only positive results raise, so a file that is already open is
// accepted. Files listed before the failing entry have been routed by then.
void TZivazadDataSet::OpenIndexList(bool Strict) {
  DBFObject* h = FDBFHandle.get();
  for (int32_t i = 0; i < FIndexFiles->Count(); ++i) {
    const std::string entry = TRIM(FIndexFiles->Get(i));
    if (entry.empty()) continue;
    const std::string name = CHANGEFILEEXTEMPTY(entry, INDEXEXT);
    const size_t slash = name.rfind('/');
    // An entry without a folder is looked for in the table's folder; one with a slash is used as
    // it stands. The check for existence comes first, so a missing file is reported by its full
    // name before the handler is asked for it.
    const std::string full = slash == std::string::npos ? ConvertDatabaseNameAlias() + name : name;
    if (!UsableFileName(full) || ::access(full.c_str(), F_OK) != 0) XbDbError(XBERRCANNOTFINDFILE, {full});
    const int32_t r = h->XbIndexRoute(full);
    if (Strict) {
      if (r == -1) XbDbError(XBERRINDEXALREADYOPEN, {full});
      if (r != 0) XbDbError(XBERRERRORGETTINGFILE, {full});
    } else if (r > 0) {
      XbDbError(XBERRERRORGETTINGFILE, {full});
    }
  }
}

void TZivazadDataSet::SetIndexList(TStrings* Items) {
  FIndexDefs->Clear();
  // The list may be handed its own object, in which case there is nothing to copy. FRenaming makes
  // DoOnIndexFilesChange return at once, so the reopening is left to the steps below.
  if (Items != FIndexFiles.get()) {
    FlagScope quiet(FRenaming, true);
    FIndexFiles->Assign(Items);
  }
  if (FIndexFiles->Count() > 0 && FDBFHandle != nullptr) {
    RestoreCurRecord();
    FDBFHandle->XbIndexClear();
    OpenIndexList(false);
    UpdateIndexDefs();
    // The tag comes last because SetPrimaryTag returns early for a named tag while no index file
    // is open.
    SetPrimaryTag(FIndexName, false);
  }
}

void TZivazadDataSet::DoOnIndexFilesChange() {
  // SetIndexList and RenameTable raise FRenaming while they assign the list and look after the
  // index files themselves.
  if (FRenaming || FDBFHandle == nullptr) return;
  FIndexDefs->Clear();
  RestoreCurRecord();
  FDBFHandle->XbIndexClear();
  if (FIndexFiles->Count() > 0) {
    OpenIndexList(true);
    // The current record is kept under the new order where there is one. When the list has become
    // empty the tag name is dropped too, since no file is left to hold it.
    SetPrimaryTag(FIndexName, true);
  } else {
    FIndexName.clear();
  }
  SetActive(true);
}

void TZivazadDataSet::Index(const std::string& IName, const std::string& Tag) {
  CheckBrowseMode();
  FIndexDefs->Clear();
  TStringList names;
  std::string cur;
  bool quoted = false;
  auto flush = [&] {
    const std::string n = TRIM(cur);
    if (!n.empty()) names.Add(n);
    cur.clear();
  };
  // Separators inside double quotes belong to the name. The text "a,b.cdx"; c.ndx with its first
  // name quoted gives a,b.cdx and c.ndx: the quotes are dropped, the semicolon ends the first
  // name, and the blank after it is skipped. Runs of separators add no empty names.
  size_t i = 0;
  while (i < IName.size() && (IName[i] == ' ' || IName[i] == ',' || IName[i] == ';')) ++i;
  for (; i < IName.size(); ++i) {
    const char c = IName[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ',' || c == ';')) {
      flush();
      while (i + 1 < IName.size() && (IName[i + 1] == ' ' || IName[i + 1] == ',' || IName[i + 1] == ';')) ++i;
    } else {
      cur += c;
    }
  }
  flush();
  // The new tag is the one the reopened files select.
  FIndexName = Tag;
  FIndexFiles->Assign(&names);
  SetIndexName(Tag);
}

void TZivazadDataSet::IndexFileInclude(const std::string& IName) {
  CheckActive();
  FIndexDefs->Clear();
  RestoreCurRecord();
  (void)FDBFHandle->XbIndexRoute(IName);
}

void TZivazadDataSet::IndexFileRemove(const std::string& IName) {
  CheckActive();
  FIndexDefs->Clear();
  RestoreCurRecord();
  FDBFHandle->XbIndexFileRemove(IName);
}

void TZivazadDataSet::IndexTagRemove(const std::string& IName, const std::string& Tag) {
  CheckActive();
  FIndexDefs->Clear();
  RestoreCurRecord();
  FDBFHandle->XbIndexTagRemove(IName, Tag);
}

// Shared by the long operations that read through the whole table. The inner block puts the
// activity mark and the controls back before First runs, so the move to the first record happens
// in the normal state on both paths.
template <class Work>
void TZivazadDataSet::RunBusy(TxbDBFActivity Activity, Work&& W) {
  // The activity mark and disabled controls last for the work only; the
  // data set then moves to its first record, also when the work failed.
  try {
    FActivity = Activity;
    DisableControls();
    try {
      RestoreCurRecord();
      W();
    } catch (...) {
      FActivity = TxbDBFActivity::aNormal;
      EnableControls();
      throw;
    }
    FActivity = TxbDBFActivity::aNormal;
    EnableControls();
  } catch (...) {
    // An error from First is dropped here so that the caller receives the error of the work
    // itself.
    try {
      First();
    } catch (...) {
    }
    throw;
  }
  First();
}

void TZivazadDataSet::IndexOn(const std::string& IName, const std::string& Tag, const std::string& KeyExp,
                              const std::string& ForExp, TxbIndexUnique Uniq, TxbSortStatus Ascnd) {
  CheckBrowseMode();
  FIndexDefs->Clear();
  // The arguments are captured by reference, which is sound because RunBusy runs the work before
  // it returns.
  RunBusy(TxbDBFActivity::aIndexing, [&] { FDBFHandle->XbIndexTo(IName, Tag, KeyExp, ForExp, Uniq, Ascnd); });
}

bool TZivazadDataSet::MemoryIndexAdd(const std::string& Tag, const std::string& KeyExpr, const std::string& ForExpr,
                                     TxbIndexUnique Uniq, TxbSortStatus Ascnd) {
  CheckBrowseMode();
  FIndexDefs->Clear();
  bool ok = false;
  RunBusy(TxbDBFActivity::aIndexing, [&] {
    ok = FDBFHandle->XbMemoryIndexAdd(Tag, KeyExpr, ForExpr, Uniq, Ascnd);
    // FIndexName follows the handler's primary tag, so a later SetPrimaryTag(FIndexName) asks for
    // the order that is now in force. When the handler answers false the name stays as it was.
    if (ok) FIndexName = FDBFHandle->PrimaryTagName;
  });
  return ok;
}

void TZivazadDataSet::ReIndex() {
  CheckBrowseMode();
  RestoreCurRecord();
  FDBFHandle->XbReindex();
}

// ---- Tag selection -------------------------------------------------------------------------------

int32_t TZivazadDataSet::SetPrimaryTag(const std::string& TName, bool SameRec) {
  if (FDBFHandle == nullptr) return 0;
  RestoreCurRecord();
  // With no index file open there is no tag to select.
  bool anyFile = false;
  for (int32_t i = 1; i <= INDEXESAVAIL && !anyFile; ++i) anyFile = FDBFHandle->IndexStack[i] != nullptr;
  // A blank name passes this test even with no file open, so the request to drop the current order
  // still reaches XbSetTagTo.
  if (!TRIM(TName).empty() && !anyFile) return 0;
  const int32_t r = FDBFHandle->XbSetTagTo(TName, false);
  // The handler is put back on the data set's current record, so that it stands on that record
  // under the new order. At either end of the file there is no such record to read.
  if (SameRec && Active() && !FDBFHandle->FILE_EOF && !FDBFHandle->FILE_TOF) {
    const int32_t rec = GetRecNo();
    if (rec > 0) FDBFHandle->XbGetRec(rec);
  }
  return r;
}

void TZivazadDataSet::SetIndexName(const std::string& Value) {
  FIndexName = Value;
  // Without a handler the name is just stored; with one, the tag is selected even if the data set
  // is not active, and the repositioning below is left out.
  if (FDBFHandle == nullptr) return;
  SetPrimaryTag(Value, true);
  if (!Active()) return;
  // Both values are read before CheckMasterRange calls into the handler again, so they describe
  // the state that the tag change left behind.
  const bool resync = FDBFHandle->ResyncIndex;
  const bool atEnd = FDBFHandle->FILE_EOF || FDBFHandle->FILE_TOF;
  CheckMasterRange();
  // When the position is still good the data set stays on its record and the buffers are filled
  // again around it; otherwise it starts from the first record. A failure to reposition does not
  // undo the tag change, and DoAfterScroll runs in either case.
  try {
    if (resync || atEnd) {
      First();
    } else {
      CursorPosChanged();
      Resync(TResyncMode{rmExact, rmCenter});
    }
  } catch (const Exception&) {
  }
  DoAfterScroll();
}

void TZivazadDataSet::SetTagTo(const std::string& TName) {
  CheckActive();
  SetIndexName(TName);
}

// ---- Tag information ----------------------------------------------------------------------------------

std::string TZivazadDataSet::IndexExpression(int32_t n) {
  CheckActive();
  XBobjIndexTag* t = FDBFHandle->XbIndexPointer(n);
  // A number with no tag behind it does not raise. This getter and its neighbours answer with a
  // neutral value instead: empty text, 0, false, or true for the ascending order.
  return t ? t->KeyExpr : "";
}

std::string TZivazadDataSet::IndexFilter(int32_t n) {
  CheckActive();
  XBobjIndexTag* t = FDBFHandle->XbIndexPointer(n);
  return t ? t->ForExpr : "";
}

int32_t TZivazadDataSet::IndexKeyLength(int32_t n) {
  CheckActive();
  XBobjIndexTag* t = FDBFHandle->XbIndexPointer(n);
  return t ? t->KeyLength : 0;
}

bool TZivazadDataSet::IndexUnique(int32_t n) {
  CheckActive();
  XBobjIndexTag* t = FDBFHandle->XbIndexPointer(n);
  return t ? t->UniqueKey : false;
}

bool TZivazadDataSet::IndexAscending(int32_t n) {
  CheckActive();
  XBobjIndexTag* t = FDBFHandle->XbIndexPointer(n);
  return t ? t->AscendKey : true;
}

std::string TZivazadDataSet::IndexFileName(int32_t n) {
  CheckActive();
  XBobjIndexTag* t = FDBFHandle->XbIndexPointer(n);
  // Both the tag and its owning file are tested, since the name belongs to the file and not to the
  // tag.
  return t && t->Owner ? t->Owner->IndexName : "";
}

std::string TZivazadDataSet::IndexTagName(int32_t n) {
  CheckActive();
  XBobjIndexTag* t = FDBFHandle->XbIndexPointer(n);
  return t ? t->TagName : "";
}

std::string TZivazadDataSet::IndexKeyValue(int32_t n) {
  CheckActiveSet();
  std::string out;
  try {
    // Computing a key can leave the handler on other record data, so the current record is
    // restored on both the normal and the failing path. UpdateIndexDefs switches that off through
    // FUpdatingIndexDesc.
    TxbVariant v(256);
    if (FDBFHandle->XbIndexKeyValue(n, v)) out = v.GetString();
  } catch (...) {
    if (!FUpdatingIndexDesc) RestoreCurRecord();
    throw;
  }
  if (!FUpdatingIndexDesc) RestoreCurRecord();
  return out;
}

int32_t TZivazadDataSet::IndexCount() {
  CheckActive();
  int32_t n = 0;
  // The slots are numbered from 1, and empty ones may lie between used ones, so the whole stack is
  // scanned.
  for (int32_t i = 1; i <= INDEXESAVAIL; ++i)
    if (FDBFHandle->IndexStack[i]) n += FDBFHandle->IndexStack[i]->TagCount();
  return n;
}

std::string TZivazadDataSet::IndexCurrent() {
  CheckActive();
  return FDBFHandle->IndexMaster ? FDBFHandle->IndexMaster->TagName : "";
}

int32_t TZivazadDataSet::IndexCurrentOrder() {
  CheckActive();
  if (FDBFHandle->IndexMaster == nullptr) return 0;
  // Tags are counted across the files in stack order, starting at 1. If the first file holds two
  // tags and the primary tag is the first one of the second file, the answer is 3. The result is 0
  // when there is no master tag or no name matches.
  int32_t order = 0;
  for (int32_t i = 1; i <= INDEXESAVAIL; ++i) {
    XBobjIndexFile* f = FDBFHandle->IndexStack[i].get();
    if (!f) continue;
    for (int32_t k = 0; k < f->TagCount(); ++k) {
      ++order;
      if (f->TagByNumber(k)->TagName == FDBFHandle->PrimaryTagName) return order;
    }
  }
  return 0;
}

void TZivazadDataSet::IndexIsProduction(bool TF) {
  CheckActive();
  FDBFHandle->INDEXFLAG = TF ? 1 : 0;
  // The flags and the status are set before the header is written, because the write is the last
  // step and nothing here repeats it.
  FDBFHandle->WITHINDEX = TF;
  FDBFHandle->DSTATUS = UPDATED;
  FDBFHandle->XbHdrWrite(false);
}

void TZivazadDataSet::GetIndexNames(TStrings* List) {
  const std::string folder = ConvertDatabaseNameAlias();
  if (!UsableFileName(folder)) return;
  // The folder is read once for each extension, so the names come out grouped by extension. They
  // are added to List without clearing it, unlike in GetIndexTagList.
  for (const char* ext : {".cdx", ".mdx", ".ndx", ".ntx"}) {
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (d == nullptr) return;
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      // The length test keeps out a file whose whole name is the extension, such as ".cdx".
      if (name.size() > 4 && SameTextAscii(name.substr(name.size() - 4), ext)) List->Add(name);
    }
    ::closedir(d);
  }
}

void TZivazadDataSet::GetIndexTagList(TStrings* List) {
  List->Clear();
  // A closed table is opened just for the listing and closed again at the end; one that was open
  // stays open. If it cannot be opened the caller gets an empty list and no error.
  const bool wasOpen = Active();
  if (!wasOpen) {
    try {
      Open();
    } catch (const Exception&) {
      return;
    }
  }
  for (int32_t i = 1; i <= INDEXESAVAIL; ++i) {
    XBobjIndexFile* f = FDBFHandle->IndexStack[i].get();
    if (!f) continue;
    for (int32_t k = 0; k < f->TagCount(); ++k) List->Add(f->TagByNumber(k)->TagName);
  }
  if (!wasOpen) Close();
}

void TZivazadDataSet::SetIndexDefs(TIndexDefs* Value) { FIndexDefs->Assign(Value); }

void TZivazadDataSet::UpdateIndexDefs() {
  if (FDBFHandle == nullptr) return;
  FlagScope busy(FUpdatingIndexDesc, true);
  FIndexDefs->Clear();
  const int32_t count = IndexCount();
  for (int32_t n = 1; n <= count; ++n) {
    const std::string expr = IndexExpression(n);
    // An opening parenthesis marks a key with a function call, which is stored as an expression.
    // Other keys are turned into a field list: "LAST + FIRST" loses its blanks, the plus becomes a
    // semicolon, and the definition gets "LAST;FIRST".
    if (expr.find('(') != std::string::npos) {
      TIndexDef* d = FIndexDefs->Add(IndexTagName(n), "", TIndexOptions{ixExpression});
      d->SetExpression(expr);
    } else {
      std::string fields;
      for (char c : expr) {
        if (c == ' ') continue;
        fields += (c == '+' || c == '-') ? ';' : c;
      }
      FIndexDefs->Add(IndexTagName(n), fields, TIndexOptions{});
    }
  }
}

bool TZivazadDataSet::GetIsIndexField(TField* Field) {
  // All three are needed: a handler, a selected tag and that tag's parsed expression. Without them
  // no field counts as an index field.
  if (FDBFHandle == nullptr || FDBFHandle->IndexMaster == nullptr || !FDBFHandle->IndexMaster->ExprHandlr) return false;
  for (const std::string& n : ExtractNames(FDBFHandle->IndexMaster->ExprHandlr->EnumerateType(XBSQLTYPEVARDBF)))
    if (SameTextAscii(n, Field->FieldName())) return true;
  return false;
}

bool TZivazadDataSet::IsSequenced() {
  // Record numbers match positions only in the table's own order with nothing filtered out.
  return (FDBFHandle == nullptr || FDBFHandle->IndexMaster == nullptr) && !Filtered();
}

// ---- Ranges and searches ----------------------------------------------------------------------------------

std::string TZivazadDataSet::PrepareKey(const std::string& S) {
  // Checked before the buffer is made. The buffer is as long as the input, so the translation must
  // not lengthen the text; a negative count from it gives an empty key.
  if (S.size() > kXbMaxKeyText) DatabaseError("Key text is longer than 255 characters");
  std::string out(S.size(), '\0');
  const int32_t n = Translate(S.c_str(), out.data(), true);
  out.resize(static_cast<size_t>(std::max<int32_t>(n, 0)));
  return out;
}

void TZivazadDataSet::SetRange(const std::string& RLo, const std::string& RHi) {
  CheckBrowseMode();
  // Both keys are prepared before the handler is touched, so a key that is too long raises with
  // the old range still in force.
  const std::string lo = PrepareKey(RLo), hi = PrepareKey(RHi);
  RestoreCurRecord();
  if (FDBFHandle->XbSetRange(lo, hi, true, true, false)) First();
}

void TZivazadDataSet::SetRangeEx(const std::string& RLo, const std::string& RHi, bool LoIn, bool HiIn, bool Partial) {
  CheckBrowseMode();
  const std::string lo = PrepareKey(RLo), hi = PrepareKey(RHi);
  RestoreCurRecord();
  // The result is not looked at here, so the data set goes to the first record every time;
  // SetRange does so only when the handler answers true.
  FDBFHandle->XbSetRange(lo, hi, LoIn, HiIn, Partial);
  First();
}

// Never returns null, so callers may use the result without a test. It needs an existing handler
// and does not check for one, which is why callers check the data set's state first.
XBobjIndexTag* TZivazadDataSet::RequireMaster() {
  if (FDBFHandle->IndexMaster == nullptr) XbDbError(XBERRINDEXFIND);
  return FDBFHandle->IndexMaster;
}

void TZivazadDataSet::ScrollResync() {
  CursorPosChanged();
  Resync(TResyncMode{rmExact, rmCenter});
}

bool TZivazadDataSet::Find(const std::string& SS, bool IsExact, bool IsNear) {
  CheckBrowseMode();
  FAfterEOF = false;
  RequireMaster();
  // An empty table answers before any scroll event is raised, but a missing index has already
  // raised by then.
  if (FDBFHandle->NUMRECS == 0) return false;
  const std::string key = PrepareKey(SS);
  DoBeforeScroll();
  CursorPosChanged();
  RestoreCurRecord();
  FDBFHandle->XBVEXACTMATCH = IsExact;
  FDBFHandle->xbvFindNear = IsNear;
  FBeforeBOF = false;
  const bool found = FDBFHandle->XbFind(key);
  // A near search that stops on a record moves the data set there and still returns false, since
  // the key itself was not found. Any other miss goes to the last record, while KeySearch goes
  // back to the record it started from.
  if (found || (IsNear && !FDBFHandle->FILE_EOF)) {
    ScrollResync();
    DoAfterScroll();
  } else {
    Last();
  }
  return found;
}

// Moves the handler alone: it raises no scroll events and leaves the data set's buffers as they
// are. The caller has to resynchronise afterwards, or fetch the old record again, as KeySearch
// does.
bool TZivazadDataSet::FindThisRecord(const std::string& SS, bool IsExact, bool IsNear) {
  const std::string key = PrepareKey(SS);
  RestoreCurRecord();
  FDBFHandle->XBVEXACTMATCH = IsExact;
  FDBFHandle->xbvFindNear = IsNear;
  FBeforeBOF = FAfterEOF = false;
  return FDBFHandle->XbFind(key);
}

bool TZivazadDataSet::KeySearch(const std::string& Key, bool Near) {
  // Remembered before the search moves the handler, so that a miss or an exception can lead back
  // to it.
  const int32_t saved = GetRecNo();
  DoBeforeScroll();
  CursorPosChanged();
  bool found = false;
  try {
    found = FindThisRecord(Key, false, Near);
  } catch (...) {
    FetchPhysical(saved);
    throw;
  }
  // A near search keeps the place where the handler stopped even without a match, so its callers
  // do not return to the old record.
  if (found || Near) {
    ScrollResync();
  } else {
    FetchPhysical(saved);
    CursorPosChanged();
  }
  DoAfterScroll();
  return found;
}

bool TZivazadDataSet::FindKey(const TVarRec* KeyValues, size_t Count) {
  CheckActive();
  CheckBrowseMode();
  // Asked for before the emptiness test, so a missing index raises even when the table has no
  // records.
  XBobjIndexTag* tag = RequireMaster();
  if (FDBFHandle->NUMRECS == 0 || IsEmpty() || GetRecNo() == 0) return false;
  RestoreCurRecord();
  // The key is built with the master tag's own expression, so the values must fit that
  // expression's parts and not merely a list of field names.
  const std::string key = FDBFHandle->XbBuildKey(KeyValues, Count, tag->ExprHandlr.get());
  return KeySearch(key, false);
}

void TZivazadDataSet::FindNearest(const TVarRec* KeyValues, size_t Count) {
  CheckActive();
  CheckBrowseMode();
  XBobjIndexTag* tag = RequireMaster();
  if (FDBFHandle->NUMRECS == 0 || IsEmpty() || GetRecNo() == 0) return;
  RestoreCurRecord();
  const std::string key = FDBFHandle->XbBuildKey(KeyValues, Count, tag->ExprHandlr.get());
  // The result is dropped: whether the match was exact is not reported to the caller.
  KeySearch(key, true);
}

void TZivazadDataSet::SetKey() {
  CheckBrowseMode();
  // The buffer is laid out like a full record buffer and then blanked through the handler, which
  // works on it while the swap lasts. The inner scope ends the swap before the state changes.
  FKeyBuffer.assign(FRecBufSize, 0);
  {
    CurRecordSwap swap(this, FKeyBuffer.data());
    FDBFHandle->XbBlank();
  }
  SetState(dsSetKey);
}

void TZivazadDataSet::EditKey() {
  // Values from an earlier SetKey are kept for further editing; just the first use has to create
  // and blank the buffer.
  if (FKeyBuffer.empty()) {
    SetKey();
    return;
  }
  CheckBrowseMode();
  SetState(dsSetKey);
}

namespace {

// Evaluates the master tag's expression over Buffer in place of the current record. IndexMaster
// must not be null; GotoKey and GotoNearest make sure of that with RequireMaster.
std::string KeyOfBuffer(TZivazadDataSet* DS, DBFObject* H, uint8_t* Buffer) {
  TZivazadDataSet::CurRecordSwap swap(DS, Buffer);
  TxbVariant v(256);
  H->IndexMaster->ExprHandlr->ExpressionAsVariant(v);
  return v.GetString();
}

}  // namespace

bool TZivazadDataSet::GotoKey() {
  CheckActive();
  CheckBrowseMode();
  RequireMaster();
  // An empty buffer means that SetKey has not filled one yet, so there are no values to build a
  // key from.
  if (FKeyBuffer.empty()) XbDbError(XBERRINDEXKEY);
  if (FDBFHandle->NUMRECS == 0 || IsEmpty() || GetRecNo() == 0) return false;
  return KeySearch(KeyOfBuffer(this, FDBFHandle.get(), FKeyBuffer.data()), false);
}

void TZivazadDataSet::GotoNearest() {
  CheckActive();
  CheckBrowseMode();
  RequireMaster();
  if (FKeyBuffer.empty()) XbDbError(XBERRINDEXKEY);
  if (FDBFHandle->NUMRECS == 0 || IsEmpty() || GetRecNo() == 0) return;
  KeySearch(KeyOfBuffer(this, FDBFHandle.get(), FKeyBuffer.data()), true);
}

int32_t TZivazadDataSet::HuntDuplicate(const std::string& ST, const std::string& KY) {
  // -1 is the answer when there is no handler to ask.
  if (FDBFHandle == nullptr) return -1;
  RestoreCurRecord();
  return FDBFHandle->XbHuntDuplicate(ST, KY);
}

uint16_t TZivazadDataSet::SearchDBF(const std::string& S, uint16_t FNum, int32_t FromRec, int32_t ToRec) {
  CheckBrowseMode();
  DisableControls();
  uint16_t r = 0;
  try {
    DoBeforeScroll();
    RestoreCurRecord();
    FBeforeBOF = FAfterEOF = false;
    // PrepareKey can raise for a text that is too long, so it is called inside the block whose
    // handler enables the controls again.
    r = FDBFHandle->XbSearchDBF(PrepareKey(S), FNum, FromRec, ToRec);
    // Zero means that nothing was found: the cursor is marked as changed, but there is no resync
    // and no DoAfterScroll.
    if (r != 0) {
      ScrollResync();
      DoAfterScroll();
    } else {
      CursorPosChanged();
    }
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
  return r;
}

// ---- Locate and lookup ---------------------------------------------------------------------------------

bool TZivazadDataSet::LocateNext(const std::string& KeyFields, const void* KeyValues, TLocateOptions Options,
                                 int32_t RecNum) {
  CheckActive();
  CheckBrowseMode();
  // Called for the check alone: an unknown field name raises here, before the handler or the
  // cursor has been touched.
  for (const std::string& n : ExtractNames(KeyFields)) FieldByName(n);
  const int32_t saved = GetRecNo();
  RestoreCurRecord();
  FAfterEOF = false;
  const auto values = VariantTexts(this, KeyFields, KeyValues);
  // A RecNum of -1 stands for the current record. Locate passes 0 instead, so its search does not
  // depend on where the cursor is.
  const bool found = FDBFHandle->XbLocateRecord(KeyFields, values, Options.Contains(loCaseInsensitive),
                                                Options.Contains(loPartialKey), RecNum == -1 ? saved : RecNum);
  if (found) {
    FBeforeBOF = false;
    // Both scroll events are raised after a hit, so a search that finds nothing goes unnoticed by
    // event handlers.
    DoBeforeScroll();
    ScrollResync();
    DoAfterScroll();
    return true;
  }
  // A saved number of 0 or less names no record, so there is nothing to fetch back.
  if (saved > 0) FetchPhysical(saved);
  CursorPosChanged();
  return false;
}

bool TZivazadDataSet::Locate(const std::string& KeyFields, const void* KeyValues, TLocateOptions Options) {
  return LocateNext(KeyFields, KeyValues, Options, 0);
}

ScopedVariant TZivazadDataSet::Lookup(const std::string& KeyFields, const void* KeyValues,
                                      const std::string& ResultFields) {
  CheckActive();
  CheckBrowseMode();
  for (const std::string& n : ExtractNames(KeyFields)) FieldByName(n);
  const int32_t saved = GetRecNo();
  ScopedVariant result;
  // A search without a match returns this Null.
  VarSetNull(result.get());
  TRecordBuffer temp = TempBuffer();
  const auto values = VariantTexts(this, KeyFields, KeyValues);
  // Lookup must not move the cursor, yet it uses the same handler search as Locate. Both ways out
  // therefore restore the current record, fetch the saved one and mark the cursor as changed. No
  // scroll events are raised.
  try {
    RestoreCurRecord();
    FAfterEOF = false;
    const bool found = FDBFHandle->XbLocateRecord(KeyFields, values, false, false, 0);
    // The record found is in the handler's own area.
    if (found) std::memcpy(temp, FDBFHandle->CURRECHOLD, FRecordSize);
    // The values are read from the copy in temp and not from the handler's area, which is reused
    // as soon as the record is restored.
    if (found) result = ReadRecordValues(temp, ResultFields);
  } catch (...) {
    RestoreCurRecord();
    if (saved > 0) FetchPhysical(saved);
    CursorPosChanged();
    throw;
  }
  RestoreCurRecord();
  if (saved > 0) FetchPhysical(saved);
  CursorPosChanged();
  return result;
}

// ---- Master-detail -------------------------------------------------------------------------------------

TDataSource* TZivazadDataSet::GetDataSource() { return FMasterLink->DataSource(); }

void TZivazadDataSet::SetDataSource(TDataSource* Value) {
  // A source that already depends on this data set is refused, since each side would otherwise
  // keep setting the other's range.
  if (Value != nullptr && IsLinkedTo(Value)) DatabaseError(SCircularDataLink);
  FMasterLink->SetDataSource(Value);
}

std::string TZivazadDataSet::MasterFields() const { return FMasterLink->FieldNames(); }

void TZivazadDataSet::SetMasterFields(const std::string& Value) { FMasterLink->SetFieldNames(Value); }

// Builds the key that the master's current record has under this table's order. The text "\x01" is
// a signal, not a key: the master is inserting, and callers leave the range alone. Empty text
// means that no master fields or no master are set.
std::string TZivazadDataSet::GetMasterKey() {
  DBFObject* h = FDBFHandle.get();
  if (h == nullptr || h->IndexMaster == nullptr) XbDbError(XBERRRELATIONINDEX, {FTableName});
  TDataSet* master = FMasterLink->DataSet();
  if (master != nullptr && master->State() == dsInsert) return std::string(1, '\x01');
  const std::string fields = FMasterLink->FieldNames();
  if (fields.empty() || master == nullptr) return "";
  const std::vector<std::string> names = ExtractNames(fields);
  std::vector<std::optional<std::string>> values;
  // Master fields are paired with the fields of the key expression by position, not by name: the
  // first value fills the first key field, and so on.
  for (const std::string& n : names) values.emplace_back(master->FieldByName(n)->AsString());
  const std::vector<std::string> keyFields = ExtractNames(h->IndexMaster->ExprHandlr->EnumerateType(XBSQLTYPEVARDBF));
  // The key may have more fields than the link but not fewer. Master fields "CUST;NO" with a key
  // over CUST, NO and DAY give the list "CUST;NO;", and DAY stays blank in the scratch record.
  if (keyFields.size() < names.size()) XbDbError(XBERRRELATIONFIELDS, {FTableName});
  std::string list;
  for (size_t i = 0; i < names.size(); ++i) list += keyFields[i] + ";";
  std::vector<uint8_t> scratch(static_cast<size_t>(h->RECLEN) + 1, ' ');
  h->XbStuffABuffer(scratch.data(), list, values);
  // Declared after scratch, so it is destroyed first and the handler lets go of the buffer before
  // its memory is freed.
  CurRecordSwap swap(this, scratch.data());
  TxbVariant v(256);
  h->IndexMaster->ExprHandlr->ExpressionAsVariant(v);
  return v.GetString();
}

namespace {

// False when any link in the chain is absent: no data source, no data set behind it, a closed one
// or an empty one.
bool MasterReady(TMasterDataLink* Link) {
  TDataSource* src = Link->DataSource();
  TDataSet* m = src ? src->DataSet() : nullptr;
  return m != nullptr && m->Active() && !m->IsEmpty();
}

}  // namespace

void TZivazadDataSet::MasterChanged() {
  if (!MasterReady(FMasterLink.get()) || FDBFHandle == nullptr || !Active()) return;
  CheckBrowseMode();
  const std::string key = GetMasterKey();
  // While the master is inserting, the detail keeps the range it has.
  if (key == std::string(1, '\x01')) return;
  // The same key is used for both ends, so the range holds the records of one master. Unless
  // FExactDetail is set, a partial match is enough, which suits a link on just the leading key
  // fields.
  SetRangeEx(key, key, true, true, !FExactDetail);
}

void TZivazadDataSet::MasterDisabled() {
  if (FDBFHandle == nullptr || !Active()) return;
  SetRange("", "");
}

void TZivazadDataSet::CheckMasterRange() {
  // Without a master order there is no range to set.
  if (FDBFHandle == nullptr || FDBFHandle->IndexMaster == nullptr || !MasterReady(FMasterLink.get())) return;
  const std::string key = GetMasterKey();
  if (key == std::string(1, '\x01')) return;
  // Sets the range without moving the cursor, because SetIndexName positions the data set right
  // afterwards.
  RestoreCurRecord();
  FDBFHandle->XbSetRange(key, key, true, true, true);
}

// ---- Filters ------------------------------------------------------------------------------------------------

void TZivazadDataSet::SetFilterData(const std::string& Text, TFilterOptions Options) {
  // With the filter in force the expression goes to the handler first, and text and options are
  // stored after it was taken. An expression that raises thus leaves the stored text as it was.
  // Otherwise both are merely stored, to be applied when SetFiltered turns the filter on.
  if (Active() && Filtered()) {
    CheckBrowseMode();
    RestoreCurRecord();
    FDBFHandle->XbSetFilterActive(true);
    FDBFHandle->XbSetFilterExpr(Text, Options.Contains(foCaseInsensitive), !Options.Contains(foNoPartialCompare),
                                false);
    StoreFilterText(Text);
    StoreFilterOptions(Options);
    First();
    return;
  }
  StoreFilterText(Text);
  StoreFilterOptions(Options);
}

void TZivazadDataSet::SetFilterText(const std::string& Value) { SetFilterData(Value, FilterOptions()); }

void TZivazadDataSet::SetFilterOptions(TFilterOptions Value) { SetFilterData(Filter(), Value); }

void TZivazadDataSet::SetFiltered(bool Value) {
  if (!Active()) {
    StoreFiltered(Value);
    return;
  }
  CheckBrowseMode();
  if (Value == Filtered()) return;
  // Stored before SetFilterData is called, because that method passes the expression to the
  // handler only while Filtered() is true.
  StoreFiltered(Value);
  RestoreCurRecord();
  FDBFHandle->XbSetFilterActive(Value);
  if (Value)
    SetFilterData(Filter(), FilterOptions());
  else
    First();
}

// ---- Maintenance ----------------------------------------------------------------------------------------------

void TZivazadDataSet::Pack() {
  CheckBrowseMode();
  // Kept in a local because SetIndexName("") overwrites FIndexName; the filter setting is saved
  // for the same reason. Packing then runs with no order and no filter in force.
  const std::string index = FIndexName;
  SetIndexName("");
  FDBFHandle->XbSetDBFCacheAllowed(false);
  const bool filtered = Filtered();
  SetFiltered(false);
  // The record buffers still hold records of the table as it was: they
  // are read again from the first record before the filter and the order
  // come back, so no record number past the new end is asked for.
  auto restore = [&] {
    First();
    SetFiltered(filtered);
    SetIndexName(index);
    First();
  };
  try {
    RestoreCurRecord();
    FDBFHandle->XbPack();
  } catch (...) {
    // A second failure while restoring is dropped, so the caller learns why the packing itself
    // failed.
    try {
      restore();
    } catch (...) {
    }
    throw;
  }
  restore();
}

void TZivazadDataSet::Zap() {
  CheckBrowseMode();
  RestoreCurRecord();
  FDBFHandle->XbZap();
  First();
}

void TZivazadDataSet::CopyTo(const std::string& FilName, const std::string& APassword) {
  CheckBrowseMode();
  RunBusy(TxbDBFActivity::aCopying, [&] { FDBFHandle->XbCopyFile(FilName, APassword); });
}

void TZivazadDataSet::SortTo(const std::string& FilName, const std::string& APassword, const std::string& Formla,
                             TxbSortStatus SortSeq) {
  CheckBrowseMode();
  RunBusy(TxbDBFActivity::aCopying, [&] { FDBFHandle->XbSortFile(FilName, APassword, Formla, SortSeq); });
  CheckBrowseMode();
}

namespace {

// Enciphers the table FileName (open unshared with no password) with APassword.
void EncipherTable(const std::string& FileName, const std::string& APassword) {
  auto t = XbOpenTable<XBO_dBHandler>(FileName, "", true, false);
  t->XbSetPassword(APassword);
}

}  // namespace

void TZivazadDataSet::CopyStructure(const std::string& FilName, const std::string& APassword) {
  CheckActive();
  RestoreCurRecord();
  FDBFHandle->XbCopyStructure(FilName);
  // The new file is opened again under its own name to be enciphered, so this has to follow the
  // copying.
  if (!APassword.empty()) EncipherTable(CHANGEFILEEXTEMPTY(FilName, ".dbf"), APassword);
}

void TZivazadDataSet::CopyRecordTo(TZivazadDataSet* Area) {
  CheckBrowseMode();
  if (Area == nullptr || Area->FDBFHandle == nullptr) DatabaseError(SNotOpen);
  int32_t added = 0;
  {
    // The source is the buffer of the data set's active record, which need not be the one in the
    // handler's own area. The swap ends with this block, before either data set is moved or
    // refreshed.
    CurRecordSwap swap(this, ActiveBuffer());
    Area->RestoreCurRecord();
    FDBFHandle->XbCopyRecord(Area->FDBFHandle.get());
    // Read straight after the copy, while the target's handler still stands on the record it
    // received; SetRecNo then moves the target data set there.
    added = Area->FDBFHandle->RECNUMBER;
  }
  Area->SetRecNo(added);
  Refresh();
}

void TZivazadDataSet::RenameTable(const std::string& NewTableName) {
  CheckInactive();
  const bool exclusive = FExclusive;
  const bool filtered = Filtered();
  // The table is opened exclusively and unfiltered for the renaming. Both settings are put back on
  // success and on failure.
  FExclusive = true;
  StoreFiltered(false);
  const std::string oldStem = EXTRACTFILENAMEONLY(FTableName);
  // Collected while the table is open but assigned after Close, so a failure before that leaves
  // the list of index files unchanged.
  std::vector<std::string> renamed;
  try {
    FlagScope renaming(FRenaming, true);
    Open();
    try {
      RestoreCurRecord();
      // A new name without a folder stays in the table's present folder; one with a slash is used
      // as given.
      const std::string target =
          NewTableName.find('/') == std::string::npos ? ConvertDatabaseNameAlias() + NewTableName : NewTableName;
      if (!FDBFHandle->XbRename(CHANGEFILEEXTEMPTY(target, ".dbf"))) XbRaise(XBERRRENAMEFAILED, {FTableName});
      const std::string newStem = EXTRACTFILENAMEONLY(NewTableName);
      for (int32_t i = 0; i < FIndexFiles->Count(); ++i) {
        const std::string e = FIndexFiles->Get(i);
        // Entries that share the table's stem are renamed, whatever their case. When "old" becomes
        // "new", "idx/old.cdx" turns into "idx/new.cdx", while "other.ndx" is kept as it is.
        if (SameTextAscii(EXTRACTFILENAMEONLY(e), oldStem)) {
          const std::string ext = XbExtractFileExt(e);
          const size_t slash = e.rfind('/');
          const std::string folder = slash == std::string::npos ? "" : e.substr(0, slash + 1);
          // The handler renamed the open index file with its table.
          renamed.push_back(folder + newStem + (ext.empty() ? std::string(INDEXEXT) : ext));
        } else {
          renamed.push_back(e);
        }
      }
    } catch (...) {
      Close();
      throw;
    }
    Close();
    // A tag named after the table (an NDX or NTX file's) is renamed with it.
    if (SameTextAscii(FIndexName, oldStem)) FIndexName = EXTRACTFILENAMEONLY(NewTableName);
    const std::string target = CHANGEFILEEXTEMPTY(NewTableName, ".dbf");
    const size_t slash = target.rfind('/');
    // A folder in the new name becomes the database name: "data/new" sets it to "data/" and leaves
    // "new.dbf" as the table name.
    if (slash != std::string::npos) SetDatabaseName(target.substr(0, slash + 1));
    // The renamed index entries survive the change of file name.
    FTableName = slash == std::string::npos ? target : target.substr(slash + 1);
    TStringList list;
    for (const std::string& e : renamed) list.Add(e);
    // FRenaming is still set here, so DoOnIndexFilesChange does nothing while the list is
    // replaced.
    FIndexFiles->Assign(&list);
  } catch (...) {
    FExclusive = exclusive;
    StoreFiltered(filtered);
    throw;
  }
  FExclusive = exclusive;
  StoreFiltered(filtered);
}

bool TZivazadDataSet::CreateDBF(const std::string& FName, const std::string& APassword, TXBASEDBFType DBFType,
                                TStrings* Schema) {
  char code = 0;
  switch (DBFType) {
    case TXBASEDBFType::Clipper: code = 'C'; break;
    case TXBASEDBFType::DBase3: code = '3'; break;
    case TXBASEDBFType::DBase4: code = '4'; break;
    case TXBASEDBFType::DBase5: code = '5'; break;
    case TXBASEDBFType::FoxPro: code = 'F'; break;
    // Other types are refused before a file is created.
    default: return false;
  }
  std::vector<std::string> lines;
  if (Schema != nullptr)
    for (int32_t i = 0; i < Schema->Count(); ++i) lines.push_back(Schema->Get(i));
  bool made = false;
  {
    // The file object is held in a block of its own so that it is destroyed before EncipherTable
    // opens the same table unshared.
    std::unique_ptr<XBO_DiskFile> f = XBCREATEDBF2(FName, code, lines);
    made = f != nullptr;
  }
  // A password enciphers the new table, as CopyStructure does.
  if (made && !APassword.empty()) EncipherTable(CHANGEFILEEXTEMPTY(FName, ".dbf"), APassword);
  return made;
}

void TZivazadDataSet::FlushDBF() {
  CheckBrowseMode();
  RestoreCurRecord();
  // A record is read again only when the handler stands on one.
  if (FDBFHandle->RECNUMBER > 0) FDBFHandle->XbGetRec(SAME_RECORD);
  FDBFHandle->DSTATUS = UPDATED;
  FDBFHandle->XbFlush();
}

void TZivazadDataSet::EncryptFile(const std::string& APassword) {
  CheckActive();
  FEncryption = APassword;
  RestoreCurRecord();
  FDBFHandle->XbSetPassword(APassword);
}

// ---- Locks and table state -------------------------------------------------------------------------------------

bool TZivazadDataSet::FLock() {
  CheckActive();
  return FDBFHandle->XbFLock();
}

bool TZivazadDataSet::RLock() {
  CheckActive();
  // The handler's record number can differ from the data set's current record. It is switched for
  // the lock call alone and put back even if the call raises.
  const int32_t back = FDBFHandle->RECNUMBER;
  FDBFHandle->RECNUMBER = GetRecNo();
  bool r = false;
  try {
    r = FDBFHandle->XbRLock();
  } catch (...) {
    FDBFHandle->RECNUMBER = back;
    throw;
  }
  FDBFHandle->RECNUMBER = back;
  return r;
}

void TZivazadDataSet::Unlock() {
  CheckActive();
  FDBFHandle->XbLockOff();
}

void TZivazadDataSet::SetTempDirectory(const std::string& Value) {
  if (Value.size() > kXbMaxTempDir) DatabaseError("Temporary folder name is too long");
  FTempDir = Value;
  if (!FTempDir.empty() && FTempDir.back() != '/') {
    // The added slash counts towards the limit, so a name of exactly kXbMaxTempDir characters is
    // accepted only when it already ends in "/".
    if (FTempDir.size() >= kXbMaxTempDir) DatabaseError("Temporary folder name is too long");
    FTempDir += '/';
  }
  if (FDBFHandle) FDBFHandle->XBVTEMPDIR = FTempDir;
}

int32_t TZivazadDataSet::ExternalChange() {
  CheckActive();
  return FDBFHandle->XbExternalChange();
}

void TZivazadDataSet::ReturnDateTimeUser(int32_t& DT, int32_t& TM, int32_t& US) {
  // Cleared before the check, so the caller's variables hold zeros even when an inactive data set
  // makes it raise.
  DT = TM = US = 0;
  CheckActive();
  FDBFHandle->XbReturnDateTimeUser(DT, TM, US);
}

// ---- Name lists -------------------------------------------------------------------------------------------------------

void TZivazadDataSet::GetTableNames(TStrings* List) {
  const std::string folder = ConvertDatabaseNameAlias();
  std::vector<std::string> names;
  // A folder that is unusable or cannot be opened leaves names empty, and the caller then gets an
  // empty list rather than an error.
  if (DIR* d = UsableFileName(folder) ? ::opendir(folder.empty() ? "." : folder.c_str()) : nullptr) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 4 && SameTextAscii(name.substr(name.size() - 4), ".dbf")) names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    // Upper and lower case sort together, so "alpha.dbf" comes before "Beta.dbf". The casts are
    // needed because toupper is undefined for negative char values.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
    });
  });
  List->Clear();
  for (const std::string& n : names) List->Add(n);
}

}  // namespace vantrel
