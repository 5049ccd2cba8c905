/*
 * Exercises the string list, which keeps a hash beside each string, and the string map, which
 * pairs such a key list with a list of values. CheckHashes and CheckPairs follow the edits, since
 * an edit that moved one list without the other would leave lookups returning the wrong entry.
 * Several tests repeat their steps with sorting on and off, because a sorted list orders itself by
 * hash and so chooses positions itself.
 */
#include "engine/base/string_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include "raised.h"

namespace vantrel {
namespace {

// Both lists agree: equal lengths and the hash of each stored string.
void CheckHashes(const TZaroStringList& l) {
  // Stops here on a length mismatch, because the loop below reads both lists by the same index.
  ASSERT_EQ(l.HashList().Count(), l.Count());
  for (int32_t i = 0; i < l.Count(); ++i) EXPECT_EQ(l.GetHash(i), ZaroHash(l[i])) << i;
  if (l.GetSorted()) {
    // Equal neighbours are allowed, as duplicates and colliding texts share a hash.
    for (int32_t i = 1; i < l.Count(); ++i) EXPECT_LE(l.GetHash(i - 1), l.GetHash(i));
  }
}

TEST(ZaroStringList, CaseFolding) {
  // The third argument makes the list case-sensitive and the fourth keeps it sorted; without case
  // sensitivity a string is stored in upper case.
  TZaroStringList l("", dupAccept, false, false);
  EXPECT_EQ(l.Add("abc"), 0);
  EXPECT_EQ(l.IndexOf("ABC"), 0);
  EXPECT_EQ(l.IndexOf("aBc"), 0);
  EXPECT_EQ(l.GetItem(0), "ABC");
  EXPECT_EQ(l.Implode(","), "ABC");
  // Reading past the end gives an empty string, while Delete and SetItem raise for a bad index.
  EXPECT_EQ(l.GetItem(5), "");
  // Only a..z fold.
  l.Add("\xC3\xA9t\xC3\xA9");
  // The accented letters differ in their second byte, A9 against 89, and are not folded, so the
  // two entries stay distinct and each lookup below finds its own.
  l.Add("\xC3\x89T\xC3\x89");
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.IndexOf("\xC3\xA9T\xC3\xA9"), 1);
  EXPECT_EQ(l.IndexOf("\xC3\x89t\xC3\x89"), 2);
  CheckHashes(l);
  TZaroStringList cs("", dupAccept, true, false);
  cs.Add("abc");
  cs.Add("ABC");
  EXPECT_EQ(cs.IndexOf("abc"), 0);
  EXPECT_EQ(cs.IndexOf("ABC"), 1);
  EXPECT_LT(cs.IndexOf("Abc"), 0);
  CheckHashes(cs);
}

TEST(ZaroStringList, SortedByHash) {
  std::vector<std::string> words = {"alpha", "beta", "gamma"};
  // next_permutation visits all six orders because words starts in ascending order; each must end
  // in the same hash order.
  do {
    TZaroStringList l("", dupAccept, false, true);
    for (const std::string& w : words) l.Add(w);
    EXPECT_EQ(l.ExportToArray(), (TStringArray{"BETA", "GAMMA", "ALPHA"}));
    CheckHashes(l);
  } while (std::next_permutation(words.begin(), words.end()));
  TZaroStringList cs("", dupAccept, true, true);
  for (const char* w : {"c", "b", "a"}) cs.Add(w);
  EXPECT_EQ(cs.ExportToArray(), (TStringArray{"a", "c", "b"}));
  // Moving by hand would break the hash order, so a sorted list refuses and stays as it was.
  EXPECT_EQ(Raised([&] { cs.MoveItem(0, 1); }), "It's impossible!");
  EXPECT_EQ(Raised([&] { cs.SwapItem(0, 1); }), "It's impossible!");
  EXPECT_EQ(cs.ExportToArray(), (TStringArray{"a", "c", "b"}));
}

TEST(ZaroStringList, SameHashDifferentText) {
  // The whole test rests on this collision: a lookup that stopped at an equal hash would take one
  // text for the other.
  ASSERT_EQ(ZaroHash("CRGYZ"), ZaroHash("LMZCE"));
  for (bool sorted : {true, false}) {
    TZaroStringList l("", dupIgnore, false, sorted);
    l.Add("crgyz");
    EXPECT_LT(l.IndexOf("lmzce"), 0);
    int32_t p = l.Add("lmzce");
    EXPECT_GE(p, 0);
    EXPECT_EQ(l.Count(), 2);
    EXPECT_EQ(l[l.IndexOf("CRGYZ")], "CRGYZ");
    EXPECT_EQ(l[l.IndexOf("lmZce")], "LMZCE");
    EXPECT_NE(l.IndexOf("CRGYZ"), l.IndexOf("LMZCE"));
    EXPECT_EQ(l.Add("LmZcE"), -1);
    CheckHashes(l);
  }
}

TEST(ZaroStringList, Implode) {
  TZaroStringList l("", dupAccept, true, false);
  EXPECT_EQ(l.Implode(", "), "");
  for (const char* w : {"a", "", "b"}) l.Add(w);
  EXPECT_EQ(l.Implode(", "), "a, , b");
  EXPECT_EQ(l.Implode(""), "ab");
}

TEST(ZaroStringList, Duplicates) {
  TZaroStringList e("", dupError, false, false);
  e.Add("ABC");
  // The message quotes the text as the caller wrote it, not the stored upper-case form.
  EXPECT_EQ(Raised([&] { e.Add("Abc"); }), "Duplicate declaration \"Abc\"");
  EXPECT_EQ(e.Count(), 1);
  CheckHashes(e);
  TZaroStringList a("", dupAccept, false, true);
  a.Add("x");
  a.Add("y");
  a.Add("X");
  EXPECT_EQ(a.IndicesOf("x").size(), 2u);
  EXPECT_EQ(a.IndexOf("x"), a.IndicesOf("x")[0]);
  CheckHashes(a);
}

TEST(ZaroStringList, EditingKeepsHashesInStep) {
  for (bool sorted : {false, true}) {
    TZaroStringList l("", dupAccept, false, sorted);
    for (const char* w : {"one", "two", "three", "four", "five"}) l.Add(w);
    CheckHashes(l);
    EXPECT_EQ(l.Delete(l.IndexOf("three")), "THREE");
    CheckHashes(l);
    EXPECT_LT(l.IndexOf("three"), 0);
    // In a sorted list the new text may land at another index, so the checks below look it up by
    // text.
    l.SetItem(l.IndexOf("two"), "deux");
    CheckHashes(l);
    EXPECT_GE(l.IndexOf("DEUX"), 0);
    EXPECT_LT(l.IndexOf("two"), 0);
    EXPECT_EQ(Raised([&] { l.Delete(9); }), "Invalid index \"9\"");
    EXPECT_EQ(Raised([&] { l.SetItem(-1, "x"); }), "Invalid index \"-1\"");
    EXPECT_EQ(l.DeleteItem("FIVE"), "FIVE");
    CheckHashes(l);
    if (!sorted) {
      l.MoveItem(0, 2);
      CheckHashes(l);
      l.SwapItem(0, 1);
      CheckHashes(l);
      EXPECT_EQ(l.Insert("zero", 0), 0);
      EXPECT_EQ(l[0], "ZERO");
      CheckHashes(l);
    }
    // Import replaces what the list held, and dupAccept keeps both "b" and "B", hence 3.
    l.ImportFromArray({"b", "a", "B"});
    EXPECT_EQ(l.Count(), 3);
    CheckHashes(l);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    CheckHashes(l);
  }
}

TEST(ZaroStringList, SetItemRefusesATextHeldElsewhere) {
  TZaroStringList ignore("", dupIgnore, false, false);
  ignore.Add("A");
  ignore.Add("B");
  // Under dupIgnore the refused replacement is silent and slot 0 keeps "A"; under dupError below
  // it raises.
  ignore.SetItem(0, "b");
  EXPECT_EQ(ignore.ExportToArray(), (TStringArray{"A", "B"}));
  ignore.SetItem(1, "b");  // replacing a text by itself is fine
  EXPECT_EQ(ignore.ExportToArray(), (TStringArray{"A", "B"}));
  CheckHashes(ignore);
  TZaroStringList error("", dupError, false, true);
  error.Add("A");
  error.Add("B");
  TStringArray before = error.ExportToArray();
  EXPECT_EQ(Raised([&] { error.SetItem(0, "b"); }), "Duplicate declaration \"b\"");
  EXPECT_EQ(error.ExportToArray(), before);
  CheckHashes(error);
}

TEST(ZaroStringList, SwitchingToSortedKeepsHashesWithTheirStrings) {
  TZaroStringList l("", dupIgnore, false, false);
  for (const char* w : {"gamma", "alpha", "beta", "ALPHA"}) l.Add(w);
  EXPECT_EQ(l.Count(), 3);
  l.SetSorted(true);
  EXPECT_TRUE(l.GetSorted());
  EXPECT_EQ(l.ExportToArray(), (TStringArray{"BETA", "GAMMA", "ALPHA"}));
  CheckHashes(l);
  l.SetSorted(false);
  // Turning sorting off leaves the order alone, and Add then appends, so the new string is at
  // index 3.
  l.Add("delta");
  EXPECT_EQ(l[3], "DELTA");
  CheckHashes(l);
}

// ---------------------------------------------------------------------------
// String map

struct TField {
  uint32_t Offset;
  uint32_t Size;
};

// Compares lengths and key hashes only; whether each value still sits beside its own key is for
// the caller to test.
template <typename T>
void CheckPairs(const TZaroStringMap<T>& m) {
  EXPECT_EQ(m.Keys().Count(), m.Values().Count());
  EXPECT_EQ(m.Keys().Count(), m.Count());
  CheckHashes(m.Keys());
}

TEST(StringMap, Basics) {
  TZaroStringMap<int*> m(nullptr, dupError, true, "", false);
  int a = 1, b = 2, c = 3;
  EXPECT_GE(m.Add("a", &a), 0);
  EXPECT_GE(m.Add("b", &b), 0);
  EXPECT_EQ(m.GetItem("A"), &a);
  // SetItem replaces the value of a known key and adds a pair for an unknown one, as with "new"
  // below.
  m.SetItem("a", &c);
  EXPECT_EQ(m.GetItem("a"), &c);
  EXPECT_EQ(m.Count(), 2);
  m.SetItem("new", &a);
  EXPECT_EQ(m.Count(), 3);
  EXPECT_EQ(m.GetItem("NEW"), &a);
  // The first constructor argument is the value handed back when a key is absent, here nullptr.
  EXPECT_EQ(m.GetItem("none"), nullptr);
  EXPECT_EQ(m.Delete("none"), nullptr);
  EXPECT_EQ(m.Count(), 3);
  EXPECT_EQ(Raised([&] { m.Delete(5); }), "Invalid index \"5\"");
  EXPECT_EQ(Raised([&] { m.SetItemI(5, &a); }), "Invalid index \"5\"");
  EXPECT_EQ(m.Count(), 3);
  EXPECT_EQ(m.IndexOfItem(&b), "B");
  EXPECT_EQ(m.IndexOfItem(nullptr), "");
  EXPECT_EQ(m.GetKey(9), "");
  EXPECT_TRUE(m.ExistsKey("b"));
  EXPECT_TRUE(m.ExistsItem(&c));
  EXPECT_EQ(m.Delete("b"), &b);
  EXPECT_EQ(m.DeleteItem(&c), &c);
  EXPECT_EQ(m.Count(), 1);
  EXPECT_EQ(Raised([&] { m.Add("New", &b); }), "Duplicate declaration \"New\"");
  CheckPairs(m);
  auto arrays = m.ExportToArrays();
  EXPECT_EQ(arrays.Keys, (TStringArray{"NEW"}));
  CheckPairs(m);
}

TEST(StringMap, RecordValuesAreCopies) {
  TZaroStringMap<TField> m(TField{0xFFFF, 0}, dupError, false, "", false);
  m.Add("x", TField{4, 8});
  TField f = m.GetItem("x");
  f.Offset = 99;
  EXPECT_EQ(f.Offset, 99u);
  EXPECT_EQ(m.GetItem("x").Offset, 4u);
  EXPECT_EQ(m.GetItem("y").Offset, 0xFFFFu);
  // TField declares no operator==, yet a match needs both fields equal: Size 9 against 8 is not
  // found.
  EXPECT_EQ(m.IndexOfItemI(TField{4, 8}), 0);
  EXPECT_LT(m.IndexOfItemI(TField{4, 9}), 0);
}

TEST(StringMap, PairsStayTogether) {
  for (bool sorted : {false, true}) {
    TZaroStringMap<uint32_t> m(0, dupIgnore, sorted, "", false);
    const char* keys[] = {"one", "two", "three", "four", "five", "six"};
    for (uint32_t i = 0; i < 6; ++i) m.Add(keys[i], i + 1);
    EXPECT_EQ(m.GetItem("four"), 4u);
    auto check = [&] {
      CheckPairs(m);
      // Reading a value by key and by index must agree; dupIgnore keeps the keys unique, so each
      // key has one right value.
      for (int32_t i = 0; i < m.Count(); ++i) EXPECT_EQ(m.GetItem(m.GetKey(i)), m.GetItemI(i)) << m.GetKey(i);
    };
    check();
    EXPECT_EQ(m.Add("ONE", 9), -1);  // refused: no value stored either
    check();
    m.Delete(m.IndexOfKey("three"));
    check();
    // Insert with a negative index appends the pair.
    int32_t p = m.Insert("three", 3, -1);
    EXPECT_GE(p, 0);
    check();
    if (!sorted) {
      EXPECT_EQ(p, m.Count() - 1);
      EXPECT_EQ(m.Insert("seven", 0, 0), 0);  // value 0 is the invalid value; check by key
      EXPECT_EQ(m.GetKey(0), "SEVEN");
      m.Delete("seven");
    }
    check();
    // Renaming: to a key held by another pair is refused, nothing lost.
    m.SetKeyI(m.IndexOfKey("one"), "two");
    check();
    EXPECT_EQ(m.GetItem("one"), 1u);
    EXPECT_EQ(m.GetItem("two"), 2u);
    // The first argument is a value: the pair holding 2 is found and its key renamed.
    m.SetKey(2, "deux");
    EXPECT_EQ(m.GetItem("deux"), 2u);
    EXPECT_EQ(m.GetItem("two"), 0u);
    check();
    // An index out of range is ignored here, where SetItemI raises.
    m.SetKeyI(99, "x");
    check();
    // Unequal arrays are refused before anything changes.
    TZaroStringMap<uint32_t>::TTArrays bad{{"a", "b", "c"}, {1, 2}};
    int32_t before = m.Count();
    EXPECT_EQ(Raised([&] { m.ImportFromArrays(bad); }), "It's impossible!");
    EXPECT_EQ(m.Count(), before);
    check();
    // A dropped key drops its value.
    TZaroStringMap<uint32_t>::TTArrays dup{{"a", "A", "b"}, {1, 2, 3}};
    // "A" folds to the key "a" already held and is dropped together with its 2, so "b" keeps 3
    // instead of sliding to 2.
    m.ImportFromArrays(dup);
    EXPECT_EQ(m.Count(), 2);
    EXPECT_EQ(m.GetItem("a"), 1u);
    EXPECT_EQ(m.GetItem("b"), 3u);
    check();
  }
}

TEST(StringMap, SetKeyUnderDupErrorRaisesWithoutLoss) {
  TZaroStringMap<uint32_t> m(0, dupError, false, "", true);
  m.Add("a", 1);
  m.Add("b", 2);
  EXPECT_EQ(Raised([&] { m.SetKeyI(0, "b"); }), "Duplicate declaration \"b\"");
  EXPECT_EQ(m.GetItem("a"), 1u);
  EXPECT_EQ(m.GetItem("b"), 2u);
  EXPECT_EQ(m.Count(), 2);
  m.SetKeyI(0, "c");
  EXPECT_EQ(m.GetKey(0), "c");
  EXPECT_EQ(m.GetItem("c"), 1u);
}

TEST(StringMap, SwitchingToSortedKeepsValues) {
  TZaroStringMap<uint32_t> m(0, dupAccept, false, "", false);
  m.Add("gamma", 3);
  m.Add("alpha", 1);
  m.Add("beta", 2);
  m.SetSorted(true);
  EXPECT_TRUE(m.GetSorted());
  EXPECT_EQ(m.Keys().ExportToArray(), (TStringArray{"BETA", "GAMMA", "ALPHA"}));
  // Values follow their keys: 3, 1, 2 for gamma, alpha, beta becomes 2, 3, 1.
  EXPECT_EQ(m.Values().ExportToArray(), (std::vector<uint32_t>{2, 3, 1}));
  CheckPairs(m);
}

}  // namespace
}  // namespace vantrel
