// The connection and database base classes and query parameters.
#include "data/connection.h"

#include <gtest/gtest.h>

#include "data/db_messages.h"
#include "data/mem_dataset.h"
#include "rtl/exceptions.h"

namespace vantrel {
namespace {

// Checks the notices around connecting and disconnecting, the lists a database keeps of its data
// sets and transactions, and parameters looked up by name. In the first test the handlers append
// to a shared log, so one comparison settles both the order of the notices and the Connected()
// value seen in two of them.
TEST(Connection, ConnectedFlagAndEvents) {
  TCustomConnection c(nullptr);
  EXPECT_FALSE(c.LoginPrompt());
  std::vector<std::string> log;
  c.BeforeConnect = [&](TObject*) { log.push_back("before " + std::to_string(c.Connected())); };
  c.AfterConnect = [&](TObject*) { log.push_back("after " + std::to_string(c.Connected())); };
  c.BeforeDisconnect = [&](TObject*) { log.push_back("before disconnect"); };
  c.AfterDisconnect = [&](TObject*) { log.push_back("after disconnect"); };
  c.SetConnected(true);
  // Asks for the state already held, so it must add nothing: the log below holds a single
  // before/after pair.
  c.SetConnected(true);
  EXPECT_TRUE(c.Connected());
  c.Close();
  EXPECT_EQ(log, (std::vector<std::string>{"before 0", "after 1", "before disconnect", "after disconnect"}));
  EXPECT_EQ(c.DataSetCount(), 0);
  try {
    (void)c.GetDataSet(0);
    ADD_FAILURE();
  } catch (const EListError& e) {
    EXPECT_STREQ(e.what(), "List index 0 out of range");
  }
  // Script event values are kept as given.
  c.ScriptAfterConnect = TMethodRef{reinterpret_cast<void*>(1), reinterpret_cast<void*>(2)};
  EXPECT_EQ(c.ScriptAfterConnect.Data, reinterpret_cast<void*>(2));
}

TEST(Connection, DatabaseListsAndAbstractTransactions) {
  TDatabase db(nullptr);
  EXPECT_THROW(db.StartTransaction(), EAbstractError);
  EXPECT_THROW(db.EndTransaction(), EAbstractError);
  TMemDataset a(nullptr), b(nullptr);
  a.FieldDefs()->Add("X", ftInteger);
  a.CreateDataset();
  db.AttachDataSet(&a);
  db.AttachDataSet(&b);
  // Attaching a again neither counts it twice nor moves it, so index 1 is still b.
  db.AttachDataSet(&a);
  EXPECT_EQ(db.DataSetCount(), 2);
  EXPECT_EQ(db.GetDataSet(1), &b);
  db.Open();
  db.Close();
  EXPECT_FALSE(a.Active());
  db.DetachDataSet(&a);
  EXPECT_EQ(db.DataSetCount(), 1);
  {
    // The scope ends the transaction's life before the count is read again; its destruction must
    // take it off the database's list.
    TDBTransaction t(nullptr);
    t.SetDatabase(&db);
    EXPECT_EQ(db.TransactionCount(), 1);
    EXPECT_EQ(db.GetTransaction(0), &t);
    EXPECT_FALSE(t.Active());
  }
  EXPECT_EQ(db.TransactionCount(), 0);
  EXPECT_THROW((void)db.GetTransaction(0), EListError);
}

TEST(Params, ByName) {
  TParams params;
  TParam* p = params.AddParam("Id");
  ScopedVariant v;
  VarFromInt32(v.get(), 5);
  p->SetValue(v.get());
  // Added as "Id" and found as "ID": names match without regard to case. On a miss FindParam
  // returns null, while ParamByName raises.
  EXPECT_EQ(params.ParamByName("ID"), p);
  EXPECT_EQ(VarToInt32(p->Value()), 5);
  EXPECT_EQ(params.FindParam("x"), nullptr);
  try {
    params.ParamByName("x");
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Parameter \"x\" not found");
  }
}

}  // namespace
}  // namespace vantrel
