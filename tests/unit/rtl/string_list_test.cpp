// String lists without a script: delimited text that restores any list,
// the line breaks of lists made by native code, sorting that survives any
// comparison, notifications and owned objects.
#include "rtl/string_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/streams.h"
#include "temp_folder.h"

namespace vantrel {
namespace {

std::vector<std::string> Lines(const TStrings& L) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < L.Count(); ++i) out.push_back(L.Get(i));
  return out;
}

TEST(StringList, DelimitedTextRestoresRandomLists) {
  std::mt19937 rng(19);
  // Ten characters are spelled out; the length 11 also takes in the literal's closing zero byte,
  // so lines may contain embedded zeros.
  const std::string alphabet = std::string("ab ,;\"\t\x01\xff=", 11);
  for (int round = 0; round < 500; ++round) {
    TStringList a, b;
    a.SetDelimiter(round % 2 == 0 ? ',' : ';');
    b.SetDelimiter(a.Delimiter());
    // Zero to five lines of zero to four characters. An empty list and a list with one empty line
    // both occur, and the text has to tell them apart.
    const int n = static_cast<int>(rng() % 6);
    for (int i = 0; i < n; ++i) {
      std::string s;
      const int len = static_cast<int>(rng() % 5);
      for (int k = 0; k < len; ++k) s += alphabet[rng() % alphabet.size()];
      a.Add(s);
    }
    // Parsing goes by the receiver's own delimiter, which is why it was set to match above.
    b.SetDelimitedText(a.DelimitedText());
    ASSERT_EQ(Lines(b), Lines(a)) << a.DelimitedText();
  }
}

TEST(StringList, NativeListsUseLineFeedUntilSaveToFile) {
  testing::TempFolder dir;
  TStringList l;
  l.Add("a");
  l.Add("b");
  EXPECT_EQ(l.Text(), "a\nb\n");
  // Saving to a file has a lasting side effect: it switches the list itself to CR LF, so later
  // text and stream output change too.
  l.SaveToFile(dir.Path() + "/x.txt");
  EXPECT_EQ(l.Text(), "a\r\nb\r\n");
  TMemoryStream m;
  l.SaveToStream(m);
  EXPECT_EQ(m.DataString(), "a\r\nb\r\n");
}

TEST(StringList, SortSurvivesInconsistentComparisons) {
  TStringList l;
  for (int i = 0; i < 200; ++i) l.Add(std::to_string(i % 37));
  std::mt19937 rng(7);
  // Answers -1, 0 or 1 at random, so no consistent order exists. With such a comparison std::sort
  // has undefined behaviour, so the list cannot simply hand it on. Only the set of lines can be
  // checked afterwards, not their order.
  l.CustomSort([&rng](TStringList&, int32_t, int32_t) { return static_cast<int>(rng() % 3) - 1; });
  EXPECT_EQ(l.Count(), 200);
  std::vector<std::string> sorted = Lines(l);
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> expected;
  for (int i = 0; i < 200; ++i) expected.push_back(std::to_string(i % 37));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected);  // every line is still there
}

TEST(StringList, ACompareThatChangesTheListIsRefused) {
  TStringList l;
  l.Add("b");
  l.Add("a");
  l.Add("c");
  EXPECT_THROW(l.CustomSort([](TStringList& L, int32_t A, int32_t) {
                 // Deletes once, on the first call, when the count is still 3. The sort is
                 // refused, but the deletion is not undone, which leaves 2 lines.
                 if (L.Count() == 3) L.Delete(0);
                 return A;
               }),
               EStringListError);
  EXPECT_EQ(l.Count(), 2);
}

