// SELECT: cutting, errors, output columns, joins, ASSIGN, grouping,
// HAVING and ORDER BY.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "sql_test_catalog.h"

namespace vantrel::sql {
namespace {

using testing::Db;
using V = std::vector<std::string>;

// Opened tables and results share one numbering. After "x" is set 1, t opens as 2 and the result
// becomes 3, equal to the count. Releasing a moves b's set down by one, so the next result
// receives the number b had.
TEST(SqlSelect, WholeTableGetsTheNextNumber) {
  Db db;
  db.e.AddRecordSet("x");
  const int32_t n = db.Run("SELECT * FROM t");
  EXPECT_EQ(n, db.e.GetRecordSetCount());
  EXPECT_EQ(db.Columns(n), "id;city;qty;price;name");
  EXPECT_EQ(db.Rows(n), (V{"1|Oslo|3|2.5|ann", "2|Rome|1|10|bob", "3|Oslo|5|4|cid"}));
  const int32_t a = db.Run("SELECT id FROM t");
  const int32_t b = db.Run("SELECT id FROM t");
  EXPECT_EQ(b, a + 1);
  db.e.ReleaseRecordSet(a);
  EXPECT_EQ(db.Run("SELECT id FROM t"), b);
}

// Every refusal returns 0, and the error text names the clause where cutting the statement failed.
// Some messages are less direct: a second word after the table is taken as an alias and appears as
// t|x, and a joined table without rows is reported as missing.
TEST(SqlSelect, CuttingAndErrors) {
  struct Case {
    const char* sql;
    const char* error;
  } cases[] = {
      {"SELECT a", "SELECT: Need at least 4 token"},
      {"SELECT a b c", "SELECT: missing FROM"},
      {"SELECT FROM t u", "SELECT: missing selected field list"},
      {"SELECT a, b FROM", ""},
      {"SELECT a FROM t WHERE x", "SELECT: missing expression after WHERE"},
      {"SELECT a FROM nosuch", "SELECT: can not find table nosuch"},
      {"SELECT a FROM t x", "SELECT: can not find table t|x"},
      {"SELECT '' FROM t", "SELECT: no selected fields"},
      {"SELECT '' FROM t, t", "SELECT: missing field list"},
      {"SELECT a FROM t, nosuch", "SELECT: join table missing"},
      {"SELECT a FROM t, ", "SELECT: join table missing"},
      {"SELECT a FROM t, e", "SELECT: join table missing"},
      {"SELECT a FROM t JOIN u ON t.id = u.id", "SELECT: unexpected JOIN"},
      {"SELECT a FROM t ORDER BY", "SELECT: unexpected ORDER"},
      {"SELECT upper(a FROM t", "SELECT dev: can not set output fields"},
      {"SELECT sum(floor(qty)) AS s FROM t", "SELECT dev: can not set output fields"},
      {"SELECT id FROM t WHERE (qty > 1", "Expression error: Unbalanced parentheses"},
      {"SELECT id FROM t WHERE qty > 1)", "Expression error: Unbalanced parentheses"},
      {"SELECT qty * 'x' AS v FROM t", "Expression error: Could not convert variant of type (String) into type (Double)"},
  };
  for (const Case& c : cases) {
    // A fresh engine for each case, since tables opened by one statement stay open and would shift
    // the sets checked below. Table e has a header but no rows.
    Db db({{"t", testing::kSalesTable}, {"e", "a\n"}});
    EXPECT_EQ(db.Run(c.sql), 0) << c.sql;
    EXPECT_EQ(db.e.Error(), c.error) << c.sql;
    // A failed SELECT leaves no result set (tables it opened stay).
    for (int32_t i = 1; i <= db.e.GetRecordSetCount(); ++i) {
      // Results carry generated names starting with "$$$". rfind with position 0 can match only at
      // the start, so it works as a prefix test.
      EXPECT_NE(db.e.GetRecordSet(i)->Name.rfind("$$$", 0), 0u) << c.sql;
    }
  }
}

// With t as set 1, a is 2. The failed statement must remove its half-built result, or the last
// SELECT would get 4 instead of 3.
TEST(SqlSelect, FailedResultGivesItsNumberBack) {
  Db db;
  const int32_t a = db.Run("SELECT id FROM t");
  EXPECT_EQ(db.Run("SELECT qty * 'x' AS v FROM t"), 0);
  EXPECT_EQ(db.Run("SELECT id FROM t"), a + 1);
}

// A column is named by its alias, otherwise by the expression text. An aggregate without an alias
// takes the name of its argument, so count(id) becomes id and sum(qty) becomes qty.
TEST(SqlSelect, OutputColumnsWhereAndNames) {
  Db db;
  int32_t n = db.Run("SELECT id AS k, count(id), upper(name), qty * price AS v, qty > 2 AS big, t.id FROM t");
  ASSERT_GT(n, 0) << db.e.Error();
  EXPECT_EQ(db.Columns(n), "k;id;upper(name);v;big;t.id");
  // Runs again without the aggregate, so that there is one output row for each table row.
  n = db.Run("SELECT id AS k, upper(name), qty * price AS v, qty > 2 AS big, t.id FROM t");
  EXPECT_EQ(db.Rows(n), (V{"1|ANN|7.5|True|t.id", "2|BOB|10|False|t.id", "3|CID|20|True|t.id"}));
  EXPECT_EQ(db.Query("SELECT id FROM t WHERE qty > 2 AND city = 'Oslo'"), (V{"1", "3"}));
  EXPECT_EQ(db.Query("SELECT id FROM t WHERE (qty > 2) and (city = 'Rome')"), V{});
  EXPECT_EQ(db.Query("SELECT sum(qty) FROM t"), V{"9"});
  n = db.Run("SELECT sum(qty) FROM t");
  EXPECT_EQ(db.Columns(n), "qty");
}

// The ids in t2 are deliberately not in the order of t1, so pairing rows by position instead of by
// value would give wrong results.
struct JoinDb : Db {
  JoinDb()
      : Db({{"t1", "id;a\n1;x\n2;y\n"}, {"t2", "id;b\n2;p\n1;q\n3;r\n"}, {"t", "id\n1\n2\n3\n"}}) {}
};

TEST(SqlSelect, Joins) {
  JoinDb db;
  // Rows follow the first table: id 1 finds q in the second row of t2, then id 2 finds p in the
  // first.
  EXPECT_EQ(db.Query("SELECT x.a, y.b FROM t1 x, t2 y WHERE x.id = y.id"), (V{"x|q", "y|p"}));
  // Without WHERE each row meets each other row: 2 times 3 gives 6.
  EXPECT_EQ(db.Query("SELECT t1.a, t2.b FROM t1, t2").size(), 6u);
  const int32_t n = db.Run("SELECT * FROM t1, t2");
  EXPECT_EQ(db.Columns(n), "t1.id;t1.a;t2.id;t2.b");
  EXPECT_EQ(db.Rows(n).front(), "1|x|2|p");
  // The alias is stored on the open record set and rewritten by each SELECT. It was x after the
  // first query, is t1 again after the one without aliases, and becomes x once more below.
  EXPECT_EQ(db.e.GetRecordSet(db.e.IndexOfTable("t1"))->Alias, "t1");
  db.Run("SELECT x.a FROM t1 x, t2 y");
  EXPECT_EQ(db.e.GetRecordSet(db.e.IndexOfTable("t1"))->Alias, "x");
  EXPECT_EQ(db.e.GetRecordSet(db.e.IndexOfTable("t2"))->Alias, "y");
  // Each occurrence of a table reads its own row.
  EXPECT_EQ(db.Query("SELECT a.id, b.id FROM t a, t b WHERE a.id < b.id"), (V{"1|2", "1|3", "2|3"}));
  // Unprefixed names read the first table.
  EXPECT_EQ(db.Query("SELECT id, y.b FROM t1 x, t2 y WHERE x.id = y.id"), (V{"1|q", "2|p"}));
}

// ASSIGN keeps a result under a variable name. The name may be reused for another ASSIGN but must
// not belong to a table.
TEST(SqlSelect, AssignTo) {
  Db db({{"t", testing::kSalesTable}, {"m", "a\n"}});
  EXPECT_EQ(db.Run("ASSIGN TO v SELECT id, name FROM t WHERE qty > 2"), -1);
  EXPECT_EQ(db.Query("SELECT name FROM v"), (V{"ann", "cid"}));
  // The query reads v while producing its replacement, so the old set has to survive until the new
  // one is complete.
  EXPECT_EQ(db.Run("ASSIGN TO v SELECT id FROM v WHERE id = 3"), -1);
  EXPECT_EQ(db.Query("SELECT * FROM v"), V{"3"});
  // The replacement is placed last instead of taking over the old position.
  EXPECT_EQ(db.e.IndexOfRecordSet("v"), db.e.GetRecordSetCount());
  EXPECT_EQ(db.Refused("ASSIGN TO t SELECT id FROM t"), "SELECT INTO: table t allready exists.");
  EXPECT_EQ(db.Run("ASSIGN TO v SELECT qty * 'x' AS z FROM t"), 0);
  EXPECT_EQ(db.Query("SELECT * FROM v"), V{"3"});  // a failed ASSIGN keeps the old result

  Db mem;
  mem.Run("CONNECT TO ':memory:'");
  // Opening m in memory creates an empty set by that name. It has no file behind it, yet it still
  // does not count as a variable.
  mem.Run("SELECT * FROM m");
  EXPECT_EQ(mem.Refused("ASSIGN TO m SELECT * FROM m"), "ASSIGN: table m is not a variable");
  EXPECT_EQ(mem.Refused("ASSIGN TO"), "SELECT: Need at least 4 token");
  EXPECT_EQ(mem.Refused("ASSIGN TO v x FROM m"), "SELECT: missing SELECT");
}

// sum treats text as 0: 1 + 2.5 + 0 is 3.5. stddev divides by the row count: the eight values
// average 40 / 8 = 5, their squared distances add up to 32, and the root of 32 / 8 is 2. max
// compares 10, 9 and 010 as numbers and keeps the first of the equal ones. The x| and |y rows must
// stay two groups, although both would read x||y if their keys were simply joined. No matching
// rows means no output row, even for count.
TEST(SqlGroup, Aggregates) {
  struct Case {
    const char* data;  // table t, column x (and city)
    const char* sql;
    V rows;
  } cases[] = {
      {"city;id\na;1\nb;2\na;3\n", "SELECT city, count(id) AS n FROM t GROUP BY city", {"a|2", "b|1"}},
      {"city;id\na;1\nb;2\na;3\n", "SELECT city, count(*) AS n FROM t GROUP BY city", {"a|2", "b|1"}},
      {"x\n1\n2.5\nabc\n", "SELECT sum(x) AS s FROM t", {"3.5"}},
      {"x\n1\n2\n3\n4\n", "SELECT avg(x) AS v FROM t", {"2.5"}},
      {"x;y\n1;10\n2;20\n3;30\n4;40\n", "SELECT avg(x) AS v, avg(y) AS w FROM t", {"2.5|25"}},
      {"x\n2\n4\n4\n4\n5\n5\n7\n9\n", "SELECT avg(x) AS a, stddev(x) AS d FROM t", {"5|2"}},
      {"x\n10\n9\n010\n", "SELECT max(x) AS m FROM t", {"10"}},
      {"x\n5\nx\n", "SELECT min(x) AS m FROM t", {"x"}},
      {"x\n7\n", "SELECT count(x) AS n, stddev(x) AS d FROM t", {"1|0"}},
      {"city;x\na;7\nb;1\nb;3\n", "SELECT city, count(x) AS n, stddev(x) AS d FROM t GROUP BY city", {"a|1|0", "b|2|1"}},
      {"x\n0.1\n0.1\n0.1\n", "SELECT stddev(x) AS d FROM t", {"0"}},
      {"a;b\nx|;y\nx;|y\n", "SELECT a, b, count(*) AS n FROM t GROUP BY a, b", {"x||y|1", "x||y|1"}},
      {"a;b\nx;y\nx;y\n", "SELECT a, b, count(*) AS n FROM t GROUP BY a, b", {"x|y|2"}},
      {"city;id\na;1\nb;2\na;3\n", "SELECT id, count(*) AS n FROM t GROUP BY city", {"1|1", "2|1", "3|1"}},
      {"city;id\na;1\na;1\n", "SELECT city, id FROM t GROUP BY city", {"a|1", "a|1"}},
      {"qty\n1\n", "SELECT count(*) AS n FROM t WHERE qty > 999", {}},
  };
  for (const Case& c : cases) {
    Db db({{"t", c.data}});
    EXPECT_EQ(db.Query(c.sql), c.rows) << c.sql;
  }
}

// HAVING refers to the output aliases, and ORDER BY compares as text unless the column is marked
// with #.
TEST(SqlGroup, HavingAndOrder) {
  Db db({{"t", "city;qty;name;price\na;1;b;5\nb;5;B;10\na;3;a;9\nc;9;c;9\n"}});
  EXPECT_EQ(db.Query("SELECT city, count(*) AS n FROM t GROUP BY city HAVING n > 1"), V{"a|2"});
  // The sums are a 1 + 3 = 4, b 5 and c 9, so only c fails s < 6.
  EXPECT_EQ(db.Query("SELECT city, count(*) AS n, sum(qty) AS s FROM t GROUP BY city HAVING n > 0 AND s < 6"),
            (V{"a|2|4", "b|1|5"}));
  EXPECT_EQ(db.Query("SELECT city, count(*) AS n FROM t GROUP BY city HAVING (n > 1"), V{"<0: Expression error: Unbalanced parentheses>"});
  EXPECT_EQ(db.Query("SELECT name FROM t WHERE city < 'c' ORDER BY name"), (V{"B", "a", "b"}));
  EXPECT_EQ(db.Query("SELECT qty FROM t ORDER BY #qty"), (V{"1", "3", "5", "9"}));
  EXPECT_EQ(db.Query("SELECT qty FROM t ORDER BY qty DESC"), (V{"9", "5", "3", "1"}));
  // DESC belongs to price alone. As text the order is 9, 9, 5, 10, and the two 9s are then sorted
  // by qty upwards, 3 before 9.
  EXPECT_EQ(db.Query("SELECT price, qty FROM t ORDER BY price DESC, #qty"), (V{"9|3", "9|9", "5|1", "10|5"}));
  // An unknown sort column is no error; the rows simply keep their table order.
  EXPECT_EQ(db.Query("SELECT qty FROM t ORDER BY nosuch"), (V{"1", "5", "3", "9"}));

  // As text "10" comes before "9"; only #q puts 9 first.
  Db nums({{"t", "q\n10\n9\n"}});
  EXPECT_EQ(nums.Query("SELECT q FROM t ORDER BY #q"), (V{"9", "10"}));
  EXPECT_EQ(nums.Query("SELECT q FROM t ORDER BY q"), (V{"10", "9"}));
  EXPECT_EQ(nums.Query("SELECT q FROM t ORDER BY #q DESC"), (V{"10", "9"}));
}

// The partition sort keeps its order for many equal and distinct keys.
TEST(SqlGroup, SortManyRows) {
  std::string data = "k;n\n";
  // Spreads 500 rows over the 97 remainders, so each key occurs five or six times. The counter in
  // n is unique and leaves exactly one correct order.
  for (int i = 0; i < 500; ++i) data += std::to_string((i * 7919) % 97) + ";" + std::to_string(i) + "\n";
  Db db({{"t", data}});
  V rows = db.Query("SELECT k, n FROM t ORDER BY #k, #n");
  ASSERT_EQ(rows.size(), 500u);
  for (std::size_t i = 1; i < rows.size(); ++i) {
    // stoi stops at the | and so reads just the key; the part after it is parsed separately.
    const int k0 = std::stoi(rows[i - 1]), k1 = std::stoi(rows[i]);
    const int n0 = std::stoi(rows[i - 1].substr(rows[i - 1].find('|') + 1));
    const int n1 = std::stoi(rows[i].substr(rows[i].find('|') + 1));
    ASSERT_TRUE(k0 < k1 || (k0 == k1 && n0 < n1)) << rows[i - 1] << " then " << rows[i];
  }
}

TEST(SqlSelect, NumbersIgnoreTheLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old ? old : "C";
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  // Built after the locale switch, so that loading the table is covered as well as the arithmetic.
  // The average is 16.5 / 3 = 5.5.
  Db db;
  EXPECT_EQ(db.Query("SELECT qty * price AS v FROM t WHERE price > 2.4"), (V{"7.5", "10", "20"}));
  EXPECT_EQ(db.Query("SELECT avg(price) AS a FROM t"), V{"5.5"});
  EXPECT_EQ(db.Query("SELECT price FROM t ORDER BY #price"), (V{"2.5", "4", "10"}));
  // Restores the process-wide setting for later tests.
  std::setlocale(LC_ALL, saved.c_str());
}

}  // namespace
}  // namespace vantrel::sql
