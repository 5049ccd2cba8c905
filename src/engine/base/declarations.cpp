/*
 * Declarations sit in lists that act as scopes. A search by name folds and hashes the name once,
 * lets the list's source declare what it holds, compares members by hash and then text, and may go
 * on to the parent list when the level has no match. The collection under a list can keep a hash
 * table beside its members, which has to follow each membership change and rename. Declaration and
 * list point at each other, so joining, leaving and freeing follow an order that keeps both sides
 * agreed. Managing declarations carry a list of their own and can share it or chain it to
 * another's.
 */
#include "engine/base/declarations.h"

#include <algorithm>
#include <functional>

namespace vantrel {

namespace {

// Folds AName into a small buffer (or Big for long names).
std::string_view FoldName(std::string_view AName, char (&Buf)[64], std::string& Big) {
  // A name of exactly 64 bytes still fits, since the view carries its length and no terminator is
  // stored; 65 bytes go to Big. The view returned points into Buf or Big and is valid only as long
  // as they are.
  if (AName.size() <= sizeof Buf) {
    for (std::size_t i = 0; i < AName.size(); ++i) Buf[i] = CaseChar(AName[i]);
    return std::string_view(Buf, AName.size());
  }
  Big = ZaroCase(AName);
  return Big;
}

}  // namespace

// Relies on the order of the fields in the class: FBuf and FBig have to exist before FoldName
// fills them, and FText has to be set before FHash is computed from it. FText points into the
// object itself, which is why copying is ruled out.
TFoldedName::TFoldedName(std::string_view AName)
    : FText(FoldName(AName, FBuf, FBig)), FHash(ZaroHash(FText)) {}

// ---------------------------------------------------------------------------
// TZaroDeclaration

TZaroDeclaration::TZaroDeclaration(std::string_view AName, const TDocPos* ADocPos, TZaroDeclarationList* AList) {
  // The name comes before the list because joining a list enters the declaration in the index
  // under its NameHash.
  SetName(AName);
  Used = duFalse;
  _DocPos = ADocPos ? *ADocPos : NullDocPos;
  SetList(AList);
}

// A list that frees a member clears the member's link first, so this call then returns at once and
// leaves the collection alone.
TZaroDeclaration::~TZaroDeclaration() { TZaroDeclaration::SetList(nullptr); }

void TZaroDeclaration::SetList(TZaroDeclarationList* AList) {
  if (AList == FList) return;
  // Leaves the old list without being freed. That list's Delete also clears FList, so for a moment
  // the declaration belongs nowhere.
  if (FList != nullptr) FList->Delete(this, false);
  FList = AList;
  // FList already names AList here, so when addDeclaration calls SetList back, the equality test
  // at the top ends the recursion.
  if (AList != nullptr) AList->addDeclaration(this);
}

// A rename counts as a new declaration: the fresh stamp puts this one ahead of older members of
// the same name in a sorted list. A change of case alone, such as Foo to FOO, is stamped too but
// keeps its hash, so the index entry stays where it is.
void TZaroDeclaration::SetName(std::string_view AName) {
  if (AName == FName) return;
  TDeclChanges::Note();
  const uint32_t old = FNameHash;
  FName.assign(AName.data(), AName.size());
  FNameHash = HashFolded(FName);
  Stamp();
  if (FList != nullptr && FList->Collection() != nullptr && FNameHash != old) FList->Collection()->NameChanged(this, old);
}

// Only the declaration's own name is folded here, so Folded must come in folded already. Hash and
// length reject most candidates cheaply; the characters still have to be compared because
// different names can share a hash.
bool TZaroDeclaration::MatchesFolded(std::string_view Folded, uint32_t Hash) const {
  if (FNameHash != Hash || FName.size() != Folded.size()) return false;
  for (std::size_t i = 0; i < Folded.size(); ++i)
    if (CaseChar(FName[i]) != Folded[i]) return false;
  return true;
}

// ---------------------------------------------------------------------------
// TZaroDeclCollection

void TZaroDeclCollection::EnableNameIndex() {
  if (FIndex != nullptr) return;
  FIndex = std::make_unique<TIndex>();
  RebuildIndex();
}

void TZaroDeclCollection::TIndex::Clear() {
  FSlots.clear();
  FUsed = 0;
  FLive = 0;
}

// Makes room once for N members, so that a rebuild does not rehash step by step while it adds
// them.
void TZaroDeclCollection::TIndex::Reserve(std::size_t N) {
  if ((N + 1) * 4 > FSlots.size() * 3) Grow(N);
}

// Rehashes the live members into a table that holds at least N members
// below three quarters full; tombstones go.
void TZaroDeclCollection::TIndex::Grow(std::size_t N) {
  // Counts one member more than asked for. With N = 11, want is 12 and 16 slots do (48 against
  // 48); with N = 12, want is 13 and the table becomes 32. The size stays a power of two, as the
  // masks in the probe loops need.
  const std::size_t want = std::max(N, FLive) + 1;
  std::size_t n = 16;
  while (n * 3 < want * 4) n *= 2;
  std::vector<TSlot> old(n);
  // After the swap FSlots is the empty new table and old holds the former slots. The hashes are
  // taken from the slots, so no declaration is read while rehashing.
  old.swap(FSlots);
  FUsed = 0;
  FLive = 0;
  for (const TSlot& s : old)
    if (s.Decl != nullptr && s.Decl != Tomb()) Add(s.Hash, s.Decl);
}

void TZaroDeclCollection::TIndex::Add(uint32_t Hash, TZaroDeclaration* D) {
  // Tombstones count towards the load, so at least a quarter of the slots stay never used. The
  // probe loops have no other bound than meeting such a slot. When tombstones caused the limit,
  // Grow may come out at the same size or smaller, just without them.
  if ((FUsed + 1) * 4 > FSlots.size() * 3) Grow(FLive + 1);
  const std::size_t mask = FSlots.size() - 1;
  std::size_t i = Hash & mask;
  while (FSlots[i].Decl != nullptr) i = (i + 1) & mask;
  FSlots[i] = TSlot{Hash, D};
  ++FUsed;
  ++FLive;
}

bool TZaroDeclCollection::TIndex::Remove(uint32_t Hash, TZaroDeclaration* D) {
  if (FSlots.empty()) return false;
  const std::size_t mask = FSlots.size() - 1;
  for (std::size_t i = Hash & mask;; i = (i + 1) & mask) {
    TSlot& s = FSlots[i];
    if (s.Decl == nullptr) return false;
    if (s.Decl == D && s.Hash == Hash) {
      // The slot cannot simply be emptied. With 16 slots, hashes 5 and 21 both start at slot 5, so
      // the second may stand in slot 6; an empty slot 5 would end the search for it too early.
      // FUsed keeps counting the tombstone.
      s.Decl = Tomb();
      --FLive;
      return true;
    }
  }
}

// Reads the whole table, so it costs time in its size; it serves only when the hash at hand does
// not lead to D.
void TZaroDeclCollection::TIndex::RemoveAnywhere(TZaroDeclaration* D) {
  for (TSlot& s : FSlots)
    if (s.Decl == D) {
      s.Decl = Tomb();
      --FLive;
      return;
    }
}

void TZaroDeclCollection::RebuildIndex() {
  // Without an index this does nothing, so callers need not test for one.
  if (FIndex == nullptr) return;
  FIndex->Clear();
  FIndex->Reserve(Items().size());
  for (TZaroDeclaration* d : Items()) IndexAdd(d);
}

void TZaroDeclCollection::IndexAdd(TZaroDeclaration* D) {
  if (D != nullptr) FIndex->Add(D->NameHash(), D);
}

void TZaroDeclCollection::IndexRemove(TZaroDeclaration* D, uint32_t Hash) {
  if (D == nullptr) return;
  // Not under that hash: drop it wherever it stands, never leave it behind.
  if (!FIndex->Remove(Hash, D)) FIndex->RemoveAnywhere(D);
}

void TZaroDeclCollection::MembersWithHash(uint32_t Hash, TZaroDeclArray& Out) const {
  ForEachWithHash(Hash, [&](TZaroDeclaration* D) { Out.push_back(D); });
}

// Expects D to carry its new hash already, because IndexAdd reads it from there. A declaration not
// found under OldHash is not added, so one that is linked to the list without being a member does
// not slip into the index.
void TZaroDeclCollection::NameChanged(TZaroDeclaration* D, uint32_t OldHash) {
  if (FIndex == nullptr || D == nullptr) return;
  if (FIndex->Remove(OldHash, D)) IndexAdd(D);
}

void TZaroDeclCollection::Clear() {
  TDeclChanges::Note();
  Base::Clear();
  if (FIndex != nullptr) FIndex->Clear();
}

int32_t TZaroDeclCollection::Add(TZaroDeclaration* const& Item) {
  TDeclChanges::Note();
  TZaroDeclaration* d = Item;
  const int32_t before = Count();
  const int32_t r = Base::Add(d);
  // The count, not the returned index, tells whether the base list really took the item. One it
  // did not take gets neither a stamp nor a second index entry.
  if (Count() > before && d != nullptr) {
    d->Stamp();
    if (FIndex != nullptr) IndexAdd(d);
  }
  return r;
}

TZaroDeclaration* TZaroDeclCollection::Delete(int32_t Index) {
  TDeclChanges::Note();
  TZaroDeclaration* d = Base::Delete(Index);
  // The hash is read from the removed declaration, so it must still be alive here; callers free it
  // only after this returns.
  if (FIndex != nullptr) IndexRemove(d, d != nullptr ? d->NameHash() : 0);
  return d;
}

void TZaroDeclCollection::SetItem(int32_t Index, TZaroDeclaration* const& Item) {
  TDeclChanges::Note();
  Base::SetItem(Index, Item);
  // The whole index is made anew instead of exchanging one entry, so with an index on each call
  // costs a pass over all members.
  RebuildIndex();
}

void TZaroDeclCollection::ImportFromArray(TTArray Arr) {
  TDeclChanges::Note();
  Base::ImportFromArray(std::move(Arr));
  RebuildIndex();
}

// The index stores hashes and pointers but no positions, so a change of order leaves it valid. The
// same holds for SwapItem, SetSorted and GatherAtEnd.
void TZaroDeclCollection::MoveItem(int32_t AFrom, int32_t ATo) {
  TDeclChanges::Note();
  Base::MoveItem(AFrom, ATo);
}

void TZaroDeclCollection::SwapItem(int32_t AFrom, int32_t ATo) {
  TDeclChanges::Note();
  Base::SwapItem(AFrom, ATo);
}

void TZaroDeclCollection::SetSorted(bool Sort, bool DoUpdate) {
  TDeclChanges::Note();
  Base::SetSorted(Sort, DoUpdate);
}

void TZaroDeclCollection::Resort() {
  TDeclChanges::Note();
  // After GatherAtEnd and the removals the remaining members usually still stand in address order,
  // and the check then saves the sort. The order is made before the sorted flag is set, so the
  // flag is never on over unsorted items.
  if (!std::is_sorted(FItems.begin(), FItems.end(), ByAddress)) std::sort(FItems.begin(), FItems.end(), ByAddress);
  Base::SetSorted(true, false);
}

// ---------------------------------------------------------------------------
// TZaroDeclarationList

TZaroDeclarationList::TZaroDeclarationList(TZaroDeclCollection* AList, bool ManageDeclarations)
    : FreeDecls(ManageDeclarations), FList(AList ? AList : &FOwnCollection) {
  TDeclChanges::Note();
}

TZaroDeclarationList::~TZaroDeclarationList() {
  TZaroDeclarationList::Clear();
  // A collection passed in is owned and freed here; FOwnCollection is a field and goes with the
  // object.
  if (FList != &FOwnCollection) delete FList;
}

TZaroDeclaration* TZaroDeclarationList::GetItem(int32_t Index) const {
  return FList ? FList->GetItem(Index) : nullptr;
}

int32_t TZaroDeclarationList::GetCount() const { return FList ? FList->Count() : 0; }

int32_t TZaroDeclarationList::GetItemCount() const {
  int32_t n = GetCount();
  if (Parent != nullptr) n += Parent->GetItemCount();
  return n;
}

bool TZaroDeclarationList::GetSorted() const { return FList ? FList->GetSorted() : false; }

void TZaroDeclarationList::SetSorted(bool ASorted) {
  if (FList) FList->SetSorted(ASorted);
}

void TZaroDeclarationList::Clear() {
  TDeclChanges::Note();
  // Nothing is made on demand while the members go.
  FSource.reset();
  if (FList == nullptr) return;
  if (FreeDecls) {
    // Nested scopes are emptied while all members of this level still exist; only then are the
    // members themselves freed.
    ClearSubDeclarations();
    for (int32_t i = FList->Count() - 1; i >= 0; --i) {
      TZaroDeclaration* d = (*FList)[i];
      if (d == nullptr) continue;
      // Unlinked before the delete, so that the destructor does not take the member out of the
      // collection and shift it under this loop.
      d->FList = nullptr;
      delete d;
    }
  } else {
    for (int32_t i = FList->Count() - 1; i >= 0; --i) {
      TZaroDeclaration* d = (*FList)[i];
      // A member may be linked to another list, or to none (LinkDirect); such a link is not this
      // list's to clear.
      if (d != nullptr && d->FList == this) d->FList = nullptr;
    }
  }
  FList->Clear();
}

void TZaroDeclarationList::ClearSubDeclarations() {
  EachFromLast([](int32_t, TZaroDeclaration* d) {
    if (d->GetClass()->InheritsFrom(TZaroManagingDeclaration::ClassType()))
      static_cast<TZaroManagingDeclaration*>(d)->ClearSubDeclarations();
  });
}

int32_t TZaroDeclarationList::addDeclaration(TZaroDeclaration* D) {
  // Besides refusing duplicates, this membership test ends the mutual calls between addDeclaration
  // and SetList.
  if (FList == nullptr || D == nullptr || HasSubDeclaration(D, bFalse)) return -1;
  int32_t r = FList->Add(D);
  // D is a member here already. If it came from another list, SetList takes it out there, points
  // it here and calls addDeclaration again, which returns -1. If SetList started the move, the
  // link already points here and it does nothing.
  if (D->FList != nullptr)
    D->SetList(this);
  else
    D->FList = this;
  return r;
}

bool TZaroDeclarationList::HasSubDeclaration(std::string_view AName, TInitBool CheckParent) const {
  // What GetByName would find, without building its array.
  const TFoldedName n(AName);
  bool duplicate = false;
  return GetFirstByFoldedName(n.Text(), n.Hash(), CheckParent, duplicate) != nullptr;
}

// Looks for the very object, not its name, and asks no source. With bUnknown the parent is
// searched with bFalse, so the search stops one level up.
bool TZaroDeclarationList::HasSubDeclaration(const TZaroDeclaration* ADecl, TInitBool CheckParent) const {
  if (FList != nullptr && FList->IndexOf(const_cast<TZaroDeclaration*>(ADecl)) >= 0) return true;
  if (Parent == nullptr) return false;
  switch (CheckParent) {
    case bUnknown: return Parent->HasSubDeclaration(ADecl, bFalse);
    case bTrue: return Parent->HasSubDeclaration(ADecl, bTrue);
    default: return false;
  }
}

int32_t TZaroDeclarationList::IndexOf(const TZaroDeclaration* ADecl) const {
  return FList ? FList->IndexOf(const_cast<TZaroDeclaration*>(ADecl)) : -1;
}

void TZaroDeclarationList::Delete(int32_t I, bool DoFree) {
  TZaroDeclaration* d = GetItem(I);
  if (d == nullptr) return;
  FList->Delete(I);
  d->FList = nullptr;
  if (DoFree) delete d;
}

void TZaroDeclarationList::Delete(TZaroDeclaration* D, bool DoFree) {
  if (FList == nullptr || D == nullptr) return;
  // A declaration that is not a member here stays untouched, and is not freed even with DoFree.
  if (FList->DeleteItem(D) == nullptr) return;
  D->FList = nullptr;
  if (DoFree) delete D;
}

void TZaroDeclarationList::Delete(TZaroDeclarationClass AClass, bool DoFree) {
  auto picked = [&](const TZaroDeclaration* d) { return d != nullptr && d->GetClass()->InheritsFrom(AClass); };
  // Taken out where they stand, the members would each move every member
  // above them that stays: a compile's many constants among its many types
  // took time quadratic in their number.  Gathered at the end they go in
  // the same order, from the last down.
  if (FList == nullptr) return;
  // Remembered now because GatherAtEnd switches the sorted state off.
  const bool sorted = FList->GetSorted();
  // With constants c and types t, the order c1 t1 c2 t2 becomes t1 t2 c1 c2. Then c2 goes first
  // and c1 next, each from the end. A null AClass picks nothing, as no parent chain contains it.
  FList->GatherAtEnd(picked);
  EachFromLast([&](int32_t i, TZaroDeclaration* d) {
    if (picked(d)) Delete(i, DoFree);
  });
  if (sorted) FList->Resort();
}

TZaroDeclArray TZaroDeclarationList::GetByFoldedName(std::string_view Folded, uint32_t Hash,
                                                     TZaroDeclarationClass AClass, TInitBool CheckParent,
                                                     bool FullClassMatch) const {
  // The source may add members to this list, so it has to be asked before the walk over them
  // begins.
  if (FSource != nullptr) FSource->Provide(Folded, Hash);
  return GetMembersByFoldedName(Folded, Hash, AClass, CheckParent, FullClassMatch);
}

TZaroDeclArray TZaroDeclarationList::GetPresentByClassAndName(std::string_view AName,
                                                              TZaroDeclarationClass AClass) const {
  const TFoldedName n(AName);
  // With bFalse the search cannot reach the parent, whose source would otherwise be asked.
  return GetMembersByFoldedName(n.Text(), n.Hash(), AClass, bFalse, false);
}

TZaroDeclArray TZaroDeclarationList::GetMembersByFoldedName(std::string_view Folded, uint32_t Hash,
                                                            TZaroDeclarationClass AClass, TInitBool CheckParent,
                                                            bool FullClassMatch) const {
  TZaroDeclArray r;
  const bool sorted = FList != nullptr && FList->GetSorted();
  // The index yields members in slot order, which is lost information for an unsorted list that
  // must answer in its own order. Such a list is therefore walked even when it has an index.
  if (sorted && FList->HasNameIndex()) {
    FList->MembersWithHash(Hash, r);
    std::erase_if(r, [&](TZaroDeclaration* d) {
      if (AClass != nullptr) {
        TZaroDeclarationClass c = d->GetClass();
        if (FullClassMatch ? c != AClass : !c->InheritsFrom(AClass)) return true;
      }
      return !d->MatchesFolded(Folded, Hash);
    });
  } else if (FList != nullptr) {
    for (TZaroDeclaration* d : FList->Items()) {
      if (d == nullptr || d->NameHash() != Hash) continue;
      if (AClass != nullptr) {
        TZaroDeclarationClass c = d->GetClass();
        if (FullClassMatch ? c != AClass : !c->InheritsFrom(AClass)) continue;
      }
      if (d->MatchesFolded(Folded, Hash)) r.push_back(d);
    }
  }
  // A sorted list keeps its members by address, which says nothing of the
  // declarations: several of one name come latest declared first.  An
  // unsorted list gives its own order.
  if (sorted && r.size() > 1)
    std::sort(r.begin(), r.end(), [](const TZaroDeclaration* A, const TZaroDeclaration* B) { return A->DeclaredAfter(B); });
  // A member of the right name but the wrong class does not count as found, so the search still
  // goes up. It goes through GetByFoldedName so that the parent's own source is asked as well.
  if (r.empty() && Parent != nullptr) {
    if (CheckParent == bUnknown) return Parent->GetByFoldedName(Folded, Hash, AClass, bFalse, FullClassMatch);
    if (CheckParent == bTrue) return Parent->GetByFoldedName(Folded, Hash, AClass, bTrue, FullClassMatch);
  }
  return r;
}

TZaroDeclArray TZaroDeclarationList::GetByName(std::string_view AName, TInitBool CheckParent) const {
  const TFoldedName n(AName);
  return GetByFoldedName(n.Text(), n.Hash(), nullptr, CheckParent, false);
}

TZaroDeclaration* TZaroDeclarationList::GetFirstByFoldedName(std::string_view Folded, uint32_t Hash,
                                                             TInitBool CheckParent, bool& Duplicate) const {
  if (FSource != nullptr) FSource->Provide(Folded, Hash);
  TZaroDeclaration* first = nullptr;
  std::size_t count = 0;
  // As in GetMembersByFoldedName, the index is used only for a sorted list. There the latest
  // declared match wins: stamps 5, 9 and 7 under one name give the member with 9 and a count of 3.
  // An unsorted list keeps the first match it meets.
  const bool sorted = FList != nullptr && FList->GetSorted();
  if (sorted && FList->HasNameIndex()) {
    FList->ForEachWithHash(Hash, [&](TZaroDeclaration* d) {
      if (!d->MatchesFolded(Folded, Hash)) return;
      ++count;
      if (first == nullptr || d->DeclaredAfter(first)) first = d;
    });
  } else if (FList != nullptr) {
    for (TZaroDeclaration* d : FList->Items()) {
      if (d == nullptr || d->NameHash() != Hash || !d->MatchesFolded(Folded, Hash)) continue;
      ++count;
      if (first == nullptr || (sorted && d->DeclaredAfter(first))) first = d;
    }
  }
  if (count == 0 && Parent != nullptr) {
    if (CheckParent == bUnknown) return Parent->GetFirstByFoldedName(Folded, Hash, bFalse, Duplicate);
    if (CheckParent == bTrue) return Parent->GetFirstByFoldedName(Folded, Hash, bTrue, Duplicate);
  }
  // Set only by the level where the search ends; a level that passes the search on leaves it to
  // the parent. A name found nowhere gives false.
  Duplicate = count > 1;
  return first;
}

TZaroDeclaration* TZaroDeclarationList::GetFirstByName(std::string_view AName, TInitBool CheckParent,
                                                       bool& Duplicate) const {
  const TFoldedName n(AName);
  return GetFirstByFoldedName(n.Text(), n.Hash(), CheckParent, Duplicate);
}

TZaroDeclArray TZaroDeclarationList::GetByClassAndName(std::string_view AName, TZaroDeclarationClass AClass,
                                                       TInitBool CheckParent, bool FullClassMatch) const {
  const TFoldedName n(AName);
  return GetByFoldedName(n.Text(), n.Hash(), AClass, CheckParent, FullClassMatch);
}

// Works on the members present now and asks no source, so declarations a source has yet to make
// are not in the result.
TZaroDeclArray TZaroDeclarationList::GetByClass(TZaroDeclarationClass AClass, TInitBool CheckParent,
                                                bool FullClassMatch) const {
  TZaroDeclArray r;
  int32_t count = GetCount();
  if (count > 0) {
    // Room grows in steps of a quarter of the list: 100 members give steps of 26, so 26, 52, 78
    // and 104 suffice. Four steps cover even a list where every member matches, while a rare class
    // takes little memory.
    std::size_t grow = static_cast<std::size_t>(count / 4 + 1);
    r.reserve(grow);
    for (TZaroDeclaration* d : FList->Items()) {
      if (d == nullptr) continue;
      TZaroDeclarationClass c = d->GetClass();
      if (FullClassMatch ? c != AClass : !c->InheritsFrom(AClass)) continue;
      if (r.size() == r.capacity()) r.reserve(r.size() + grow);
      r.push_back(d);
    }
  }
  if (r.empty() && Parent != nullptr) {
    if (CheckParent == bUnknown) return Parent->GetByClass(AClass, bFalse, FullClassMatch);
    if (CheckParent == bTrue) return Parent->GetByClass(AClass, bTrue, FullClassMatch);
  }
  return r;
}

// ---------------------------------------------------------------------------
// TZaroManagingDeclaration

TZaroManagingDeclaration::TZaroManagingDeclaration(std::string_view AName, const TDocPos* ADocPos,
                                                   TZaroDeclarationList* AList)
    : TZaroDeclaration(AName, ADocPos, AList) {
  FreeDecls = true;
  // The list's own FreeDecls is set as well. The flag of this declaration decides whether its
  // destructor clears the list, the flag of the list whether clearing frees the members.
  FManagedHolder = std::make_shared<TZaroDeclarationList>(nullptr, true);
  FManagedDecls = FManagedHolder.get();
}

TZaroManagingDeclaration::~TZaroManagingDeclaration() {
  // The owner frees the members now; the list object itself goes with its
  // last holder (a shallow copy may still share it).
  if (FreeDecls && FManagedDecls != nullptr) FManagedDecls->Clear();
  FManagedHolder.reset();
  FParentHolder.reset();
  FManagedDecls = nullptr;
}

void TZaroManagingDeclaration::SetManagedDecls(TZaroDeclarationList* ADecls, bool DoManage) {
  if (FManagedDecls != ADecls) {
    FManagedHolder.reset();
    FManagedDecls = ADecls;
    // Starts a new shared ownership, so ADecls must come from new and must not be held by another
    // shared pointer, or it would be freed twice.
    if (DoManage && ADecls != nullptr) FManagedHolder.reset(ADecls);
  } else if (DoManage && ADecls != nullptr && !FManagedHolder) {
    // The same list was in use without being owned; ownership begins now. If it is held already,
    // only FreeDecls changes.
    FManagedHolder.reset(ADecls);
  }
  FreeDecls = DoManage;
}

void TZaroManagingDeclaration::InheritManagedDecls(TZaroManagingDeclaration* ADecls, bool AReplace) {
  if (ADecls == nullptr) return;
  if (AReplace) {
    if (FManagedDecls != ADecls->FManagedDecls) {
      SetManagedDecls(ADecls->FManagedDecls, false);
      // Copying the holder joins the existing ownership. Passing DoManage above would have started
      // a second one for the same list.
      FManagedHolder = ADecls->FManagedHolder;
    } else {
      // Both use the same list already, so only the claim to its members is given up.
      FreeDecls = false;
    }
  } else if (FManagedDecls != nullptr && FManagedDecls != ADecls->FManagedDecls) {
    // Reached only when the two lists differ. A list that was its own parent would send a bTrue
    // search round without end.
    FManagedDecls->Parent = ADecls->FManagedDecls;
    TDeclChanges::Note();
    // Replaced after Parent points to the new list, so a former parent released here is no longer
    // referred to.
    FParentHolder = ADecls->FManagedHolder;
  }
}

int32_t TZaroManagingDeclaration::addSubDeclaration(TZaroDeclaration* ADecl) {
  // Without a list the result is -1 and the declaration stays with the caller.
  return FManagedDecls ? FManagedDecls->addDeclaration(ADecl) : -1;
}

bool TZaroManagingDeclaration::HasSubDeclaration(std::string_view AName, TInitBool CheckParent) const {
  return FManagedDecls && FManagedDecls->HasSubDeclaration(AName, CheckParent);
}

bool TZaroManagingDeclaration::HasSubDeclaration(const TZaroDeclaration* ADecl, TInitBool CheckParent) const {
  return FManagedDecls && FManagedDecls->HasSubDeclaration(ADecl, CheckParent);
}

void TZaroManagingDeclaration::ClearSubDeclarations() {
  if (FManagedDecls) FManagedDecls->Clear();
}

}  // namespace vantrel
