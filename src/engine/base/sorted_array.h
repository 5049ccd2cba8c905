// Primitives over arrays of unsigned items of one width (8, 16, 32 or 64
// bits), compared as unsigned numbers.  The generic list stands on them: the
// 32-bit family serves the string list's hash list, the 64-bit family every
// list of 8-byte items.
#pragma once

#include <cstdint>
#include <cstring>

namespace vantrel {

namespace sorted_array {

template <typename T>
inline T Load(const void* arr, int32_t i) {
  T v;
  std::memcpy(&v, static_cast<const unsigned char*>(arr) + static_cast<std::ptrdiff_t>(i) * sizeof(T), sizeof(T));
  return v;
}
template <typename T>
inline void Store(void* arr, int32_t i, T v) {
  std::memcpy(static_cast<unsigned char*>(arr) + static_cast<std::ptrdiff_t>(i) * sizeof(T), &v, sizeof(T));
}

// Arr addresses item Lo; the first index in Lo..Hi whose item equals Item,
// else -1.  Reads nothing when Hi < Lo.
template <typename T>
inline int32_t Compare(const void* Arr, T Item, int32_t Lo, int32_t Hi) {
  for (int32_t i = Lo; i <= Hi; ++i)
    if (Load<T>(Arr, i - Lo) == Item) return i;
  return -1;
}

// Arr addresses item 0; items Lo..Hi ascend.  The index of the first item
// equal to Item, else -(insertion index + 1).
template <typename T>
inline int32_t BSearch(const void* Arr, T Item, int32_t Lo, int32_t Hi) {
  while (Lo <= Hi) {
    int32_t mid = static_cast<int32_t>((static_cast<int64_t>(Lo) + Hi) / 2);
    T v = Load<T>(Arr, mid);
    if (v == Item) {
      while (mid > Lo && Load<T>(Arr, mid - 1) == Item) --mid;
      return mid;
    }
    if (Item < v)
      Hi = mid - 1;
    else
      Lo = mid + 1;
  }
  return -(Lo + 1);
}

// Items 0..Index-1 ascend and the item at Index was just added: move it to
// its sorted place (before equal items) and set Index to that place.
template <typename T>
inline void Insert(void* Arr, int32_t& Index) {
  if (Index <= 0) return;
  T item = Load<T>(Arr, Index);
  if (!(item < Load<T>(Arr, Index - 1))) return;
  int32_t p = BSearch<T>(Arr, item, 0, Index);
  if (p < 0) p = -(p + 1);
  auto* base = static_cast<unsigned char*>(Arr);
  std::memmove(base + (static_cast<std::ptrdiff_t>(p) + 1) * sizeof(T), base + static_cast<std::ptrdiff_t>(p) * sizeof(T),
               static_cast<std::size_t>(Index - p) * sizeof(T));
  Store<T>(Arr, p, item);
  Index = p;
}

}  // namespace sorted_array

#define VANTREL_SORTED_ARRAY_FAMILY(bits)                                                  \
  inline int32_t _Compare##bits(const void* Arr, uint##bits##_t Item, int32_t Lo, int32_t Hi) { \
    return sorted_array::Compare<uint##bits##_t>(Arr, Item, Lo, Hi);                       \
  }                                                                                        \
  inline int32_t _BSearch##bits(const void* Arr, uint##bits##_t Item, int32_t Lo, int32_t Hi) { \
    return sorted_array::BSearch<uint##bits##_t>(Arr, Item, Lo, Hi);                       \
  }                                                                                        \
  inline void _Insert##bits(void* Arr, int32_t& Index) { sorted_array::Insert<uint##bits##_t>(Arr, Index); }

VANTREL_SORTED_ARRAY_FAMILY(8)
VANTREL_SORTED_ARRAY_FAMILY(16)
VANTREL_SORTED_ARRAY_FAMILY(32)
VANTREL_SORTED_ARRAY_FAMILY(64)
#undef VANTREL_SORTED_ARRAY_FAMILY

}  // namespace vantrel
