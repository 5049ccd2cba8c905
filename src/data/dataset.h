// TDataSet: the base of every data set.  It keeps the state machine, a ring
// of record buffers around the active record, the field objects, bookmarks,
// filters (with the small filter language of filter_expr.h), Find/Locate/
// Lookup, calculated fields, the data sources that watch it and its events.
//
// A descendant supplies the cursor: it allocates its record buffers
// (AllocRecordBuffer / FreeRecordBuffer), fetches records into them
// (GetRecord with gmCurrent, gmNext, gmPrior), moves to the ends
// (InternalFirst / InternalLast), reads and writes field values in a
// buffer (GetFieldData / SetFieldData), keeps bookmarks and flags in the
// buffers, and posts, adds and deletes records.  Every such operation is an
// ordinary virtual function; the base versions of the ones a data set must
// supply raise EAbstractError, so a plain TDataSet can be created.
//
// The record ring.  The data set keeps up to BufferCount buffers holding
// consecutive records of the cursor's order, and the index of the active
// one.  The descendant's cursor ("the current record") is wherever the
// last GetRecord left it; UpdateCursorPos moves it back onto the active
// buffer's record (InternalSetToRecord).  Resync re-reads the record under
// the descendant's cursor (gmCurrent) and refills the ring around it.
//
// Calculated fields occupy, after the descendant's data (at
// CalcFieldsOffset), one flag byte (1 = has a value) plus the native value
// each; CalcFieldsSize is their sum.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/db_types.h"
#include "data/field_defs.h"
#include "data/fields.h"
#include "rtl/component.h"
#include "rtl/variant.h"

namespace vantrel {

class TDataSource;
class TDataLink;
class TStream;
class TStrings;
class TFilterExpression;

class TDataSet : public TComponent {
  VANTREL_RTL_CLASS(TDataSet, TComponent)
 public:
  explicit TDataSet(TComponent* AOwner);
  // A descendant closes the data set in its own destructor (the base cannot
  // reach the descendant's cursor operations any more).
  ~TDataSet() override;

