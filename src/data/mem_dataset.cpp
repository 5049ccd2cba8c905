/*
 * Keeps a data set's records in memory and serves them to the TDataSet framework through flat
 * record buffers. Opening lays out the fields, then loads a pending packet and the descendant's
 * own rows. Navigation copies records from FRecords into buffers, stamping them with the id by
 * which later calls find the record again. Edits gather in the active buffer and in FEditBlobs,
 * and posting moves both into FRecords. Navigation, insertion and deletion share FCursor, an index
 * into FRecords that rests at -1 or at the record count when it is off either end.
 */
#include "data/mem_dataset.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "data/blob_stream.h"
#include "data/db_messages.h"
#include "data/packet_format.h"
#include "rtl/atomic_file.h"
#include "rtl/exceptions.h"
#include "rtl/streams.h"

namespace vantrel {

// One stored record. Data holds the FDataSize bytes of the data part, without the calculated
// fields and information block of a record buffer. Blobs has FBlobCount strings, indexed by the
// slots that LayoutRecord hands out.
struct TCustomBufDataset::TMemRecord {
  // Stored ids start at 1, so 0 in a buffer's information block means a record not stored yet.
  int32_t Id = 0;
  TUpdateStatus Status = usUnmodified;
  std::vector<uint8_t> Data;
  std::vector<std::string> Blobs;
};

// The blob stream of the in-memory data sets: the contents of one field of
// one record; a write stream gives them back to the record being edited
// when it is freed.
class TBufBlobStream : public TBlobContentStream {
  VANTREL_RTL_CLASS(TBufBlobStream, TBlobContentStream)
 public:
  TBufBlobStream(TCustomBufDataset* DataSet, TField* Field, TBlobStreamMode Mode, TRecordBuffer Buffer)
      : FDataSet(DataSet), FField(Field), FMode(Mode), FBuffer(Buffer) {}
  // Hands the contents back when the stream is freed. The data set may have been freed first,
  // hence the IsLive test before it is touched.
  ~TBufBlobStream() override {
    if (!FModified || FMode == bmRead || !TObject::IsLive(FDataSet)) return;
    const TDataSetState st = FDataSet->State();
    // Once the edit is posted or cancelled there is no record to take the contents, so a stream
    // freed late drops them.
    if (!FDataSet->FLoadingRecords && st != dsEdit && st != dsInsert) return;
    // BlobOf gives null for writing unless FBuffer is still the buffer being loaded or edited.
    if (std::string* slot = FDataSet->BlobOf(FBuffer, FField, true)) *slot = std::move(FData);
  }

