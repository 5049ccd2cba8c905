// TZivazadDataSet: one DBF table (with its memo file and open index files)
// presented as a data set of the data-access layer.
//
// While open it owns one table handler (DBFObject).  The first
// FRecordSize bytes of every record buffer are a record image in the
// table's file layout; before a field is read or written the handler's
// current-record pointer is lent to that buffer (CurRecordSwap), so the
// handler's field routines work on the buffer directly, and it is pointed
// back at the handler's own record area afterwards, also when an error
// passes.
//
// Record buffer: record image (FRecordSize), calculated-field area
// (CalcFieldsSize), TRecInfo (12 bytes), bookmark (11 bytes: the physical
// record number right-aligned in 10 characters and a zero byte).
#pragma once

#include <cassert>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "data/field_defs.h"
#include "rtl/string_list.h"
#include "xbase/console_prompts.h"
#include "xbase/db_handler.h"

namespace vantrel {

class TMasterDataLink;
class TDataSource;
class TZivazadDataSet;

enum class TxbLokProtocol : int32_t { Default, DB4Lock, ClipLock, FoxLock };
enum class TxbIntFields : int32_t { asInteger, asLargeInt, asFloat };
enum class TxbDBFActivity : int32_t { aNormal, aIndexing, aCopying };
enum class TXBASEDBFType : int32_t { Clipper, DBase3, DBase4, DBase5, FoxPro };
using TxbSortStatus = XBsetSortStatus;
using TxbIndexUnique = XBsetIndexUnique;
static_assert(static_cast<int>(TxbLokProtocol::FoxLock) == 3 && static_cast<int>(TxbIntFields::asFloat) == 2 &&
              static_cast<int>(TxbDBFActivity::aCopying) == 2 && static_cast<int>(TXBASEDBFType::FoxPro) == 4);
static_assert(DescendingGeneral == 8 && NoSort == 6 && Unique == 0 && Duplicates == 1);
using TxbStatusReport = std::function<void(int32_t stat1, int32_t stat2, int32_t stat3)>;

inline constexpr int32_t kXbBookmarkSize = 11;
// Longest key, range or search text (the work buffers hold 255 characters).
inline constexpr size_t kXbMaxKeyText = 255;
// Longest temporary folder name.
inline constexpr size_t kXbMaxTempDir = 259;

// The table handler a data set owns: its filter test and progress reports
// reach the data set's events through LINKTAB.
class DBFObject : public XBO_dBHandler {
 public:
  TZivazadDataSet* LINKTAB = nullptr;
  DBFObject(const std::string& FName, const std::string& APassword, bool ReadWrite, bool Shared,
            TZivazadDataSet* TTab);
  // Opens the table FName; errors of the opening pass on, the object freed.
  static std::unique_ptr<DBFObject> Attach(const std::string& FName, const std::string& APassword, bool ReadWrite,
                                           bool Shared, TZivazadDataSet* TTab);
  void XbStatusUpdate(int32_t stat1, int32_t stat2, int32_t stat3) override;
  bool XbTestFilter() override;
};

class TZivazadDataSet : public TDataSet {
  VANTREL_RTL_CLASS(TZivazadDataSet, TDataSet)
 public:
  explicit TZivazadDataSet(TComponent* AOwner);
  ~TZivazadDataSet() override;

  // ---- Settings ----
  const std::string& FileName() const { return FTableName; }
  void SetTableName(const std::string& Value);
  const std::string& DatabaseAlias() const { return FDatabaseName; }
  void SetDatabaseName(const std::string& Value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value);
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool Value) {
    CheckInactive();
    FExclusive = Value;
  }
  bool UseDeleted() const { return FUseDeleted; }
  void SetUseDeleted(bool Value);
  bool AutoFlush() const { return FAutoFlush; }
  void SetAutoFlush(bool Value);
  const std::string& EncryptionKey() const { return FEncryption; }
  void SetEncrypted(const std::string& Value);
  TxbLokProtocol LockProtocol() const { return FLokProtocol; }
  void SetLockProtocol(TxbLokProtocol Value);
  bool ExactCount() const { return FExactCount; }
  void SetExactCount(bool Value) { FExactCount = Value; }
  int32_t UserID() const { return FUserID; }
  void AssignUserID(int32_t ID);
  bool TranslateASCII() const { return FTranslateASCII; }
  void SetTranslateASCII(bool Value) { FTranslateASCII = Value; }
  TxbIntFields LargeIntegerAs() const { return FLargeIntegerAs; }
  void SetLargeIntegerAs(TxbIntFields Value) {
    CheckInactive();
    FLargeIntegerAs = Value;
  }
  bool ExactDetail() const { return FExactDetail; }
  void SetExactDetail(bool Value) { FExactDetail = Value; }
  std::string GetVersion() const;
  void SetVersion(const std::string&) {}
  TxbStatusReport OnStatus;

