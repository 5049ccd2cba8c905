// TZaroList: the engine's ordered container, generic over its element type.
//
// Element kinds decide comparison and sorting:
//   - pointers (objects, classes, routines, code positions), unsigned 64-bit
//     values and reference-counted strings (any type with Block(): the rtl
//     AnsiString, TDocFileName) compare by reference value as unsigned
//     64-bit numbers and can be sorted;
//   - unsigned 32-bit values compare by value and can be sorted;
//   - everything else is a record: equal when ListSame(a, b) says so
//     (found by argument-dependent lookup), else when the object
//     representations are equal (types without padding), else by ==.
//     Records are never sorted.  std::string counts as a record (compared by
//     text): it has no shared block to compare by reference.
//
// The list holds elements by value and never frees what they refer to.
// Errors are zrException: "Invalid index "%s"", "It's impossible!" and
// "Duplicate declaration "_T"".
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/base/base_class.h"
#include "engine/base/exceptions.h"
#include "engine/base/types.h"

namespace vantrel {

enum class TDuplicates : uint32_t { dupIgnore, dupAccept, dupError };
using enum TDuplicates;
static_assert(sizeof(TDuplicates) == 4);

namespace list_detail {

enum class EElementKind { Ref64, U32, Record };

template <typename T>
concept HasBlock = requires(const T& t) {
  { t.Block() } -> std::convertible_to<const void*>;
};

template <typename T>
constexpr EElementKind KindOf() {
  if constexpr (std::is_pointer_v<T> || std::is_same_v<T, uint64_t> || HasBlock<T>)
    return EElementKind::Ref64;
  else if constexpr (std::is_same_v<T, uint32_t>)
    return EElementKind::U32;
  else
    return EElementKind::Record;
}

template <typename T>
inline auto Key(const T& v) {
  if constexpr (std::is_pointer_v<T>)
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(v));
  else if constexpr (HasBlock<T>)
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(v.Block()));
  else
    return v;  // uint32_t, uint64_t
}

template <typename T>
inline bool Same(const T& a, const T& b) {
  if constexpr (KindOf<T>() != EElementKind::Record)
    return Key(a) == Key(b);
  else if constexpr (requires { ListSame(a, b); })
    return ListSame(a, b);
  else if constexpr (std::has_unique_object_representations_v<T>)
    return std::memcmp(&a, &b, sizeof(T)) == 0;
  else
    return a == b;
}

[[noreturn]] void RaiseInvalidIndex(int32_t Index);
[[noreturn]] void RaiseImpossible();
[[noreturn]] void RaiseDuplicate(std::string_view Text);

}  // namespace list_detail

template <typename T>
class TZaroList : public TZaroBaseClass {
 public:
  using TTArray = std::vector<T>;
  static constexpr list_detail::EElementKind kKind = list_detail::KindOf<T>();
  static constexpr bool kCanSort = kKind != list_detail::EElementKind::Record;

  // The value reads give back when there is nothing to give.
  T InvalidVal;

  explicit TZaroList(T InvalidValue = T(), TDuplicates ADuplicates = dupAccept, bool ASort = false)
      : InvalidVal(std::move(InvalidValue)), FDuplicates(ADuplicates) {
    TZaroList::SetSorted(ASort, true);
  }
  ~TZaroList() override = default;

  TDuplicates Duplicates() const { return FDuplicates; }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // The length of the storage.
  int32_t Capacity() const { return static_cast<int32_t>(FItems.capacity()); }
  // Unchecked read access to slot Index (0 <= Index < Count).
  const T& operator[](int32_t Index) const { return FItems[static_cast<std::size_t>(Index)]; }
  const TTArray& Items() const { return FItems; }

  virtual bool GetSorted() const { return FSorted; }

