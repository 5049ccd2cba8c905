// The ODBC back end through unixODBC and the SQLite ODBC driver, set up in
// a scratch folder of its own (ODBCSYSINI and ODBCINI point there); results
// are checked with the sqlite3 shell.
#include "sql/odbc_driver.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "people_db.h"
#include "rtl/exceptions.h"

// unixODBC's configuration library keeps blocks of every connection (isql
// shows the same); they are not ours: our handles are all freed.
// The driver manager loads that library while connecting and unloads it
// after; held loaded for the whole test program (every ODBC test of it),
// the leak checker can name it and the suppression applies.
extern "C" const char* __lsan_default_suppressions() { return "leak:libodbcinst.so\n"; }
static void* const kHeldOdbcInst = ::dlopen("libodbcinst.so.2", RTLD_NOW | RTLD_NODELETE);

namespace vantrel::sql {
namespace {

using vantrel::testing::DbErrorText;


TEST(ODBCConnectionString, BuiltFromTheSettings) {
  struct Case {
    TDriverConnectParams p;
    std::string want;
  } cases[] = {
      {{"testdsn", "", "", {}}, "DSN=testdsn"},
      {{"testdsn", "u", "p", {}}, "DSN=testdsn;UID=u;PWD=p"},
      {{"", "", "", {"Driver=SQLite3T", "Database=/tmp/f.db"}}, "Driver=SQLite3T;Database=/tmp/f.db"},
      {{"d", "", "", {"Server=h", "Driver=x"}}, "DSN=d;Server=h;Driver=x"},
      {{"", "", "", {"Driver={SQLite3 T}"}}, "Driver={SQLite3 T}"},
      {{"", "", "", {}}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BuildODBCConnectionString(c.p), c.want);
}

TEST(ODBCConnectionString, RefusesValuesThatAddAttributes) {
  const std::string nul("x\0y", 3);
  struct Case {
    TDriverConnectParams p;
    const char* name;
  } cases[] = {
      {{"d", "", "a;b", {}}, "Password"},
      {{"d", "", "", {"Database=x;DSN=other"}}, "Database"},
      {{"", "", "", {"Driver={a}b}"}}, "Driver"},
      {{"", "", "", {"Driver={a"}}, "Driver"},
      {{"", "", "", {"Server=a}"}}, "Server"},
      {{"d" + nul, "", "", {}}, "DatabaseName"},
      {{"d", nul, "", {}}, "UserName"},
  };
  for (const Case& c : cases) {
    const std::string m = DbErrorText([&] { BuildODBCConnectionString(c.p); });
    EXPECT_EQ(m, std::string("Connection setting ") + c.name + " holds a character that is not allowed");
  }
  // The refusal happens before anything reaches the driver manager.
  TODBCDriver d;
  EXPECT_EQ(DbErrorText([&] { d.Connect({"d", "", "a;b", {}}); }),
            "Connection setting Password holds a character that is not allowed");
  EXPECT_FALSE(d.Connected());
}

// An exact number keeps every digit: what a Double cannot hold whole (an
// amount of DECIMAL(18,2), a NUMERIC(20)) stays its text.
TEST(ODBCExactNumbers, KeepEveryDigit) {
  struct Case {
    const char* text;
    TDriverValue want;
  } cases[] = {
      {"42", TDriverValue::MakeInteger(42)},
      {"+7", TDriverValue::MakeInteger(7)},
      {"9223372036854775807", TDriverValue::MakeInteger(INT64_MAX)},
      {"-9223372036854775808", TDriverValue::MakeInteger(INT64_MIN)},
      {"12.50", TDriverValue::MakeFloat(12.5)},
      {" 0.1 ", TDriverValue::MakeFloat(0.1)},
      {"-1.5E3", TDriverValue::MakeFloat(-1500)},
      {"12345678901234.5", TDriverValue::MakeFloat(12345678901234.5)},
      {"100000000000000000000", TDriverValue::MakeFloat(1e20)},
      {"-0.000000000000000000012345", TDriverValue::MakeFloat(-0.000000000000000000012345)},
      {"1234567890123456.78", TDriverValue::MakeText("1234567890123456.78")},
      {"123456789012345.6", TDriverValue::MakeText("123456789012345.6")},
      {"9223372036854775808", TDriverValue::MakeText("9223372036854775808")},
      {"1e400", TDriverValue::MakeText("1e400")},
      {"abc", TDriverValue::MakeText("abc")},
  };
  for (const Case& c : cases) EXPECT_EQ(ExactNumberValue(c.text), c.want) << c.text;
}

class ODBCDriverTest : public ::testing::Test {
 protected:
  void SetUp() override { vantrel::testing::MakePeople(); }
  static std::string Shell(const std::string& sql) { return vantrel::testing::OdbcShell(sql); }
};

TEST_F(ODBCDriverTest, ReadsColumnsAndRowsThroughADataSourceOrADriver) {
  const TDriverConnectParams ways[] = {
      {"testdsn", "", "", {}},
      {"", "", "", {"Driver=SQLite3T", "Database=" + (vantrel::testing::OdbcScratch() / "f.db")}},
  };
  for (const TDriverConnectParams& p : ways) {
    TODBCDriver d;
    d.Connect(p);
    EXPECT_TRUE(ODBCLibraryLoaded());
    auto r = d.Execute("select * from t order by id", true);
    vantrel::testing::ExpectPeopleResult(r.get(), ftInteger, TDriverValue::MakeFloat(3), "2024-01-05 13:05:07.000");
  }
}

TEST_F(ODBCDriverTest, LongValuesAreReadInPieces) {
  const std::string big(10000, 'q');
  Shell("CREATE TABLE big(a TEXT, b BLOB); INSERT INTO big VALUES ('" + big + "', randomblob(9000));");
  TODBCDriver d;
  d.Connect({"testdsn", "", "", {}});
  auto r = d.Execute("select a, b from big", true);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->Rows[0][0], TDriverValue::MakeText(big));
  ASSERT_EQ(r->Rows[0][1].kind, TDriverValue::Blob);
  EXPECT_EQ(r->Rows[0][1].s.size(), 9000u);
}

TEST_F(ODBCDriverTest, CommitRollbackAndDisconnect) {
  {
    TODBCDriver d;
    d.Connect({"testdsn", "", "", {}});
    d.StartTransaction();
    d.Execute("INSERT INTO t(name) VALUES ('kept')", false);
    d.Commit();
    d.Execute("INSERT INTO t(name) VALUES ('undone')", false);
    d.Rollback();
    d.Execute("INSERT INTO t(name) VALUES ('open')", false);
  }
  EXPECT_EQ(Shell("select name from t where id > 2"), "kept\n");
}

TEST_F(ODBCDriverTest, ErrorsCarryTheDiagnostic) {
  TODBCDriver d;
  EXPECT_EQ(DbErrorText([&] { d.Connect({"nosuch", "", "S3cret", {}}); }),
            "ODBC error IM002: [unixODBC][Driver Manager]Data source name not found and no default driver specified");
  EXPECT_FALSE(d.Connected());
  d.Connect({"testdsn", "", "", {}});
  EXPECT_EQ(DbErrorText([&] { d.Execute("select * from nosuch", true); }),
            "ODBC error HY000: [SQLite]no such table: nosuch (1)");
  EXPECT_TRUE(d.Connected());
  d.Disconnect();
  EXPECT_EQ(DbErrorText([&] { d.Execute("select 1", true); }), "Database not connected");
}

}  // namespace
}  // namespace vantrel::sql