 private:
  TCustomBufDataset* FDataSet;
  TField* FField;
  TBlobStreamMode FMode;
  // The buffer the fields used when the stream was made. It is not owned here.
  TRecordBuffer FBuffer;
};

TCustomBufDataset::TCustomBufDataset(TComponent* AOwner) : TDataSet(AOwner) {}

// Closes here because the overrides of this class are out of reach once the base destructor runs.
// An exception leaving a destructor would end the program, so it is swallowed.
TCustomBufDataset::~TCustomBufDataset() {
  try {
    Close();
  } catch (...) {
  }
}

// ---- Layout --------------------------------------------------------------------

void TCustomBufDataset::LayoutRecord() {
  // Summed in 64 bits, so that the size limit is tested before the value is narrowed to int32_t.
  int64_t pos = 0;
  int32_t blobs = 0;
  for (TField* f : *Fields()) {
    if (f->FieldKind() != fkData) continue;
    if (f->IsBlob()) {
      // Offset has two meanings: for a blob field it is a slot number in Blobs and FEditBlobs, for
      // other fields a byte position in the data part.
      f->SetOffset(blobs++);
    } else {
      f->SetOffset(static_cast<int32_t>(pos));
      // The extra byte is the null flag before the value. Fields of 4 and 21 bytes get offsets 0
      // and 5, and the data part ends at 27.
      pos += 1 + static_cast<int64_t>(f->DataSize());
    }
    if (pos > std::numeric_limits<int32_t>::max() / 4) DatabaseErrorFmtRaise(SRecordTooLarge, {std::to_string(pos)});
  }
  // Long-text slots are numbered after the blob fields, so both kinds share the same vectors
  // without clashing.
  FLongSlots.clear();
  FLongKept = false;
  if (KeepsLongStrings())
    for (TField* f : *Fields())
      if (f->FieldKind() == fkData && !f->IsBlob() && f->DataType() == ftString) FLongSlots[f] = blobs++;
  // A buffer is the data part, then the calculated fields, then TRecInfo. With 27 data bytes and
  // 10 calculated ones, the block starts at 37.
  const int64_t recInfo = pos + CalcFieldsSize();
  const int64_t total = recInfo + static_cast<int64_t>(sizeof(TRecInfo));
  if (total > std::numeric_limits<int32_t>::max() / 4) DatabaseErrorFmtRaise(SRecordTooLarge, {std::to_string(total)});
  FDataSize = static_cast<int32_t>(pos);
  FRecInfoOfs = static_cast<int32_t>(recInfo);
  FBufSize = static_cast<int32_t>(total);
  FBlobCount = blobs;
  // Clearing before the resize drops old contents, so all slots start out null.
  FEditBlobs.clear();
  FEditBlobs.resize(static_cast<std::size_t>(blobs));
}

// The block follows byte-packed fields and may be misaligned for TRecInfo, so it is copied rather
// than read through a cast pointer.
TRecInfo TCustomBufDataset::RecInfoOf(TRecordBuffer Buffer) const {
  TRecInfo info;
  std::memcpy(&info, Buffer + FRecInfoOfs, sizeof info);
  return info;
}

void TCustomBufDataset::PutRecInfo(TRecordBuffer Buffer, const TRecInfo& Info) const {
  std::memcpy(Buffer + FRecInfoOfs, &Info, sizeof Info);
}

// Returns the present position of a record, or -1 when it is gone. Ids are unique, so the quick
// look around the cursor and the full scan give the same answer.
int32_t TCustomBufDataset::IndexOfId(int32_t Id) const {
  // Walks usually ask for the record at the cursor or beside it.
  const auto n = static_cast<int32_t>(FRecords.size());
  for (int32_t i : {FCursor, FCursor + 1, FCursor - 1})
    if (i >= 0 && i < n && FRecords[static_cast<std::size_t>(i)]->Id == Id) return i;
  for (int32_t i = 0; i < n; ++i)
    if (FRecords[static_cast<std::size_t>(i)]->Id == Id) return i;
  return -1;
}

// A null slot means "not touched, read the stored contents"; an empty string means "set to empty".
// Resetting therefore differs from clearing the strings.
void TCustomBufDataset::ClearEditBlobs() {
  for (auto& b : FEditBlobs) b.reset();
}

// ---- Opening and closing ---------------------------------------------------------------

void TCustomBufDataset::InternalOpen() {
  InternalInitFieldDefs();
  if (FieldDefs()->Count() == 0) {
    // Fields made by hand describe the records themselves.
    for (TField* f : *Fields())
      if (f->FieldKind() == fkData) FieldDefs()->Add(f->FieldName(), f->DataType(), f->Size(), f->Required());
  }
  if (FieldDefs()->Count() == 0) DatabaseError(SNoFieldsDefined);
  CreateFields();
  try {
    // LayoutRecord stores offsets in the field objects, so it must follow CreateFields and come
    // before anything that reads or loads records.
    BindFields(true);
    LayoutRecord();
    // The filter reads the fields just made (and their long-text slots).
    PrepareFilter();
    SetBookmarkSize(sizeof(int32_t));
    FCursor = -1;
    FCursorLost = false;
    FSelected = -1;
    // Set before the loading steps, because AppendLoadedRecord refuses to work while the cursor is
    // closed.
    FCursorOpen = true;
    // Rows of a pending packet go in ahead of the rows a descendant appends.
    if (FPending) LoadPendingPacket();
    InternalLoadRecords();
  } catch (...) {
    // A failed open takes back the records, the bindings and the fields made here before the error
    // goes on.
    FCursorOpen = false;
    FRecords.clear();
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    throw;
  }
}

void TCustomBufDataset::InternalClose() {
  // Records do not outlive the open data set. FLongSlots is keyed by field pointers, so it is
  // emptied before the fields may be destroyed.
  FRecords.clear();
  FLongSlots.clear();
  FEditBlobs.clear();
  FCursorOpen = false;
  FSelected = -1;
  BindFields(false);
  if (DefaultFields()) DestroyFields();
}

void TCustomBufDataset::CreateDataset() {
  Close();
  if (FieldDefs()->Count() == 0 && Fields()->Count() == 0) DatabaseError(SNoFieldsDefined);
  FRecords.clear();
  Open();
}

void TMemDataset::CreateTable() {
  CheckInactive();
  if (FieldDefs()->Count() == 0 && Fields()->Count() == 0) DatabaseError(SNoFieldsDefined);
}

// FNextId is not reset, so bookmarks of the removed records cannot match records added later.
// First then refreshes the framework's buffers.
void TCustomBufDataset::EmptyDataSet() {
  CheckBrowseMode();
  FRecords.clear();
  First();
}

// ---- Buffers ------------------------------------------------------------------------------

TRecordBuffer TCustomBufDataset::AllocRecordBuffer() { return new uint8_t[static_cast<std::size_t>(FBufSize)](); }

void TCustomBufDataset::FreeRecordBuffer(TRecordBuffer& Buffer) {
  delete[] Buffer;
  Buffer = nullptr;
}

// Fills the data part and the information block. The calculated fields between them are left
// alone; GetRecord has them computed afterwards.
void TCustomBufDataset::RecordToBuffer(int32_t Index, TRecordBuffer Buffer) {
  const TMemRecord& r = *FRecords[static_cast<std::size_t>(Index)];
  if (FDataSize > 0) std::memcpy(Buffer, r.Data.data(), static_cast<std::size_t>(FDataSize));
  TRecInfo info{r.Id, r.Status, bfCurrent};
  std::memcpy(Buffer + FRecInfoOfs, &info, sizeof info);
}

// Tests a record in a buffer of its own, so counting or searching does not disturb the active
// record.
bool TCustomBufDataset::Accepts(int32_t Index) {
  if (!FilterActive()) return true;
  FScratch.resize(static_cast<std::size_t>(FBufSize));
  RecordToBuffer(Index, FScratch.data());
  return RecordFilterAccepted(FScratch.data());
}

TGetResult TCustomBufDataset::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
  FSelected = -1;
  const auto n = static_cast<int32_t>(FRecords.size());
  // The flag is used up by this call. It makes gmCurrent fail, while gmNext and gmPrior go on from
  // where FCursor was left.
  const bool lost = FCursorLost;
  FCursorLost = false;
  // Loads the candidate into Buffer before testing it, since the filter reads fields from a
  // buffer. Buffer may thus hold a rejected record when the call fails.
  auto accept = [&](int32_t i) {
    RecordToBuffer(i, Buffer);
    return !FilterActive() || RecordFilterAccepted(Buffer);
  };
  switch (GetMode) {
    case gmNext: {
      int32_t i = std::max(FCursor, -1) + 1;
      while (i < n && !accept(i)) ++i;
      if (i >= n) {
        // Parked one past the end, so that a following gmPrior starts at the last record.
        FCursor = n;
        return grEOF;
      }
      FCursor = i;
      break;
    }
    case gmPrior: {
      // The cursor can lie beyond the end after records were removed: with FCursor 5 and 3 records
      // the search starts at index 2.
      int32_t i = std::min(FCursor, n) - 1;
      while (i >= 0 && !accept(i)) --i;
      if (i < 0) {
        FCursor = -1;
        return grBOF;
      }
      FCursor = i;
      break;
    }
    default:
      // Also fails when the record no longer passes the filter, or when the last record was
      // deleted and FCursor equals the count.
      if (lost || FCursor < 0 || FCursor >= n || !accept(FCursor)) {
        if (DoCheck) DatabaseError(SRecordNotFound);
        return grError;
      }
      break;
  }
  // Done after the filter, so rejected records cost no calculation.
  GetCalcFields(Buffer);
  return grOK;
}

