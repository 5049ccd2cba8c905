/*
 * Implements the connect and disconnect sequence with its events, and the links between a
 * database, its data sets and its transactions. A database and a transaction point at each other,
 * so both destructors and SetDatabase keep the two sides in step. Disconnecting a database closes
 * its data sets and then ends its transactions. Event handlers and closing may free objects or
 * change the lists, so the code works on copies and checks that objects are still live.
 */
#include "data/connection.h"

#include <algorithm>

#include "data/dataset.h"
#include "data/db_messages.h"
#include "rtl/exceptions.h"

namespace vantrel {

namespace {
[[noreturn]] void ListIndexError(int64_t Index) {
  throw EListError("List index " + std::to_string(Index) + " out of range");
}
}  // namespace

// ---- TCustomConnection -------------------------------------------------------------

TCustomConnection::TCustomConnection(TComponent* AOwner) : TComponent(AOwner) {}
TCustomConnection::~TCustomConnection() = default;

// The base class keeps no data sets, so any index is out of range. No return is needed because
// ListIndexError never returns.
TDataSet* TCustomConnection::GetDataSet(int64_t Index) const { ListIndexError(Index); }

// Setting the current state again does nothing and runs no events. If a handler, DoConnect or
// DoDisconnect throws, FConnected is not changed by this call.
void TCustomConnection::SetConnected(bool Value) {
  if (Value == GetConnected()) return;
  if (Value) {
    // A Before event may have made the change itself (by Open in it).
    if (!Notify(BeforeConnect, ScriptBeforeConnect) || GetConnected()) return;
    DoConnect();
    FConnected = true;
    Notify(AfterConnect, ScriptAfterConnect);
  } else {
    // Notify comes first in the test: when it returns false the object is gone, and GetConnected
    // must not be called on it.
    if (!Notify(BeforeDisconnect, ScriptBeforeDisconnect) || !GetConnected()) return;
    DoDisconnect();
    FConnected = false;
    Notify(AfterDisconnect, ScriptAfterDisconnect);
  }
}

// Runs the native handler, then the script one, and returns false as soon as a handler has freed
// this connection. After false the caller may touch no member.
bool TCustomConnection::Notify(const TNotifyEventFn& Native, const TMethodRef& Script) {
  if (Native) {
    const TNotifyEventFn handler = Native;  // the handler may replace it
    handler(this);
    if (!TObject::IsLive(this)) return false;
  }
  if (Script.Code != nullptr && ScriptEventRunner != nullptr) {
    const TMethodRef event = Script;
    ScriptEventRunner(event, this);
    if (!TObject::IsLive(this)) return false;
  }
  return true;
}

// ---- TDatabase --------------------------------------------------------------------------

TDatabase::TDatabase(TComponent* AOwner) : TCustomConnection(AOwner), FParams(std::make_unique<TStringList>()) {}

TDatabase::~TDatabase() {
  // Clearing the back pointer keeps a transaction that outlives the database from calling into it
  // later.
  for (TDBTransaction* t : std::vector<TDBTransaction*>(FTransactions)) t->FDatabase = nullptr;
  FTransactions.clear();
  FDataSets.clear();
}

void TDatabase::SetDatabaseName(const std::string& Value) {
  if (Value == FDatabaseName) return;
  // Assigning the same name has already returned, so it is accepted even while connected.
  if (FConnected) DatabaseError(SActiveDataset);
  FDatabaseName = Value;
}

TDataSet* TDatabase::GetDataSet(int64_t Index) const {
  if (Index < 0 || Index >= static_cast<int64_t>(FDataSets.size())) ListIndexError(Index);
  return FDataSets[static_cast<std::size_t>(Index)];
}

TDBTransaction* TDatabase::GetTransaction(int64_t Index) const {
  if (Index < 0 || Index >= static_cast<int64_t>(FTransactions.size())) ListIndexError(Index);
  return FTransactions[static_cast<std::size_t>(Index)];
}

void TDatabase::CloseDataSets() {
  // Iterates over a copy, since closing a data set may change FDataSets; the live check skips one
  // freed by an earlier Close.
  for (TDataSet* ds : std::vector<TDataSet*>(FDataSets))
    if (TObject::IsLive(ds)) ds->Close();
}

void TDatabase::CloseTransactions() {
  for (TDBTransaction* t : std::vector<TDBTransaction*>(FTransactions))
    if (TObject::IsLive(t)) t->EndTransaction();
}

void TDatabase::StartTransaction() { throw EAbstractError(); }
void TDatabase::EndTransaction() { throw EAbstractError(); }

// Data sets are closed first, while their transactions are still open.
void TDatabase::DoDisconnect() {
  CloseDataSets();
  CloseTransactions();
}

void TDatabase::AttachDataSet(TDataSet* DataSet) {
  // Null and repeated attaches are ignored, so each data set is listed once and one detach removes
  // it.
  if (DataSet != nullptr && std::find(FDataSets.begin(), FDataSets.end(), DataSet) == FDataSets.end())
    FDataSets.push_back(DataSet);
}

void TDatabase::DetachDataSet(TDataSet* DataSet) {
  FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), DataSet), FDataSets.end());
}

