// The unit databases: connections, data sources, fields, blob fields and
// field lists.
#include "data/connection.h"
#include "data/data_source.h"
#include "rtl/streams.h"
#include "units/script_callback.h"
#include "units/databases/db_binding.h"

namespace vantrel {

namespace {

// ---- Connections ----
void ConnectionInit(PParamArray P) {
  // Slot 0 of P holds the handle itself, as ConnectionFree reads it, so the first declared
  // parameter, the owner, is taken from slot 1.
  auto* c = new TCustomConnection(OptionalArg<TComponent>(P, 1));
  // Set before InitHandle, so the script never holds a connection made here whose login prompt is
  // still on.
  c->SetLoginPrompt(false);
  InitHandle(P, c);
}
void DatabaseInit(PParamArray P) {
  // Same steps as ConnectionInit, but the object has to be a TDatabase, or the transaction rows of
  // the TDatabase list would have nothing to work on.
  auto* c = new TDatabase(OptionalArg<TComponent>(P, 1));
  c->SetLoginPrompt(false);
  InitHandle(P, c);
}
// The index is passed on as given. Which values are in range, and what a wrong one leads to, is up
// to GetDataSet.
TDataSet* ConnectionDataSet(TCustomConnection& C, int32_t Index) { return C.GetDataSet(Index); }

// Script events: an 8-byte procedure value, read back as stored.  Storing
// one gives the connection the runner that calls it (the connection as
// Sender) when the connection changes state.
void RunConnectionEvent(const TMethodRef& Event, TObject* Sender) {
  // Code holds the script's procedure value that EventSet stored there. It is turned back into the
  // 64-bit number and run through CallNotifyRoutine instead of being called as a C++ function
  // pointer.
  CallNotifyRoutine(reinterpret_cast<uint64_t>(Event.Code), Sender);
}
// The member pointer is a template argument, so one body serves all four events and each gets a
// function of its own for its property row. Only Code is returned, because EventSet leaves the
// other half of the method reference null.
template <TMethodRef TCustomConnection::*Event>
void* EventGet(TCustomConnection& C) {
  return (C.*Event).Code;
}
// Writes the event chosen by the template argument. A script value is a single pointer, so it
// fills the first half of the TMethodRef and the second half stays null.
template <TMethodRef TCustomConnection::*Event>
void EventSet(TCustomConnection& C, TRawPointer V) {
  (C.*Event) = TMethodRef{V.Ptr, nullptr};
  // The connection has one runner for all its script events. It is set again on each store, a null
  // event included, which changes nothing because it is the same function each time.
  C.ScriptEventRunner = &RunConnectionEvent;
}

// Free of a connection: a connected one is closed first, so its disconnect
// events run; an exception from them leaves it connected and not freed.
void ConnectionFree(PParamArray P) {
  // The handle is read without insisting that it is valid: a null or dead one must still reach
  // FreeHandle below, which decides what to do with it.
  TObject* o = HandleAt(P[0]);
  // The order of the tests matters. The dynamic_cast reads the object's type information, so null
  // and dead pointers have to be ruled out first. An owned part is not closed here either and goes
  // straight on to FreeHandle.
  if (o != nullptr && TObject::IsLive(o) && !IsOwnedPart(o))
    if (auto* c = dynamic_cast<TCustomConnection*>(o); c != nullptr && c->Connected()) {
      // Close can run script routines through RunConnectionEvent, so after it neither c nor o may
      // be used until the object is known to be still live.
      c->Close();
      if (!TObject::IsLive(o)) return;  // an event freed it
    }
  // Reached with the connection closed, or with a handle that needed no closing. When Close
  // throws, this line is skipped, which is why the object survives.
  FreeHandle(P);
}

// ---- Data sources ----
void DataSourceInit(PParamArray P) { InitHandle(P, new TDataSource(OptionalArg<TComponent>(P, 1))); }
// Only asks; the link itself is changed by DataSourceSetDataSet, the write half of the Dataset
// property.
bool DataSourceIsLinkedTo(TDataSource& S, TDataSet* D) { return S.IsLinkedTo(D); }
void DataSourceSetDataSet(TDataSource& S, TDataSet* D) { S.SetDataSet(D); }

// ---- Fields ----
void FieldInit(PParamArray P) { InitHandle(P, new TField(OptionalArg<TComponent>(P, 1))); }
// Only the address is passed on, without a length, so the script has to supply memory large enough
// for the field's data. The same holds for reading from the buffer in FieldSetData and
// FieldValidate.
bool FieldGetData(TField& F, TRawPointer Buffer) { return F.GetData(Buffer.Ptr); }
void FieldSetData(TField& F, TRawPointer Buffer) { F.SetData(Buffer.Ptr); }
void FieldValidate(TField& F, TRawPointer Buffer) { F.Validate(Buffer.Ptr); }
// Serves the SetFieldType rows of both TField and TBlobField. The FieldType property has no
// setter, so this method is the script's way to change the type.
void FieldSetFieldType(TField& F, TFieldType T) { F.SetFieldType(T); }
void FieldSetAsString(TField& F, std::string_view V) { F.SetAsString(V); }
void FieldSetText(TField& F, std::string_view V) { F.SetText(V); }
void FieldSetName(TField& F, const std::string& V) { F.SetFieldName(V); }
// Registered directly, not through Func, so it unpacks P and fills the result slot R itself. The
// text is kept in a local so that it is still there while UStrSetText reads it.
void FieldAsWideString(PParamArray P, void* R) {
  const std::u16string v = SelfOf<TField>(P)->AsWideString();
  UStrSetText(R, v);
}
// The argument is a view that does not own its characters, so an owning string is built from it
// for the field.
void FieldSetAsWideString(TField& F, std::u16string_view V) { F.SetAsWideString(std::u16string(V)); }
// Like FieldAsWideString, this takes the raw parameters and writes R itself. The local keeps the
// variant alive until PutVariant has stored it.
void FieldAsVariant(PParamArray P, void* R) {
  ScopedVariant v = SelfOf<TField>(P)->AsVariant();
  native::PutVariant(R, v);
}
// Same path as FieldAsVariant with a different source. Its property row has no setter, so a script
// can read CurValue but not write it.
void FieldCurValue(PParamArray P, void* R) {
  ScopedVariant v = SelfOf<TField>(P)->CurValue();
  native::PutVariant(R, v);
}
// VariantArg is the wrapper in which the argument arrives; the field is given the variant inside
// it.
void FieldSetAsVariant(TField& F, VariantArg V) { F.SetAsVariant(V.Value); }
void FieldSetDataSet(TField& F, TDataSet* D) { F.SetDataSet(D); }

// ---- Blob fields ----
void BlobFieldInit(PParamArray P) { InitHandle(P, new TBlobField(OptionalArg<TField>(P, 1))); }
void BlobLoadFromFile(TBlobField& F, const std::string& Name) { F.LoadFromFile(Name); }
void BlobSaveToFile(TBlobField& F, const std::string& Name) { F.SaveToFile(Name); }
// The stream is a reference, which has no null form, so the argument must already have been
// resolved to an object when this is entered. The data set parameters above are pointers instead.
void BlobLoadFromStream(TBlobField& F, TStream& S) { F.LoadFromStream(S); }
void BlobSaveToStream(TBlobField& F, TStream& S) { F.SaveToStream(S); }
// The field counts in 64 bits, but the script property is a Longint. A size above 2147483647
// raises ERangeError, since a plain cast would turn 2147483648 into -2147483648.
int32_t BlobSize(TBlobField& F) {
  const int64_t n = F.BlobSize();
  if (n > INT32_MAX) throw ERangeError();
  return static_cast<int32_t>(n);
}
void BlobSetValue(TBlobField& F, std::string_view V) { F.SetValue(V); }

// ---- Field lists ----
void FieldsInit(PParamArray P) { InitHandle(P, new TFields(OptionalArg<TDataSet>(P, 1))); }
// The field goes out through HandOut together with the list it came from, whereas
// ConnectionDataSet returns its pointer as it is.
TField* FieldsAt(TFields& L, int32_t Index) { return HandOut(L.Fields(Index), &L); }
// Writing Fields[I] does not put another object into the list. The field already at that index
// stays and takes over from V through Assign.
void FieldsSetAt(TFields& L, int32_t Index, TField* V) { L.Fields(Index)->Assign(V); }

}  // namespace

// In a Property row the getter comes before the setter, nullptr in the setter's place makes the
// property read-only, and a further argument gives the type of the index, as for DataSets.
TUnitRows TCustomConnectionDeclarations() {
  using C = TCustomConnection;
  TDeclarationList d("TCustomConnection");
  d.Proc("TCustomConnection.Init(AOwner: TComponent);", &ConnectionInit)
      .Proc("TCustomConnection.Open;", &Proc<&C::Open>)
      .Property("DatasetCount", "longint", &Func<&C::DataSetCount>, nullptr)
      .Property("DataSets", "TDataset", &Func<&ConnectionDataSet>, nullptr, "longint")
      .Property("Connected", "Boolean", &Func<&C::Connected>, &Proc<&C::SetConnected>)
      .Property("AfterConnect", "TNotifyEvent", &Func<&EventGet<&C::ScriptAfterConnect>>,
                &Proc<&EventSet<&C::ScriptAfterConnect>>)
      .Property("AfterDisconnect", "TNotifyEvent", &Func<&EventGet<&C::ScriptAfterDisconnect>>,
                &Proc<&EventSet<&C::ScriptAfterDisconnect>>)
      .Property("BeforeConnect", "TNotifyEvent", &Func<&EventGet<&C::ScriptBeforeConnect>>,
                &Proc<&EventSet<&C::ScriptBeforeConnect>>)
      .Property("BeforeDisconnect", "TNotifyEvent", &Func<&EventGet<&C::ScriptBeforeDisconnect>>,
                &Proc<&EventSet<&C::ScriptBeforeDisconnect>>)
      .Proc("TCustomConnection.Free();", &ConnectionFree);
  return d.Take();
}

// Free is ConnectionFree again, because a database can be connected when it is freed and then has
// to be closed first.
TUnitRows TDatabaseDeclarations() {
  TDeclarationList d("TDatabase");
  d.Proc("TDatabase.Init(AOwner: TComponent);", &DatabaseInit)
      .Proc("TDatabase.CloseDatasets;", &Proc<&TDatabase::CloseDataSets>)
      .Proc("TDatabase.CloseTransactions;", &Proc<&TDatabase::CloseTransactions>)
      .Proc("TDatabase.StartTransaction;", &Proc<&TDatabase::StartTransaction>)
      .Proc("TDatabase.EndTransaction;", &Proc<&TDatabase::EndTransaction>)
      .Property("TransactionCount", "longint", &Func<&TDatabase::TransactionCount>, nullptr)
      .Proc("TDatabase.Free();", &ConnectionFree);
  return d.Take();
}

// Free is the plain FreeHandle here: a data source has no connection to close beforehand.
TUnitRows TDataSourceDeclarations() {
  TDeclarationList d("TDataSource");
  d.Proc("TDataSource.Init(AOwner: TComponent);", &DataSourceInit)
      .Proc("TDataSource.Edit;", &Proc<&TDataSource::Edit>)
      .Func("TDataSource.IsLinkedTo(ADataSet:TDataSet):Boolean;", &Func<&DataSourceIsLinkedTo>)
      .Property("AutoEdit", "Boolean", &Func<&TDataSource::AutoEdit>, &Proc<&TDataSource::SetAutoEdit>)
      .Property("Dataset", "TDataset", &Func<&TDataSource::DataSet>, &Proc<&DataSourceSetDataSet>)
      .Property("Enabled", "Boolean", &Func<&TDataSource::Enabled>, &Proc<&TDataSource::SetEnabled>)
      .Proc("TDataSource.Free();", &FreeHandle);
  return d.Take();
}

// AsInteger and AsLongint share one pair of accessors, so both work in 32 bits, while AsLargeint
// has a pair of its own. The wide string and variant getters stand without Func because they fill
// the result slot themselves.
TUnitRows TFieldDeclarations() {
  TDeclarationList d("TField");
  d.Proc("TField.Init(AOwner: TComponent);", &FieldInit)
      .Proc("TField.Clear;", &Proc<&TField::Clear>)
      .Proc("TField.FocusControl;", &Proc<&TField::FocusControl>)
      .Func("TField.GetData(Buffer:Pointer):Boolean;", &Func<&FieldGetData>)
      .Func("TField.IsBlob:Boolean;", &Func<&TField::IsBlob>)
      .Func("TField.IsValidChar(InputChar:Char):Boolean;", &Func<&TField::IsValidChar>)
      .Proc("TField.RefreshLookupList;", &Proc<&TField::RefreshLookupList>)
      .Proc("TField.SetData(Buffer:Pointer);", &Proc<&FieldSetData>)
      .Proc("TField.SetFieldType(AValue:TFieldType);", &Proc<&FieldSetFieldType>)
      .Proc("TField.Validate(Buffer:Pointer);", &Proc<&FieldValidate>)
      .Property("AsBoolean", "boolean", &Func<&TField::AsBoolean>, &Proc<&TField::SetAsBoolean>)
      .Property("AsCurrency", "currency", &Func<&TField::AsCurrency>, &Proc<&TField::SetAsCurrency>)
      .Property("AsDateTime", "tdatetime", &Func<&TField::AsDateTime>, &Proc<&TField::SetAsDateTime>)
      .Property("AsFloat", "double", &Func<&TField::AsFloat>, &Proc<&TField::SetAsFloat>)
      .Property("AsLongint", "longint", &Func<&TField::AsLongint>, &Proc<&TField::SetAsLongint>)
      .Property("AsLargeint", "largeint", &Func<&TField::AsLargeint>, &Proc<&TField::SetAsLargeint>)
      .Property("AsInteger", "integer", &Func<&TField::AsLongint>, &Proc<&TField::SetAsLongint>)
      .Property("AsString", "string", &Func<&TField::AsString>, &Proc<&FieldSetAsString>)
      .Property("AsWideString", "widestring", &FieldAsWideString, &Proc<&FieldSetAsWideString>)
      .Property("AsVariant", "variant", &FieldAsVariant, &Proc<&FieldSetAsVariant>)
      .Property("Calculated", "boolean", &Func<&TField::Calculated>, &Proc<&TField::SetCalculated>)
      .Property("DataSet", "tdataset", &Func<&TField::DataSet>, &Proc<&FieldSetDataSet>)
      .Property("Lookup", "boolean", &Func<&TField::Lookup>, &Proc<&TField::SetLookup>)
      .Property("Size", "longint", &Func<&TField::Size>, &Proc<&TField::SetSize>)
      .Property("Text", "string", &Func<&TField::Text>, &Proc<&FieldSetText>)
      .Property("FieldName", "string", &Func<&TField::FieldName>, &Proc<&FieldSetName>)
      .Property("ReadOnly", "boolean", &Func<&TField::ReadOnly>, &Proc<&TField::SetReadOnly>)
      .Property("Required", "boolean", &Func<&TField::Required>, &Proc<&TField::SetRequired>)
      .Property("Visible", "boolean", &Func<&TField::Visible>, &Proc<&TField::SetVisible>)
      .Property("DisplayWidth", "longint", &Func<&TField::DisplayWidth>, &Proc<&TField::SetDisplayWidth>)
      .Property("CanModify", "boolean", &Func<&TField::CanModify>, nullptr)
      .Property("CurValue", "variant", &FieldCurValue, nullptr)
      .Property("DataSize", "longint", &Func<&TField::DataSize>, nullptr)
      .Property("DataType", "tfieldtype", &Func<&TField::DataType>, nullptr)
      .Property("FieldType", "tfieldtype", &Func<&TField::FieldType>, nullptr)
      .Property("DisplayName", "string", &Func<&TField::DisplayName>, nullptr)
      .Property("DisplayText", "string", &Func<&TField::DisplayText>, nullptr)
      .Property("FieldNo", "longint", &Func<&TField::FieldNo>, nullptr)
      .Property("IsIndexField", "boolean", &Func<&TField::IsIndexField>, nullptr)
      .Property("IsNull", "boolean", &Func<&TField::IsNull>, nullptr)
      .Proc("TField.Free();", &FreeHandle);
  return d.Take();
}

// Clear and IsBlob are listed again so that the rows name the TBlobField versions. The owner
// parameter is a TField here, matching the type BlobFieldInit reads.
TUnitRows TBlobFieldDeclarations() {
  TDeclarationList d("TBlobField");
  d.Proc("TBlobField.Init(AOwner: TField);", &BlobFieldInit)
      .Proc("TBlobField.Clear; override", &Proc<&TBlobField::Clear>)
      .Func("TBlobField.IsBlob:Boolean; override", &Func<&TBlobField::IsBlob>)
      .Proc("TBlobField.LoadFromFile(Const Filename:String);", &Proc<&BlobLoadFromFile>)
      .Proc("TBlobField.LoadFromStream(Stream:TStream);", &Proc<&BlobLoadFromStream>)
      .Proc("TBlobField.SaveToFile(Const Filename:String);", &Proc<&BlobSaveToFile>)
      .Proc("TBlobField.SaveToStream(Stream:TStream);", &Proc<&BlobSaveToStream>)
      .Proc("TBlobField.SetFieldType(AValue: TFieldType); override;", &Proc<&FieldSetFieldType>)
      .Property("BlobSize", "Longint", &Func<&BlobSize>, nullptr)
      .Property("IsModified", "Boolean", &Func<&TBlobField::IsModified>, &Proc<&TBlobField::SetModified>)
      .Property("Value", "String", &Func<&TBlobField::Value>, &Proc<&BlobSetValue>)
      .Proc("TBlobField.Free();", &FreeHandle);
  return d.Take();
}

// Both accessors of Fields take the index right after the list, which is what the "longint" index
// type in the row stands for.
TUnitRows TFieldsDeclarations() {
  TDeclarationList d("TFields");
  d.Proc("TFields.Init(ADataset: TDataSet);", &FieldsInit)
      .Property("Fields", "TField", &Func<&FieldsAt>, &Proc<&FieldsSetAt>, "longint")
      .Proc("TFields.Free();", &FreeHandle);
  return d.Take();
}

}  // namespace vantrel
