// SQL connections, transactions and queries over the driver interface of
// sql_driver.h.
//
// TSQLConnection is a database whose work a driver does.  Connecting hands
// the driver the database name, user, password and parameter lines;
// disconnecting closes the attached queries, rolls back the attached
// transactions and closes the driver's connection.  The password cannot be
// read back, and the connection's copy is overwritten when it is replaced
// or the connection is freed.
//
// TSQLTransaction runs the transactions of one connection: StartTransaction
// needs a connected database and no active transaction, Commit and Rollback
// an active one, EndTransaction rolls back an active one.  A transaction
// freed while active rolls back.  A driver error leaves the transaction as
// it was.
//
// TSQLQuery runs the text of its SQL list.  Open (for a text that returns
// rows) connects a closed connection, starts the query's transaction when
// it is not active, runs the text once and reads the whole result: one
// field per column with the driver's name, type and size, and the rows in
// order.  The result is read-only and stays readable after the
// transaction ends.  ExecSQL runs a text that returns no rows.  Changing
// the SQL text, or ExecSQL, closes an open query first.  The text reaches
// the driver exactly as the list's Text gives it; the parameters are kept
// but not used.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/connection.h"
#include "data/mem_dataset.h"
#include "data/sql_driver.h"

namespace vantrel {

class TSQLTransaction;
class TSQLQuery;

class TSQLConnection : public TDatabase {
  VANTREL_RTL_CLASS(TSQLConnection, TDatabase)
 public:
  // Driver does the work (nil: connecting raises EDatabaseError).
  explicit TSQLConnection(TComponent* AOwner, std::unique_ptr<TSqlDriver> Driver = nullptr);
  ~TSQLConnection() override;

  const std::string& UserName() const { return FUserName; }
  void SetUserName(const std::string& Value) { FUserName = Value; }
  // The password is write-only.
  void SetPassword(const std::string& Value);
  // The default transaction (StartTransaction and EndTransaction use it).
  TSQLTransaction* Transaction() const { return FTransaction; }
  void SetTransaction(TSQLTransaction* Value);
  // EDatabaseError "Transaction not assigned" without a default transaction.
  void StartTransaction() override;
  void EndTransaction() override;

  TSqlDriver* Driver() const { return FDriver.get(); }
  // The driver's last inserted row id (0 when not connected).
  int64_t GetInsertID();

 protected:
  void DoConnect() override;
  void DoDisconnect() override;

 private:
  friend class TSQLTransaction;
  std::unique_ptr<TSqlDriver> FDriver;
  std::string FUserName;
  std::string FPassword;
  TSQLTransaction* FTransaction = nullptr;
};

class TSQLTransaction : public TDBTransaction {
  VANTREL_RTL_CLASS(TSQLTransaction, TDBTransaction)
 public:
  explicit TSQLTransaction(TComponent* AOwner);
  ~TSQLTransaction() override;

  void SetDatabase(TDatabase* Value) override;
  void StartTransaction() override;
  void Commit();
  void Rollback();
  void EndTransaction() override;
  void CloseDataSets() override;

 protected:
  bool GetActive() override { return FActive; }

 private:
  friend class TSQLQuery;
  friend class TSQLConnection;
  TSQLConnection* Connection() const;
  // The database's driver, connected; EDatabaseError otherwise.
  TSqlDriver& ConnectedDriver() const;
  std::vector<TSQLQuery*> FQueries;
  bool FActive = false;
};

class TSQLQuery : public TCustomBufDataset {
  VANTREL_RTL_CLASS(TSQLQuery, TCustomBufDataset)
 public:
  explicit TSQLQuery(TComponent* AOwner);
  ~TSQLQuery() override;

  TSQLConnection* Database() const { return FDatabase; }
  void SetDatabase(TSQLConnection* Value);
  TSQLTransaction* Transaction() const { return FTransaction; }
  void SetTransaction(TSQLTransaction* Value);
  TStringList* SQL() const { return FSQL.get(); }
  // Statement parsing: off, the text reaches the driver as written (the
  // layer never rewrites it either way).
  bool ParseSQL() const { return FParseSQL; }
  void SetParseSQL(bool Value) { FParseSQL = Value; }
  TParams* Params() const { return FParams.get(); }

  // Runs the text as a statement without rows.
  void ExecSQL();

 protected:
  void InternalOpen() override;
  void InternalLoadRecords() override;

 private:
  friend class TSQLTransaction;
  friend class TSQLConnection;
  // Connects, starts the transaction and gives the driver.
  TSqlDriver& Prepare();
  void LoadRow(const std::vector<TDriverValue>& Row);

  TSQLConnection* FDatabase = nullptr;
  TSQLTransaction* FTransaction = nullptr;
  std::unique_ptr<TStringList> FSQL;
  std::unique_ptr<TParams> FParams;
  bool FParseSQL = true;
  std::unique_ptr<TDriverResult> FResult;
};

// Puts a driver's value into a field.  A value the field cannot take
// whole (text longer than a string field, an integer no Double holds into
// a float field, text that is no number into a number field) raises
// EDatabaseError "Invalid value in column %s" (the column's name); a query
// reads such a column as text instead.
void AssignDriverValue(TField* Field, const TDriverValue& Value);

// The field definition a driver's column gets: its name (made unique with
// "_1", "_2" ... after a name already used), type and size.  A string
// column without a usable size becomes a memo.
void AddColumnFieldDef(TFieldDefs* Defs, const TDriverColumn& Column);

}  // namespace vantrel
