// The SQLite 3 back end of the SQL driver interface, over libsqlite3.so.0
// loaded at run time.
//
// A connection opens its database file read-write, creating it when it is
// missing, with a busy time-out of 5 seconds.  StartTransaction sends
// "BEGIN", Commit "COMMIT" and Rollback "ROLLBACK".  Execute runs every
// statement of the text; at most one of them may return rows.
//
// Column types come from the declared type, tested in this order: "INT"
// gives ftLargeint; "CHAR", "CLOB" or "TEXT" ftString of the declared
// length "(n)", or ftMemo without one; "BLOB" ftBlob; "REAL", "FLOA" or
// "DOUB" ftFloat; "BOOL" ftBoolean; "DATETIME" or "TIMESTAMP" ftDateTime;
// "DATE" ftDate; "TIME" ftTime; anything else ftFloat.  A column without a
// declared type takes the first row's storage class (null and no rows give
// ftMemo).
#pragma once

#include <string>

#include "data/sql_driver.h"

struct sqlite3;

namespace vantrel::sql {

class TSQLiteDriver : public TSqlDriver {
 public:
  TSQLiteDriver() = default;
  ~TSQLiteDriver() override;

  void Connect(const TDriverConnectParams& Params) override;
  void Disconnect() override;
  bool Connected() const override { return FDb != nullptr; }
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  std::unique_ptr<TDriverResult> Execute(std::string_view Text, bool WantResult) override;
  int64_t LastInsertId() override;

 private:
  void Run(const char* Statement);
  [[noreturn]] void Fail() const;
  sqlite3* FDb = nullptr;
};

// The field type of a declared column type (empty: no declared type).
TDriverColumn SQLiteColumn(std::string Name, std::string_view DeclaredType);

// True once the first connection loaded the library.
bool SQLiteLibraryLoaded();

}  // namespace vantrel::sql
