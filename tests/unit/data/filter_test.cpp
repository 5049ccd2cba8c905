// The filter language, OnFilterRecord, Find*, Locate and Lookup.
#include "data/filter_expr.h"

#include <gtest/gtest.h>

#include "data/db_messages.h"
#include "data_test_util.h"
#include "rtl/exceptions.h"
#include "rtl/variant_array.h"

namespace vantrel {
namespace {

using testing_data::Names;

// (NAME, AGE): ('Ann', 30), ('bob', 17), ('Bobby', null).
std::unique_ptr<TMemDataset> People() {
  auto ds = std::make_unique<TMemDataset>(nullptr);
  ds->FieldDefs()->Add("NAME", ftString, 10);
  ds->FieldDefs()->Add("AGE", ftInteger);
  ds->CreateDataset();
  struct Row {
    const char* name;
    int age;
  } rows[] = {{"Ann", 30}, {"bob", 17}, {"Bobby", -1}};
  // The negative age of Bobby marks a missing value: line by line the fields are set, but his AGE
  // is left unassigned and so stays null, which the NULL cases in the tests depend on.
  for (const Row& r : rows) {
    ds->Append();
    ds->FieldByName("NAME")->SetAsString(r.name);
    if (r.age >= 0) ds->FieldByName("AGE")->SetAsInteger(r.age);
    ds->Post();
  }
  // Post leaves the cursor on the row just added, so without this step the tests would start on
  // Bobby and not on Ann.
  ds->First();
  return ds;
}

// Filters a fresh copy of the three people with each text and compares the surviving names in
// record order. A null AGE fails both > and <, so "age > 20 OR Age < 18" drops Bobby, while "AGE =
// NULL" picks him out. Capital letters sort before small ones, so 'Bobby' is below 'b' and 'bob'
// is not.
TEST(Filter, LanguageTable) {
  struct Case {
    const char* filter;
    // A trailing star compares just the part before it: 'Bo*' takes Bobby and, being case
    // sensitive, leaves out bob. With foNoPartialCompare the star is an ordinary character, which
    // none of the names contains, so nothing is accepted.
    TFilterOptions options;
    const char* accepted;
  } cases[] = {
      {"NAME = 'bob'", {}, "bob"},
      {"NAME = 'BOB'", {foCaseInsensitive}, "bob"},
      {"NAME = 'Bo*'", {}, "Bobby"},
      {"NAME = 'Bo*'", {foNoPartialCompare}, ""},
      {"NAME = 'bo*'", {foCaseInsensitive}, "bob,Bobby"},
      {"AGE >= 17 and not (NAME = 'Ann')", {}, "bob"},
      {"AGE = NULL", {}, "Bobby"},
      {"AGE <> NULL or NAME = 'x'", {}, "Ann,bob"},
      {"[NAME] < 'b'", {}, "Ann,Bobby"},
      {"age > 20 OR Age < 18", {}, "Ann,bob"},
      {"AGE < 18 AND AGE > 10", {}, "bob"},
      {"NAME <> 'Ann'", {}, "bob,Bobby"},
      {"NAME = 'it''s'", {}, ""},
      {"((AGE = 30))", {}, "Ann"},
      {"NAME <> 'Bo*'", {}, "Ann,bob"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    // A new data set for each case keeps the options and text of one case from reaching the next.
    auto ds = People();
    ds->SetFilter(c.filter);
    ds->SetFilterOptionsProp(c.options);
    ds->SetFilteredProp(true);
    EXPECT_EQ(Names(*ds), c.accepted);
  }
}

// A bad text shows up when filtering is switched on, not when the text is stored. The switch must
// then fail as a whole, with Filtered still false and the three records still visible.
TEST(Filter, InvalidTextsAndUnknownFields) {
  struct Case {
    const char* filter;
    const char* error;
  } cases[] = {
      {"NAME =", "Filter expression is invalid: NAME ="},
      {"NOSUCH = 1", "Field 'NOSUCH' not found"},
      {"(NAME = 'a'", "Filter expression is invalid: (NAME = 'a'"},
      {"NAME = 'a", "Filter expression is invalid: NAME = 'a"},
      {"NAME 'a'", "Filter expression is invalid: NAME 'a'"},
      {"NAME = 'a' AND", "Filter expression is invalid: NAME = 'a' AND"},
      {"NAME = 1.2.3", "Filter expression is invalid: NAME = 1.2.3"},
      {"NAME # 1", "Filter expression is invalid: NAME # 1"},
  };
  for (const Case& c : cases) {
    auto ds = People();
    // Stands outside the try block on purpose of the check: with filtering off, even a text that
    // cannot be parsed has to be taken without an exception.
    ds->SetFilter(c.filter);
    try {
      ds->SetFilteredProp(true);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << c.filter;
    } catch (const EDatabaseError& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
    EXPECT_FALSE(ds->Filtered());
    EXPECT_EQ(ds->RecordCount(), 3);
  }
}

// Three shapes of oversized text: 100000 open parentheses, 100000 NOTs, and a flat chain of 5001
// comparisons. Each has to end in an ordinary EDatabaseError. A parser that calls itself for each
// level would otherwise run out of stack and take the test program down.
TEST(Filter, DeepOrLongTextsAreRefusedNotOverflowed) {
  auto ds = People();
  std::string deep(100000, '(');
  std::string nots;
  for (int i = 0; i < 100000; ++i) nots += "NOT ";
  std::string chain = "AGE = 1";
  for (int i = 0; i < 5000; ++i) chain += " OR AGE = 1";
  // One data set takes the texts in turn, so a refusal must also leave it fit for the next attempt
  // and for the valid filter at the end.
  for (const std::string& text : {deep + "AGE = 1", nots + "AGE = 1", chain}) {
    ds->SetFilter(text);
    EXPECT_THROW(ds->SetFilteredProp(true), EDatabaseError);
    EXPECT_FALSE(ds->Filtered());
  }
  // Within the bounds, nesting works.
  ds->SetFilter(std::string(50, '(') + "AGE = 30" + std::string(50, ')'));
  ds->SetFilteredProp(true);
  EXPECT_EQ(Names(*ds), "Ann");
}

TEST(Filter, CountsEventAndSwitching) {
  auto ds = People();
  ds->SetFilter("NAME = 'bob'");
  EXPECT_EQ(ds->RecordCount(), 3);
  ds->SetFilteredProp(true);
  // Switching on moves the cursor off the hidden Ann to the first accepted record. Counts and
  // record numbers cover visible records: bob is stored second but has RecNo 1.
  EXPECT_EQ(ds->RecordCount(), 1);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "bob");
  EXPECT_EQ(ds->RecNo(), 1);
  // Both the text and the event must accept a record.
  ds->SetFilter("AGE >= 17 OR AGE = NULL");
  // The new text accepts Ann by her age, bob by his 17 and Bobby by his null, so it is the event
  // alone that removes Ann here.
  ds->OnFilterRecord = [](TDataSet* d, bool& accept) { accept = d->FieldByName("NAME")->AsString() != "Ann"; };
  ds->First();
  EXPECT_EQ(Names(*ds), "bob,Bobby");
  ds->SetFilteredProp(false);
  EXPECT_EQ(Names(*ds), "Ann,bob,Bobby");
  // A filter set on a closed data set applies when it opens.
  TMemDataset closed(nullptr);
  closed.FieldDefs()->Add("NAME", ftString, 10);
  closed.SetFilter("NAME = 'x'");
  closed.SetFilteredProp(true);
  closed.CreateDataset();
  EXPECT_EQ(closed.RecordCount(), 0);
}

// Filtered stays off throughout, so the Find methods must apply the text themselves while plain
// navigation still sees everyone. Ages 30 and 17 pass; the null of Bobby does not.
TEST(Find, FollowsTheFilterTextWithFilteredOff) {
  auto ds = People();
  ds->SetFilter("AGE >= 17");
  EXPECT_TRUE(ds->FindFirst());
  EXPECT_TRUE(ds->Found());
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Ann");
  EXPECT_TRUE(ds->FindNext());
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "bob");
  // Just Bobby lies beyond bob and he does not match, so the search fails, Found turns false and
  // the cursor stays on bob.
  EXPECT_FALSE(ds->FindNext());
  EXPECT_FALSE(ds->Found());
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "bob");
  EXPECT_TRUE(ds->FindLast());
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "bob");
  EXPECT_TRUE(ds->FindPrior());
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Ann");
  // Nothing filtered: the set itself is untouched.
  EXPECT_EQ(Names(*ds), "Ann,bob,Bobby");
}

