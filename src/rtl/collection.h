// Collections: TCollection owns an ordered list of TCollectionItem objects
// of one item class; every item gets an ID unique within its collection,
// given on insertion and never reused.  Freeing an item removes it from its
// collection; freeing or clearing the collection frees every item.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "rtl/component.h"
#include "rtl/exceptions.h"

namespace vantrel {

class TCollection;

class TCollectionItem : public TPersistent {
  VANTREL_RTL_CLASS(TCollectionItem, TPersistent)
 public:
  // An item inside ACollection (nil: outside any collection).
  explicit TCollectionItem(TCollection* ACollection);
  ~TCollectionItem() override;

  TCollection* Collection() const { return FCollection; }
  // Moves the item into another collection (nil: out of any).
  void SetCollection(TCollection* Value);
  int32_t ID() const { return FID; }
  // Position in the collection; -1 outside any.
  int32_t Index() const;
  // Moves the item to position Value: EListError outside 0..Count-1.
  void SetIndex(int32_t Value);
  // By default the class name.
  std::string DisplayName() const { return FDisplayName.empty() ? std::string(ClassName()) : FDisplayName; }
  void SetDisplayName(const std::string& Value) { FDisplayName = Value; }
  // The collection's name path followed by "[Index]".
  std::string GetNamePath() const override;
  // From another item: copies its display name.
  void Assign(TPersistent* Source) override;

 private:
  friend class TCollection;
  TCollection* FCollection = nullptr;
  int32_t FID = 0;
  std::string FDisplayName;
};

class TCollection : public TPersistent {
  VANTREL_RTL_CLASS(TCollection, TPersistent)
 public:
  using TItemFactory = std::function<TCollectionItem*(TCollection*)>;
  // Items are made by Factory (default: plain TCollectionItem objects).
  explicit TCollection(TItemFactory Factory = {}, TPersistent* AOwner = nullptr);
  ~TCollection() override;

  TPersistent* Owner() const { return FOwner; }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TCollectionItem* Add();
  // A new item moved to position Index.
  TCollectionItem* Insert(int64_t Index);
  void Delete(int64_t Index);
  void Clear();
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
  }
  TCollectionItem* FindItemID(int32_t ID) const;
  void Exchange(int64_t Index1, int64_t Index2);
  // EListError "List index N out of range" outside 0..Count-1.
  TCollectionItem* GetItem(int64_t Index) const;
  // Item Index takes Value's content.
  void SetItem(int64_t Index, TCollectionItem* Value);
  void Assign(TPersistent* Source) override;
  // The owner's name path with this class name, or the class name alone.
  std::string GetNamePath() const override;

 private:
  friend class TCollectionItem;
  void InsertItem(TCollectionItem* Item);
  void RemoveItem(TCollectionItem* Item);
  void CheckIndex(int64_t Index) const;

  TItemFactory FFactory;
  TPersistent* FOwner;
  std::vector<TCollectionItem*> FItems;
  int32_t FNextID = 0;
  int32_t FUpdateCount = 0;
};

// Item as the item class T of a collection made for T: an item of another
// class, which a script can put into any collection, raises EInvalidCast
// instead of being taken for a T.  Nil stays nil.
template <class T>
T* CollectionItemAs(TCollectionItem* Item) {
  if (Item == nullptr) return nullptr;
  T* t = dynamic_cast<T*>(Item);
  if (t == nullptr) throw EInvalidCast();
  return t;
}

}  // namespace vantrel