void TCustomBufDataset::InternalFirst() {
  FCursor = -1;
  FCursorLost = false;
}

void TCustomBufDataset::InternalLast() {
  FCursor = static_cast<int32_t>(FRecords.size());
  FCursorLost = false;
}

// FCursor may have moved on while other buffers were filled, so the record is found again by its
// id. If it is gone, FCursor stays put and is marked lost.
void TCustomBufDataset::InternalSetToRecord(TRecordBuffer Buffer) {
  const int32_t i = IndexOfId(RecInfoOf(Buffer).RecordNumber);
  if (i >= 0) {
    FCursor = i;
    FCursorLost = false;
  } else {
    FCursorLost = true;
  }
}

// Unlike InternalSetToRecord, a missing record raises here and leaves the cursor as it was.
void TCustomBufDataset::InternalGotoBookmark(const void* ABookmark) {
  int32_t id = 0;
  std::memcpy(&id, ABookmark, sizeof id);
  const int32_t i = IndexOfId(id);
  if (i < 0) DatabaseError(SRecordNotFound);
  FCursor = i;
  FCursorLost = false;
}

void TCustomBufDataset::GetBookmarkData(TRecordBuffer Buffer, void* Data) {
  const int32_t id = RecInfoOf(Buffer).RecordNumber;
  std::memcpy(Data, &id, sizeof id);
}

void TCustomBufDataset::SetBookmarkData(TRecordBuffer Buffer, const void* Data) {
  TRecInfo info = RecInfoOf(Buffer);
  // Replaces the id alone; the status and the bookmark flag in the block are kept.
  std::memcpy(&info.RecordNumber, Data, sizeof info.RecordNumber);
  PutRecInfo(Buffer, info);
}

