// TZaroStringList: a list of strings with a parallel list of their hashes, so
// that a string is found by hash first and confirmed by text.  Unless it is
// case-sensitive it stores its strings upper-cased (ASCII letters only).  A
// sorted string list keeps its hashes ascending and each string at its hash's
// index: it is ordered by hash, not alphabetically.
//
// TZaroStringMap<T>: a map from strings to values, a string list of keys and
// a generic list of values side by side (pair i is key i and value i).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/list.h"

namespace vantrel {

class TZaroStringList : public TZaroList<std::string> {
 public:
  using Base = TZaroList<std::string>;
  using Base::IndexOf;
  using Base::SetSorted;

  TZaroStringList(std::string InvalidValue, TDuplicates ADuplicates, bool ACaseSensitive, bool ASort);
  ~TZaroStringList() override = default;

  bool CaseSensitive() const { return FCaseSensitive; }
  // The folding rule: Item itself when case-sensitive, else ASCII upper case.
  std::string CaseSens(std::string_view Item) const;
  // The hash stored beside the string at Index.
  uint32_t GetHash(int32_t Index) const { return FHashList.GetItem(Index); }
  const TZaroList<uint32_t>& HashList() const { return FHashList; }

  bool GetSorted() const override { return FHashList.GetSorted(); }
  // Switching a non-empty list to sorted re-adds its strings, so each one
  // lands at its hash's place (the duplicates policy applies again).
  void SetSorted(bool Sort, bool DoUpdate) override;
  // Replaces the string at Index; a text already held at another index is
  // refused with nothing changed (dupIgnore quietly, dupError with the
  // duplicate error).
  void SetItem(int32_t Index, const std::string& Item) override;
  void Clear() override;
  int32_t Add(const std::string& Item) override;
  std::string Delete(int32_t Index) override;
  void MoveItem(int32_t AFrom, int32_t ATo) override;
  void SwapItem(int32_t AFrom, int32_t ATo) override;
  int32_t IndexOf(const std::string& Item, int32_t Lo, int32_t Hi) const override;
  void ImportFromArray(TTArray Arr) override;

  // The strings joined with ASep between neighbours.
  std::string Implode(std::string_view ASep) const;

 private:
  // The folded text of Item into Out.
  void FoldInto(std::string_view Item, std::string& Out) const;
  int32_t IndexOfFolded(const std::string& Folded, uint32_t Hash, int32_t Lo, int32_t Hi) const;
  // True when Folded stands at an index other than Except.
  bool HeldElsewhere(const std::string& Folded, int32_t Except) const;

  TZaroList<uint32_t> FHashList;
  bool FCaseSensitive;
};

template <typename T>
class TZaroStringMap : public TZaroBaseClass {
 public:
  struct TTArrays {
    TStringArray Keys;
    std::vector<T> Items;
  };

  TZaroStringMap(T InvalidValue, TDuplicates Duplicates, bool Sort, std::string InvalidKey = std::string(),
                 bool ACaseSensitive = false)
      : FStringList(std::move(InvalidKey), Duplicates, ACaseSensitive, Sort),
        FItems(std::move(InvalidValue), dupAccept, false) {}
  ~TZaroStringMap() override = default;

  int32_t Count() const { return FItems.Count(); }
  const TZaroStringList& Keys() const { return FStringList; }
  const TZaroList<T>& Values() const { return FItems; }
  const T& InvalidValue() const { return FItems.InvalidVal; }

  virtual T GetItem(std::string_view Key) const { return FItems.GetItem(IndexOfKey(Key)); }
  virtual void SetItem(std::string_view Key, const T& Item) {
    int32_t i = IndexOfKey(Key);
    if (i >= 0 && i < Count())
      FItems.SetItem(i, Item);
    else
      Add(Key, Item);
  }
  virtual T GetItemI(int32_t Index) const { return FItems.GetItem(Index); }
  virtual void SetItemI(int32_t Index, const T& Item) { FItems.SetItem(Index, Item); }
  virtual std::string GetKey(int32_t Index) const { return FStringList.GetItem(Index); }
  virtual bool GetSorted() const { return FStringList.GetSorted(); }