TEST(Locate, FindsOrStays) {
  auto ds = People();
  ScopedVariant v;
  VarFromText(v.get(), "BOB");
  EXPECT_TRUE(ds->Locate("NAME", v.get(), {loCaseInsensitive}));
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "bob");
  // Partial matching on its own still minds the case: "Bo" passes over bob and finds Bobby.
  VarFromText(v.get(), "Bo");
  EXPECT_TRUE(ds->Locate("NAME", v.get(), {loPartialKey}));
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Bobby");
  ScopedVariant pair;
  Variant items[2];
  VarFromText(&items[0], "bob");
  VarFromInt32(&items[1], 17);
  // A search over two fields takes an array with one value per field, in the order of the names.
  // The array must hold its own copy of the text, since the first item is cleared before the
  // search runs.
  VarArrayOfValues(pair.get(), items, 2);
  VarClear(&items[0]);
  ds->First();
  EXPECT_TRUE(ds->Locate("NAME;AGE", pair.get(), {}));
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "bob");
  // Last sets Eof, and the failed search below must keep that flag as well as the record.
  ds->Last();
  VarFromText(v.get(), "nobody");
  EXPECT_FALSE(ds->Locate("NAME", v.get(), {}));
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Bobby");
  EXPECT_TRUE(ds->Eof());
  // A null key matches a record whose field is null, here Bobby's AGE.
  VarSetNull(v.get());
  EXPECT_TRUE(ds->Locate("AGE", v.get(), {}));
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Bobby");
  try {
    ds->Locate("NOSUCH", v.get(), {});
    ADD_FAILURE();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Field 'NOSUCH' not found");
  }
}