TBookmarkFlag TCustomBufDataset::GetBookmarkFlag(TRecordBuffer Buffer) {
  return static_cast<TBookmarkFlag>(RecInfoOf(Buffer).BookmarkFlag);
}

void TCustomBufDataset::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
  TRecInfo info = RecInfoOf(Buffer);
  info.BookmarkFlag = Value;
  PutRecInfo(Buffer, info);
}

bool TCustomBufDataset::BookmarkValid(const void* ABookmark) {
  if (ABookmark == nullptr || !Active()) return false;
  int32_t id = 0;
  std::memcpy(&id, ABookmark, sizeof id);
  return IndexOfId(id) >= 0;
}

int32_t TCustomBufDataset::CompareBookmarks(const void* Bookmark1, const void* Bookmark2) {
  if (Bookmark1 == nullptr || Bookmark2 == nullptr) return TDataSet::CompareBookmarks(Bookmark1, Bookmark2);
  int32_t a = 0, b = 0;
  std::memcpy(&a, Bookmark1, sizeof a);
  std::memcpy(&b, Bookmark2, sizeof b);
  // Present records compare by position. With 3 records, gone ids 4 and 9 rank as 7 and 12, after
  // positions 0 to 2. 64 bits keep count plus id from overflowing.
  int64_t x = IndexOfId(a), y = IndexOfId(b);
  // A bookmark of a record that is gone sorts by its id after the others.
  if (x < 0) x = static_cast<int64_t>(FRecords.size()) + a;
  if (y < 0) y = static_cast<int64_t>(FRecords.size()) + b;
  return x < y ? -1 : (x > y ? 1 : 0);
}

// ---- Editing ------------------------------------------------------------------------------

void TCustomBufDataset::InternalInitRecord(TRecordBuffer Buffer) {
  // Zeroed null flags make the data fields null.
  if (FDataSize > 0) std::memset(Buffer, 0, static_cast<std::size_t>(FDataSize));
  // A record being edited keeps its number; the bookmark flag is the
  // framework's.
  if (State() != dsEdit) {
    TRecInfo info = RecInfoOf(Buffer);
    info.RecordNumber = 0;
    info.UpdateStatus = usInserted;
    PutRecInfo(Buffer, info);
  }
  // Empty strings rather than null slots: during an edit they hide the stored blobs, and posting
  // then overwrites those.
  for (auto& b : FEditBlobs) b = std::make_unique<std::string>();
}

void TCustomBufDataset::InternalEdit() {
  FSelected = -1;
  // With null slots, blobs read through to the stored record until their first write.
  ClearEditBlobs();
}

void TCustomBufDataset::InternalCancel() { ClearEditBlobs(); }

void TCustomBufDataset::InternalPost() {
  TRecordBuffer b = ActiveBuffer();
  if (b == nullptr) return;
  if (State() == dsEdit) {
    // Looked up by id, because reading neighbouring records may have moved FCursor away from the
    // edited one.
    const int32_t i = IndexOfId(RecInfoOf(b).RecordNumber);
    if (i < 0) DatabaseError(SRecordNotFound);
    TMemRecord& r = *FRecords[static_cast<std::size_t>(i)];
    std::memcpy(r.Data.data(), b, static_cast<std::size_t>(FDataSize));
    // Null slots were not written during the edit, so the stored contents stay.
    for (std::size_t k = 0; k < FEditBlobs.size(); ++k)
      if (FEditBlobs[k]) r.Blobs[k] = std::move(*FEditBlobs[k]);
    // A record that was inserted keeps that status when it is edited again.
    if (r.Status == usUnmodified) r.Status = usModified;
    FCursor = i;
    FCursorLost = false;
    ClearEditBlobs();
    return;
  }
  // The bfEOF flag marks an append; otherwise the record goes in at the cursor.
  InternalAddRecord(b, GetBookmarkFlag(b) == bfEOF);
}

void TCustomBufDataset::InternalAddRecord(TRecordBuffer Buffer, bool DoAppend) {
  auto r = std::make_unique<TMemRecord>();
  r->Id = FNextId++;
  r->Status = usInserted;
  r->Data.assign(Buffer, Buffer + FDataSize);
  r->Blobs.resize(static_cast<std::size_t>(FBlobCount));
  for (std::size_t k = 0; k < FEditBlobs.size(); ++k)
    if (FEditBlobs[k]) r->Blobs[k] = std::move(*FEditBlobs[k]);
  const auto n = static_cast<int32_t>(FRecords.size());
  int32_t at = n;
  // Inserts before the record at the cursor: with FCursor 1 and 3 records, the new one takes index
  // 1 and the old one moves to 2. A cursor of -1 becomes 0, and a lost cursor appends.
  if (!DoAppend && !FCursorLost) at = std::clamp(FCursor, 0, n);
  FRecords.insert(FRecords.begin() + at, std::move(r));
  FCursor = at;
  FCursorLost = false;
  ClearEditBlobs();
}

