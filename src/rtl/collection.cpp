/*
 * Keeps items and collections linked both ways: the collection's list holds the items in order,
 * and each item points back at its collection. InsertItem and RemoveItem make and break that link,
 * and an item's constructor, SetCollection and destructor go through them. Deleting an item
 * therefore takes it out of the list, which Delete and Clear rely on. SetIndex and Exchange
 * reorder the list without touching IDs.
 */
#include "rtl/collection.h"

#include <algorithm>

#include "rtl/exceptions.h"

namespace vantrel {

// ---------------------------------------------------------------------------
// TCollectionItem

TCollectionItem::TCollectionItem(TCollection* ACollection) { SetCollection(ACollection); }

TCollectionItem::~TCollectionItem() {
  if (FCollection != nullptr) FCollection->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* Value) {
  if (Value == FCollection) return;
  // The old collection must be left first: RemoveItem sets FCollection to null, which would undo a
  // link already made to the new one.
  if (FCollection != nullptr) FCollection->RemoveItem(this);
  if (Value != nullptr) Value->InsertItem(this);
}

int32_t TCollectionItem::Index() const {
  if (FCollection == nullptr) return -1;
  const auto& items = FCollection->FItems;
  auto it = std::find(items.begin(), items.end(), this);
  return it == items.end() ? -1 : static_cast<int32_t>(it - items.begin());
}

void TCollectionItem::SetIndex(int32_t Value) {
  const int32_t cur = Index();
  if (cur < 0 || Value == cur) return;
  FCollection->CheckIndex(Value);  // a move, as a list's: EListError outside it
  auto& items = FCollection->FItems;
  // Value is the final position: moving A to 2 in A B C D leaves B C D, then gives B C A D. The
  // last valid Value equals the shortened size, so it appends.
  items.erase(items.begin() + cur);
  items.insert(items.begin() + Value, this);
}

std::string TCollectionItem::GetNamePath() const {
  if (FCollection == nullptr) return ClassName();
  return FCollection->GetNamePath() + "[" + std::to_string(Index()) + "]";
}

void TCollectionItem::Assign(TPersistent* Source) {
  // The cast also gives null for a nil Source, which then raises EConvertError in
  // TPersistent::Assign.
  if (auto* item = dynamic_cast<TCollectionItem*>(Source)) {
    FDisplayName = item->FDisplayName;
    return;
  }
  TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------
// TCollection

TCollection::TCollection(TItemFactory Factory, TPersistent* AOwner) : FFactory(std::move(Factory)), FOwner(AOwner) {
  // Add calls the factory without a test, and calling an empty std::function throws.
  if (!FFactory) FFactory = [](TCollection* C) { return new TCollectionItem(C); };
}

TCollection::~TCollection() { Clear(); }

void TCollection::InsertItem(TCollectionItem* Item) {
  FItems.push_back(Item);
  Item->FCollection = this;
  // Clear does not reset the counter, and an item moved in from another collection gets a new ID
  // here.
  Item->FID = FNextID++;
}

// The last item first: Clear (and freeing the collection) takes the items
// from the end, and stays linear in their number.
void TCollection::RemoveItem(TCollectionItem* Item) {
  if (!FItems.empty() && FItems.back() == Item) {
    FItems.pop_back();
  } else {
    auto it = std::find(FItems.begin(), FItems.end(), Item);
    if (it != FItems.end()) FItems.erase(it);
  }
  Item->FCollection = nullptr;
}

TCollectionItem* TCollection::Add() {
  TCollectionItem* item = FFactory(this);
  // Attaches an item that the factory made outside this collection.
  if (item->FCollection != this) item->SetCollection(this);
  return item;
}

TCollectionItem* TCollection::Insert(int64_t Index) {
  // Index may equal Count, meaning append; Add then makes it a valid position for SetIndex.
  // Checking first means a bad index creates no item.
  if (Index < 0 || Index > Count()) throw EListError("List index " + std::to_string(Index) + " out of range");
  TCollectionItem* item = Add();
  item->SetIndex(static_cast<int32_t>(Index));
  return item;
}

void TCollection::CheckIndex(int64_t Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index " + std::to_string(Index) + " out of range");
}

void TCollection::Delete(int64_t Index) {
  CheckIndex(Index);
  delete FItems[static_cast<std::size_t>(Index)];  // its destructor removes it
}

void TCollection::Clear() {
  while (!FItems.empty()) delete FItems.back();
}

TCollectionItem* TCollection::FindItemID(int32_t ID) const {
  for (TCollectionItem* item : FItems)
    if (item->FID == ID) return item;
  return nullptr;
}

void TCollection::Exchange(int64_t Index1, int64_t Index2) {
  CheckIndex(Index1);
  CheckIndex(Index2);
  std::swap(FItems[static_cast<std::size_t>(Index1)], FItems[static_cast<std::size_t>(Index2)]);
}

TCollectionItem* TCollection::GetItem(int64_t Index) const {
  CheckIndex(Index);
  return FItems[static_cast<std::size_t>(Index)];
}

void TCollection::SetItem(int64_t Index, TCollectionItem* Value) { GetItem(Index)->Assign(Value); }

void TCollection::Assign(TPersistent* Source) {
  // Clear would otherwise free the very items to be copied.
  if (Source == this) return;
  if (auto* src = dynamic_cast<TCollection*>(Source)) {
    BeginUpdate();
    Clear();
    // Add uses this collection's own factory, so the copies have its item class and new IDs.
    for (TCollectionItem* item : src->FItems) Add()->Assign(item);
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

std::string TCollection::GetNamePath() const {
  if (FOwner == nullptr) return ClassName();
  const std::string owner = FOwner->GetNamePath();
  // An owner with an empty path, such as an unnamed component, must not leave a leading dot.
  return owner.empty() ? std::string(ClassName()) : owner + "." + ClassName();
}

}  // namespace vantrel
