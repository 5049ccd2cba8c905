// THCBlobStream: the contents of one memo field of a table data set's
// record, read when the stream is made and written back to the memo file
// (with the block number into the record buffer) when a modified stream
// is freed while the data set edits or inserts (and is still there).  The record reaches the
// table when it is posted.  Also the data set's direct memo operations.
#include "xbase/hc_blob_stream.h"

#include <cmath>
#include <cstring>

#include "data/db_messages.h"
#include "data/fields.h"
#include "rtl/exceptions.h"
#include "xbase/xb_errors.h"

namespace vantrel {

THCBlobStream::THCBlobStream(TField* Field, TBlobStreamMode Mode)
    : TBlobContentStream(true), FField(Field), FDataSet(dynamic_cast<TZivazadDataSet*>(Field->DataSet())) {
  FFieldNo = Field->FieldNo();
  if (FDataSet == nullptr) return;
  FDataSetBirth = TObject::BirthOf(FDataSet);
  FBuffer = FDataSet->GetActiveRecBuf();
  if (FBuffer == nullptr) return;
  if (Mode == bmWrite || Mode == bmReadWrite) {
    if (Field->ReadOnly()) DatabaseErrorFmtRaise(SReadOnlyField, {Field->DisplayName()});
    const TDataSetState st = FDataSet->State();
    if (st != dsEdit && st != dsInsert) DatabaseErrorFmtRaise(XbMessage(XBERRNOTEDITING), {});
  }
  if (Mode == bmWrite)
    Truncate();
  else
    ReadBlobData();
}

void THCBlobStream::ReadBlobData() {
  DBFObject* h = FDataSet->DBFHandle();
  if (h == nullptr) return;
  TZivazadDataSet::CurRecordSwap swap(FDataSet, FBuffer);
  const int32_t size = h->XbMemoSizeN(FFieldNo);
  if (size <= 0) return;
  std::string data(static_cast<size_t>(size), '\0');
  int32_t count = size;
  h->XbMemoLoadN(FFieldNo, data.data(), count);
  data.resize(static_cast<size_t>(std::max<int32_t>(0, std::min(count, size))));
  if (FDataSet->TransliterateField(FField)) FDataSet->Translate(data.c_str(), data.data(), false);
  SetContents(std::move(data));
}

THCBlobStream::~THCBlobStream() {
  try {
    WriteBack();
  } catch (...) {
    // A destructor cannot pass the error on; the contents go with the stream.
  }
}

void THCBlobStream::WriteBack() {
  // A data set freed before the stream takes no contents any more.
  if (!Modified() || !TObject::LivesAs(FDataSet, FDataSetBirth)) return;
  const TDataSetState st = FDataSet->State();
  if (st != dsEdit && st != dsInsert) return;
  DBFObject* h = FDataSet->DBFHandle();
  if (h == nullptr) return;
  std::string data = FData;
  if (!data.empty() && FDataSet->TransliterateField(FField)) FDataSet->Translate(data.c_str(), data.data(), true);
  {
    TZivazadDataSet::CurRecordSwap swap(FDataSet, FDataSet->ActiveBuffer());
    int32_t count = static_cast<int32_t>(data.size());
    FDataSet->SaveMemo(FFieldNo, data.data(), count);
  }
  FDataSet->SetModified(true);
  if (auto* bf = dynamic_cast<TBlobField*>(FField)) bf->SetModified(true);
}

// ---- The data set's memo operations --------------------------------------------------------------

TStream* TZivazadDataSet::CreateBlobStream(TField* Field, TBlobStreamMode Mode) {
  if (Field == nullptr || !IsBlobFieldType(Field->DataType())) throw EInvalidCast("Invalid type cast");
  return new THCBlobStream(Field, Mode);
}

namespace {

uint8_t* MemoBuffer(TZivazadDataSet* DS) {
  uint8_t* b = DS->GetActiveRecBuf();
  return b != nullptr ? b : DS->ActiveBuffer();
}

}  // namespace

uint32_t TZivazadDataSet::GetBlobSize(TField* F) {
  CheckActive();
  CurRecordSwap swap(this, MemoBuffer(this));
  const int32_t n = FDBFHandle->XbMemoSizeN(F->FieldNo());
  return n > 0 ? static_cast<uint32_t>(n) : 0;
}

int32_t TZivazadDataSet::GetBlob(TField* F, void* Buf, size_t BufLen) {
  CheckActive();
  CurRecordSwap swap(this, MemoBuffer(this));
  const int32_t size = FDBFHandle->XbMemoSizeN(F->FieldNo());
  if (size <= 0 || Buf == nullptr || BufLen == 0) return 0;
  // The memo is loaded whole, then at most BufLen bytes of it are copied.
  std::string data(static_cast<size_t>(size), '\0');
  int32_t count = size;
  if (!FDBFHandle->XbMemoLoadN(F->FieldNo(), data.data(), count)) return 0;
  const size_t n = std::min({static_cast<size_t>(std::max<int32_t>(count, 0)), data.size(), BufLen});
  std::memcpy(Buf, data.data(), n);
  return static_cast<int32_t>(n);
}

void TZivazadDataSet::SetBlob(TField* F, const void* Buf, int32_t Cb) {
  CheckActive();
  ConfirmEdit();
  CurRecordSwap swap(this, MemoBuffer(this));
  int32_t count = Buf != nullptr && Cb > 0 ? Cb : 0;
  SaveMemo(F->FieldNo(), Buf, count);
}

namespace {

// The memo block a memo field of the handler's current record names; 0 for
// none, and for a value that names no block that could be freed.
int32_t NamedMemoBlock(DBFObject* H, int32_t FieldNo) {
  const Extended v = H->XbNumberGetN(FieldNo);
  if (!(v > 0 && v <= 2147483647.0) || std::trunc(v) != v) return 0;
  return static_cast<int32_t>(v);
}

}  // namespace

// The first memo written for a field during an edit goes to new blocks, so
// the memo the stored record names stays as it is until the record is
// posted: a Cancel (or a Delete that gives the edit up) leaves the record
// with the memo it had. Post frees the replaced memo's blocks, Cancel the
// written ones.
//
// Only where the blocks come back: a dBase III memo file never reuses a
// block, so there a memo that fits its blocks is rewritten in place (else
// every posted edit would leave its old blocks behind and the file would
// grow until a pack), and a Cancel keeps what was written.
void TZivazadDataSet::SaveMemo(int32_t FieldNo, const void* Buf, int32_t& Count) {
  DBFObject* h = FDBFHandle.get();
  XBobjMemo* memo = h->XbMemoFieldCheck(FieldNo);
  if (memo == nullptr) return;
  if (memo->TYPEMEMO != DB4WITHMEMO) {
    h->XbMemoSaveN(FieldNo, Buf, Count);
    return;
  }
  auto it = FMemoEdits.find(FieldNo);
  if (it != FMemoEdits.end()) {
    h->XbMemoSaveN(FieldNo, Buf, Count);
    it->second.Written = NamedMemoBlock(h, FieldNo);
    return;
  }
  const int32_t stored = NamedMemoBlock(h, FieldNo);
  if (stored > 0) h->XbNumberPutN(FieldNo, 0);
  try {
    h->XbMemoSaveN(FieldNo, Buf, Count);
  } catch (...) {
    if (stored > 0) h->XbNumberPutN(FieldNo, stored);
    throw;
  }
  FMemoEdits[FieldNo] = MemoEdit{stored, NamedMemoBlock(h, FieldNo)};
}

void TZivazadDataSet::EndMemoEdits(bool Posted) {
  std::map<int32_t, MemoEdit> edits;
  edits.swap(FMemoEdits);
  if (!FDBFHandle) return;
  for (const auto& [fieldNo, e] : edits) {
    const int32_t drop = Posted ? e.Stored : e.Written;
    if (drop <= 0 || e.Stored == e.Written) continue;
    XBobjMemo* memo = FDBFHandle->XbMemoFieldCheck(fieldNo);
    if (memo == nullptr) continue;
    // Freeing is housekeeping after the record's own write: a memo file
    // that refuses it keeps the blocks, and the post or cancel stands.
    try {
      if (memo->FILESHARED()) memo->moMemoLock();
      memo->moMemoBlockRelease(drop);
    } catch (const Exception&) {
    }
    memo->XbForceUnlock();
  }
}

}  // namespace vantrel
