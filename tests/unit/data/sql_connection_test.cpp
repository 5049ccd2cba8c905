// Connections, transactions and queries over the scripted driver.
#include "data/sql_connection.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/fields.h"
#include "error_text.h"
#include "rtl/exceptions.h"
#include "scripted_driver.h"

namespace vantrel {
namespace {

using testing::ErrorText;
using testing::MakeResult;
using testing::TScriptedDriver;
using testing::TScriptedLog;
using SqlCalls = std::vector<std::string>;


// A connection over a scripted driver with its default transaction and
// one query on both.
struct SqlRig {
  // Declared before conn because members are built in declaration order and conn's initializer
  // hands a copy of this pointer to the driver.
  std::shared_ptr<TScriptedLog> log = std::make_shared<TScriptedLog>();
  std::unique_ptr<TSQLConnection> conn =
      std::make_unique<TSQLConnection>(nullptr, std::make_unique<TScriptedDriver>(log));
  std::unique_ptr<TSQLTransaction> tx = std::make_unique<TSQLTransaction>(nullptr);
  std::unique_ptr<TSQLQuery> q = std::make_unique<TSQLQuery>(nullptr);
  // The links run both ways: the transaction knows its connection, and the connection takes the
  // same transaction as its default, which conn->StartTransaction needs. The query gets both, so
  // Open and ExecSQL can connect and start the transaction by themselves.
  SqlRig() {
    tx->SetDatabase(conn.get());
    conn->SetTransaction(tx.get());
    q->SetDatabase(conn.get());
    q->SetTransaction(tx.get());
  }
  // Frees the query first, then the transaction, then the connection they point to. Resetting an
  // empty pointer does nothing, so a test may free tx or conn earlier to try another order.
  ~SqlRig() {
    q.reset();
    tx.reset();
    conn.reset();
  }
  // Queues one answer. Each Execute takes one from the front, for Open and ExecSQL alike, so a
  // test queues them in the order its statements run.
  void Answer(std::vector<TDriverColumn> cols, std::vector<std::vector<TDriverValue>> rows) {
    log->Answers.push_back(MakeResult(std::move(cols), std::move(rows)));
  }
};

TEST(SQLConnection, ConnectsOnceAndRunsItsEventsOnce) {
  SqlRig r;
  int before = 0, after = 0;
  r.conn->BeforeConnect = [&](TObject*) { ++before; };
  r.conn->AfterConnect = [&](TObject*) { ++after; };
  r.conn->SetDatabaseName("f.db");
  r.conn->SetUserName("u");
  r.conn->SetPassword("pw");
  r.conn->Params()->Add("Server=h");
  r.conn->SetConnected(true);
  // Setting the state it already has must reach neither the driver nor the events, hence one
  // "Connect" and both counters at 1.
  r.conn->SetConnected(true);
  EXPECT_EQ(r.log->Calls, (SqlCalls{"Connect"}));
  EXPECT_EQ(before, 1);
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(r.conn->Connected());
  const TDriverConnectParams& p = r.log->LastConnect;
  EXPECT_EQ(p.DatabaseName, "f.db");
  EXPECT_EQ(p.UserName, "u");
  EXPECT_EQ(p.Password, "pw");
  EXPECT_EQ(p.Params, (std::vector<std::string>{"Server=h"}));
  // 42 is what the scripted driver returns from LastInsertId, so the number shows that the
  // connection passes the driver's answer through.
  EXPECT_EQ(r.conn->GetInsertID(), 42);
}

TEST(SQLConnection, AQueryConnectsStartsItsTransactionAndRunsTheTextOnce) {
  SqlRig r;
  // Each column is a name, a type and a size. A default-made TDriverValue is a null, so the second
  // row has only its ID.
  r.Answer({{"ID", ftLargeint, 0}, {"NAME", ftString, 20}, {"NOTE", ftMemo, 0}},
           {{TDriverValue::MakeInteger(1), TDriverValue::MakeText("Ann"), TDriverValue::MakeText("x")},
            {TDriverValue::MakeInteger(2), TDriverValue{}, TDriverValue{}}});
  r.q->SQL()->Add("  select *");
  r.q->SQL()->Add("from t;");
  r.q->Open();
  // Opening the query on a closed connection gives three driver calls in this order. The text
  // arrives as the list holds it: leading blanks and semicolon kept, and a line feed after each
  // line, the last included.
  EXPECT_EQ(r.log->Calls, (SqlCalls{"Connect", "StartTransaction", "Open:   select *\nfrom t;\n"}));
  ASSERT_EQ(r.q->FieldCount(), 3);
  struct Want {
    const char* name;
    TFieldType type;
    int32_t size;
  } want[] = {{"ID", ftLargeint, 0}, {"NAME", ftString, 20}, {"NOTE", ftMemo, 0}};
  for (int i = 0; i < 3; ++i) {
    TField* f = r.q->Fields()->Fields(i);
    EXPECT_EQ(f->FieldName(), want[i].name);
    EXPECT_EQ(f->DataType(), want[i].type);
    // Only NAME declares a size, so the sizes of the integer and memo fields are left unchecked.
    if (want[i].size) { EXPECT_EQ(f->Size(), want[i].size); }
  }
  EXPECT_EQ(r.q->RecordCount(), 2);
  EXPECT_EQ(r.q->FieldByName("NAME")->AsString(), "Ann");
  EXPECT_EQ(r.q->FieldByName("NOTE")->AsString(), "x");
  r.q->Next();
  EXPECT_EQ(r.q->FieldByName("ID")->AsLargeint(), 2);
  EXPECT_TRUE(r.q->FieldByName("NAME")->IsNull());
  EXPECT_EQ(ErrorText([&] { r.q->Edit(); }), "EDatabaseError: Cannot modify a read-only dataset");
  EXPECT_EQ(ErrorText([&] { r.q->Append(); }), "EDatabaseError: Cannot modify a read-only dataset");
  // Commit leaves the result readable.
  r.tx->Commit();
  EXPECT_TRUE(r.q->Active());
  // The cursor stood on the second row, where NAME is null, so reading "Ann" again proves that
  // First moved back after the commit.
  r.q->First();
  EXPECT_EQ(r.q->FieldByName("NAME")->AsString(), "Ann");
}

// The steps share one rig and run in order, each starting from the state the one before it left.
// Moving or dropping a step changes what the later ones should give.
TEST(SQLConnection, TransactionStates) {
  SqlRig r;
  struct Case {
    std::function<void()> step;
    std::string error;
  } cases[] = {
      {[&] { r.tx->StartTransaction(); }, "EDatabaseError: Database not connected"},
      {[&] { r.conn->StartTransaction(); }, "EDatabaseError: Database not connected"},
      {[&] { r.conn->Open(); }, ""},
      {[&] { r.tx->Commit(); }, "EDatabaseError: Transaction not active"},
      {[&] { r.tx->Rollback(); }, "EDatabaseError: Transaction not active"},
      {[&] { r.tx->EndTransaction(); }, ""},
      {[&] { r.tx->StartTransaction(); }, ""},
      {[&] { r.tx->StartTransaction(); }, "EDatabaseError: Transaction already active"},
      {[&] { r.conn->EndTransaction(); }, ""},
      {[&] { r.tx->EndTransaction(); }, ""},
      {[&] { r.conn->StartTransaction(); }, ""},
      {[&] { r.tx->Commit(); }, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string m = ErrorText(cases[i].step);
    // An empty error in the table stands for success, which ErrorText reports as "(no error)". The
    // index printed on failure tells which step went wrong.
    EXPECT_EQ(m, cases[i].error.empty() ? "(no error)" : cases[i].error) << i;
  }
  // Refused steps leave no entry, so they were stopped before the driver. EndTransaction rolls
  // back an active transaction and is silent without one: the first start is ended by the
  // connection's EndTransaction, giving "Rollback", and the second by Commit.
  EXPECT_EQ(r.log->Calls, (SqlCalls{"Connect", "StartTransaction", "Rollback", "StartTransaction", "Commit"}));
  EXPECT_FALSE(r.tx->Active());
}

TEST(SQLConnection, DriverErrorsKeepTheTransactionsState) {
  SqlRig r;
  r.conn->Open();
  r.tx->StartTransaction();
  // A scripted failure fires once and clears FailCall, so it is set again before each call that
  // should fail.
  r.log->FailCall = "Commit";
  r.log->FailMessage = "disk I/O error";
  EXPECT_EQ(ErrorText([&] { r.tx->Commit(); }), "EDatabaseError: disk I/O error");
  // A failed commit leaves the transaction active, so the caller can still roll it back, as
  // happens further down.
  EXPECT_TRUE(r.tx->Active());
  r.log->FailCall = "Execute";
  r.log->FailMessage = "near \"SELEKT\": syntax error";
  r.q->SQL()->SetText("SELEKT 1");
  EXPECT_EQ(ErrorText([&] { r.q->Open(); }), "EDatabaseError: near \"SELEKT\": syntax error");
  EXPECT_FALSE(r.q->Active());
  EXPECT_TRUE(r.tx->Active());
  r.log->FailCall = "StartTransaction";
  r.log->FailMessage = "busy";
  // The rollback has to come first: on an active transaction StartTransaction is refused before it
  // reaches the driver, and the scripted "busy" would not be raised.
  r.tx->Rollback();
  EXPECT_EQ(ErrorText([&] { r.tx->StartTransaction(); }), "EDatabaseError: busy");
  EXPECT_FALSE(r.tx->Active());
  r.log->FailCall = "Connect";
  r.log->FailMessage = "unable to open database file";
  // Open on a live connection makes no driver call, so it is closed first to make the next Open
  // run into the failing Connect.
  r.conn->Close();
  EXPECT_EQ(ErrorText([&] { r.conn->Open(); }), "EDatabaseError: unable to open database file");
  EXPECT_FALSE(r.conn->Connected());
}

TEST(SQLConnection, FreeingAndClosing) {
  {
    SqlRig r;
    r.conn->Open();
    r.tx->StartTransaction();
    // Freeing an active transaction rolls it back and clears the pointers that the connection and
    // the query hold to it.
    r.tx.reset();  // freed while active
    EXPECT_EQ(r.log->Calls, (SqlCalls{"Connect", "StartTransaction", "Rollback"}));
    EXPECT_EQ(r.conn->TransactionCount(), 0);
    EXPECT_EQ(r.conn->Transaction(), nullptr);
    EXPECT_EQ(r.q->Transaction(), nullptr);
  }
  {
    SqlRig r;
    r.Answer({{"A", ftLargeint, 0}}, {{TDriverValue::MakeInteger(1)}});
    r.q->SQL()->SetText("select 1");
    r.q->Open();
    // Closing the connection closes the query and ends the transaction with no Commit or Rollback
    // sent: "Disconnect" directly follows the query's call in the log.
    r.conn->Close();
    EXPECT_FALSE(r.q->Active());
    EXPECT_FALSE(r.tx->Active());
    EXPECT_FALSE(r.conn->Connected());
    EXPECT_EQ(r.log->Calls, (SqlCalls{"Connect", "StartTransaction", "Open: select 1\n", "Disconnect"}));
  }
  {
    SqlRig r;  // the connection freed before what is attached to it
    r.q->SQL()->SetText("insert");
    r.q->ExecSQL();
    // The reverse of the order in the rig's destructor. The freed connection clears the Database
    // of both the query and the transaction, so the later ExecSQL gets an error instead of
    // following a dangling pointer.
    r.conn.reset();
    EXPECT_EQ(r.q->Database(), nullptr);
    EXPECT_EQ(r.tx->Database(), nullptr);
    EXPECT_FALSE(r.tx->Active());
    EXPECT_EQ(ErrorText([&] { r.q->ExecSQL(); }), "EDatabaseError: Database not assigned");
  }
}

TEST(SQLConnection, QueriesCloseBeforeANewTextOrExecSQL) {
  SqlRig r;
  r.Answer({{"A", ftLargeint, 0}}, {{TDriverValue::MakeInteger(1)}});
  r.q->SQL()->SetText("select 1");
  r.q->Open();
  // Changing the text is enough to close an open query, so its rows cannot be taken for those of
  // the new statement.
  r.q->SQL()->SetText("select 2");
  EXPECT_FALSE(r.q->Active());
  // An answer with columns but no rows opens as an empty data set. That differs from no answer at
  // all: the next Open finds the queue used up, gets nullptr and fails with "No fields defined".
  r.Answer({{"A", ftLargeint, 0}}, {});
  r.q->Open();
  EXPECT_TRUE(r.q->IsEmpty());
  r.q->SQL()->SetText("update t set a = 1");
  EXPECT_EQ(ErrorText([&] { r.q->Open(); }), "EDatabaseError: No fields defined");  // a text without rows
  EXPECT_FALSE(r.q->Active());
  r.Answer({{"A", ftLargeint, 0}}, {});
  r.q->Open();
  // ExecSQL closes the open result first. Its log entry starts with "Exec: " because it asks the
  // driver for no result.
  r.q->ExecSQL();
  EXPECT_FALSE(r.q->Active());
  EXPECT_EQ(r.log->Calls.back(), "Exec: update t set a = 1\n");
}

TEST(SQLConnection, MissingDatabaseOrTransaction) {
  TSQLQuery q(nullptr);
  q.SQL()->SetText("select 1");
  EXPECT_EQ(ErrorText([&] { q.Open(); }), "EDatabaseError: Database not assigned");
  EXPECT_EQ(ErrorText([&] { q.ExecSQL(); }), "EDatabaseError: Database not assigned");
  auto log = std::make_shared<TScriptedLog>();
  TSQLConnection c(nullptr, std::make_unique<TScriptedDriver>(log));
  q.SetDatabase(&c);
  // The database is checked before the transaction, and both before the driver is used: the log
  // stays empty, without even a "Connect".
  EXPECT_EQ(ErrorText([&] { q.Open(); }), "EDatabaseError: Transaction not assigned");
  EXPECT_EQ(ErrorText([&] { c.StartTransaction(); }), "EDatabaseError: Transaction not assigned");
  EXPECT_TRUE(log->Calls.empty());
  // A connection can be made without a driver; the lack shows when it is opened.
  TSQLConnection bare(nullptr);
  EXPECT_EQ(ErrorText([&] { bare.Open(); }), "EDatabaseError: No database driver assigned");
  // c is declared after q and so destroyed before it; q is detached while both still exist.
  q.SetDatabase(nullptr);
}

TEST(SQLConnection, AttachedDataSetsAndTransactions) {
  SqlRig r;
  TSQLQuery q2(nullptr);
  q2.SetDatabase(r.conn.get());
  EXPECT_EQ(r.conn->DataSetCount(), 2);
  EXPECT_EQ(r.conn->GetDataSet(0), r.q.get());
  EXPECT_EQ(r.conn->GetDataSet(1), &q2);
  // With two data sets the valid indexes are 0 and 1, so an index equal to the count is already
  // out of range.
  EXPECT_EQ(ErrorText([&] { r.conn->GetDataSet(2); }), "EListError: List index 2 out of range");
  EXPECT_EQ(r.conn->TransactionCount(), 1);
  q2.SetDatabase(nullptr);
  EXPECT_EQ(r.conn->DataSetCount(), 1);
  EXPECT_EQ(r.q->Params()->Count(), 0);
}

TEST(SQLConnection, DriverValuesIntoFields) {
  SqlRig r;
  // The name "I" comes twice on purpose: the second field becomes "I_1", so that field names stay
  // unique.
  r.Answer({{"I", ftLargeint, 0}, {"F", ftFloat, 0}, {"B", ftBoolean, 0}, {"D", ftDate, 0}, {"T", ftDateTime, 0},
            {"S", ftString, 5}, {"M", ftMemo, 0}, {"X", ftBlob, 0}, {"I", ftInteger, 0}},
           {{TDriverValue::MakeInteger(7), TDriverValue::MakeInteger(3), TDriverValue::MakeInteger(1),
             TDriverValue::MakeText("2024-01-05"), TDriverValue::MakeText("2024-01-05 13:05:07"),
             TDriverValue::MakeFloat(2.5), TDriverValue::MakeInteger(-4),
             TDriverValue::MakeBlob(std::string("\x01\x00\x02", 3)), TDriverValue::MakeFloat(9)}});
  r.q->SQL()->SetText("select");
  r.q->Open();
  // The values are stored in other types than their columns where they convert whole: integer 1
  // reads as "True" and the float 9 as the integer "9". The empty entry only holds the blob's
  // place, which is compared separately by length because it contains a NUL byte.
  const char* want[] = {"7", "3", "True", "2024-01-05", "2024-01-05 13:05:07", "2.5", "-4", "", "9"};
  ASSERT_EQ(r.q->FieldCount(), 9);
  EXPECT_EQ(r.q->Fields()->Fields(8)->FieldName(), "I_1");
  for (int i = 0; i < 9; ++i)
    if (i != 7) { EXPECT_EQ(r.q->Fields()->Fields(i)->AsString(), want[i]) << i; }
  EXPECT_EQ(r.q->Fields()->Fields(7)->AsString(), std::string("\x01\x00\x02", 3));

  // A value its column's type cannot hold whole (SQLite keeps any value in
  // any column) makes that column text: every value as it is stored, the
  // other columns as typed.
  struct Mismatch {
    TDriverColumn col;
    TDriverValue value;
    std::string text;
  } mismatches[] = {
      {{"born", ftDate, 0}, TDriverValue::MakeText("soon"), "soon"},
      {{"n", ftLargeint, 0}, TDriverValue::MakeText("12a"), "12a"},
      {{"n", ftInteger, 0}, TDriverValue::MakeFloat(1.5), "1.5"},
      {{"n", ftSmallint, 0}, TDriverValue::MakeInteger(70000), "70000"},
      {{"ok", ftBoolean, 0}, TDriverValue::MakeText("maybe"), "maybe"},
      {{"ok", ftBoolean, 0}, TDriverValue::MakeInteger(-7), "-7"},
      {{"ok", ftBoolean, 0}, TDriverValue::MakeFloat(0.5), "0.5"},
      {{"d", ftDateTime, 0}, TDriverValue::MakeFloat(45296), "45296"},
      {{"s", ftString, 5}, TDriverValue::MakeText("h\xC3\xA9llo"), "h\xC3\xA9llo"},
      {{"s", ftString, 3}, TDriverValue::MakeInteger(12345), "12345"},
      {{"x", ftFloat, 0}, TDriverValue::MakeInteger(9007199254740993), "9007199254740993"},
  };
  // The first row is null and the second holds the misfit, so the column's type must follow from
  // all rows, not the first. For example, 70000 exceeds a Smallint's 32767, and 9007199254740993
  // is 2^53 + 1, which a Double would round to 9007199254740992.
  for (const Mismatch& m : mismatches) {
    // The SQL text stays the same between cases, so nothing else closes the query before the next
    // answer.
    r.q->Close();
    r.Answer({{"k", ftLargeint, 0}, m.col}, {{TDriverValue::MakeInteger(1), TDriverValue{}},
                                            {TDriverValue::MakeInteger(2), m.value}});
    r.q->Open();
    ASSERT_TRUE(r.q->Active()) << m.col.Name;
    EXPECT_EQ(r.q->Fields()->Fields(0)->DataType(), ftLargeint);
    EXPECT_EQ(r.q->Fields()->Fields(1)->DataType(), ftMemo) << m.col.Name;
    EXPECT_TRUE(r.q->Fields()->Fields(1)->IsNull());
    r.q->Next();
    EXPECT_EQ(r.q->Fields()->Fields(1)->AsString(), m.text) << m.col.Name;
  }
  // What fits stays typed: an integer a Double holds, text of the length.
  r.q->Close();
  // These sit just inside the limits: 2^53 is exact in a Double, and the text is six bytes because
  // its accented letter takes two. Sizes count bytes, which is why the same text did not fit size
  // 5 above.
  r.Answer({{"x", ftFloat, 0}, {"s", ftString, 6}},
           {{TDriverValue::MakeInteger(9007199254740992), TDriverValue::MakeText("h\xC3\xA9llo")}});
  r.q->Open();
  EXPECT_EQ(r.q->Fields()->Fields(0)->DataType(), ftFloat);
  EXPECT_EQ(r.q->Fields()->Fields(1)->DataType(), ftString);
  EXPECT_EQ(r.q->Fields()->Fields(1)->AsString(), "h\xC3\xA9llo");
}

}  // namespace
}  // namespace vantrel