TEST(StringList, NotificationsAndUpdates) {
  TStringList l;
  std::vector<std::string> log;
  // OnChanging runs before the change, so it logs the old count: 0 for the first Add and 2 for
  // Clear.
  l.SetOnChanging([&](TObject*) { log.push_back("changing " + std::to_string(l.Count())); });
  l.SetOnChange([&](TObject* s) { log.push_back(std::string("changed ") + s->ClassName()); });
  l.Add("x");
  l.BeginUpdate();
  l.BeginUpdate();
  l.Add("y");
  l.EndUpdate();
  l.EndUpdate();
  // One EndUpdate more than BeginUpdate: it must neither notify again nor take the count below
  // zero. The batch as a whole logs a single changed entry and no changing entry.
  l.EndUpdate();
  l.Clear();
  l.Clear();  // already empty: no change
  const std::vector<std::string> expected = {"changing 0", "changed TStringList", "changed TStringList",
                                             "changing 2", "changed TStringList"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(l.UpdateCount(), 0);
}

// The owner's change handler runs before OnChange on every change, waits
// for the outermost EndUpdate as OnChange does, and stays whatever OnChange
// is set to.
TEST(StringList, OwnerChangeHandlerBesideOnChange) {
  TStringList l;
  std::vector<std::string> log;
  l.SetOwnerOnChange([&](TObject*) { log.push_back("owner " + std::to_string(l.Count())); });
  l.SetOnChange([&](TObject*) { log.push_back("user"); });
  l.Add("x");
  l.SetOnChange([&](TObject*) { log.push_back("other"); });
  l.BeginUpdate();
  l.Add("y");
  l.Add("z");
  // Two additions in the batch give one notification, with the count already at 3.
  l.EndUpdate();
  l.SetOnChange(nullptr);
  l.Clear();
  EXPECT_FALSE(l.OnChange());
  const std::vector<std::string> expected = {"owner 1", "user", "owner 3", "other", "owner 0"};
  EXPECT_EQ(log, expected);
}

TEST(StringList, AHandlerThatFreesTheList) {
  auto* l = new TStringList;
  l->SetOnChange([](TObject* s) { delete s; });
  l->Add("x");  // returns without touching the freed list
  // The pointer is dangling here, so IsLive has to answer without reading the object.
  EXPECT_FALSE(TObject::IsLive(l));
}

TEST(StringList, OwnedObjects) {
  TStringList l;
  l.SetOwnsObjects(true);
  auto* a = new TStringList;
  auto* b = new TStringList;
  l.AddObject("a", a);
  l.AddObject("b", b);
  // The same object is held twice, yet Clear must free it only once.
  l.AddObject("b again", b);
  l.Delete(0);
  EXPECT_FALSE(TObject::IsLive(a));
  l.Clear();
  EXPECT_FALSE(TObject::IsLive(b));
}

// An owned object freed behind the list's back, whose address a new object
// has taken since (made here in the same memory): every way an owning list
// frees its objects leaves the new one alone.
TEST(StringList, OwnsOnlyTheObjectItWasGiven) {
  const struct {
    const char* Name;
    std::function<void(TStringList*&)> Drop;
  } ways[] = {
      {"Delete", [](TStringList*& l) { l->Delete(0); }},
      {"Clear", [](TStringList*& l) { l->Clear(); }},
      {"SetText", [](TStringList*& l) { l->SetText("new"); }},
      {"Free", [](TStringList*& l) { delete std::exchange(l, nullptr); }},
      {"Free of a list that owns it",
       [](TStringList*& l) {
         // Frees the list indirectly, as an owned object of another list. The exchange empties the
         // caller's pointer, so the final delete in the loop does nothing.
         auto* outer = new TStringList;
         outer->SetOwnsObjects(true);
         outer->AddObject("inner", std::exchange(l, nullptr));
         delete outer;
       }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.Name);
    auto* l = new TStringList;
    l->SetOwnsObjects(true);
    auto* first = new TStringList;
    l->AddObject("first", first);
    // Ends the object but keeps its memory, then builds another at the same address. The list's
    // stored pointer now equals the new object's, so comparing addresses cannot reveal the
    // replacement.
    first->~TStringList();
    auto* next = new (first) TStringList;
    next->Add("kept");
    w.Drop(l);
    ASSERT_TRUE(TObject::IsLive(next));
    EXPECT_EQ(next->Get(0), "kept");
    // The memory still comes from the first new expression, so this one delete releases it.
    delete next;
    delete l;
  }
}

TEST(StringList, ListsOwningEachOtherAreFreedOnce) {
  auto* a = new TStringList;
  auto* b = new TStringList;
  a->SetOwnsObjects(true);
  b->SetOwnsObjects(true);
  a->AddObject("b", b);
  b->AddObject("a", a);
  a->AddObject("self", a);
  // Ownership runs in a circle, and the list also owns itself. Freeing has to recognise objects
  // already being destroyed, or it would delete them twice or never end.
  delete a;
  EXPECT_FALSE(TObject::IsLive(a));
  EXPECT_FALSE(TObject::IsLive(b));
}

TEST(StringList, DeeplyNestedOwnedListsAreFreedWithoutRecursion) {
  auto* root = new TStringList;
  TStringList* last = root;
  // Builds a chain 200000 lists deep. Destructors calling each other would need stack for every
  // level and could overflow it; checking the innermost list shows that the whole chain was
  // reached.
  for (int i = 0; i < 200000; ++i) {
    auto* next = new TStringList;
    last->SetOwnsObjects(true);
    last->AddObject("next", next);
    last = next;
  }
  delete root;
  EXPECT_FALSE(TObject::IsLive(last));
}

TEST(StringList, ComparisonIsAsciiAndUnsigned) {
  TStringList l;
  // Folding covers ASCII letters only: Z against a turns from 1 to -1 once case counts, but \xe4
  // and \xc4 stay different either way. \xff sorts after a because bytes are unsigned; as a signed
  // char it would be -1 and come first.
  const struct {
    const char* A;
    const char* B;
    int Insensitive;
    int Sensitive;
  } cases[] = {
      {"abc", "ABC", 0, 1}, {"a", "b", -1, -1}, {"Z", "a", 1, -1}, {"\xe4", "\xc4", 1, 1}, {"\xff", "a", 1, 1},
      {"ab", "abc", -1, -1},
  };
  for (const auto& t : cases) {
    l.SetCaseSensitive(false);
    EXPECT_EQ(l.CompareStrings(t.A, t.B), t.Insensitive) << t.A << " " << t.B;
    l.SetCaseSensitive(true);
    EXPECT_EQ(l.CompareStrings(t.A, t.B), t.Sensitive) << t.A << " " << t.B;
  }
}

}  // namespace
}  // namespace vantrel
