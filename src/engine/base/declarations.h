// Declarations (named objects with a source position that sit in at most one
// declaration list) and declaration lists (scopes with an optional parent).
//
// Class references: every declaration class carries a small descriptor
// (name and parent descriptor); an exact class match compares descriptors,
// an inherits-from test walks the parent chain.  A class derived from
// TZaroDeclaration declares its own with VANTREL_ZARO_DECL_CLASS(Name, Parent).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/base/list.h"

namespace vantrel {

struct TDeclClassInfo {
  const char* Name;
  const TDeclClassInfo* Parent;

  bool InheritsFrom(const TDeclClassInfo* C) const {
    for (const TDeclClassInfo* p = this; p != nullptr; p = p->Parent)
      if (p == C) return true;
    return false;
  }
};
using TZaroDeclarationClass = const TDeclClassInfo*;

#define VANTREL_ZARO_DECL_CLASS(Name, ParentClass)                                       \
 public:                                                                                 \
  using DeclSelf = Name;                                                             \
  static inline const ::vantrel::TDeclClassInfo kClassInfo{#Name, &ParentClass::kClassInfo}; \
  static ::vantrel::TZaroDeclarationClass ClassType() { return &kClassInfo; }           \
  ::vantrel::TZaroDeclarationClass GetClass() const override { return &kClassInfo; }

enum class EDeclarationUsed : uint32_t { duFalse, duTrue, duIgnore };
using enum EDeclarationUsed;

class TZaroDeclaration;
class TZaroDeclarationList;
using TZaroDeclArray = std::vector<TZaroDeclaration*>;

// A name folded to lower case (ZaroCase) and its ZaroHash, made once for
// a search through several lists; short names need no allocation.
class TFoldedName {
 public:
  explicit TFoldedName(std::string_view AName);
  TFoldedName(const TFoldedName&) = delete;
  TFoldedName& operator=(const TFoldedName&) = delete;
  std::string_view Text() const { return FText; }
  uint32_t Hash() const { return FHash; }

 private:
  char FBuf[64];
  std::string FBig;
  std::string_view FText;
  uint32_t FHash;
};

// Counts, per thread, every change that can alter what a search by name
// answers: a list made or cleared, a member added, removed, renamed or
// moved, a list's parent or source set, a frame's enclosing frame or open
// `with` entries changed.  An answer remembered together with the count is
// still the answer while the count stands.  The lists a compile searches
// are its own and change on its thread only; a remembered count is only
// compared on the thread whose counter it came from (Counter identifies
// it).
class TDeclChanges {
 public:
  static uint64_t Count() { return tCount; }
  static const uint64_t* Counter() { return &tCount; }
  static void Note() { ++tCount; }

 private:
  static inline thread_local uint64_t tCount = 0;
};

// The members of a declaration list: a list of references (sorted by
// address in every list the engine makes but the compile's own list of the
// declarations it frees at its end, kept in the order they come) that can
// keep an index of its members by name hash beside it.  With the index on, a name search looks
// only at the members whose hash agrees; every change of membership, and a
// member's rename (through its list link), keeps the index up to date.
class TZaroDeclCollection : public TZaroList<TZaroDeclaration*> {
 public:
  using Base = TZaroList<TZaroDeclaration*>;
  using Base::Base;

  // Builds the index over the present members; it is kept from then on.
  void EnableNameIndex();
  bool HasNameIndex() const { return FIndex != nullptr; }
  // Appends the members whose name hash is Hash (as indexed) to Out.
  void MembersWithHash(uint32_t Hash, TZaroDeclArray& Out) const;
  // Calls F with each member whose name hash is Hash (as indexed).
  template <typename F>
  void ForEachWithHash(uint32_t Hash, F&& Fn) const {
    FIndex->ForEach(Hash, Fn);
  }
  // A member's name hash changed from OldHash.
  void NameChanged(TZaroDeclaration* D, uint32_t OldHash);

  // Every change of membership or order is noted in TDeclChanges.
  void Clear() override;
  int32_t Add(TZaroDeclaration* const& Item) override;
  TZaroDeclaration* Delete(int32_t Index) override;
  void SetItem(int32_t Index, TZaroDeclaration* const& Item) override;
  void ImportFromArray(TTArray Arr) override;
  void MoveItem(int32_t AFrom, int32_t ATo) override;
  void SwapItem(int32_t AFrom, int32_t ATo) override;
  void SetSorted(bool Sort, bool DoUpdate) override;
  using Base::SetSorted;

  // For taking many members out: moves the members Pick chooses behind the
  // others, each group in its order, and leaves the collection unsorted
  // (searches read every member) until Resort.  The picked members then go
  // one by one from the end, each without moving the others.
  template <typename F>
  void GatherAtEnd(F&& Pick) {
    TDeclChanges::Note();
    Base::SetSorted(false, false);
    std::stable_partition(FItems.begin(), FItems.end(), [&](TZaroDeclaration* D) { return !Pick(D); });
  }
  // Sorted again (what was added meanwhile goes to its place).
  void Resort();

 private:
  static bool ByAddress(const TZaroDeclaration* A, const TZaroDeclaration* B) {
    return reinterpret_cast<uintptr_t>(A) < reinterpret_cast<uintptr_t>(B);
  }
  // Members by name hash: open addressing with linear probing over a
  // power-of-two table of (hash, member) slots, one block for the whole
  // index.  A removed member leaves a tombstone that searches step over;
  // growing rehashes the live members only.
  class TIndex {
   public:
    void Clear();
    void Reserve(std::size_t N);
    void Add(uint32_t Hash, TZaroDeclaration* D);
    // False when D is not there under Hash.
    bool Remove(uint32_t Hash, TZaroDeclaration* D);
    // Removes D under whatever hash it stands.
    void RemoveAnywhere(TZaroDeclaration* D);
    template <typename F>
    void ForEach(uint32_t Hash, F& Fn) const {
      if (FSlots.empty()) return;
      const std::size_t mask = FSlots.size() - 1;
      for (std::size_t i = Hash & mask;; i = (i + 1) & mask) {
        const TSlot& s = FSlots[i];
        if (s.Decl == nullptr) return;
        if (s.Hash == Hash && s.Decl != Tomb()) Fn(s.Decl);
      }
    }

   private:
    struct TSlot {
      uint32_t Hash = 0;
      TZaroDeclaration* Decl = nullptr;  // nil: never used
    };
    static TZaroDeclaration* Tomb() { return reinterpret_cast<TZaroDeclaration*>(uintptr_t{1}); }
    void Grow(std::size_t N);
    std::vector<TSlot> FSlots;
    std::size_t FUsed = 0;  // live members and tombstones
    std::size_t FLive = 0;
  };
  void IndexAdd(TZaroDeclaration* D);
  void IndexRemove(TZaroDeclaration* D, uint32_t Hash);
  void RebuildIndex();
  std::unique_ptr<TIndex> FIndex;
};

class TZaroDeclaration : public TZaroBaseDeclClass {
 public:
  using DeclSelf = TZaroDeclaration;
  static inline const TDeclClassInfo kClassInfo{"TZaroDeclaration", nullptr};
  static TZaroDeclarationClass ClassType() { return &kClassInfo; }
  virtual TZaroDeclarationClass GetClass() const { return &kClassInfo; }

  // Name (through SetName), the position ADocPos points to (NullDocPos for
  // null), then the list (through SetList, which adds it there).
  TZaroDeclaration(std::string_view AName, const TDocPos* ADocPos, TZaroDeclarationList* AList);
  // Leaves its list (SetList(nullptr)).
  ~TZaroDeclaration() override;

  TDocPos GetDocPos() const override { return _DocPos; }
  // Moves the declaration out of its current list and into AList.
  virtual void SetList(TZaroDeclarationList* AList);
  // A different name (byte comparison) also recomputes NameHash.
  virtual void SetName(std::string_view AName);

  TZaroDeclarationList* DeclarationList() const { return FList; }
  const std::string& Name() const { return FName; }
  // ZaroHash(ZaroCase(Name)); 0 until a name is set.
  uint32_t NameHash() const { return FNameHash; }
  // True when the name equals the folded text Folded whose hash is Hash.
  bool MatchesFolded(std::string_view Folded, uint32_t Hash) const;
  // True when this declaration took its list or its name after B did: of
  // two members of one list with one name, the later one is found first.
  bool DeclaredAfter(const TZaroDeclaration* B) const {
    return static_cast<int32_t>(FOrder - B->FOrder) > 0;
  }

  TDocPos _DocPos;
  EDeclarationUsed Used = duFalse;

 private:
  friend class TZaroDeclarationList;
  friend class TZaroDeclCollection;
  TZaroDeclarationList* FList = nullptr;
  std::string FName;
  uint32_t FNameHash = 0;
  // When the declaration joined its list or took its name, from a per-thread
  // count (compared as serial numbers, so wrapping does not matter).
  uint32_t FOrder = 0;
  void Stamp() { FOrder = ++tOrder; }
  static inline thread_local uint32_t tOrder = 0;
};

// Declarations a list makes on the first search for their name: a list
// with a source asks it before every search by name at its level (also when
// the search comes up from a list below).  The source declares into the
// list whatever it holds under that name; it must do so at most once per
// name, so that the declarations stand as if they had been there all along.
class TDeclarationSource {
 public:
  virtual ~TDeclarationSource() = default;
  // Folded is the name folded to lower case, Hash its ZaroHash.
  virtual void Provide(std::string_view Folded, uint32_t Hash) = 0;
};

class TZaroDeclarationList : public TZaroBaseClass {
 public:
  // Uses AList, or a new collection (invalid nil, dupAccept, sorted); the
  // list owns the collection in either case.
  explicit TZaroDeclarationList(TZaroDeclCollection* AList = nullptr, bool ManageDeclarations = false);
  // Clear, then frees the collection.  A descendant that overrides Clear
  // calls its own Clear in its destructor.
  ~TZaroDeclarationList() override;

  // Searches go on here; whoever sets it notes the change
  // (TDeclChanges::Note).
  TZaroDeclarationList* Parent = nullptr;
  // The list owns its declarations: Clear and the destructor free them.
  bool FreeDecls = false;

  bool HasParent() const { return Parent != nullptr; }
  // The source asked before searches by name (owned; nil for none).  Clear
  // frees it first: what it still holds goes with the list's members.
  void SetSource(std::unique_ptr<TDeclarationSource> ASource) {
    FSource = std::move(ASource);
    TDeclChanges::Note();
  }
  TDeclarationSource* Source() const { return FSource.get(); }
  std::unique_ptr<TDeclarationSource> TakeSource() { return std::move(FSource); }
  TZaroDeclCollection* Collection() const { return FList; }

  virtual TZaroDeclaration* GetItem(int32_t Index) const;
  // The declarations of the whole parent chain.
  virtual int32_t GetItemCount() const;
  virtual int32_t GetCount() const;
  virtual bool GetSorted() const;
  virtual void SetSorted(bool ASorted);
  // With FreeDecls: clears the sub-declarations, then frees every member.
  // Without: unlinks every member still linked here (DeclarationList nil).
  // Then empties the collection.
  virtual void Clear();
  virtual void ClearSubDeclarations();
  // -1 for nil, a member, or without a collection; else the index, and the
  // declaration is moved out of any other list.
  virtual int32_t addDeclaration(TZaroDeclaration* D);
  virtual bool HasSubDeclaration(std::string_view AName, TInitBool CheckParent) const;
  virtual bool HasSubDeclaration(const TZaroDeclaration* ADecl, TInitBool CheckParent) const;
  virtual int32_t IndexOf(const TZaroDeclaration* ADecl) const;
  virtual void Delete(int32_t I, bool DoFree);
  virtual void Delete(TZaroDeclaration* D, bool DoFree);
  virtual void Delete(TZaroDeclarationClass AClass, bool DoFree);

  // Look-ups.  CheckParent: bFalse / bChain this list only; bUnknown this
  // list, else the parent alone; bTrue this list, else up the chain until a
  // level finds something.  Results come in collection order, except that
  // a sorted list (ordered by address) gives one level's members of a name
  // latest declared first (DeclaredAfter): which of them a name finds never
  // depends on where the heap put them.
  virtual TZaroDeclArray GetByName(std::string_view AName, TInitBool CheckParent) const;
  virtual TZaroDeclArray GetByClass(TZaroDeclarationClass AClass, TInitBool CheckParent,
                                    bool FullClassMatch) const;
  virtual TZaroDeclArray GetByClassAndName(std::string_view AName, TZaroDeclarationClass AClass,
                                           TInitBool CheckParent, bool FullClassMatch) const;
  // The members of this level alone under AName as they stand now, without
  // asking the list's source for more: what the script and the compile have
  // declared so far, no library row registered by the search.
  TZaroDeclArray GetPresentByClassAndName(std::string_view AName, TZaroDeclarationClass AClass) const;
  // What GetByName would return first, without building the array: nil
  // when no level has the name; Duplicate tells whether the level that has
  // it has more than one.  For the parser's name look-ups.
  TZaroDeclaration* GetFirstByName(std::string_view AName, TInitBool CheckParent, bool& Duplicate) const;
  // The same with the name folded and hashed once by the caller
  // (TFoldedName), for searches that go through several lists.
  TZaroDeclaration* GetFirstByFoldedName(std::string_view Folded, uint32_t Hash, TInitBool CheckParent,
                                         bool& Duplicate) const;

 protected:
  TZaroDeclArray GetByFoldedName(std::string_view Folded, uint32_t Hash, TZaroDeclarationClass AClass,
                                 TInitBool CheckParent, bool FullClassMatch) const;
  // GetByFoldedName once the source has been asked.
  TZaroDeclArray GetMembersByFoldedName(std::string_view Folded, uint32_t Hash, TZaroDeclarationClass AClass,
                                        TInitBool CheckParent, bool FullClassMatch) const;
  // Sets D's list link without the moving logic (for descendants that keep
  // their members unlinked or link them themselves).
  static void LinkDirect(TZaroDeclaration* D, TZaroDeclarationList* L) { D->FList = L; }
  // Fn(index, declaration) for each member, from the last down, in place:
  // the clean-up calls it, also while an allocation failure unwinds, so it
  // makes no list.  Fn may take members out (a member's destructor others
  // too); the index follows the count.
  template <typename F>
  void EachFromLast(F Fn) {
    for (int32_t i = FList != nullptr ? FList->Count() : 0; i-- > 0;) {
      if (i >= FList->Count()) i = FList->Count() - 1;
      if (i < 0) break;
      if (TZaroDeclaration* d = (*FList)[i]) Fn(i, d);
    }
  }

  TZaroDeclCollection* FList;
  std::unique_ptr<TDeclarationSource> FSource;

 private:
  // The collection a list makes for itself lives inside it (one allocation
  // fewer per list); FList points here then.
  TZaroDeclCollection FOwnCollection{nullptr, dupAccept, true};
};

// D as a T (T or a descendant), or null: the class descriptor's parent walk
// instead of dynamic_cast, for the compiler's hot look-ups.  T must declare
// its own descriptor, or every object of its parent would pass as a T.
template <typename T, typename D>
T* DeclAs(D* Decl) {
  static_assert(std::is_same_v<typename T::DeclSelf, T>, "T declares no class descriptor of its own");
  if (Decl == nullptr || !Decl->GetClass()->InheritsFrom(T::ClassType())) return nullptr;
  return static_cast<T*>(Decl);
}
template <typename T, typename D>
const T* DeclAs(const D* Decl) {
  return DeclAs<T>(const_cast<D*>(Decl));
}

class TZaroManagingDeclaration : public TZaroDeclaration {
  VANTREL_ZARO_DECL_CLASS(TZaroManagingDeclaration, TZaroDeclaration)

 public:
  // Creates its own sub-declaration list (owning its declarations).
  TZaroManagingDeclaration(std::string_view AName, const TDocPos* ADocPos, TZaroDeclarationList* AList);
  ~TZaroManagingDeclaration() override;

  TZaroDeclarationList* ManagedDeclarations() const { return FManagedDecls; }
  // True when this declaration owns its sub-declaration list.
  bool FreeDecls = true;

  // Lets go of the current list (freed when nothing else shares it; unless
  // it is ADecls itself), then uses ADecls, owning it when DoManage.
  virtual void SetManagedDecls(TZaroDeclarationList* ADecls, bool DoManage);
  void SetManagedDecls(TZaroDeclarationList* ADecls) { SetManagedDecls(ADecls, false); }
  // AReplace: share ADecls's list (FreeDecls false: its members stay
  // ADecls's); else make it the parent of the own list, so searches
  // continue into it.  Either way the shared list lives as long as this
  // declaration does, whatever the order in which the two are freed.
  virtual void InheritManagedDecls(TZaroManagingDeclaration* ADecls, bool AReplace);
  virtual int32_t addSubDeclaration(TZaroDeclaration* ADecl);
  virtual bool HasSubDeclaration(std::string_view AName, TInitBool CheckParent) const;
  virtual bool HasSubDeclaration(const TZaroDeclaration* ADecl, TInitBool CheckParent) const;
  virtual void ClearSubDeclarations();

 private:
  TZaroDeclarationList* FManagedDecls = nullptr;
  // Shared ownership of the list object (not of its members): a list made
  // here or inherited from another declaration; empty for a list that
  // belongs to someone else (SetManagedDecls without DoManage).
  std::shared_ptr<TZaroDeclarationList> FManagedHolder;
  // Keeps the parent list given to the own list by InheritManagedDecls.
  std::shared_ptr<TZaroDeclarationList> FParentHolder;
};

}  // namespace vantrel
