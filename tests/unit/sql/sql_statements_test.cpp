// The data statements.
#include <gtest/gtest.h>

#include <unistd.h>

#include "rtl/exceptions.h"
#include "sql_test_catalog.h"

namespace vantrel::sql {
namespace {

using testing::Db;
using V = std::vector<std::string>;

// CREATE writes a file holding just the header and does not open it; the INSERT at the end loads
// it on demand. A refused column name must leave no file behind.
TEST(SqlCreateDropAlter, Create) {
  Db db;
  EXPECT_EQ(db.Run("CREATE TABLE n (a, b)"), -1);
  EXPECT_EQ(db.Read("n"), "a;b");
  EXPECT_EQ(db.e.IndexOfRecordSet("n"), -1);
  EXPECT_EQ(db.Refused("CREATE TABLE n (a, b)"), "Table already exist");
  EXPECT_EQ(db.Refused("CREATE TABLE m ( )"), "");
  EXPECT_EQ(db.Run("CREATE TABLE k (id int, name text)"), -1);
  EXPECT_EQ(db.Read("k"), "idint;nametext");
  EXPECT_EQ(db.Refused("CREATE TABLE q ('a\"b', c)"), "Invalid column name a\"b");
  EXPECT_FALSE(db.Exists("q"));
  EXPECT_EQ(db.Refused("ALTER TABLE t ADD COLUMN 'x;y'"), "Invalid column name x;y");
  // The new table opens with its columns and no rows.
  EXPECT_EQ(db.Run("INSERT INTO n VALUES (1, 2)"), -1);
  EXPECT_EQ(db.Table("n"), V{"1|2"});
}

// DROP removes both the file and the open record set, and uncommitted changes do not hold it back.
TEST(SqlCreateDropAlter, Drop) {
  Db db;
  db.Run("UPDATE t SET qty = 0");
  EXPECT_EQ(db.Run("DROP TABLE t"), -1);
  EXPECT_FALSE(db.Exists("t"));
  EXPECT_EQ(db.e.IndexOfRecordSet("t"), -1);
  // Puts the file back so that t can be opened again as the source of v.
  db.Write("t", testing::kSalesTable);
  db.Run("ASSIGN TO v SELECT * FROM t");
  // A variable has no file, and DROP works on the file, so v cannot be dropped this way.
  EXPECT_EQ(db.Refused("DROP TABLE v"), "DROP TABLE: can not find file " + db.File("v"));
  EXPECT_EQ(db.Refused("DROP t"), "");
}

// ALTER changes the open set and marks it modified; the file keeps its old content until COMMIT.
TEST(SqlCreateDropAlter, Alter) {
  Db db;
  // The literal after the column name fills the new column in the existing rows.
  EXPECT_EQ(db.Run("ALTER TABLE t ADD COLUMN c 'x'"), -1);
  EXPECT_EQ(db.Table("t").front(), "1|Oslo|3|2.5|ann|x");
  EXPECT_TRUE(db.e.GetRecordSet(db.e.IndexOfTable("t"))->Modified);
  EXPECT_EQ(db.Read("t"), testing::kSalesTable);
  // Adding C is refused because c already exists, so column names are compared without regard to
  // case. These refusals return 0 with an empty error text, which leaves the return value as the
  // only sign of failure.
  for (const char* sql : {"ALTER TABLE t ADD COLUMN C", "ALTER TABLE t DROP COLUMN nosuch", "ALTER TABLE nosuch ADD COLUMN c",
                          "ALTER TABLE t SET COLUMN c"}) {
    EXPECT_EQ(db.Run(sql), 0) << sql;
    EXPECT_EQ(db.e.Error(), "") << sql;
  }
  EXPECT_EQ(db.Run("ALTER TABLE t DROP COLUMN city"), -1);
  EXPECT_EQ(db.Table("t").front(), "1|3|2.5|ann|x");
  EXPECT_EQ(db.Run("COMMIT"), -1);
  // Twenty characters are exactly the new header with its line break: city is gone and c stands
  // last.
  EXPECT_EQ(db.Read("t").substr(0, 20), "id;qty;price;name;c\n");
}

// Values are stored as text and not evaluated, so 1 + 2 arrives as "1+2". With fewer values than
// columns the rest stay empty; more values than columns are refused. A doubled quote reads as two
// literals, hence the complaint about a missing comma.
TEST(SqlInsert, Values) {
  struct Case {
    const char* sql;
    int32_t result;
    const char* error;
    // nullptr marks a refused statement, after which the table must still have its original three
    // rows.
    const char* last_row;  // the table's last row afterwards
  } cases[] = {
      {"INSERT INTO t VALUES ('a,b', 2)", -1, "OK", "a,b|2|||"},
      {"INSERT INTO t (qty) VALUES (5)", -1, "OK", "||5||"},
      {"INSERT INTO t VALUES (5)", -1, "OK", "5||||"},
      {"INSERT INTO t VALUES (1 + 2)", -1, "OK", "1+2||||"},
      {"INSERT INTO t VALUES (-5)", -1, "OK", "-5||||"},
      {"INSERT INTO t VALUES ('it''s', 'x;y')", 0, "INSERT INTO parsing values:missing ,", nullptr},
      {"INSERT INTO t (id, qty) VALUES (1)", 0, "INSERT INTO: number of columns and values is different", nullptr},
      {"INSERT INTO t VALUES (1, 2, 3, 4, 5, 6)", 0, "INSERT INTO: number of columns and values is different", nullptr},
      {"INSERT INTO t VALUES ()", 0, "SQLInsert: no values after VALUES", nullptr},
      {"INSERT INTO t VALUES ('a' 'b')", 0, "INSERT INTO parsing values:missing ,", nullptr},
      {"INSERT INTO t VALUES (1,)", 0, "INSERT INTO parsing values:empty", nullptr},
      {"INSERT INTO t VALUES (1), (2)", 0, "SQLInsert: unexpected ,", nullptr},
      {"INSERT INTO t (id, qty)", 0, "SQLInsert: missing VALUES", nullptr},
      {"INSERT INTO t VALUES 1 2", 0, "SQLInsert: missing ( after VALUES", nullptr},
      {"INSERT INTO t VALUES (1, 2", 0, "SQLInsert: missing ) after VALUES", nullptr},
      {"INSERT INTO nosuch VALUES (1)", 0, "Table nosuch not open", nullptr},
      {"INSERT INTO t (nosuch) VALUES (1)", 0, "", nullptr},
      {"INSERT INTO t () VALUES (1)", 0, "", nullptr},
      {"INSERT t VALUES (1)", 0, "", nullptr},
  };
  for (const Case& c : cases) {
    Db db;
    EXPECT_EQ(db.Run(c.sql), c.result) << c.sql;
    EXPECT_EQ(db.e.Error(), c.error) << c.sql;
    V rows = db.Table("t");
    if (c.last_row) {
      // Must stop the test on failure, since back() on an empty vector is undefined.
      ASSERT_EQ(rows.size(), 4u) << c.sql;
      EXPECT_EQ(rows.back(), c.last_row) << c.sql;
    } else {
      EXPECT_EQ(rows.size(), 3u) << c.sql;
    }
  }
}

// Columns are matched by name and not by position. t2 starts with b, so the row 1;x arrives as
// x|1, and z, which has no source, stays empty.
TEST(SqlInsert, Select) {
  Db db({{"t1", "a;b;c\n1;x;p\n2;y;q\n"}, {"t2", "b;a;z\n"}});
  const int32_t sets = 0;
  EXPECT_EQ(db.Run("INSERT INTO t2 SELECT a, b FROM t1"), -1);
  EXPECT_EQ(db.Table("t2"), (V{"x|1|", "y|2|"}));
  // Only t1 and t2 may remain open: the inner SELECT's temporary result has to be released after
  // success and, as checked below, after a refusal.
  EXPECT_EQ(db.e.GetRecordSetCount(), 2 + sets);  // no result left
  // A SELECT without rows makes the INSERT fail instead of succeeding with nothing added.
  EXPECT_EQ(db.Refused("INSERT INTO t2 SELECT a FROM t1 WHERE a > 5"), "No result records");
  EXPECT_EQ(db.e.GetRecordSetCount(), 2);
  // c exists only in t1, so there is no target column to fill.
  EXPECT_EQ(db.Refused("INSERT INTO t2 SELECT c FROM t1"), "INSERT INTO..SELECT: no mathing fields");
  EXPECT_EQ(db.e.GetRecordSetCount(), 2);
  EXPECT_EQ(db.Refused("INSERT INTO nosuch SELECT c FROM t1"), "INSERT INTO: can not find table nosuch");
  EXPECT_EQ(db.Refused("INSERT INTO t2 SELECT c FROM nosuch"), "SELECT: can not find table nosuch");
}

// Assignments run from left to right on the same row. SET city = name, name = city is therefore no
// swap: city becomes ann first, and name then reads ann back. Any expression error leaves the
// whole table as it was.
TEST(SqlUpdate, Rows) {
  struct Case {
    const char* sql;
    int32_t result;
    const char* error;
    // Empty means that the table must be unchanged.
    V rows;
  } cases[] = {
      {"UPDATE t SET qty = qty + 1 WHERE city = 'Oslo'", -1, "OK",
       {"1|Oslo|4|2.5|ann", "2|Rome|1|10|bob", "3|Oslo|6|4|cid"}},
      {"UPDATE t SET qty = qty + 1", -1, "OK", {"1|Oslo|4|2.5|ann", "2|Rome|2|10|bob", "3|Oslo|6|4|cid"}},
      {"UPDATE t SET city = name, name = city", -1, "OK",
       {"1|ann|3|2.5|ann", "2|bob|1|10|bob", "3|cid|5|4|cid"}},
      {"UPDATE t SET qty = 0 WHERE id in (1, 3)", -1, "OK",
       {"1|Oslo|0|2.5|ann", "2|Rome|1|10|bob", "3|Oslo|0|4|cid"}},
      {"UPDATE t SET name = 'a;b' WHERE id = 2", -1, "OK", {"1|Oslo|3|2.5|ann", "2|Rome|1|10|a;b", "3|Oslo|5|4|cid"}},
      {"UPDATE t SET nosuch = 1", 0, "SELECT dev: can not set output fields", {}},
      {"UPDATE t SET qty = (1", 0, "SELECT dev: can not set output fields", {}},
      {"UPDATE nosuch SET a = 1", 0, "UPDATE: cannot find table nosuch", {}},
      {"UPDATE t SET a", 0, "", {}},
      {"UPDATE t SET price = price * 'abc'", 0,
       "Expression error: Could not convert variant of type (String) into type (Double)", {}},
      {"UPDATE t SET price = 10 / (qty - 1)", 0, "Expression error: Division by zero", {}},
      {"UPDATE t SET name = 'It''s'", 0, "Expression error: Malformed expression", {}},
      {"UPDATE t SET qty = 0 WHERE (id = 1", 0, "Expression error: Unbalanced parentheses", {}},
      {"UPDATE t SET qty = 0 WHERE", 0, "UPDATE: missing expression after WHERE", {}},
  };
  for (const Case& c : cases) {
    Db db;
    EXPECT_EQ(db.Run(c.sql), c.result) << c.sql;
    EXPECT_EQ(db.e.Error(), c.error) << c.sql;
    const V unchanged = {"1|Oslo|3|2.5|ann", "2|Rome|1|10|bob", "3|Oslo|5|4|cid"};
    EXPECT_EQ(db.Table("t"), c.rows.empty() ? unchanged : c.rows) << c.sql;
  }
  Db db;
  // The evaluator has no sign operator, so a negative number has to be written as 0 - 5, as in the
  // next statement. INSERT accepts -5 because it only stores the text.
  EXPECT_EQ(db.Run("UPDATE t SET qty = -5"), 0);
  EXPECT_EQ(db.e.Error().rfind("Expression error: ", 0), 0u) << db.e.Error();
  EXPECT_EQ(db.Run("UPDATE t SET qty = 0 - 5 WHERE id = 1"), -1);
  EXPECT_EQ(db.Table("t").front(), "1|Oslo|-5|2.5|ann");
  // A table without rows: success, nothing marked.
  Db empty({{"e", "a\n"}});
  // With no rows the statement succeeds, but the set must not be marked as modified, or COMMIT
  // would have something to write.
  EXPECT_EQ(empty.Run("UPDATE e SET a = 1"), -1);
  EXPECT_FALSE(empty.e.GetRecordSet(empty.e.IndexOfTable("e"))->Modified);
}

// Rows 1 and 2 evaluate to 10 and 5 before row 3 divides by zero. Every price starts at 0, so a
// value written before the whole table had been evaluated would show. DELETE must likewise give up
// without removing a row.
TEST(SqlUpdate, DivisionByZeroOnTheThirdRowChangesNothing) {
  Db db({{"t", "id;qty;price\n1;1;0\n2;2;0\n3;0;0\n4;4;0\n5;5;0\n"}});
  EXPECT_EQ(db.Refused("UPDATE t SET price = 10 / qty"), "Expression error: Division by zero");
  EXPECT_EQ(db.Table("t"), (V{"1|1|0", "2|2|0", "3|0|0", "4|4|0", "5|5|0"}));
  EXPECT_EQ(db.Refused("DELETE FROM t WHERE 10 / qty = 1"), "Expression error: Division by zero");
  EXPECT_EQ(db.Table("t").size(), 5u);
}

TEST(SqlDelete, Rows) {
  struct Case {
    const char* sql;
    int32_t result;
    const char* error;
    // Rows remaining of the original three.
    std::size_t left;
  } cases[] = {
      {"DELETE FROM t", -1, "OK", 0},
      {"DELETE FROM t WHERE qty = 1 AND city = 'Rome'", -1, "OK", 2},
      {"DELETE FROM t WHERE (qty = 1) AND (city = 'Oslo')", -1, "OK", 3},
      {"DELETE FROM t WHERE id in (1, 3)", -1, "OK", 1},
      {"DELETE FROM t WHERE x", 0, "`WHERE` expected but `WHERE` found.", 3},
      {"DELETE FROM t x y z", 0, "`WHERE` expected but `x` found.", 3},
      {"DELETE FROM t x", 0, "`WHERE` expected but `x` found.", 3},
      {"DELETE FROM nosuch", 0, "", 3},
      {"DELETE t", 0, "", 3},
  };
  for (const Case& c : cases) {
    Db db;
    EXPECT_EQ(db.Run(c.sql), c.result) << c.sql;
    EXPECT_EQ(db.e.Error(), c.error) << c.sql;
    EXPECT_EQ(db.Table("t").size(), c.left) << c.sql;
  }
  Db sub({{"t", testing::kSalesTable}, {"u", "id\n2\n"}});
  // The subquery supplies the list for IN. Table u holds only 2, so just that row goes.
  EXPECT_EQ(sub.Run("DELETE FROM t WHERE id in (select id FROM u)"), -1);
  EXPECT_EQ(sub.Table("t"), (V{"1|Oslo|3|2.5|ann", "3|Oslo|5|4|cid"}));
  Db empty({{"e", "a\n"}});
  EXPECT_EQ(empty.Run("DELETE FROM e"), -1);
}

// Each block has its own engine, because COMMIT and ROLLBACK act on all open tables and would
// carry state over.
TEST(SqlCommit, CommitAndRollback) {
  {
    Db db;
    db.Run("INSERT INTO t VALUES (9, 'x/y', 1)");
    EXPECT_EQ(db.Run("ROLLBACK"), -1);
    EXPECT_EQ(db.Table("t").size(), 3u);
  }
  {
    Db db;
    // The value contains the field separator, so COMMIT has to write it in quotes for it to load
    // again as one field.
    db.Run("INSERT INTO t VALUES (9, 'x;y', 1)");
    EXPECT_EQ(db.Run("COMMIT"), -1);
    EXPECT_EQ(db.Read("t"), std::string(testing::kSalesTable) + "9;\"x;y\";1;;\n");
    // ROLLBACK returns to the last committed file, not to the state at the start: the committed
    // fourth row stays.
    EXPECT_EQ(db.Run("ROLLBACK"), -1);
    EXPECT_EQ(db.Table("t").size(), 4u);
    EXPECT_EQ(db.Table("t").back(), "9|x;y|1||");
  }
  // WORK is optional and, like the keyword before it, may be in any case.
  for (const char* pair : {"COMMIT WORK", "commit Work"}) {
    Db db;
    db.Run("DELETE FROM t WHERE id = 1");
    EXPECT_EQ(db.Run(pair), -1) << pair;
    EXPECT_EQ(db.Read("t").find("ann"), std::string::npos) << pair;
  }
  {
    Db db;
    db.Run("DELETE FROM t WHERE id = 1");
    EXPECT_EQ(db.Run("rollback work"), -1);
    EXPECT_EQ(db.Table("t").size(), 3u);
    // Leaves a change pending, so that the refused statements would reveal themselves by altering
    // the file.
    db.Run("DELETE FROM t WHERE id = 1");
    EXPECT_EQ(db.Refused("COMMIT NOW"), "COMMIT: unexpected NOW");
    EXPECT_EQ(db.Refused("ROLLBACK WORK NOW"), "ROLLBACK: unexpected NOW");
    EXPECT_EQ(db.Read("t"), testing::kSalesTable);
  }
  {
    Db db({{"a", "x\n1\n"}, {"b", "x\n1\n"}});
    // Both tables now hold uncommitted deletions, so COMMIT has two files to write.
    db.Run("DELETE FROM a; DELETE FROM b");
    ::unlink(db.File("b").c_str());
    // COMMIT is not atomic across tables: a is already written when b turns out to be missing, and
    // it is not undone. The missing file is not created anew.
    EXPECT_EQ(db.Refused("COMMIT"), "COMMIT: can not find file " + db.File("b"));
    EXPECT_EQ(db.Read("a"), "x\n");
    EXPECT_FALSE(db.Exists("b"));
  }
  {
    Db db;
    // A variable is not persistent, so COMMIT succeeds without writing a file for it.
    db.Run("ASSIGN TO v SELECT * FROM t");
    db.Run("SELECT * FROM t");
    EXPECT_EQ(db.Run("COMMIT"), -1);
    EXPECT_FALSE(db.Exists("v"));
    EXPECT_EQ(db.Read("t"), testing::kSalesTable);
  }
}

TEST(SqlCommit, SaveAndRelease) {
  Db db;
  db.Run("ASSIGN TO v SELECT id, name FROM t WHERE id > 1");
  // SAVE turns the variable into a table with a file of its own. From then on ASSIGN to v is
  // refused, and its changes are written by COMMIT like those of other tables.
  EXPECT_EQ(db.Run("SAVE TABLE v"), -1);
  EXPECT_EQ(db.Read("v"), "id;name\n2;bob\n3;cid\n");
  EXPECT_EQ(db.Refused("ASSIGN TO v SELECT id FROM t"), "SELECT INTO: table v allready exists.");
  db.Run("DELETE FROM v WHERE id = 2; COMMIT");
  EXPECT_EQ(db.Read("v"), "id;name\n3;cid\n");
  struct Case {
    const char* sql;
    const char* error;
  } cases[] = {
      {"SAVE TABLE", "SAVE TABLE: missing tablename"},
      {"SAVE TABLE nosuch", "SAVE TABLE: unknown table name nosuch"},
      {"RELEASE TABLE", "RELEASE TABLE: table name missing"},
      {"RELEASE TABLE nosuch", "RELEASE TABLE: unknown table name nosuch"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(db.Run(c.sql), 0) << c.sql;
    EXPECT_EQ(db.e.Error(), c.error) << c.sql;
  }
  // The change is never committed, so RELEASE discards it; the next read loads the file again and
  // finds qty 3.
  db.Run("UPDATE t SET qty = 0");
  EXPECT_EQ(db.Run("RELEASE TABLE t"), -1);
  EXPECT_EQ(db.Table("t").front(), "1|Oslo|3|2.5|ann");
}

// Random statements with junk characters never crash the engine.
TEST(SqlRobustness, RandomStatements) {
  // The first row of s has fewer fields than its header, so statements also meet incomplete rows.
  Db db({{"t", testing::kSalesTable}, {"u", "id;x\n1;a\n2;b\n"}, {"s", "a;b\n1\n2;x\n"}});
  const char* words[] = {"SELECT", "id", "city", "FROM", "t", "u", "s", "WHERE", "=", "1", "'Oslo'", ",", "(", ")",
                         "AND", "OR", "NOT", "GROUP BY", "ORDER BY", "#qty", "HAVING", "count(*)", "AS", "n",
                         "sum(qty)", "in (1,2)", "in (select id FROM u)", "INSERT INTO", "VALUES", "UPDATE", "SET",
                         "DELETE", "x.id", "u x", "ASSIGN TO v", "SAVE TABLE", "RELEASE TABLE", "COMMIT", "ROLLBACK",
                         "CREATE TABLE", "DROP TABLE", "ALTER TABLE", "ADD COLUMN", "*", "/", "-", "like", "'%a'", ";",
                         "stddev(qty)", "avg(price)", "DESC", "'x", "\"", "!", "\n", "0"};
  // The fixed start value repeats the same statements on each run.
  uint32_t state = 2024;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  };
  for (int i = 0; i < 2000; ++i) {
    std::string sql;
    const int n = 1 + next() % 14;
    for (int k = 0; k < n; ++k) {
      // About one piece in twelve is a random byte in place of a word.
      if (next() % 12 == 0)
        sql += static_cast<char>(next() & 0xFF);
      else
        sql += words[next() % (sizeof words / sizeof *words)];
      sql += ' ';
    }
    // Only the library's own Exception may escape from a statement; another type would fail the
    // test.
    try {
      const int32_t r = db.Run(sql);
      // A positive return is the number of a new result. Releasing about half of them makes later
      // statements run with shifting numbers.
      if (r > 0 && next() % 2) db.e.ReleaseRecordSet(r);
    } catch (const Exception&) {
    }
    // Unreleased results pile up in the single engine, so above 50 sets it is cut back to 3.
    // Releasing from the end keeps the remaining numbers unchanged.
    if (db.e.GetRecordSetCount() > 50)
      while (db.e.GetRecordSetCount() > 3) db.e.ReleaseRecordSet(db.e.GetRecordSetCount());
  }
}

}  // namespace
}  // namespace vantrel::sql
