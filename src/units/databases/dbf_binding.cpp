// The unit databases: TZivazadDataset, the data set over xBase tables.
#include <cstring>

#include "data/db_messages.h"
#include "data/fields.h"
#include "rtl/streams.h"
#include "units/databases/db_binding.h"
#include "xbase/dbf_dataset.h"

namespace vantrel {

namespace {

using Z = TZivazadDataSet;

// Binds the xBase table data set to the script class TZivazadDataset. Most wrappers pass straight
// to the C++ object, many repeating TDataset members so that a script reaches this class's own
// versions. Three routines that take a password refuse one before they do any work. Memo data
// moves between script memory and the table through a scratch block kept per thread. The rows are
// built in several lists and joined in order, with the class row first and Free last.
void ZInit(PParamArray P) { InitHandle(P, new Z(OptionalArg<TComponent>(P, 1))); }
// The alias is stored through a static method, so it belongs to the class and not to the data set
// the script calls it on.
void AddAlias(Z& D, const std::string& Alias, const std::string& Path) {
  (void)D;
  Z::AddAlias(Alias, Path);
}
// The class gives a script no way to name a table's password when it opens
// one, so a table made with a password could never be opened again: a
// password is refused before anything is written.
void RefusePassword(const char* Routine, const std::string& Password) {
  // An empty password passes. Otherwise the message starts with the routine's name, so the
  // script's author sees which call was refused.
  if (!Password.empty())
    DatabaseError(std::string(Routine) +
                  ": a password would encrypt a table that TZivazadDataset cannot open; give an empty password");
}
bool CreateDBF(Z& D, const std::string& Name, const std::string& Password, TXBASEDBFType Kind, TStrings* Schema) {
  // Must stay ahead of the call below, which creates the table; past this line Password is empty.
  RefusePassword("CreateDBF", Password);
  return D.CreateDBF(Name, Password, Kind, Schema);
}
TStream* ZCreateBlobStream(Z& D, TField& F, TBlobStreamMode Mode) { return D.CreateBlobStream(&F, Mode); }
uint32_t ZGetBlobSize(Z& D, TField& F) { return D.GetBlobSize(&F); }

// The memo goes through a per-thread scratch block, so that the copy into
// the script's memory comes last and holds nothing that a fault there
// (which leaves past this frame) would leak.
std::string& Scratch() {
  // One string per thread, so threads do not overwrite each other's data. It lives until the
  // thread ends, and the next ZGetBlob or ZSetBlob on the thread overwrites it.
  static thread_local std::string s;
  return s;
}
void ZGetBlob(PParamArray P, void* R) {
  Z* d = SelfOf<Z>(P);
  TField& f = RequiredArg<TField>(P, 1);
  void* buf = native::Arg<void*>(P, 2);
  std::string& s = Scratch();
  // Sized from the memo itself. The script passes no length, so its buffer must hold at least
  // GetBlobSize bytes.
  s.assign(d->GetBlobSize(&f), '\0');
  // An empty memo skips the read and gives 0.
  const int32_t n = s.empty() ? 0 : d->GetBlob(&f, s.data(), s.size());
  // The result is stored before the copy, which has to stay the last step.
  native::Put<int32_t>(R, n);
  // With nothing to copy the buffer is not looked at, so nil is accepted for an empty memo. For a
  // memo of 12 bytes read in full, n is 12 and exactly 12 bytes are written, with no terminating
  // zero added.
  if (n > 0) {
    if (buf == nullptr) throw EAccessViolation();
    std::memcpy(buf, s.data(), static_cast<std::size_t>(n));
  }
}
// SetBlob(F; var buf; bufsize): bufsize bytes from the address the
// variable holds.
void ZSetBlob(PParamArray P) {
  Z* d = SelfOf<Z>(P);
  TField& f = RequiredArg<TField>(P, 1);
  const void* src = native::Arg<void*>(P, 2);
  const int32_t size = native::Arg<int32_t>(P, 3);
  // Checked before the casts to size_t below, where -1 would turn into an enormous length.
  if (size < 0) throw ERangeError();
  // Nil is allowed with a size of 0, which passes an empty block to SetBlob.
  if (size > 0 && src == nullptr) throw EAccessViolation();
  std::string& s = Scratch();
  s.resize(static_cast<std::size_t>(size));
  // The script's memory is read into the scratch block first, so a fault in reading it comes
  // before SetBlob is called and leaves the field alone.
  if (size > 0) std::memcpy(s.data(), src, static_cast<std::size_t>(size));
  d->SetBlob(&f, s.data(), size);
}

void ZSetFieldData(Z& D, TField& F, TRawPointer Buffer) { D.SetFieldData(&F, Buffer.Ptr); }
bool ZGetFieldData(Z& D, TField& F, TRawPointer Buffer) { return D.GetFieldData(&F, Buffer.Ptr); }
// Unregistered addresses become nil here as in the general data set. This class declares no
// GetBookmark or FreeBookmark of its own; scripts use those of the parent TDataset.
bool ZBookmarkValid(Z& D, TRawPointer B) { return D.BookmarkValid(ScriptBookmark(B.Ptr)); }
int32_t ZCompareBookmarks(Z& D, TRawPointer B1, TRawPointer B2) {
  return D.CompareBookmarks(ScriptBookmark(B1.Ptr), ScriptBookmark(B2.Ptr));
}
bool ZGetCurrentRecord(Z& D, TRawPointer Buffer) { return D.GetCurrentRecord(static_cast<TRecordBuffer>(Buffer.Ptr)); }
bool ZLocate(Z& D, const std::string& Keys, VariantArg Values, TLocateOptions Options) {
  return D.Locate(Keys, Values.Value, Options);
}
// The script may leave out Recn; the declaration text then supplies -1, so the wrapper always
// receives a number.
bool ZLocateNext(Z& D, const std::string& Keys, VariantArg Values, TLocateOptions Options, int32_t Recn) {
  return D.LocateNext(Keys, Values.Value, Options, Recn);
}
// Takes the raw parameter array because it returns a Variant; the key values at 2 are passed on as
// they stand.
void ZLookup(PParamArray P, void* R) {
  Z* d = SelfOf<Z>(P);
  ScopedVariant v = d->Lookup(std::string(native::ArgStr(P, 1)), P[2], std::string(native::ArgStr(P, 3)));
  native::PutVariant(R, v);
}
int32_t ZTranslate(Z& D, TRawPointer Src, TRawPointer Dest, bool ToOem) {
  return D.Translate(static_cast<const char*>(Src.Ptr), static_cast<char*>(Dest.Ptr), ToOem);
}
// The list is marked as a part of D. Its property has no write routine, so a script can read it
// but not assign another list.
TStringList* ZIndexFiles(Z& D) { return HandOut(D.IndexFiles(), &D); }
// The script's Filename is read from FileName but written through SetTableName; IndexTag likewise
// maps to IndexName and SetIndexName.
void ZSetFileName(Z& D, const std::string& V) { D.SetTableName(V); }
void ZSetIndexTag(Z& D, const std::string& V) { D.SetIndexName(V); }
int32_t ZRecNo(Z& D) { return D.RecNo(); }
// Goes to the table's own SetRecNo, where the RecNo property of TDataset walks record by record.
void ZSetRecNo(Z& D, int32_t V) { D.SetRecNo(V); }
const std::string& ZFilter(Z& D) { return D.Filter(); }
void ZSetFilter(Z& D, const std::string& V) { D.SetFilter(V); }
bool ZFiltered(Z& D) { return D.Filtered(); }
void ZSetFiltered(Z& D, bool V) { D.SetFilteredProp(V); }
uint32_t ZFilterOptions(Z& D) { return D.FilterOptions().Mask; }
void ZSetFilterOptions(Z& D, TFilterOptions V) { D.SetFilterOptionsProp(V); }
void ZSetReadOnly(Z& D, bool V) { D.SetReadOnly(V); }
bool ZFind(Z& D, const std::string& S, bool IsExact, bool IsNear) { return D.Find(S, IsExact, IsNear); }
void ZIndexOn(Z& D, const std::string& IName, const std::string& Tag, const std::string& Key, const std::string& For,
              XBsetIndexUnique Uniq, XBsetSortStatus Ascnd) {
  D.IndexOn(IName, Tag, Key, For, Uniq, Ascnd);
}
int32_t ZHuntDuplicate(Z& D, const std::string& St, const std::string& Ky) { return D.HuntDuplicate(St, Ky); }
// Takes the arguments of ZIndexOn without the index file name, and reports the outcome as a
// Boolean.
bool ZMemoryIndexOn(Z& D, const std::string& Tag, const std::string& Key, const std::string& For,
                    XBsetIndexUnique Uniq, XBsetSortStatus Ascnd) {
  return D.MemoryIndexAdd(Tag, Key, For, Uniq, Ascnd);
}
void ZCopyRecordTo(Z& D, Z& Area) { D.CopyRecordTo(&Area); }
// Refuses a password first, as CreateDBF does, because the copied structure is a new table that
// would have to be opened again.
void ZSaveStructureTo(Z& D, const std::string& Name, const std::string& Password) {
  RefusePassword("SaveStructureTo", Password);
  D.CopyStructure(Name, Password);
}
void ZSortTo(Z& D, const std::string& Name, const std::string& Password, const std::string& Formula,
             XBsetSortStatus Seq) {
  // Comes before the sort so that a refused call leaves no output table behind.
  RefusePassword("SortTo", Password);
  D.SortTo(Name, Password, Formula, Seq);
}

}  // namespace

// Collects the rows in the order class, main members, table properties, then index and maintenance
// routines. The parent row must come first, since the later lists add members to that class.
TUnitRows TZivazadDatasetDeclarations() {
  TDeclarationList d("TZivazadDataSet");
  d.Class("TDataset");
  // Properties name the class as the table writes it (both spellings are
  // one class to the compiler).
  TDeclarationList lower("TZivazadDataset");
  // Takes the class row before the other lists are added; rows then grows through the lambda,
  // which empties each list into it.
  TUnitRows rows = d.Take();
  auto add = [&rows](TDeclarationList& L) {
    for (TUnitRow& r : L.Take()) rows.push_back(std::move(r));
  };
  // Texts marked override repeat a TDataset routine with this class's wrapper. GetBlob, SetBlob
  // and Lookup are bound as raw functions because they read the parameter array themselves.
  lower.Proc("TZivazadDataset.Init(AOwner: TComponent);", &ZInit)
      .Proc("TZivazadDataset.AddAlias(const AliasValue,PathValue:String);", &Proc<&AddAlias>)
      .Func("TZivazadDataset.CreateDBF(const fname,apassword:String;dbftype:TXBASEDBFType;Schema:TStrings):boolean;",
            &Func<&CreateDBF>)
      .Proc("TZivazadDataset.FlushDBF", &Proc<&Z::FlushDBF>)
      .Func("TZivazadDataSet.CreateBlobStream(Field:TField;Mode:TBlobStreamMode):TStream; override",
            &Func<&ZCreateBlobStream>)
      .Func("TZivazadDataSet.GetBlobSize(Field:TField):LongWord", &Func<&ZGetBlobSize>)
      .Func("TZivazadDataset.GetBlob(F:TField;buf:pointer):Longint", &ZGetBlob)
      .Proc("TZivazadDataset.SetBlob(F:TField;var buf;bufsize:longint)", &ZSetBlob)
      .Proc("TZivazadDataset.SetFieldData(Field:TField;Buffer:Pointer);override", &Proc<&ZSetFieldData>)
      .Func("TZivazadDataset.BookmarkValid(Bookmark:TBookmark):Boolean;override", &Func<&ZBookmarkValid>)
      .Func("TZivazadDataset.CompareBookmarks(Bookmark1,Bookmark2:TBookmark):Integer;override",
            &Func<&ZCompareBookmarks>)
      .Func("TZivazadDataset.GetCurrentRecord(Buffer: PChar): Boolean;override", &Func<&ZGetCurrentRecord>)
      .Func("TZivazadDataset.GetFieldData(Field: TField; Buffer: Pointer):Boolean;override", &Func<&ZGetFieldData>)
      .Func("TZivazadDataset.IsSequenced: Boolean;", &Func<&Z::IsSequenced>)
      .Func("TZivazadDataset.Locate(const KeyFields:string;const KeyValues:Variant;Options:TLocateOptions):Boolean;"
            "override",
            &Func<&ZLocate>)
      .Func("TZivazadDataset.LocateNext(const KeyFields:string;const KeyValues:Variant;Options:TLocateOptions;"
            "Recn:Longint=-1):Boolean",
            &Func<&ZLocateNext>)
      .Func("TZivazadDataset.Lookup(const KeyFields:string;const KeyValues:Variant;const ResultFields:String):"
            "Variant;override",
            &ZLookup)
      .Proc("TZivazadDataset.Post;override", &Proc<&Z::Post>)
      .Func("TZivazadDataset.Translate(Src,Dest:PChar;ToOem:Boolean):Integer;override", &Func<&ZTranslate>)
      .Func("TZivazadDataset.GetSchema:String", &Func<&Z::GetSchema>)
      .Property("IndexFiles", "TStrings", &Func<&ZIndexFiles>, nullptr)
      .Property("Filename", "String", &Func<&Z::FileName>, &Proc<&ZSetFileName>)
      .Property("IndexTag", "String", &Func<&Z::IndexName>, &Proc<&ZSetIndexTag>);
  add(lower);
  TDeclarationList upper("TZivazadDataSet");
  // RecNo and the three filter properties repeat names from TDataset, so that for this class they
  // lead to the Z wrappers. Exclusive and ReadOnly are not in the TDataset list.
  upper.Property("RecNo", "Longint", &Func<&ZRecNo>, &Proc<&ZSetRecNo>)
      .Property("Filter", "String", &Func<&ZFilter>, &Proc<&ZSetFilter>)
      .Property("Filtered", "Boolean", &Func<&ZFiltered>, &Proc<&ZSetFiltered>)
      .Property("FilterOptions", "TFilterOptions", &Func<&ZFilterOptions>, &Proc<&ZSetFilterOptions>)
      .Property("Exclusive", "Boolean", &Func<&Z::Exclusive>, &Proc<&Z::SetExclusive>)
      .Property("ReadOnly", "Boolean", &Func<&Z::ReadOnly>, &Proc<&ZSetReadOnly>);
  add(upper);
  TDeclarationList rest("TZivazadDataset");
  // Free is bound to DataSetFree, as for the other data sets, so bookmarks obtained through the
  // inherited GetBookmark are released before the table object goes.
  rest.Func("TZivazadDataset.Find(const ss:String;IsExact,IsNear:Boolean):Boolean", &Func<&ZFind>)
      .Proc("TZivazadDataSet.IndexOn(const IName,tag,keyexp,forexp:String;uniq:TxbIndexUnique;ascnd:TxbSortStatus);",
            &Proc<&ZIndexOn>)
      .Func("TZivazadDataset.HuntDuplicate(const st,ky:String):Longint", &Func<&ZHuntDuplicate>)
      .Proc("TZivazadDataset.Pack", &Proc<&Z::Pack>)
      .Proc("TZivazadDataset.Recall", &Proc<&Z::Recall>)
      .Proc("TZivazadDataset.Zap", &Proc<&Z::Zap>)
      .Func("TZivazadDataset.IsDeleted: Boolean;", &Func<&Z::IsDeleted>)
      .Func("TZivazadDataset.MemoryIndexOn(const tag,keyexpr,forexpr:String;uniq:TxbIndexUnique;ascnd:TxbSortStatus):"
            "boolean;",
            &Func<&ZMemoryIndexOn>)
      .Proc("TZivazadDataset.CopyRecordTo(area: TZivazadDataSet);", &Proc<&ZCopyRecordTo>)
      .Proc("TZivazadDataset.SaveStructureTo(const Filename,Apassword:String);", &Proc<&ZSaveStructureTo>)
      .Proc("TZivazadDataset.SortTo(const Filename,Apassword,Formula:String; sortseq: TxbSortStatus);",
            &Proc<&ZSortTo>)
      .Proc("TZivazadDataset.ReIndex", &Proc<&Z::ReIndex>)
      .Proc("TZivazadDataset.Free();", &DataSetFree);
  add(rest);
  return rows;
}

}  // namespace vantrel