void TCustomBufDataset::InternalDelete() {
  TRecordBuffer b = ActiveBuffer();
  if (b == nullptr) return;
  const int32_t i = IndexOfId(RecInfoOf(b).RecordNumber);
  if (i < 0) DatabaseError(SRecordNotFound);
  FRecords.erase(FRecords.begin() + i);
  // This index now belongs to the record that followed, or equals the count if the last one was
  // deleted, in which case gmCurrent reports an error.
  FCursor = i;
  FCursorLost = false;
  ClearEditBlobs();
}

void TCustomBufDataset::DeleteStoredRecord(int32_t Index) {
  if (Index < 0 || Index >= static_cast<int32_t>(FRecords.size())) return;
  FRecords.erase(FRecords.begin() + Index);
  // Keeps the cursor on its record: deleting index 2 moves cursor 5 to 4. A cursor on the deleted
  // record stays and so points at its successor.
  if (FCursor > Index) --FCursor;
}

TUpdateStatus TCustomBufDataset::UpdateStatus() {
  if (State() == dsInsert) return usInserted;
  TRecordBuffer b = ActiveBuffer();
  if (b == nullptr) return usUnmodified;
  return static_cast<TUpdateStatus>(RecInfoOf(b).UpdateStatus);
}

bool TCustomBufDataset::GetCurrentRecord(TRecordBuffer Buffer) {
  TRecordBuffer b = ActiveBuffer();
  // A buffer flagged other than bfCurrent does not stand for a stored record.
  if (b == nullptr || IsEmpty() || GetBookmarkFlag(b) != bfCurrent) return false;
  // Buffer needs room for GetRecordSize bytes; calculated fields and the information block are not
  // copied.
  std::memcpy(Buffer, b, static_cast<std::size_t>(FDataSize));
  return true;
}

// ---- Counting and positions -----------------------------------------------------------------

int32_t TCustomBufDataset::GetRecordCount() {
  CheckActive();
  const auto n = static_cast<int32_t>(FRecords.size());
  // With a filter, each call walks the whole list and tests every record.
  if (!Filtered()) return n;
  int32_t count = 0;
  for (int32_t i = 0; i < n; ++i)
    if (Accepts(i)) ++count;
  return count;
}

int32_t TCustomBufDataset::GetRecNo() {
  CheckActive();
  TRecordBuffer b = GetActiveRecBuf();
  if (b == nullptr || State() == dsInsert) return 0;
  // A buffer with id 0, or one whose record is gone, has no position and gives 0.
  const int32_t i = IndexOfId(RecInfoOf(b).RecordNumber);
  if (i < 0) return 0;
  if (!Filtered()) return i + 1;
  // Counts the accepted records up to and including this one. If the filter passes indexes 0, 2
  // and 5, the record at 5 has number 3.
  int32_t no = 0;
  for (int32_t k = 0; k <= i; ++k)
    if (Accepts(k)) ++no;
  return no;
}

void TCustomBufDataset::SetRecNoImpl(int32_t Value) {
  CheckBrowseMode();
  const auto n = static_cast<int32_t>(FRecords.size());
  int32_t seen = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (!Accepts(i)) continue;
    // Value is 1-based among the accepted records. If it is out of range the loop runs out and the
    // cursor stays where it was, with no scroll events.
    if (++seen == Value) {
      DoBeforeScroll();
      // Set after DoBeforeScroll, since reads made by a handler may move FCursor.
      FCursor = i;
      FCursorLost = false;
      Resync(TResyncMode{rmExact, rmCenter});
      DoAfterScroll();
      return;
    }
  }
}

int32_t TCustomBufDataset::StoredRecordCount() const { return static_cast<int32_t>(FRecords.size()); }

bool TCustomBufDataset::SelectStoredRecord(int32_t Index) {
  // An index out of range also ends the former selection, so the fields go back to the active
  // record.
  FSelected = -1;
  if (!FCursorOpen || Index < 0 || Index >= static_cast<int32_t>(FRecords.size())) return false;
  // Zeroed afresh so that calculated fields of an earlier selection do not linger.
  FSelectBuf.assign(static_cast<std::size_t>(FBufSize), 0);
  RecordToBuffer(Index, FSelectBuf.data());
  FSelected = Index;
  return true;
}

// ---- Field data ------------------------------------------------------------------------------

