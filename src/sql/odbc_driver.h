// The ODBC back end of the SQL driver interface, over unixODBC's
// libodbc.so.2 loaded at run time.
//
// Connect builds a connection string from the settings (DSN=, UID=, PWD=,
// then the parameter lines "Server=", "Port=", "Driver=", "Database=" as
// given), connects without prompting and without asking for the completed
// string (which would hold the password in clear), wipes its copy of the
// string, and switches autocommit off: Commit and Rollback end the open
// transaction, StartTransaction has nothing to send.  Disconnect rolls back
// first.  Driver messages read "ODBC error " + SQLSTATE + ": " + the first
// diagnostic text, line breaks turned into blanks.
#pragma once

#include <string>

#include "data/sql_driver.h"

namespace vantrel::sql {

class TODBCDriver : public TSqlDriver {
 public:
  TODBCDriver() = default;
  ~TODBCDriver() override;

  void Connect(const TDriverConnectParams& Params) override;
  void Disconnect() override;
  bool Connected() const override { return FDbc != nullptr; }
  void StartTransaction() override;
  void Commit() override;
  void Rollback() override;
  std::unique_ptr<TDriverResult> Execute(std::string_view Text, bool WantResult) override;

 private:
  void EndTran(bool Commit);
  void* FEnv = nullptr;
  void* FDbc = nullptr;
};

// The connection string of the settings.  A value holding ";" or NUL, or a
// brace anywhere but around the whole value, would add attributes of its
// own: it is refused with EDatabaseError "Connection setting NAME holds a
// character that is not allowed" (DatabaseName, UserName, Password or the
// parameter line's name; never the value).
std::string BuildODBCConnectionString(const TDriverConnectParams& Params);

// The value of an exact number (NUMERIC, DECIMAL) the driver wrote as
// TEXT: an integer of 64 bits as Integer, a number of at most 15
// significant digits (what a Double keeps) as Float, anything else as the
// text itself; a column holding such a text is read as ftMemo, so that no
// digit of an amount or a long NUMERIC is lost.
TDriverValue ExactNumberValue(std::string_view Text);

// True once the first connection loaded the library.
bool ODBCLibraryLoaded();

}  // namespace vantrel::sql
