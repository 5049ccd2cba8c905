// Navigation and editing over the record ring of a memory data set.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "data/db_messages.h"
#include "data_test_util.h"
#include "rtl/exceptions.h"

namespace vantrel {
namespace {

using testing_data::MakeNames;
using testing_data::Names;

// The expected position after a step. Record numbers start at 1, and bof and eof are flags of
// their own, not derived from the number.
struct Where {
  std::string name;
  int32_t recno;
  bool bof, eof;
};

// Uses EXPECT and not ASSERT so that one wrong step reports all four values, with its name in the
// trace.
void ExpectAt(TDataSet& ds, const Where& w, const char* step) {
  SCOPED_TRACE(step);
  EXPECT_EQ(ds.FieldByName("NAME")->AsString(), w.name);
  EXPECT_EQ(ds.RecNo(), w.recno);
  EXPECT_EQ(ds.Bof(), w.bof);
  EXPECT_EQ(ds.Eof(), w.eof);
}

// The steps form one chain, each starting where the one before it ended. Standing on the last
// record is not yet Eof: two calls of Next reach C with eof false, and a third, which cannot move,
// sets it. Prior then goes to B, since the cursor was on C all along. MoveBy returns the distance
// really covered, 2 when 5 is asked for from A.
TEST(Navigation, StepsOverThreeRecords) {
  struct Step {
    const char* what;
    std::function<void(TDataSet&)> act;
    Where at;
  } steps[] = {
      {"Open", [](TDataSet&) {}, {"A", 1, true, false}},
      {"Next, Next", [](TDataSet& d) { d.Next(); d.Next(); }, {"C", 3, false, false}},
      {"Next", [](TDataSet& d) { d.Next(); }, {"C", 3, false, true}},
      {"Prior", [](TDataSet& d) { d.Prior(); }, {"B", 2, false, false}},
      {"First, Prior", [](TDataSet& d) { d.First(); d.Prior(); }, {"A", 1, true, false}},
      {"Last", [](TDataSet& d) { d.Last(); }, {"C", 3, false, true}},
      {"First, MoveBy(5)", [](TDataSet& d) { d.First(); EXPECT_EQ(d.MoveBy(5), 2); }, {"C", 3, false, true}},
      {"MoveBy(-5)", [](TDataSet& d) { EXPECT_EQ(d.MoveBy(-5), -2); }, {"A", 1, true, false}},
      {"RecNo := 2", [](TDataSet& d) { d.SetRecNo(2); }, {"B", 2, false, false}},
  };
  // The ring holds fewer records than the set, exactly as many, or more. The results must not
  // depend on its size.
  for (int32_t ring : {1, 2, 3, 10}) {
    SCOPED_TRACE("ring " + std::to_string(ring));
    auto d = std::make_unique<TMemDataset>(nullptr);
    d->SetBufferCount(ring);
    d->FieldDefs()->Add("ID", ftInteger, 0, true);
    d->FieldDefs()->Add("NAME", ftString, 20);
    d->CreateDataset();
    for (const char* n : {"A", "B", "C"}) {
      d->Append();
      d->FieldByName("NAME")->SetAsString(n);
      // ID is required, so Post would fail without a value; which value does not matter here.
      d->FieldByName("ID")->SetAsInteger(1);
      d->Post();
    }
    // Brings the cursor back from the last appended record, so the first step, which does nothing,
    // finds A with Bof set.
    d->First();
    for (const Step& s : steps) {
      s.act(*d);
      ExpectAt(*d, s.at, s.what);
    }
    EXPECT_EQ(d->RecordCount(), 3);
    EXPECT_FALSE(d->IsEmpty());
  }
}

// With no record to stand on, both ends are true at once, RecNo is 0 and MoveBy covers no
// distance. Reading a field gives null and not an error.
TEST(Navigation, EmptySetIsAtBothEnds) {
  auto ds = MakeNames({});
  EXPECT_TRUE(ds->Bof());
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(ds->RecNo(), 0);
  EXPECT_EQ(ds->RecordCount(), 0);
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_EQ(ds->MoveBy(3), 0);
  EXPECT_TRUE(ds->FieldByName("NAME")->IsNull());
}

// Refilling the ring, by Refresh or by Resync, must keep the active record: C stays active
// throughout.
TEST(Navigation, RefreshAndResync) {
  auto ds = MakeNames({"A", "B", "C", "D", "E"});
  ds->SetRecNo(3);
  ds->Refresh();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "C");
  ds->CursorPosChanged();
  ds->UpdateCursorPos();
  ds->Resync(TResyncMode{rmExact, rmCenter});
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "C");
  // With no edit pending this must do nothing.
  ds->CheckBrowseMode();
  EXPECT_EQ(ds->State(), dsBrowse);
}

