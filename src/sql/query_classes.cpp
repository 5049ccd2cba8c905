/*
 * Wires a connection, a transaction and a query to one another and drives them for both back ends.
 * Settings stay in plain strings until Connect copies them to the closed connection and opens it;
 * ExecSQL then hands the statement list to the query and picks between opening a result and
 * running without one. The two kinds part mainly in error handling: what one prints through
 * Report, the other raises.
 */
#include "sql/query_classes.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "rtl/console.h"
#include "rtl/exceptions.h"
#include "sql/odbc_driver.h"
#include "sql/sqlite_driver.h"

namespace vantrel::sql {

namespace {

// The result is a view into the caller's buffer, which must outlive it. The casts to unsigned keep
// bytes from 0x80 up, negative in a signed char, from counting as blanks.
std::string_view TrimControls(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// Word must be given in upper case, since only Text is folded.
bool StartsWithWord(std::string_view Text, std::string_view Word) {
  if (Text.size() < Word.size()) return false;
  for (std::size_t i = 0; i < Word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(Text[i])) != Word[i]) return false;
  return true;
}

}  // namespace

TSQLite3Connection::TSQLite3Connection(TComponent* AOwner)
    : TSQLConnection(AOwner, std::make_unique<TSQLiteDriver>()) {}

TODBCConnection::TODBCConnection(TComponent* AOwner) : TSQLConnection(AOwner, std::make_unique<TODBCDriver>()) {}

TODBCQuery::TODBCQuery() : TDriverQueryBase(TKind::ODBC, std::make_unique<TODBCConnection>(nullptr)) {}

TSQL3Query::TSQL3Query() : TDriverQueryBase(TKind::SQLite3, std::make_unique<TSQLite3Connection>(nullptr)) {}

TDriverQueryBase::TDriverQueryBase(TKind Kind, std::unique_ptr<TSQLConnection> Connection)
    : WriteLine(WriteProgramLine), FKind(Kind), FDBClient(std::move(Connection)) {
  // The parts hold raw pointers to one another, so the connection comes first, then the
  // transaction, then the query that needs both.
  FDBClient->SetLoginPrompt(false);
  FTransactionMgr = std::make_unique<TSQLTransaction>(nullptr);
  FTransactionMgr->SetDatabase(FDBClient.get());
  FDBClient->SetTransaction(FTransactionMgr.get());
  FQuery = std::make_unique<TSQLQuery>(nullptr);
  FQuery->SetDatabase(FDBClient.get());
  FQuery->SetTransaction(FTransactionMgr.get());
  FQuery->SQL()->Clear();
  FQuery->SetParseSQL(false);
  FSQL = std::make_unique<TStringList>();
  FParams = std::make_unique<TParams>(nullptr);
}

// Frees in the reverse order of building: the query before its transaction, and the transaction
// while the connection it rolls back on still exists. Errors from Close are swallowed because an
// exception leaving a destructor ends the program.
TDriverQueryBase::~TDriverQueryBase() {
  FParams.reset();
  FSQL.reset();
  try {
    FQuery->Close();
  } catch (...) {
  }
  FQuery.reset();
  FTransactionMgr.reset();  // rolls back uncommitted work
  try {
    FDBClient->Close();
  } catch (...) {
  }
  FDBClient.reset();
  WipeString(FPassword);
}

void TDriverQueryBase::SetPassword(const std::string& Value) {
  // Wiped before the assignment, which may move to a new buffer and leave the old characters
  // behind in freed memory.
  WipeString(FPassword);
  FPassword = Value;
}

void TDriverQueryBase::SetSQL(TStrings* Value) {
  if (Value != FSQL.get()) FSQL->Assign(Value);
}

std::string TDriverQueryBase::Masked(std::string Message) const {
  // An empty password would match at every position and the loop would never end.
  if (FPassword.empty()) return Message;
  // The search resumes behind the three asterisks, so a password "*" turns "a*b" into "a***b" and
  // stops instead of masking its own mask.
  for (std::size_t at = Message.find(FPassword); at != std::string::npos;
       at = Message.find(FPassword, at + 3))
    Message.replace(at, FPassword.size(), "***");
  return Message;
}

void TDriverQueryBase::Report(const std::string& Message) {
  FLastError = Masked(Message);
  if (WriteLine) WriteLine(FLastError);
}

bool TDriverQueryBase::GetConnected() { return FDBClient->Connected(); }

void TDriverQueryBase::Connect(bool Value) {
  // Nothing happens when the state already fits, so changed settings take effect only after a
  // close and a new open.
  if (FDBClient->Connected() == Value) return;
  if (!Value) {
    FDBClient->Close();
    return;
  }
  // Drops the lines of an earlier open, which the Add calls below would otherwise pile up on.
  FDBClient->Params()->Clear();
  FDBClient->SetDatabaseName(FDatabaseName);
  if (FKind == TKind::ODBC) {
    FDBClient->SetUserName(FUserName);
    FDBClient->SetPassword(FPassword);
    if (!FServer.empty()) FDBClient->Params()->Add("Server=" + FServer);
    if (!FPort.empty()) FDBClient->Params()->Add("Port=" + FPort);
    if (!FDriver.empty()) FDBClient->Params()->Add("Driver=" + FDriver);
    if (!FDatabase.empty()) FDBClient->Params()->Add("Database=" + FDatabase);
  }
  FDBClient->Open();
}

void TDriverQueryBase::SetConnected(bool Value) {
  FLastError.clear();
  if (FKind == TKind::SQLite3) {
    Connect(Value);
    return;
  }
  try {
    Connect(Value);
  } catch (const Exception& e) {
    Report(e.Message());
  }
}

void TDriverQueryBase::StartTransaction() {
  SetConnected(true);
  // Reached for ODBC even when the connect failed, since SetConnected only reports that error.
  FTransactionMgr->StartTransaction();
}

void TDriverQueryBase::ExecSQL() {
  FLastError.clear();
  FQuery->SQL()->Assign(FSQL.get());
  const std::string all = FQuery->SQL()->Text();
  // Only the choice below uses the trimmed view; the query keeps the untrimmed text.
  const std::string_view text = TrimControls(all);
  if (text.empty()) return;
  if (FKind == TKind::ODBC) SetConnected(true);
  auto run = [&] {
    if (StartsWithWord(text, "SELECT") || StartsWithWord(text, "SHOW")) {
      FQuery->Close();
      FQuery->SetReadOnly(true);
      FQuery->Open();
    } else {
      FQuery->ExecSQL();
    }
  };
  try {
    run();
  } catch (Exception& e) {
    if (FKind == TKind::ODBC) {
      // The exception is caught by reference, so the masked message goes into the very object that
      // the bare throw passes on with its type unchanged.
      e.SetMessage(Masked(e.Message()));
      throw;
    }
    Report(e.Message());
  }
}

}  // namespace vantrel::sql
