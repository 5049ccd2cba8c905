// The in-memory data sets.  TCustomBufDataset keeps its records in memory,
// in order, each in the layout of a record buffer's data part (a null flag
// byte per field, then the fields' native forms) plus its blob contents;
// TMemDataset and TBufDataset are its two published classes.  Both save
// and load the binary packet format of packet_format.h.
//
// Bookmarks are the 4-byte id a record gets when it is stored; ids are never
// reused, so a bookmark finds its record wherever it moved, and a deleted
// record's bookmark is no longer valid.
//
// Blob fields: CreateBlobStream returns a stream over the contents; a write
// stream (only in edit or insert state) hands its contents back to the
// record being edited when it is freed, and the contents are stored with
// the record when it is posted.
//
// A descendant that fills itself (a query result, a text file) overrides
// InternalLoadRecords and calls AppendLoadedRecord for each row; it can
// read the stored rows back with StoredRecordCount / SelectStoredRecord
// (for writing them out when it closes).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/dataset.h"

namespace vantrel {

class TStream;
struct TDataPacket;

class TCustomBufDataset : public TDataSet {
  VANTREL_RTL_CLASS(TCustomBufDataset, TDataSet)
 public:
  explicit TCustomBufDataset(TComponent* AOwner);
  ~TCustomBufDataset() override;

  // Closes the data set when open and opens it empty from its definitions.
  void CreateDataset();
  // Removes every record (the data set stays open).
  void EmptyDataSet();
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }

  // The packet format.  SaveToFile posts a pending edit first.  LoadFromFile
  // closes the data set, reads the definitions and the records, and opens
  // it; a file that is not a whole, sound packet raises "Invalid data
  // packet in file %s" and leaves the data set closed.
  void SaveToFile(const std::string& FileName);
  void LoadFromFile(const std::string& FileName);
  void SaveToStream(TStream& Stream);
  // Name is the file name used in the message.
  void LoadFromStream(TStream& Stream, const std::string& Name = "");

  using TDataSet::BookmarkValid;
  bool BookmarkValid(const void* ABookmark) override;
  int32_t CompareBookmarks(const void* Bookmark1, const void* Bookmark2) override;
  bool GetFieldData(TField* Field, void* Buffer) override;
  void SetFieldData(TField* Field, const void* Buffer) override;
  TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
  TUpdateStatus UpdateStatus() override;
  bool GetCurrentRecord(TRecordBuffer Buffer) override;
  bool KeepsLongText(const TField* Field) override;
  bool GetLongText(const TField* Field, std::string& Value) override;

  // Records held (deleted ones excluded; the filter not applied).
  int32_t StoredRecordCount() const;
  // Makes stored record Index (0-based) the one the fields read, until the
  // next call or the next cursor move; False outside the range.  Only in
  // browse state.
  bool SelectStoredRecord(int32_t Index);

  struct TMemRecord;

 protected:
  // Called while opening, after the fields exist; the default loads nothing.
  virtual void InternalLoadRecords() {}
  // True: a string field keeps a value longer than its size whole, beside
  // the record (as a blob's contents); the record holds what fits.
  virtual bool KeepsLongStrings() const { return false; }
  // Appends a record: Fill sets its fields through the field objects
  // (read-only fields and read-only data sets included).  Usable while
  // loading and in browse state.
  void AppendLoadedRecord(const std::function<void()>& Fill);
  // Removes stored record Index without any cursor work (the ring then
  // holds a record that is gone until the next Resync).
  void DeleteStoredRecord(int32_t Index);

  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& Buffer) override;
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
  int32_t GetRecordSize() override { return FDataSize; }
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInitFieldDefs() override {}
  bool IsCursorOpen() override { return FCursorOpen; }
  void InternalFirst() override;
  void InternalLast() override;
  void InternalInitRecord(TRecordBuffer Buffer) override;
  void InternalEdit() override;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalDelete() override;
  void InternalAddRecord(TRecordBuffer Buffer, bool DoAppend) override;
  void InternalRefresh() override {}
  void InternalGotoBookmark(const void* ABookmark) override;
  void InternalSetToRecord(TRecordBuffer Buffer) override;
  void GetBookmarkData(TRecordBuffer Buffer, void* Data) override;
  void SetBookmarkData(TRecordBuffer Buffer, const void* Data) override;
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer Buffer) override;
  void SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) override;
  int32_t GetRecordCount() override;
  int32_t GetRecNo() override;
  void SetRecNoImpl(int32_t Value) override;
  bool GetCanModify() override { return !FReadOnly; }

 private:
  friend class TBufBlobStream;
  void LayoutRecord();
  // The record information block, read and written with memcpy.
  TRecInfo RecInfoOf(TRecordBuffer Buffer) const;
  void PutRecInfo(TRecordBuffer Buffer, const TRecInfo& Info) const;
  int32_t IndexOfId(int32_t Id) const;
  bool Accepts(int32_t Index);
  void RecordToBuffer(int32_t Index, TRecordBuffer Buffer);
  std::string* BlobOf(TRecordBuffer Buffer, TField* Field, bool ForWrite);
  std::string* BlobSlot(TRecordBuffer Buffer, int32_t Slot, bool ForWrite);
  void ClearEditBlobs();
  TRecordBuffer FieldBuffer();
  void LoadPendingPacket();

  // The records in order.  A deque: deleting or inserting at either end
  // (emptying from the front, appending) costs no move of the others.
  std::deque<std::unique_ptr<TMemRecord>> FRecords;
  // Field offsets in the data part, by field index.
  std::vector<int32_t> FOffsets;
  int32_t FDataSize = 0;
  int32_t FRecInfoOfs = 0;
  int32_t FBufSize = 0;
  int32_t FNextId = 1;
  // -1 before the first record, FRecords.size() after the last.
  int32_t FCursor = -1;
  bool FCursorOpen = false;
  bool FReadOnly = false;
  bool FLoading = false;
  // Blob contents of the record being edited or inserted, by field index
  // (a field absent here still has its stored contents).
  std::vector<std::unique_ptr<std::string>> FEditBlobs;
  int32_t FSelected = -1;
  std::vector<uint8_t> FSelectBuf;
  // The filter test's buffer for records outside the ring.
  std::vector<uint8_t> FScratch;
  int32_t FBlobCount = 0;
  // The blob slots of string fields that keep long values
  // (KeepsLongStrings), and whether any such value was stored since the
  // data set opened.
  std::unordered_map<const TField*, int32_t> FLongSlots;
  bool FLongKept = false;
  // The record a loading Fill writes.
  TRecordBuffer FLoadBuffer = nullptr;
  // InternalSetToRecord met a record that is gone: gmCurrent fails.
  bool FCursorLost = false;
  std::unique_ptr<TDataPacket> FPending;
};

class TMemDataset : public TCustomBufDataset {
  VANTREL_RTL_CLASS(TMemDataset, TCustomBufDataset)
 public:
  using TCustomBufDataset::TCustomBufDataset;
  // Makes an empty table from the definitions (the data set stays closed).
  void CreateTable();
};

class TBufDataset : public TCustomBufDataset {
  VANTREL_RTL_CLASS(TBufDataset, TCustomBufDataset)
 public:
  using TCustomBufDataset::TCustomBufDataset;
};

}  // namespace vantrel