  // Switching sorting on re-adds every item (ascending, duplicates policy
  // applied again); switching it off never reorders.  Records never sort.
  // When the re-adding raises (a duplicate under dupError) the list is put
  // back as it was, unsorted, and the error passes on.
  virtual void SetSorted(bool Sort, bool DoUpdate) {
    if (!kCanSort) Sort = false;
    if (Sort == FSorted) return;
    FSorted = Sort;
    if (DoUpdate && Sort && Count() > 0) {
      TTArray old = ExportToArray();
      Clear();
      try {
        for (const T& item : old) Add(item);
      } catch (...) {
        FSorted = false;
        FItems = std::move(old);
        throw;
      }
    }
  }
  void SetSorted(bool Sort) { SetSorted(Sort, true); }

  T GetItem(int32_t Index) const {
    if (Index < 0 || Index >= Count()) return InvalidVal;
    return FItems[static_cast<std::size_t>(Index)];
  }

  // Unsorted: overwrites the slot.  Sorted: the new item goes to its sorted
  // place; when the duplicates policy refuses it (it is present at another
  // index) the list stays unchanged (dupIgnore) or the duplicate error is
  // raised before anything changes (dupError).
  virtual void SetItem(int32_t Index, const T& Item) {
    if (Index < 0 || Index >= Count()) list_detail::RaiseInvalidIndex(Index);
    if (FSorted) {
      if (FDuplicates != dupAccept) {
        for (int32_t i : IndicesOf(Item))
          if (i != Index) {
            if (FDuplicates == dupError) list_detail::RaiseDuplicate("_T");
            return;
          }
      }
      Delete(Index);
      Add(Item);
    } else {
      FItems[static_cast<std::size_t>(Index)] = Item;
    }
  }

  virtual void Clear() { TTArray().swap(FItems); }

  // The index at which the item stands, or -1 when dupIgnore refused it.
  virtual int32_t Add(const T& Item) {
    if (FDuplicates != dupAccept && ExistsItem(Item)) {
      if (FDuplicates == dupError) list_detail::RaiseDuplicate("_T");
      return -1;
    }
    Grow();
    FItems.push_back(Item);
    int32_t r = Count() - 1;
    if constexpr (kCanSort) {
      if (FSorted) r = SortIntoPlace(r);
    }
    return r;
  }

  // Adds the item; in an unsorted list moves it to Index when Index lies in
  // the list.  Returns the index where the item really stands (an index
  // outside the list appends), or -1 when refused.
  virtual int32_t Insert(const T& Item, int32_t Index) {
    int32_t p = Add(Item);
    if (p < 0) return p;
    if (!GetSorted() && Index >= 0 && Index < Count() && p != Index) {
      MoveItem(p, Index);
      return Index;
    }
    return p;
  }

  virtual T Delete(int32_t Index) {
    if (Index < 0 || Index >= Count()) list_detail::RaiseInvalidIndex(Index);
    T result = FItems[static_cast<std::size_t>(Index)];
    bool s = GetSorted();
    SetSorted(false, false);
    try {
      MoveItem(Index, Count() - 1);
    } catch (...) {
      SetSorted(s, false);
      throw;
    }
    SetSorted(s, false);
    FItems.pop_back();
    return result;
  }

  virtual T DeleteItem(const T& Item) {
    int32_t i = IndexOf(Item);
    if (i < 0) return InvalidVal;
    return Delete(i);
  }

  virtual void MoveItem(int32_t AFrom, int32_t ATo) {
    if (!CheckMove(AFrom, ATo)) return;
    Relocate(AFrom, ATo);
  }

  virtual void SwapItem(int32_t AFrom, int32_t ATo) {
    if (!CheckMove(AFrom, ATo)) return;
    using std::swap;
    swap(FItems[static_cast<std::size_t>(AFrom)], FItems[static_cast<std::size_t>(ATo)]);
  }

  virtual TIntegerArray IndicesOf(const T& Item) const {
    TIntegerArray r;
    int32_t hi = Count() - 1;
    for (int32_t i = IndexOf(Item, 0, hi); i >= 0; i = IndexOf(Item, i + 1, hi)) r.push_back(i);
    return r;
  }

