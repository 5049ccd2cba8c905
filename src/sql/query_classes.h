// The ODBC and SQLite query classes: each bundles a connection of its kind,
// a transaction and a query, with the connection settings as plain strings
// and its own statement list.  The settings reach the connection only when
// SetConnected opens it.
//
// ExecSQL copies the statement list into the query and trims the text; an
// empty text does nothing.  A text whose first six characters are SELECT
// or first four SHOW (any case) opens a read-only result (Dataset);
// anything else runs without rows.  The ODBC class connects first; a
// connect error there (as in SetConnected) is printed as one line and the
// statement's own attempt to connect then raises.  The SQLite class prints
// a failing statement instead of raising, while its connect errors raise.
// Every printed text is kept in LastError ('' after a call that printed
// nothing).
//
// The password is write-only: Password reads '', every printed or raised
// message shows "***" in its place, and the held copy is overwritten when
// it is replaced or the object is freed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "data/connection.h"
#include "data/sql_connection.h"
#include "rtl/object.h"
#include "rtl/string_list.h"

namespace vantrel::sql {

class TSQLite3Connection : public TSQLConnection {
  VANTREL_RTL_CLASS(TSQLite3Connection, TSQLConnection)
 public:
  explicit TSQLite3Connection(TComponent* AOwner);
};

class TODBCConnection : public TSQLConnection {
  VANTREL_RTL_CLASS(TODBCConnection, TSQLConnection)
 public:
  explicit TODBCConnection(TComponent* AOwner);
};

// What the two classes share; Kind tells them apart.
class TDriverQueryBase : public TObject {
  VANTREL_RTL_CLASS(TDriverQueryBase, TObject)
 public:
  enum class TKind { ODBC, SQLite3 };
  ~TDriverQueryBase() override;

  void SetConnected(bool Value);
  bool GetConnected();
  void Commit() { FTransactionMgr->Commit(); }
  void Rollback() { FTransactionMgr->Rollback(); }
  void EndTransaction() { FTransactionMgr->EndTransaction(); }
  void StartTransaction();
  void ExecSQL();
  void Close() { FQuery->Close(); }
  TSQLQuery* GetDataSet() const { return FQuery.get(); }

  // Settings.
  std::string FDatabaseName, FUserName, FServer, FPort, FDriver, FDatabase;
  const std::string& LastError() const { return FLastError; }
  // Reads ''.
  std::string Password() const { return std::string(); }
  void SetPassword(const std::string& Value);
  TStringList* SQL() const { return FSQL.get(); }
  // Copies Value's lines into the object's own list.
  void SetSQL(TStrings* Value);
  TParams* Params() const { return FParams.get(); }
  TSQLConnection* Connection() const { return FDBClient.get(); }
  TSQLTransaction* Transaction() const { return FTransactionMgr.get(); }

  // Where the printed lines go (standard output unless a test says else).
  std::function<void(std::string_view)> WriteLine;

 protected:
  TDriverQueryBase(TKind Kind, std::unique_ptr<TSQLConnection> Connection);

 private:
  // Message with every occurrence of the password replaced by "***".
  std::string Masked(std::string Message) const;
  void Report(const std::string& Message);
  void Connect(bool Value);

  TKind FKind;
  std::unique_ptr<TSQLConnection> FDBClient;
  std::unique_ptr<TSQLTransaction> FTransactionMgr;
  std::unique_ptr<TSQLQuery> FQuery;
  std::string FPassword;
  std::unique_ptr<TStringList> FSQL;
  std::unique_ptr<TParams> FParams;
  std::string FLastError;
};

class TODBCQuery : public TDriverQueryBase {
  VANTREL_RTL_CLASS(TODBCQuery, TDriverQueryBase)
 public:
  TODBCQuery();
};

class TSQL3Query : public TDriverQueryBase {
  VANTREL_RTL_CLASS(TSQL3Query, TDriverQueryBase)
 public:
  TSQL3Query();
  // The connection's last inserted row id.
  int64_t GetInsertID() { return Connection()->GetInsertID(); }
};

}  // namespace vantrel::sql
