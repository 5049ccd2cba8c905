/*
 * Sorts small hand-written arrays, partial ranges and large patterned arrays with the QUICKSORT
 * classes and compares the results with known orders or std::sort. The helper Sorted runs a chosen
 * class over a whole vector, while the later tests call QUICKSORT directly to check its inclusive
 * bounds, its range errors and its behaviour on inputs that are hard for a quicksort.
 */
#include "util/quicksort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace vantrel {
namespace {

// Sorter stands first so that callers name it and T is deduced. The vector is taken by value, so
// the caller's data stays unsorted.
template <class Sorter, class T>
std::vector<T> Sorted(std::vector<T> v) {
  Sorter s;
  // The upper bound is inclusive, hence size - 1; an empty vector gives 0..-1, an empty range.
  s.QUICKSORT(std::span<T>(v), 0, static_cast<int32_t>(v.size()) - 1);
  return v;
}

TEST(QuickSort, EachClass) {
  EXPECT_EQ((Sorted<TWKQJSortWord>(std::vector<uint16_t>{3, 1, 2})), (std::vector<uint16_t>{1, 2, 3}));
  EXPECT_EQ((Sorted<TWKQJSortCardinal>(std::vector<uint32_t>{4294967295u, 1})),
            (std::vector<uint32_t>{1, 4294967295u}));
  EXPECT_EQ((Sorted<TWKQJSortInt64>(std::vector<int64_t>{1, -1})), (std::vector<int64_t>{-1, 1}));
  EXPECT_EQ((Sorted<TWKQJSortIntegers>(std::vector<int32_t>{5, -7, 0})), (std::vector<int32_t>{-7, 0, 5}));
  // Case counts, so B (0x42) comes before a (0x61), and bytes compare unsigned, which puts 0xE9
  // last.
  EXPECT_EQ((Sorted<TWKQJSortStrings>(std::vector<std::string>{"a", "B", "ab", "\xE9", ""})),
            (std::vector<std::string>{"", "B", "a", "ab", "\xE9"}));

  std::vector<_STRARRAY_STRUCT> recs = {{"b", 1}, {"a", 2}};
  recs = Sorted<TWKQJSortArrayStruct2>(recs);
  EXPECT_EQ(recs[0].SORTELEMENT, "a");
  EXPECT_EQ(recs[0].EXTRAELEMENT, 2);
  EXPECT_EQ(recs[1].SORTELEMENT, "b");
  EXPECT_EQ(recs[1].EXTRAELEMENT, 1);

  std::vector<_INTARRAY_STRUCT> ints = {{9, 1}, {-3, 2}, {4, 3}};
  ints = Sorted<TWKQJSortArrayStruct>(ints);
  EXPECT_EQ(ints[0].EXTRAELEMENT, 2);
  EXPECT_EQ(ints[2].EXTRAELEMENT, 1);
  // Here the number is the key and the string travels with it: 1 sorts before 2, so y comes first.
  std::vector<_STRARRAY2_STRUCT> s3 = {{"x", 2}, {"y", 1}};
  s3 = Sorted<TWKQJSortArrayStruct3>(s3);
  EXPECT_EQ(s3[0].EXTRAELEMENT, "y");
}

TEST(QuickSort, RangesAndBounds) {
  std::vector<int32_t> v = {5, 4, 3, 2, 1};
  TWKQJSortIntegers s;
  s.QUICKSORT(v, 2, 2);
  EXPECT_EQ(v, (std::vector<int32_t>{5, 4, 3, 2, 1}));
  // Just indexes 1 to 3 are ordered; the 5 and the 1 at the ends stay out of place.
  s.QUICKSORT(v, 1, 3);
  EXPECT_EQ(v, (std::vector<int32_t>{5, 2, 3, 4, 1}));
  s.QUICKSORT(v, 3, 1);  // an empty range
  EXPECT_EQ(v, (std::vector<int32_t>{5, 2, 3, 4, 1}));
  // Index 5 is one past the last of the five elements.
  EXPECT_THROW(s.QUICKSORT(v, 0, 5), ERangeError);
  EXPECT_THROW(s.QUICKSORT(v, -1, 2), ERangeError);
}

TEST(QuickSort, LargeInputsKeepTheStackBounded) {
  const int n = 100000;
  std::vector<int32_t> sorted(n), reversed(n), equal(n, 7), random(n);
  std::iota(sorted.begin(), sorted.end(), 0);
  std::iota(reversed.rbegin(), reversed.rend(), 0);
  std::mt19937 rng(1);
  for (auto& x : random) x = static_cast<int32_t>(rng());
  TWKQJSortIntegers s;
  for (auto* v : {&sorted, &reversed, &equal, &random}) {
    std::vector<int32_t> expect = *v;
    std::sort(expect.begin(), expect.end());
    s.QUICKSORT(*v, 0, n - 1);
    EXPECT_EQ(*v, expect);
  }
  // An "organ pipe" pattern: quadratic time for a middle pivot (kept small),
  // but the stack stays bounded.
  const int m = 10000;
  std::vector<int32_t> pipe(m);
  // The values climb from 0 to 4999, reach 5000 at index 5000 and fall to 1 at the end.
  for (int i = 0; i < m; ++i) pipe[i] = i < m / 2 ? i : m - i;
  std::vector<int32_t> expect = pipe;
  std::sort(expect.begin(), expect.end());
  s.QUICKSORT(pipe, 0, m - 1);
  EXPECT_EQ(pipe, expect);
}

}  // namespace
}  // namespace vantrel
