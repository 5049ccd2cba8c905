// TZivazadDataSet: opening and closing, record buffers, fetching,
// bookmarks, field definitions and conversions, editing, deleting and
// recalling, and the checks and callbacks the handler subclass uses.
#include "xbase/dbf_dataset.h"

#include <unistd.h>

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "data/data_source.h"
#include "data/db_messages.h"
#include "rtl/datetime.h"
#include "rtl/exceptions.h"
#include "rtl/paths.h"
#include "xbase/db_handler_guards.h"
#include "xbase/xb_errors.h"
#include "xbase/xb_tools.h"

namespace vantrel {

namespace {

// The catalogue text of an entry, raised as the layer's database error.
[[noreturn]] void XbDatabaseError(XbErr Id, std::initializer_list<std::string_view> Args = {}) {
  DatabaseErrorFmtRaise(XbMessage(Id), Args);
}

// UsableFileName runs first, so a name it refuses does not reach access(). F_OK asks about
// existence alone; whether the file can be read or written shows when the handler opens it.
bool TableFileExists(const std::string& Path) { return UsableFileName(Path) && ::access(Path.c_str(), F_OK) == 0; }

// The leading decimal number of a bookmark text (blanks before it
// allowed); nullopt when there is none or it does not fit.
std::optional<int64_t> BookmarkNumber(const void* Bookmark) {
  // At most ten characters are examined, and a zero byte ends the text sooner. "        42" gives
  // 42, while "42 x" and a blank text give nullopt. Ten digits reach 9999999999 at most, which
  // int64_t holds, so the loop needs no overflow test.
  if (Bookmark == nullptr) return std::nullopt;
  const char* p = static_cast<const char*>(Bookmark);
  size_t i = 0;
  while (i < 10 && p[i] == ' ') ++i;
  if (i >= 10 || p[i] < '0' || p[i] > '9') return std::nullopt;
  int64_t n = 0;
  for (; i < 10 && p[i] >= '0' && p[i] <= '9'; ++i) n = n * 10 + (p[i] - '0');
  for (; i < 10 && p[i] != '\0'; ++i)
    if (p[i] != ' ') return std::nullopt;
  return n;
}

// A rounded number (ties to even) limited to [Lo, Hi].
int64_t RoundInto(Extended V, int64_t Lo, int64_t Hi) {
  const long double r = std::nearbyintl(V);
  // Written as a negated comparison so that NaN, which fails every ordering test, ends at Lo
  // instead of reaching the integer cast.
  if (!(r >= static_cast<long double>(Lo))) return Lo;
  if (r >= static_cast<long double>(Hi)) return Hi;
  return static_cast<int64_t>(r);
}

// A rounded number (ties to even) of Field's integer type; a value that
// does not fit is refused with the field's range error, never cut to a
// limit.
int64_t RoundForField(Extended V, const TField* Field, int64_t Lo, int64_t Hi) {
  // For a 16-bit field 32767.4 rounds to 32767 and passes; 32767.5 ties to the even 32768, which
  // is not below Hi + 1, and raises. NaN fails both comparisons and is refused as well.
  const long double r = std::nearbyintl(V);
  // Hi + 1 is a power of two, exact as a long double.
  if (r >= static_cast<long double>(Lo) && r < static_cast<long double>(Hi) + 1.0L) return static_cast<int64_t>(r);
  char text[64];
  std::snprintf(text, sizeof text, "%.0Lf", r);
  DatabaseErrorFmtRaise(SRangeError, {text, Field->FieldName()});
}

}  // namespace

// ---- The handler subclass -------------------------------------------------------------

DBFObject::DBFObject(const std::string& FName, const std::string& APassword, bool ReadWrite, bool Shared,
                     TZivazadDataSet* TTab)
    : XBO_dBHandler(FName, APassword, ReadWrite, Shared), LINKTAB(TTab) {}

std::unique_ptr<DBFObject> DBFObject::Attach(const std::string& FName, const std::string& APassword, bool ReadWrite,
                                             bool Shared, TZivazadDataSet* TTab) {
  auto h = XbOpenTable<DBFObject>(FName, APassword, ReadWrite, Shared, TTab);
  h->LINKTAB = TTab;
  return h;
}

void DBFObject::XbStatusUpdate(int32_t stat1, int32_t stat2, int32_t stat3) {
  if (LINKTAB != nullptr) LINKTAB->DoOnStatus(stat1, stat2, stat3);
}

// The data set's filter event is asked first; if it rejects the record, the handler's own filter
// expression is not evaluated. With no event assigned accept stays true and the expression alone
// decides.
bool DBFObject::XbTestFilter() {
  bool accept = true;
  if (LINKTAB != nullptr) LINKTAB->DoOnFilter(accept);
  return accept && XBO_dBHandler::XbTestFilter();
}

// ---- Construction -------------------------------------------------------------------------

TZivazadDataSet::TZivazadDataSet(TComponent* AOwner)
    : TDataSet(AOwner),
      FIndexDefs(std::make_unique<TIndexDefs>(this)),
      FIndexFiles(std::make_unique<TStringList>()),
      FMasterLink(std::make_unique<TMasterDataLink>(this)) {
  FMasterLink->OnMasterChange = [this] { MasterChanged(); };
  FMasterLink->OnMasterDisable = [this] { MasterDisabled(); };
  FIndexFiles->SetOwnerOnChange([this](TObject*) { DoOnIndexFilesChange(); });
}

// Close has to run here, while this class's overrides still exist; from the base destructor
// InternalClose would no longer be reached. Its errors are swallowed because an exception leaving
// a destructor ends the program.
TZivazadDataSet::~TZivazadDataSet() {
  try {
    Close();
  } catch (...) {
  }
  // The link and the file list hold callbacks that capture this, so both are detached before the
  // members they would touch are destroyed.
  FMasterLink->SetDataSource(nullptr);
  FIndexFiles->SetOwnerOnChange(nullptr);
}

std::string TZivazadDataSet::GetVersion() const { return "TZivazadDataSet 6"; }

// True when no buffer is on loan. CurRecordSwap asserts this at the end of its scope, except in
// dsFilter, where the pointer may still belong to an outer swap.
bool TZivazadDataSet::HandlerPointerHome() const {
  return FDBFHandle == nullptr || FDBFHandle->CURRECORD == FDBFHandle->CURRECHOLD;
}

// ---- Opening and closing ----------------------------------------------------------------------

void TZivazadDataSet::OpenDBFFile(bool ReadWrite, bool Shared) {
  // The previous handler goes first, so a failure in the checks below leaves the data set without
  // a handler, which IsCursorOpen reports as closed.
  FDBFHandle.reset();
  if (FTableName.empty()) XbDatabaseError(XBERRNOTABLENAME);
  // The completed name is stored back, so FileName() and later messages show the name that was
  // opened. Nothing is inserted between the alias path and this name below; a separator has to be
  // part of one of them.
  FTableName = CHANGEFILEEXTEMPTY(FTableName, ".dbf");
  const std::string path = ConvertDatabaseNameAlias() + FTableName;
  if (!TableFileExists(path)) XbDatabaseError(XBERRCANNOTFINDFILE, {path});
  FDBFHandle = DBFObject::Attach(path, FEncryption, ReadWrite, Shared, this);
}

void TZivazadDataSet::InternalOpen() {
  OpenDBFFile(!FReadOnly, !FExclusive);
  try {
    DBFObject* h = FDBFHandle.get();
    // Settings made while closed were just stored in members; here they reach the new handler. The
    // setters repeat the same calls when a handler is already open, so a new setting needs both
    // places.
    h->XBVAUTOFLUSH = FAutoFlush;
    h->USEDELETEDREC = FUseDeleted;
    h->XbSetDBFCache(FUseDBFCache);
    // The cast passes the bare number, so TxbLokProtocol and XBSETLOKPROTOCOL must keep the same
    // order.
    h->XbSetLockProtocol(static_cast<XBSETLOKPROTOCOL>(FLokProtocol));
    h->XbAssignUserID(FUserID);
    if (!FTempDir.empty()) h->XBVTEMPDIR = FTempDir;
    // The order matters: the definitions come from the open handler, the fields from the
    // definitions, and InitBufferPointers reads CalcFieldsSize(), so the fields are created and
    // bound before it.
    InternalInitFieldDefs();
    CreateFields();
    BindFields(true);
    InitBufferPointers();
    SetBookmarkSize(kXbBookmarkSize);
    if (Filtered()) {
      h->XbSetFilterActive(true);
      h->XbSetFilterExpr(Filter(), FilterOptions().Contains(foCaseInsensitive),
                         !FilterOptions().Contains(foNoPartialCompare), false);
    }
    // No record is read here. This sets the before-first mark, and the first gmNext in GetRecord
    // then fetches TOP_RECORD.
    InternalFirst();
    if (FIndexFiles->Count() > 0) SetIndexList(FIndexFiles.get());
    FDoingEdit = false;
    CheckMasterRange();
  } catch (...) {
    // A half-finished opening is undone by hand: handler freed, fields unbound, default fields
    // destroyed. The original error then goes on to the caller.
    FDBFHandle.reset();
    BindFields(false);
    if (DefaultFields()) DestroyFields();
    throw;
  }
}

void TZivazadDataSet::InternalClose() {
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  FMemoEdits.clear();
  FDBFHandle.reset();
  FDoingEdit = false;
  FBeforeBOF = FAfterEOF = false;
}

void TZivazadDataSet::InternalInitFieldDefs() {
  FieldDefs()->Clear();
  FSchema.clear();
  // Definitions can be requested while the table is closed. A read-only, shared handler is then
  // opened for this call and freed on both ways out; left behind, it would make IsCursorOpen
  // report an open table.
  const bool temporary = FDBFHandle == nullptr;
  if (temporary) OpenDBFFile(false, true);
  try {
    for (int32_t i = 1; i <= FDBFHandle->NUMFIELDS; ++i) AddFieldDesc(i);
  } catch (...) {
    if (temporary) FDBFHandle.reset();
    throw;
  }
  if (temporary) FDBFHandle.reset();
}

void TZivazadDataSet::AddFieldDesc(int32_t FieldNo) {
  DBFObject* h = FDBFHandle.get();
  const std::string name = h->XbFieldName(FieldNo);
  const char type = h->XbFieldType(FieldNo);
  int32_t len = h->XbFieldLength(FieldNo);
  const int32_t dec = h->XbFieldDecimals(FieldNo);
  TFieldType ft = ftUnknown;
  int32_t size = 0;
  switch (type) {
    case 'B': case 'G': ft = ftBlob; break;
    case 'C':
      // A character field takes its length from the stored descriptor instead of XbFieldLength.
      // FieldNo counts from 1 and FIELDS from 0.
      len = static_cast<int32_t>(h->FIELDS[static_cast<size_t>(FieldNo - 1)].StoredLength());
      ft = ftString;
      size = len;
      break;
    case 'D': ft = ftDate; break;
    case 'F': case 'N':
      // Without decimals the column width picks a type that holds any number of so many digits: up
      // to 4 digits (9999) fits 16 bits, 5 to 9 (999999999) fits 32. Ten digits can exceed
      // 2147483647, so the LargeIntegerAs setting decides; under asInteger a value too large
      // raises the range error when GetFieldData reads it.
      if (dec > 0)
        ft = ftFloat;
      else if (len > 9)
        ft = FLargeIntegerAs == TxbIntFields::asInteger ? ftInteger
             : FLargeIntegerAs == TxbIntFields::asFloat ? ftFloat
                                                         : ftLargeint;
      else if (len >= 5)
        ft = ftInteger;
      else
        ft = ftSmallint;
      break;
    case 'I': ft = ftInteger; break;
    case 'L': ft = ftBoolean; break;
    case 'M': ft = ftMemo; break;
    case 'T': ft = ftDateTime; break;
    case 'Y': ft = ftCurrency; break;
    // One unknown type stops the whole listing, and with it the opening in InternalOpen.
    default: XbDatabaseError(XBERRFIELDTYPEUNKNOWN, {name});
  }
  FSchema += name + "," + std::string(1, type) + "," + std::to_string(len) + "," + std::to_string(dec) + "\r\n";
  FieldDefs()->Add(name, ft, size, false);
}

void TZivazadDataSet::InitBufferPointers() {
  FRecordSize = static_cast<size_t>(FDBFHandle->RECLEN);
  // A negative size is raised to 0 before the cast; as size_t it would turn into a huge offset.
  const size_t calc = static_cast<size_t>(std::max<int32_t>(CalcFieldsSize(), 0));
  // The handler may touch one byte past the record image (its own record
  // area has RECLEN + 1 bytes); a buffer always has more behind it.
  FRecInfoOfs = FRecordSize + calc;
  // With RECLEN 100 and 20 bytes of calculated fields, TRecInfo starts at 120, the bookmark at
  // 132, and a buffer takes 143 bytes. These offsets must not change while buffers allocated with
  // them are in use.
  FBookmarkOfs = FRecInfoOfs + sizeof(TRecInfo);
  FRecBufSize = FBookmarkOfs + kXbBookmarkSize;
  if (FRecordSize > static_cast<size_t>(std::numeric_limits<int32_t>::max()) / 4 ||
      calc > static_cast<size_t>(std::numeric_limits<int32_t>::max()) / 4)
    DatabaseErrorFmtRaise(SRecordTooLarge, {std::to_string(FRecordSize + calc + 23)});
}

// ---- Record buffers ---------------------------------------------------------------------------------

TRecordBuffer TZivazadDataSet::AllocRecordBuffer() {
  auto* b = new uint8_t[FRecBufSize];
  // Zeroed so that a new buffer starts with record number 0 and empty calculated fields instead of
  // leftover heap contents.
  std::memset(b, 0, FRecBufSize);
  return b;
}

void TZivazadDataSet::FreeRecordBuffer(TRecordBuffer& Buffer) {
  delete[] Buffer;
  Buffer = nullptr;
}

void TZivazadDataSet::ClearCalcFields(TRecordBuffer Buffer) {
  // The calculated area is the gap between the record image and TRecInfo; with no calculated
  // fields both offsets are equal and nothing is cleared.
  if (Buffer != nullptr && FRecInfoOfs > FRecordSize) std::memset(Buffer + FRecordSize, 0, FRecInfoOfs - FRecordSize);
}

TRecInfo TZivazadDataSet::RecInfoOf(TRecordBuffer Buffer) const {
  TRecInfo info;
  // Copied bytewise because FRecInfoOfs follows the record length and may be odd, where reading
  // through a TRecInfo pointer would be misaligned. PutRecInfo copies for the same reason.
  std::memcpy(&info, Buffer + FRecInfoOfs, sizeof info);
  return info;
}

void TZivazadDataSet::PutRecInfo(TRecordBuffer Buffer, const TRecInfo& Info) const {
  std::memcpy(Buffer + FRecInfoOfs, &Info, sizeof Info);
}

// ---- The buffer swap ----------------------------------------------------------------------------------

uint8_t* TZivazadDataSet::SetCurRecord(uint8_t* CurRec) {
  // Lends CurRec to the handler and returns the pointer held before. A null CurRec leaves the
  // pointer where it is. In dsFilter it also stays, because the handler is then testing the record
  // CURRECORD points at, and field reads in the event must see that one.
  if (FDBFHandle == nullptr) return nullptr;
  uint8_t* prev = FDBFHandle->CURRECORD;
  if (CurRec == nullptr) return nullptr;
  if (State() != dsFilter) FDBFHandle->CURRECORD = CurRec;
  return prev;
}

void TZivazadDataSet::RestoreCurRecord() {
  // The pointer goes to the handler's own area, not to the buffer lent before, so swaps do not
  // nest: the end of an inner one takes the buffer from the outer. The dsFilter test is the
  // exception that lets a filter event read fields during GetRecord without ending its loan.
  if (FDBFHandle != nullptr && State() != dsFilter) FDBFHandle->CURRECORD = FDBFHandle->CURRECHOLD;
}

uint8_t* TZivazadDataSet::GetActiveRecBuf() {
  switch (State()) {
    case dsBrowse: return IsEmpty() ? nullptr : ActiveBuffer();
    case dsEdit: case dsInsert: case dsNewValue: return ActiveBuffer();
    case dsSetKey: return FKeyBuffer.empty() ? nullptr : FKeyBuffer.data();
    case dsCalcFields: case dsInternalCalc: return CalcBuffer();
    case dsFilter: return FDBFHandle ? FDBFHandle->CURRECORD : nullptr;
    // Old values come from the handler's ORIGREC during an edit. An insert does not set FDoingEdit
    // and so falls back to the active buffer.
    case dsOldValue: return FDoingEdit && FDBFHandle ? FDBFHandle->ORIGREC.data() : ActiveBuffer();
    default: return nullptr;
  }
}

// ---- Fetching -------------------------------------------------------------------------------------------

TGetResult TZivazadDataSet::GetRecord(TRecordBuffer Buffer, TGetMode GetMode, bool DoCheck) {
  DBFObject* h = FDBFHandle.get();
  TGetResult result = grOK;
  // FILE_EOF and FILE_TOF are consulted below only after a real fetch; without one they still
  // describe some earlier read.
  bool fetched = false;
  bool failed = false;
  {
    // While this scope lasts, XbGetRec places the record directly in Buffer.
    CurRecordSwap swap(this, Buffer);
    try {
      switch (GetMode) {
        // FBeforeBOF and FAfterEOF mark positions outside the records, which the handler itself
        // cannot express. gmCurrent has nothing to read there and answers grBOF or grEOF.
        case gmCurrent:
          if (FBeforeBOF) {
            result = grBOF;
          } else if (FAfterEOF) {
            result = grEOF;
          } else {
            h->XbGetRec(SAME_RECORD);
            fetched = true;
          }
          break;
        case gmNext:
          // From before the first record, next means the first record. The mark is cleared after
          // the read, so a failing read leaves the position as it was.
          if (FBeforeBOF) {
            h->XbGetRec(TOP_RECORD);
            FBeforeBOF = false;
            fetched = true;
          } else if (FAfterEOF) {
            result = grEOF;
          } else {
            h->XbGetRec(NEXT_RECORD);
            fetched = true;
          }
          break;
        case gmPrior:
          if (FBeforeBOF) {
            result = grBOF;
          } else if (!FAfterEOF) {
            h->XbGetRec(PREV_RECORD);
            fetched = true;
          } else {
            // From behind the last record, prior means the last record itself, not the one before
            // it.
            h->XbGetRec(BTTM_RECORD);
            FAfterEOF = false;
            fetched = true;
          }
          break;
      }
    } catch (const Exception&) {
      // The handler's own message is dropped: the caller gets the out-of-range error if DoCheck is
      // set, otherwise grError.
      failed = true;
    }
  }
  if (failed) {
    if (DoCheck) XbDatabaseError(XBERRRECORDOUTOFRANGE);
    return grError;
  }
  if (fetched) {
    if (h->FILE_EOF)
      result = grEOF;
    else if (h->FILE_TOF)
      result = grBOF;
  }
  if (result == grOK) {
    TRecInfo info{h->RECNUMBER, usUnmodified, bfCurrent};
    // The record number is stored before GetCalcFields because GetRecNo reads it from the
    // calculation buffer in dsCalcFields. The loan has ended by now, so calculation events can
    // read fields, which lends the pointer again.
    PutRecInfo(Buffer, info);
    GetCalcFields(Buffer);
    char text[kXbBookmarkSize + 1];
    // Record 42 becomes eight blanks, "42" and the zero byte, 11 bytes in all. An int32_t record
    // number has at most ten digits, so the text is not cut.
    std::snprintf(text, sizeof text, "%10d", h->RECNUMBER);
    std::memcpy(Buffer + FBookmarkOfs, text, kXbBookmarkSize);
  }
  return result;
}

void TZivazadDataSet::InternalFirst() {
  FBeforeBOF = true;
  FAfterEOF = false;
}

void TZivazadDataSet::InternalLast() {
  // The last record is read into the handler's own area, not into a row buffer. The position is
  // then marked as behind it, so the following gmPrior delivers that last record.
  RestoreCurRecord();
  FDBFHandle->XbGetRec(BTTM_RECORD);
  FAfterEOF = true;
  FBeforeBOF = false;
}

void TZivazadDataSet::FetchPhysical(int32_t RecNum) {
  RestoreCurRecord();
  FDBFHandle->XbGetRec(RecNum);
  // The position is on a real record now; a mark left set would make gmCurrent answer grBOF or
  // grEOF instead of reading it.
  FBeforeBOF = FAfterEOF = false;
}

// ---- Bookmarks ----------------------------------------------------------------------------------------------

void TZivazadDataSet::GetBookmarkData(TRecordBuffer Buffer, void* Data) {
  std::memcpy(Data, Buffer + FBookmarkOfs, kXbBookmarkSize);
}

void TZivazadDataSet::SetBookmarkData(TRecordBuffer Buffer, const void* Data) {
  std::memcpy(Buffer + FBookmarkOfs, Data, kXbBookmarkSize);
}

TBookmarkFlag TZivazadDataSet::GetBookmarkFlag(TRecordBuffer Buffer) {
  return static_cast<TBookmarkFlag>(RecInfoOf(Buffer).BookmarkFlag);
}

void TZivazadDataSet::SetBookmarkFlag(TRecordBuffer Buffer, TBookmarkFlag Value) {
  TRecInfo info = RecInfoOf(Buffer);
  info.BookmarkFlag = Value;
  PutRecInfo(Buffer, info);
}

void TZivazadDataSet::InternalGotoBookmark(const void* ABookmark) {
  const char* text = static_cast<const char*>(ABookmark);
  // The length is bounded by the bookmark size, so a text without a zero byte is not read past its
  // 11 bytes. The full text is kept for the error message; parsing uses the first ten characters.
  std::string shown(text, strnlen(text, kXbBookmarkSize));
  int64_t n = 1;
  std::string digits = shown.substr(0, std::min<size_t>(10, shown.size()));
  while (!digits.empty() && digits.front() == ' ') digits.erase(0, 1);
  while (!digits.empty() && digits.back() == ' ') digits.pop_back();
  bool numeric = !digits.empty() && digits.size() <= 10;
  for (char c : digits) numeric = numeric && c >= '0' && c <= '9';
  if (numeric) n = std::stoll(digits);
  try {
    // A record the table does not hold (after a pack or zap) is an error
    // of the fetch as well.
    if (n < 1 || n > FDBFHandle->NUMRECS) XbRaise(XBERRRECORDOUTOFRANGE);
    // Narrowed after the range check, when n lies between 1 and NUMRECS.
    FetchPhysical(static_cast<int32_t>(n));
  } catch (const Exception&) {
    // A number out of range and a failed read end in the same error, which names the table and the
    // bookmark text.
    RestoreCurRecord();
    DatabaseError(XbMessage(XBERRINVALIDBOOKMARK) + FTableName + shown);
  }
}

void TZivazadDataSet::InternalSetToRecord(TRecordBuffer Buffer) {
  InternalGotoBookmark(Buffer + FBookmarkOfs);
}

bool TZivazadDataSet::BookmarkValid(const void* ABookmark) {
  // A closed table raises here instead of giving false. Beyond that only the number's range is
  // checked, so the bookmark of a deleted or filtered-out record counts as valid.
  CheckActive();
  const std::optional<int64_t> n = BookmarkNumber(ABookmark);
  return n && *n >= 1 && *n <= FDBFHandle->NUMRECS;
}

int32_t TZivazadDataSet::CompareBookmarks(const void* Bookmark1, const void* Bookmark2) {
  // A null bookmark sorts before a non-null one, and two nulls are equal.
  if (Bookmark1 == nullptr && Bookmark2 == nullptr) return 0;
  if (Bookmark1 == nullptr) return -1;
  if (Bookmark2 == nullptr) return 1;
  // The record numbers decoded: a blank-weighting collation would put
  // record 10 before record 9 if the texts were compared.
  const int64_t a = BookmarkNumber(Bookmark1).value_or(0);
  // Text that cannot be decoded counts as 0 and so sorts before record 1.
  const int64_t b = BookmarkNumber(Bookmark2).value_or(0);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// ---- Record number and count ----------------------------------------------------------------------------

int32_t TZivazadDataSet::GetRecNo() {
  if (FDBFHandle == nullptr) DatabaseError(SNotOpen);
  // The number comes from the row buffer, not from the handler's RECNUMBER, since the handler may
  // stand on another record than the active row.
  TRecordBuffer b = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
  return b == nullptr ? 0 : RecInfoOf(b).RecordNumber;
}

void TZivazadDataSet::SetRecNoImpl(int32_t Value) {
  // A pending edit is settled before the move. If FetchPhysical raises, the resync and the
  // after-scroll event do not run.
  CheckBrowseMode();
  DoBeforeScroll();
  FetchPhysical(Value);
  CursorPosChanged();
  Resync(TResyncMode{rmExact, rmCenter});
  DoAfterScroll();
}

int32_t TZivazadDataSet::GetRecordCount() {
  if (FDBFHandle == nullptr) DatabaseError(SNotOpen);
  // With the pointer home, a record read while counting lands in the handler's area and leaves row
  // buffers alone.
  RestoreCurRecord();
  return FDBFHandle->XbRecordCount(FExactCount);
}

bool TZivazadDataSet::GetCurrentRecord(TRecordBuffer Buffer) {
  if (IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
  UpdateCursorPos();
  // UpdateCursorPos has placed the handler on the active row. The caller's buffer must hold
  // FRecordSize bytes; calculated fields and the bookmark are not copied.
  std::memcpy(Buffer, FDBFHandle->CURRECORD, FRecordSize);
  return true;
}

// ---- Field data ------------------------------------------------------------------------------------------------

bool TZivazadDataSet::GetFieldData(TField* Field, void* Buffer) {
  if (FDBFHandle == nullptr) return false;
  if (State() == dsBrowse && IsEmpty()) return false;
  uint8_t* rec = GetActiveRecBuf();
  if (rec == nullptr) return true;
  if (Field->FieldNo() > 0 && Field->FieldKind() == fkData) {
    DBFObject* h = FDBFHandle.get();
    const int32_t n = Field->FieldNo();
    const size_t size = static_cast<size_t>(std::max<int32_t>(Field->DataSize(), 0));
    CurRecordSwap swap(this, rec);
    // Cleared first so that a string shorter than the field is followed by zero bytes.
    if (Buffer != nullptr && size > 0) std::memset(Buffer, 0, size);
    switch (Field->DataType()) {
      case ftString: case ftFixedChar: {
        const std::string s = h->XbStringGetN(n);
        // The format stores no null for text, so an empty string is reported as null.
        if (s.empty()) return false;
        if (Buffer != nullptr) {
          const size_t cut = std::min(s.size(), static_cast<size_t>(std::max<int32_t>(Field->Size(), 0)));
          std::memcpy(Buffer, s.data(), cut);
        }
        return true;
      }
      case ftSmallint: {
        // With a null Buffer the caller only asks whether there is a value; the number is then not
        // converted and no range error can arise. The integer cases below work alike.
        if (Buffer != nullptr) {
          const auto v = static_cast<int16_t>(RoundForField(h->XbNumberGetN(n), Field, INT16_MIN, INT16_MAX));
          std::memcpy(Buffer, &v, sizeof v);
        }
        return true;
      }
      case ftInteger: case ftAutoInc: {
        if (Buffer != nullptr) {
          const auto v = static_cast<int32_t>(RoundForField(h->XbNumberGetN(n), Field, INT32_MIN, INT32_MAX));
          std::memcpy(Buffer, &v, sizeof v);
        }
        return true;
      }
      case ftLargeint: {
        if (Buffer != nullptr) {
          const int64_t v = RoundForField(h->XbNumberGetN(n), Field, INT64_MIN, INT64_MAX);
          std::memcpy(Buffer, &v, sizeof v);
        }
        return true;
      }
      case ftBoolean: {
        // Booleans travel as 16 bits, -1 for true and 0 for false.
        const int16_t v = h->XbLogicGetN(n) ? -1 : 0;
        if (Buffer != nullptr) std::memcpy(Buffer, &v, sizeof v);
        return true;
      }
      case ftFloat: case ftCurrency: {
        const double v = static_cast<double>(h->XbNumberGetN(n));
        if (Buffer != nullptr) std::memcpy(Buffer, &v, sizeof v);
        return true;
      }
      case ftDate: {
        std::string raw = h->XbFieldGetN(n);
        while (!raw.empty() && raw.back() == ' ') raw.pop_back();
        // The stored form is eight digits, year, month, day. Blank, all-zero, non-digit and
        // impossible dates are reported as null: "20240229" is a value, "20230229" is not. The
        // digit test also ensures that std::stoi below cannot throw.
        if (raw.size() != 8 || raw == "00000000") return false;
        for (char c : raw)
          if (c < '0' || c > '9') return false;
        TDateTime dt = 0;
        if (!TryEncodeDate(std::stoi(raw.substr(0, 4)), std::stoi(raw.substr(4, 2)), std::stoi(raw.substr(6, 2)), dt))
          return false;
        // The field layer's date is a whole day number, the TDateTime day shifted by DateDelta;
        // SetFieldData subtracts the same constant.
        const auto day = static_cast<int32_t>(std::trunc(dt)) + DateDelta;
        if (Buffer != nullptr) std::memcpy(Buffer, &day, sizeof day);
        return true;
      }
      case ftDateTime: {
        const double v = static_cast<double>(h->XbNumberGetN(n));
        // Zero stands for an empty date and time, so that exact value cannot be told from null.
        if (v == 0) return false;
        if (Buffer != nullptr) std::memcpy(Buffer, &v, sizeof v);
        return true;
      }
      default:
        // For a memo the record holds a number, and zero means there is no memo. RoundInto limits
        // instead of raising, which is enough because only zero or non-zero matters here.
        if (IsBlobFieldType(Field->DataType())) return RoundInto(h->XbNumberGetN(n), INT32_MIN, INT32_MAX) != 0;
        return true;
    }
  }
  // Fields without a place in the record image are kept in the calculated area behind it, at
  // Field->Offset().
  switch (State()) {
    case dsBrowse: case dsEdit: case dsInsert: case dsCalcFields:
      return GetFlaggedData(rec + FRecordSize + Field->Offset(), Buffer, Field->DataSize());
    default:
      return true;
  }
}

void TZivazadDataSet::SetFieldData(TField* Field, const void* Buffer) {
  switch (State()) {
    case dsEdit: case dsInsert: case dsSetKey: case dsCalcFields: case dsFilter: case dsNewValue:
    case dsInternalCalc: case dsRefreshFields:
      break;
    default:
      XbDatabaseError(XBERRNOTEDITING);
  }
  const bool data = Field->FieldKind() == fkData || Field->FieldKind() == fkInternalCalc;
  // In dsSetKey values go into the key buffer, so a field outside the index is refused.
  if (State() == dsSetKey && (Field->FieldNo() < 0 || (FDBFHandle && FDBFHandle->NUMFIELDS > 0 && !GetIsIndexField(Field))))
    DatabaseError("Field is not indexed and cannot be modified");
  uint8_t* rec = GetActiveRecBuf();
  if (data && Field->FieldNo() > 0) {
    // A calculation event may fill calculated fields but not change stored ones.
    if (State() == dsCalcFields) XbDatabaseError(XBERRNOTEDITING);
    if (Field->ReadOnly() && State() != dsSetKey && State() != dsFilter)
      DatabaseErrorFmtRaise(SReadOnlyField, {Field->DisplayName()});
    if (Field->FieldKind() == fkInternalCalc || rec == nullptr) return;
    DBFObject* h = FDBFHandle.get();
    const int32_t n = Field->FieldNo();
    CurRecordSwap swap(this, rec);
    // Copies a typed value out of the untyped Buffer without relying on its alignment. A null
    // Buffer yields zero, so clearing a numeric field stores 0.
    auto get = [&](auto zero) {
      decltype(zero) v = zero;
      if (Buffer != nullptr) std::memcpy(&v, Buffer, sizeof v);
      return v;
    };
    switch (Field->DataType()) {
      case ftString: case ftFixedChar: {
        const char* s = static_cast<const char*>(Buffer);
        // The length is bounded by the field size, so a full-width text needs no zero byte. Null
        // stores an empty string, which GetFieldData reads back as null.
        h->XbStringPutN(n, s != nullptr ? std::string(s, strnlen(s, static_cast<size_t>(Field->Size()))) : "");
        break;
      }
      case ftSmallint: h->XbNumberPutN(n, get(int16_t{0})); break;
      case ftInteger: case ftAutoInc: h->XbNumberPutN(n, get(int32_t{0})); break;
      case ftLargeint: h->XbNumberPutN(n, static_cast<Extended>(get(int64_t{0}))); break;
      case ftBoolean: h->XbLogicPutN(n, Buffer != nullptr && static_cast<const uint8_t*>(Buffer)[0] != 0); break;
      case ftFloat: case ftCurrency: case ftDateTime: h->XbNumberPutN(n, get(0.0)); break;
      case ftDate: {
        // Eight blanks are the null date; they stay when Buffer is null or the day number is
        // outside the range tested below.
        std::string text(8, ' ');
        const int32_t day = get(int32_t{0});
        if (Buffer != nullptr && day >= 1 && day <= 3652059) {
          int y = 0, m = 0, d = 0;
          DecodeDate(static_cast<TDateTime>(day - DateDelta), y, m, d);
          char b[16];
          std::snprintf(b, sizeof b, "%04d%02d%02d", y, m, d);
          text = b;
        }
        h->XbFieldPutN(n, text);
        break;
      }
      default:
        break;
    }
    // Data fields end here; going on would apply the calculated-area offset to a field that lives
    // in the record image.
    return;
  }
  if (rec != nullptr) SetFlaggedData(rec + FRecordSize + Field->Offset(), Buffer, Field->DataSize());
}

// ---- Editing --------------------------------------------------------------------------------------------------------

void TZivazadDataSet::InternalInitRecord(TRecordBuffer Buffer) {
  CurRecordSwap swap(this, Buffer);
  FDBFHandle->XbBlank();
  if (State() != dsEdit) {
    // The blank image also becomes the original record, and memo notes of an earlier edit are
    // dropped, so an insert does not inherit them. The smaller size bounds the copy on both sides.
    std::memcpy(FDBFHandle->ORIGREC.data(), Buffer, std::min(FRecordSize, FDBFHandle->ORIGREC.size()));
    FMemoEdits.clear();
  }
}

void TZivazadDataSet::InternalEdit() {
  FMemoEdits.clear();
  TRecordBuffer b = ActiveBuffer();
  CurRecordSwap swap(this, b);
  const int32_t rec = RecInfoOf(b).RecordNumber;
  // The first read puts the handler on the record, because XbRLock takes no record number.
  FDBFHandle->XbGetRec(rec);
  if (!FDBFHandle->XbRLock()) XbDatabaseError(XBERRRECORDLOCKALREADY);
  // Read again under the lock: a lock that had to wait for another
  // program's edit starts from what that program stored.
  try {
    dbh::CacheState uncached(FDBFHandle.get(), false);
    FDBFHandle->XbGetRec(rec);
  } catch (...) {
    // Without this the record would stay locked although no edit was opened.
    FDBFHandle->XbUnlock();
    throw;
  }
  FDoingEdit = true;
}

void TZivazadDataSet::InternalPost() {
  {
    CurRecordSwap swap(this, ActiveBuffer());
    if (State() == dsEdit) {
      // An edit overwrites the record in place and gives back the lock taken by InternalEdit; an
      // insert goes to the end of the table.
      FDBFHandle->XbPutRec(FDBFHandle->RECNUMBER);
      FDBFHandle->XbUnlock();
    } else {
      FDBFHandle->XbAppend();
    }
  }
  // Memo edits are settled after the record is written. If the write raises, this is not reached
  // and FMemoEdits still knows the memo blocks of before.
  EndMemoEdits(true);
  FDoingEdit = false;
  FAfterEOF = FBeforeBOF = false;
}

void TZivazadDataSet::InternalAddRecord(TRecordBuffer Buffer, bool) {
  CurRecordSwap swap(this, Buffer);
  // The unnamed flag is ignored: the record is appended whether the caller asked to insert or to
  // append.
  FDBFHandle->XbAppend();
  FDBFHandle->XbUnlock();
  EndMemoEdits(true);
  FDoingEdit = false;
}

void TZivazadDataSet::InternalCancel() {
  FDBFHandle->XbUnlock();
  // With false the written memos are given up; the stored record, which was not rewritten, still
  // names the earlier blocks.
  EndMemoEdits(false);
  FDoingEdit = false;
}

void TZivazadDataSet::DoAfterInsert() {
  FDBFHandle->FILE_EOF = true;
  FDBFHandle->FILE_TOF = false;
  TDataSet::DoAfterInsert();
}

void TZivazadDataSet::Post() {
  TDataSet::Post();
  // Post also ends the entry of a search key, which stores no record, by returning to browsing.
  if (State() == dsSetKey) SetState(dsBrowse);
}

void TZivazadDataSet::InternalRefresh() {
  TRecordBuffer b = ActiveBuffer();
  if (b != nullptr) {
    CurRecordSwap swap(this, b);
    // Rereads the row into the active buffer by the number kept in its TRecInfo, wherever the
    // handler stood before.
    FDBFHandle->XbGetRec(RecInfoOf(b).RecordNumber);
  }
  FDBFHandle->XbRefreshFilter();
}

namespace {

// Deleted records visible to the handler while a record is marked or
// unmarked; the data set's setting back afterwards.
class DeletedVisible {
 public:
  // Back is the value to leave behind, given by the caller; the flag's present value is not looked
  // at.
  DeletedVisible(XBO_dBHandler* H, bool Back) : h_(H), back_(Back) { h_->USEDELETEDREC = true; }
  ~DeletedVisible() { h_->USEDELETEDREC = back_; }
  DeletedVisible(const DeletedVisible&) = delete;
  DeletedVisible& operator=(const DeletedVisible&) = delete;

 private:
  XBO_dBHandler* h_;
  bool back_;
};

}  // namespace

void TZivazadDataSet::MarkActiveRecord(bool Deleted) {
  // An edit still open is given up, as Cancel gives it up: the mark goes on
  // the record as stored, not on the active buffer's unposted changes, and
  // the record lock the edit took is released.
  const bool dropEdit = State() == dsEdit;
  {
    // When an edit is dropped, null keeps the pointer on the handler's own area, so the reread
    // below does not go into the active buffer.
    CurRecordSwap swap(this, dropEdit ? nullptr : ActiveBuffer());
    DeletedVisible visible(FDBFHandle.get(), FUseDeleted);
    try {
      if (dropEdit) FDBFHandle->XbGetRec(RecInfoOf(ActiveBuffer()).RecordNumber);
      if (Deleted)
        FDBFHandle->XbDeleteRec();
      else
        FDBFHandle->XbUndelete();
    } catch (const Exception&) {
      XbDatabaseError(Deleted ? XBERRDELETERECORD : XBERRUNDELETERECORD);
    }
  }
  // Reached only when marking succeeded; after an error the edit and its lock stay open.
  if (dropEdit) InternalCancel();
  HandlerAtEndFixup();
}

void TZivazadDataSet::InternalDelete() { MarkActiveRecord(true); }

void TZivazadDataSet::InternalRecall() { MarkActiveRecord(false); }

// A record just marked may no longer be visible. Reading it again shows this as FILE_EOF; the
// handler then steps back one record, and the flag is set again because that read may have changed
// it.
void TZivazadDataSet::HandlerAtEndFixup() {
  RestoreCurRecord();
  FDBFHandle->XbGetRec(SAME_RECORD);
  if (FDBFHandle->FILE_EOF) {
    FDBFHandle->XbGetRec(PREV_RECORD);
    FDBFHandle->FILE_EOF = true;
  }
}

void TZivazadDataSet::Recall() {
  CheckActive();
  // A new row or a search key has no stored record to recall, so the call just cancels it.
  if (State() == dsInsert || State() == dsSetKey) {
    Cancel();
    return;
  }
  if (IsEmpty()) DatabaseError(SDatasetEmpty);
  DoBeforeScroll();
  UpdateCursorPos();
  InternalRecall();
  CursorPosChanged();
  // InternalRecall has already released an open edit's lock, so the state can go straight to
  // browsing. The empty resync mode below does not insist on the same record.
  SetState(dsBrowse);
  Resync(TResyncMode{});
  DoAfterScroll();
}

bool TZivazadDataSet::IsDeleted() {
  TRecordBuffer b = ActiveBuffer();
  // The first byte of a record image is the deletion mark, an asterisk for deleted.
  return b != nullptr && b[0] == '*';
}

// ---- Checks and callbacks ----------------------------------------------------------------------------------------------

void TZivazadDataSet::CheckActive() {
  // While index descriptions are being updated the check passes without looking at the state or
  // the running activity.
  if (FUpdatingIndexDesc) return;
  TDataSet::CheckActive();
  if (FActivity == TxbDBFActivity::aIndexing) XbDatabaseError(XBERRBUSYINDEXING);
  if (FActivity == TxbDBFActivity::aCopying) XbDatabaseError(XBERRBUSYCOPYING);
}

bool TZivazadDataSet::ConfirmEdit() {
  if (State() == dsEdit || State() == dsInsert || State() == dsSetKey) return true;
  // The method returns true or raises; it does not return false.
  XbDatabaseError(XBERRNOTEDITING);
}

void TZivazadDataSet::CheckActiveSet() {
  CheckActive();
  if (!FUpdatingIndexDesc) {
    uint8_t* b = GetActiveRecBuf();
    // Lends the buffer without a scope object, so the caller has to bring the pointer home with
    // RestoreCurRecord. An empty table in browse state has no field buffer, and the active buffer
    // is lent instead.
    SetCurRecord(b != nullptr ? b : ActiveBuffer());
  }
}

void TZivazadDataSet::DoOnFilter(bool& TF) {
  // On these early exits TF is left alone, so the caller's true stands and the record is accepted.
  if (FRenaming || FDBFHandle == nullptr || !Filtered() || !OnFilterRecord) return;
  // dsFilter makes GetActiveRecBuf return the handler's candidate record and turns CurRecordSwap
  // into a no-op. The old state returns even when the event raises; otherwise field access would
  // stay on the candidate.
  const TDataSetState old = SetTempState(dsFilter);
  try {
    OnFilterRecord(this, TF);
  } catch (...) {
    RestoreState(old);
    throw;
  }
  RestoreState(old);
}

void TZivazadDataSet::DoOnStatus(int32_t stat1, int32_t stat2, int32_t stat3) {
  if (FRenaming) return;
  // Calling an empty std::function throws, hence the test.
  if (OnStatus) OnStatus(stat1, stat2, stat3);
}

int32_t TZivazadDataSet::Translate(const char* Src, char* Dest, bool ToOem) {
  // The OEM conversions of this platform are plain copies.
  return TDataSet::Translate(Src, Dest, ToOem);
}

bool TZivazadDataSet::TransliterateField(TField* Field) const {
  (void)Field;
  return FTranslateASCII;
}

// ---- Property setters ------------------------------------------------------------------------------------------------------

void TZivazadDataSet::SetReadOnly(bool Value) {
  // While open, read-only can be switched on freely, but switching it off takes effect only if the
  // handler opened the file for writing.
  if (FDBFHandle == nullptr)
    FReadOnly = Value;
  else
    FReadOnly = Value ? true : !FDBFHandle->FILEREADWRITE();
}

void TZivazadDataSet::SetTableName(const std::string& Value) {
  CheckInactive();
  // The listed index files belong to the previous table, so a new name drops them; assigning the
  // same name keeps them.
  if (Value != FTableName) FIndexFiles->Clear();
  FTableName = Value;
}

void TZivazadDataSet::SetUseDeleted(bool Value) {
  // Takes effect at once on an open handler and is kept for the next opening. Rows already in
  // buffers are not fetched again here.
  FUseDeleted = Value;
  if (FDBFHandle) FDBFHandle->USEDELETEDREC = Value;
}

void TZivazadDataSet::SetAutoFlush(bool Value) {
  FAutoFlush = Value;
  if (FDBFHandle) FDBFHandle->XBVAUTOFLUSH = Value;
}

void TZivazadDataSet::SetEncrypted(const std::string& Value) {
  // The value is handed to the handler when the table opens, so it can change only while closed.
  CheckInactive();
  FEncryption = Value;
}

void TZivazadDataSet::AssignUserID(int32_t ID) {
  FUserID = ID;
  if (FDBFHandle) FDBFHandle->XbAssignUserID(ID);
}

void TZivazadDataSet::SetLockProtocol(TxbLokProtocol Value) {
  FLokProtocol = Value;
  if (FDBFHandle) FDBFHandle->XbSetLockProtocol(static_cast<XBSETLOKPROTOCOL>(Value));
}

void TZivazadDataSet::SetDBFCache(bool TF) {
  FUseDBFCache = TF;
  if (FDBFHandle) FDBFHandle->XbSetDBFCache(TF);
}

}  // namespace vantrel