TRecordBuffer TCustomBufDataset::FieldBuffer() {
  // Decides which record the field objects work on. A loading Fill comes first, then a selected
  // stored record, then the framework's active buffer.
  if (FLoadBuffer != nullptr) return FLoadBuffer;
  // Outside browse state, for instance while editing, the selection is passed over.
  if (FSelected >= 0 && State() == dsBrowse) return FSelectBuf.data();
  return GetActiveRecBuf();
}

bool TCustomBufDataset::GetFieldData(TField* Field, void* Buffer) {
  if (Field->FieldKind() != fkData) return TDataSet::GetFieldData(Field, Buffer);
  TRecordBuffer b = FieldBuffer();
  if (b == nullptr) return false;
  // A blob reports just whether it has contents, so an empty one counts as null; Buffer is not
  // filled.
  if (Field->IsBlob()) {
    const std::string* s = BlobOf(b, Field, false);
    return s != nullptr && !s->empty();
  }
  return GetFlaggedData(b + Field->Offset(), Buffer, Field->DataSize());
}

void TCustomBufDataset::SetFieldData(TField* Field, const void* Buffer) {
  if (Field->FieldKind() != fkData) {
    TDataSet::SetFieldData(Field, Buffer);
    return;
  }
  // Raw writes from outside the field objects get the same checks.
  CheckFieldWritable(Field);
  TRecordBuffer b = FieldBuffer();
  if (b == nullptr) return;
  if (Field->IsBlob()) {
    // Blob contents are written through CreateBlobStream; a raw write clears them and does not
    // read Buffer.
    if (std::string* s = BlobOf(b, Field, true)) s->clear();
    return;
  }
  // The record gets the fixed-size form first; the lines below then keep or drop the whole text
  // beside it.
  SetFlaggedData(b + Field->Offset(), Buffer, Field->DataSize());
  const auto slot = FLongSlots.find(Field);
  if (slot == FLongSlots.end()) return;
  if (std::string* s = BlobSlot(b, slot->second, true)) {
    const std::string* whole = LongTextOf(Field);
    if (whole != nullptr && Buffer != nullptr) {
      *s = *whole;
      // Lets GetLongText look into the slots; until then it returns at once.
      FLongKept = true;
    } else {
      // A long text from before must go, or GetLongText would return it in place of the value just
      // stored.
      s->clear();
    }
  }
}

bool TCustomBufDataset::KeepsLongText(const TField* Field) { return FLongSlots.count(Field) != 0; }

bool TCustomBufDataset::GetLongText(const TField* Field, std::string& Value) {
  if (!FLongKept) return false;
  const auto slot = FLongSlots.find(Field);
  if (slot == FLongSlots.end()) return false;
  TRecordBuffer b = FieldBuffer();
  if (b == nullptr) return false;
  const std::string* s = BlobSlot(b, slot->second, false);
  // An empty slot means the value in the record is complete, and the caller is told to use that.
  if (s == nullptr || s->empty()) return false;
  Value = *s;
  return true;
}

std::string* TCustomBufDataset::BlobOf(TRecordBuffer Buffer, TField* Field, bool ForWrite) {
  return BlobSlot(Buffer, Field->Offset(), ForWrite);
}

// Finds the string behind a blob or long-text slot. A buffer being loaded or edited uses
// FEditBlobs first and falls back to the stored record for reading; other buffers are read-only
// here.
std::string* TCustomBufDataset::BlobSlot(TRecordBuffer Buffer, int32_t Slot, bool ForWrite) {
  static std::string empty;
  const auto slot = static_cast<std::size_t>(Slot);
  if (slot >= FEditBlobs.size()) return nullptr;
  const TDataSetState st = State();
  // Other buffers of the ring show stored records even during an edit, so the state alone is not
  // enough.
  const bool editing = Buffer == FLoadBuffer || ((st == dsEdit || st == dsInsert) && Buffer == ActiveBuffer());
  if (editing) {
    if (FEditBlobs[slot]) return FEditBlobs[slot].get();
    if (ForWrite) {
      // The first write starts from an empty string; the stored contents stay untouched until the
      // post.
      FEditBlobs[slot] = std::make_unique<std::string>();
      return FEditBlobs[slot].get();
    }
  } else if (ForWrite) {
    return nullptr;
  }
  // A stored record selected for reading is known by its place.
  const int32_t id = RecInfoOf(Buffer).RecordNumber;
  // The id is compared too, because the index may have shifted since the selection, for instance
  // after DeleteStoredRecord. The search by id then takes over.
  const bool selected = FSelected >= 0 && FSelected < static_cast<int32_t>(FRecords.size()) &&
                        Buffer == FSelectBuf.data() && FRecords[static_cast<std::size_t>(FSelected)]->Id == id;
  const int32_t i = selected ? FSelected : IndexOfId(id);
  if (i < 0) {
    // One string is shared by all such calls and handed out non-const, so it is emptied before
    // each use.
    empty.clear();
    return &empty;
  }
  return &FRecords[static_cast<std::size_t>(i)]->Blobs[slot];
}

