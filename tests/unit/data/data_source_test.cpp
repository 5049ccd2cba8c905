// Data sources, data links, master links, controls and calculated fields.
#include "data/data_source.h"

#include <gtest/gtest.h>

#include "data/db_messages.h"
#include "data_test_util.h"
#include "rtl/exceptions.h"

namespace vantrel {
namespace {

using testing_data::MakeNames;

// Records every notice it gets.
class TRecordingLink : public TDataLink {
 public:
  std::vector<std::string> Log;

 protected:
  // Reads the state inside the hook, so the log also proves that Active() already has its new
  // value when the notice arrives.
  void ActiveChanged() override { Log.push_back(Active() ? "active" : "inactive"); }
  void DataSetChanged() override { Log.push_back("changed"); }
  void DataSetScrolled(int32_t d) override { Log.push_back("scrolled " + std::to_string(d)); }
  // A null field stands for the record as a whole; otherwise the notice names the one field that
  // was written.
  void RecordChanged(TField* f) override { Log.push_back(f ? "field " + f->FieldName() : "record"); }
  void EditingChanged() override { Log.push_back(Editing() ? "editing" : "not editing"); }
};

TEST(DataSource, LinksHearTheDataSet) {
  auto ds = MakeNames({"A", "B", "C"});
  TDataSource src(nullptr);
  src.SetDataSet(ds.get());
  TRecordingLink link;
  link.SetDataSource(&src);
  // Linking to a source whose data set is already open reports the active state at once, without
  // waiting for the next change.
  EXPECT_EQ(link.Log, std::vector<std::string>{"active"});
  link.Log.clear();
  ds->Next();
  ds->Edit();
  ds->FieldByName("NAME")->SetAsString("X");
  ds->Post();
  // Next gives the scroll by 1, Edit gives "editing" and "record", the assignment names its field,
  // and Post first leaves the edit state and then reports the changed data.
  EXPECT_EQ(link.Log, (std::vector<std::string>{"scrolled 1", "editing", "record", "field NAME", "not editing",
                                                "changed"}));
  link.Log.clear();
  // A disabled source looks inactive to its links although the data set stays open, and the Next
  // below is not passed on.
  src.SetEnabled(false);
  EXPECT_EQ(link.Log, std::vector<std::string>{"inactive"});
  link.Log.clear();
  ds->Next();
  EXPECT_TRUE(link.Log.empty());
  src.SetEnabled(true);
  ds->Close();
  // Enabling reports "active" alone; the move made while the source was disabled is not replayed.
  EXPECT_EQ(link.Log, (std::vector<std::string>{"active", "inactive"}));
}

TEST(DataSource, DisableControlsNests) {
  auto ds = MakeNames({"A", "B", "C"});
  TDataSource src(nullptr);
  src.SetDataSet(ds.get());
  TRecordingLink link;
  link.SetDataSource(&src);
  link.Log.clear();
  ds->DisableControls();
  // Calls are counted: two disables need two enables, so the first EnableControls still leaves the
  // links silent.
  ds->DisableControls();
  EXPECT_TRUE(ds->ControlsDisabled());
  ds->Next();
  ds->Last();
  ds->EnableControls();
  EXPECT_TRUE(ds->ControlsDisabled());
  EXPECT_TRUE(link.Log.empty());
  ds->EnableControls();
  EXPECT_FALSE(ds->ControlsDisabled());
  // The two moves made meanwhile arrive as one "changed", sent when the last disable is undone,
  // not as separate scrolls.
  EXPECT_EQ(link.Log, std::vector<std::string>{"changed"});
}

TEST(DataSource, AutoEditAndLinkage) {
  auto master = MakeNames({"A"});
  auto detail = MakeNames({"B"});
  TDataSource src(nullptr);
  src.SetDataSet(master.get());
  src.SetAutoEdit(false);
  // With AutoEdit off, Edit on the source does nothing and raises nothing; the data set stays in
  // dsBrowse.
  src.Edit();
  EXPECT_EQ(master->State(), dsBrowse);
  src.SetAutoEdit(true);
  src.Edit();
  EXPECT_EQ(master->State(), dsEdit);
  master->Cancel();
  EXPECT_TRUE(src.IsLinkedTo(master.get()));
  EXPECT_FALSE(src.IsLinkedTo(detail.get()));
  EXPECT_TRUE(master->IsLinkedTo(&src));
  EXPECT_FALSE(detail->IsLinkedTo(&src));
}

// A data set whose master source is settable, as detail data sets have.
class TDetailSet : public TMemDataset {
 public:
  using TMemDataset::TMemDataset;
  // A plain pointer: assigning it runs no check, which lets the test close a loop that SetDataSet
  // then has to notice.
  TDataSource* Master = nullptr;

