// Record sets, rows, cells and output-column lists.
#include "sql/record_set.h"

#include <gtest/gtest.h>

#include <string>

#include "rtl/exceptions.h"

namespace vantrel::sql {
namespace {

// A set with columns a and the given rows of one cell each.
void Fill(TruqRecordSet& s, std::initializer_list<const char*> rows) {
  // Replaces the column names but keeps rows that are already there; the Rows test relies on that
  // and ends up with three rows.
  s.FieldNames = {"a"};
  for (const char* r : rows) {
    s.AddRecord();
    // AddRecord gives the new row one cell per column, so cell 0 exists only because the names
    // were set first.
    s.FRecords.back()->SetField(0, r);
  }
  // Clears the mark left by AddRecord, so a test sees only the changes it makes itself.
  s.Modified = false;
}

// For sets with rows only: GetRecord returns null when the set is empty.
std::string Cell(TruqRecordSet& s, int row, int col) { return s.GetRecord(row)->GetField(col).Value; }

TEST(RecordSet, AddAndDeleteColumns) {
  TruqRecordSet s;
  Fill(s, {"1", "2"});
  // The result is -1 for done and 0 for refused. The second argument fills the new cell of the
  // rows already present.
  EXPECT_EQ(s.AddField("b", "x"), -1);
  EXPECT_TRUE(s.Modified);
  EXPECT_EQ(Cell(s, 0, 1), "x");
  EXPECT_EQ(Cell(s, 1, 1), "x");
  s.Modified = false;
  // Column names are compared without regard to case, so "B" is a duplicate of "b". The set stays
  // as it was.
  EXPECT_EQ(s.AddField("B", "y"), 0);
  EXPECT_FALSE(s.Modified);
  EXPECT_EQ(s.GetFieldCount(), 2);

  EXPECT_EQ(s.DeleteField(5), 0);
  // Two columns have the indexes 0 and 1, so 2 is the first one out of range.
  EXPECT_EQ(s.DeleteField(2), 0);
  EXPECT_EQ(s.DeleteField(-1), 0);
  EXPECT_EQ(s.DeleteField("nosuch"), 0);
  EXPECT_FALSE(s.Modified);
  // Found without regard to case. The cells go along with the name: "x" moves from index 1 to 0.
  EXPECT_EQ(s.DeleteField("A"), -1);
  EXPECT_TRUE(s.Modified);
  EXPECT_EQ(s.FieldNames, (std::vector<std::string>{"b"}));
  EXPECT_EQ(Cell(s, 0, 0), "x");
  EXPECT_EQ(s.GetRecord(0)->GetFieldCount(), 1);

  TruqRecordSet empty;
  empty.FieldNames = {"a", "b"};
  EXPECT_EQ(empty.DeleteField(0), -1);
  EXPECT_FALSE(empty.Modified);  // no rows
}

TEST(RecordSet, Rows) {
  TruqRecordSet s;
  s.FieldNames = {"a", "b"};
  // AddRecord returns the index of the new row.
  EXPECT_EQ(s.AddRecord(), 0);
  EXPECT_TRUE(s.Modified);
  EXPECT_EQ(s.GetRecord(0)->GetFieldCount(), 2);
  EXPECT_EQ(s.AddRecord(), 1);

  TruqRecordSet bare;
  EXPECT_EQ(bare.AddRecord(), 0);
  // A row added to a set without columns has no cells and does not mark the set as modified.
  EXPECT_FALSE(bare.Modified);

  s.Modified = false;
  // Deleting outside the range is ignored and raises nothing, unlike GetRecord below.
  s.DeleteRecord(-1);
  s.DeleteRecord(2);
  EXPECT_FALSE(s.Modified);
  EXPECT_EQ(s.GetRecordCount(), 2);
  s.DeleteRecord(0);
  EXPECT_TRUE(s.Modified);
  EXPECT_EQ(s.GetRecordCount(), 1);

  TruqRecordSet none;
  // An empty set answers null for an index, while a set with rows raises for one out of range.
  // Callers have to handle both.
  EXPECT_EQ(none.GetRecord(0), nullptr);
  EXPECT_EQ(none.GetRecord(5), nullptr);
  // One row is left from above and two are added, so index 5 is past the end.
  Fill(s, {"1", "2"});
  try {
    s.GetRecord(5);
    ADD_FAILURE();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index 5 out of range");
  }
  EXPECT_THROW(s.GetRecord(-1), EListError);
}

TEST(RecordSet, CellAccessOutsideARowRaisesFieldCount) {
  TruqRecord r;
  r.AddField("x");
  r.AddField("y");
  // Two cells, so 2 is the first index past the end. The message carries the number of cells, not
  // the index asked for.
  for (int i : {-1, 2, 7}) {
    try {
      r.GetField(i);
      ADD_FAILURE() << i;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "fieldcount:2");
    }
  }
  // Writing outside the row is ignored, although reading there raises.
  r.SetField(5, "z");
  r.SetField(-1, "z");
  EXPECT_EQ(r.GetField(1).Value, "y");
  EXPECT_FALSE(r.DeleteField(2));
  // The cells after the deleted one move down, so "y" is now at index 0.
  EXPECT_TRUE(r.DeleteField(0));
  EXPECT_EQ(r.GetField(0).Value, "y");
}

TEST(RecordSet, LookupsAndCursorAccess) {
  TruqRecordSet s;
  // Two names differ only in case. The lookup by name finds the first, so the second column is
  // reached by index alone.
  s.FieldNames = {"a", "A", "b"};
  for (const char* v : {"x", "y", "x"}) {
    s.AddRecord();
    s.FRecords.back()->SetField(1, v);
  }
  EXPECT_EQ(s.IndexOfField("A"), 0);
  EXPECT_EQ(s.IndexOfField("B"), 2);
  EXPECT_EQ(s.IndexOfField("c"), -1);
  EXPECT_EQ(s.FindFieldValue(1, "x"), 0);
  EXPECT_EQ(s.FindFieldValue(1, "y"), 1);
  // Values are compared exactly, unlike column names.
  EXPECT_EQ(s.FindFieldValue(1, "X"), -1);

  s.Modified = false;
  // Access by field value works on the row at Cursor.
  s.Cursor = 1;
  EXPECT_EQ(s.GetFieldValue(1), "y");
  s.SetFieldValue("b", "set");
  EXPECT_TRUE(s.Modified);
  EXPECT_EQ(s.GetFieldValue("B"), "set");
  s.Modified = false;
  // Writing to an unknown column does nothing and reading from one gives an empty text. The
  // Modified check below covers this write too.
  s.SetFieldValue("nosuch", "v");
  EXPECT_EQ(s.GetFieldValue("nosuch"), "");
  // With no current row, writes are dropped and reads are empty. Row 1 still holds "set"
  // afterwards.
  s.Cursor = -1;
  s.SetFieldValue("b", "other");
  EXPECT_FALSE(s.Modified);
  EXPECT_EQ(s.GetFieldValue("b"), "");
  s.Cursor = 1;
  EXPECT_EQ(s.GetFieldValue("b"), "set");
}

TEST(RecordSet, FieldListsAndClear) {
  TruqRecordSet s;
  s.Name = "sales";
  s.Alias = "s";
  s.FieldNames = {"a", "b"};
  s.AddRecord();
  EXPECT_EQ(s.GetLongFieldList(), "sales.a;sales.b");
  EXPECT_EQ(s.GetShortFieldList(), "a;b");
  // Clear removes columns and rows but leaves Modified as it finds it, so it is tried with both
  // values.
  s.Modified = true;
  s.Clear();
  EXPECT_EQ(s.GetFieldCount(), 0);
  EXPECT_EQ(s.GetRecordCount(), 0);
  EXPECT_TRUE(s.Modified);
  s.Modified = false;
  s.Clear();
  EXPECT_FALSE(s.Modified);
}

TEST(RecordSet, OutputColumns) {
  TruqSQLOutput out;
  TruqSQLCalcField* x = out.AddField();
  x->Name = "x";
  x->SetExpression("2 * 3");
  TruqSQLCalcField* y = out.AddField();
  y->Name = "y";
  EXPECT_EQ(out.GetFieldNames(), "x;y");
  EXPECT_EQ(out.GetFieldCount(), 2);
  EXPECT_EQ(out.GetField(2), nullptr);
  EXPECT_EQ(out.GetField(-1), nullptr);
  // The pointer from the first AddField still names the same column after a second one was added.
  EXPECT_EQ(out.GetField(0), x);
  // The value is calculated, 2 * 3 giving 6, while the expression text is kept as written.
  EXPECT_EQ(SqlToText(x->GetValue()), "6");
  EXPECT_EQ(x->Expression(), "2 * 3");
  out.ClearFields();
  EXPECT_EQ(out.GetFieldCount(), 0);
}

TEST(RecordSet, QueryTokens) {
  TruqSQLQuery q;
  TruqSQLTokenizer t;
  t.Tokenize("SELECT a FROM t", q.FTokens);
  // Four tokens, so index 3 is the last. An index outside the list gives null and does not raise.
  ASSERT_NE(q.GetToken(3), nullptr);
  EXPECT_EQ(q.GetToken(3)->Name, "t");
  EXPECT_EQ(q.GetToken(4), nullptr);
  EXPECT_EQ(q.GetToken(-1), nullptr);
  q.ClearTokenList();
  EXPECT_EQ(q.GetToken(0), nullptr);
}

}  // namespace
}  // namespace vantrel::sql