  // ---- Opening and state ----
  TDataSetState State() const { return FState; }
  bool Active() const { return FState != dsInactive && FState != dsOpening; }
  void SetActive(bool Value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  // EDatabaseError "Cannot perform this operation on a closed dataset".
  virtual void CheckActive();
  // EDatabaseError "Cannot perform this operation on an open dataset".
  void CheckInactive();
  // Posts a pending edit or insert (cancels one without changes); the data
  // set must be open.
  void CheckBrowseMode();

  // ---- Definitions and fields ----
  TFieldDefs* FieldDefs() const { return FFieldDefs.get(); }
  void SetFieldDefs(TFieldDefs* Value);
  TFields* Fields() const { return FFields.get(); }
  int32_t FieldCount() const { return FFields->Count(); }
  TField* FindField(std::string_view FieldName) const { return FFields->FindField(FieldName); }
  TField* FieldByName(std::string_view FieldName) const { return FFields->FieldByName(FieldName); }
  // The field names, one line each (List is cleared first).
  void GetFieldNames(TStrings* List) const;
  // True when the fields were made from the definitions at opening (and
  // are freed at closing).
  bool DefaultFields() const { return FDefaultFields; }
  // Bytes of the calculated-field area, and where it starts in a buffer.
  int32_t CalcFieldsSize() const { return FCalcFieldsSize; }
  virtual int32_t CalcFieldsOffset() { return GetRecordSize(); }
  bool AutoCalcFields() const { return FAutoCalcFields; }
  void SetAutoCalcFields(bool Value) { FAutoCalcFields = Value; }

  // ---- Navigation ----
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // The number of records actually moved (signed).
  int32_t MoveBy(int32_t Distance);
  // BOF and EOF (named so because the C library defines EOF as a macro).
  bool Bof() const { return FBOF; }
  bool Eof() const { return FEOF; }
  bool IsEmpty() const;
  // The active record's number (1-based) and the number of visible records.
  int32_t RecNo() { return GetRecNo(); }
  void SetRecNo(int32_t Value) { SetRecNoImpl(Value); }
  int32_t RecordCount() { return GetRecordCount(); }
  void Refresh();
  void Resync(TResyncMode Mode);
  // The descendant's cursor no longer stands on the active record.
  void CursorPosChanged() { FCurrentRecord = -1; }
  // Puts the descendant's cursor on the active record.
  void UpdateCursorPos();
  int32_t BufferCount() const { return FBufferCount; }
  void SetBufferCount(int32_t Value);

  // ---- Editing ----
  void Edit();
  void Insert();
  void Append();
  virtual void Post();
  void Cancel();
  void Delete();
  // Every field null; edit or insert state.
  void ClearFields();
  // Tells the data links to put their pending values into the record; edit
  // or insert state.
  void UpdateRecord();
  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  bool CanModify() { return GetCanModify(); }
  virtual TUpdateStatus UpdateStatus();

  // ---- Bookmarks ----
  int32_t BookmarkSize() const { return FBookmarkSize; }
  // Nil on a closed or empty data set.
  TBookmark GetBookmark();
  // EDatabaseError "Record not found" when it no longer exists.
  void GotoBookmark(const void* ABookmark);
  void GotoBookmark(const TBookmark& ABookmark) { GotoBookmark(ABookmark.Block()); }
  // Releases the block (ABookmark becomes nil).
  void FreeBookmark(TBookmark& ABookmark) { ABookmark = TBookmark(); }
  virtual bool BookmarkValid(const void* ABookmark);
  bool BookmarkValid(const TBookmark& ABookmark) { return BookmarkValid(ABookmark.Block()); }
  // Nil first (two nils 0), else the order of the records: -1, 0, 1.
  virtual int32_t CompareBookmarks(const void* Bookmark1, const void* Bookmark2);

  // ---- Filters, Find, Locate and Lookup ----
  // The property setters go through the overridable SetFilterText,
  // SetFiltered and SetFilterOptions (an open data set applies the change
  // and moves to its first record; a bad text raises and changes nothing).
  const std::string& Filter() const { return FFilterText; }
  void SetFilter(const std::string& Value) { SetFilterText(Value); }
  bool Filtered() const { return FFiltered; }
  void SetFilteredProp(bool Value) { SetFiltered(Value); }
  TFilterOptions FilterOptions() const { return FFilterOptions; }
  void SetFilterOptionsProp(TFilterOptions Value) { SetFilterOptions(Value); }
  // The first, last, next or prior record that the filter text (and
  // OnFilterRecord) accepts, whether Filtered is set or not.  False (the
  // cursor stays) when none; Found tells the last result.
  bool FindFirst() { return FindRecord(true, true); }
  bool FindLast() { return FindRecord(true, false); }
  bool FindNext() { return FindRecord(false, true); }
  bool FindPrior() { return FindRecord(false, false); }
  bool Found() const { return FFound; }
  // KeyFields separated by ";"; KeyValues one value, or a variant array of
  // one value per field.  Starts at the first record; False leaves the
  // cursor where it was.
  virtual bool Locate(const std::string& KeyFields, const void* KeyValues, TLocateOptions Options);
  // The values of ResultFields (one, or a variant array) of the first record
  // matching; Null when none.  The cursor does not move.
  virtual ScopedVariant Lookup(const std::string& KeyFields, const void* KeyValues, const std::string& ResultFields);

  // ---- Data sources and controls ----
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount > 0; }
  // True when ADataSource's data set is this one or reaches it through
  // master sources.
  bool IsLinkedTo(TDataSource* ADataSource);
  // The master source (nil for a data set without one).
  TDataSource* DataSource() { return GetDataSource(); }
  virtual bool IsSequenced() { return true; }