 protected:
  TDataSource* GetDataSource() override { return Master; }
};

TEST(DataSource, CircularLinksAreRefused) {
  TDetailSet a(nullptr), b(nullptr);
  TDataSource srcA(nullptr), srcB(nullptr);
  srcA.SetDataSet(&a);
  b.Master = &srcA;  // b is a detail of a
  srcB.SetDataSet(&b);
  // The search follows masters: srcB shows b, b's master is srcA, and srcA shows a.
  EXPECT_TRUE(srcB.IsLinkedTo(&a));
  EXPECT_TRUE(a.IsLinkedTo(&srcB));
  // Closes the loop a, srcB, b, srcA, a. Nothing is raised here, since this is a bare pointer
  // write.
  a.Master = &srcB;
  // srcA over a, whose master reaches srcA again.
  TDataSource again(nullptr);
  try {
    // Emptying srcA first makes the next call a fresh assignment, checked against the loop that
    // now exists.
    srcA.SetDataSet(nullptr);
    srcA.SetDataSet(&a);
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Circular datalinks are not allowed");
  }
  a.Master = nullptr;
}

TEST(MasterDataLink, ChangeAndDisableCalls) {
  auto master = MakeNames({"A", "B"});
  master->Close();
  TDataSource src(nullptr);
  src.SetDataSet(master.get());
  TMasterDataLink link(nullptr);
  std::vector<std::string> calls;
  // The field list can be empty while the names are not resolved to fields, so the handler looks
  // before it takes the first one.
  link.OnMasterChange = [&] { calls.push_back("change " + (link.Fields().empty() ? std::string() : link.Fields()[0]->AsString())); };
  link.OnMasterDisable = [&] { calls.push_back("disable"); };
  // The names are given while the master is closed. They are kept as text and matched to fields
  // once it opens, so neither this nor linking the source makes a call.
  link.SetFieldNames("NAME");
  link.SetDataSource(&src);
  EXPECT_TRUE(calls.empty());
  master->Open();
  master->Append();
  master->FieldByName("ID")->SetAsInteger(1);
  master->FieldByName("NAME")->SetAsString("A");
  master->Post();
  // Opening and appending make calls of their own; dropping them leaves just the one caused by
  // First.
  calls.clear();
  master->First();
  EXPECT_EQ(calls, std::vector<std::string>{"change A"});
  master->Edit();
  master->FieldByName("NAME")->SetAsString("Z");
  // Writing the master field does not call OnMasterChange yet; "change Z" appears once the edit is
  // posted.
  EXPECT_EQ(calls.size(), 1u);
  master->Post();
  master->Close();
  // The exact number of calls after Post is left open. What counts is that the new value is the
  // last change reported and that closing ends with "disable".
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls.front(), "change A");
  EXPECT_EQ(calls[calls.size() - 2], "change Z");
  EXPECT_EQ(calls.back(), "disable");
  EXPECT_EQ(link.FieldNames(), "NAME");
}

TEST(DataSource, FreeingEitherSideDetaches) {
  auto ds = MakeNames({"A"});
  auto* src = new TDataSource(nullptr);
  src->SetDataSet(ds.get());
  auto* link = new TRecordingLink();
  link->SetDataSource(src);
  // The source sits between a data set and a link, so its destructor has to unhook both ends, or
  // each would keep a dangling pointer.
  delete src;
  EXPECT_EQ(link->DataSource(), nullptr);
  EXPECT_TRUE(ds->DataSources().empty());
  delete link;
  TDataSource src2(nullptr);
  {
    auto other = MakeNames({"B"});
    // The data set dies at the end of this scope while src2 still refers to it; src2 must drop the
    // pointer and fall back to dsInactive.
    src2.SetDataSet(other.get());
  }
  EXPECT_EQ(src2.DataSet(), nullptr);
  EXPECT_EQ(src2.State(), dsInactive);
}

// A link that frees its source when it hears a scroll.
class TFreeingLink : public TDataLink {
 public:
  TDataSource* Victim = nullptr;
  int Heard = 0;