TStream* TCustomBufDataset::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  if (Field == nullptr || !Field->IsBlob()) DatabaseErrorFmtRaise(SNotABlobField, {Field ? Field->FieldName() : ""});
  // While Fill runs the check is skipped, so that loading can write read-only fields.
  if (Mode != bmRead && !FLoadingRecords) {
    CheckFieldWritable(Field);
  }
  TRecordBuffer b = FieldBuffer();
  // The caller owns the stream and must free it; for a write stream, freeing is what delivers the
  // contents.
  auto* s = new TBufBlobStream(this, Field, Mode, b);
  // bmWrite starts from nothing; the other modes start from the present contents.
  if (Mode == bmWrite) {
    s->Truncate();
  } else if (b != nullptr) {
    if (const std::string* c = BlobOf(b, Field, false)) s->SetContents(*c);
  }
  return s;
}

// ---- Loading ------------------------------------------------------------------------------------

void TCustomBufDataset::AppendLoadedRecord(const std::function<void()>& Fill) {
  if (!FCursorOpen) DatabaseError(SNotOpen);
  // The load borrows FEditBlobs, so it would overwrite the blobs of an edit in progress.
  if (State() == dsEdit || State() == dsInsert) DatabaseError(SActiveDataset);
  std::vector<uint8_t> buf(static_cast<std::size_t>(FBufSize), 0);
  FLoadBuffer = buf.data();
  // Id 0 matches no stored record, so Fill cannot reach another record's blobs through this
  // buffer.
  TRecInfo info{0, usUnmodified, bfInserted};
  std::memcpy(buf.data() + FRecInfoOfs, &info, sizeof info);
  for (auto& b : FEditBlobs) b = std::make_unique<std::string>();
  FLoadingRecords = true;
  try {
    Fill();
  } catch (...) {
    // FLoadBuffer points into the local vector and must not outlive this call, on failure as on
    // success.
    FLoadingRecords = false;
    FLoadBuffer = nullptr;
    ClearEditBlobs();
    throw;
  }
  FLoadingRecords = false;
  FLoadBuffer = nullptr;
  // Built once Fill has succeeded, so a failing Fill neither uses up an id nor leaves a partial
  // record.
  auto r = std::make_unique<TMemRecord>();
  r->Id = FNextId++;
  r->Status = usUnmodified;
  r->Data.assign(buf.begin(), buf.begin() + FDataSize);
  r->Blobs.resize(static_cast<std::size_t>(FBlobCount));
  for (std::size_t k = 0; k < FEditBlobs.size(); ++k)
    if (FEditBlobs[k]) r->Blobs[k] = std::move(*FEditBlobs[k]);
  ClearEditBlobs();
  FRecords.push_back(std::move(r));
}

// ---- The packet file -------------------------------------------------------------------------------

void TCustomBufDataset::SaveToStream(TStream& Stream) {
  if (Active()) CheckBrowseMode();
  if (FieldDefs()->Count() == 0) DatabaseError(SNoFieldsDefined);
  TDataPacket packet;
  std::vector<TField*> fields;
  for (int32_t i = 0; i < FieldDefs()->Count(); ++i) {
    TFieldDef* d = FieldDefs()->Items(i);
    TField* f = Active() ? FindField(d->Name()) : nullptr;
    if (f != nullptr && f->FieldKind() != fkData) f = nullptr;
    // A string field is as wide as the field made from the definition (a
    // definition of size 0 makes one of the default width): the file
    // carries that width, so that its values are written whole and read
    // back.
    int32_t size = d->Size();
    const TFieldType t = d->DataType();
    if (f != nullptr && f->DataType() == t && (t == ftString || t == ftFixedChar || t == ftWideString))
      size = f->Size();
    packet.Fields.push_back({d->Name(), t, size, d->Required()});
    // Kept parallel to packet.Fields, with null where no data field matches, so that values line
    // up by index.
    fields.push_back(f);
  }
  for (const auto& rec : FRecords) {
    // A saved record is a baseline: it loads (and saves again) unmodified.
    TPacketRecord pr;
    pr.Status = usUnmodified;
    pr.Values.resize(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      TField* f = fields[i];
      TPacketValue& v = pr.Values[i];
      if (f == nullptr) continue;
      if (f->IsBlob()) {
        const std::string& c = rec->Blobs[static_cast<std::size_t>(f->Offset())];
        // Blobs have no null flag; empty stands for null, as in GetFieldData.
        v.Null = c.empty();
        v.Bytes = c;
      } else {
        const uint8_t* p = rec->Data.data() + f->Offset();
        v.Null = p[0] == 0;
        // Takes the value at its full field size without the flag byte, the size LoadPendingPacket
        // expects back.
        if (!v.Null) v.Bytes.assign(reinterpret_cast<const char*>(p + 1), static_cast<std::size_t>(f->DataSize()));
      }
    }
    packet.Records.push_back(std::move(pr));
  }
  const std::string data = EncodePacket(packet);
  Stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
}

