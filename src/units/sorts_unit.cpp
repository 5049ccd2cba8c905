// The unit sorts: five procedures that sort a script's dynamic array in
// place.  The quicksort runs on the array's storage itself, without making
// it unique, so every variable sharing that storage sees the new order.
#include <cstring>
#include <iterator>
#include <span>

#include "rtl/dynarray.h"
#include "rtl/strings.h"
#include "units/unit_decl.h"
#include "units/sorts_unit.h"
#include "util/quicksort.h"

namespace vantrel {
namespace {


template <class T>
void SortNumbers(RawArg a) {
  void* block = DynArraySlotGet(a.Address);
  const int64_t n = DynArrayLength(block);
  if (n <= 1) return;
  std::span<T> items(static_cast<T*>(block), static_cast<std::size_t>(n));
  QuickSortRange(items, 0, n - 1, [](T x, T y) { return x < y; });
}

// A string element moved as its handle: swaps keep every reference count.
struct TStrSlot {
  void* Handle;
};
static_assert(sizeof(TStrSlot) == sizeof(void*));

void SortStrings(RawArg a) {
  void* block = DynArraySlotGet(a.Address);
  const int64_t n = DynArrayLength(block);
  if (n <= 1) return;
  std::span<TStrSlot> items(static_cast<TStrSlot*>(block), static_cast<std::size_t>(n));
  // Byte order: std::string_view compares as unsigned char.
  QuickSortRange(items, 0, n - 1, [](const TStrSlot& x, const TStrSlot& y) {
    return AStrView(&x.Handle) < AStrView(&y.Handle);
  });
}

#define PROC(text, fn) VANTREL_UNIT_PROC(text, fn)

}  // namespace

// Made on the unit's first use: a script that does not use the unit
// builds none of its rows.
std::span<const TUnitRow> SortsUnitRows() {
  static const TUnitRow rows[] = {
      PROC("QuickSortWordArray(Var Words:TWordArray)", SortNumbers<uint16_t>),
      PROC("QuickSortIntegerArray(Var Integers:TIntegerArray)", SortNumbers<int32_t>),
      PROC("QuickSortInt64Array(Var Int64s:TInt64Array)", SortNumbers<int64_t>),
      PROC("QuickSortCardinalArray(Var Cardinals:TCardinalArray)", SortNumbers<uint32_t>),
      PROC("QuickSortStringArray(Var Strings:TStringArray)", SortStrings),
  };
  static_assert(std::size(rows) == 5);
  return rows;
}

#undef PROC

void REGISTER_SORTS(TZaroCompiler& C) { RegisterUnitRows(C, SortsUnitRows()); }

}  // namespace vantrel