 protected:
  void DataSetScrolled(int32_t) override {
    ++Heard;
    // Frees the source from within a notice that is being delivered through it. Clearing Victim
    // makes a further scroll delete null, which does nothing.
    delete Victim;
    Victim = nullptr;
  }
};

TEST(DataSource, HandlersMayFreeSourcesWhileNoticesRun) {
  auto ds = MakeNames({"A", "B"});
  auto* src = new TDataSource(nullptr);
  src->SetDataSet(ds.get());
  TFreeingLink first, second;
  first.SetDataSource(src);
  second.SetDataSource(src);
  first.Victim = src;
  // The first link frees the source, so the second, attached after it, must be skipped: its count
  // stays 0 and its source pointer is already null.
  ds->Next();
  EXPECT_EQ(first.Heard, 1);
  EXPECT_EQ(second.Heard, 0);
  EXPECT_EQ(second.DataSource(), nullptr);
  EXPECT_TRUE(ds->DataSources().empty());
  // Moves once more with no source left, to show that the data set's own list holds nothing stale.
  ds->Next();
}

TEST(CalcFields, AreaFlagsAndEvent) {
  TMemDataset ds(nullptr);
  ds.FieldDefs()->Add("A", ftInteger);
  ds.FieldDefs()->Add("S", ftString, 5);
  auto make = [&](TField* f, const char* name) {
    f->SetFieldName(name);
    f->SetDataSet(&ds);
    return f;
  };
  // Persistent fields: the data fields and two calculated ones.
  make(new TIntegerField(&ds), "A");
  make(new TStringField(&ds), "S");
  TField* twice = make(new TIntegerField(&ds), "TWICE");
  twice->SetFieldKind(fkCalculated);
  TField* note = make(new TStringField(&ds), "NOTE");
  note->SetFieldKind(fkCalculated);
  TField* look = make(new TIntegerField(&ds), "LOOK");
  look->SetFieldKind(fkLookup);
  int calls = 0;
  ds.OnCalcFields = [&](TDataSet* d) {
    ++calls;
    // The handler runs in a state of its own, dsCalcFields, in which calculated fields accept
    // values. The same write in browse state is refused at the end of this test.
    EXPECT_EQ(d->State(), dsCalcFields);
    // Without the null check a record with no A would get TWICE = 0, since a null field reads as
    // 0, instead of staying null.
    if (!d->FieldByName("A")->IsNull()) d->FieldByName("TWICE")->SetAsInteger(2 * d->FieldByName("A")->AsInteger());
  };
  ds.CreateDataset();
  // Each calculated or lookup field takes one flag byte plus its data: 5 for TWICE, 22 for NOTE
  // and 5 for LOOK, 32 in all. NOTE has no size set and takes 21 data bytes.
  EXPECT_EQ(ds.CalcFieldsSize(), (1 + 4) + (1 + 21) + (1 + 4));
  // Offsets count from the start of the calculated area and point at the flag byte: 0, then 0 + 5
  // = 5, then 5 + 22 = 27.
  EXPECT_EQ(twice->Offset(), 0);
  EXPECT_EQ(note->Offset(), 5);
  EXPECT_EQ(look->Offset(), 27);
  // Field numbers belong to data stored in the record, so a calculated field has 0 and S, the
  // second data field, has 2.
  EXPECT_EQ(twice->FieldNo(), 0);
  EXPECT_EQ(ds.FieldByName("S")->FieldNo(), 2);
  for (int i = 1; i <= 3; ++i) {
    ds.Append();
    ds.FieldByName("A")->SetAsInteger(i);
    ds.Post();
  }
  ds.First();
  EXPECT_EQ(twice->AsInteger(), 2);
  EXPECT_TRUE(note->IsNull());
  EXPECT_TRUE(look->IsNull());
  ds.Next();
  EXPECT_EQ(twice->AsInteger(), 4);
  // How often the event runs depends on how often records are fetched, so no exact count is fixed.
  EXPECT_GT(calls, 0);
  ds.SetAutoCalcFields(false);
  ds.First();
  // With automatic calculation off the area reads as null; the 2 worked out earlier for this
  // record must not linger.
  EXPECT_TRUE(twice->IsNull());
  try {
    twice->SetAsInteger(1);
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Dataset not in edit or insert mode");
  }
}

TEST(BaseClasses, PlainObjectsAndAbstractOperations) {
  TDataSet plain(nullptr);
  // The base class has no storage behind it, so Open ends in an abstract call, and the failure
  // must leave the set closed.
  EXPECT_THROW(plain.Open(), EAbstractError);
  EXPECT_FALSE(plain.Active());
  try {
    plain.First();
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Cannot perform this operation on a closed dataset");
  }
  EXPECT_TRUE(plain.GetBookmark().IsEmpty());
  EXPECT_EQ(plain.CompareBookmarks(nullptr, nullptr), 0);
  char out[8];
  // The result counts characters without the terminator: 3 for "abc", though 4 bytes are written
  // to out.
  EXPECT_EQ(plain.Translate("abc", out, true), 3);
  EXPECT_STREQ(out, "abc");
}

}  // namespace
}  // namespace vantrel
