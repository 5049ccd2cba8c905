/*
 * Implements a record cursor with a sliding window of record buffers on top of operations that
 * descendants supply (GetRecord and the Internal methods). FBuffers holds consecutive records,
 * FActiveRecord is the index of the one shown, and FCurrentRecord is the index the descendant's
 * cursor stands on, or -1 when unknown; the two are brought together before the cursor is used.
 * FState decides which buffer the fields read, so filters, calculations and lookups switch it for
 * a moment. Moves, searches and inserts start with CheckBrowseMode, which posts or cancels a
 * pending edit, and DataEvent reports the changes to the data sources.
 */
#include "data/dataset.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "data/data_source.h"
#include "data/db_messages.h"
#include "data/filter_expr.h"
#include "rtl/exceptions.h"
#include "rtl/string_list.h"
#include "rtl/variant_array.h"

namespace vantrel {

namespace {

[[noreturn]] void Abstract() { throw EAbstractError(); }

// Splits at ";", trims spaces and drops blank parts: " a ; ;b" gives "a" and "b".
std::vector<std::string> SplitFieldNames(const std::string& Names) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= Names.size()) {
    std::size_t end = Names.find(';', start);
    if (end == std::string::npos) end = Names.size();
    std::string name = Names.substr(start, end - start);
    const auto b = name.find_first_not_of(' ');
    const auto e = name.find_last_not_of(' ');
    name = b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
    if (!name.empty()) out.push_back(name);
    start = end + 1;
  }
  return out;
}

// Folds a to z only ('a' is 97, less 32 is 65, 'A'). Other bytes stay as they are, so accented
// letters in UTF-8 compare exactly even when case is ignored.
char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

// Restores the data set's state on every path (the filter and calculation
// states are entered without notices).
class TDataSetStateGuard {
 public:
  // Writes the state directly because SetState would also clear FModified, losing track of a
  // pending edit.
  TDataSetStateGuard(TDataSetState& Slot, TDataSetState Value) : FSlot(Slot), FSaved(Slot) { Slot = Value; }
  ~TDataSetStateGuard() { FSlot = FSaved; }
  TDataSetStateGuard(const TDataSetStateGuard&) = delete;
  TDataSetStateGuard& operator=(const TDataSetStateGuard&) = delete;

 private:
  TDataSetState& FSlot;
  TDataSetState FSaved;
};

TDataSet::TDataSet(TComponent* AOwner)
    : TComponent(AOwner), FFieldDefs(std::make_unique<TFieldDefs>(this)), FFields(std::make_unique<TFields>(this)) {}

TDataSet::~TDataSet() {
  if (FState != dsInactive) {
    // A descendant that did not close leaves its buffers to itself; only
    // the ring's bookkeeping is dropped here.
    FBuffers.clear();
    FSpare.clear();
  }
  // Done while the fields still exist: the links turn inactive, and master links let go of their
  // field pointers before the fields are deleted.
  for (TDataSource* src : std::vector<TDataSource*>(FDataSources)) src->DataSetFreed();
  FDataSources.clear();
  for (TField* f : std::vector<TField*>(FFields->begin(), FFields->end())) {
    f->FDataSet = nullptr;
    // Fields with another owner are only cut loose; that owner frees them.
    if (f->Owner() == this) delete f;
  }
  FFields->Clear();
}

// ---- State ---------------------------------------------------------------------

void TDataSet::SetState(TDataSetState Value) {
  if (FState == Value) return;
  FState = Value;
  // A new state starts with nothing modified, so this must not be used for the short switches that
  // TDataSetStateGuard makes during an edit.
  FModified = false;
  DataEvent(deUpdateState, 0);
}

void TDataSet::CheckActive() {
  if (!Active()) DatabaseError(SNotOpen);
}

void TDataSet::CheckInactive() {
  if (Active()) DatabaseError(SActiveDataset);
}

void TDataSet::SetActive(bool Value) {
  if (Value == Active()) return;
  if (Value)
    OpenCursor();
  else
    CloseCursor();
}

void TDataSet::OpenCursor() {
  DoBeforeOpen();
  FState = dsOpening;
  try {
    InternalOpen();
    if (!IsCursorOpen()) Abstract();
    AllocateBuffers();
    FState = dsInactive;
    SetState(dsBrowse);
    ClearBuffers();
    InternalFirst();
    FillBuffersFromCursor();
    // An opened set stands on its first record with only BOF set; an empty one is at both ends.
    FBOF = true;
    FEOF = FRecordCount == 0;
  } catch (...) {
    FState = dsOpening;
    FreeBuffers();
    // A second failure while cleaning up is swallowed, so that the caller gets the exception that
    // stopped the opening.
    try {
      if (IsCursorOpen()) InternalClose();
    } catch (...) {
    }
    FState = dsInactive;
    FBOF = FEOF = true;
    throw;
  }
  DataEvent(deDataSetChange, 0);
  DoAfterOpen();
}

void TDataSet::CloseCursor() {
  // Closing discards unposted changes. This comes first, so that BeforeClose handlers find the set
  // out of its edit state.
  if (FState == dsEdit || FState == dsInsert || FState == dsSetKey) Cancel();
  DoBeforeClose();
  FreeBuffers();
  // Set before InternalClose, so the set counts as closed even if that call raises; the catch
  // block still tells the sources.
  FState = dsInactive;
  try {
    InternalClose();
  } catch (...) {
    FBOF = FEOF = true;
    DataEvent(deUpdateState, 0);
    throw;
  }
  FBOF = FEOF = true;
  FModified = false;
  DataEvent(deUpdateState, 0);
  DoAfterClose();
}

void TDataSet::SetFieldDefs(TFieldDefs* Value) {
  CheckInactive();
  if (Value != nullptr && Value != FFieldDefs.get()) FFieldDefs->Assign(Value);
}

void TDataSet::GetFieldNames(TStrings* List) const {
  if (List == nullptr) return;
  // The names are read first: clearing frees the objects of a list that
  // owns them, this data set among them, and one of them may free the list
  // (lists owning each other).
  std::vector<std::string> names;
  names.reserve(FFields->Count());
  for (TField* f : *FFields) names.push_back(f->FieldName());
  const TLiveList list(*List);
  List->BeginUpdate();
  List->Clear();
  for (const std::string& name : names) list.Get().Add(name);
  if (list.Alive()) List->EndUpdate();
}

// ---- Fields ---------------------------------------------------------------------

