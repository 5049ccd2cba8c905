// One scratch folder per test program for the ODBC tests: the driver
// manager reads its configuration once per process, so every ODBC test of
// a program uses the same odbcinst.ini (driver SQLite3T, the absolute path
// of Debian's SQLite ODBC driver) and odbc.ini (testdsn over f.db in the
// folder).  ODBCSYSINI and ODBCINI point there; nothing outside it is
// written.  MakePeople rebuilds f.db with the sqlite3 shell.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../rtl/temp_folder.h"

namespace vantrel::testing {

inline TempFolder& OdbcScratch() {
  static TempFolder* folder = [] {
    auto* t = new TempFolder;  // lives as long as the program
    const std::string lib = ShellOutput("dpkg -L libsqliteodbc | grep '/libsqlite3odbc.so$' | head -n1");
    t->Write("odbcinst.ini", "[SQLite3T]\nDescription=test\nDriver=" + lib.substr(0, lib.find('\n')) + "\n");
    t->Write("odbc.ini", "[testdsn]\nDriver=SQLite3T\nDatabase=" + (*t / "f.db") + "\n");
    ::setenv("ODBCSYSINI", t->Path().c_str(), 1);
    ::setenv("ODBCINI", (*t / "odbc.ini").c_str(), 1);
    std::atexit([] { delete folder; });
    return t;
  }();
  return *folder;
}

inline std::string OdbcShell(const std::string& sql) {
  return ShellOutput("sqlite3 -separator '|' '" + (OdbcScratch() / "f.db") + "' \"" + sql + "\" 2>&1");
}

// f.db anew: every column kind, one full row and one row of nulls.
inline void MakePeople() {
  std::remove((OdbcScratch() / "f.db").c_str());
  OdbcShell(
      "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20), note TEXT, price REAL, qty NUMERIC, born DATE, "
      "seen DATETIME, ok BOOLEAN, pic BLOB);"
      "INSERT INTO t VALUES (1,'Ann','x',1.5,3,'2024-01-05','2024-01-05 13:05:07',1,x'0102');"
      "INSERT INTO t (id) VALUES (2);");
}

}  // namespace vantrel::testing