// A memory data set that can lose a record behind the ring's back.
class TLosingDataset : public TMemDataset {
 public:
  using TMemDataset::TMemDataset;
  // Goes straight to the stored records without telling the ring. The index starts at 0 while
  // RecNo starts at 1, so Lose(1) takes away the record at RecNo 2.
  void Lose(int32_t Index) { DeleteStoredRecord(Index); }
};

// Shows the two answers to a vanished active record. With rmExact, Resync raises an error; without
// it, Resync settles on a record that remains.
TEST(Navigation, ResyncExactFailsWhenTheRecordIsGone) {
  TLosingDataset ds(nullptr);
  ds.FieldDefs()->Add("NAME", ftString, 20);
  ds.CreateDataset();
  for (const char* n : {"A", "B", "C"}) {
    ds.Append();
    ds.FieldByName("NAME")->SetAsString(n);
    ds.Post();
  }
  ds.SetRecNo(2);
  ds.Lose(1);
  // Puts the underlying cursor where the active record B was, so that Resync starts its search
  // from the record that has just gone.
  ds.UpdateCursorPos();
  try {
    ds.Resync(TResyncMode{rmExact});
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Record not found");
  }
  ds.Resync(TResyncMode{});
  EXPECT_EQ(testing_data::Names(ds), "A,C");
}

// With five buffers and record 10 in the middle, the ring should span 8 to 12. The two moves go to
// exactly these ends.
TEST(Navigation, CenterPutsTheActiveRecordInTheMiddleOfTheRing) {
  TMemDataset ds(nullptr);
  ds.SetBufferCount(5);
  ds.FieldDefs()->Add("N", ftInteger);
  ds.CreateDataset();
  for (int i = 1; i <= 20; ++i) {
    ds.Append();
    ds.FieldByName("N")->SetAsInteger(i);
    ds.Post();
  }
  ds.SetRecNo(10);
  ds.UpdateCursorPos();
  ds.Resync(TResyncMode{rmCenter});
  EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 10);
  // Two records before the active one are in the ring: moving back two
  // needs no fetch, the records are there.
  ds.MoveBy(-2);
  EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 8);
  ds.MoveBy(4);
  EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 12);
}

using testing_data::ExpectDbError;

// Two ways to end an edit: Cancel brings back the old value, and moving away posts the new one.
TEST(Editing, EditCancelAndPostOnMove) {
  auto ds = MakeNames({"A", "B", "C"});
  ds->Next();
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("X");
  EXPECT_TRUE(ds->Modified());
  ds->Cancel();
  EXPECT_FALSE(ds->Modified());
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "B");

  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("X");
  // No Post is called; leaving the record does it. Next then still moves on to C, and stepping
  // back finds X stored.
  ds->Next();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "C");
  ds->Prior();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "X");
}

// Insert puts the new record before the active one, so N takes place 2 and pushes B to 3. Append
// goes to the end wherever the cursor is.
TEST(Editing, InsertAppendAndRequired) {
  auto ds = MakeNames({"A", "B", "C"});
  ds->Next();
  ds->Insert();
  ds->FieldByName("NAME")->SetAsString("N");
  // A Post that fails keeps the set in insert state with the typed name intact, so supplying the
  // missing ID is enough for the second Post.
  ExpectDbError([&] { ds->Post(); }, "Field 'ID' must have a value");
  EXPECT_EQ(ds->State(), dsInsert);
  ds->FieldByName("ID")->SetAsInteger(9);
  ds->Post();
  EXPECT_EQ(ds->RecordCount(), 4);
  EXPECT_EQ(ds->RecNo(), 2);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "N");
  EXPECT_EQ(ds->UpdateStatus(), usInserted);
  ds->Append();
  ds->FieldByName("ID")->SetAsInteger(10);
  ds->FieldByName("NAME")->SetAsString("Z");
  ds->Post();
  EXPECT_EQ(ds->RecNo(), 5);
  EXPECT_EQ(Names(*ds), "A,N,B,C,Z");
  // Cancel of an insert and of an append leaves the records as they were.
  ds->SetRecNo(3);
  ds->Insert();
  ds->Cancel();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "B");
  ds->Append();
  ds->Cancel();
  EXPECT_EQ(Names(*ds), "A,N,B,C,Z");
}