void TDataSet::CreateFields() {
  if (FFields->Count() > 0) return;
  // Reached only when no field exists yet. BindFields reads this flag and leaves the field numbers
  // alone for fields made from the definitions.
  FDefaultFields = true;
  for (int32_t i = 0; i < FFieldDefs->Count(); ++i) FFieldDefs->Items(i)->CreateField(this);
}

void TDataSet::DestroyFields() {
  // The compiled filter was built over these fields, so it must go before they do. It is compiled
  // again when next needed.
  ForgetCompiledFilter();
  for (TField* f : std::vector<TField*>(FFields->begin(), FFields->end())) {
    if (f->Owner() == this) {
      delete f;
    } else {
      f->FDataSet = nullptr;
      FFields->Remove(f);
    }
  }
  FDefaultFields = false;
}

void TDataSet::BindFields(bool Binding) {
  // Lays out the area for calculated and lookup fields, where a field takes one flag byte plus its
  // data. Two such fields of 4 and 8 bytes get offsets 0 and 5, and the area is 14 bytes long. The
  // sum is kept in 64 bits and checked after each addition, so the narrowing casts cannot
  // overflow.
  FCalcFieldsSize = 0;
  if (!Binding) return;
  int64_t offset = 0;
  int32_t dataNo = 0;
  for (TField* f : *FFields) {
    if (f->FieldKind() == fkCalculated || f->FieldKind() == fkLookup) {
      f->FFieldNo = 0;
      f->FOffset = static_cast<int32_t>(offset);
      offset += 1 + static_cast<int64_t>(f->DataSize());
      if (offset > std::numeric_limits<int32_t>::max() / 2) DatabaseErrorFmtRaise(SRecordTooLarge, {std::to_string(offset)});
    } else {
      ++dataNo;
      if (!FDefaultFields) {
        // Field numbers count from 1: a name found at definition index 2 gets number 3. A field
        // without a definition falls back to its place among the data fields.
        const int32_t def = FFieldDefs->IndexOf(f->FieldName());
        f->FFieldNo = def >= 0 ? def + 1 : dataNo;
      }
    }
  }
  FCalcFieldsSize = static_cast<int32_t>(offset);
}

void TDataSet::FieldRemoved(TField* Field) {
  ForgetCompiledFilter();
  FFields->Remove(Field);
}

// What may be written depends on the state. While calculating, only calculated and lookup fields
// are open to writing; while editing, those skip the read-only test. In the set-key state
// read-only fields are accepted too, because the values are search keys and not record data.
void TDataSet::CheckFieldWritable(TField* Field) {
  if (FLoadingRecords) return;
  const bool calc = Field->FieldKind() == fkCalculated || Field->FieldKind() == fkLookup;
  switch (FState) {
    case dsEdit: case dsInsert: case dsSetKey: case dsNewValue:
      break;
    case dsCalcFields: case dsInternalCalc:
      if (!calc) DatabaseError(SNotEditing);
      return;
    case dsFilter:
      return;
    default:
      DatabaseError(SNotEditing);
  }
  if (calc) return;
  if (Field->ReadOnly() && FState != dsSetKey) DatabaseErrorFmtRaise(SReadOnlyField, {Field->DisplayName()});
}

void TDataSet::FieldChanged(TField* Field) {
  if (FLoadingRecords) return;
  if (FState != dsEdit && FState != dsInsert) return;
  // A calculated value is not stored, so changing one alone does not mark the record.
  // CheckBrowseMode would then cancel the edit instead of posting it.
  if (Field->FieldKind() == fkData) FModified = true;
  if (Field->OnChange) Field->OnChange(Field);
  DataEvent(deFieldChange, reinterpret_cast<intptr_t>(Field));
}

void TDataSet::CheckRequiredFields() {
  for (TField* f : *FFields)
    if (f->Required() && !f->ReadOnly() && f->FieldKind() == fkData && f->IsNull())
      DatabaseErrorFmtRaise(SNeedField, {f->DisplayName()});
}

// ---- Calculated fields --------------------------------------------------------------

void TDataSet::ClearCalcFields(TRecordBuffer Buffer) {
  if (Buffer != nullptr && FCalcFieldsSize > 0)
    std::memset(Buffer + CalcFieldsOffset(), 0, static_cast<std::size_t>(FCalcFieldsSize));
}

// Points FCalcBuffer at the given record and enters dsCalcFields, the state in which
// GetActiveRecBuf returns FCalcBuffer. Field reads and writes in the handlers therefore land in
// this record, whichever one is active. Both the state and the old pointer are put back if a
// handler raises.
void TDataSet::GetCalcFields(TRecordBuffer Buffer) {
  if (FCalcFieldsSize <= 0 || Buffer == nullptr) return;
  TRecordBuffer saved = FCalcBuffer;
  FCalcBuffer = Buffer;
  try {
    TDataSetStateGuard guard(FState, dsCalcFields);
    // Cleared even when automatic calculation is off: a zero flag byte reads as null, so a reused
    // buffer does not show another record's values.
    ClearCalcFields(Buffer);
    if (FAutoCalcFields) {
      // Lookups come first, so that the OnCalcFields handler can use their results.
      CalcLookupFields();
      DoOnCalcFields();
    }
  } catch (...) {
    FCalcBuffer = saved;
    throw;
  }
  FCalcBuffer = saved;
}

// One name gives the plain value, any other number a variant array in the order of the names.
// Lookup results and lookup keys both take this shape.
ScopedVariant TDataSet::FieldValues(const std::string& Names) {
  const std::vector<std::string> names = SplitFieldNames(Names);
  ScopedVariant result;
  if (names.size() == 1) return FieldByName(names[0])->AsVariant();
  std::vector<ScopedVariant> vals;
  for (const std::string& n : names) vals.push_back(FieldByName(n)->AsVariant());
  std::vector<Variant> raw;
  // raw only lists the values for the call; vals keeps owning them, so it has to outlive the call.
  for (auto& v : vals) raw.push_back(*v.get());
  VarArrayOfValues(result.get(), raw.data(), raw.size());
  return result;
}

