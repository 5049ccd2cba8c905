// The unit databases: REGISTER_DB (the class tree, the types, the two
// TFieldDefs.Add, every class registration and the two export routines),
// and the registries of script bookmarks.
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>

#include "data/field_defs.h"
#include "documents/export/xls_writer.h"
#include "documents/export/xml_export.h"
#include "units/databases/db_binding.h"

namespace vantrel {

namespace {

// Registers the database unit with the script compiler and keeps the bookmarks that scripts hold.
// Declaration functions each build a list of rows, DbDeclarations joins them in a fixed order, and
// REGISTER_DB passes the result on. The bookmark registry is one process-wide map behind a mutex:
// keeping a bookmark adds an entry, and releasing it or freeing its data set removes the entry.
// DataSetFree ties the two together, since the data set classes bind it as their Free.
struct TScriptBookmark {
  TBookmark Block;  // the script's reference
  // Compared by address to find a data set's bookmarks; it is never followed.
  const TDataSet* Owner;
};
// Lock guards Items; each function that reads or changes the map takes it first.
struct TBookmarkRegistry {
  std::mutex Lock;
  // The key is the address the script holds. There is one entry per block, so keeping the same
  // block again replaces the entry, and a single release then removes it.
  std::unordered_map<const void*, TScriptBookmark> Items;
};
// A local static is built on first use, and C++ lets one thread do that while others wait.
TBookmarkRegistry& Bookmarks() {
  static TBookmarkRegistry r;
  return r;
}

}  // namespace

void* KeepScriptBookmark(TDataSet& DS, TBookmark Bookmark) {
  // Read before Bookmark is moved from below. The const is cast away because the script's pointer
  // type has none.
  void* block = const_cast<void*>(static_cast<const void*>(Bookmark.Block()));
  // A bookmark without a block gives the script nil and leaves no entry, so nil is never a key in
  // the map.
  if (block == nullptr) return nullptr;
  TBookmarkRegistry& r = Bookmarks();
  std::lock_guard<std::mutex> g(r.Lock);
  r.Items.insert_or_assign(block, TScriptBookmark{std::move(Bookmark), &DS});
  return block;
}

const void* ScriptBookmark(const void* Address) {
  if (Address == nullptr) return nullptr;
  TBookmarkRegistry& r = Bookmarks();
  std::lock_guard<std::mutex> g(r.Lock);
  // The address serves as a key and is not read through, so a stale or made-up pointer simply
  // gives nil.
  return r.Items.count(Address) != 0 ? Address : nullptr;
}

bool ReleaseScriptBookmark(const void* Address) {
  TBookmark gone;  // released outside the lock
  TBookmarkRegistry& r = Bookmarks();
  // Locals are destroyed in reverse order. Because the guard is declared after gone, the mutex is
  // unlocked before the block's reference is dropped; swapping the two would release the block
  // under the lock.
  std::lock_guard<std::mutex> g(r.Lock);
  auto it = r.Items.find(Address);
  if (it == r.Items.end()) return false;
  // The reference must be moved out before the erase, which destroys the entry and whatever is
  // still in it.
  gone = std::move(it->second.Block);
  r.Items.erase(it);
  return true;
}

void ReleaseScriptBookmarks(const TDataSet* DS) {
  // Declared before the guard for the same reason as in ReleaseScriptBookmark: the collected
  // references are dropped after the mutex is unlocked.
  std::vector<TBookmark> gone;
  TBookmarkRegistry& r = Bookmarks();
  std::lock_guard<std::mutex> g(r.Lock);
  for (auto it = r.Items.begin(); it != r.Items.end();) {
    if (it->second.Owner == DS) {
      gone.push_back(std::move(it->second.Block));
      // Erasing invalidates the iterator, so the loop goes on from the one erase returns and
      // advances by itself only when the entry stays.
      it = r.Items.erase(it);
    } else {
      ++it;
    }
  }
}

std::size_t ScriptBookmarkCount() {
  TBookmarkRegistry& r = Bookmarks();
  std::lock_guard<std::mutex> g(r.Lock);
  return r.Items.size();
}

void DataSetFree(PParamArray P) {
  TObject* o = HandleAt(P[0]);
  // The order of the tests matters: dynamic_cast reads the object, so nil and dead handles are
  // ruled out first. A data set that is an owned part keeps its bookmarks here.
  if (o != nullptr && TObject::IsLive(o) && !IsOwnedPart(o))
    if (auto* ds = dynamic_cast<TDataSet*>(o)) ReleaseScriptBookmarks(ds);
  // Runs in all cases, and after the bookmarks are gone. Entries left behind would carry the
  // address of a freed data set, which a later one could be given.
  FreeHandle(P);
}

// ---------------------------------------------------------------------------
// Declarations.

namespace {

void FieldDefsAdd1(TFieldDefs& D, const std::string& Name, TFieldType T, uint16_t Size, bool Required) {
  D.Add(Name, T, Size, Required);
}
// The short form passes no Required argument, leaving that choice to TFieldDefs.Add.
void FieldDefsAdd2(TFieldDefs& D, const std::string& Name, TFieldType T, uint16_t Size) { D.Add(Name, T, Size); }

// A plain routine has no object in front of its arguments, so the data set is at 0 and the file
// name at 1; in the method wrappers the first argument is at 1.
void ExportXML(PParamArray P) {
  TDataSet& ds = RequiredArg<TDataSet>(P, 0);
  DataSetToXML(ds, std::string(native::ArgStr(P, 1)));
}
void ExportXLS(PParamArray P) {
  TDataSet& ds = RequiredArg<TDataSet>(P, 0);
  DataSetToXLS(ds, std::string(native::ArgStr(P, 1)));
}

}  // namespace

// Each pair is a class and its parent. A parent that is itself in the table stands above its
// children, as TDataLink, TDetailDataLink and TMasterDataLink do; keep that order when adding a
// class.
TUnitRows DbClassDeclarations() {
  static constexpr const char* kTree[][2] = {
      {"TField", "TComponent"},
      {"TBlobField", "TField"},
      {"TCheckConstraints", "TCollection"},
      {"TCheckConstraint", "TCollectionItem"},
      {"TCustomConnection", "TComponent"},
      {"TDatabase", "TCustomConnection"},
      {"TDataLink", "TPersistent"},
      {"TOwnedCollection", "TCollection"},
      {"TDefCollection", "TOwnedCollection"},
      {"TDataset", "TComponent"},
      {"TDataSource", "TComponent"},
      {"TDetailDataLink", "TDataLink"},
      {"TNamedItem", "TCollectionItem"},
      {"TFieldDef", "TNamedItem"},
      {"TFieldDefs", "TDefCollection"},
      {"TFields", "TObject"},
      {"TIndexDef", "TNamedItem"},
      {"TIndexDefs", "TDefCollection"},
      {"TLookupList", "TObject"},
      {"TMasterDataLink", "TDetailDataLink"},
      {"TMasterParamsDataLink", "TMasterDataLink"},
      {"TParam", "TCollectionItem"},
      {"TParams", "TCollection"},
  };
  TUnitRows all;
  for (const auto& c : kTree) {
    // A list is made for one class name, so each pair needs its own; its rows are then moved to
    // the end of the result.
    TDeclarationList d(c[0]);
    d.Class(c[1]);
    for (TUnitRow& r : d.Take()) all.push_back(std::move(r));
  }
  return all;
}

// The empty name is used because types belong to no class. In Pascal an enumeration's values are
// numbered by position, so ftUnknown is 0 and ftBlob is 15; a name inserted in the middle would
// shift those after it.
TUnitRows DbTypeDeclarations1() {
  TDeclarationList d("");
  d.Type("TBookmark", "Pointer")
      .Type("TBlobData", "AnsiString")
      .Type("TBlobStreamMode", "(bmRead, bmWrite, bmReadWrite)")
      .Type("TFieldType",
            "(ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate, "
            "ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, "
            "ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, "
            "ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, "
            "ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo)")
      .Type("TxbSortStatus",
            "(Ascending, Descending, SortUp, SortDown, SortDictUp, SortDictDown, NoSort, AscendingGeneral, "
            "DescendingGeneral)")
      .Type("TxbIndexUnique", "(Unique, Duplicates)")
      .Type("TXBASEDBFType", "(Clipper, DBase3, DBase4, DBase5, FoxPro)");
  return d.Take();
}

// Stands between the two type lists because its parameters use TFieldType from the first. Both
// texts carry overload, since they declare the same name with four and with three parameters.
TUnitRows TFieldDefsAddDeclarations() {
  TDeclarationList d("TFieldDefs");
  d.Proc("TFieldDefs.Add(const AName: string;ADataType: TFieldType;ASize: Word;ARequired: Boolean); overload",
         &Proc<&FieldDefsAdd1>)
      .Proc("TFieldDefs.Add(const AName: string;ADataType: TFieldType;ASize: Word); overload", &Proc<&FieldDefsAdd2>);
  return d.Take();
}

// Each named enumeration comes before the set built on it, and each event type before its pointer
// type. TBlobType is a range over TFieldType, positions 15 to 39, so it also takes in names
// between them such as ftCursor and ftFixedChar.
TUnitRows DbTypeDeclarations2() {
  TDeclarationList d("");
  d.Type("TBlobType", "ftBlob..ftWideMemo")
      .Type("TRecordBuffer", "PChar")
      .Type("TLocateOption", "(loCaseInsensitive, loPartialKey)")
      .Type("TLocateOptions", "set of TLocateOption")
      .Type("TIndexOption", "(ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained)")
      .Type("TFilterOption", "(foCaseInsensitive, foNoPartialCompare)")
      .Type("TFilterOptions", "set of TFilterOption")
      .Type("TIndexOptions", "set of TIndexOption")
      .Type("TParamType", "(ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult)")
      .Type("TParamTypes", "set of TParamType")
      .Type("TFieldAttribute", "(faHiddenCol, faIsReadOnly, faRequired, faLink, faUnnamed, faFixed)")
      .Type("TFieldAttributes", "set of TFieldAttribute")
      .Type("TFieldKind", "(fkData, fkCalculated, fkLookup, fkInternalCalc)")
      .Type("TFieldKinds", "set of TFieldKind")
      .Type("TProviderFlag", "(pfInUpdate, pfInWhere, pfInKey, pfHidden)")
      .Type("TProviderFlags", "set of TProviderFlag")
      .Type("TResyncMode", "set of (rmExact, rmCenter)")
      .Type("TDataAction", "(daFail, daAbort, daRetry)")
      .Type("TUpdateStatus", "(usUnmodified, usModified, usInserted, usDeleted)")
      .Type("TUpdateStatusSet", "set of TUpdateStatus")
      .Type("TFieldChars", "set of Char")
      .Type("TDataSetState",
            "(dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields, dsFilter, dsNewValue, dsOldValue, dsCurValue, "
            "dsBlockRead, dsInternalCalc, dsOpening)")
      .Type("TDatasetNotifyEvent", "Procedure(Sender:TDataset)")
      .Type("PDatasetNotifyEvent", "^TDatasetNotifyEvent")
      .Type("TFilterRecordEvent", "Procedure(Sender:TDataset;var Accept:Boolean)")
      .Type("PFilterRecordEvent", "^TFilterRecordEvent")
      .Type("TDataChangeEvent", "Procedure(Sender:TDataset;Field:TField)")
      .Type("PDataChangeEvent", "^TDataChangeEvent");
  return d.Take();
}

TUnitRows DbExportDeclarations() {
  TDeclarationList d("");
  d.Proc("DatasetToXML(Dataset:TDataSet;FileName:string)", &ExportXML)
      .Proc("DatasetToXLS(Dataset:TDataSet;FileName:string)", &ExportXLS);
  return d.Take();
}

// The order carries the dependencies: classes and types come before the members that name them,
// and TDataset before the data sets derived from it. TODBCQuery and TSQL3Query are not in this
// array; they have register routines of their own.
TUnitRows DbDeclarations() {
  TUnitRows all;
  for (TUnitRows (*part)() :
       {&DbClassDeclarations, &DbTypeDeclarations1, &TFieldDefsAddDeclarations, &DbTypeDeclarations2,
        &TCustomConnectionDeclarations, &TDatabaseDeclarations, &TDataSourceDeclarations, &TDatasetDeclarations,
        &TFieldDeclarations, &TBlobFieldDeclarations, &TFieldsDeclarations, &TFixedFormatDatasetDeclarations,
        &TSDFDatasetDeclarations, &TCSVDatasetDeclarations, &TMemDatasetDeclarations, &TBufDatasetDeclarations,
        &TZivazadDatasetDeclarations, &TruqSQLDeclarations, &DbExportDeclarations}) {
    for (TUnitRow& r : part()) all.push_back(std::move(r));
  }
  return all;
}

void REGISTER_DB(TZaroCompiler& C) { RegisterUnitRows(C, DbDeclarations()); }

}  // namespace vantrel