  // The open handler (nil while closed).
  DBFObject* DBFHandle() const { return FDBFHandle.get(); }
  // "NAME,C,20,0" CR LF per field.
  const std::string& GetSchema() const { return FSchema; }
  size_t RecBufSize() const { return FRecBufSize; }
  size_t RecInfoOfs() const { return FRecInfoOfs; }
  size_t BookmarkOfs() const { return FBookmarkOfs; }
  // The handler's record pointer is on its own record area (or no handler).
  bool HandlerPointerHome() const;

  // ---- Records ----
  bool IsDeleted();
  void Recall();

  // ---- Index files and tags ----
  TStringList* IndexFiles();
  void SetIndexList(TStrings* Items);
  const std::string& IndexName() const { return FIndexName; }
  void SetIndexName(const std::string& Value);
  void SetTagTo(const std::string& TName);
  int32_t SetPrimaryTag(const std::string& TName, bool SameRec);
  void Index(const std::string& IName, const std::string& Tag);
  void IndexFileInclude(const std::string& IName);
  void IndexFileRemove(const std::string& IName);
  void IndexTagRemove(const std::string& IName, const std::string& Tag);
  void IndexOn(const std::string& IName, const std::string& Tag, const std::string& KeyExp, const std::string& ForExp,
               TxbIndexUnique Uniq, TxbSortStatus Ascnd);
  bool MemoryIndexAdd(const std::string& Tag, const std::string& KeyExpr, const std::string& ForExpr,
                      TxbIndexUnique Uniq, TxbSortStatus Ascnd);
  void ReIndex();
  std::string IndexExpression(int32_t n);
  std::string IndexFilter(int32_t n);
  int32_t IndexKeyLength(int32_t n);
  bool IndexUnique(int32_t n);
  bool IndexAscending(int32_t n);
  std::string IndexFileName(int32_t n);
  std::string IndexTagName(int32_t n);
  std::string IndexKeyValue(int32_t n);
  int32_t IndexCount();
  std::string IndexCurrent();
  int32_t IndexCurrentOrder();
  void IndexIsProduction(bool TF);
  void GetIndexNames(TStrings* List);
  void GetIndexTagList(TStrings* List);
  TIndexDefs* IndexDefs() const { return FIndexDefs.get(); }
  void SetIndexDefs(TIndexDefs* Value);
  void UpdateIndexDefs() override;
  bool GetIsIndexField(TField* Field) override;
  bool IsSequenced() override;

  // ---- Ranges and key searches ----
  void SetRange(const std::string& RLo, const std::string& RHi);
  void SetRangeEx(const std::string& RLo, const std::string& RHi, bool LoIn, bool HiIn, bool Partial);
  bool Find(const std::string& SS, bool IsExact, bool IsNear);
  bool FindThisRecord(const std::string& SS, bool IsExact, bool IsNear);
  bool FindKey(const TVarRec* KeyValues, size_t Count);
  void FindNearest(const TVarRec* KeyValues, size_t Count);
  void SetKey();
  void EditKey();
  bool GotoKey();
  void GotoNearest();
  int32_t HuntDuplicate(const std::string& ST, const std::string& KY);
  uint16_t SearchDBF(const std::string& S, uint16_t FNum, int32_t FromRec, int32_t ToRec);

  // ---- Locate and lookup ----
  bool Locate(const std::string& KeyFields, const void* KeyValues, TLocateOptions Options) override;
  bool LocateNext(const std::string& KeyFields, const void* KeyValues, TLocateOptions Options, int32_t RecNum = -1);
  ScopedVariant Lookup(const std::string& KeyFields, const void* KeyValues, const std::string& ResultFields) override;

  // ---- Master-detail ----
  TDataSource* MasterSource() { return GetDataSource(); }
  void SetDataSource(TDataSource* Value);
  std::string MasterFields() const;
  void SetMasterFields(const std::string& Value);
  std::string GetMasterKey();
  void CheckMasterRange();