// Each misuse must raise its own message. The checks differ in time: a read-only field lets Edit
// pass and refuses the assignment, while a read-only data set refuses Edit itself.
TEST(Editing, ErrorsOfStateAndReadOnly) {
  auto ds = MakeNames({"A", "B", "C"});
  ExpectDbError([&] { ds->FieldByName("NAME")->SetAsString("x"); }, "Dataset not in edit or insert mode");
  ds->FieldByName("NAME")->SetReadOnly(true);
  ds->Edit();
  ExpectDbError([&] { ds->FieldByName("NAME")->SetAsString("x"); }, "Field 'NAME' cannot be modified");
  ds->Cancel();
  ExpectDbError([&] { ds->ClearFields(); }, "Dataset not in edit or insert mode");
  ExpectDbError([&] { ds->UpdateRecord(); }, "Dataset not in edit or insert mode");
  // Open but without records, so the error is about emptiness and not about a closed set.
  auto empty = MakeNames({});
  ExpectDbError([&] { empty->Edit(); }, "Cannot perform this operation on an empty dataset");
  ExpectDbError([&] { empty->Delete(); }, "Cannot perform this operation on an empty dataset");
  ds->SetReadOnly(true);
  ExpectDbError([&] { ds->Edit(); }, "Cannot modify a read-only dataset");
  ExpectDbError([&] { ds->Append(); }, "Cannot modify a read-only dataset");
  TMemDataset closed(nullptr);
  ExpectDbError([&] { closed.Next(); }, "Cannot perform this operation on a closed dataset");
  ExpectDbError([&] { closed.Open(); }, "No fields defined");
}

// The record after the deleted one becomes active: deleting B gives C. C has none after it, so
// deleting it falls back to A, and deleting A leaves the set empty.
TEST(Editing, DeleteMovesToTheNextOrNewLast) {
  auto ds = MakeNames({"A", "B", "C"});
  ds->Next();
  ds->Delete();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "C");
  ds->Delete();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "A");
  EXPECT_EQ(ds->RecordCount(), 1);
  ds->Delete();
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_TRUE(ds->Eof());
}

// ClearFields changes just the record being edited, so Cancel still brings A back.
TEST(Editing, ClearFieldsAndUpdateRecord) {
  auto ds = MakeNames({"A"});
  ds->Edit();
  ds->ClearFields();
  EXPECT_TRUE(ds->FieldByName("NAME")->IsNull());
  ds->UpdateRecord();
  ds->Cancel();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "A");
  // Cleared and posted, in an edit and in an append.
  ds->Edit();
  ds->ClearFields();
  ds->FieldByName("ID")->SetAsInteger(5);
  ds->Post();
  EXPECT_TRUE(ds->FieldByName("NAME")->IsNull());
  ds->First();
  ds->Append();
  ds->FieldByName("NAME")->SetAsString("B");
  // Wipes what was typed so far in the append. ID has to be set again because it is required, and
  // NAME ends as Z, not B.
  ds->ClearFields();
  ds->FieldByName("ID")->SetAsInteger(6);
  ds->FieldByName("NAME")->SetAsString("Z");
  ds->Post();
  EXPECT_EQ(testing_data::Names(*ds, "ID"), "5,6");
}