  // The first index in Lo..Hi holding Item; negative when absent (a sorted
  // list answers -(insertion place + 1)); -1 for a bad range.
  virtual int32_t IndexOf(const T& Item, int32_t Lo, int32_t Hi) const {
    if (Lo < 0 || Lo > Hi || Hi >= Count()) return -1;
    if constexpr (kCanSort) {
      auto key = list_detail::Key(Item);
      if (FSorted) {
        // Past either end of the range: absent without a search (a new
        // object mostly lies above every older one).
        if (list_detail::Key(FItems[static_cast<std::size_t>(Hi)]) < key) return -(Hi + 2);
        if (key < list_detail::Key(FItems[static_cast<std::size_t>(Lo)])) return -(Lo + 1);
        return SortedSearch(key, Lo, Hi);
      }
      for (int32_t i = Lo; i <= Hi; ++i)
        if (list_detail::Key(FItems[static_cast<std::size_t>(i)]) == key) return i;
      return -1;
    } else {
      for (int32_t i = Lo; i <= Hi; ++i)
        if (list_detail::Same(FItems[static_cast<std::size_t>(i)], Item)) return i;
      return -1;
    }
  }
  int32_t IndexOf(const T& Item) const { return IndexOf(Item, 0, Count() - 1); }
  bool ExistsItem(const T& Item) const { return IndexOf(Item) >= 0; }

  // Takes the array over as the storage; a sorted list re-sorts it.
  virtual void ImportFromArray(TTArray Arr) {
    FItems = std::move(Arr);
    if (GetSorted()) {
      SetSorted(false);
      SetSorted(true);
    }
  }

  virtual TTArray ExportToArray() const { return TTArray(FItems.begin(), FItems.end()); }

 protected:
  // Moving or swapping: false (do nothing) for equal or outside indices;
  // raises in a sorted list.
  bool CheckMove(int32_t AFrom, int32_t ATo) const {
    if (AFrom == ATo || ATo < 0 || ATo >= Count() || AFrom < 0 || AFrom >= Count()) return false;
    if (FSorted) list_detail::RaiseImpossible();
    return true;
  }

  // One growth step when the storage is full: L + L/2 + (L/2) mod 2 + 2.
  void Grow() {
    std::size_t l = FItems.capacity();
    if (FItems.size() < l) return;
    FItems.reserve(l + l / 2 + (l / 2) % 2 + 2);
  }

  // Halving search over Lo..Hi: the first equal item, else -(p + 1).
  template <typename K>
  int32_t SortedSearch(K key, int32_t Lo, int32_t Hi) const {
    while (Lo <= Hi) {
      int32_t mid = static_cast<int32_t>((static_cast<int64_t>(Lo) + Hi) / 2);
      K v = list_detail::Key(FItems[static_cast<std::size_t>(mid)]);
      if (v == key) {
        while (mid > Lo && list_detail::Key(FItems[static_cast<std::size_t>(mid - 1)]) == key) --mid;
        return mid;
      }
      if (key < v)
        Hi = mid - 1;
      else
        Lo = mid + 1;
    }
    return -(Lo + 1);
  }

  // The item just appended at Index moves to its ascending place (before
  // equal items, unless it is not below its predecessor); returns the place.
  int32_t SortIntoPlace(int32_t Index) {
    if (Index <= 0) return Index;
    auto key = list_detail::Key(FItems[static_cast<std::size_t>(Index)]);
    if (!(key < list_detail::Key(FItems[static_cast<std::size_t>(Index - 1)]))) return Index;
    int32_t p = SortedSearch(key, 0, Index);
    if (p < 0) p = -(p + 1);
    Relocate(Index, p);
    return p;
  }

  // Takes the item at AFrom out and puts it back at ATo; the items between
  // shift by one place (one block move).
  void Relocate(int32_t AFrom, int32_t ATo) {
    auto b = FItems.begin();
    T kept = std::move(FItems[static_cast<std::size_t>(AFrom)]);
    if (ATo > AFrom)
      std::move(b + AFrom + 1, b + ATo + 1, b + AFrom);
    else
      std::move_backward(b + ATo, b + AFrom, b + AFrom + 1);
    FItems[static_cast<std::size_t>(ATo)] = std::move(kept);
  }

  TDuplicates FDuplicates;
  bool FSorted = false;
  TTArray FItems;
};

}  // namespace vantrel