  // ---- Field data (the descendant's) ----
  TRecordBuffer ActiveBuffer() const;
  // The record buffer that field access uses in the current state (nil when
  // none): the active buffer, the calculation buffer, the filter buffer...
  TRecordBuffer GetActiveRecBuf();
  // Copies the active record (the descendant's layout) into Buffer.
  virtual bool GetCurrentRecord(TRecordBuffer Buffer);
  virtual bool GetFieldData(TField* Field, void* Buffer);
  virtual void SetFieldData(TField* Field, const void* Buffer);
  void DataConvert(TField* Field, const void* Source, void* Dest, bool ToNative) {
    vantrel::DataConvert(Field, Source, Dest, ToNative);
  }
  // A stream over the blob field's contents (the caller frees it).
  virtual TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode);
  // String values longer than the field's size, for a data set that keeps
  // them whole beside the record (its buffer holds the part that fits).
  // KeepsLongText: the field's long values are kept.  GetLongText: the
  // whole value of the field in the current record, False when it has none
  // longer than the size.  The whole text of a store goes with it
  // (TLongTextStore); SetFieldData takes it, and a store without it drops
  // the field's long value.
  virtual bool KeepsLongText(const TField* Field) { return (void)Field, false; }
  virtual bool GetLongText(const TField* Field, std::string& Value) { return (void)Field, (void)Value, false; }
  // The whole text going with the store of Field now running (nil: none).
  const std::string* LongTextOf(const TField* Field) const {
    return Field == FLongTextField ? FLongText : nullptr;
  }
  // Copies (or converts) the zero-terminated Src into Dest; the length.
  virtual int32_t Translate(const char* Src, char* Dest, bool ToOem);

  // ---- Events ----
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent BeforeRefresh, AfterRefresh, OnNewRecord, OnCalcFields;
  TFilterRecordEvent OnFilterRecord;

  // ---- Framework services for descendants and data sources ----
  // Tells every data source (and their links) of Event.
  void DataEvent(TDataEvent Event, intptr_t Info);
  // The data sources attached to this data set.
  const std::vector<TDataSource*>& DataSources() const { return FDataSources; }
  void SetState(TDataSetState Value);
  // Field change notice (modified flag, OnChange, data links).
  void FieldChanged(TField* Field);
  // EDatabaseError "Dataset not in edit or insert mode" (or "Field '%s'
  // cannot be modified") unless the field may be written in this state.
  void CheckFieldWritable(TField* Field);

 protected:
  friend class TField;
  friend class TDataSource;
  friend class TDataLink;

  // Set while a descendant loads records: field writes skip the state and
  // read-only checks.
  bool FLoadingRecords = false;

