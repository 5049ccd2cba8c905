// Statement splitting, dispatch, CONNECT, sub-selects and table lookup.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "rtl/exceptions.h"
#include "sql_test_catalog.h"

namespace vantrel::sql {
namespace {

using testing::Db;
using V = std::vector<std::string>;

TEST(SqlDirect, ResultsAndErrorTexts) {
  struct Case {
    const char* sql;
    // Run returns -1 when a statement without a result is done, 0 when nothing was done and a
    // positive number for a result set. A 0 may come with an empty error text, so callers must
    // test the number and not the text.
    int32_t result;  // 99: a result-set number
    const char* error;
  } cases[] = {
      {"", 0, "Empty SQL statement"},
      {"   ", 0, ""},
      {";;", 0, ""},
      {"CREATE TABLE n (a); INSERT INTO n VALUES (1)", -1, "OK"},
      {"SELECT DISTINCT a FROM t", 0, "Unknown SQL command"},
      {"FROM t", 0, "Unknown SQL command"},
      {"!x", 0, "No tokens"},
      {"INSERT INTO t", 0, ""},
      {"CONNECT TO", 0, "Expected 2 statement parts"},
      {"CONNECT TO '/no/such/folder'", 0, "Catalog /no/such/folder does not exist"},
      {"SELECT * FROM t;", 99, "OK"},
  };
  for (const Case& c : cases) {
    Db db;
    const int32_t r = db.Run(c.sql);
    // The exact number of the result set does not matter here, only that there is one.
    if (c.result == 99)
      EXPECT_GT(r, 0) << c.sql;
    else
      EXPECT_EQ(r, c.result) << c.sql;
    EXPECT_EQ(db.e.Error(), c.error) << c.sql;
  }
  Db db;
  // The result of the last statement is returned. Its set is the newest, so its number equals the
  // count of sets.
  const int32_t n = db.Run("CREATE TABLE n (a); INSERT INTO n VALUES (1); SELECT * FROM n");
  EXPECT_EQ(n, db.e.GetRecordSetCount());
  EXPECT_EQ(db.Rows(n), V{"1"});
  EXPECT_EQ(db.e.Error(), "OK");
}

// Statements with their last parts missing fail through the error text,
// never by raising, and change nothing.
TEST(SqlDirect, StatementsCutShortFailWithoutRaising) {
  // Several of these leave the error text empty, so the result 0 is their only sign of failure.
  // Where a position is given it counts from 1: 30 is the parenthesis that is never closed.
  struct Case {
    const char* sql;
    const char* error;
  } cases[] = {
      {"DELETE", "DELETE: FROM expected"},
      {"DELETE FROM", "DELETE: table name missing"},
      {"DELETE FROM t WHERE", "`WHERE` expected but `WHERE` found."},
      {"DELETE t", ""},
      {"UPDATE", ""},
      {"UPDATE t SET", ""},
      {"UPDATE t SET a =", ""},
      {"UPDATE t SET qty = 1 WHERE", "UPDATE: missing expression after WHERE"},
      {"INSERT", ""},
      {"INSERT INTO", ""},
      {"INSERT INTO t VALUES", ""},
      {"INSERT INTO t VALUES (", "SQLInsert: missing VALUES"},
      {"INSERT INTO t VALUES (1,", "SQLInsert: missing ) after VALUES"},
      {"INSERT INTO t (id", ""},
      {"INSERT INTO t SELECT", ""},
      {"SELECT", "SELECT: Need at least 4 token"},
      {"SELECT id FROM", "SELECT: Need at least 4 token"},
      {"SELECT id FROM t WHERE", "SELECT: missing expression after WHERE"},
      {"SELECT id FROM t WHERE id =", "Expression error: Malformed expression"},
      {"SELECT id FROM t WHERE id in (select id from", "Syntax error at position 30"},
      {"SELECT id FROM t,", "SELECT: join table missing"},
      {"CREATE", ""},
      {"CREATE TABLE n (", ""},
      {"DROP", ""},
      {"DROP TABLE", ""},
      {"ALTER TABLE", ""},
      {"ALTER TABLE t ADD COLUMN", ""},
      {"ASSIGN TO v", "SELECT: Need at least 4 token"},
      {"SAVE TABLE", "SAVE TABLE: missing tablename"},
      {"RELEASE TABLE", "RELEASE TABLE: table name missing"},
      {"CONNECT TO", "Expected 2 statement parts"},
  };
  for (const Case& c : cases) {
    Db db;
    // Starts at 1, so that an exception, which would skip the assignment, cannot pass for the
    // expected 0.
    int32_t r = 1;
    EXPECT_NO_THROW(r = db.Run(c.sql)) << c.sql;
    EXPECT_EQ(r, 0) << c.sql;
    EXPECT_EQ(db.e.Error(), c.error) << c.sql;
    // Compares the whole table with its starting content, so a change to a single cell would show.
    EXPECT_EQ(db.Read("t"), testing::kSalesTable) << c.sql;
    EXPECT_FALSE(db.Exists("n")) << c.sql;
  }
}

TEST(SqlDirect, StopsAtTheFailingStatement) {
  Db db;
  // The first DELETE stays in force, as there is no rollback across statements. The third would
  // empty the table, so the two rows left show that it did not run.
  EXPECT_EQ(db.Refused("DELETE FROM t WHERE id = 1; SELECT a FROM nosuch; DELETE FROM t"),
            "SELECT: can not find table nosuch");
  EXPECT_EQ(db.Table("t"), (V{"2|Rome|1|10|bob", "3|Oslo|5|4|cid"}));
}

TEST(SqlDirect, CatalogsAndConnect) {
  Db db;
  EXPECT_EQ(db.Run("CONNECT TO '/no/such/folder'"), 0);
  // A failed CONNECT keeps the catalog that was in use.
  EXPECT_EQ(db.e.Catalog(), db.Cat());
  // The name for a database in memory is recognised in either case and with blanks around it.
  for (const char* mem : {"CONNECT TO ':MEMORY:'", "CONNECT TO ' :memory: '"}) {
    EXPECT_EQ(db.Run(mem), -1) << mem;
    EXPECT_EQ(db.e.Error(), "OK");
    EXPECT_TRUE(db.e.InMemory());
  }
}

TEST(SqlSplit, QuotesSlashAndJoin) {
  struct Case {
    const char* text;
    V pieces;
  } cases[] = {
      {"a;b", {"a", "b"}},
      {"a';'b;c", {"a';'b", "c"}},
      {"a\";\"b;c", {"a\";\"b", "c"}},
      {"a`;`b;c", {"a`;`b", "c"}},
      {"a/;b;c", {"a/;b", "c"}},
      {"a;", {"a", ""}},
      {"", {}},
      {";", {"", ""}},
  };
  // A semicolon within quotes or after a slash does not split, and the slash stays in the piece. A
  // semicolon at the end gives an empty last piece, while an empty text gives no pieces.
  for (const Case& c : cases) {
    V got;
    TruqSQL::Split(c.text, got);
    EXPECT_EQ(got, c.pieces) << c.text;
  }
  // Join puts semicolons between the pieces and nothing else.
  EXPECT_EQ(TruqSQL::Join({"a", "b", "c"}), "a;b;c");
  EXPECT_EQ(TruqSQL::Join({}), "");
}

TEST(SqlDirect, LineBreaksAreBlanks) {
  {
    Db db;
    // If the line break were simply dropped, the table name and WHERE would run together.
    EXPECT_EQ(db.Run("DELETE FROM t\nWHERE id = 1"), -1);
    EXPECT_EQ(db.Table("t").size(), 2u);
  }
  {
    Db db;
    EXPECT_EQ(db.Run("UPDATE t SET qty = 0\nWHERE id = 2"), -1);
    // Only row 2 has changed. Had the statement ended at the line break, qty would be 0 in all
    // three rows.
    EXPECT_EQ(db.Table("t"), (V{"1|Oslo|3|2.5|ann", "2|Rome|0|10|bob", "3|Oslo|5|4|cid"}));
  }
  {
    Db db;
    EXPECT_EQ(db.Query("SELECT id\tFROM t\rWHERE qty > 1"), (V{"1", "3"}));
    EXPECT_EQ(db.Query("SELECT id\r\nFROM t\r\nWHERE qty > 1"), (V{"1", "3"}));
  }
}

TEST(SqlDirect, StatementsReadOnlyInPartNeverRun) {
  // Positions count from 1 after leading blanks are removed: in the case that begins with a line
  // break, 28 is the quote before bob, counted from the D of DELETE. For 1.2.3 the position is
  // where the number starts.
  struct Case {
    const char* sql;
    const char* error;
  } cases[] = {
      {"DELETE FROM t WHERE a = \"x\"", "Syntax error at position 25"},
      {"DELETE FROM t WHERE a != 1", "Syntax error at position 23"},
      {"SELECT a FROM t WHERE b = 'x", "Syntax error at position 27"},
      {"SELECT id FROM t WHERE qty > 1.2.3", "Syntax error at position 30"},
      {"\r\n  DELETE FROM t WHERE name = \"bob\"  ", "Syntax error at position 28"},
      {"DELETE FROM t WHERE id in (1, 2", "Syntax error at position 27"},
  };
  for (const Case& c : cases) {
    Db db;
    EXPECT_EQ(db.Run(c.sql), 0) << c.sql;
    EXPECT_EQ(db.e.Error(), c.error) << c.sql;
    // A DELETE that ran on just the part that could be read might remove rows, so the three rows
    // must still be there.
    EXPECT_EQ(db.Table("t").size(), 3u) << c.sql;
  }
}

TEST(SqlSubSelect, InAnyCaseAndReleased) {
  Db db({{"t", testing::kSalesTable}, {"u", "id\n1\n3\n"}});
  EXPECT_EQ(db.Query("SELECT name FROM t WHERE id in (select id FROM u)"), (V{"ann", "cid"}));
  EXPECT_EQ(db.Query("SELECT name FROM t WHERE id in (SELECT id FROM u)"), (V{"ann", "cid"}));
  // Each sub-select builds a set of its own while it runs, and that set has to be gone afterwards.
  EXPECT_EQ(db.e.GetRecordSetCount(), 2);  // t and u; no result left
  // The sub-select finds nothing, so "in" is false for each row and "not" keeps all three.
  EXPECT_EQ(db.Query("SELECT name FROM t WHERE not (id in (select id FROM u WHERE id > 5))"),
            (V{"ann", "bob", "cid"}));

  // An error within the sub-select fails the outer DELETE before any row is removed.
  EXPECT_EQ(db.Refused("DELETE FROM t WHERE id in (select id FROM nosuch)"), "SELECT: can not find table nosuch");
  EXPECT_EQ(db.Table("t").size(), 3u);

  // The order matters: rows 1 and 3 of t go while u still holds both ids. Only then does u lose 1
  // and gain 9.
  EXPECT_EQ(db.Run("DELETE FROM t WHERE id in (select id FROM u); DELETE FROM u WHERE id = 1; INSERT INTO u VALUES (9)"),
            -1);
  EXPECT_EQ(db.Table("t"), V{"2|Rome|1|10|bob"});
  EXPECT_EQ(db.Table("u"), (V{"3", "9"}));
}

TEST(SqlTables, IndexOfTableAndInCatalog) {
  Db db({{"users", "id\n1\n"}});
  TruqSQL fresh;
  EXPECT_EQ(fresh.IndexOfTable("users"), -1);
  // Before the table is loaded its name must match the file exactly. Once it is loaded, the lookup
  // ignores case, so "USERS" finds it below.
  EXPECT_EQ(db.e.IndexOfTable("Users"), -1);
  EXPECT_GT(db.e.IndexOfTable("users"), 0);
  EXPECT_EQ(db.e.IndexOfTable("USERS"), db.e.IndexOfTable("users"));
  EXPECT_TRUE(db.e.InCatalog("users"));
  EXPECT_FALSE(db.e.InCatalog("Users"));
  // A name with a path in it does not count as a table of the catalog.
  EXPECT_FALSE(db.e.InCatalog("../cat/users"));
  db.Run("RELEASE TABLE users");
  EXPECT_TRUE(db.e.InCatalog("users"));  // the file only

  Db mem;
  ASSERT_EQ(mem.Run("CONNECT TO ':memory:'"), -1);
  EXPECT_EQ(mem.Refused("SELECT * FROM m"), "SELECT: can not find table m");
  // ALTER TABLE succeeds on a name that the SELECT before it could not find. Afterwards m can be
  // read, with the column c and no rows.
  EXPECT_EQ(mem.Run("ALTER TABLE m ADD COLUMN c"), -1);
  const int32_t n = mem.Run("SELECT * FROM m");
  ASSERT_GT(n, 0);
  EXPECT_EQ(mem.Columns(n), "c");
  EXPECT_TRUE(mem.Rows(n).empty());
  EXPECT_FALSE(mem.e.InCatalog("m"));
}

TEST(SqlTables, NamesNeverLeaveTheCatalog) {
  Db db;
  // This is the file that '../x' would reach if table names were used as paths unchecked.
  db.dir.Write("x.csv", "a\nsecret\n");  // beside the catalog folder
  struct Case {
    const char* sql;
    const char* error;
  } cases[] = {
      {"CREATE TABLE '../x' (a)", "Invalid table name ../x"},
      {"DROP TABLE '../x'", "Invalid table name ../x"},
      {"SELECT * FROM '../x'", "SELECT: can not find table ../x"},
      {"DROP TABLE 'a/b'", "Invalid table name a/b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(db.Run(c.sql), 0) << c.sql;
    EXPECT_EQ(db.e.Error(), c.error) << c.sql;
  }
  // The result is not checked, because the refusal under test is the one from SAVE TABLE, the step
  // that would write the file.
  db.Run("ASSIGN TO '../v' SELECT * FROM t");
  EXPECT_EQ(db.Refused("SAVE TABLE '../v'"), "Invalid table name ../v");
  // The refused CREATE and DROP have neither overwritten nor removed the file.
  EXPECT_EQ(db.dir.Read("x.csv"), "a\nsecret\n");
  EXPECT_FALSE(db.dir.Exists("v.csv"));

  // An engine that was never connected has no folder to write to. The one in memory further down
  // gives the same error.
  TruqSQL none;
  for (const char* sql : {"CREATE TABLE n (a)", "DROP TABLE n"}) {
    EXPECT_EQ(none.SQLDirect(sql), 0) << sql;
    EXPECT_EQ(none.Error(), "No catalog folder") << sql;
  }
  TruqSQL mem;
  mem.SQLDirect("CONNECT TO ':memory:'");
  EXPECT_EQ(mem.SQLDirect("CREATE TABLE n (a)"), 0);
  EXPECT_EQ(mem.Error(), "No catalog folder");
  mem.SQLDirect("SELECT * FROM m");
  EXPECT_EQ(mem.SQLDirect("SAVE TABLE m"), 0);
  EXPECT_EQ(mem.Error(), "No catalog folder");
}

TEST(SqlDirect, ExceptionsPassThroughAndChangeNothing) {
  Db db;
  // The second row has one cell, so reading column b there raises. The row that would match comes
  // after it.
  db.Write("s", "a;b\n1;x\n2\n3;y\n");
  EXPECT_THROW(db.Run("DELETE FROM s WHERE b = 'y'"), Exception);
  EXPECT_EQ(db.Table("s").size(), 3u);
  try {
    db.Run("DELETE FROM s WHERE b = 'y'");
  } catch (const Exception& e) {
    // The message from the row object arrives unchanged; 1 is the number of cells in the short
    // row.
    EXPECT_EQ(e.Message(), "fieldcount:1");
  }
  // The exception must not leave a query behind on the engine.
  EXPECT_EQ(db.e.QueryCount(), 0);

  // The text abc in the third row cannot serve as a condition. Rows 1 and 2 have been tested by
  // then, and their ids must still be unchanged.
  Db five({{"t", "id;v\n1;1\n2;2\n3;abc\n4;4\n5;5\n"}});
  EXPECT_THROW(five.Run("UPDATE t SET id = 0 WHERE v"), EVariantError);
  EXPECT_EQ(five.Table("t"), (V{"1|1", "2|2", "3|abc", "4|4", "5|5"}));
  const int32_t sets = five.e.GetRecordSetCount();
  EXPECT_THROW(five.Run("SELECT id FROM t WHERE upper(v)"), EVariantError);
  // The result begun by the failed SELECT has been released.
  EXPECT_EQ(five.e.GetRecordSetCount(), sets);
}

}  // namespace
}  // namespace vantrel::sql

namespace vantrel::sql {
namespace {

// Engines on different threads share nothing: each keeps its own error
// text, tables and results (run under ThreadSanitizer by make tsan).
TEST(SqlThreads, EnginesOnTwoThreads) {
  testing::Db a, b;
  // Each thread is given its own engine and its own output variables, so nothing here needs a
  // lock.
  auto work = [](testing::Db& db, const char* city, std::string& last_error, int& rows) {
    for (int i = 0; i < 100; ++i) {
      // The first statement succeeds and the second fails with the city in its message, so an
      // error text shared between engines would show the wrong city.
      const int32_t n = db.Run(std::string("SELECT id, upper(name) AS u FROM t WHERE city = '") + city +
                               "' ORDER BY #id DESC; SELECT a FROM nosuch_" + city);
      (void)n;
      last_error = db.e.Error();
      const int32_t r = db.Run(std::string("SELECT city, count(*) AS n FROM t WHERE city = '") + city +
                               "' GROUP BY city");
      rows = r > 0 ? db.e.GetRecordSet(r)->GetRecordCount() : -1;
      // Released on each pass, or the grouped results would pile up over the 100 rounds.
      if (r > 0) db.e.ReleaseRecordSet(r);
    }
  };
  std::string ea, eb;
  int ra = 0, rb = 0;
  // std::thread copies its arguments, so std::ref is needed for the work to reach the variables
  // declared here.
  std::thread ta(work, std::ref(a), "Oslo", std::ref(ea), std::ref(ra));
  std::thread tb(work, std::ref(b), "Rome", std::ref(eb), std::ref(rb));
  // The outputs may be read only after both joins; before that the threads are still writing them.
  ta.join();
  tb.join();
  EXPECT_EQ(ea, "SELECT: can not find table nosuch_Oslo");
  EXPECT_EQ(eb, "SELECT: can not find table nosuch_Rome");
  // Oslo has two rows but forms one group, so the grouped result has one row, as for Rome.
  EXPECT_EQ(ra, 1);
  EXPECT_EQ(rb, 1);
}

}  // namespace
}  // namespace vantrel::sql