// A bookmark stays with its record, not with a place in the order. Inserting before A and deleting
// B shift the records around, yet c still leads to C until C itself is deleted.
TEST(Bookmarks, FindTheirRecordsAgain) {
  auto ds = MakeNames({"A", "B", "C"});
  TBookmark none;
  // With no record to mark, the bookmark is empty.
  EXPECT_TRUE(MakeNames({})->GetBookmark().IsEmpty());
  ds->SetRecNo(3);
  TBookmark c = ds->GetBookmark();
  ASSERT_FALSE(c.IsEmpty());
  EXPECT_EQ(c.Length(), ds->BookmarkSize());
  ds->First();
  TBookmark a = ds->GetBookmark();
  // Placed before A, so the order becomes the new record, A, B, C, and B is now at RecNo 3.
  ds->Insert();
  ds->FieldByName("ID")->SetAsInteger(7);
  ds->Post();
  ds->SetRecNo(3);
  ds->Delete();  // B
  ds->GotoBookmark(c);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "C");
  // Comparison follows the order of the records: -1 when the first comes earlier. A null bookmark
  // sorts before a real one, and two nulls are equal.
  EXPECT_EQ(ds->CompareBookmarks(a.Block(), c.Block()), -1);
  EXPECT_EQ(ds->CompareBookmarks(c.Block(), a.Block()), 1);
  EXPECT_EQ(ds->CompareBookmarks(c.Block(), c.Block()), 0);
  EXPECT_EQ(ds->CompareBookmarks(nullptr, c.Block()), -1);
  EXPECT_EQ(ds->CompareBookmarks(nullptr, nullptr), 0);
  EXPECT_TRUE(ds->BookmarkValid(c));
  EXPECT_FALSE(ds->BookmarkValid(none));
  // The cursor is on C since GotoBookmark, so this deletes the very record that c marks. Going
  // there must now fail, and not end on a neighbour.
  ds->Delete();  // C
  EXPECT_FALSE(ds->BookmarkValid(c));
  ExpectDbError([&] { ds->GotoBookmark(c); }, "Record not found");
  // Freeing also empties the caller's variable, even when its record no longer exists.
  ds->FreeBookmark(c);
  EXPECT_TRUE(c.IsEmpty());
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// A walk over many records stays linear (each step finds its record
// beside the cursor); a quadratic walk would take far longer than the
// test's time-out.
TEST(Navigation, LongWalksAndFilteredCounts) {
  TBufDataset ds(nullptr);
  ds.FieldDefs()->Add("N", ftInteger);
  ds.CreateDataset();
  const int n = 50000;
  for (int i = 0; i < n; ++i) {
    ds.Append();
    ds.FieldByName("N")->SetAsInteger(i);
    ds.Post();
  }
  int64_t sum = 0;
  int count = 0;
  for (ds.First(); !ds.Eof(); ds.Next()) {
    sum += ds.FieldByName("N")->AsInteger();
    ++count;
  }
  EXPECT_EQ(count, n);
  // The product is taken in 64 bits: 50000 * 49999 is 2499950000, too large for a 32-bit int,
  // although half of it would fit.
  EXPECT_EQ(sum, int64_t{n} * (n - 1) / 2);
  EXPECT_EQ(ds.RecNo(), n);
  ds.SetFilter("N < 100");
  ds.SetFilteredProp(true);
  EXPECT_EQ(ds.RecordCount(), 100);
  // Must pass back over 49900 hidden records to reach the value 99. Its RecNo is 100, as visible
  // records are counted.
  ds.Last();
  EXPECT_EQ(ds.FieldByName("N")->AsInteger(), 99);
  EXPECT_EQ(ds.RecNo(), 100);
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// Inserts, appends, deletes and cancels with rings smaller than the data.
TEST(Editing, SmallRings) {
  // None of these rings can hold the four records at once, so inserting and deleting always
  // happens at or near the edge of what is loaded.
  for (int32_t ring : {1, 2, 3}) {
    SCOPED_TRACE("ring " + std::to_string(ring));
    TMemDataset ds(nullptr);
    ds.SetBufferCount(ring);
    ds.FieldDefs()->Add("NAME", ftString, 5);
    ds.CreateDataset();
    for (const char* n : {"A", "B", "C", "D"}) {
      ds.Append();
      ds.FieldByName("NAME")->SetAsString(n);
      ds.Post();
    }
    EXPECT_EQ(testing_data::Names(ds), "A,B,C,D");
    // Stands on C, so x goes in before it and takes over RecNo 3. The next insert does the same
    // with y before D.
    ds.SetRecNo(3);
    ds.Insert();
    ds.FieldByName("NAME")->SetAsString("x");
    ds.Post();
    EXPECT_EQ(ds.RecNo(), 3);
    ds.Last();
    ds.Insert();
    ds.FieldByName("NAME")->SetAsString("y");
    ds.Post();
    EXPECT_EQ(testing_data::Names(ds), "A,B,x,C,y,D");
    ds.SetRecNo(2);
    ds.Insert();
    // Dropping the insert must make B active again, since the insert began there.
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "B");
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "x");
    // D is the last record, so after its deletion the new last one, y, becomes active.
    ds.Last();
    ds.Delete();
    EXPECT_EQ(ds.FieldByName("NAME")->AsString(), "y");
    ds.Edit();
    ds.FieldByName("NAME")->SetAsString("z");
    // Leaving the record posts the edit, which is why z is in the list below.
    ds.Prior();
    EXPECT_EQ(testing_data::Names(ds), "A,x,C,z");
    ds.Last();
    // Four records remain, so from the last one just three steps back are possible.
    EXPECT_EQ(ds.MoveBy(-10), -3);
    EXPECT_TRUE(ds.Bof());
  }
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