  // ---- To be supplied by descendants (the base raises EAbstractError) ----
  virtual TRecordBuffer AllocRecordBuffer();
  virtual void FreeRecordBuffer(TRecordBuffer& Buffer);
  virtual TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck);
  // Size of the descendant's data in a buffer (the calculated-field area
  // follows it).
  virtual int32_t GetRecordSize();
  virtual void InternalOpen();
  virtual void InternalClose();
  virtual void InternalInitFieldDefs();
  virtual bool IsCursorOpen();
  virtual void InternalFirst();
  virtual void InternalLast();
  virtual void InternalInitRecord(TRecordBuffer Buffer);
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalPost();
  virtual void InternalCancel() {}
  virtual void InternalDelete();
  virtual void InternalAddRecord(TRecordBuffer Buffer, bool DoAppend);
  virtual void InternalRefresh() {}
  virtual void InternalGotoBookmark(const void* ABookmark);
  virtual void InternalSetToRecord(TRecordBuffer Buffer);
  virtual void GetBookmarkData(TRecordBuffer Buffer, void* Data);
  virtual void SetBookmarkData(TRecordBuffer Buffer, const void* Data);
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer);
  virtual void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value);
  virtual void InternalHandleException() {}
  virtual int32_t GetRecordCount();
  virtual int32_t GetRecNo();
  virtual void SetRecNoImpl(int32_t Value);
  virtual bool GetCanModify() { return true; }
  virtual TDataSource* GetDataSource() { return nullptr; }
  virtual bool GetIsIndexField(TField* Field) {
    (void)Field;
    return false;
  }
  virtual void UpdateIndexDefs() {}
  // Zero-fills the calculated-field area of Buffer.
  virtual void ClearCalcFields(TRecordBuffer Buffer);
  virtual void SetFiltered(bool Value);
  virtual void SetFilterText(const std::string& Value);
  virtual void SetFilterOptions(TFilterOptions Value);
  // The generic Find*: walks the records from the start or the cursor.
  virtual bool FindRecord(bool Restart, bool GoForward);

  // ---- Notifications (each runs the matching event) ----
  virtual void DoBeforeOpen() { Fire(BeforeOpen); }
  virtual void DoAfterOpen() { Fire(AfterOpen); }
  virtual void DoBeforeClose() { Fire(BeforeClose); }
  virtual void DoAfterClose() { Fire(AfterClose); }
  virtual void DoBeforeInsert() { Fire(BeforeInsert); }
  virtual void DoAfterInsert() { Fire(AfterInsert); }
  virtual void DoBeforeEdit() { Fire(BeforeEdit); }
  virtual void DoAfterEdit() { Fire(AfterEdit); }
  virtual void DoBeforePost() { Fire(BeforePost); }
  virtual void DoAfterPost() { Fire(AfterPost); }
  virtual void DoBeforeCancel() { Fire(BeforeCancel); }
  virtual void DoAfterCancel() { Fire(AfterCancel); }
  virtual void DoBeforeDelete() { Fire(BeforeDelete); }
  virtual void DoAfterDelete() { Fire(AfterDelete); }
  virtual void DoBeforeScroll() { Fire(BeforeScroll); }
  virtual void DoAfterScroll() { Fire(AfterScroll); }
  virtual void DoOnNewRecord() { Fire(OnNewRecord); }
  virtual void DoOnCalcFields() { Fire(OnCalcFields); }

  // ---- Helpers for descendants ----
  // Field objects from the definitions (default fields), owned by this data
  // set; offsets of calculated fields; FieldNo of data fields.
  void CreateFields();
  void DestroyFields();
  // Lays out the calculated-field area (offsets, CalcFieldsSize).
  void BindFields(bool Binding);
  void SetBookmarkSize(int32_t Value) { FBookmarkSize = Value; }
  // In dsCalcFields for Buffer: clears the calculated-field area and runs
  // OnCalcFields (and the lookup fields) while AutoCalcFields is set.
  void GetCalcFields(TRecordBuffer Buffer);
  // The calculated field's value in RecBuf (flag byte and native value).
  bool GetCalcFieldData(TField* Field, void* Buffer, TRecordBuffer RecBuf);
  void SetCalcFieldData(TField* Field, const void* Buffer, TRecordBuffer RecBuf);
  // A value slot of one flag byte (1 = has a value) and Size value bytes.
  static bool GetFlaggedData(const uint8_t* Slot, void* Buffer, int32_t Size);
  static void SetFlaggedData(uint8_t* Slot, const void* Buffer, int32_t Size);
  // True when Buffer passes the filter text (when Filtered is set) and
  // OnFilterRecord; runs in dsFilter with Buffer as the filter buffer.
  bool RecordFilterAccepted(TRecordBuffer Buffer);
  // Compiles the filter text against the fields there now, when Filtered is
  // set (a filter set while the data set was closed, or one whose fields
  // were freed at closing).  A descendant that applies the filter text
  // through RecordFilterAccepted calls it while opening, once its fields
  // exist, so that a text naming no field of the data set fails the open.
  void PrepareFilter();
  // Whether a filter (text or event) is to be applied while fetching.
  bool FilterActive() const { return FFiltered || FFindFilter || FLocatePredicate != nullptr; }
  // A buffer for temporary use (Lookup, the filter test of a descendant).
  TRecordBuffer TempBuffer() const { return FTempBuffer; }
  TRecordBuffer CalcBuffer() const { return FCalcBuffer; }
  TRecordBuffer FilterBuffer() const { return FFilterBuffer; }
  // Enters a state without notices (filter and calculation states) and
  // returns the one it left; RestoreState goes back to it.
  TDataSetState SetTempState(TDataSetState Value) {
    const TDataSetState old = FState;
    FState = Value;
    return old;
  }
  void RestoreState(TDataSetState Value) { FState = Value; }
  // Stores the filter settings without applying them (for descendants that
  // filter by themselves).
  void StoreFilterText(const std::string& Value) { FFilterText = Value; }
  void StoreFilterOptions(TFilterOptions Value) { FFilterOptions = Value; }
  void StoreFiltered(bool Value) { FFiltered = Value; }
  // The values of the fields named in Names (";" between names; one value
  // or a variant array) read from Buffer in dsCalcFields, after its
  // calculated fields are computed.
  ScopedVariant ReadRecordValues(TRecordBuffer Buffer, const std::string& Names);
  // The buffers are cleared (no records held).
  void ClearBuffers();
  // Reads the first records after the ring is cleared (from the cursor).
  void FillBuffersFromCursor();

 private:
  friend class TDataSetTestAccess;
  void OpenCursor();
  void CloseCursor();
  void DoInsertAppend(bool DoAppend);
  void CheckRequiredFields();
  void Fire(const TDataSetNotifyEvent& E) {
    if (E) E(this);
  }
  void AllocateBuffers();
  // Fills the lookup fields that have their settings (in dsCalcFields).
  void CalcLookupFields();
  // The values of the fields named (";" between names) in the record the
  // fields read now: one value, or a variant array of them.
  ScopedVariant FieldValues(const std::string& Names);
  void FreeBuffers();
  // GetRecord into a spare buffer: the buffer, or nil (returned to the
  // spares) when nothing was fetched.
  TRecordBuffer FetchSpare(TGetMode GetMode, bool DoCheck);
  bool FetchNext();
  bool FetchPrior();
  TRecordBuffer TakeSpare();
  void PutSpare(TRecordBuffer B);
  void SetCurrentRecord(int32_t Index);
  bool FilterTextAccepts();
  void CompileFilter();
  // Drops the compiled filter (its fields are going) until it is compiled
  // again.
  void ForgetCompiledFilter();
  bool LocateRecord(const std::string& KeyFields, const void* KeyValues, TLocateOptions Options);
  void AddDataSource(TDataSource* Source);
  void RemoveDataSource(TDataSource* Source);
  void FieldRemoved(TField* Field);

  TDataSetState FState = dsInactive;
  std::unique_ptr<TFieldDefs> FFieldDefs;
  std::unique_ptr<TFields> FFields;
  bool FDefaultFields = false;
  bool FAutoCalcFields = true;
  bool FBOF = true;
  bool FEOF = true;
  bool FModified = false;
  bool FFound = false;
  bool FFiltered = false;
  bool FInternalOpenDone = false;
  int32_t FDisableCount = 0;
  bool FChangedWhileDisabled = false;
  int32_t FBookmarkSize = 0;
  int32_t FCalcFieldsSize = 0;
  int32_t FBufferCount = 10;
  // The ring: FBuffers[0 .. FRecordCount-1] hold consecutive records.
  std::vector<TRecordBuffer> FBuffers;
  std::vector<TRecordBuffer> FSpare;
  int32_t FRecordCount = 0;
  int32_t FActiveRecord = 0;
  // Ring index the descendant's cursor stands on; -1 when unknown.
  int32_t FCurrentRecord = -1;
  TRecordBuffer FTempBuffer = nullptr;
  TRecordBuffer FCalcBuffer = nullptr;
  TRecordBuffer FFilterBuffer = nullptr;
  std::string FFilterText;
  TFilterOptions FFilterOptions;
  // The compiled filter text; it holds the field objects it reads, so it
  // is dropped whenever a field leaves the data set.  FFilterStale: it is
  // to be compiled again (against the fields there then) before its next
  // use.
  std::unique_ptr<TFilterExpression> FFilterExpr;
  bool FFilterStale = false;
  bool FFindFilter = false;
  // While a Locate or Lookup searches: the key test the fetches apply.
  const std::function<bool()>* FLocatePredicate = nullptr;
  TDataSetState FEnableState = dsInactive;
  // The record that was active when an insert began (nil for an append).
  TBookmark FInsertOrigin;
  std::vector<TDataSource*> FDataSources;
  // The store of a long string value now running (TLongTextStore).
  friend class TLongTextStore;
  const TField* FLongTextField = nullptr;
  const std::string* FLongText = nullptr;
};

// For its lifetime, the whole text that goes with a store of Field (see
// TDataSet::KeepsLongText).
class TLongTextStore {
 public:
  TLongTextStore(TDataSet& DataSet, const TField* Field, const std::string& Text) : FDataSet(DataSet) {
    FDataSet.FLongTextField = Field;
    FDataSet.FLongText = &Text;
  }
  ~TLongTextStore() {
    FDataSet.FLongTextField = nullptr;
    FDataSet.FLongText = nullptr;
  }
  TLongTextStore(const TLongTextStore&) = delete;
  TLongTextStore& operator=(const TLongTextStore&) = delete;

 private:
  TDataSet& FDataSet;
};

}  // namespace vantrel
