// The sort classes: QUICKSORT(A, iLo, iHi) sorts A[iLo..iHi] in place,
// ascending, with the middle element as pivot (not stable).  One template
// serves every element type; it works on a span, so callers can sort array
// data they do not own without copying it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "rtl/exceptions.h"
#include "util/classes.h"

namespace vantrel {

// Sorts a[iLo..iHi] by `less`.  Recurses into the smaller part and loops on
// the larger, so the stack stays bounded.  iLo >= iHi does nothing; bounds
// outside the span raise ERangeError.
template <class T, class Less>
void QuickSortRange(std::span<T> a, int64_t iLo, int64_t iHi, Less less) {
  if (iLo >= iHi) return;
  if (iLo < 0 || iHi >= static_cast<int64_t>(a.size())) throw ERangeError();
  while (iLo < iHi) {
    int64_t lo = iLo, hi = iHi;
    const T pivot = a[static_cast<size_t>((lo + hi) / 2)];
    do {
      while (less(a[static_cast<size_t>(lo)], pivot)) ++lo;
      while (less(pivot, a[static_cast<size_t>(hi)])) --hi;
      if (lo <= hi) {
        using std::swap;
        swap(a[static_cast<size_t>(lo)], a[static_cast<size_t>(hi)]);
        ++lo;
        --hi;
      }
    } while (lo <= hi);
    // The parts iLo..hi and lo..iHi are disjoint: their order does not matter.
    if (hi - iLo < iHi - lo) {
      if (hi > iLo) QuickSortRange(a, iLo, hi, less);
      iLo = lo;
    } else {
      if (lo < iHi) QuickSortRange(a, lo, iHi, less);
      iHi = hi;
    }
  }
}

struct _INTARRAY_STRUCT {
  int32_t SORTELEMENT;
  int32_t EXTRAELEMENT;
};
struct _STRARRAY_STRUCT {
  std::string SORTELEMENT;
  int32_t EXTRAELEMENT;
};
struct _STRARRAY2_STRUCT {
  std::string EXTRAELEMENT;
  int32_t SORTELEMENT;
};

namespace quicksort_detail {
struct PlainLess {
  template <class T>
  bool operator()(const T& x, const T& y) const {
    return x < y;  // std::string compares bytes unsigned, a proper prefix first
  }
};
struct KeyLess {
  template <class T>
  bool operator()(const T& x, const T& y) const {
    return x.SORTELEMENT < y.SORTELEMENT;
  }
};
}  // namespace quicksort_detail

template <class T, class Less>
class TWKQJSort : public TWKQJComponent {
 public:
  void QUICKSORT(std::span<T> A, int32_t iLo, int32_t iHi) { QuickSortRange(A, iLo, iHi, Less{}); }
};

using TWKQJSortWord = TWKQJSort<uint16_t, quicksort_detail::PlainLess>;
using TWKQJSortIntegers = TWKQJSort<int32_t, quicksort_detail::PlainLess>;
using TWKQJSortCardinal = TWKQJSort<uint32_t, quicksort_detail::PlainLess>;
using TWKQJSortInt64 = TWKQJSort<int64_t, quicksort_detail::PlainLess>;
using TWKQJSortStrings = TWKQJSort<std::string, quicksort_detail::PlainLess>;
using TWKQJSortArrayStruct = TWKQJSort<_INTARRAY_STRUCT, quicksort_detail::KeyLess>;
using TWKQJSortArrayStruct2 = TWKQJSort<_STRARRAY_STRUCT, quicksort_detail::KeyLess>;
using TWKQJSortArrayStruct3 = TWKQJSort<_STRARRAY2_STRUCT, quicksort_detail::KeyLess>;

}  // namespace vantrel
