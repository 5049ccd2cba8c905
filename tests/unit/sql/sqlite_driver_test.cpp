// The SQLite back end against the real library, checked with the sqlite3
// shell.
#include "sql/sqlite_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "people_db.h"
#include "rtl/exceptions.h"
#include "sql/client_library.h"

namespace vantrel::sql {
namespace {

using vantrel::testing::DbErrorText;
using vantrel::testing::TempFolder;

// Runs TSQLiteDriver on files in a temporary folder and checks the stored data with the sqlite3
// shell, which opens the file on its own and so sees nothing but committed work. Most tests take
// the same path: SqliteFile makes the settings, Connect opens the file, and Execute runs a text
// and hands back rows, or null when none were asked for. Errors arrive as exceptions, which
// DbErrorText turns into text for comparison. The last test covers TClientLibrary, the loader of
// shared libraries, by itself.
std::string SqliteDriverShell(const TempFolder& t, const std::string& db, const std::string& sql) {
  return vantrel::testing::SqliteShell(t / db, sql);
}


// A path is all these tests set; the remaining connection settings stay empty.
TDriverConnectParams SqliteFile(const std::string& path) { return TDriverConnectParams{path, "", "", {}}; }

TEST(SQLiteDriver, DeclaredTypesGiveFieldTypes) {
  struct Case {
    const char* decl;
    TFieldType type;
    int32_t size;
  } cases[] = {
      {"INTEGER", ftLargeint, 0},      {"bigint", ftLargeint, 0},       {"POINT", ftLargeint, 0},
      {"VARCHAR(20)", ftString, 20},   {"char( 7 )", ftString, 7},      {"TEXT", ftMemo, 0},
      {"CLOB", ftMemo, 0},             {"BLOB", ftBlob, 0},             {"REAL", ftFloat, 0},
      {"FLOAT", ftFloat, 0},           {"DOUBLE PRECISION", ftFloat, 0}, {"BOOLEAN", ftBoolean, 0},
      {"DATETIME", ftDateTime, 0},     {"TIMESTAMP", ftDateTime, 0},    {"DATE", ftDate, 0},
      {"TIME", ftTime, 0},             {"NUMERIC", ftFloat, 0},         {"DECIMAL(10,2)", ftFloat, 0},
      {"VARCHAR(99999999999)", ftMemo, 0},
  };
  for (const Case& c : cases) {
    // The type follows from parts of the declared name: POINT becomes an integer because it
    // contains INT. A length in parentheses becomes Size, blanks allowed, but 99999999999 does not
    // fit 32 bits and the column turns into a memo of size 0.
    const TDriverColumn col = SQLiteColumn("c", c.decl);
    EXPECT_EQ(col.DataType, c.type) << c.decl;
    EXPECT_EQ(col.Size, c.size) << c.decl;
  }
}

TEST(SQLiteDriver, ReadsColumnsAndRowsAsTheShellDoes) {
  TempFolder t;
  vantrel::testing::MakePeopleDb(t / "f.db");
  TSQLiteDriver d;
  d.Connect(SqliteFile(t / "f.db"));
  ASSERT_TRUE(SQLiteLibraryLoaded());
  auto r = d.Execute("select * from t order by id", true);
  vantrel::testing::ExpectPeopleResult(r.get(), ftLargeint, TDriverValue::MakeInteger(3), "2024-01-05 13:05:07");
  // The picture is read through hex because its bytes are not printable. The shell prints NULL as
  // nothing, hence "2||".
  EXPECT_EQ(SqliteDriverShell(t, "f.db", "select id, name, hex(pic) from t order by id"), "1|Ann|0102\n2||\n");
}

TEST(SQLiteDriver, UndeclaredColumnsTakeTheFirstRowsStorageClass) {
  TempFolder t;
  TSQLiteDriver d;
  d.Connect(SqliteFile(t / "g.db"));
  // Computed columns have no declared type, so the value in the first row decides. A NULL there,
  // or a result without rows, falls back to ftMemo.
  auto r = d.Execute("select 1 as a, 2.5 as b, 'x' as c, x'00' as d, null as e", true);
  ASSERT_TRUE(r);
  const TFieldType want[] = {ftLargeint, ftFloat, ftMemo, ftBlob, ftMemo};
  ASSERT_EQ(r->Columns.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r->Columns[i].DataType, want[i]) << i;
  auto none = d.Execute("select 1 as a where 0", true);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->Rows.empty());
  EXPECT_EQ(none->Columns[0].DataType, ftMemo);
}

TEST(SQLiteDriver, EveryStatementOfATextRunsAndOnlyOneReturnsRows) {
  TempFolder t;
  TSQLiteDriver d;
  d.Connect(SqliteFile(t / "f.db"));
  d.StartTransaction();
  // The comment after the last semicolon is not taken for a statement, and null comes back because
  // no rows were asked for.
  EXPECT_EQ(d.Execute("CREATE TABLE u(a); INSERT INTO u VALUES (1);\n INSERT INTO u VALUES (2); -- done", false),
            nullptr);
  // The shell is a separate connection and would not see the two rows before this commit.
  d.Commit();
  EXPECT_EQ(SqliteDriverShell(t, "f.db", "select count(*) from u"), "2\n");
  // A text with statements before its query runs them all, those after it
  // too (a data set reopened on a text that ExecSQL ran whole).
  auto all = d.Execute("insert into u values (7); select count(*) from u; insert into u values (8)", true);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->Rows[0][0], TDriverValue::MakeInteger(3));
  EXPECT_EQ(d.Execute("select count(*) from u", true)->Rows[0][0], TDriverValue::MakeInteger(4));
  EXPECT_EQ(d.Execute("delete from u where a > 2", false), nullptr);
  EXPECT_EQ(DbErrorText([&] { d.Execute("select 1; select 2", true); }), "Only one statement can return rows");
  // Nothing after the statement that returns rows runs: the DELETE of a
  // value pasted into the text is refused with it, before the query runs.
  EXPECT_EQ(DbErrorText([&] { d.Execute("select a from u where a = 'x'; DELETE FROM u", true); }),
            "A query that returns rows must be the last statement of its text");
  EXPECT_EQ(DbErrorText([&] { d.Execute("select a from u; garbage", true); }), "near \"garbage\": syntax error");
  // Still 2 rows: none of the refused texts changed the table.
  EXPECT_EQ(SqliteDriverShell(t, "f.db", "select count(*) from u"), "2\n");
  // Rows of a statement run without a result are read and dropped.
  EXPECT_EQ(d.Execute("WITH x AS (SELECT 1) SELECT * FROM x", false), nullptr);
  auto r = d.Execute("insert into u values (3); select count(*) as n from u", true);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Rows[0][0], TDriverValue::MakeInteger(3));
}