  // ---- Maintenance ----
  void Pack();
  void Zap();
  void CopyTo(const std::string& FilName, const std::string& APassword);
  void CopyStructure(const std::string& FilName, const std::string& APassword);
  void CopyRecordTo(TZivazadDataSet* Area);
  void SortTo(const std::string& FilName, const std::string& APassword, const std::string& Formla,
              TxbSortStatus SortSeq);
  void RenameTable(const std::string& NewTableName);
  bool CreateDBF(const std::string& FName, const std::string& APassword, TXBASEDBFType DBFType, TStrings* Schema);
  void FlushDBF();
  void EncryptFile(const std::string& APassword);
  void EncryptDBFFile(const std::string& APassword) { EncryptFile(APassword); }

  // ---- Locks and table state ----
  bool FLock();
  bool RLock();
  void Unlock();
  void SetDBFCache(bool TF);
  void SetTempDirectory(const std::string& Value);
  std::string TempDirectory() const { return FTempDir; }
  int32_t ExternalChange();
  void ReturnDateTimeUser(int32_t& DT, int32_t& TM, int32_t& US);

  // ---- Name lists and aliases ----
  void GetTableNames(TStrings* List);
  void GetDatabaseNames(TStrings* List);
  static void AddAlias(const std::string& AliasValue, const std::string& PathValue);
  std::string ConvertDatabaseNameAlias() const;

  // ---- Memos ----
  uint32_t GetBlobSize(TField* F);
  // At most BufLen bytes of the memo; the count copied.
  int32_t GetBlob(TField* F, void* Buf, size_t BufLen);
  void SetBlob(TField* F, const void* Buf, int32_t Cb);

  // ---- The layer's operations ----
  void CheckActive() override;
  void Post() override;
  bool GetFieldData(TField* Field, void* Buffer) override;
  void SetFieldData(TField* Field, const void* Buffer) override;
  bool BookmarkValid(const void* ABookmark) override;
  int32_t CompareBookmarks(const void* Bookmark1, const void* Bookmark2) override;
  TStream* CreateBlobStream(TField* Field, TBlobStreamMode Mode) override;
  bool GetCurrentRecord(TRecordBuffer Buffer) override;
  int32_t Translate(const char* Src, char* Dest, bool ToOem) override;

  // ---- Used by the handler subclass and the blob stream ----
  void DoOnFilter(bool& TF);
  void DoOnStatus(int32_t stat1, int32_t stat2, int32_t stat3);
  // The buffer field access uses in the current state (nil when none).
  uint8_t* GetActiveRecBuf();
  uint8_t* SetCurRecord(uint8_t* CurRec);
  void RestoreCurRecord();
  bool ConfirmEdit();
  bool TransliterateField(TField* Field) const;

  // Lends the handler's record pointer to a buffer for a scope.
  class CurRecordSwap {
   public:
    CurRecordSwap(TZivazadDataSet* DS, uint8_t* Buffer) : ds_(DS) { ds_->SetCurRecord(Buffer); }
    ~CurRecordSwap() {
      ds_->RestoreCurRecord();
      assert(ds_->State() == dsFilter || ds_->HandlerPointerHome());
    }
    CurRecordSwap(const CurRecordSwap&) = delete;
    CurRecordSwap& operator=(const CurRecordSwap&) = delete;

   private:
    TZivazadDataSet* ds_;
  };