// Random operations against a plain list model, for several ring sizes:
// after every step the active record and, now and then, the whole order
// must agree.
TEST(Editing, RandomOperationsFollowAListModel) {
  // With the filter on, hidden records lie between the visible ones.
  for (bool filtered : {false, true})
  for (int32_t ring : {1, 2, 3, 4, 7}) {
    SCOPED_TRACE("ring " + std::to_string(ring) + (filtered ? " filtered" : ""));
    // The seed depends on the ring size alone, so a failure can be repeated, and the filtered and
    // unfiltered runs go through the same operations.
    std::mt19937 rng(static_cast<unsigned>(ring) * 7919u);
    TMemDataset ds(nullptr);
    ds.SetBufferCount(ring);
    ds.FieldDefs()->Add("NAME", ftString, 8);
    ds.CreateDataset();
    if (filtered) {
      for (int i = 0; i < 20; ++i) {
        ds.Append();
        ds.FieldByName("NAME")->SetAsString("hidden");
        ds.Post();
      }
      // Hides the twenty records stored so far, so the set looks empty at the start, just like the
      // model. Later names have the form r0, r1 and so on, and pass the filter.
      ds.SetFilter("NAME <> 'hidden'");
      ds.SetFilteredProp(true);
    }
    std::vector<std::string> model;
    // The index of the active record in the model, counted from 0, and 0 while the model is empty.
    // It should equal RecNo - 1 whenever there are records.
    int cur = 0;
    int serial = 0;
    std::string trail;
    for (int step = 0; step < 1500; ++step) {
      // A new name for each step, used or not, so no two records share one and a wrong record
      // cannot pass for the right one. The longest, r1499, fits the field size of 8.
      const std::string name = "r" + std::to_string(serial++);
      const int n = static_cast<int>(model.size());
      const unsigned op = rng() % 10;
      trail += " " + std::to_string(op);
      switch (op) {
        case 0: ds.First(); cur = 0; break;
        case 1: ds.Last(); cur = n > 0 ? n - 1 : 0; break;
        case 2: ds.Next(); if (cur < n - 1) ++cur; break;
        case 3: ds.Prior(); if (cur > 0) --cur; break;
        case 4: {
          // A distance from -3 to 3. The model clamps the target to the list just as MoveBy stops
          // at either end.
          const int k = static_cast<int>(rng() % 7) - 3;
          ds.MoveBy(k);
          cur = n == 0 ? 0 : std::clamp(cur + k, 0, n - 1);
          break;
        }
        case 5:
          ds.Insert();
          ds.FieldByName("NAME")->SetAsString(name);
          // About a quarter of the inserts are cancelled. The model is left alone then, since the
          // former record must be active again.
          if (rng() % 4 == 0) {
            ds.Cancel();
          } else {
            ds.Post();
            // The new record goes before the active one and takes over its index, so cur keeps its
            // value. In an empty list it goes to index 0.
            model.insert(model.begin() + std::min(cur, n), name);
            cur = std::min(cur, n);
          }
          break;
        case 6:
          ds.Append();
          ds.FieldByName("NAME")->SetAsString(name);
          ds.Post();
          model.push_back(name);
          cur = static_cast<int>(model.size()) - 1;
          break;
        case 7:
          // Delete and Edit raise an error on an empty set, so the step is skipped. The break
          // leaves just the switch, and the checks below still run.
          if (n == 0) break;
          ds.Delete();
          model.erase(model.begin() + cur);
          // The record after the deleted one moves into its index, so cur stays. After deleting
          // the last one it steps back, except when the list has become empty.
          if (cur >= static_cast<int>(model.size()) && cur > 0) --cur;
          break;
        // Takes both 8 and 9, so edits come up twice as often as any other operation.
        default:
          if (n == 0) break;
          ds.Edit();
          ds.FieldByName("NAME")->SetAsString(name);
          if (rng() % 3 == 0) {
            ds.Cancel();
          } else {
            ds.Post();
            model[static_cast<std::size_t>(cur)] = name;
          }
          break;
      }
      // ASSERT stops at the first difference, because after it the model and the data set would
      // disagree on nearly every step.
      ASSERT_EQ(ds.RecordCount(), static_cast<int32_t>(model.size())) << "step " << step;
      if (!model.empty()) {
        ASSERT_EQ(ds.FieldByName("NAME")->AsString(), model[static_cast<std::size_t>(cur)])
            << "step " << step << trail.substr(trail.size() > 60 ? trail.size() - 60 : 0);
        ASSERT_EQ(ds.RecNo(), cur + 1) << "step " << step;
      }
      if (step % 50 == 49) {
        std::string all;
        for (const std::string& m : model) all += (all.empty() ? "" : ",") + m;
        ASSERT_EQ(testing_data::Names(ds), all) << "step " << step;
        // Puts both sides on the first record, so the model need not know where the walk in Names
        // leaves the cursor.
        ds.First();
        cur = 0;
      }
    }
  }
}

}  // namespace
}  // namespace vantrel