TEST(SQLiteDriver, ErrorsCarryTheLibrarysText) {
  TempFolder t;
  t.Write("text.db", "this is no database\n");
  struct Case {
    std::string file;
    std::string sql;
    std::string message;
  } cases[] = {
      {t / "f.db", "SELEKT 1", "near \"SELEKT\": syntax error"},
      {t / "f.db", "SHOW x", "near \"SHOW\": syntax error"},
      {t / "f.db", "select * from nosuch", "no such table: nosuch"},
      {t / "text.db", "INSERT INTO t VALUES (1)", "file is not a database"},
  };
  for (const Case& c : cases) {
    TSQLiteDriver d;
    d.Connect(SqliteFile(c.file));
    EXPECT_EQ(DbErrorText([&] { d.Execute(c.sql, true); }), c.message) << c.sql;
    // SQLite reads the file when a statement needs it, so even text.db connects and fails in
    // Execute. A failed statement leaves the connection open.
    EXPECT_TRUE(d.Connected());
  }
  EXPECT_EQ(t.Read("text.db"), "this is no database\n");
  TSQLiteDriver d;
  EXPECT_EQ(DbErrorText([&] { d.Connect(SqliteFile("")); }), "Database name is empty");
  // The length 6 keeps the zero byte and the b behind it; without it the name would be a plain
  // "a.db" and be accepted.
  EXPECT_EQ(DbErrorText([&] { d.Connect(SqliteFile(std::string("a.db\0b", 6))); }),
            "Connection setting DatabaseName holds a character that is not allowed");
  EXPECT_EQ(DbErrorText([&] { d.Connect(SqliteFile(t / "no/such/f.db")); }), "unable to open database file");
  EXPECT_FALSE(d.Connected());
  // A failed Connect must not create the folders of its path.
  EXPECT_FALSE(t.Exists("no"));
  EXPECT_EQ(DbErrorText([&] { d.Execute("select 1", true); }), "Database not connected");
}