// Lookup reads from a matching record while the cursor stays on Bobby, the third. No match gives a
// Null variant, not an error.
TEST(Lookup, ReadsWithoutMoving) {
  auto ds = People();
  ds->Next();
  ds->Next();
  ScopedVariant key;
  VarFromText(key.get(), "bob");
  ScopedVariant age = ds->Lookup("NAME", key.get(), "AGE");
  EXPECT_EQ(VarToInt32(age.get()), 17);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Bobby");
  EXPECT_EQ(ds->RecNo(), 3);
  VarFromText(key.get(), "x");
  EXPECT_EQ(ds->Lookup("NAME", key.get(), "AGE").Type(), VarNull);
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "Bobby");
  VarFromText(key.get(), "Ann");
  // Several result fields come back as one array in the order named, so index 1 holds Ann's AGE,
  // 30.
  ScopedVariant both = ds->Lookup("NAME", key.get(), "NAME;AGE");
  ASSERT_NE(VarType(both.get()) & VarArray, 0);
  ScopedVariant second;
  const int64_t idx = 1;
  VarArrayGetElement(second.get(), both.get(), std::span<const int64_t>(&idx, 1));
  EXPECT_EQ(VarToInt32(second.get()), 30);
  // Next still walks on from where the cursor was.
  ds->Prior();
  EXPECT_EQ(ds->FieldByName("NAME")->AsString(), "bob");
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

TEST(Lookup, LookupFieldsReadFromTheirDataSet) {
  // Declared before orders and therefore destroyed after it, because a lookup field of orders is
  // given a pointer to this set.
  auto people = People();
  TMemDataset orders(nullptr);
  orders.FieldDefs()->Add("WHO", ftString, 10);
  auto* who = new TStringField(&orders);
  who->SetFieldName("WHO");
  who->SetSize(10);
  who->SetDataSet(&orders);
  auto* age = new TIntegerField(&orders);
  age->SetFieldName("WHO_AGE");
  age->SetFieldKind(fkLookup);
  age->SetDataSet(&orders);
  // Has none of the lookup properties set, and must read as null and not fail.
  auto* bare = new TIntegerField(&orders);
  bare->SetFieldName("BARE");
  bare->SetFieldKind(fkLookup);
  bare->SetDataSet(&orders);
  // Together these four settings say: take WHO of the current order, find the person whose NAME
  // equals it, and return that person's AGE.
  age->SetLookupDataSet(people.get());
  age->SetKeyFields("WHO");
  age->SetLookupKeyFields("NAME");
  age->SetLookupResultField("AGE");
  orders.CreateDataset();
  for (const char* n : {"bob", "Ann", "zed"}) {
    orders.Append();
    who->SetAsString(n);
    orders.Post();
  }
  std::string seen;
  for (orders.First(); !orders.Eof(); orders.Next()) {
    // Each order adds the looked-up age and a comma; an exclamation mark would appear if the bare
    // field had a value. bob gives 17, Ann 30, and zed, who is not among the people, gives null.
    seen += age->IsNull() ? "null" : age->AsString();
    seen += bare->IsNull() ? "," : "!,";
  }
  EXPECT_EQ(seen, "17,30,null,");
}

}  // namespace
}  // namespace vantrel