// Reads the key from this record, searches the other data set and stores the result in the lookup
// field, null if no record matches. A field whose setup is incomplete or whose data set is closed
// stays null. Lookup in the data set itself is skipped, as it would move the cursor this record is
// being read from.
void TDataSet::CalcLookupFields() {
  for (TField* f : *FFields) {
    if (f->FieldKind() != fkLookup) continue;
    TDataSet* other = f->LookupDataSet();
    if (other == nullptr || other == this || !other->Active() || f->KeyFields().empty() ||
        f->LookupKeyFields().empty() || f->LookupResultField().empty())
      continue;
    ScopedVariant key = FieldValues(f->KeyFields());
    ScopedVariant value = other->Lookup(f->LookupKeyFields(), key.get(), f->LookupResultField());
    f->SetAsVariant(value.get());
  }
}

// A slot is a flag byte, 0 for null, followed by the data. Passing no Buffer just asks whether
// there is a value.
bool TDataSet::GetFlaggedData(const uint8_t* Slot, void* Buffer, int32_t Size) {
  if (Slot[0] == 0) return false;
  if (Buffer != nullptr) std::memcpy(Buffer, Slot + 1, static_cast<std::size_t>(Size));
  return true;
}

void TDataSet::SetFlaggedData(uint8_t* Slot, const void* Buffer, int32_t Size) {
  Slot[0] = Buffer != nullptr ? 1 : 0;
  if (Buffer != nullptr)
    std::memcpy(Slot + 1, Buffer, static_cast<std::size_t>(Size));
  else
    std::memset(Slot + 1, 0, static_cast<std::size_t>(Size));
}

bool TDataSet::GetCalcFieldData(TField* Field, void* Buffer, TRecordBuffer RecBuf) {
  if (RecBuf == nullptr) return false;
  return GetFlaggedData(RecBuf + CalcFieldsOffset() + Field->Offset(), Buffer, Field->DataSize());
}

void TDataSet::SetCalcFieldData(TField* Field, const void* Buffer, TRecordBuffer RecBuf) {
  if (RecBuf != nullptr) SetFlaggedData(RecBuf + CalcFieldsOffset() + Field->Offset(), Buffer, Field->DataSize());
}

// ---- The descendant's operations (abstract in the base) ---------------------------------

TRecordBuffer TDataSet::AllocRecordBuffer() { Abstract(); }
void TDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) { Buffer = nullptr; }
TGetResult TDataSet::GetRecord(TRecordBuffer, TGetMode, bool) { Abstract(); }
int32_t TDataSet::GetRecordSize() { return 0; }
void TDataSet::InternalOpen() { Abstract(); }
void TDataSet::InternalClose() {}
void TDataSet::InternalInitFieldDefs() { Abstract(); }
bool TDataSet::IsCursorOpen() { return false; }
void TDataSet::InternalFirst() { Abstract(); }
void TDataSet::InternalLast() { Abstract(); }
void TDataSet::InternalInitRecord(TRecordBuffer) { Abstract(); }
void TDataSet::InternalPost() { Abstract(); }
void TDataSet::InternalDelete() { Abstract(); }
void TDataSet::InternalAddRecord(TRecordBuffer, bool) { Abstract(); }
void TDataSet::InternalGotoBookmark(const void*) { Abstract(); }
void TDataSet::InternalSetToRecord(TRecordBuffer) { Abstract(); }
void TDataSet::GetBookmarkData(TRecordBuffer, void*) { Abstract(); }
void TDataSet::SetBookmarkData(TRecordBuffer, const void*) { Abstract(); }
TBookmarkFlag TDataSet::GetBookmarkFlag(TRecordBuffer) { Abstract(); }
void TDataSet::SetBookmarkFlag(TRecordBuffer, TBookmarkFlag) { Abstract(); }
int32_t TDataSet::GetRecordCount() { return -1; }
int32_t TDataSet::GetRecNo() { return -1; }
void TDataSet::SetRecNoImpl(int32_t) {}

// Calculated and lookup fields are served here from the area BindFields laid out; data fields need
// a descendant that knows its record format. With no active record buffer the answer is False,
// which reads as null.
bool TDataSet::GetFieldData(TField* Field, void* Buffer) {
  if (Field->FieldKind() == fkCalculated || Field->FieldKind() == fkLookup)
    return GetCalcFieldData(Field, Buffer, GetActiveRecBuf());
  Abstract();
}

void TDataSet::SetFieldData(TField* Field, const void* Buffer) {
  if (Field->FieldKind() == fkCalculated || Field->FieldKind() == fkLookup) {
    SetCalcFieldData(Field, Buffer, GetActiveRecBuf());
    return;
  }
  Abstract();
}

TStream* TDataSet::CreateBlobStream(TField*, TBlobStreamMode) { Abstract(); }

// Returns the length without the terminator but moves the terminator as well: "abc" returns 3 and
// moves 4 bytes. memmove allows the two texts to overlap.
int32_t TDataSet::Translate(const char* Src, char* Dest, bool) {
  if (Src == nullptr) {
    if (Dest != nullptr) Dest[0] = '\0';
    return 0;
  }
  const std::size_t n = std::strlen(Src);
  if (Dest != nullptr && Dest != Src) std::memmove(Dest, Src, n + 1);
  return static_cast<int32_t>(n);
}

bool TDataSet::GetCurrentRecord(TRecordBuffer) { return false; }

TUpdateStatus TDataSet::UpdateStatus() { return usUnmodified; }

bool TDataSet::BookmarkValid(const void*) { return false; }

