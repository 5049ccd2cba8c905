// What one statement may build: the result limits in rows and bytes, the
// longest text an expression may compute, and counts that need no rows.
#include <gtest/gtest.h>

#include <string>

#include "sql_test_catalog.h"

namespace vantrel::sql {
namespace {

using testing::Db;
using V = std::vector<std::string>;

// Table t has 3 rows, so two copies joined give 9, one more than the limit of 8. In the second
// case x.id = y.id keeps 3 of those 9, and the 3 rows of z bring it back to 9.
TEST(SqlBounds, ResultLimitsFailTheSelectAndKeepNoSet) {
  struct Case {
    int64_t rows, bytes;
    const char* sql;
    const char* error;
  } cases[] = {
      {8, kDefaultMaxBytes, "SELECT x.id, y.id FROM t x, t y", "SELECT: result larger than VANTREL_SQL_MAX_ROWS (8 rows)"},
      {8, kDefaultMaxBytes, "SELECT id FROM t x, t y, t z WHERE x.id = y.id",
       "SELECT: result larger than VANTREL_SQL_MAX_ROWS (8 rows)"},
      {kDefaultMaxRows, 2000, "SELECT x.name, y.name FROM t x, t y, t z",
       "SELECT: result larger than VANTREL_SQL_MAX_BYTES (2000 bytes)"},
      {2, kDefaultMaxBytes, "SELECT id FROM t", "SELECT: result larger than VANTREL_SQL_MAX_ROWS (2 rows)"},
      {2, kDefaultMaxBytes, "ASSIGN TO v SELECT id FROM t", "SELECT: result larger than VANTREL_SQL_MAX_ROWS (2 rows)"},
  };
  for (const Case& c : cases) {
    Db db;
    db.e.Limits = {c.rows, c.bytes};
    // Looks t up before the sets are counted, so that the set loaded for it is not mistaken for a
    // leftover result.
    ASSERT_GT(db.e.IndexOfTable("t"), 0);
    const int32_t sets = db.e.GetRecordSetCount();
    EXPECT_EQ(db.Refused(c.sql), c.error) << c.sql;
    // The rows gathered before the limit was reached must not stay behind as a result set.
    EXPECT_EQ(db.e.GetRecordSetCount(), sets) << c.sql;
  }
  // At the limit the result is whole.
  Db db;
  db.e.Limits.MaxRows = 9;
  EXPECT_EQ(db.Query("SELECT x.id, y.id FROM t x, t y").size(), 9u);
}

TEST(SqlBounds, JoinsPastTheCombinationLimitAreRefusedBeforeTheWalk) {
  Db db;
  // Three copies of 3 rows make 27 combinations. The limit counts combinations, not matches, so
  // the join is refused although no row has id 0.
  db.e.Limits.MaxJoinRows = 26;
  EXPECT_EQ(db.Refused("SELECT count(*) AS n FROM t x, t y, t z WHERE x.id = 0"),
            "SELECT: join of more than VANTREL_SQL_MAX_JOIN_ROWS (26) row combinations");
  // The limit itself is still allowed.
  db.e.Limits.MaxJoinRows = 27;
  EXPECT_EQ(db.Query("SELECT count(*) AS n FROM t x, t y, t z"), V{"27"});
  // 3^41 combinations pass 64 bits.
  db.e.Limits = SqlLimits{};
  std::string tables = "t";
  // Makes 41 tables. 3^41 is about 3.65e19, just under twice 2^64, so a product wrapped to a
  // signed 64-bit number would be negative and pass for a small one.
  for (int i = 0; i < 40; ++i) tables += ", t";
  EXPECT_EQ(db.Refused("SELECT count(*) AS n FROM " + tables + " WHERE id = 0"),
            "SELECT: join of more than VANTREL_SQL_MAX_JOIN_ROWS (100000000) row combinations");
}

TEST(SqlBounds, LongTextsFailTheExpression) {
  Db db;
  db.e.Limits.MaxBytes = 4096;
  std::string chain = "name";
  // 2001 names of 3 letters come to 6003 bytes, over the limit of 4096.
  for (int i = 0; i < 2000; ++i) chain += " + name";
  const std::string too_long = "Expression error: Text longer than VANTREL_SQL_MAX_BYTES (4096 bytes)";
  EXPECT_EQ(db.Refused("SELECT " + chain + " AS j FROM t"), too_long);
  EXPECT_EQ(db.Refused("UPDATE t SET name = " + chain), too_long);
  // The refused UPDATE has left the first row as it was.
  EXPECT_EQ(db.Table("t")[0], "1|Oslo|3|2.5|ann");
  // Each replace doubles the n's: 2^20 of them would pass the limit.
  std::string doubling = "name";
  // Only "ann" contains an n. After k replaces it has 1 + 2 * 2^k letters, which is 4097 at the
  // eleventh, so the limit must be applied while the nested calls are being worked out.
  for (int i = 0; i < 20; ++i) doubling = "replace(" + doubling + ", 'n', 'nn')";
  EXPECT_EQ(db.Refused("SELECT " + doubling + " AS j FROM t"), too_long);
  // Under the limit the chain is one text.
  std::string short_chain = "name";
  // 1000 names of 3 letters make 3000 bytes, under the limit. The WHERE keeps the result to the
  // one row with "bob".
  for (int i = 0; i < 999; ++i) short_chain += " + name";
  const V rows = db.Query("SELECT " + short_chain + " AS j FROM t WHERE id = 2");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].size(), 3000u);
  EXPECT_EQ(rows[0].substr(0, 6), "bobbob");
}

TEST(SqlBounds, CountsOverJoinsNeedNoRows) {
  Db db;
  // This limit applies to rows that are stored, and a plain count stores none of those it counts.
  db.e.Limits.MaxRows = 2;  // far below the rows counted
  EXPECT_EQ(db.Query("SELECT count(*) AS n FROM t x, t y, t z"), V{"27"});
  // Oslo occurs twice and Rome once, which gives 2 * 2 + 1 * 1 = 5 matching pairs.
  EXPECT_EQ(db.Query("SELECT count(id) AS a, count(*) AS b FROM t x, t y WHERE x.city = y.city"), V{"5|5"});
  // A count over no matching rows gives no row at all, not a row with 0.
  EXPECT_EQ(db.Query("SELECT count(*) AS n FROM t x, t y WHERE x.id = 9"), V{});
  EXPECT_EQ(db.Query("SELECT count(*) AS n FROM t WHERE id = 2"), V{"1"});
  EXPECT_EQ(db.Query("SELECT count(*) AS n FROM t x, t y HAVING n > 5"), V{"9"});
  // HAVING is tested against the finished count: 9 > 9 is false, so the single row is dropped.
  EXPECT_EQ(db.Query("SELECT count(*) AS n FROM t x, t y HAVING n > 9"), V{});
  // Grouped counts still need their rows.
  EXPECT_EQ(db.Refused("SELECT x.city, count(*) AS n FROM t x, t y GROUP BY city"),
            "SELECT: result larger than VANTREL_SQL_MAX_ROWS (2 rows)");
}

}  // namespace
}  // namespace vantrel::sql