void TCustomBufDataset::SaveToFile(const std::string& FileName) {
  TMemoryStream s;
  // The packet is built in memory first, so an error there leaves an existing file untouched.
  SaveToStream(s);
  SaveFileAtomic(FileName, s.DataString());
}

void TCustomBufDataset::LoadFromStream(TStream& Stream, const std::string& Name) {
  std::string data;
  char chunk[65536];
  // A read may return fewer bytes than asked for, so it goes on until nothing more comes.
  for (;;) {
    const int64_t n = Stream.Read(chunk, sizeof chunk);
    if (n <= 0) break;
    data.append(chunk, static_cast<std::size_t>(n));
  }
  auto packet = std::make_unique<TDataPacket>();
  // Names such as "Code" and "CODE" are refused, since fields are later looked up by name.
  bool ok = DecodePacket(data, *packet);
  // Field names must be unique (letter case ignored).
  for (std::size_t i = 0; ok && i < packet->Fields.size(); ++i)
    for (std::size_t k = 0; ok && k < i; ++k)
      if (SameTextAscii(packet->Fields[i].Name, packet->Fields[k].Name)) ok = false;
  // Raised before Close and Clear, so until this point the data set's records and definitions are
  // unchanged.
  if (!ok) DatabaseErrorFmtRaise(SInvalidPacket, {Name});
  Close();
  FieldDefs()->Clear();
  for (const TPacketFieldDef& d : packet->Fields) FieldDefs()->Add(d.Name, d.DataType, d.Size, d.Required);
  // Open takes no packet, so it is passed through this member, which InternalOpen hands to
  // LoadPendingPacket.
  FPending = std::move(packet);
  try {
    Open();
  } catch (...) {
    // Left in place, the packet would be loaded again by the next open.
    FPending.reset();
    throw;
  }
  FPending.reset();
}

void TCustomBufDataset::LoadFromFile(const std::string& FileName) {
  TFileStream s(FileName, fmOpenRead);
  LoadFromStream(s, FileName);
}

// Runs inside InternalOpen and writes straight into the laid-out records, bypassing the field
// objects and their checks.
void TCustomBufDataset::LoadPendingPacket() {
  const TDataPacket& p = *FPending;
  std::vector<TField*> fields;
  for (const TPacketFieldDef& d : p.Fields) {
    TField* f = FindField(d.Name);
    // A null entry keeps the index in step with pr.Values; its values are skipped.
    fields.push_back(f != nullptr && f->FieldKind() == fkData ? f : nullptr);
  }
  for (const TPacketRecord& pr : p.Records) {
    auto r = std::make_unique<TMemRecord>();
    r->Id = FNextId++;
    r->Status = usUnmodified;
    // Zero bytes mean null, which is what a skipped value or one of a different size than its
    // field remains.
    r->Data.assign(static_cast<std::size_t>(FDataSize), 0);
    r->Blobs.resize(static_cast<std::size_t>(FBlobCount));
    for (std::size_t i = 0; i < fields.size(); ++i) {
      TField* f = fields[i];
      const TPacketValue& v = pr.Values[i];
      if (f == nullptr || v.Null) continue;
      if (f->IsBlob()) {
        r->Blobs[static_cast<std::size_t>(f->Offset())] = v.Bytes;
      } else if (static_cast<int32_t>(v.Bytes.size()) == f->DataSize()) {
        uint8_t* q = r->Data.data() + f->Offset();
        q[0] = 1;
        std::memcpy(q + 1, v.Bytes.data(), v.Bytes.size());
        // Texts stay zero-terminated within their size.
        if (f->DataType() == ftString || f->DataType() == ftFixedChar) q[f->DataSize()] = 0;
        // The value fills q[1] to q[DataSize] because q[0] is the flag. With a data size of 42,
        // the last 16-bit unit is q[41] and q[42].
        if (f->DataType() == ftWideString) q[f->DataSize()] = q[f->DataSize() - 1] = 0;
      }
    }
    FRecords.push_back(std::move(r));
  }
}

}  // namespace vantrel
