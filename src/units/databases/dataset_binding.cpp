// The unit databases: TDataset (REGISTER_TDATASET) and the text-file,
// memory and buffered data sets.
#include "data/data_source.h"
#include "data/mem_dataset.h"
#include "data/text_dataset.h"
#include "rtl/console.h"
#include "rtl/streams.h"
#include "rtl/string_list.h"
#include "units/databases/db_binding.h"
#include "util/string_util.h"

namespace vantrel {

namespace {

// Binds the general data set and its fixed-format, delimited, memory and buffered kinds to script
// classes. Small wrappers turn script arguments into C++ calls, and the declaration functions pair
// each wrapper with the script text that declares it. An object that belongs to a data set, such
// as a field, goes out through HandOut, which marks it as a part of that data set. Bookmarks go
// out as plain addresses kept in a shared registry and are looked up there again when a script
// passes one back. The derived classes name TDataset or TFixedFormatDataset as parent, so those
// lists must be registered first.
void DataSetInit(PParamArray P) { InitHandle(P, new TDataSet(OptionalArg<TComponent>(P, 1))); }

// The script passes a list object it already has; the names are written into it and nothing is
// returned.
void GetFieldNames(TDataSet& D, TStrings& List) { D.GetFieldNames(&List); }

// Assigns the fields from position 0 on from comma-separated values; a
// value starting with a quotation mark runs to the next quotation mark
// followed by a comma.  "EOL" ends the list.
void SetFieldValues(TDataSet& D, std::string_view CSV) {
  // FETCH takes the value it returns off the front of its argument, so the loop works on a copy
  // and ends when the copy is empty. An empty CSV assigns nothing.
  std::string rest(CSV);
  int64_t index = 0;
  while (!rest.empty()) {
    std::string value;
    // The first character decides the form of each value separately. With "a,b",7,EOL the first
    // value is cut at the quotation mark and comma, which keeps its inner comma, and the second is
    // cut at the plain comma.
    if (rest[0] == '"') {
      value = FETCH(rest, "\",");
      // The cut removed the closing quotation mark along with the comma; this drops the opening
      // one, so "a,b becomes a,b.
      value.erase(0, 1);
    } else {
      value = FETCH(rest, ",");
    }
    // Tested before a field is looked up, so the end mark needs no field of its own. The test
    // comes after the quotation marks are removed, so a quoted EOL followed by a comma ends the
    // list too.
    if (value == "EOL") break;
    // The value is set as text whatever the field's type is. An empty value between two commas
    // still uses up a position and sets that field to the empty string.
    D.Fields()->Fields(index)->SetAsString(value);
    ++index;
  }
}

// Buffer is a bare address from the script. No size comes with it, so the script must provide
// enough room for the field's data.
bool GetFieldData(TDataSet& D, TField& F, TRawPointer Buffer) { return D.GetFieldData(&F, Buffer.Ptr); }
void SetFieldData(TDataSet& D, TField& F, TRawPointer Buffer) { D.SetFieldData(&F, Buffer.Ptr); }
// ToNative is handed on unchanged, and both addresses are passed through without being read here.
void DataSetDataConvert(TDataSet& D, TField& F, TRawPointer Source, TRawPointer Dest, bool ToNative) {
  D.DataConvert(&F, Source.Ptr, Dest.Ptr, ToNative);
}

// A failed search writes the message as a line and gives nil.
TField* GetFieldByName(TDataSet& D, std::string_view Name) {
  TField* f = nullptr;
  try {
    // Only the lookup is inside the try block. Exceptions that are not of type Exception pass
    // through to the caller.
    f = D.FieldByName(Name);
  } catch (const Exception& e) {
    WriteProgramLine(e.Message());
    return nullptr;
  }
  // Reached only when the lookup did not raise; the field is marked as a part of D before the
  // script gets it.
  return HandOut(f, &D);
}
// Adds no message of its own, unlike GetFieldByName, so a script can use it to test whether a
// field exists.
TField* FindField(TDataSet& D, std::string_view Name) { return HandOut(D.FindField(Name), &D); }
// The stream is returned without HandOut, so this wrapper does not mark it as a part of the data
// set as it would a field.
TStream* CreateBlobStream(TDataSet& D, TField& F, TBlobStreamMode Mode) { return D.CreateBlobStream(&F, Mode); }
void* ActiveBuffer(TDataSet& D) { return D.ActiveBuffer(); }

// The address is looked up in the registry first. One that is not registered, for instance because
// it was already released, reaches the data set as nil and is never followed.
bool BookmarkValid(TDataSet& D, TRawPointer B) { return D.BookmarkValid(ScriptBookmark(B.Ptr)); }
// Each address is looked up on its own, so one may become nil while the other stays as it is.
int32_t CompareBookmarks(TDataSet& D, TRawPointer B1, TRawPointer B2) {
  return D.CompareBookmarks(ScriptBookmark(B1.Ptr), ScriptBookmark(B2.Ptr));
}
// The registry finds a bookmark by its address alone, so D is not needed. The result is dropped:
// releasing nil or the same bookmark twice does nothing.
void FreeBookmark(TDataSet& D, TRawPointer B) {
  (void)D;
  ReleaseScriptBookmark(B.Ptr);
}
// The registry takes over the TBookmark and the script gets just the block's address, which stays
// registered until FreeBookmark or the data set's Free.
void* GetBookmark(TDataSet& D) { return KeepScriptBookmark(D, D.GetBookmark()); }
bool GetCurrentRecord(TDataSet& D, TRawPointer Buffer) {
  return D.GetCurrentRecord(static_cast<TRecordBuffer>(Buffer.Ptr));
}
bool IsLinkedTo(TDataSet& D, TDataSource* S) { return D.IsLinkedTo(S); }
bool Locate(TDataSet& D, const std::string& Keys, VariantArg Values, TLocateOptions Options) {
  return D.Locate(Keys, Values.Value, Options);
}
// Written against the raw parameter array because the result is a Variant. The data set comes from
// SelfOf, the key fields are at 1, the key values at 2 and the result fields at 3; the Variant is
// written to R at the end.
void Lookup(PParamArray P, void* R) {
  TDataSet* d = SelfOf<TDataSet>(P);
  ScopedVariant v = d->Lookup(std::string(native::ArgStr(P, 1)), P[2], std::string(native::ArgStr(P, 3)));
  native::PutVariant(R, v);
}
void Resync(TDataSet& D, TResyncMode Mode) { D.Resync(Mode); }
int32_t Translate(TDataSet& D, TRawPointer Src, TRawPointer Dest, bool ToOem) {
  return D.Translate(static_cast<const char*>(Src.Ptr), static_cast<char*>(Dest.Ptr), ToOem);
}

// Returned as it is, without being marked as a part of D, since a data source is a separate
// component.
TDataSource* DataSource(TDataSet& D) { return D.DataSource(); }
// Walks record by record to the target, re-reading the number each step.
void WalkRecNo(TDataSet& D, int32_t Target) {
  // Read once to choose the direction. When it already equals the target neither branch runs and
  // the cursor is not moved.
  const int32_t current = D.RecNo();
  if (current < Target) {
    // Going from 3 to 5 takes two steps. A target past the last record stops at the end of the
    // data, so the walk may finish short of the number asked for.
    while (!D.Eof() && D.RecNo() < Target) {
      D.Next();
      // Called after each step, before the loop condition reads RecNo again.
      D.CursorPosChanged();
    }
  } else if (current > Target) {
    // Besides the start of the data, a record number below 1 ends the walk, so a target of 0 or
    // less cannot keep it going on such a number.
    while (!D.Bof() && D.RecNo() >= 1 && D.RecNo() > Target) {
      D.Prior();
      D.CursorPosChanged();
    }
  }
}
TField* FieldAt(TDataSet& D, int32_t Index) { return HandOut(D.Fields()->Fields(Index), &D); }
// Calls Assign on the field already at Index and does not put Value in its place, so a field
// pointer the script got earlier still names the same object.
void SetFieldAt(TDataSet& D, int32_t Index, TField* Value) { D.Fields()->Fields(Index)->Assign(Value); }
TFieldDefs* FieldDefs(TDataSet& D) { return HandOut(D.FieldDefs(), &D); }
void SetFieldDefs(TDataSet& D, TFieldDefs* Value) { D.SetFieldDefs(Value); }
// A script set travels as a 32-bit mask, so the getter gives the bare mask; the setter receives
// the set already rebuilt from one.
uint32_t FilterOptions(TDataSet& D) { return D.FilterOptions().Mask; }
void SetFilterOptions(TDataSet& D, TFilterOptions V) { D.SetFilterOptionsProp(V); }

// ---- Text-file, memory and buffered data sets ----
void FixedFormatInit(PParamArray P) { InitHandle(P, new TFixedFormatDataset(OptionalArg<TComponent>(P, 1))); }
// Serves two script classes: both TSDFDataset.Init and TCSVDataset.Init are bound to it, so each
// creates a TSDFDataset.
void SDFInit(PParamArray P) { InitHandle(P, new TSDFDataset(OptionalArg<TComponent>(P, 1))); }
void MemInit(PParamArray P) { InitHandle(P, new TMemDataset(OptionalArg<TComponent>(P, 1))); }
void BufInit(PParamArray P) { InitHandle(P, new TBufDataset(OptionalArg<TComponent>(P, 1))); }
// The list stays with the data set and is marked as its part; a script changes it in place or
// assigns another through SetSchema.
TStringList* Schema(TFixedFormatDataset& D) { return HandOut(D.Schema(), &D); }
void SetSchema(TFixedFormatDataset& D, TStrings* V) { D.SetSchema(V); }
void SetDefaultRecordLength(TFixedFormatDataset& D, int32_t V) { D.SetDefaultRecordLength(V); }
void SetFileName(TFixedFormatDataset& D, const std::string& V) { D.SetFileName(V); }
// Takes the common base TCustomBufDataset, so this wrapper and BufLoadFromFile serve TMemDataset
// and TBufDataset alike.
void BufSaveToFile(TCustomBufDataset& D, const std::string& Name) { D.SaveToFile(Name); }
void BufLoadFromFile(TCustomBufDataset& D, const std::string& Name) { D.LoadFromFile(Name); }

}  // namespace

// Methods whose C++ signature already suits a script are bound directly; the others go through the
// wrappers above. The parameters in each text must keep the order and kinds of the bound function,
// because the arguments are read by position. A nullptr in the last accessor place means that no
// write routine is given, as for BOF or RecordCount. Assigning RecNo runs WalkRecNo, and Fields
// takes a longint index.
TUnitRows TDatasetDeclarations() {
  // The texts below spell the class both TDataset and TDataSet; the compiler takes the two as one
  // class.
  TDeclarationList d("TDataset");
  d.Proc("TDataset.Init(AOwner: TComponent);", &DataSetInit)
      .Proc("TDataSet.Append;", &Proc<&TDataSet::Append>)
      .Proc("TDataSet.Cancel;", &Proc<&TDataSet::Cancel>)
      .Proc("TDataSet.CheckBrowseMode;", &Proc<&TDataSet::CheckBrowseMode>)
      .Proc("TDataSet.ClearFields;", &Proc<&TDataSet::ClearFields>)
      .Proc("TDataSet.Close;", &Proc<&TDataSet::Close>)
      .Proc("TDataSet.CursorPosChanged;", &Proc<&TDataSet::CursorPosChanged>)
      .Proc("TDataSet.Delete;", &Proc<&TDataSet::Delete>)
      .Proc("TDataSet.DisableControls;", &Proc<&TDataSet::DisableControls>)
      .Proc("TDataSet.Edit;", &Proc<&TDataSet::Edit>)
      .Proc("TDataSet.EnableControls;", &Proc<&TDataSet::EnableControls>)
      .Proc("TDataSet.GetFieldNames(List:TStrings);", &Proc<&GetFieldNames>)
      .Proc("TDataSet.First;", &Proc<&TDataSet::First>)
      .Proc("TDataSet.Insert;", &Proc<&TDataSet::Insert>)
      .Proc("TDataSet.Last;", &Proc<&TDataSet::Last>)
      .Proc("TDataSet.Next;", &Proc<&TDataSet::Next>)
      .Proc("TDataSet.Open;", &Proc<&TDataSet::Open>)
      .Proc("TDataSet.Post;", &Proc<&TDataSet::Post>)
      .Proc("TDataSet.Prior;", &Proc<&TDataSet::Prior>)
      .Proc("TDataSet.Refresh;", &Proc<&TDataSet::Refresh>)
      .Proc("TDataSet.UpdateCursorPos", &Proc<&TDataSet::UpdateCursorPos>)
      .Proc("TDataSet.UpdateRecord;", &Proc<&TDataSet::UpdateRecord>)
      .Proc("TDataSet.SetFieldValues(CSV:String);", &Proc<&SetFieldValues>)
      .Func("TDataSet.ControlsDisabled: Boolean;", &Func<&TDataSet::ControlsDisabled>)
      .Func("TDataSet.FindFirst:Boolean;", &Func<&TDataSet::FindFirst>)
      .Func("TDataSet.FindLast:Boolean;", &Func<&TDataSet::FindLast>)
      .Func("TDataSet.FindNext:Boolean;", &Func<&TDataSet::FindNext>)
      .Func("TDataSet.FindPrior:Boolean;", &Func<&TDataSet::FindPrior>)
      .Func("TDataSet.IsEmpty:Boolean;", &Func<&TDataSet::IsEmpty>)
      .Func("TDataSet.IsSequenced:Boolean;", &Func<&TDataSet::IsSequenced>)
      .Func("TDataSet.GetFieldData(Field:TField;Buffer:Pointer):Boolean;", &Func<&GetFieldData>)
      .Proc("TDataSet.SetFieldData(Field:TField;Buffer:Pointer);", &Proc<&SetFieldData>)
      .Proc("TDataSet.DataConvert(aField:TField;aSource:Pointer;aDest:Pointer;aToNative:Boolean);",
            &Proc<&DataSetDataConvert>)
      .Func("TDataSet.getFieldByName(const FieldName:String):TField;", &Func<&GetFieldByName>)
      .Func("TDataSet.FindField(const FieldName:String):TField;", &Func<&FindField>)
      .Func("TDataSet.CreateBlobStream(Field:TField;Mode:TBlobStreamMode):TStream;", &Func<&CreateBlobStream>)
      .Func("TDataSet.ActiveBuffer:TRecordBuffer;", &Func<&ActiveBuffer>)
      .Func("TDataSet.BookmarkValid(ABookmark:TBookmark):Boolean;", &Func<&BookmarkValid>)
      .Func("TDataSet.CompareBookmarks(Bookmark1:TBookmark;Bookmark2:TBookmark):LongInt;", &Func<&CompareBookmarks>)
      .Proc("TDataSet.FreeBookmark(ABookmark:TBookmark);", &Proc<&FreeBookmark>)
      .Func("TDataSet.GetBookmark:TBookmark;", &Func<&GetBookmark>)
      .Func("TDataSet.GetCurrentRecord(Buffer:TRecordBuffer):Boolean;", &Func<&GetCurrentRecord>)
      .Func("TDataSet.IsLinkedTo(ADataSource:TDataSource):Boolean;", &Func<&IsLinkedTo>)
      .Func("TDataSet.Locate(const KeyFields:String;const KeyValues:Variant;Options:TLocateOptions):Boolean;",
            &Func<&Locate>)
      .Func("TDataSet.Lookup(const KeyFields:String;const KeyValues:Variant;const ResultFields:String):Variant;",
            &Lookup)
      .Func("TDataSet.MoveBy(Distance:LongInt):LongInt;", &Func<&TDataSet::MoveBy>)
      .Proc("TDataSet.Resync(Mode:TResyncMode);", &Proc<&Resync>)
      .Func("TDataSet.Translate(Src:PChar;Dest:PChar;ToOem:Boolean):Integer;", &Func<&Translate>)
      .Func("TDataSet.UpdateStatus:TUpdateStatus;", &Func<&TDataSet::UpdateStatus>)
      .Property("BOF", "Boolean", &Func<&TDataSet::Bof>, nullptr)
      .Property("CanModify", "Boolean", &Func<&TDataSet::CanModify>, nullptr)
      .Property("DataSource", "tdatasource", &Func<&DataSource>, nullptr)
      .Property("DefaultFields", "Boolean", &Func<&TDataSet::DefaultFields>, nullptr)
      .Property("EOF", "Boolean", &Func<&TDataSet::Eof>, nullptr)
      .Property("FieldCount", "Longint", &Func<&TDataSet::FieldCount>, nullptr)
      .Property("Found", "Boolean", &Func<&TDataSet::Found>, nullptr)
      .Property("Modified", "Boolean", &Func<&TDataSet::Modified>, nullptr)
      .Property("RecordCount", "Longint", &Func<&TDataSet::RecordCount>, nullptr)
      .Property("RecNo", "Longint", &Func<&TDataSet::RecNo>, &Proc<&WalkRecNo>)
      .Property("Active", "Boolean", &Func<&TDataSet::Active>, &Proc<&TDataSet::SetActive>)
      .Property("AutoCalcFields", "Boolean", &Func<&TDataSet::AutoCalcFields>, &Proc<&TDataSet::SetAutoCalcFields>)
      .Property("Fields", "TField", &Func<&FieldAt>, &Proc<&SetFieldAt>, "longint")
      .Property("FieldDefs", "TFieldDefs", &Func<&FieldDefs>, &Proc<&SetFieldDefs>)
      .Property("Filter", "String", &Func<&TDataSet::Filter>, &Proc<&TDataSet::SetFilter>)
      .Property("Filtered", "Boolean", &Func<&TDataSet::Filtered>, &Proc<&TDataSet::SetFilteredProp>)
      .Property("FilterOptions", "TFilterOptions", &Func<&FilterOptions>, &Proc<&SetFilterOptions>)
      .Heading("procedure TDataset.Free();", reinterpret_cast<void*>(&DataSetFree));
  // Hands the collected rows to the caller; the list is not used after this.
  return d.Take();
}

// Adds the text-file members on top of TDataset, which supplies navigation, fields and bookmarks.
// ReadOnly is bound to the accessors of the base TCustomBufDataset. Free is bound to DataSetFree
// so that the script's bookmarks are released along with the data set.
TUnitRows TFixedFormatDatasetDeclarations() {
  TDeclarationList d("TFixedFormatDataset");
  d.Class("TDataset")
      .Proc("TFixedFormatDataset.Init(AOwner: TComponent);", &FixedFormatInit)
      .Proc("TFixedFormatDataset.RemoveBlankRecords;", &Proc<&TFixedFormatDataset::RemoveBlankRecords>)
      .Proc("TFixedFormatDataset.RemoveExtraColumns;", &Proc<&TFixedFormatDataset::RemoveExtraColumns>)
      .Property("DefaultRecordLength", "longint", &Func<&TFixedFormatDataset::DefaultRecordLength>,
                &Proc<&SetDefaultRecordLength>)
      .Property("FileMustExist", "boolean", &Func<&TFixedFormatDataset::FileMustExist>,
                &Proc<&TFixedFormatDataset::SetFileMustExist>)
      .Property("ReadOnly", "boolean", &Func<&TCustomBufDataset::ReadOnly>, &Proc<&TCustomBufDataset::SetReadOnly>)
      .Property("FileName", "string", &Func<&TFixedFormatDataset::FileName>, &Proc<&SetFileName>)
      .Property("Schema", "tstringlist", &Func<&Schema>, &Proc<&SetSchema>)
      .Property("TrimSpace", "boolean", &Func<&TFixedFormatDataset::TrimSpace>,
                &Proc<&TFixedFormatDataset::SetTrimSpace>)
      .Proc("TFixedFormatDataset.Free();", &DataSetFree);
  return d.Take();
}

// FileName, Schema and the other file properties come from the parent TFixedFormatDataset, so just
// the members for delimited text are added here.
TUnitRows TSDFDatasetDeclarations() {
  TDeclarationList d("TSDFDataset");
  d.Class("TFixedFormatDataset")
      .Proc("TSDFDataset.Init(AOwner: TComponent);", &SDFInit)
      .Property("AllowMultiline", "boolean", &Func<&TSDFDataset::AllowMultiline>,
                &Proc<&TSDFDataset::SetAllowMultiline>)
      .Property("FirstlineSchema", "boolean", &Func<&TSDFDataset::FirstLineAsSchema>,
                &Proc<&TSDFDataset::SetFirstLineAsSchema>)
      .Proc("TSDFDataset.Free();", &DataSetFree);
  return d.Take();
}

// A second script name for the same C++ class. FirstlineIsSchema uses the accessors that
// TSDFDataset offers as FirstlineSchema. The parent is TFixedFormatDataset and not TSDFDataset, so
// AllowMultiline is not declared for this class.
TUnitRows TCSVDatasetDeclarations() {
  TDeclarationList d("TCSVDataset");
  d.Class("TFixedFormatDataset")
      .Proc("TCSVDataset.Init(AOwner: TComponent);", &SDFInit)
      .Property("FirstlineIsSchema", "boolean", &Func<&TSDFDataset::FirstLineAsSchema>,
                &Proc<&TSDFDataset::SetFirstLineAsSchema>)
      .Proc("TCSVDataset.Free();", &DataSetFree);
  return d.Take();
}

// The parent is TDataset, so none of the text-file properties apply. CreateTable is bound to
// TMemDataset's own method, while saving and loading share the wrappers of the buffered data set.
TUnitRows TMemDatasetDeclarations() {
  TDeclarationList d("TMemDataset");
  d.Class("TDataset")
      .Proc("TMemDataset.Init(AOwner: TComponent);", &MemInit)
      .Proc("TMemDataset.SaveToFile(Filename:String);", &Proc<&BufSaveToFile>)
      .Proc("TMemDataset.LoadFromFile(Filename:String);", &Proc<&BufLoadFromFile>)
      .Proc("TMemDataset.CreateTable();", &Proc<&TMemDataset::CreateTable>)
      .Proc("TMemDataset.Free();", &DataSetFree);
  return d.Take();
}

// Differs from the memory data set in its constructor and in CreateDataset, which is bound to the
// method of TCustomBufDataset.
TUnitRows TBufDatasetDeclarations() {
  TDeclarationList d("TBufDataset");
  d.Class("TDataset")
      .Proc("TBufDataset.Init(AOwner: TComponent);", &BufInit)
      .Proc("TBufDataset.SaveToFile(Filename:String);", &Proc<&BufSaveToFile>)
      .Proc("TBufDataset.LoadFromFile(Filename:String);", &Proc<&BufLoadFromFile>)
      .Proc("TBufDataset.CreateDataset();", &Proc<&TCustomBufDataset::CreateDataset>)
      .Proc("TBufDataset.Free();", &DataSetFree);
  return d.Take();
}

}  // namespace vantrel