// Nil sorts before any bookmark and equals nil. Otherwise the sign follows the raw bytes, which
// need not be the order of the records.
int32_t TDataSet::CompareBookmarks(const void* Bookmark1, const void* Bookmark2) {
  if (Bookmark1 == nullptr && Bookmark2 == nullptr) return 0;
  if (Bookmark1 == nullptr) return -1;
  if (Bookmark2 == nullptr) return 1;
  const int c = std::memcmp(Bookmark1, Bookmark2, static_cast<std::size_t>(FBookmarkSize));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// ---- The ring --------------------------------------------------------------------------

void TDataSet::SetBufferCount(int32_t Value) {
  CheckInactive();
  // At least one buffer is needed, since the active record has to be somewhere in the window.
  FBufferCount = std::max<int32_t>(1, Value);
}

// A reused buffer still holds its old record, so callers fill it through GetRecord or
// InternalInitRecord before it is read.
TRecordBuffer TDataSet::TakeSpare() {
  if (!FSpare.empty()) {
    TRecordBuffer b = FSpare.back();
    FSpare.pop_back();
    return b;
  }
  return AllocRecordBuffer();
}

void TDataSet::PutSpare(TRecordBuffer B) {
  if (B != nullptr) FSpare.push_back(B);
}

void TDataSet::AllocateBuffers() {
  FTempBuffer = AllocRecordBuffer();
  FCalcBuffer = AllocRecordBuffer();
}

void TDataSet::FreeBuffers() {
  for (TRecordBuffer& b : FBuffers) FreeRecordBuffer(b);
  for (TRecordBuffer& b : FSpare) FreeRecordBuffer(b);
  FBuffers.clear();
  FSpare.clear();
  if (FTempBuffer != nullptr) FreeRecordBuffer(FTempBuffer);
  if (FCalcBuffer != nullptr) FreeRecordBuffer(FCalcBuffer);
  FTempBuffer = FCalcBuffer = nullptr;
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
}

// Parks the buffers for reuse instead of freeing them. The window is empty afterwards and the
// cursor's place in it unknown.
void TDataSet::ClearBuffers() {
  for (TRecordBuffer b : FBuffers) PutSpare(b);
  FBuffers.clear();
  FRecordCount = 0;
  FActiveRecord = 0;
  FCurrentRecord = -1;
}

// Moves the descendant's cursor to a record of the window. A buffer not flagged bfCurrent, such as
// a new row, has no stored record to go to, so there only the index is noted. As an unchanged
// index returns at once, code that moves the cursor some other way calls CursorPosChanged
// afterwards.
void TDataSet::SetCurrentRecord(int32_t Index) {
  if (FCurrentRecord == Index) return;
  TRecordBuffer b = FBuffers[static_cast<std::size_t>(Index)];
  if (GetBookmarkFlag(b) == bfCurrent) InternalSetToRecord(b);
  FCurrentRecord = Index;
}

void TDataSet::UpdateCursorPos() {
  if (FRecordCount > 0 && FActiveRecord < FRecordCount) SetCurrentRecord(FActiveRecord);
}

// The caller gets the buffer only on grOK. On any other result or an exception it goes back to the
// spares, and the cursor's position is no longer relied on.
TRecordBuffer TDataSet::FetchSpare(TGetMode GetMode, bool DoCheck) {
  TRecordBuffer b = TakeSpare();
  TGetResult r;
  try {
    r = GetRecord(b, GetMode, DoCheck);
  } catch (...) {
    PutSpare(b);
    CursorPosChanged();
    throw;
  }
  if (r == grOK) return b;
  PutSpare(b);
  CursorPosChanged();
  return nullptr;
}

// Reads on from the last record of the window. A full window drops its first record and the active
// index moves down with it: with 3 buffers holding records 1 to 3 and index 2 active, the window
// becomes 2 to 4 and index 1 still means record 3.
bool TDataSet::FetchNext() {
  if (FRecordCount > 0) SetCurrentRecord(FRecordCount - 1);
  TRecordBuffer b = FetchSpare(gmNext, true);
  if (b == nullptr) return false;
  if (FRecordCount >= FBufferCount) {
    PutSpare(FBuffers.front());
    FBuffers.erase(FBuffers.begin());
    if (FActiveRecord > 0) --FActiveRecord;
  }
  FBuffers.push_back(b);
  FRecordCount = static_cast<int32_t>(FBuffers.size());
  FCurrentRecord = FRecordCount - 1;
  return true;
}

// The mirror of FetchNext: with 3 buffers holding records 4 to 6 and index 0 active, the window
// becomes 3 to 5 and index 1 still means record 4.
bool TDataSet::FetchPrior() {
  if (FRecordCount > 0) SetCurrentRecord(0);
  TRecordBuffer b = FetchSpare(gmPrior, true);
  if (b == nullptr) return false;
  const bool wasEmpty = FBuffers.empty();
  FBuffers.insert(FBuffers.begin(), b);
  // In an empty window the fetched record itself becomes the active one, at index 0.
  if (!wasEmpty) ++FActiveRecord;
  if (static_cast<int32_t>(FBuffers.size()) > FBufferCount) {
    PutSpare(FBuffers.back());
    FBuffers.pop_back();
  }
  FRecordCount = static_cast<int32_t>(FBuffers.size());
  // The active record may have been the one dropped at the back; the last remaining one then takes
  // its place.
  if (FActiveRecord >= FRecordCount) FActiveRecord = FRecordCount - 1;
  FCurrentRecord = 0;
  return true;
}

void TDataSet::FillBuffersFromCursor() {
  // The count is tested first, so filling stops at a full window and never pushes out a record
  // already there.
  while (FRecordCount < FBufferCount && FetchNext()) {
  }
}

TRecordBuffer TDataSet::ActiveBuffer() const {
  return FRecordCount > 0 && FActiveRecord < FRecordCount ? FBuffers[static_cast<std::size_t>(FActiveRecord)]
                                                          : nullptr;
}

// Decides which record the fields see. Filters and calculations work on a buffer of their own, so
// they can look at a record that is not the active one. Nil, as while closed or opening, means
// there is no record to read.
TRecordBuffer TDataSet::GetActiveRecBuf() {
  switch (FState) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit: case dsInsert: case dsNewValue: case dsOldValue: case dsCurValue: return ActiveBuffer();
    case dsCalcFields: case dsInternalCalc: return FCalcBuffer;
    case dsFilter: return FFilterBuffer;
    default: return nullptr;
  }
}

bool TDataSet::IsEmpty() const { return FRecordCount == 0; }

// ---- Navigation ---------------------------------------------------------------------------

