// The ODBC and SQLite query classes against the real libraries, a database
// built with the sqlite3 shell, and unixODBC's isql as the second reader.
#include "sql/query_classes.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "../data/scripted_driver.h"
#include "people_db.h"
#include "data/fields.h"
#include "rtl/exceptions.h"
#include "sql/odbc_driver.h"
#include "sql/sqlite_driver.h"

namespace vantrel::sql {
namespace {

using vantrel::testing::ErrorText;
using vantrel::testing::ShellOutput;
using vantrel::testing::TempFolder;

// The two leading blanks are part of the test: the classes must still see a statement that returns
// rows.
const char kPeopleQuery[] = "  select id,name,note,price,qty,born,seen from t";


// The rows of an open result, values joined by "|", one line each.
std::string QueryLines(TDataSet* d) {
  std::string out;
  // Rewinds first, so the same open result can be read more than once, as the SQLite test does.
  d->First();
  while (!d->Eof()) {
    // The separator goes before each value but the first. A NULL adds an empty text, so a row
    // holding only the id 2 in seven columns reads "2||||||".
    for (int32_t i = 0; i < d->FieldCount(); ++i) out += (i ? "|" : "") + d->Fields()->Fields(i)->AsString();
    out += "\n";
    d->Next();
  }
  return out;
}

// The field types in column order, as plain ints, so that one list can be compared with the result
// of either class.
std::vector<int> QueryTypes(TDataSet* d) {
  std::vector<int> t;
  for (TField* f : *d->Fields()) t.push_back(static_cast<int>(f->DataType()));
  return t;
}

// SQLite tests work in a folder of their own with f.db; ODBC tests in the
// program's ODBC scratch folder, whose f.db is rebuilt for each test.
class QueryClassTest : public ::testing::Test {
 protected:
  // gtest calls this before each test, so rows inserted by one test cannot show up in the next.
  void SetUp() override {
    vantrel::testing::MakePeople();
    vantrel::testing::MakePeopleDb(t / "f.db");
  }
  // Reads the file through a connection other than the query's own, so it sees only what the query
  // has committed.
  std::string Shell(const std::string& db, const std::string& sql) {
    return vantrel::testing::SqliteShell(t / db, sql);
  }
  // Collects the lines a query prints. The callback keeps a pointer to the fixture and appends, so
  // a test that checks several queries has to clear printed between them.
  template <typename Q>
  void Capture(Q& q) {
    q.WriteLine = [this](std::string_view l) { printed += std::string(l) + "\n"; };
  }
  TempFolder t;
  std::string printed;
};

// A fresh process loads neither client library before its first connection;
// and no program of ours links them.  The checks run in a new process of this
// test program, since an earlier case of this one may have connected.
TEST(QueryClassLibraries, LoadedOnlyByTheFirstConnection) {
  // The path names this process by number because the commands below run in other processes, where
  // /proc/self would mean those instead.
  const std::string self = "/proc/" + std::to_string(::getpid()) + "/exe";
  // The variable tells the two runs apart. Without it the child would start a child of its own,
  // and so on without end.
  if (std::getenv("VANTREL_QUERY_LOAD_CHILD") == nullptr) {
    // grep -c prints 0 when no line matches, so "0" means that neither library is among the
    // program's linked ones.
    EXPECT_EQ(ShellOutput("ldd " + self + " | grep -c -E 'libsqlite3|libodbc'"), "0\n");
    // gtest prints "[  PASSED  ] 1 test." only if the child's one test passed; a failure there
    // gives a count of 0 here. The -F makes grep take the brackets literally.
    EXPECT_EQ(ShellOutput("VANTREL_QUERY_LOAD_CHILD=1 " + self +
                          " --gtest_filter=QueryClassLibraries.LoadedOnlyByTheFirstConnection"
                          " 2>&1 | grep -c -F '[  PASSED  ] 1 test.'"),
              "1\n");
    return;
  }
  // From here on only the child runs. If a library were loaded already, the checks below would
  // prove nothing, hence the ASSERT.
  ASSERT_FALSE(SQLiteLibraryLoaded() || ODBCLibraryLoaded());
  // Asks the system instead of the classes: the memory map is read anew at each call and lists the
  // library files mapped at that moment.
  auto mapped = [](const char* lib) {
    std::ifstream in("/proc/self/maps");
    const std::string m((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return m.find(lib) != std::string::npos;
  };
  {
    // Blank or empty SQL must return without connecting. The block ends before the checks, so that
    // the destructors are covered as well.
    TSQL3Query a;
    TODBCQuery b;
    a.SQL()->SetText("  ");
    a.ExecSQL();
    b.ExecSQL();
  }
  EXPECT_FALSE(SQLiteLibraryLoaded());
  EXPECT_FALSE(ODBCLibraryLoaded());
  EXPECT_FALSE(mapped("/libsqlite3.so"));
  EXPECT_FALSE(mapped("/libodbc.so"));
  TempFolder t;
  TSQL3Query q;
  // Connecting to SQLite must load its library and leave the ODBC one alone.
  q.FDatabaseName = t / "x.db";
  q.SetConnected(true);
  EXPECT_TRUE(SQLiteLibraryLoaded());
  EXPECT_FALSE(ODBCLibraryLoaded());
  EXPECT_TRUE(mapped("/libsqlite3.so"));
  EXPECT_FALSE(mapped("/libodbc.so"));
}

TEST_F(QueryClassTest, SQLiteResultsMatchTheShell) {
  TSQL3Query q;
  Capture(q);
  // No SQL and no database name are set yet. This call and the blank one after it must do nothing:
  // no connection, no printed line, no error.
  q.ExecSQL();
  q.SQL()->SetText("   \n  ");
  q.ExecSQL();
  EXPECT_FALSE(q.GetConnected());
  q.FDatabaseName = t / "f.db";
  q.SetConnected(true);
  q.SQL()->SetText(kPeopleQuery);
  q.ExecSQL();
  EXPECT_EQ(QueryLines(q.GetDataSet()), Shell("f.db", kPeopleQuery));
  // The literal text guards against the class and the shell agreeing on a wrong or empty result.
  EXPECT_EQ(QueryLines(q.GetDataSet()), "1|Ann|x|1.5|3|2024-01-05|2024-01-05 13:05:07\n2||||||\n");
  q.SQL()->SetText("SELECT * FROM t");
  q.ExecSQL();
  EXPECT_EQ(QueryTypes(q.GetDataSet()), (std::vector<int>{25, 1, 16, 6, 6, 9, 11, 5, 15}));
  EXPECT_EQ(q.GetDataSet()->FieldByName("name")->Size(), 20);
  q.GetDataSet()->First();
  EXPECT_TRUE(q.GetDataSet()->FieldByName("ok")->AsBoolean());
  // The blob comes back byte for byte, control characters included.
  EXPECT_EQ(q.GetDataSet()->FieldByName("pic")->AsString(), std::string("\x01\x02", 2));
  // A statement that starts with WITH runs without opening the data set, although it selects a
  // row. The earlier result is closed and no error is reported.
  q.SQL()->SetText("WITH x AS (SELECT 1) SELECT * FROM x");
  q.ExecSQL();
  EXPECT_FALSE(q.GetDataSet()->Active());
  EXPECT_EQ(printed, "");
  EXPECT_EQ(q.LastError(), "");
}

TEST_F(QueryClassTest, SQLiteStatementErrorsArePrinted) {
  // A plain text file under a database name, for the case where the file itself is at fault.
  t.Write("text.db", "no database\n");
  struct Case {
    std::string db, sql, line;
  } cases[] = {
      {"f.db", "SELEKT 1", "near \"SELEKT\": syntax error"},
      {"f.db", "SHOW x", "near \"SHOW\": syntax error"},
      {"f.db", "select 1; select 2", "Only one statement can return rows"},
      {"text.db", "INSERT INTO t VALUES (1)", "file is not a database"},
  };
  // SQLite statement errors do not raise: ExecSQL returns, and the message is found both in the
  // printed line and in LastError.
  for (const Case& c : cases) {
    printed.clear();
    TSQL3Query q;
    Capture(q);
    q.FDatabaseName = t / c.db;
    q.SetConnected(true);
    q.SQL()->SetText(c.sql);
    q.ExecSQL();
    // An exact match, so connecting and running the statement together print one line and no
    // second one.
    EXPECT_EQ(printed, c.line + "\n");
    EXPECT_EQ(q.LastError(), c.line);
    q.SQL()->SetText("select 1");
    q.ExecSQL();
    // A statement that succeeds clears the error left by the one before it.
    if (c.db == "f.db") { EXPECT_EQ(q.LastError(), ""); }
  }
  // The failed INSERT must not have written a database over the text file.
  EXPECT_EQ(t.Read("text.db"), "no database\n");
  printed.clear();
  TSQL3Query q;
  Capture(q);
  // Failures to connect raise, unlike statement errors, and print nothing; printed is still empty
  // at the end of the test.
  EXPECT_EQ(ErrorText([&] { q.SetConnected(true); }), "EDatabaseError: Database name is empty");
  q.FDatabaseName = t / "no/such/f.db";
  EXPECT_EQ(ErrorText([&] { q.SetConnected(true); }), "EDatabaseError: unable to open database file");
  EXPECT_EQ(ErrorText([&] { q.Commit(); }), "EDatabaseError: Transaction not active");
  q.FDatabaseName = t / "f.db";
  // No SetConnected call has succeeded on this query, yet the transaction starts. The second call
  // proves it by being refused.
  q.StartTransaction();
  EXPECT_EQ(ErrorText([&] { q.StartTransaction(); }), "EDatabaseError: Transaction already active");
  EXPECT_EQ(printed, "");
  // Opening a path in a folder that does not exist must not create the folder.
  EXPECT_FALSE(t.Exists("no"));
}

TEST_F(QueryClassTest, SQLiteTransactionsAndSwitchingFiles) {
  {
    TSQL3Query q;
    q.FDatabaseName = t / "f.db";
    q.SetConnected(true);
    q.SQL()->SetText("INSERT INTO t(name) VALUES ('new')");
    q.ExecSQL();
    // Taken before the commit and compared afterwards with the id that the shell finds for the
    // row.
    const int64_t id = q.GetInsertID();
    // There was no StartTransaction call: ExecSQL has opened the transaction that this commits.
    // Without the Commit the row would be lost, as the 'lost' row below is.
    q.Commit();
    EXPECT_EQ(std::to_string(id) + "\n", Shell("f.db", "select id from t where name='new'"));
    // Several statements in one text are accepted when none of them returns rows; compare "select
    // 1; select 2", which is refused.
    q.SQL()->SetText("CREATE TABLE u(a); INSERT INTO u VALUES (1); INSERT INTO u VALUES (2)");
    q.ExecSQL();
    q.Commit();
    q.SQL()->SetText("INSERT INTO t(name) VALUES ('lost')");
    q.ExecSQL();
  }  // freed without Commit
  EXPECT_EQ(Shell("f.db", "select count(*) from u; select count(*) from t where name='lost'"), "2\n0\n");
  TSQL3Query q;
  q.FDatabaseName = t / "f.db";
  q.SetConnected(true);
  // The name is changed while connected, so the next SetConnected(true) has no effect and the
  // INSERT still goes to f.db. Table u held 2 rows there and then has 3.
  q.FDatabaseName = t / "g.db";
  q.SetConnected(true);
  q.SQL()->SetText("INSERT INTO u VALUES (3)");
  q.ExecSQL();
  q.Commit();
  EXPECT_EQ(Shell("f.db", "select count(*) from u"), "3\n");
  // Only closing and connecting again takes up the new name. Table v is then the one entry in
  // g.db.
  q.SetConnected(false);
  q.SetConnected(true);
  q.SQL()->SetText("CREATE TABLE v(a)");
  q.ExecSQL();
  q.Commit();
  EXPECT_EQ(Shell("g.db", "select name from sqlite_master"), "v\n");
}

TEST_F(QueryClassTest, ODBCResultsMatchIsqlAndTheSQLiteClass) {
  // The shell's single quotes around the query work because the query contains none itself. The
  // options ask isql for bare rows with "|" between the values, the form QueryLines builds.
  const std::string isql = ShellOutput("echo '" + std::string(kPeopleQuery) + "' | isql -b -d'|' testdsn");
  // An ASSERT, since the loop below uses this text as its reference.
  ASSERT_EQ(isql, "1|Ann|x|1.5|3|2024-01-05|2024-01-05 13:05:07\n2||||||\n");
  // The first pass connects through a data source name, the second through a driver and a database
  // file with no source name.
  for (int way = 0; way < 2; ++way) {
    TODBCQuery q;
    Capture(q);
    if (way == 0) {
      q.FDatabaseName = "testdsn";
    } else {
      q.FDriver = "SQLite3T";
      q.FDatabase = vantrel::testing::OdbcScratch() / "f.db";
    }
    q.SQL()->SetText(kPeopleQuery);
    // SetConnected is not called before this: ExecSQL makes the connection itself.
    q.ExecSQL();
    EXPECT_TRUE(q.GetConnected());
    EXPECT_EQ(QueryLines(q.GetDataSet()), isql);
    q.SQL()->SetText("select * from t");
    q.ExecSQL();
    // The same types as the SQLite class reports, except for the first column, which is 3 here and
    // 25 there.
    EXPECT_EQ(QueryTypes(q.GetDataSet()), (std::vector<int>{3, 1, 16, 6, 6, 9, 11, 5, 15}));
    EXPECT_EQ(q.GetDataSet()->FieldByName("name")->Size(), 20);
    EXPECT_EQ(printed, "");
  }
}

TEST_F(QueryClassTest, ODBCErrors) {
  TODBCQuery q;
  Capture(q);
  q.FDatabaseName = "nosuch";
  q.SQL()->SetText("select 1");
  const std::string dm =
      "ODBC error IM002: [unixODBC][Driver Manager]Data source name not found and no default driver specified";
  // ExecSQL connects first, and that fails. The error is raised, printed and kept in LastError,
  // all with the same text.
  EXPECT_EQ(ErrorText([&] { q.ExecSQL(); }), "EDatabaseError: " + dm);
  EXPECT_EQ(printed, dm + "\n");
  EXPECT_EQ(q.LastError(), dm);
  q.FDatabaseName = "testdsn";
  printed.clear();
  q.SetConnected(true);
  // A successful connection clears the earlier error.
  EXPECT_EQ(q.LastError(), "");
  q.SQL()->SetText("select * from nosuch");
  // An ODBC statement error raises and prints nothing, the reverse of the SQLite class, which
  // prints it and returns.
  EXPECT_EQ(ErrorText([&] { q.ExecSQL(); }), "EDatabaseError: ODBC error HY000: [SQLite]no such table: nosuch (1)");
  EXPECT_EQ(printed, "");
}

TEST_F(QueryClassTest, ODBCSettingsAndThePassword) {
  // Each case puts one forbidden character into one setting: a semicolon, which would end the
  // value and begin another setting, a closing brace within braces, or a zero byte. The explicit
  // length of 3 keeps the zero byte in the string.
  struct Case {
    std::function<void(TODBCQuery&)> set;
    const char* name;
  } cases[] = {
      {[](TODBCQuery& q) { q.SetPassword("a;b"); }, "Password"},
      {[](TODBCQuery& q) { q.FDatabase = "x;DSN=other"; }, "Database"},
      {[](TODBCQuery& q) { q.FDriver = "{a}b}"; }, "Driver"},
      {[](TODBCQuery& q) { q.FServer = std::string("h\0x", 3); }, "Server"},
  };
  for (const Case& c : cases) {
    printed.clear();
    TODBCQuery q;
    Capture(q);
    q.FDatabaseName = "testdsn";
    c.set(q);
    // The setting is refused with a printed line, not an exception, and the query stays
    // unconnected. The message names the setting but does not repeat its value.
    q.SetConnected(true);
    EXPECT_EQ(printed, std::string("Connection setting ") + c.name + " holds a character that is not allowed\n");
    EXPECT_FALSE(q.GetConnected());
  }
  printed.clear();
  TODBCQuery q;
  Capture(q);
  q.SetPassword("S3cret-Xy");
  // The getter returns an empty text even though a password has been set.
  EXPECT_EQ(q.Password(), "");
  q.FDatabaseName = "testdsn";
  // The password doubles as a table name, so the driver's own message would quote it. It must come
  // out as "***".
  q.SQL()->SetText("select * from \"S3cret-Xy\"");
  const std::string m = ErrorText([&] { q.ExecSQL(); });
  EXPECT_EQ(m, "EDatabaseError: ODBC error HY000: [SQLite]no such table: *** (1)");
  q.SetConnected(false);
  // The same for a failing connection, with the password as the source name. Called directly,
  // SetConnected prints the failure and does not raise, whereas ExecSQL raised it in the test
  // above.
  q.FDatabaseName = "S3cret-Xy";
  q.SetConnected(true);
  EXPECT_EQ(printed.find("S3cret-Xy"), std::string::npos) << printed;
  // Guards the check before it, which would also pass if nothing had been printed.
  EXPECT_NE(printed, "");
  // Connected twice connects once; a changed setting waits for a reconnect.
  q.FDatabaseName = "testdsn";
  q.SetConnected(true);
  q.FDatabaseName = "nosuch";
  printed.clear();
  q.SetConnected(true);
  // An attempt to connect to "nosuch" would have printed an error, so the empty text shows that
  // none was made.
  EXPECT_EQ(printed, "");
  EXPECT_TRUE(q.GetConnected());
}

TEST_F(QueryClassTest, ODBCCommitAndFree) {
  {
    TODBCQuery q;
    q.FDatabaseName = "testdsn";
    q.SQL()->SetText("INSERT INTO t(name) VALUES ('kept')");
    q.ExecSQL();
    q.Commit();
    // Never committed, so freeing the query has to discard it.
    q.SQL()->SetText("INSERT INTO t(name) VALUES ('dropped')");
    q.ExecSQL();
  }
  // The test table starts with ids 1 and 2, so id > 2 picks out just the rows added here.
  EXPECT_EQ(vantrel::testing::OdbcShell("select name from t where id > 2"), "kept\n");
}

// The ODBC class over the recording driver: what SetConnected hands over.
class TRecordedODBCQuery : public TDriverQueryBase {
 public:
  // The scripted driver takes the place of the real one, so no ODBC source is needed. The log is
  // shared, which lets the test read what the driver received.
  explicit TRecordedODBCQuery(std::shared_ptr<vantrel::testing::TScriptedLog> Log)
      : TDriverQueryBase(TKind::ODBC,
                         std::make_unique<TSQLConnection>(nullptr, std::make_unique<vantrel::testing::TScriptedDriver>(Log))) {}
};

TEST(QueryClassSettings, ParameterLinesInOrderAndOnlyWhenConnecting) {
  struct Case {
    std::string server, port, driver, database;
    std::vector<std::string> lines;
  } cases[] = {
      {"h", "5432", "D", "db", {"Server=h", "Port=5432", "Driver=D", "Database=db"}},
      {"h", "", "", "", {"Server=h"}},
      {"", "", "SQLite3T", "/tmp/f.db", {"Driver=SQLite3T", "Database=/tmp/f.db"}},
      {"", "", "", "", {}},
  };
  for (const Case& c : cases) {
    // A new log for each case, so that the count of calls starts from nothing.
    auto log = std::make_shared<vantrel::testing::TScriptedLog>();
    TRecordedODBCQuery q(log);
    q.FDatabaseName = "dsn";
    q.FUserName = "u";
    q.SetPassword("p");
    q.FServer = c.server;
    q.FPort = c.port;
    q.FDriver = c.driver;
    q.FDatabase = c.database;
    q.SetConnected(true);
    // Settings left empty give no line, and the rest keep the order Server, Port, Driver,
    // Database. The source name, user and password travel outside this list.
    EXPECT_EQ(log->LastConnect.Params, c.lines);
    EXPECT_EQ(log->LastConnect.DatabaseName, "dsn");
    EXPECT_EQ(log->LastConnect.UserName, "u");
    EXPECT_EQ(log->LastConnect.Password, "p");
    // A setting changed while connected waits for the next connect.
    q.FServer = "other";
    q.SetConnected(true);
    // Still a single "Connect": the second SetConnected(true) did not reach the driver.
    EXPECT_EQ(log->Calls, (std::vector<std::string>{"Connect"}));
    q.SetConnected(false);
    q.SetConnected(true);
    // Server comes first in the order, so this holds even for the case that began with no lines.
    EXPECT_EQ(log->LastConnect.Params.front(), "Server=other");
  }
}

TEST_F(QueryClassTest, TheSQLSetterCopiesTheLines) {
  TSQL3Query q;
  {
    // The list is gone before the query runs, so a setter that kept the pointer would read freed
    // memory.
    TStringList given;
    given.Add("select 1 as a");
    q.SetSQL(&given);
  }
  q.FDatabaseName = t / "f.db";
  q.SetConnected(true);
  q.ExecSQL();
  // Text ends each line with a line break, the last one too.
  EXPECT_EQ(q.SQL()->Text(), "select 1 as a\n");
  EXPECT_EQ(QueryLines(q.GetDataSet()), "1\n");
}

}  // namespace
}  // namespace vantrel::sql