TEST(SQLiteDriver, TransactionsAndInsertIds) {
  TempFolder t;
  vantrel::testing::MakePeopleDb(t / "f.db");
  {
    TSQLiteDriver d;
    d.Connect(SqliteFile(t / "f.db"));
    d.StartTransaction();
    d.Execute("INSERT INTO t(name) VALUES ('new')", false);
    // The two people already stored have ids 1 and 2, so the new row gets 3.
    EXPECT_EQ(d.LastInsertId(), 3);
    d.Commit();
    d.StartTransaction();
    d.Execute("INSERT INTO t(name) VALUES ('lost')", false);
    d.Rollback();
    // This transaction is left open for the driver's destructor, and its row must be gone
    // afterwards. The inner block makes the close happen before the shell looks.
    d.StartTransaction();
    d.Execute("INSERT INTO t(name) VALUES ('open')", false);
  }  // closed with a transaction open
  EXPECT_EQ(SqliteDriverShell(t, "f.db", "select id from t where name='new'"), "3\n");
  // Two people plus "new" make 3; neither "lost" nor "open" was kept.
  EXPECT_EQ(SqliteDriverShell(t, "f.db", "select count(*) from t"), "3\n");
}

TEST(SQLiteDriver, ThreadsWithTheirOwnFiles) {
  TempFolder t;
  std::vector<std::thread> threads;
  // Sized before the threads start, so each writes its own element without a lock and the vector
  // does not move.
  std::vector<std::string> errors(8);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      // An exception leaving a thread function would end the whole process, so its text is stored
      // and compared after the join.
      try {
        TSQLiteDriver d;
        d.Connect(SqliteFile(t / ("t" + std::to_string(i) + ".db")));
        d.StartTransaction();
        d.Execute("create table r(a)", false);
        for (int k = 0; k < 200; ++k) d.Execute("insert into r values (" + std::to_string(k) + ")", false);
        d.Commit();
      } catch (const Exception& e) {
        errors[i] = e.Message();
      }
    });
  for (auto& th : threads) th.join();
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(errors[i], "");
    EXPECT_EQ(SqliteDriverShell(t, "t" + std::to_string(i) + ".db", "select count(*) from r"), "200\n");
  }
}

TEST(ClientLibrary, MissingFileOrSymbolNamesTheLibrary) {
  TClientLibrary missing("/no/such/libsqlite3.so.0");
  const std::string m = DbErrorText([&] { missing.Load([](TClientLibrary&, void*) {}); });
  // Finding the text at position 0 tests for a prefix, because the rest of the message comes from
  // the system's loader.
  EXPECT_EQ(m.rfind("Cannot load /no/such/libsqlite3.so.0: /no/such/libsqlite3.so.0: cannot open shared object", 0),
            0u)
      << m;
  EXPECT_FALSE(missing.Loaded());
  TClientLibrary lib("libsqlite3.so.0");
  // The library itself opens here, but a symbol that cannot be found makes the whole load fail,
  // and Loaded stays false.
  const std::string s = DbErrorText([&] { lib.Load([](TClientLibrary& l, void* h) { l.Symbol(h, "sqlite3_nosuch"); }); });
  EXPECT_EQ(s.rfind("Cannot load libsqlite3.so.0: ", 0), 0u) << s;
  EXPECT_NE(s.find("sqlite3_nosuch"), std::string::npos) << s;
  EXPECT_FALSE(lib.Loaded());
  lib.Load([](TClientLibrary& l, void* h) { l.Symbol(h, "sqlite3_open_v2"); });  // a failure may be retried
  EXPECT_TRUE(lib.Loaded());
}

}  // namespace
}  // namespace vantrel::sql