void TDataSet::First() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalFirst();
    FillBuffersFromCursor();
  } catch (...) {
    // Records read before the failure stay in the window. The notice is still sent, because the
    // buffers shown before are gone.
    FBOF = FEOF = FRecordCount == 0;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  FActiveRecord = 0;
  FBOF = true;
  FEOF = FRecordCount == 0;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

void TDataSet::Last() {
  CheckBrowseMode();
  DoBeforeScroll();
  ClearBuffers();
  try {
    InternalLast();
    // Fills the window backwards from the end, so the last record has its predecessors above it.
    while (FRecordCount < FBufferCount && FetchPrior()) {
    }
  } catch (...) {
    FBOF = FEOF = FRecordCount == 0;
    DataEvent(deDataSetChange, 0);
    throw;
  }
  FActiveRecord = FRecordCount > 0 ? FRecordCount - 1 : 0;
  FEOF = true;
  FBOF = FRecordCount == 0;
  DataEvent(deDataSetChange, 0);
  DoAfterScroll();
}

// Returns how far it really moved, negative for backwards. With 3 records, standing on the second,
// MoveBy(5) moves one, fails to fetch another, sets EOF and returns 1. EOF thus comes from a
// failed step, not from standing on the last record. The window slides only when the target lies
// outside it.
int32_t TDataSet::MoveBy(int32_t Distance) {
  CheckBrowseMode();
  if (Distance == 0) return 0;
  DoBeforeScroll();
  int32_t moved = 0;
  // No move past the end already reached: on an empty set both ends stay
  // reached, so a "while not EOF" loop after a Prior runs no round.
  if (Distance > 0 && !FEOF) {
    FBOF = false;
    while (Distance > 0) {
      if (FActiveRecord < FRecordCount - 1) {
        ++FActiveRecord;
      } else if (FetchNext()) {
        FActiveRecord = FRecordCount - 1;
      } else {
        FEOF = true;
        break;
      }
      ++moved;
      --Distance;
    }
  } else if (Distance < 0 && !FBOF) {
    FEOF = false;
    while (Distance < 0) {
      if (FActiveRecord > 0) {
        --FActiveRecord;
      } else if (FetchPrior()) {
        FActiveRecord = 0;
      } else {
        FBOF = true;
        break;
      }
      --moved;
      ++Distance;
    }
  }
  // Controls are told only about a real move, whereas the scroll events run even when the end was
  // already reached.
  if (moved != 0)
    DataEvent(deDataSetScroll, moved);
  DoAfterScroll();
  return moved;
}

// Rebuilds the window around the record the descendant's cursor stands on, so callers place the
// cursor first. With rmExact a missing record raises; otherwise the next record is tried, then the
// prior one, which is how the active record is chosen after a delete.
void TDataSet::Resync(TResyncMode Mode) {
  CheckActive();
  TRecordBuffer b = TakeSpare();
  TGetResult r;
  try {
    if (Mode.Contains(rmExact)) {
      r = GetRecord(b, gmCurrent, false);
      if (r != grOK) DatabaseError(SRecordNotFound);
    } else {
      r = GetRecord(b, gmCurrent, false);
      if (r != grOK) r = GetRecord(b, gmNext, false);
      if (r != grOK) r = GetRecord(b, gmPrior, false);
    }
  } catch (...) {
    PutSpare(b);
    CursorPosChanged();
    throw;
  }
  if (r != grOK) {
    PutSpare(b);
    ClearBuffers();
    FBOF = FEOF = true;
    DataEvent(deDataSetChange, 0);
    return;
  }
  // The number of records wanted before the active one, worked out before ClearBuffers resets the
  // index. Centred in 10 buffers that is (10 - 1) / 2 = 4; otherwise the active record keeps its
  // row if enough records precede it.
  int32_t before = Mode.Contains(rmCenter) ? (FBufferCount - 1) / 2 : std::min(FActiveRecord, FBufferCount - 1);
  ClearBuffers();
  FBuffers.push_back(b);
  FRecordCount = 1;
  FActiveRecord = 0;
  FCurrentRecord = 0;
  while (before > 0 && FetchPrior()) --before;
  FillBuffersFromCursor();
  // Neither end is reported, even if the record happens to be the first or last; the next failed
  // step finds out.
  FBOF = FEOF = false;
  DataEvent(deDataSetChange, 0);
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  Fire(BeforeRefresh);
  // Puts the cursor on the active record, so that Resync finds the same record again after the
  // refresh.
  UpdateCursorPos();
  InternalRefresh();
  Resync(TResyncMode{});
  Fire(AfterRefresh);
}

// ---- Editing --------------------------------------------------------------------------------

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  switch (FState) {
    case dsEdit: case dsInsert:
      // Has to come before the FModified test: controls write their pending values now, and that
      // may be what marks the record as changed.
      UpdateRecord();
      if (FModified)
        Post();
      else
        Cancel();
      break;
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

void TDataSet::Edit() {
  if (FState == dsEdit || FState == dsInsert) return;
  CheckActive();
  if (!CanModify()) DatabaseError(SDatasetReadOnly);
  if (IsEmpty()) DatabaseError(SDatasetEmpty);
  CheckBrowseMode();
  DoBeforeEdit();
  // The cursor may still stand on the last record fetched into the window; the edit must start on
  // the active one.
  UpdateCursorPos();
  InternalEdit();
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  DoAfterEdit();
}

void TDataSet::Insert() { DoInsertAppend(false); }
void TDataSet::Append() { DoInsertAppend(true); }

// Insert opens a row at the active position and keeps its neighbours; append rebuilds the window
// at the end of the data. Both flag the new row with something other than bfCurrent, so
// SetCurrentRecord does not send the cursor to a record that is not stored yet.
void TDataSet::DoInsertAppend(bool DoAppend) {
  CheckBrowseMode();
  if (!CanModify()) DatabaseError(SDatasetReadOnly);
  DoBeforeInsert();
  DoBeforeScroll();
  TRecordBuffer b = nullptr;
  FInsertOrigin = TBookmark();
  if (!DoAppend) {
    // Remembered so that Cancel can return here even if this record is dropped from the window
    // below.
    FInsertOrigin = GetBookmark();
    UpdateCursorPos();
    b = TakeSpare();
    // Makes room by dropping the last record. If that was the active one, say index 2 of 3, two
    // buffers remain and the new row goes in at index 2, the end.
    if (FRecordCount >= FBufferCount) {
      PutSpare(FBuffers.back());
      FBuffers.pop_back();
      if (FActiveRecord >= static_cast<int32_t>(FBuffers.size())) FActiveRecord = static_cast<int32_t>(FBuffers.size());
    }
    FBuffers.insert(FBuffers.begin() + std::min<std::size_t>(FActiveRecord, FBuffers.size()), b);
    FRecordCount = static_cast<int32_t>(FBuffers.size());
    // The records from the new row on moved down by one, and the cursor's index moves with them.
    // If its record was dropped, the position is unknown.
    if (FCurrentRecord >= FActiveRecord) {
      ++FCurrentRecord;
      if (FCurrentRecord >= FRecordCount) FCurrentRecord = -1;
    }
    InternalInitRecord(b);
    SetBookmarkFlag(b, bfInserted);
  } else {
    ClearBuffers();
    InternalLast();
    // Stops one short of the full window, leaving a place for the new row.
    while (FRecordCount < FBufferCount - 1 && FetchPrior()) {
    }
    b = TakeSpare();
    FBuffers.push_back(b);
    FRecordCount = static_cast<int32_t>(FBuffers.size());
    FActiveRecord = FRecordCount - 1;
    InternalInitRecord(b);
    SetBookmarkFlag(b, bfEOF);
  }
  ClearCalcFields(b);
  InternalInsert();
  FState = dsInsert;
  FModified = false;
  FBOF = FEOF = false;
  DataEvent(deUpdateState, 0);
  try {
    DoOnNewRecord();
  } catch (...) {
    // A failing OnNewRecord handler must not leave a half-made row behind; Cancel takes it out of
    // the window and returns to browse state.
    Cancel();
    throw;
  }
  DataEvent(deDataSetChange, 0);
  DoAfterInsert();
  DoAfterScroll();
}

void TDataSet::UpdateRecord() {
  if (FState != dsEdit && FState != dsInsert && FState != dsSetKey) DatabaseError(SNotEditing);
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::ClearFields() {
  if (FState != dsEdit && FState != dsInsert) DatabaseError(SNotEditing);
  TRecordBuffer b = ActiveBuffer();
  if (b == nullptr) return;
  InternalInitRecord(b);
  ClearCalcFields(b);
  FModified = true;
  DataEvent(deRecordChange, 0);
}

void TDataSet::Post() {
  // Nothing to post in browse state; the set-key state is ended by the
  // descendant that has one.
  if (FState == dsSetKey) UpdateRecord();
  if (FState != dsEdit && FState != dsInsert) return;
  // The order matters: controls store their values, then BeforePost handlers may fill in more, and
  // only then are required fields checked. An exception in any of these steps or in InternalPost
  // leaves the set in its edit state with the values kept.
  UpdateRecord();
  DoBeforePost();
  CheckRequiredFields();
  // Only an edited record has a stored counterpart to place the cursor on; an inserted one has
  // none yet.
  if (FState == dsEdit) UpdateCursorPos();
  InternalPost();
  FInsertOrigin = TBookmark();
  for (TField* f : *FFields)
    if (auto* bf = dynamic_cast<TBlobField*>(f)) bf->SetModified(false);
  SetState(dsBrowse);
  // Reads the window again from the cursor, because posting may have changed the record or its
  // place in the order.
  Resync(TResyncMode{});
  DoAfterPost();
}

void TDataSet::Cancel() {
  if (FState == dsSetKey) {
    SetState(dsBrowse);
    return;
  }
  if (FState != dsEdit && FState != dsInsert) return;
  DoBeforeCancel();
  const bool wasInsert = FState == dsInsert;
  InternalCancel();
  for (TField* f : *FFields)
    if (auto* bf = dynamic_cast<TBlobField*>(f)) bf->SetModified(false);
  // An inserted row exists only in the window, so it is taken out here and the index is kept
  // within the remaining records.
  if (wasInsert && FRecordCount > 0) {
    PutSpare(FBuffers[static_cast<std::size_t>(FActiveRecord)]);
    FBuffers.erase(FBuffers.begin() + FActiveRecord);
    FRecordCount = static_cast<int32_t>(FBuffers.size());
    if (FActiveRecord >= FRecordCount) FActiveRecord = FRecordCount > 0 ? FRecordCount - 1 : 0;
    CursorPosChanged();
  }
  SetState(dsBrowse);
  // Back on the record where an insert began (the ring may have dropped
  // it to make room), else on the active record.
  TBookmark origin = std::move(FInsertOrigin);
  FInsertOrigin = TBookmark();
  bool placed = false;
  if (wasInsert && !origin.IsEmpty() && BookmarkValid(origin.Block())) {
    try {
      InternalGotoBookmark(origin.Block());
      CursorPosChanged();
      // If the bookmark cannot be reached, the exception is swallowed and the active record is
      // used below, so cancelling still completes.
      placed = true;
    } catch (const Exception&) {
    }
  }
  if (!placed) UpdateCursorPos();
  Resync(TResyncMode{});
  DoAfterCancel();
}

void TDataSet::Delete() {
  CheckActive();
  // A row being inserted is not stored yet, so deleting it means cancelling the insert.
  if (FState == dsInsert || FState == dsSetKey) {
    Cancel();
    return;
  }
  if (!CanModify()) DatabaseError(SDatasetReadOnly);
  if (IsEmpty()) DatabaseError(SDatasetEmpty);
  // Sends the notice without calling CheckBrowseMode, which would post pending changes to a record
  // about to be deleted.
  DataEvent(deCheckBrowseMode, 0);
  DoBeforeDelete();
  DoBeforeScroll();
  UpdateCursorPos();
  InternalDelete();
  CursorPosChanged();
  SetState(dsBrowse);
  Resync(TResyncMode{});
  DoAfterDelete();
  DoAfterScroll();
}

// ---- Bookmarks -------------------------------------------------------------------------------

TBookmark TDataSet::GetBookmark() {
  if (!Active() || IsEmpty() || FBookmarkSize <= 0) return TBookmark();
  TRecordBuffer b = ActiveBuffer();
  // A row that is not stored has no bookmark, so the result is empty; Cancel tests for that.
  if (GetBookmarkFlag(b) != bfCurrent) return TBookmark();
  TBookmark bm(FBookmarkSize);
  GetBookmarkData(b, bm.Mutable());
  return bm;
}

void TDataSet::GotoBookmark(const void* ABookmark) {
  if (ABookmark == nullptr) return;
  CheckBrowseMode();
  DoBeforeScroll();
  InternalGotoBookmark(ABookmark);
  CursorPosChanged();
  // Exact mode raises if the record cannot be read, rather than settling on a neighbour.
  Resync(TResyncMode{rmExact, rmCenter});
  DoAfterScroll();
}

// ---- Filters and searches -------------------------------------------------------------------------

void TDataSet::CompileFilter() {
  const bool blank = FFilterText.find_first_not_of(" \t\r\n") == std::string::npos;
  if (blank)
    FFilterExpr.reset();
  else
    FFilterExpr = std::make_unique<TFilterExpression>(FFilterText, *FFields, FFilterOptions);
  // Reached only when compiling succeeded; a filter text with an error leaves the flag and the old
  // expression as they were.
  FFilterStale = false;
}

// Marks the filter stale only if there was an expression to lose, so FilterTextAccepts compiles it
// again on its next call.
void TDataSet::ForgetCompiledFilter() {
  if (FFilterExpr == nullptr) return;
  FFilterExpr.reset();
  FFilterStale = true;
}

// Compiles up front, so a faulty filter text raises here and not in the middle of reading records.
void TDataSet::PrepareFilter() {
  if (FFiltered) {
    CompileFilter();
  } else {
    FFilterExpr.reset();
    FFilterStale = false;
  }
}

void TDataSet::SetFilterText(const std::string& Value) {
  if (Active() && FFiltered) {
    CheckBrowseMode();
    const std::string old = FFilterText;
    FFilterText = Value;
    try {
      CompileFilter();
    } catch (...) {
      // The old expression is still in place, so the old text must come back to match it.
      FFilterText = old;
      throw;
    }
    First();
    return;
  }
  FFilterText = Value;
  // Compiled again when next used (at the latest when the data set opens).
  FFilterExpr.reset();
  FFilterStale = FFiltered;
}

void TDataSet::SetFilterOptions(TFilterOptions Value) {
  const TFilterOptions old = FFilterOptions;
  FFilterOptions = Value;
  if (Active() && FFiltered) {
    CheckBrowseMode();
    try {
      CompileFilter();
    } catch (...) {
      FFilterOptions = old;
      throw;
    }
    First();
    return;
  }
  FFilterExpr.reset();
  FFilterStale = FFiltered;
}

void TDataSet::SetFiltered(bool Value) {
  if (!Active()) {
    FFiltered = Value;
    FFilterExpr.reset();
    FFilterStale = Value;
    return;
  }
  CheckBrowseMode();
  if (Value == FFiltered) return;
  // Compiled before the flag is set: if the text is faulty, the set stays unfiltered and keeps its
  // records.
  if (Value) CompileFilter();
  FFiltered = Value;
  if (!Value) {
    FFilterExpr.reset();
    FFilterStale = false;
  }
  First();
}

bool TDataSet::FilterTextAccepts() {
  if (FFilterStale) CompileFilter();
  return FFilterExpr == nullptr || FFilterExpr->Evaluate();
}

// Lets the fields read the candidate record by way of FFilterBuffer and dsFilter, then applies the
// tests in turn: filter text, OnFilterRecord, Locate keys. A later test runs only if the earlier
// ones accepted, so a handler can reject a record but cannot bring back one the text refused.
bool TDataSet::RecordFilterAccepted(TRecordBuffer Buffer) {
  if (!FilterActive()) return true;
  TRecordBuffer saved = FFilterBuffer;
  FFilterBuffer = Buffer;
  bool accept = true;
  try {
    TDataSetStateGuard guard(FState, dsFilter);
    if (FFiltered || FFindFilter) {
      accept = FilterTextAccepts();
      if (accept && OnFilterRecord) OnFilterRecord(this, accept);
    }
    if (accept && FLocatePredicate != nullptr) accept = (*FLocatePredicate)();
  } catch (...) {
    FFilterBuffer = saved;
    throw;
  }
  FFilterBuffer = saved;
  return accept;
}

// Searches with the filter text even when Filtered is off: the text is compiled for this search
// only, and FFindFilter makes RecordFilterAccepted use it. The previous expression is put back on
// every way out. The result is read into FTempBuffer, so the window stays as it was if nothing is
// found.
bool TDataSet::FindRecord(bool Restart, bool GoForward) {
  CheckBrowseMode();
  std::unique_ptr<TFilterExpression> saved;
  if (!FFiltered) {
    saved = std::move(FFilterExpr);
    try {
      CompileFilter();
    } catch (...) {
      FFilterExpr = std::move(saved);
      throw;
    }
  }
  TGetResult r = grEOF;
  FFindFilter = true;
  try {
    UpdateCursorPos();
    if (Restart) {
      if (GoForward)
        InternalFirst();
      else
        InternalLast();
    }
    // An empty window offers no place to start from, so without Restart the search reports nothing
    // found.
    if (!IsEmpty() || Restart) r = GetRecord(FTempBuffer, GoForward ? gmNext : gmPrior, false);
  } catch (...) {
    FFindFilter = false;
    if (!FFiltered) FFilterExpr = std::move(saved);
    CursorPosChanged();
    throw;
  }
  FFindFilter = false;
  if (!FFiltered) FFilterExpr = std::move(saved);
  CursorPosChanged();
  if (r == grOK) {
    DoBeforeScroll();
    Resync(TResyncMode{rmExact, rmCenter});
    DoAfterScroll();
    FFound = true;
  } else {
    // Nothing was found, but the cursor has moved; this takes it back to the active record.
    UpdateCursorPos();
    FFound = false;
  }
  return FFound;
}

namespace {

// One key field of a Locate or Lookup and the value it must match.
struct TLocateKey {
  TField* Field;
  const Variant* Value;
};

bool IsTextVarType(uint16_t t) { return t == VarString || t == VarOleStr || t == VarUString; }

// Null matches only null. Text is compared byte by byte: the key "Ab" matches "Abc" with
// loPartialKey, but without it the lengths must be equal. A text key against a field of another
// type is compared as text only if one of the options is set; otherwise the variants are compared.
bool KeyMatches(const TLocateKey& k, TLocateOptions Options) {
  const uint16_t vt = VarType(k.Value);
  if (vt == VarNull || vt == VarEmpty) return k.Field->IsNull();
  if (k.Field->IsNull()) return false;
  const TFieldType ft = k.Field->DataType();
  const bool textField = ft == ftString || ft == ftFixedChar || ft == ftWideString || ft == ftMemo || ft == ftWideMemo;
  if (textField || IsTextVarType(vt)) {
    const std::string a = k.Field->AsString();
    const std::string b = VarToUtf8(k.Value);
    if (textField || Options.Contains(loPartialKey) || Options.Contains(loCaseInsensitive)) {
      if (Options.Contains(loPartialKey) ? a.size() < b.size() : a.size() != b.size()) return false;
      for (std::size_t i = 0; i < b.size(); ++i) {
        const char x = Options.Contains(loCaseInsensitive) ? FoldAscii(a[i]) : a[i];
        const char y = Options.Contains(loCaseInsensitive) ? FoldAscii(b[i]) : b[i];
        if (x != y) return false;
      }
      return true;
    }
  }
  try {
    ScopedVariant fv = k.Field->AsVariant();
    // Values that cannot be compared count as different, so one odd record does not stop the
    // search.
    return VarCompare(fv.get(), k.Value) == 0;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace

// Finds the first matching record, reading from the start, and leaves it in FTempBuffer with the
// cursor on it. The window is not touched, so the caller must follow with Resync to go there or
// UpdateCursorPos to stay.
bool TDataSet::LocateRecord(const std::string& KeyFields, const void* KeyValues, TLocateOptions Options) {
  const std::vector<std::string> names = SplitFieldNames(KeyFields);
  std::vector<TLocateKey> keys;
  std::vector<ScopedVariant> values;
  for (const std::string& n : names) keys.push_back({FieldByName(n), nullptr});
  if (keys.empty()) DatabaseErrorFmtRaise(SFieldNotFound, {KeyFields});
  const uint16_t vt = VarType(KeyValues);
  if ((vt & VarArray) != 0) {
    const int64_t lo = VarArrayLowBound(KeyValues, 1);
    const int64_t hi = VarArrayHighBound(KeyValues, 1);
    // Bounds 0 to 1 give 2 values, enough for two key fields. Surplus values are ignored; too few
    // raise before the cursor moves.
    if (hi - lo + 1 < static_cast<int64_t>(keys.size())) throw EVariantError("Invalid variant cast");
    values.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const int64_t idx = lo + static_cast<int64_t>(i);
      VarArrayGetElement(values[i].get(), KeyValues, std::span<const int64_t>(&idx, 1));
    }
  } else {
    if (keys.size() != 1) throw EVariantError("Invalid variant cast");
    values.resize(1);
    VarCopy(values[0].get(), KeyValues);
  }
  // Pointers are taken only now that values has its final size; growing the vector later would
  // leave them dangling.
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i].Value = values[i].get();
  const std::function<bool()> predicate = [&]() {
    for (const TLocateKey& k : keys)
      if (!KeyMatches(k, Options)) return false;
    return true;
  };
  TGetResult r = grEOF;
  FLocatePredicate = &predicate;
  try {
    InternalFirst();
    r = GetRecord(FTempBuffer, gmNext, false);
  } catch (...) {
    // The predicate is a local of this call, so the pointer must be cleared on both ways out, or
    // the next filter test would call a dead object.
    FLocatePredicate = nullptr;
    CursorPosChanged();
    throw;
  }
  FLocatePredicate = nullptr;
  CursorPosChanged();
  return r == grOK;
}

bool TDataSet::Locate(const std::string& KeyFields, const void* KeyValues, TLocateOptions Options) {
  CheckBrowseMode();
  if (LocateRecord(KeyFields, KeyValues, Options)) {
    DoBeforeScroll();
    Resync(TResyncMode{rmExact, rmCenter});
    DoAfterScroll();
    return true;
  }
  UpdateCursorPos();
  return false;
}

// Reads values from another record without going there: the window and the active record stay, no
// scroll event runs, and the cursor is put back even after an exception. Null means no match. A
// pending edit is still posted or cancelled first.
ScopedVariant TDataSet::Lookup(const std::string& KeyFields, const void* KeyValues, const std::string& ResultFields) {
  CheckBrowseMode();
  ScopedVariant result;
  VarSetNull(result.get());
  bool found = false;
  try {
    found = LocateRecord(KeyFields, KeyValues, TLocateOptions{});
    if (found) result = ReadRecordValues(FTempBuffer, ResultFields);
  } catch (...) {
    UpdateCursorPos();
    throw;
  }
  UpdateCursorPos();
  return result;
}

ScopedVariant TDataSet::ReadRecordValues(TRecordBuffer Buffer, const std::string& Names) {
  GetCalcFields(Buffer);
  TRecordBuffer saved = FCalcBuffer;
  // GetCalcFields has already restored the pointer, so it is set again here for FieldValues to
  // read from this record.
  FCalcBuffer = Buffer;
  ScopedVariant result;
  try {
    TDataSetStateGuard guard(FState, dsCalcFields);
    result = FieldValues(Names);
  } catch (...) {
    FCalcBuffer = saved;
    throw;
  }
  FCalcBuffer = saved;
  return result;
}

// ---- Data sources and controls ------------------------------------------------------------------

void TDataSet::DisableControls() {
  if (FDisableCount == 0) {
    // The outermost call remembers the state, so EnableControls can tell whether it changed in
    // between.
    FEnableState = FState;
    FChangedWhileDisabled = false;
  }
  ++FDisableCount;
}

void TDataSet::EnableControls() {
  if (FDisableCount == 0) return;
  // Calls nest; only the one that brings the count to zero sends notices.
  if (--FDisableCount > 0) return;
  // The state goes first, so the links have their active and editing flags right when the data
  // notice arrives.
  if (FState != FEnableState) DataEvent(deUpdateState, 0);
  if (FChangedWhileDisabled || FState != FEnableState) DataEvent(deDataSetChange, 0);
  FChangedWhileDisabled = false;
}

void TDataSet::DataEvent(TDataEvent Event, intptr_t Info) {
  if (FDisableCount > 0) {
    // Notices are dropped here, not queued. However many there were, EnableControls makes up for
    // them with one deDataSetChange.
    FChangedWhileDisabled = true;
    return;
  }
  // A handler may free a source (or this data set) while the notices run.
  for (TDataSource* src : std::vector<TDataSource*>(FDataSources)) {
    if (!TObject::IsLive(this)) return;
    if (TObject::IsLive(src) && std::find(FDataSources.begin(), FDataSources.end(), src) != FDataSources.end())
      src->DataEvent(Event, Info);
  }
}

void TDataSet::AddDataSource(TDataSource* Source) {
  if (std::find(FDataSources.begin(), FDataSources.end(), Source) == FDataSources.end()) FDataSources.push_back(Source);
}

void TDataSet::RemoveDataSource(TDataSource* Source) {
  FDataSources.erase(std::remove(FDataSources.begin(), FDataSources.end(), Source), FDataSources.end());
}

// Climbs from the source through the data sets' master sources: true if this data set feeds the
// source directly or is a master further up. The counter ends the climb if the masters form a
// loop.
bool TDataSet::IsLinkedTo(TDataSource* ADataSource) {
  int guard = 0;
  while (ADataSource != nullptr && ADataSource->DataSet() != nullptr && guard++ < 10000) {
    if (ADataSource->DataSet() == this) return true;
    ADataSource = ADataSource->DataSet()->DataSource();
  }
  return false;
}

}  // namespace vantrel
