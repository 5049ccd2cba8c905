// The database the SQLite and ODBC tests read: table t with every column
// kind, one full row and one row of nulls, built with the sqlite3 shell.
//
// The ODBC tests share one scratch folder per test program: the driver
// manager reads its configuration once per process, so every ODBC test of
// a program uses the same odbcinst.ini (driver SQLite3T, the absolute path
// of Debian's SQLite ODBC driver) and odbc.ini (testdsn over f.db in the
// folder).  ODBCSYSINI and ODBCINI point there; nothing outside it is
// written.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../data/error_text.h"
#include "../rtl/temp_folder.h"
#include "data/sql_driver.h"

namespace vantrel::testing {

// A library error's message without its class name.
inline std::string DbErrorText(const std::function<void()>& f) {
  const std::string e = ErrorText(f);
  return e.rfind("EDatabaseError: ", 0) == 0 ? e.substr(16) : e;
}

inline std::string SqliteShell(const std::string& db, const std::string& sql) {
  return ShellOutput("sqlite3 -separator '|' '" + db + "' \"" + sql + "\" 2>&1");
}

// db anew as the people table.
inline void MakePeopleDb(const std::string& db) {
  std::remove(db.c_str());
  SqliteShell(db,
              "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20), note TEXT, price REAL, qty NUMERIC, "
              "born DATE, seen DATETIME, ok BOOLEAN, pic BLOB);"
              "INSERT INTO t VALUES (1,'Ann','x',1.5,3,'2024-01-05','2024-01-05 13:05:07',1,x'0102');"
              "INSERT INTO t (id) VALUES (2);");
}

// "select * from t order by id" as a back end reads it: the id column's
// type and the qty and seen values are where the back ends differ.
inline void ExpectPeopleResult(const TDriverResult* r, TFieldType IdType, const TDriverValue& Qty,
                               const std::string& Seen) {
  ASSERT_TRUE(r);
  const std::vector<TDriverColumn> want = {
      {"id", IdType, 0}, {"name", ftString, 20}, {"note", ftMemo, 0},     {"price", ftFloat, 0},
      {"qty", ftFloat, 0}, {"born", ftDate, 0},  {"seen", ftDateTime, 0}, {"ok", ftBoolean, 0},
      {"pic", ftBlob, 0}};
  EXPECT_EQ(r->Columns, want);
  ASSERT_EQ(r->Rows.size(), 2u);
  const std::vector<TDriverValue> row1 = {
      TDriverValue::MakeInteger(1), TDriverValue::MakeText("Ann"),        TDriverValue::MakeText("x"),
      TDriverValue::MakeFloat(1.5), Qty,                                  TDriverValue::MakeText("2024-01-05"),
      TDriverValue::MakeText(Seen), TDriverValue::MakeInteger(1), TDriverValue::MakeBlob(std::string("\x01\x02", 2))};
  EXPECT_EQ(r->Rows[0], row1);
  EXPECT_EQ(r->Rows[1][0], TDriverValue::MakeInteger(2));
  for (std::size_t c = 1; c < 9; ++c) EXPECT_EQ(r->Rows[1][c].kind, TDriverValue::Null) << c;
}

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

inline std::string OdbcShell(const std::string& sql) { return SqliteShell(OdbcScratch() / "f.db", sql); }
inline void MakePeople() { MakePeopleDb(OdbcScratch() / "f.db"); }

}  // namespace vantrel::testing
