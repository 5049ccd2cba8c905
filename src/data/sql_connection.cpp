/*
 * Runs SQL text through a driver and loads the whole result into an in-memory data set. A query's
 * Prepare connects and starts the transaction, the driver executes the text, and FResult holds the
 * rows only while the base class open builds the fields and InternalLoadRecords fills them. A
 * value its field cannot hold travels back as TColumnMismatch, and the load is repeated with that
 * column as a memo. Connection, transaction and query point at each other with raw pointers, so
 * each setter and destructor has to clear the other side's link.
 */
#include "data/sql_connection.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "data/db_messages.h"
#include "data/fields.h"
#include "rtl/charset.h"
#include "rtl/convert.h"
#include "rtl/exceptions.h"

namespace vantrel {

namespace {

template <typename T>
void Remove(std::vector<T*>& List, T* Item) {
  List.erase(std::remove(List.begin(), List.end(), Item), List.end());
}

// These predicates pick the conversion in AssignDriverValue; a number for a type in none of them,
// and not Boolean, is stored as text.
bool IsIntegerType(TFieldType t) {
  return t == ftSmallint || t == ftInteger || t == ftWord || t == ftLargeint || t == ftAutoInc;
}
bool IsFloatType(TFieldType t) { return t == ftFloat || t == ftCurrency || t == ftBCD || t == ftFMTBcd; }
bool IsDateType(TFieldType t) { return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp; }

// Strings longer than this become memos rather than huge record buffers.
constexpr int32_t kLargestStringField = 8192;

// A value the type of its column cannot hold whole, in the column of this
// index (see TSQLQuery::InternalOpen).
struct TColumnMismatch {
  std::size_t Column;
};

// Text into a string field: a field of Size bytes keeps it whole or not at
// all.  A string field's value ends at its first NUL byte, so text holding
// one (SQLite keeps any bytes in a CHAR or VARCHAR column) never goes there
// either; a wide string field holds Size UTF-16 units.
template <typename OnInvalid>
void SetFieldText(TField* Field, const std::string& Text, OnInvalid&& Invalid) {
  const TFieldType t = Field->DataType();
  const auto size = static_cast<std::size_t>(Field->Size());
  if (t == ftString || t == ftFixedChar || t == ftWideString) {
    if (Text.find('\0') != std::string::npos) Invalid();
    // The unit depends on the type: "é" is two UTF-8 bytes but one UTF-16 unit, so it fits a wide
    // string field of Size 1 and not a plain one. Invalid must throw, or the text would still be
    // stored below.
    if (t == ftWideString ? Utf8ToUtf16String(Text).size() > size : Text.size() > size) Invalid();
  }
  Field->SetAsString(Text);
}

}  // namespace

// ---------------------------------------------------------------- values

void AssignDriverValue(TField* Field, const TDriverValue& Value) {
  const TFieldType t = Field->DataType();
  auto invalid = [Field]() -> void {
    DatabaseErrorFmtRaise("Invalid value in column %s", {Field->FieldName()});
  };
  try {
    switch (Value.kind) {
      case TDriverValue::Null:
        Field->Clear();
        return;
      case TDriverValue::Integer:
        // A Boolean column holds 0 and 1; any other number is no truth.
        if (t == ftBoolean) {
          if (Value.i != 0 && Value.i != 1) invalid();
          Field->SetAsBoolean(Value.i != 0);
        }
        else if (IsIntegerType(t)) Field->SetAsLargeint(Value.i);
        else if (IsFloatType(t)) {
          // An integer past 2^53 that no Double holds exactly is no number
          // of a float column.
          const double d = static_cast<double>(Value.i);
          // The bound comes first because converting 2^63 to int64_t is undefined, and the largest
          // int64_t rounds up to just that. The round trip catches the rest: 9007199254740993
          // becomes 9007199254740992 and is refused.
          if (!(d < 0x1p63 && static_cast<int64_t>(d) == Value.i)) invalid();
          Field->SetAsFloat(d);
        } else if (IsDateType(t)) invalid();
        else SetFieldText(Field, IntToStr(Value.i), invalid);
        return;
      case TDriverValue::Float:
        if (t == ftBoolean) {
          if (Value.f != 0 && Value.f != 1) invalid();
          Field->SetAsBoolean(Value.f != 0);
        }
        else if (IsIntegerType(t)) {
          // The first test refuses fractions and NaN (2.5 rounds to 2), the second infinities and
          // anything the cast below could not represent.
          if (!(std::nearbyint(Value.f) == Value.f && std::fabs(Value.f) < 9.2e18)) invalid();
          Field->SetAsLargeint(static_cast<int64_t>(Value.f));
        } else if (IsFloatType(t)) Field->SetAsFloat(Value.f);
        else if (IsDateType(t)) invalid();
        else SetFieldText(Field, FloatToStr(Value.f), invalid);
        return;
      case TDriverValue::Text:
      case TDriverValue::Blob:
        // Blob bytes go only to blob, string and fixed char fields. Text may go to any type, and
        // SetAsString then does the conversion.
        if (Value.kind == TDriverValue::Blob && !IsBlobFieldType(t) && t != ftString && t != ftFixedChar) invalid();
        SetFieldText(Field, Value.s, invalid);
        return;
    }
  } catch (const EConvertError&) {
    invalid();
  } catch (const EDatabaseError& e) {
    // The error raised by invalid() inside the try lands here as well and passes unchanged; other
    // database errors are replaced, so callers see one message.
    if (e.Message().rfind("Invalid value in column ", 0) == 0) throw;
    invalid();
  }
}

void AddColumnFieldDef(TFieldDefs* Defs, const TDriverColumn& Column) {
  std::string name = Column.Name;
  // The number is added to the original name, not to the last attempt: three columns named id
  // become id, id_1 and id_2.
  for (int n = 1; Defs->Find(name) != nullptr; ++n) name = Column.Name + "_" + std::to_string(n);
  TFieldType type = Column.DataType;
  int32_t size = 0;
  if (type == ftString || type == ftFixedChar || type == ftWideString) {
    size = Column.Size;
    // A size of 8192 is still a string field; 0 or 8193 makes a memo.
    if (size <= 0 || size > kLargestStringField) {
      type = type == ftWideString ? ftWideMemo : ftMemo;
      size = 0;
    }
  }
  Defs->Add(name, type, size);
}

// ---------------------------------------------------------------- connection

TSQLConnection::TSQLConnection(TComponent* AOwner, std::unique_ptr<TSqlDriver> Driver)
    : TDatabase(AOwner), FDriver(std::move(Driver)) {}

TSQLConnection::~TSQLConnection() {
  try {
    // Done here because a virtual call from the base destructor would no longer reach this class's
    // DoDisconnect.
    SetConnected(false);
  } catch (...) {
  }
  WipeString(FPassword);
  FTransaction = nullptr;
  // What is still attached forgets this connection.
  while (DataSetCount() > 0) {
    TDataSet* d = GetDataSet(DataSetCount() - 1);
    // The pointer is cleared directly, so the query's own destructor later finds no database and
    // does not call into a freed connection.
    if (auto* q = TObject::IsLive(d) ? dynamic_cast<TSQLQuery*>(d) : nullptr) q->FDatabase = nullptr;
    DetachDataSet(d);
  }
  while (TransactionCount() > 0) {
    TDBTransaction* t = GetTransaction(TransactionCount() - 1);
    if (auto* st = TObject::IsLive(t) ? dynamic_cast<TSQLTransaction*>(t) : nullptr) {
      // Otherwise the transaction's destructor would try to roll back without a connection.
      st->FActive = false;
      st->FDatabase = nullptr;
    }
    DetachTransaction(t);
  }
}

void TSQLConnection::SetPassword(const std::string& Value) {
  // Wiped before the assignment, since a shorter password could leave the tail of the old one in
  // the buffer, and a longer one could free it unwiped.
  WipeString(FPassword);
  FPassword = Value;
}

void TSQLConnection::SetTransaction(TSQLTransaction* Value) {
  FTransaction = Value;
  // SetDatabase also clears the default of the connection the transaction came from. The previous
  // default here stays attached, and a null Value only clears the pointer.
  if (Value && Value->Database() != this) Value->SetDatabase(this);
}

void TSQLConnection::StartTransaction() {
  if (!FTransaction) DatabaseError(STransactionNotAssigned);
  FTransaction->StartTransaction();
}

void TSQLConnection::EndTransaction() {
  if (!FTransaction) DatabaseError(STransactionNotAssigned);
  FTransaction->EndTransaction();
}

int64_t TSQLConnection::GetInsertID() { return FDriver && FDriver->Connected() ? FDriver->LastInsertId() : 0; }

void TSQLConnection::DoConnect() {
  if (!FDriver) DatabaseError("No database driver assigned");
  if (FDriver->Connected()) return;
  // This second copy of the password is wiped on both ways out, success and exception.
  TDriverConnectParams p{DatabaseName(), FUserName, FPassword, {}};
  for (int32_t i = 0; i < Params()->Count(); ++i) p.Params.push_back(Params()->Get(i));
  try {
    FDriver->Connect(p);
  } catch (...) {
    WipeString(p.Password);
    throw;
  }
  WipeString(p.Password);
}

void TSQLConnection::DoDisconnect() {
  // Queries close while the driver is still connected. The transactions are then only marked
  // inactive, because a later Rollback would fail in ConnectedDriver.
  CloseDataSets();
  for (int32_t i = 0; i < TransactionCount(); ++i)
    if (auto* t = dynamic_cast<TSQLTransaction*>(GetTransaction(i)); t && t->FActive) {
      t->FActive = false;  // the driver rolls back as it closes
    }
  if (FDriver) FDriver->Disconnect();
}

// ---------------------------------------------------------------- transaction

TSQLTransaction::TSQLTransaction(TComponent* AOwner) : TDBTransaction(AOwner) {}

TSQLTransaction::~TSQLTransaction() {
  try {
    EndTransaction();
  } catch (...) {
  }
  // Not done through SetTransaction, which would erase from FQueries during this loop and close
  // the query.
  for (TSQLQuery* q : FQueries) q->FTransaction = nullptr;
  FQueries.clear();
  if (TSQLConnection* c = Connection(); c && c->FTransaction == this) c->FTransaction = nullptr;
}

TSQLConnection* TSQLTransaction::Connection() const { return dynamic_cast<TSQLConnection*>(FDatabase); }

void TSQLTransaction::SetDatabase(TDatabase* Value) {
  if (Value == FDatabase) return;
  // A started transaction lives in the old connection's driver, so it must end before the move.
  if (FActive) DatabaseError(STransactionActive);
  if (TSQLConnection* c = Connection(); c && c->FTransaction == this) c->FTransaction = nullptr;
  TDBTransaction::SetDatabase(Value);
}

TSqlDriver& TSQLTransaction::ConnectedDriver() const {
  // Unlike TSQLQuery::Prepare, this never opens the connection; it raises instead.
  TSQLConnection* c = Connection();
  if (!c) DatabaseError(SDatabaseNotAssigned);
  if (!c->Connected() || !c->Driver()) DatabaseError(SDatabaseNotConnected);
  return *c->Driver();
}

void TSQLTransaction::StartTransaction() {
  if (FActive) DatabaseError(STransactionActive);
  ConnectedDriver().StartTransaction();
  FActive = true;
}

void TSQLTransaction::Commit() {
  if (!FActive) DatabaseError(STransactionNotActive);
  ConnectedDriver().Commit();
  // Reached only when the driver did not throw, so after a failed commit the transaction is still
  // active and can be rolled back.
  FActive = false;
}

void TSQLTransaction::Rollback() {
  if (!FActive) DatabaseError(STransactionNotActive);
  ConnectedDriver().Rollback();
  FActive = false;
}

void TSQLTransaction::EndTransaction() {
  if (FActive) Rollback();
}

void TSQLTransaction::CloseDataSets() {
  // Works on a copy, as closing one query may change FQueries; the IsLive test skips queries freed
  // meanwhile.
  const std::vector<TSQLQuery*> queries = FQueries;
  for (TSQLQuery* q : queries)
    if (TObject::IsLive(q)) q->Close();
}

// ---------------------------------------------------------------- query

TSQLQuery::TSQLQuery(TComponent* AOwner)
    : TCustomBufDataset(AOwner), FSQL(std::make_unique<TStringList>()), FParams(std::make_unique<TParams>(this)) {
  SetReadOnly(true);
  FSQL->SetOnChanging([this](TObject*) {
    if (Active()) Close();
  });
}

TSQLQuery::~TSQLQuery() {
  try {
    Close();
  } catch (...) {
  }
  // The handler captures this, so it is removed before the members are destroyed.
  FSQL->SetOnChanging(nullptr);
  SetTransaction(nullptr);
  SetDatabase(nullptr);
}

void TSQLQuery::SetDatabase(TSQLConnection* Value) {
  if (Value == FDatabase) return;
  if (Active()) Close();
  if (FDatabase) FDatabase->DetachDataSet(this);
  FDatabase = Value;
  if (Value) Value->AttachDataSet(this);
}

void TSQLQuery::SetTransaction(TSQLTransaction* Value) {
  if (Value == FTransaction) return;
  if (Active()) Close();
  if (FTransaction) Remove(FTransaction->FQueries, this);
  FTransaction = Value;
  if (Value) Value->FQueries.push_back(this);
}

// The order matters: StartTransaction raises unless the database is connected. The transaction
// starts on its own connection while the text runs on FDatabase, so callers must assign both from
// the same one. Nothing here commits; the transaction stays active after ExecSQL or Open until the
// caller ends it.
TSqlDriver& TSQLQuery::Prepare() {
  if (!FDatabase) DatabaseError(SDatabaseNotAssigned);
  if (!FTransaction) DatabaseError(STransactionNotAssigned);
  if (!FDatabase->Connected()) FDatabase->Open();
  if (!FTransaction->Active()) FTransaction->StartTransaction();
  return *FDatabase->Driver();
}

void TSQLQuery::ExecSQL() {
  if (Active()) Close();
  TSqlDriver& d = Prepare();
  d.Execute(FSQL->Text(), false);
}

void TSQLQuery::InternalOpen() {
  TSqlDriver& d = Prepare();
  // Executed once, outside the loop: a retry reloads the kept rows and does not repeat the
  // statement's effects.
  FResult = d.Execute(FSQL->Text(), true);
  if (!FResult) FResult = std::make_unique<TDriverResult>();
  try {
    // A database that does not hold a column to its declared type (SQLite
    // keeps any value in any column, and text longer than a VARCHAR's
    // length) may give a value the column's field cannot hold whole: that
    // column is read as text instead, every value of it as it is stored.
    for (;;) {
      // Without this, a second pass would find the first pass's names and add "_1" to each.
      FieldDefs()->Clear();
      for (const TDriverColumn& c : FResult->Columns) AddColumnFieldDef(FieldDefs(), c);
      try {
        TCustomBufDataset::InternalOpen();
        break;
      } catch (const TColumnMismatch& m) {
        TDriverColumn& c = FResult->Columns[m.Column];
        // A column turns into a memo at most once, so the loop ends after no more than one retry
        // per column. For example, "abcd" in a VARCHAR(3) column causes one.
        if (c.DataType == ftMemo) throw std::logic_error("a memo column refused a value");
        c.DataType = ftMemo;
        c.Size = 0;
      }
    }
  } catch (...) {
    FResult.reset();
    throw;
  }
  FResult.reset();
}

void TSQLQuery::InternalLoadRecords() {
  if (!FResult) return;
  for (const std::vector<TDriverValue>& row : FResult->Rows) AppendLoadedRecord([&] { LoadRow(row); });
}

void TSQLQuery::LoadRow(const std::vector<TDriverValue>& Row) {
  // Surplus cells are ignored, and fields beyond the row's end are not assigned.
  const int32_t n = std::min<int32_t>(FieldCount(), static_cast<int32_t>(Row.size()));
  for (int32_t i = 0; i < n; ++i) {
    try {
      AssignDriverValue(Fields()->Fields(i), Row[static_cast<std::size_t>(i)]);
    } catch (const EDatabaseError&) {
      // Field i was made from column i, so the index also selects the entry in FResult->Columns
      // that InternalOpen changes.
      throw TColumnMismatch{static_cast<std::size_t>(i)};
    }
  }
}

}  // namespace vantrel