  // Switching a non-empty map to sorted re-adds its pairs, so every key
  // keeps its value.
  virtual void SetSorted(bool Sort) {
    if (Sort == GetSorted()) return;
    if (!Sort || Count() == 0) {
      FStringList.SetSorted(Sort);
      return;
    }
    TTArrays old = ExportToArrays();
    Clear();
    FStringList.SetSorted(true);
    try {
      for (std::size_t i = 0; i < old.Keys.size(); ++i) Add(old.Keys[i], old.Items[i]);
    } catch (...) {
      Clear();
      FStringList.SetSorted(false);
      for (std::size_t i = 0; i < old.Keys.size(); ++i) Add(old.Keys[i], old.Items[i]);
      throw;
    }
  }

  virtual void Clear() {
    FStringList.Clear();
    FItems.Clear();
  }

  // The index where the pair stands (its hash's place in a sorted map; Index
  // when it lies in the list, else the end), or -1 when dupIgnore refused it.
  virtual int32_t Insert(std::string_view Key, const T& Item, int32_t Index) {
    int32_t p = FStringList.Insert(std::string(Key), Index);
    if (p < 0) return p;
    try {
      FItems.Insert(Item, p);
    } catch (...) {
      FStringList.Delete(p);
      throw;
    }
    return p;
  }
  virtual int32_t Add(std::string_view Key, const T& Item) { return Insert(Key, Item, Count()); }

  virtual T Delete(std::string_view Key) {
    int32_t i = IndexOfKey(Key);
    if (i < 0) return FItems.InvalidVal;
    return Delete(i);
  }
  virtual T Delete(int32_t Index) {
    if (Index < 0 || Index >= Count()) list_detail::RaiseInvalidIndex(Index);
    T r = FItems.Delete(Index);
    FStringList.Delete(Index);
    return r;
  }
  virtual T DeleteItem(const T& Item) {
    int32_t i = IndexOfItemI(Item);
    if (i < 0) return FItems.InvalidVal;
    return Delete(i);
  }

  virtual TIntegerArray IndicesOfItemI(const T& Item) const { return FItems.IndicesOf(Item); }
  virtual TStringArray IndicesOfItem(const T& Item) const {
    TStringArray r;
    for (int32_t i : FItems.IndicesOf(Item)) r.push_back(FStringList.GetItem(i));
    return r;
  }
  virtual TIntegerArray IndicesOfKey(std::string_view Key) const { return FStringList.IndicesOf(std::string(Key)); }
  virtual int32_t IndexOfItemI(const T& Item) const { return FItems.IndexOf(Item); }
  virtual std::string IndexOfItem(const T& Item) const { return FStringList.GetItem(IndexOfItemI(Item)); }
  virtual int32_t IndexOfKey(std::string_view Key) const { return FStringList.IndexOf(std::string(Key)); }

  // Renames the pair at Index; a key already held by another pair is refused
  // with nothing changed (dupIgnore quietly, dupError with the duplicate
  // error).  An index outside the map does nothing.
  virtual void SetKeyI(int32_t Index, std::string_view NewKey) {
    if (Index < 0 || Index >= Count()) return;
    if (FStringList.Duplicates() != dupAccept) {
      for (int32_t i : FStringList.IndicesOf(std::string(NewKey)))
        if (i != Index) {
          if (FStringList.Duplicates() == dupError) list_detail::RaiseDuplicate(NewKey);
          return;
        }
    }
    T item = Delete(Index);
    Insert(NewKey, item, Index);
  }
  virtual void SetKey(const T& Item, std::string_view NewKey) { SetKeyI(IndexOfItemI(Item), NewKey); }

  // Replaces the contents pair by pair (a key the duplicates policy drops
  // drops its value).  Arrays of unequal length raise "It's impossible!"
  // before anything changes.
  virtual void ImportFromArrays(const TTArrays& Arr) {
    if (Arr.Keys.size() != Arr.Items.size()) list_detail::RaiseImpossible();
    Clear();
    for (std::size_t i = 0; i < Arr.Keys.size(); ++i) Add(Arr.Keys[i], Arr.Items[i]);
  }
  virtual TTArrays ExportToArrays() const { return TTArrays{FStringList.ExportToArray(), FItems.ExportToArray()}; }

  bool ExistsItem(const T& Item) const { return FItems.ExistsItem(Item); }
  bool ExistsKey(std::string_view Key) const { return FStringList.ExistsItem(std::string(Key)); }

 private:
  TZaroStringList FStringList;
  TZaroList<T> FItems;
};

}  // namespace vantrel
