// The driver interface under the SQL connection classes: one object per
// database connection of a back end (SQLite, ODBC, the scripted test
// driver).  A driver connects with a database name, a user, a password and
// parameter lines ("Name=Value"), runs transactions, and runs a text that
// either returns one result (described columns and all its rows, read at
// once) or nothing.
//
// Every failure is raised as EDatabaseError carrying the back end's own
// message; a failing call leaves the driver's connection and transaction
// as they were.
#pragma once

#include <strings.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/db_types.h"

namespace vantrel {

// One cell as the back end stored it.
struct TDriverValue {
  enum Kind : uint8_t { Null, Integer, Float, Text, Blob };
  Kind kind = Null;
  int64_t i = 0;
  double f = 0;
  std::string s;  // Text (UTF-8) and Blob bytes

  static TDriverValue MakeInteger(int64_t v) { return TDriverValue{Integer, v, 0, {}}; }
  static TDriverValue MakeFloat(double v) { return TDriverValue{Float, 0, v, {}}; }
  static TDriverValue MakeText(std::string v) { return TDriverValue{Text, 0, 0, std::move(v)}; }
  static TDriverValue MakeBlob(std::string v) { return TDriverValue{Blob, 0, 0, std::move(v)}; }
  bool operator==(const TDriverValue&) const = default;
};

// One column of a result: its name, the field type it maps to and, for
// string types, the declared size (0 when the back end gave none).
struct TDriverColumn {
  std::string Name;
  TFieldType DataType = ftUnknown;
  int32_t Size = 0;
  bool operator==(const TDriverColumn&) const = default;
};

// A whole result: the columns and the rows in the order the back end gave
// them, every row holding one value per column.
struct TDriverResult {
  std::vector<TDriverColumn> Columns;
  std::vector<std::vector<TDriverValue>> Rows;
};

// What a connection is opened with.
struct TDriverConnectParams {
  std::string DatabaseName;
  std::string UserName;
  std::string Password;
  std::vector<std::string> Params;  // "Name=Value" lines
};

class TSqlDriver {
 public:
  virtual ~TSqlDriver() = default;

  virtual void Connect(const TDriverConnectParams& Params) = 0;
  // Closes the connection; an open transaction is rolled back by the back
  // end.  Nothing happens when not connected.
  virtual void Disconnect() = 0;
  virtual bool Connected() const = 0;

  virtual void StartTransaction() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;

  // Runs every statement of Text.  With WantResult, the rows of the one
  // statement that returns rows are read and given back (nullptr when no
  // statement returned rows); without, rows are read and dropped.
  virtual std::unique_ptr<TDriverResult> Execute(std::string_view Text, bool WantResult) = 0;

  // The row id of the last insert (SQLite); 0 where the back end has none.
  virtual int64_t LastInsertId() { return 0; }
};

// The connections open on each thread.  A back end registers a connection
// once it is open and unregisters it when it closes; a server session that
// ends without freeing its queries has the connections it left open closed
// on its way out (CloseThreadConnections), so that their transactions roll
// back and their locks go: the server runs on, where a program's end
// closes them anyway.
void RegisterOpenConnection(TSqlDriver* Driver);
void UnregisterConnection(TSqlDriver* Driver) noexcept;
void CloseThreadConnections() noexcept;

// Overwrites a secret's bytes before the string lets them go.
inline void WipeString(std::string& S) {
  if (!S.empty()) ::explicit_bzero(S.data(), S.size());
  S.clear();
}

}  // namespace vantrel