void TDatabase::AttachTransaction(TDBTransaction* Transaction) {
  if (Transaction != nullptr &&
      std::find(FTransactions.begin(), FTransactions.end(), Transaction) == FTransactions.end())
    FTransactions.push_back(Transaction);
}

void TDatabase::DetachTransaction(TDBTransaction* Transaction) {
  FTransactions.erase(std::remove(FTransactions.begin(), FTransactions.end(), Transaction), FTransactions.end());
}

// ---- TDBTransaction -------------------------------------------------------------------------

TDBTransaction::TDBTransaction(TComponent* AOwner) : TComponent(AOwner) {}

TDBTransaction::~TDBTransaction() {
  // FDatabase is already null here if the database was destroyed first.
  if (FDatabase != nullptr && TObject::IsLive(FDatabase)) FDatabase->DetachTransaction(this);
  FDatabase = nullptr;
}

// Leaves the old database's list before joining the new one, so a transaction is never listed by
// two. Null just detaches it.
void TDBTransaction::SetDatabase(TDatabase* Value) {
  if (Value == FDatabase) return;
  if (FDatabase != nullptr) FDatabase->DetachTransaction(this);
  FDatabase = Value;
  if (Value != nullptr) Value->AttachTransaction(this);
}

void TDBTransaction::SetActive(bool Value) {
  if (Value == GetActive()) return;
  if (Value)
    StartTransaction();
  else
    EndTransaction();
}

// A descendant must override both, or SetActive raises EAbstractError on a change of state.
void TDBTransaction::StartTransaction() { throw EAbstractError(); }
void TDBTransaction::EndTransaction() { throw EAbstractError(); }

// ---- Parameters ---------------------------------------------------------------------------------

void TParam::Assign(TPersistent* Source) {
  // A null source or one of another class fails the cast and goes to the inherited Assign.
  if (auto* src = dynamic_cast<TParam*>(Source)) {
    FName = src->FName;
    FDataType = src->FDataType;
    FParamType = src->FParamType;
    VarCopy(FValue.get(), src->FValue.get());
    return;
  }
  TCollectionItem::Assign(Source);
}

// The factory makes every item a TParam, which the static_cast in AddParam relies on.
TParams::TParams(TPersistent* AOwner) : TCollection([](TCollection* C) { return new TParam(C); }, AOwner) {}

TParam* TParams::AddParam(const std::string& AName) {
  auto* p = static_cast<TParam*>(Add());
  p->SetName(AName);
  return p;
}

// Returns the first match, so of two parameters with one name only the earlier is found.
TParam* TParams::FindParam(std::string_view AName) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (SameTextAscii(Items(i)->Name(), AName)) return Items(i);
  return nullptr;
}

// For callers that require the parameter: a missing name is reported as an error, where FindParam
// gives null.
TParam* TParams::ParamByName(std::string_view AName) const {
  TParam* p = FindParam(AName);
  if (p == nullptr) DatabaseErrorFmtRaise(SParamNotFound, {AName});
  return p;
}

}  // namespace vantrel