 protected:
  TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(TRecordBuffer& Buffer) override;
  TGetResult GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) override;
  int32_t GetRecordSize() override { return static_cast<int32_t>(FRecordSize); }
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInitFieldDefs() override;
  bool IsCursorOpen() override { return FDBFHandle != nullptr; }
  void InternalFirst() override;
  void InternalLast() override;
  void InternalInitRecord(TRecordBuffer Buffer) override;
  void InternalEdit() override;
  void InternalPost() override;
  void InternalCancel() override;
  void InternalDelete() override;
  void InternalAddRecord(TRecordBuffer Buffer, bool DoAppend) override;
  void InternalRefresh() override;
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
  TDataSource* GetDataSource() override;
  void ClearCalcFields(TRecordBuffer Buffer) override;
  void DoAfterInsert() override;
  void SetFiltered(bool Value) override;
  void SetFilterText(const std::string& Value) override;
  void SetFilterOptions(TFilterOptions Value) override;
  virtual void InternalRecall();

 private:
  friend class THCBlobStream;
  friend class TCreateZivazadDataSet;
  void OpenDBFFile(bool ReadWrite, bool Shared);
  void InitBufferPointers();
  void AddFieldDesc(int32_t FieldNo);
  void CheckActiveSet();
  void SetFilterData(const std::string& Text, TFilterOptions Options);
  void MasterChanged();
  void MasterDisabled();
  void DoOnIndexFilesChange();
  // Opens the IndexFiles entries; Strict refuses a file already open.
  void OpenIndexList(bool Strict);
  std::string PrepareKey(const std::string& S);
  XBobjIndexTag* RequireMaster();
  bool KeySearch(const std::string& Key, bool Near);
  void ScrollResync();
  void HandlerAtEndFixup();
  TRecInfo RecInfoOf(TRecordBuffer Buffer) const;
  void PutRecInfo(TRecordBuffer Buffer, const TRecInfo& Info) const;
  void FetchPhysical(int32_t RecNum);
  // Marks the active record deleted (or not) with deleted records visible.
  void MarkActiveRecord(bool Deleted);
  // Runs a long operation under the activity mark with controls disabled,
  // then moves to the first record.
  template <class Work>
  void RunBusy(TxbDBFActivity Activity, Work&& W);

  std::string FDatabaseName;
  std::unique_ptr<DBFObject> FDBFHandle;
  bool FBeforeBOF = false;
  bool FAfterEOF = false;
  bool FExclusive = false;
  size_t FRecordSize = 0;
  size_t FBookmarkOfs = 0;
  size_t FRecInfoOfs = 0;
  size_t FRecBufSize = 0;
  std::unique_ptr<TIndexDefs> FIndexDefs;
  std::unique_ptr<TStringList> FIndexFiles;
  std::string FIndexName;
  bool FReadOnly = false;
  std::string FTableName;
  bool FUseDeleted = false;
  bool FAutoFlush = false;
  std::string FEncryption;
  bool FUseDBFCache = true;
  TxbLokProtocol FLokProtocol = TxbLokProtocol::Default;
  bool FExactCount = false;
  TxbDBFActivity FActivity = TxbDBFActivity::aNormal;
  std::string FTempDir;
  int32_t FUserID = 0;
  bool FDoingEdit = false;
  // Memo fields written since the open edit or insert began: the memo block
  // the record named before (kept until the post) and the block written.
  struct MemoEdit {
    int32_t Stored;
    int32_t Written;
  };
  std::map<int32_t, MemoEdit> FMemoEdits;
  void SaveMemo(int32_t FieldNo, const void* Buf, int32_t& Count);
  void EndMemoEdits(bool Posted);
  bool FTranslateASCII = false;
  std::unique_ptr<TMasterDataLink> FMasterLink;
  bool FRenaming = false;
  bool FUpdatingIndexDesc = false;
  std::vector<uint8_t> FKeyBuffer;
  TxbIntFields FLargeIntegerAs = TxbIntFields::asLargeInt;
  bool FExactDetail = false;
  std::string FSchema;
};

// Creates a table from field lines "NAME;C;20;0" and opens it in DBFTable.
class TCreateZivazadDataSet : public TComponent {
  VANTREL_RTL_CLASS(TCreateZivazadDataSet, TComponent)
 public:
  explicit TCreateZivazadDataSet(TComponent* AOwner);
  ~TCreateZivazadDataSet() override;
  TStringList* CreateFields() const { return FFieldList.get(); }
  void SetCreateFields(TStrings* Value);
  bool AutoOverwrite() const { return FAutoOver; }
  void SetAutoOverwrite(bool Value) { FAutoOver = Value; }
  TZivazadDataSet* DBFTable() const { return FTable; }
  void SetDBFTable(TZivazadDataSet* Value) { FTable = Value; }
  TXBASEDBFType DBFType() const { return FType; }
  void SetDBFType(TXBASEDBFType Value) { FType = Value; }
  bool Execute();

 private:
  std::unique_ptr<TStringList> FFieldList;
  bool FAutoOver = false;
  TZivazadDataSet* FTable = nullptr;
  TXBASEDBFType FType = TXBASEDBFType::Clipper;
};

}  // namespace vantrel
