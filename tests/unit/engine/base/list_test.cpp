/*
 * Runs the list template over integers, pointers, reference strings and records, then pins down
 * the sorted mode, the duplicate policies and importing. For the typed tests, Values makes
 * numbered elements of a kind and Indices turns a list back into those numbers, so one expectation
 * serves each kind. Both rely on list_detail::Same, which compares strings by block rather than by
 * text. Sorted lists follow their own rules for positions and for failed searches, so they are
 * tested apart from unsorted ones.
 */
#include "engine/base/list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/strings.h"
#include "raised.h"

namespace vantrel {
namespace {

// A small record holding a string, compared field by field with the string
// by reference (as a byte-for-byte comparison of the record would).
struct TSmallRec {
  int32_t Num = 0;
  AnsiString Text;
};
bool ListSame(const TSmallRec& a, const TSmallRec& b) { return a.Num == b.Num && a.Text.Block() == b.Text.Block(); }

// A record without padding, compared byte for byte.
struct TPlainRec {
  uint32_t A;
  uint32_t B;
};

// Indices calls Make(0) to Make(15), so this array must hold at least 16 elements. Their addresses
// rise with the index, which the sorted pointer test needs.
int gObjects[16];

// Distinct values of each element kind: Make(i) for i = 0, 1, 2, ...
template <typename T>
struct Values;
template <>
struct Values<uint32_t> {
  // Starting at 100 keeps these values apart from T{}, which the tests use as the list's
  // InvalidVal.
  static uint32_t Make(int i) { return static_cast<uint32_t>(100 + i); }
};
template <>
struct Values<int*> {
  static int* Make(int i) { return &gObjects[i]; }
};
template <>
struct Values<AnsiString> {
  // Strings match by block, so each one is built once and kept: a string built anew on each call
  // would never be found in a list. Make(2) on an empty cache builds s0, s1 and s2 and returns a
  // copy sharing the block of s2.
  static AnsiString Make(int i) {
    static std::vector<AnsiString> made;
    while (static_cast<int>(made.size()) <= i) made.emplace_back("s" + std::to_string(made.size()));
    return made[static_cast<std::size_t>(i)];
  }
};
template <>
struct Values<TSmallRec> {
  // The shared text leaves Num as the only difference between records.
  static TSmallRec Make(int i) { return TSmallRec{i, Values<AnsiString>::Make(0)}; }
};

template <typename T>
std::vector<int> Indices(const TZaroList<T>& l) {
  // Which Make(i) each slot holds (-1 for none).
  std::vector<int> r;
  for (int32_t k = 0; k < l.Count(); ++k) {
    int found = -1;
    for (int i = 0; i < 16 && found < 0; ++i)
      if (list_detail::Same(l[k], Values<T>::Make(i))) found = i;
    r.push_back(found);
  }
  return r;
}

template <typename T>
class ListKinds : public ::testing::Test {};
using ElementKinds = ::testing::Types<uint32_t, int*, AnsiString, TSmallRec>;
TYPED_TEST_SUITE(ListKinds, ElementKinds);

TYPED_TEST(ListKinds, GrowthAndReads) {
  using T = TypeParam;
  TZaroList<T> l(T{}, dupAccept, false);
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(l.Capacity(), 0);
  // Each first number is one more than the capacity before it, so that add is the one that must
  // grow the list: the third item no longer fits in 2 and takes the capacity to 6.
  const std::pair<int, int> steps[] = {{1, 2}, {3, 6}, {7, 12}, {13, 20}, {21, 32}, {33, 50}};
  int added = 0;
  for (auto [after, capacity] : steps) {
    while (added < after) l.Add(Values<T>::Make(added++ % 3));
    EXPECT_EQ(l.Capacity(), capacity) << "after " << after;
  }
  // Reading outside the range gives InvalidVal, whereas Delete and SetItem raise for a bad index.
  EXPECT_TRUE(list_detail::Same(l.GetItem(-1), l.InvalidVal));
  EXPECT_TRUE(list_detail::Same(l.GetItem(l.Count()), l.InvalidVal));
  EXPECT_TRUE(list_detail::Same(l.GetItem(1), Values<T>::Make(1)));
}

TYPED_TEST(ListKinds, DeleteMoveSwap) {
  using T = TypeParam;
  auto abc = [] {
    auto l = std::make_unique<TZaroList<T>>(T{}, dupAccept, false);
    for (int i = 0; i < 3; ++i) l->Add(Values<T>::Make(i));
    return l;
  };
  auto l = abc();
  EXPECT_EQ(Raised([&] { l->Delete(3); }), "Invalid index \"3\"");
  EXPECT_EQ(Raised([&] { l->Delete(-1); }), "Invalid index \"-1\"");
  EXPECT_EQ(Raised([&] { l->SetItem(3, Values<T>::Make(0)); }), "Invalid index \"3\"");
  EXPECT_EQ(Indices(*l), (std::vector<int>{0, 1, 2}));
  int32_t cap = l->Capacity();
  EXPECT_TRUE(list_detail::Same(l->Delete(0), Values<T>::Make(0)));
  EXPECT_EQ(Indices(*l), (std::vector<int>{1, 2}));
  EXPECT_EQ(l->Capacity(), cap);

  l = abc();
  // The target is the item's index after the move, so the two items behind it shift down by one.
  l->MoveItem(0, 2);
  EXPECT_EQ(Indices(*l), (std::vector<int>{1, 2, 0}));
  l = abc();
  l->MoveItem(2, 0);
  EXPECT_EQ(Indices(*l), (std::vector<int>{2, 0, 1}));
  l = abc();
  l->SwapItem(0, 2);
  EXPECT_EQ(Indices(*l), (std::vector<int>{2, 1, 0}));
  l = abc();
  // Equal or out-of-range indices are ignored without raising, and the order stays as it was.
  for (auto [from, to] : {std::pair{1, 1}, {-1, 0}, {0, -1}, {3, 0}, {0, 3}}) {
    l->MoveItem(from, to);
    l->SwapItem(from, to);
  }
  EXPECT_EQ(Indices(*l), (std::vector<int>{0, 1, 2}));
  l->SetItem(1, Values<T>::Make(0));  // unsorted: overwritten, no duplicate test
  EXPECT_EQ(Indices(*l), (std::vector<int>{0, 0, 2}));
}

TYPED_TEST(ListKinds, Searching) {
  using T = TypeParam;
  TZaroList<T> l(T{}, dupAccept, false);
  T x = Values<T>::Make(5), y = Values<T>::Make(6);
  EXPECT_TRUE(l.IndicesOf(x).empty());
  EXPECT_EQ(l.IndexOf(x), -1);
  l.Add(x);
  l.Add(y);
  l.Add(x);
  EXPECT_EQ(l.IndicesOf(x), (TIntegerArray{0, 2}));
  // Both ends of the range are inclusive. A reversed range, a negative start or an end at Count()
  // gives -1, even though the last two ranges cover the x at index 0.
  EXPECT_EQ(l.IndexOf(x, 1, 2), 2);
  EXPECT_EQ(l.IndexOf(x, 2, 1), -1);
  EXPECT_EQ(l.IndexOf(x, -1, 0), -1);
  EXPECT_EQ(l.IndexOf(x, 0, l.Count()), -1);
  // Only the first match goes: 5, 6, 5 becomes 6, 5. A value not found returns InvalidVal and
  // removes nothing.
  EXPECT_TRUE(list_detail::Same(l.DeleteItem(x), x));
  EXPECT_EQ(Indices(l), (std::vector<int>{6, 5}));
  EXPECT_TRUE(list_detail::Same(l.DeleteItem(Values<T>::Make(7)), l.InvalidVal));
  EXPECT_EQ(l.Count(), 2);
  // Insert in an unsorted list.
  TZaroList<T> m(T{}, dupAccept, false);
  m.Add(Values<T>::Make(0));
  m.Add(Values<T>::Make(1));
  EXPECT_EQ(m.Insert(Values<T>::Make(2), 0), 0);
  EXPECT_EQ(Indices(m), (std::vector<int>{2, 0, 1}));
  // An index past the end or below zero appends instead of raising.
  EXPECT_EQ(m.Insert(Values<T>::Make(3), 7), 3);
  EXPECT_EQ(m.Insert(Values<T>::Make(4), -1), 4);
  EXPECT_EQ(Indices(m), (std::vector<int>{2, 0, 1, 3, 4}));
  // Export is a copy.
  auto arr = m.ExportToArray();
  ASSERT_EQ(arr.size(), 5u);
  arr[0] = Values<T>::Make(9);
  EXPECT_TRUE(list_detail::Same(m[0], Values<T>::Make(2)));
  EXPECT_TRUE(TZaroList<T>(T{}).ExportToArray().empty());
}

TYPED_TEST(ListKinds, DuplicatePolicies) {
  using T = TypeParam;
  TZaroList<T> ignore(T{}, dupIgnore, false);
  EXPECT_EQ(ignore.Add(Values<T>::Make(0)), 0);
  EXPECT_EQ(ignore.Add(Values<T>::Make(0)), -1);
  EXPECT_EQ(ignore.Insert(Values<T>::Make(0), 0), -1);
  EXPECT_EQ(ignore.Count(), 1);
  TZaroList<T> error(T{}, dupError, false);
  error.Add(Values<T>::Make(0));
  error.Add(Values<T>::Make(1));
  EXPECT_EQ(Raised([&] { error.Add(Values<T>::Make(1)); }), "Duplicate declaration \"_T\"");
  EXPECT_EQ(Indices(error), (std::vector<int>{0, 1}));
}

TEST(ZaroList, ReferenceStringsAndRecords) {
  TZaroList<AnsiString> strings(AnsiString(), dupAccept, false);
  AnsiString one("same"), two("same");
  // The searches below prove something only if the equal texts sit in different blocks: the
  // separate string is not found, while a copy sharing the block is.
  ASSERT_NE(one.Block(), two.Block());
  strings.Add(one);
  EXPECT_EQ(strings.IndexOf(two), -1);
  EXPECT_EQ(strings.IndexOf(AnsiString(one)), 0);
  TZaroList<TSmallRec> recs(TSmallRec{}, dupAccept, true);
  // A record list stays unsorted, whether sorting is asked for in the constructor or through
  // SetSorted.
  EXPECT_FALSE(recs.GetSorted());
  recs.SetSorted(true);
  EXPECT_FALSE(recs.GetSorted());
  recs.Add(TSmallRec{2, one});
  recs.Add(TSmallRec{1, one});
  EXPECT_EQ(recs[0].Num, 2);  // appended, never sorted
  EXPECT_EQ(recs.IndexOf(TSmallRec{1, one}), 1);
  EXPECT_EQ(recs.IndexOf(TSmallRec{1, two}), -1);
  EXPECT_EQ(recs.IndexOf(TSmallRec{3, one}), -1);
  TZaroList<TPlainRec> plain(TPlainRec{0, 0});
  plain.Add({1, 2});
  EXPECT_EQ(plain.IndexOf({1, 2}), 0);
  EXPECT_EQ(plain.IndexOf({1, 3}), -1);
  EXPECT_EQ(plain.IndexOf({2, 2}), -1);
  TZaroList<std::string> texts("");
  texts.Add("abc");
  EXPECT_EQ(texts.IndexOf(std::string("abc")), 0);
}

std::vector<uint32_t> Items(const TZaroList<uint32_t>& l) { return l.ExportToArray(); }

TEST(ZaroList, SortedIntegers) {
  TZaroList<uint32_t> l(0, dupAccept, true);
  EXPECT_TRUE(l.GetSorted());
  EXPECT_EQ(l.Add(30), 0);
  EXPECT_EQ(l.Add(10), 0);
  EXPECT_EQ(l.Add(20), 1);
  EXPECT_EQ(Items(l), (std::vector<uint32_t>{10, 20, 30}));
  // In a sorted list a miss returns -(insertion place) - 1: 15 belongs at 1 and gives -2, 40
  // belongs at 3 and gives -4. Callers must therefore test for a negative result, not for -1.
  EXPECT_EQ(l.IndexOf(15), -2);
  EXPECT_EQ(l.IndexOf(40), -4);
  EXPECT_EQ(l.IndexOf(5), -1);
  EXPECT_FALSE(l.ExistsItem(15));
  EXPECT_EQ(Raised([&] { l.MoveItem(0, 1); }), "It's impossible!");
  EXPECT_EQ(Raised([&] { l.SwapItem(0, 2); }), "It's impossible!");
  // Moves that would change nothing or lie out of range are still ignored quietly; only a real
  // reordering raises.
  l.MoveItem(1, 1);
  l.MoveItem(0, 3);
  // The requested index 0 is overruled by the sort order.
  EXPECT_EQ(l.Insert(25, 0), 2);
  EXPECT_EQ(Items(l), (std::vector<uint32_t>{10, 20, 25, 30}));
  EXPECT_EQ(l.Delete(2), 25u);
  EXPECT_TRUE(l.GetSorted());
  // The replaced 10 leaves and 25 goes to its sorted place, not to index 0.
  l.SetItem(0, 25);
  EXPECT_EQ(Items(l), (std::vector<uint32_t>{20, 25, 30}));
  // Equal items: a new item lands before equal ones unless it is not below
  // its predecessor (then it is simply appended).
  l.Add(25);
  l.Add(20);
  EXPECT_EQ(Items(l), (std::vector<uint32_t>{20, 20, 25, 25, 30}));
  EXPECT_EQ(l.IndexOf(25), 2);
  EXPECT_EQ(l.IndicesOf(20), (TIntegerArray{0, 1}));
  // Within a range: past its ends the answer is the insertion place there.
  EXPECT_EQ(l.IndexOf(30, 0, 3), -5);
  // The range 2 to 4 holds 25, 25, 30, so 20 would go in at 2, giving -2 - 1 = -3.
  EXPECT_EQ(l.IndexOf(20, 2, 4), -3);
  EXPECT_EQ(l.IndexOf(25, 2, 4), 2);
  EXPECT_EQ(l.IndexOf(30, 4, 4), 4);
  // Unsigned order.
  TZaroList<uint32_t> u(0, dupAccept, true);
  // Compared as signed numbers this would be -1 and sort before 1.
  u.Add(0xFFFFFFFFu);
  u.Add(1);
  EXPECT_EQ(Items(u), (std::vector<uint32_t>{1, 0xFFFFFFFFu}));
}

TEST(ZaroList, SortedReferences) {
  TZaroList<int*> l(nullptr, dupAccept, true);
  l.Add(&gObjects[3]);
  l.Add(&gObjects[1]);
  l.Add(&gObjects[2]);
  EXPECT_EQ(l[0], &gObjects[1]);
  EXPECT_EQ(l[2], &gObjects[3]);
  EXPECT_EQ(l.IndexOf(&gObjects[2]), 1);
  EXPECT_LT(l.IndexOf(&gObjects[0]), 0);
}

TEST(ZaroList, ImportAndSortSwitch) {
  TZaroList<uint32_t> sorted(0, dupAccept, true);
  sorted.ImportFromArray({3, 1, 2});
  EXPECT_EQ(Items(sorted), (std::vector<uint32_t>{1, 2, 3}));
  TZaroList<uint32_t> unsorted(0, dupAccept, false);
  unsorted.ImportFromArray({3, 1, 2});
  EXPECT_EQ(Items(unsorted), (std::vector<uint32_t>{3, 1, 2}));
  EXPECT_EQ(unsorted.Count(), 3);
  unsorted.ImportFromArray({});
  EXPECT_EQ(unsorted.Count(), 0);
  TZaroList<uint32_t> ignore(0, dupIgnore, false);
  ignore.Add(5);
  ignore.Add(3);
  ignore.Add(7);
  // An unsorted list skips the duplicate test on SetItem, so 5 is now there twice. Switching
  // sorting on applies dupIgnore and drops one; switching it off keeps the order, and the next
  // item is appended.
  ignore.SetItem(2, 5);
  EXPECT_EQ(Items(ignore), (std::vector<uint32_t>{5, 3, 5}));
  ignore.SetSorted(true);
  EXPECT_EQ(Items(ignore), (std::vector<uint32_t>{3, 5}));
  ignore.SetSorted(false);
  ignore.Add(1);
  EXPECT_EQ(Items(ignore), (std::vector<uint32_t>{3, 5, 1}));
  // A re-sort that meets a duplicate under dupError leaves the list as it
  // was (unsorted) and raises.
  TZaroList<uint32_t> error(0, dupError, false);
  // Importing into an unsorted list accepts the second 4 even under dupError; the conflict
  // surfaces only at the sort.
  error.ImportFromArray({4, 2, 4, 1});
  EXPECT_EQ(Raised([&] { error.SetSorted(true); }), "Duplicate declaration \"_T\"");
  EXPECT_FALSE(error.GetSorted());
  EXPECT_EQ(Items(error), (std::vector<uint32_t>{4, 2, 4, 1}));
}

TEST(ZaroList, SetItemOnASortedListRefusesWithoutLoss) {
  TZaroList<uint32_t> ignore(0, dupIgnore, true);
  for (uint32_t v : {10u, 20u, 30u}) ignore.Add(v);
  // 20 is already at index 1, so the whole replacement is refused. Deleting the old item before
  // testing the new one would lose the 10.
  ignore.SetItem(0, 20);
  EXPECT_EQ(Items(ignore), (std::vector<uint32_t>{10, 20, 30}));
  ignore.SetItem(1, 20);  // the item replaced by itself
  EXPECT_EQ(Items(ignore), (std::vector<uint32_t>{10, 20, 30}));
  ignore.SetItem(1, 40);
  EXPECT_EQ(Items(ignore), (std::vector<uint32_t>{10, 30, 40}));
  TZaroList<uint32_t> error(0, dupError, true);
  for (uint32_t v : {10u, 20u, 30u}) error.Add(v);
  EXPECT_EQ(Raised([&] { error.SetItem(0, 20); }), "Duplicate declaration \"_T\"");
  EXPECT_EQ(Items(error), (std::vector<uint32_t>{10, 20, 30}));
}

}  // namespace
}  // namespace vantrel
