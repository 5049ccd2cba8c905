// The table data set's table API: index files and tags, key searches,
// locate and lookup, master-detail, maintenance (read back with
// python3-dbfread) and name lists.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "data/data_source.h"
#include "data/fields.h"
#include "rtl/exceptions.h"
#include "rtl/variant_array.h"
#include "util/string_util.h"
#include "xbase_dataset_fixtures.h"

namespace vantrel::xbase_dataset_table_test {
namespace {

using xbtest::DataSetOver;
using xbtest::PeopleDataSet;
using xbtest::Person;
using xbtest::Raised;
using xbtest::ScratchDir;

// Any failure of stat gives false, not just a missing file.
bool Exists(const std::string& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0;
}

// dbview's records of a dBase III table: deleted flag, then the fields, "|"
// after each.
std::vector<std::string> DbView(const std::string& table) {
  // The quotes keep blanks in the path and the "|" separator from being read by the shell; a path
  // with a single quote in it would break the command.
  return xbtest::Lines("/usr/bin/dbview -D -b -t -d '|' '" + table + "'");
}

ScopedVariant Text(const std::string& s) {
  ScopedVariant v;
  VarFromText(v.get(), s);
  return v;
}

TEST(XbaseDataSetTable, IndexNamesAndFiles) {
  PeopleDataSet p;
  TZivazadDataSet& ds = *p.ds;
  ds.IndexOn(p.dir / "a.ndx", "", "NAME", "", Duplicates, Ascending);
  ds.IndexOn(p.dir / "b.ndx", "", "CITY", "", Duplicates, Ascending);
  ds.IndexOn(p.dir / "x,y.ndx", "", "QTY", "", Duplicates, Ascending);
  // Commas and semicolons both separate file names, and blanks around a name are dropped.
  ds.Index("a.ndx; b.ndx", "b");
  EXPECT_EQ(ds.IndexFiles()->Count(), 2);
  EXPECT_EQ(ds.IndexCount(), 2);
  EXPECT_EQ(ds.IndexName(), "b");
  EXPECT_EQ(ds.IndexCurrent(), "b");
  // CITY order. ANN and CAT share ROME, and equal keys come in record order.
  EXPECT_EQ(p.Names(), (std::vector<std::string>{"DAN", "BOB", "EVE", "ANN", "CAT"}));
  // Double quotes keep the comma inside one file name; unquoted, it would split into two.
  ds.Index("\"x,y.ndx\"", "");
  ASSERT_EQ(ds.IndexFiles()->Count(), 1);
  EXPECT_EQ(ds.IndexFiles()->Get(0), "x,y.ndx");
  EXPECT_EQ(ds.IndexCount(), 1);
  // A list of nothing but separators closes the open index files, yet IndexName keeps the name it
  // was given even though no index is there to match it.
  ds.Index(" ,; ", "A");
  EXPECT_EQ(ds.IndexFiles()->Count(), 0);
  EXPECT_EQ(ds.IndexCount(), 0);
  EXPECT_EQ(ds.IndexName(), "A");
  EXPECT_EQ(Raised([&] { ds.Index("a.ndx;a.ndx", ""); }), "Index file " + p.dir / "a.ndx" + " already open");
  // A name without extension is completed with .ndx, as the path in the message shows.
  EXPECT_EQ(Raised([&] { ds.Index("nope", ""); }), "Cannot find file " + p.dir / "nope.ndx");
  EXPECT_TRUE(ds.HandlerPointerHome());

  // An IndexFiles entry without extension, opened with the table.
  auto other = DataSetOver(p.dir, "t.dbf");
  other->IndexFiles()->Add("a");
  other->Open();
  EXPECT_EQ(other->IndexCount(), 1);
  EXPECT_EQ(other->IndexTagName(1), "a");
}

// The names sort as ANN, BOB, CAT, DAN, EVE, and the searches differ in where a miss leaves the
// cursor: Find moves it, FindKey does not.
TEST(XbaseDataSetTable, FindAndKeySearches) {
  PeopleDataSet p;
  TZivazadDataSet& ds = *p.ds;
  EXPECT_EQ(Raised([&] { ds.Find("BOB", true, false); }), "No index is assigned for Find operation");
  ds.IndexOn(p.dir / "n.ndx", "", "NAME", "", Duplicates, Ascending);
  ds.Index("n.ndx", "N");
  EXPECT_TRUE(ds.Find("CAT", true, false));
  EXPECT_EQ(p.Name(), "CAT");
  // COW would sit between CAT and DAN. With the last argument false a miss ends on the last
  // record, EVE; with true it ends on the next higher key, DAN.
  EXPECT_FALSE(ds.Find("COW", true, false));
  EXPECT_EQ(p.Name(), "EVE");
  EXPECT_FALSE(ds.Find("COW", true, true));
  EXPECT_EQ(p.Name(), "DAN");
  EXPECT_EQ(Raised([&] { ds.Find(std::string(256, 'A'), true, false); }), "Key text is longer than 255 characters");

  // Puts the cursor on BOB, the second name, so that the failed FindKey can be seen to leave it
  // there.
  ds.First();
  ds.Next();
  const std::string zoe = "ZOE";
  const FormatArg missing(zoe);
  const TVarRec rec = missing.Rec();
  EXPECT_FALSE(ds.FindKey(&rec, 1));
  EXPECT_EQ(p.Name(), "BOB");

  EXPECT_EQ(Raised([&] { ds.GotoKey(); }), "No index key has been created");
  // While a key is being built, only fields of the current index can be set: CITY is refused and
  // NAME is taken. GotoKey then searches and returns the data set to browse state.
  ds.SetKey();
  EXPECT_EQ(Raised([&] { ds.FieldByName("CITY")->SetAsString("ROME"); }),
            "Field is not indexed and cannot be modified");
  ds.FieldByName("NAME")->SetAsString("DAN");
  EXPECT_TRUE(ds.GotoKey());
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(p.Name(), "DAN");
  EXPECT_TRUE(ds.HandlerPointerHome());
}

TEST(XbaseDataSetTable, LocateAndLookup) {
  PeopleDataSet p;
  TZivazadDataSet& ds = *p.ds;
  ScopedVariant rome = Text("ROME");
  EXPECT_TRUE(ds.Locate("CITY", rome.get(), {}));
  EXPECT_EQ(p.Name(), "ANN");
  // Locate searches from the first record each time, so repeating it finds ANN again. LocateNext
  // goes on behind the current record and reaches CAT, the other one in ROME.
  EXPECT_TRUE(ds.Locate("CITY", rome.get(), {}));
  EXPECT_EQ(p.Name(), "ANN");
  EXPECT_TRUE(ds.LocateNext("CITY", rome.get(), {}, -1));
  EXPECT_EQ(p.Name(), "CAT");
  ScopedVariant ro = Text("ro");
  // Without options the value must match in case and in full, so "ro" misses ROME and the cursor
  // stays on CAT. With both options it matches, again from the first record.
  EXPECT_FALSE(ds.Locate("CITY", ro.get(), {}));
  EXPECT_EQ(p.Name(), "CAT");
  EXPECT_TRUE(ds.Locate("CITY", ro.get(), {loCaseInsensitive, loPartialKey}));
  EXPECT_EQ(p.Name(), "ANN");

  // Stands on DAN first, so that the checks can tell a lookup from a locate: Lookup returns EVE's
  // city, or Null on a miss, and the cursor stays on record 4.
  ds.SetRecNo(4);
  ScopedVariant eve = Text("EVE");
  ScopedVariant v = ds.Lookup("NAME", eve.get(), "CITY");
  EXPECT_EQ(VarToUtf8(v.get()), "OSLO");
  EXPECT_EQ(ds.RecNo(), 4);
  EXPECT_EQ(p.Name(), "DAN");
  ScopedVariant zoe = Text("ZOE");
  ScopedVariant none = ds.Lookup("NAME", zoe.get(), "CITY");
  EXPECT_EQ(VarType(none.get()), VarNull);
  EXPECT_EQ(ds.RecNo(), 4);
  EXPECT_EQ(Raised([&] { ds.Locate("NOSUCH", eve.get(), {}); }), "Field 'NOSUCH' not found");
  EXPECT_TRUE(ds.HandlerPointerHome());
}

TEST(XbaseDataSetTable, FiltersAndMultiFieldLocate) {
  PeopleDataSet p;
  TZivazadDataSet& ds = *p.ds;
  // The filter text alone hides nothing; it takes effect once Filtered is switched on.
  ds.SetFilter("QTY > 4");
  EXPECT_EQ(p.Names().size(), 5u);
  ds.SetFilteredProp(true);
  EXPECT_EQ(p.Names(), (std::vector<std::string>{"ANN", "CAT", "EVE"}));
  // A record must pass both the expression and the event. CAT has QTY 9 but is dropped by the
  // event; BOB and DAN would pass the event but fail QTY > 4.
  ds.OnFilterRecord = [](TDataSet* d, bool& accept) { accept = d->FieldByName("NAME")->AsString() != "CAT"; };
  ds.Refresh();
  EXPECT_EQ(p.Names(), (std::vector<std::string>{"ANN", "EVE"}));
  ds.OnFilterRecord = nullptr;
  ds.SetFilteredProp(false);
  EXPECT_EQ(p.Names().size(), 5u);

  ScopedVariant parts[2];
  VarFromText(parts[0].get(), "EVE");
  VarFromText(parts[1].get(), "OSLO");
  const Variant raw[2] = {*parts[0].get(), *parts[1].get()};
  ScopedVariant both;
  // The array elements pair with the semicolon-separated fields by position: NAME takes EVE and
  // CITY takes OSLO.
  VarArrayOfValues(both.get(), raw, 2);
  EXPECT_TRUE(ds.Locate("NAME;CITY", both.get(), {}));
  EXPECT_EQ(p.Name(), "EVE");
  EXPECT_TRUE(ds.HandlerPointerHome());
}

TEST(XbaseDataSetTable, MemoryIndexAndSortedCopy) {
  PeopleDataSet p;
  TZivazadDataSet& ds = *p.ds;
  // The new index becomes the current one at once, so the names come in QTY order without a call
  // to Index.
  EXPECT_TRUE(ds.MemoryIndexAdd("BYQTY", "QTY", "", Duplicates, Ascending));
  EXPECT_EQ(UpperAscii(ds.IndexName()), "BYQTY");
  EXPECT_EQ(p.Names(), (std::vector<std::string>{"DAN", "BOB", "ANN", "EVE", "CAT"}));
  ds.SortTo(p.dir / "s.dbf", "", "NAME", Descending);
  std::vector<std::string> sorted;
  // Cuts each line before the city, leaving the live flag and the name. The lines come in file
  // order, which shows that the records themselves were written sorted.
  for (const std::string& l : xbtest::PeerRead(p.dir / "s.dbf")) sorted.push_back(l.substr(0, l.find("|CITY")));
  EXPECT_EQ(sorted, (std::vector<std::string>{" |NAME=EVE", " |NAME=DAN", " |NAME=CAT", " |NAME=BOB", " |NAME=ANN"}));
  EXPECT_TRUE(ds.HandlerPointerHome());
}

TEST(XbaseDataSetTable, TagInformationAndIndexDefinitions) {
  PeopleDataSet p;
  TZivazadDataSet& ds = *p.ds;
  // Tags are numbered from 1 across the open files: the .ndx is tag 1, and CITY and ZIP in the
  // .cdx are tags 2 and 3.
  ds.IndexOn(p.dir / "n.ndx", "", "NAME + CITY", "", Duplicates, Ascending);
  ds.IndexOn(p.dir / "c.cdx", "CITY", "CITY", "", Duplicates, Ascending);
  ds.IndexOn(p.dir / "c.cdx", "ZIP", "UPPER(NAME)", "", Duplicates, Ascending);
  ds.Index("n.ndx;c.cdx", "CITY");
  EXPECT_EQ(ds.IndexCount(), 3);
  EXPECT_EQ(ds.IndexTagName(2), "CITY");
  EXPECT_EQ(ds.IndexCurrentOrder(), 2);
  ds.SetTagTo("ZIP");
  EXPECT_EQ(ds.IndexCurrentOrder(), 3);
  // No tag 9 exists. The queries answer with defaults (ascending, not unique, length 0, empty
  // expression) and do not raise.
  EXPECT_TRUE(ds.IndexAscending(9));
  EXPECT_FALSE(ds.IndexUnique(9));
  EXPECT_EQ(ds.IndexKeyLength(9), 0);
  EXPECT_EQ(ds.IndexExpression(9), "");
  EXPECT_EQ(ds.IndexFileName(2), "c.cdx");
  ds.UpdateIndexDefs();
  ASSERT_EQ(ds.IndexDefs()->Count(), 3);
  // Definitions count from 0, so Items(2) is tag 3. Plain fields joined by "+" turn into a field
  // list, while UPPER(NAME) cannot and is kept as an expression.
  EXPECT_EQ(ds.IndexDefs()->Items(0)->Fields(), "NAME;CITY");
  EXPECT_TRUE(ds.IndexDefs()->Items(2)->Options().Contains(ixExpression));
  EXPECT_EQ(ds.IndexDefs()->Items(2)->Expression(), "UPPER(NAME)");
  EXPECT_EQ(ds.IndexKeyValue(2).substr(0, 4), "ROME");
}

// Orders of the five people: detail rows (NAME, ITEM).
struct MasterDetail {
  // Declared first and so destroyed last: the detail's files lie in its folder, and the data
  // source points to its data set.
  PeopleDataSet master;
  std::unique_ptr<TZivazadDataSet> detail;
  std::unique_ptr<TDataSource> source;
  MasterDetail() {
    // CITY carries the item. BOBBY begins with BOB, so his hat would show up among BOB's items if
    // keys were compared by their first letters alone.
    std::vector<Person> orders = {{"BOB", "pen"}, {"ANN", "cup"}, {"BOB", "ink"}, {"BOBBY", "hat"}, {"EVE", "box"}};
    xbtest::WritePeople(master.dir / "o.dbf", orders);
    detail = DataSetOver(master.dir, "o.dbf");
    detail->Open();
    detail->IndexOn(master.dir / "on.ndx", "", "NAME", "", Duplicates, Ascending);
    detail->Index("on.ndx", "on");
    source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(master.ds.get());
  }
  // Walks the detail from First to Eof, so it returns only the rows that the master's current
  // record lets through.
  std::vector<std::string> Items() {
    std::vector<std::string> out;
    detail->First();
    while (!detail->Eof()) {
      out.push_back(detail->FieldByName("CITY")->AsString());
      detail->Next();
    }
    return out;
  }
};

TEST(XbaseDataSetTable, MasterDetailRanges) {
  MasterDetail md;
  md.detail->SetExactDetail(true);
  md.detail->SetMasterFields("NAME");
  md.detail->SetDataSource(md.source.get());
  // Record 2 of the master is BOB; the linked detail follows without a call of its own.
  md.master.ds->SetRecNo(2);
  EXPECT_EQ(md.Items(), (std::vector<std::string>{"pen", "ink"}));
  EXPECT_EQ(md.detail->DBFHandle()->IndexMaster->RangeExtent, MATCHISEXACT);
  // Opening the detail sets a partial range.
  md.detail->Close();
  // The index is listed in IndexFiles so that Open brings it back, and SetIndexName makes it
  // current again, as the link needs an index on NAME.
  md.detail->IndexFiles()->Add("on.ndx");
  md.detail->Open();
  md.detail->SetIndexName("on");
  // BOBBY's hat stays out under the partial range too.
  EXPECT_EQ(md.Items(), (std::vector<std::string>{"pen", "ink"}));
  EXPECT_EQ(md.detail->DBFHandle()->IndexMaster->RangeExtent, MATCHISPARTIAL);
  // While the master is inserting, the key is the single character \x01 instead of a name, and the
  // detail goes on showing BOB's rows.
  md.master.ds->Insert();
  EXPECT_EQ(md.detail->GetMasterKey(), std::string(1, '\x01'));
  EXPECT_EQ(md.Items(), (std::vector<std::string>{"pen", "ink"}));
  md.master.ds->Cancel();
  // Two master fields no longer fit an index on NAME alone. Without a current index the other
  // message comes first, before fields are compared.
  md.detail->SetMasterFields("NAME;CITY");
  EXPECT_EQ(Raised([&] { md.detail->GetMasterKey(); }), "Master/Detail relation failed, field missmatch for o.dbf");
  md.detail->SetIndexName("");
  EXPECT_EQ(Raised([&] { md.detail->GetMasterKey(); }), "Master/Detail relation failed, no index open for o.dbf");
  TDataSource self(nullptr);
  self.SetDataSet(md.detail.get());
  EXPECT_EQ(Raised([&] { md.detail->SetDataSource(&self); }), "Circular datalinks are not allowed");
  // Unlinks the detail before the sources go: md's members are destroyed in reverse order, so
  // source would go before the detail that uses it.
  md.detail->SetDataSource(nullptr);
}

TEST(XbaseDataSetTable, PackZapAndCopies) {
  std::vector<Person> people = xbtest::FivePeople();
  // Marks BOB and DAN as deleted, leaving ANN, CAT and EVE for Pack to keep.
  people[1].deleted = people[3].deleted = true;
  PeopleDataSet p(people, false);
  TZivazadDataSet& ds = *p.ds;
  // Set while the table is still closed, so that Open takes it exclusively.
  ds.SetExclusive(true);
  ds.Open();
  ds.IndexOn(p.dir / "n.ndx", "", "NAME", "", Duplicates, Descending);
  ds.Index("n.ndx", "N");
  ds.SetFilter("QTY > 0");
  ds.SetFilteredProp(true);
  ds.Pack();
  EXPECT_EQ(ds.IndexName(), "N");
  EXPECT_TRUE(ds.Filtered());
  EXPECT_EQ(ds.DBFHandle()->NUMRECS, 3);
  EXPECT_TRUE(ds.Bof());
  // The cursor ends on ANN although the index was asked for as Descending.
  EXPECT_EQ(p.Name(), "ANN");
  EXPECT_EQ(DbView(p.dir / "t.dbf"),
              (std::vector<std::string>{" |ANN|ROME|5|F|", " |CAT|ROME|9|F|", " |EVE|OSLO|7|F|"}));
  const auto peer = p.PeerNames();
  EXPECT_EQ(peer, (std::vector<std::string>{" ANN", " CAT", " EVE"}));

  // CopyTo honours the active filter: ANN with QTY 5 is left out, CAT with 9 and EVE with 7 are
  // copied.
  ds.SetFilter("QTY > 6");
  ds.CopyTo(p.dir / "big.dbf", "");
  const auto big = xbtest::PeerRead(p.dir / "big.dbf");
  {
    ASSERT_EQ(big.size(), 2u);
    EXPECT_EQ(big[0].substr(0, 10), " |NAME=CAT");
    EXPECT_EQ(big[1].substr(0, 10), " |NAME=EVE");
  }
  EXPECT_EQ(DbView(p.dir / "big.dbf"), (std::vector<std::string>{" |CAT|ROME|9|F|", " |EVE|OSLO|7|F|"}));
  // The password makes the new, empty table an encrypted one: opening it without a password must
  // raise, whatever the text, and succeeds once "pw" is set.
  ds.CopyStructure(p.dir / "s.dbf", "pw");
  auto s = DataSetOver(p.dir, "s.dbf");
  EXPECT_NE(Raised([&] { s->Open(); }), "");
  s->SetEncrypted("pw");
  s->Open();
  EXPECT_TRUE(s->IsEmpty());
  EXPECT_EQ(s->FieldCount(), 4);
  s->Close();
  s->SetEncrypted("");
  // Overwrites the encrypted copy with a plain, empty table of the same layout, after the password
  // is cleared, so the copied record must land as number 1.
  xbtest::WritePeople(p.dir / "s.dbf", {});
  s->Open();
  ds.SetFilteredProp(false);
  ds.First();
  ds.CopyRecordTo(s.get());
  EXPECT_EQ(s->RecNo(), 1);
  EXPECT_EQ(s->FieldByName("NAME")->AsString(), p.Name());
  ds.Zap();
  EXPECT_TRUE(ds.IsEmpty());
  // The table is closed before the two outside readers look at the file.
  ds.Close();
  EXPECT_TRUE(p.PeerNames().empty());
  EXPECT_TRUE(DbView(p.dir / "t.dbf").empty());
}

// Pack from every cursor position (on each record, before, on and after
// the deleted ones, and at the end after a walk) with none, one, two and
// all records deleted, in natural order and in CITY order with a filter:
// it packs, ends on the first record and keeps IndexName and Filtered.
TEST(XbaseDataSetTable, PackFromEveryCursorPosition) {
  const std::vector<std::vector<int>> deletions = {{}, {3}, {1, 2}, {2, 4}, {1, 2, 3, 4, 5}};
  // One past the five records; stands for the end of the table and not for a record number.
  constexpr int kAtEnd = 6;
  for (const bool indexed : {false, true}) {
    for (const auto& deleted : deletions) {
      for (int at = 1; at <= kAtEnd; ++at) {
        std::string label = std::string(indexed ? "indexed" : "natural") + ", deleted";
        for (int r : deleted) label += " " + std::to_string(r);
        label += at == kAtEnd ? ", at the end" : ", on " + std::to_string(at);
        // A fresh table for each combination, as Pack changes the file: 2 orders, 5 deletion sets
        // and 6 positions make 60 rounds.
        PeopleDataSet p(xbtest::FivePeople(), false);
        TZivazadDataSet& ds = *p.ds;
        ds.SetExclusive(true);
        ds.Open();
        if (indexed) {
          ds.IndexOn(p.dir / "n.ndx", "", "CITY", "", Duplicates, Ascending);
          ds.Index("n.ndx", "N");
          // All five people pass this filter, so it tests that Filtered survives Pack without
          // changing the expected rows.
          ds.SetFilter("QTY > 0");
          ds.SetFilteredProp(true);
        }
        for (int r : deleted) {
          // Deleting only marks a record, so the numbers of the others stay valid until Pack.
          ds.SetRecNo(r);
          ds.Delete();
        }
        if (at == kAtEnd) {
          ds.First();
          while (!ds.Eof()) ds.Next();
        } else {
          // Standing on a deleted record needs deleted records visible.
          if (std::find(deleted.begin(), deleted.end(), at) != deleted.end()) ds.SetUseDeleted(true);
          ds.SetRecNo(at);
          // Stops here if the cursor is elsewhere, since the round would then not test the
          // position its label names.
          ASSERT_EQ(ds.RecNo(), at) << label;
        }
        EXPECT_EQ(Raised([&] { ds.Pack(); }), "") << label;
        // rows is the expected file content in record order, live the names in display order. With
        // record 3 deleted and the index on, rows runs ANN, BOB, DAN, EVE, but live runs DAN, BOB,
        // EVE, ANN.
        std::vector<std::string> live, rows;
        std::vector<Person> kept;
        for (int r = 1; r <= 5; ++r) {
          if (std::find(deleted.begin(), deleted.end(), r) != deleted.end()) continue;
          const Person q = xbtest::FivePeople()[static_cast<size_t>(r - 1)];
          kept.push_back(q);
          rows.push_back(" |" + q.name + "|" + q.city + "|" + std::to_string(q.qty) + "|F|");
        }
        // The CITY order keeps equal cities in record order.
        if (indexed)
          std::stable_sort(kept.begin(), kept.end(), [](const Person& a, const Person& b) { return a.city < b.city; });
        for (const Person& q : kept) live.push_back(q.name);
        EXPECT_EQ(DbView(p.dir / "t.dbf"), rows) << label;
        EXPECT_EQ(ds.DBFHandle()->NUMRECS, static_cast<int32_t>(live.size())) << label;
        EXPECT_EQ(ds.IndexName(), indexed ? "N" : "") << label;
        EXPECT_EQ(ds.Filtered(), indexed) << label;
        // With all five deleted there is no first record to stand on, so only emptiness is
        // checked.
        if (live.empty()) {
          EXPECT_TRUE(ds.IsEmpty()) << label;
        } else {
          EXPECT_TRUE(ds.Bof()) << label;
          EXPECT_EQ(p.Name(), live.front()) << label;
        }
        // Walks the whole table and so moves the cursor; it has to come after the checks of where
        // Pack left it.
        EXPECT_EQ(p.Names(), live) << label;
        ds.Close();
      }
    }
  }
}

TEST(XbaseDataSetTable, RenameCreateEncryptAndNameLists) {
  PeopleDataSet p;
  TZivazadDataSet& ds = *p.ds;
  ds.IndexOn(p.dir / "t.ndx", "", "NAME", "", Duplicates, Ascending);
  ds.Index("t.ndx", "t");
  ds.Close();
  // The index file shares the table's base name and is renamed with it; IndexFiles follows, so the
  // next Open finds new.ndx.
  ds.RenameTable("new.dbf");
  EXPECT_TRUE(Exists(p.dir / "new.dbf"));
  EXPECT_TRUE(Exists(p.dir / "new.ndx"));
  EXPECT_FALSE(Exists(p.dir / "t.dbf"));
  EXPECT_EQ(ds.FileName(), "new.dbf");
  ASSERT_EQ(ds.IndexFiles()->Count(), 1);
  EXPECT_EQ(ds.IndexFiles()->Get(0), "new.ndx");
  ds.Open();
  EXPECT_EQ(ds.IndexCount(), 1);

  TStringList schema;
  schema.Add("NAME,C,20,0");
  EXPECT_TRUE(ds.CreateDBF(p.dir / "fox.dbf", "", TXBASEDBFType::FoxPro, &schema));
  EXPECT_TRUE(Exists(p.dir / "fox.dbf"));
  EXPECT_TRUE(ds.CreateDBF(p.dir / "sec.dbf", "pw", TXBASEDBFType::DBase3, &schema));
  auto sec = DataSetOver(p.dir, "sec.dbf");
  EXPECT_NE(Raised([&] { sec->Open(); }), "");
  sec->SetEncrypted("pw");
  sec->Open();
  EXPECT_EQ(sec->GetSchema(), "NAME,C,20,0\r\n");
  // 7 is outside the known table types: the call returns false without raising and leaves no file
  // behind.
  EXPECT_FALSE(ds.CreateDBF(p.dir / "bad.dbf", "", static_cast<TXBASEDBFType>(7), &schema));
  EXPECT_FALSE(Exists(p.dir / "bad.dbf"));

  ds.Close();
  ds.SetExclusive(true);
  ds.Open();
  // Encrypts the existing table in place, with the table open exclusively. After that an empty
  // password must fail and "k" must show the old records.
  ds.EncryptFile("k");
  ds.Close();
  ds.SetEncrypted("");
  EXPECT_NE(Raised([&] { ds.Open(); }), "");
  ds.SetEncrypted("k");
  ds.Open();
  EXPECT_EQ(p.Name(), "ANN");

  ScratchDir names;
  // The files are empty, so the listings can go by extension only; note.txt belongs to neither
  // list.
  for (const char* f : {"c.dbf", "a.dbf", "B.dbf", "x.ntx", "y.ndx", "z.cdx", "w.mdx", "note.txt"})
    xbtest::WriteBytes(names / f, {});
  auto n = DataSetOver(names, "a.dbf");
  TStringList list;
  n->GetTableNames(&list);
  ASSERT_EQ(list.Count(), 3);
  // Sorted without regard to case; a byte comparison would put B.dbf first.
  EXPECT_EQ(list.Get(0), "a.dbf");
  EXPECT_EQ(list.Get(1), "B.dbf");
  EXPECT_EQ(list.Get(2), "c.dbf");
  list.Clear();
  n->GetIndexNames(&list);
  ASSERT_EQ(list.Count(), 4);
  // Grouped by extension, not by name: w.mdx comes after z.cdx.
  EXPECT_EQ(list.Get(0), "z.cdx");
  EXPECT_EQ(list.Get(1), "w.mdx");
  EXPECT_EQ(list.Get(2), "y.ndx");
  EXPECT_EQ(list.Get(3), "x.ntx");
  // A final slash is added when it is missing.
  n->SetTempDirectory("/tmp/x");
  EXPECT_EQ(n->TempDirectory(), "/tmp/x/");
  EXPECT_EQ(Raised([&] { n->SetTempDirectory(std::string(260, 'a')); }), "Temporary folder name is too long");
}

}  // namespace
}  // namespace vantrel::xbase_dataset_table_test
