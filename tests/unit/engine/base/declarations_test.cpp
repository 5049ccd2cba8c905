/*
 * Checks declaration lists: who owns a member, how a search climbs from a list to its parents, and
 * in which order equal names come back. A declaration joins a list through its constructor,
 * addDeclaration or SetList, and belongs to one list at a time. Searches compare case-folded
 * names, may first ask a source to declare the name, and may use an index. The central test drives
 * index and plain walk through thousands of random changes and compares them; the last one checks
 * the change counter.
 */
#include "engine/base/declarations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vantrel {
namespace {

// Counts destroyed TCounted objects across the whole program. Tests that read it set it to 0 just
// before the step they measure.
int gDestroyed = 0;

// A declaration whose destruction can be seen, which shows whether a list freed its member or just
// let it go. The macro gives it the class type that searches by class use.
class TCounted : public TZaroDeclaration {
  VANTREL_ZARO_DECL_CLASS(TCounted, TZaroDeclaration)
 public:
  using TZaroDeclaration::TZaroDeclaration;
  ~TCounted() override { ++gDestroyed; }
};

// Gives the class searches a descendant to tell from the exact class. Destroying one also runs the
// base destructor, so it counts once.
class TCountedChild : public TCounted {
  VANTREL_ZARO_DECL_CLASS(TCountedChild, TCounted)
 public:
  using TCounted::TCounted;
};

// Sorts the names because a sorted list holds its members by address, which changes from run to
// run.
std::vector<std::string> Names(const TZaroDeclArray& a) {
  std::vector<std::string> r;
  for (TZaroDeclaration* d : a) r.push_back(d->Name());
  std::sort(r.begin(), r.end());
  return r;
}

TEST(ZaroDeclaration, NamesAndHashes) {
  TZaroDeclarationList l(nullptr, true);
  // Naming the list in the constructor makes the object a member, and the list, created with true,
  // frees it.
  auto* d = new TCounted("Foo", nullptr, &l);
  // The hash is taken from the folded name, so "Foo" and the three spellings below share one
  // value.
  EXPECT_EQ(d->NameHash(), 0xA26B02DDu);
  for (const char* n : {"foo", "FOO", "fOo"}) {
    EXPECT_EQ(ZaroHash(ZaroCase(n)), 0xA26B02DDu);
    EXPECT_EQ(l.GetByName(n, bFalse), TZaroDeclArray{d}) << n;
  }
  d->SetName("Foo");
  EXPECT_EQ(d->NameHash(), 0xA26B02DDu);
  d->SetName("Bar");
  EXPECT_EQ(d->NameHash(), ZaroHash("bar"));
  // A rename has to remove the old name from searches as well as add the new one.
  EXPECT_TRUE(l.GetByName("foo", bFalse).empty());
  auto* e = new TCounted("", nullptr, &l);
  EXPECT_EQ(e->NameHash(), 0u);
  // A member without a name exists but cannot be found by the empty name.
  EXPECT_TRUE(l.GetByName("", bFalse).empty());
  EXPECT_EQ(e->GetDocPos(), NullDocPos);
  auto* z = new TCounted("\xC3\xA9", nullptr, &l);
  // Folding covers ASCII letters only: the other case of this two-byte letter does not match.
  EXPECT_TRUE(l.GetByName("\xC3\x89", bFalse).empty());
  EXPECT_EQ(l.GetByName("\xC3\xA9", bFalse), TZaroDeclArray{z});
  TDocPos at{3, 4, "d.p"};
  // A declaration may live on the stack when no list owns it.
  TCounted free("x", &at, nullptr);
  EXPECT_EQ(free.GetDocPos(), at);
  EXPECT_EQ(free.DeclarationList(), nullptr);
  EXPECT_EQ(free.Used, duFalse);
}

// GetFirstByName answers what GetByName's array tells: its first member and
// whether it holds more than one.
void ExpectFirstAgrees(const TZaroDeclarationList& L, std::string_view N, TInitBool Check) {
  const TZaroDeclArray all = L.GetByName(N, Check);
  bool duplicate = !all.empty();  // the opposite of the answer expected when nothing is found
  EXPECT_EQ(L.GetFirstByName(N, Check, duplicate), all.empty() ? nullptr : all.front())
      << N << " " << static_cast<int>(Check);
  EXPECT_EQ(duplicate, all.size() > 1) << N << " " << static_cast<int>(Check);
}

TEST(ZaroDeclarationList, ParentRule) {
  TZaroDeclarationList a(nullptr, true), b(nullptr, true), c(nullptr, true);
  // The chain runs from c through b to a.
  b.Parent = &a;
  c.Parent = &b;
  new TCounted("inA", nullptr, &a);
  new TCounted("inB", nullptr, &b);
  new TCounted("x", nullptr, &a);
  auto* cx = new TCounted("x", nullptr, &c);
  struct Case {
    const char* name;
    TInitBool check;
    bool found;
  };
  // The search mode sets how far a search from c may climb: bFalse stays in c, bUnknown also looks
  // in the direct parent b, and bTrue goes all the way to a. So "inA", two steps up, needs bTrue.
  // With bChain not even b is searched.
  const Case cases[] = {
      {"inB", bUnknown, true}, {"inA", bUnknown, false}, {"inA", bTrue, true}, {"inB", bTrue, true},
      {"inB", bFalse, false},  {"inB", bChain, false},   {"x", bFalse, true},  {"nothing", bTrue, false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(!c.GetByName(k.name, k.check).empty(), k.found) << k.name << " " << static_cast<int>(k.check);
    ExpectFirstAgrees(c, k.name, k.check);
  }
  EXPECT_EQ(c.GetByName("x", bTrue), TZaroDeclArray{cx});  // the inner x hides the outer one
  // GetItemCount adds up the chain: two in a, one in b and one in c. GetCount is for c alone.
  EXPECT_EQ(c.GetItemCount(), 4);
  EXPECT_EQ(c.GetCount(), 1);
  EXPECT_TRUE(c.HasSubDeclaration("inB", bUnknown));
  EXPECT_FALSE(c.HasSubDeclaration("inB", bFalse));
  TZaroDeclaration* ina = a.GetByName("inA", bFalse)[0];
  // Searching for a given declaration instead of a name follows the same limits: ina is out of
  // reach from c with bUnknown but is in the direct parent of b.
  EXPECT_FALSE(c.HasSubDeclaration(ina, bUnknown));
  EXPECT_TRUE(c.HasSubDeclaration(ina, bTrue));
  EXPECT_TRUE(b.HasSubDeclaration(ina, bUnknown));
  EXPECT_FALSE(b.HasSubDeclaration(ina, bChain));
  EXPECT_TRUE(c.HasParent());
  EXPECT_FALSE(a.HasParent());
  new TCounted("x", nullptr, &a);  // a duplicate in the outer list only
  // The two members in a count as a duplicate when seen from a or through b. From c they do not,
  // because its own x ends the search first.
  for (TInitBool check : {bTrue, bUnknown, bFalse}) {
    ExpectFirstAgrees(a, "x", check);
    ExpectFirstAgrees(b, "x", check);
    ExpectFirstAgrees(c, "x", check);
  }
}

// Declares "Late" into its list on the first search for that name.
class TLateSource : public TDeclarationSource {
 public:
  TLateSource(TZaroDeclarationList* AList, std::vector<std::string>* AAsked, bool* AFreed)
      : List(AList), Asked(AAsked), Freed(AFreed) {}
  // The list owns the source, so the flag is the test's way to learn that the source was freed.
  ~TLateSource() override { *Freed = true; }
  // The name arrives already folded, so it is compared with a lower-case literal.
  void Provide(std::string_view Folded, uint32_t Hash) override {
    EXPECT_EQ(Hash, ZaroHash(Folded));
    Asked->emplace_back(Folded);
    if (Folded == "late" && !Made) {
      // Set before the declaration is made, so a repeated request for the name cannot add a second
      // one.
      Made = true;
      new TCounted("Late", nullptr, List);
    }
  }

 private:
  TZaroDeclarationList* List;
  std::vector<std::string>* Asked;
  bool* Freed;
  bool Made = false;
};

TEST(ZaroDeclarationList, SourceIsAskedBeforeEverySearchByName) {
  TZaroDeclarationList global(nullptr, true);
  // With the index on, the late declaration also has to enter the index in time for the search
  // that caused it.
  global.Collection()->EnableNameIndex();
  TZaroDeclarationList local(nullptr, true);
  local.Parent = &global;
  new TCounted("Early", nullptr, &global);
  std::vector<std::string> asked;
  bool freed = false;
  global.SetSource(std::make_unique<TLateSource>(&global, &asked, &freed));
  // Found through the parent chain, in the same search that made it.
  EXPECT_EQ(Names(local.GetByName("LATE", bTrue)), (std::vector<std::string>{"Late"}));
  EXPECT_EQ(Names(global.GetByName("late", bFalse)), (std::vector<std::string>{"Late"}));
  EXPECT_TRUE(global.HasSubDeclaration("Early", bFalse));
  EXPECT_TRUE(global.GetByClassAndName("Other", TCounted::ClassType(), bFalse, false).empty());
  // A search that stops below the list, or one not by name, never asks.
  EXPECT_TRUE(local.GetByName("Late", bFalse).empty());
  EXPECT_EQ(global.GetByClass(TCounted::ClassType(), bFalse, false).size(), 2u);
  // Four entries for four searches by name that reached global. The first came from local through
  // its parent; the second asked again although "Late" was already there.
  EXPECT_EQ(asked, (std::vector<std::string>{"late", "late", "early", "other"}));
  // Clear frees the source first: nothing is made while the members go.
  gDestroyed = 0;
  global.Clear();
  EXPECT_TRUE(freed);
  EXPECT_EQ(global.Source(), nullptr);
  // Early and Late, both owned by global.
  EXPECT_EQ(gDestroyed, 2);
  EXPECT_TRUE(global.GetByName("Late", bFalse).empty());
}

// The last argument of the class searches asks for the exact class when true and lets descendants
// in when false, which is why "q" appears only in the second result.
TEST(ZaroDeclarationList, ByClass) {
  TZaroDeclarationList l(nullptr, true);
  new TCounted("p", nullptr, &l);
  new TCountedChild("q", nullptr, &l);
  new TZaroDeclaration("r", nullptr, &l);
  EXPECT_EQ(Names(l.GetByClass(TCounted::ClassType(), bFalse, true)), (std::vector<std::string>{"p"}));
  EXPECT_EQ(Names(l.GetByClass(TCounted::ClassType(), bFalse, false)), (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(Names(l.GetByClass(TZaroDeclaration::ClassType(), bFalse, false)),
            (std::vector<std::string>{"p", "q", "r"}));
  EXPECT_EQ(Names(l.GetByClassAndName("Q", TCounted::ClassType(), bFalse, false)), (std::vector<std::string>{"q"}));
  EXPECT_TRUE(l.GetByClassAndName("Q", TCounted::ClassType(), bFalse, true).empty());
  EXPECT_TRUE(TCountedChild::ClassType()->InheritsFrom(TZaroDeclaration::ClassType()));
  EXPECT_FALSE(TCounted::ClassType()->InheritsFrom(TCountedChild::ClassType()));
  TZaroDeclarationList outer(nullptr, true);
  new TCountedChild("o", nullptr, &outer);
  l.Parent = &outer;
  // The search ends at the first list with a match: q in l hides o in outer, so one member is
  // returned and not two.
  EXPECT_TRUE(l.GetByClass(TCountedChild::ClassType(), bTrue, true).size() == 1);
  EXPECT_EQ(Names(l.GetByClass(TZaroManagingDeclaration::ClassType(), bUnknown, false)), std::vector<std::string>{});
  gDestroyed = 0;
  // Deleting by class takes descendants too: p and q go, while r, of the base class, stays. The
  // parent list is not touched.
  l.Delete(TCounted::ClassType(), true);
  EXPECT_EQ(gDestroyed, 2);
  EXPECT_EQ(l.GetCount(), 1);
  // The list outer was declared later and is destroyed first, so l must not keep pointing at it.
  l.Parent = nullptr;
}

TEST(ZaroDeclarationList, MembershipAndOwnership) {
  gDestroyed = 0;
  {
    // Created with false, these lists do not free their members, which is what allows members on
    // the stack.
    TZaroDeclarationList one(nullptr, false), two(nullptr, false);
    TCounted d("d", nullptr, &one);
    EXPECT_EQ(d.DeclarationList(), &one);
    EXPECT_EQ(one.addDeclaration(nullptr), -1);
    // Adding a member to the list it is already in is refused with -1, just like a null pointer.
    EXPECT_EQ(one.addDeclaration(&d), -1);
    // Joining another list moves the declaration: it leaves the first list, and its own list
    // pointer follows.
    EXPECT_GE(two.addDeclaration(&d), 0);
    EXPECT_EQ(d.DeclarationList(), &two);
    EXPECT_EQ(one.GetCount(), 0);
    EXPECT_EQ(two.GetCount(), 1);
    d.SetList(&one);
    EXPECT_EQ(one.IndexOf(&d), 0);
    EXPECT_LT(two.IndexOf(&d), 0);
    TCounted outsider("o", nullptr, nullptr);
    one.Delete(&outsider, true);  // not in the list: neither removed nor freed
    EXPECT_EQ(gDestroyed, 0);
    // Removing by index with false detaches the member without freeing it.
    one.Delete(0, false);
    EXPECT_EQ(d.DeclarationList(), nullptr);
    EXPECT_EQ(gDestroyed, 0);
    // An index past the end is ignored, and GetItem answers null for it.
    one.Delete(5, true);
    EXPECT_EQ(one.GetItem(5), nullptr);
  }
  // The two are the stack objects d and outsider, each destroyed once at the end of the block.
  EXPECT_EQ(gDestroyed, 2);
  gDestroyed = 0;
  {
    TZaroDeclarationList owner(nullptr, true);
    for (int i = 0; i < 5; ++i) new TCounted("n" + std::to_string(i), nullptr, &owner);
    owner.Clear();
    EXPECT_EQ(gDestroyed, 5);
    EXPECT_EQ(owner.GetCount(), 0);
  }
  gDestroyed = 0;
  auto kept = std::make_unique<TCounted>("k", nullptr, nullptr);
  {
    TZaroDeclarationList borrower(nullptr, false);
    borrower.addDeclaration(kept.get());
    // Clearing a list that does not own its members unlinks them and frees nothing.
    borrower.Clear();
    EXPECT_EQ(gDestroyed, 0);
    EXPECT_EQ(kept->DeclarationList(), nullptr);
    // Joined again so that the destructor of the list, and not Clear, has a member to unlink.
    borrower.addDeclaration(kept.get());
  }
  // The list is gone; the member was unlinked and can be freed safely.
  EXPECT_EQ(kept->DeclarationList(), nullptr);
  kept.reset();
  EXPECT_EQ(gDestroyed, 1);
}

TEST(ManagingDeclaration, SubDeclarations) {
  TZaroDeclarationList scope(nullptr, true);
  auto* base = new TZaroManagingDeclaration("Base", nullptr, &scope);
  auto* derived = new TZaroManagingDeclaration("Derived", nullptr, &scope);
  EXPECT_TRUE(base->FreeDecls);
  // The member is created without a list, and addSubDeclaration puts it into the list that base
  // manages.
  base->addSubDeclaration(new TCounted("field", nullptr, nullptr));
  EXPECT_TRUE(base->HasSubDeclaration("FIELD", bFalse));
  EXPECT_FALSE(derived->HasSubDeclaration("field", bUnknown));
  // With false, the members of base are reached as a parent list, so bFalse does not find them
  // from derived.
  derived->InheritManagedDecls(base, false);
  EXPECT_TRUE(derived->HasSubDeclaration("field", bUnknown));
  EXPECT_FALSE(derived->HasSubDeclaration("field", bFalse));
  auto* shared = new TZaroManagingDeclaration("Shared", nullptr, &scope);
  // With true, both declarations use the very same list. FreeDecls is then false for shared, so
  // that only base frees it.
  shared->InheritManagedDecls(base, true);
  EXPECT_FALSE(shared->FreeDecls);
  EXPECT_EQ(shared->ManagedDeclarations(), base->ManagedDeclarations());
  // Handing over the list already in use must not free it first, or the next search would read
  // freed memory.
  shared->SetManagedDecls(shared->ManagedDeclarations(), false);  // the same list: nothing freed
  EXPECT_TRUE(shared->HasSubDeclaration("field", bFalse));
  gDestroyed = 0;
  scope.ClearSubDeclarations();
  // The field is destroyed once although three declarations can see it. The managing declarations
  // themselves stay in scope, so base can be used again.
  EXPECT_EQ(gDestroyed, 1);
  EXPECT_FALSE(base->HasSubDeclaration("field", bFalse));
  base->addSubDeclaration(new TCounted("again", nullptr, nullptr));
  gDestroyed = 0;
  scope.Clear();
  // Clearing scope also frees the managed list of base with its one new member. The managing
  // declarations are not TCounted and do not count.
  EXPECT_EQ(gDestroyed, 1);
}

// The name index must answer every look-up exactly as a walk of the
// collection does: the matching members in collection order, through
// additions, deletions, renames of members, moves between lists, class
// deletes, clears and unsorted spells (where the walk takes over).
TEST(ZaroDeclarationList, NameIndexAgreesWithAWalkThroughEveryChange) {
  // Several names differ only in case, so they share one index entry, and the empty name is
  // searched as well.
  const char* const names[] = {"a", "B", "b", "cc", "Cc", "dd", ""};
  // The reference answer: it reads the collection from start to end without the index, with the
  // same name and class conditions. A null cls means any class.
  auto walk = [](const TZaroDeclarationList& l, std::string_view n, TZaroDeclarationClass cls, bool full) {
    TZaroDeclArray r;
    const std::string f = ZaroCase(n);
    for (TZaroDeclaration* d : l.Collection()->Items()) {
      if (d == nullptr || d->NameHash() != ZaroHash(f) || ZaroCase(d->Name()) != f) continue;
      if (cls != nullptr && (full ? d->GetClass() != cls : !d->GetClass()->InheritsFrom(cls))) continue;
      r.push_back(d);
    }
    // A sorted list puts the latest declared first among equal names; an unsorted one answers in
    // collection order, so the result stays as collected.
    if (l.GetSorted())
      std::stable_sort(r.begin(), r.end(), [](auto* A, auto* B) { return A->DeclaredAfter(B); });
    return r;
  };
  TZaroDeclarationList indexed(nullptr, true), other(nullptr, true);
  indexed.Collection()->EnableNameIndex();
  // A fixed seed repeats the same operations on each run, so a reported step can be reproduced.
  // The unsigned product simply wraps at 32 bits.
  uint32_t seed = 12345;
  auto next = [&](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat quickly, so they are dropped before the remainder is
    // taken.
    return (seed >> 8) % n;
  };
  // Returns null for an empty list, which each caller tests before acting.
  auto pick = [&]() -> TZaroDeclaration* {
    int32_t n = indexed.GetCount();
    return n == 0 ? nullptr : indexed.GetItem(static_cast<int32_t>(next(static_cast<uint32_t>(n))));
  };
  for (int step = 0; step < 3000; ++step) {
    // Drawn on every step, even when the chosen operation does not use it.
    const char* name = names[next(std::size(names))];
    switch (next(10)) {
      case 0: case 1: case 2:
        if (next(2) == 0)
          new TCounted(name, nullptr, &indexed);
        else
          new TCountedChild(name, nullptr, &indexed);
        break;
      case 3:
        if (TZaroDeclaration* d = pick()) indexed.Delete(d, true);
        break;
      case 4:
        if (TZaroDeclaration* d = pick()) d->SetName(name);
        break;
      case 5:  // out to the other list and back
        if (TZaroDeclaration* d = pick()) {
          d->SetList(&other);
          // Half of the time the member stays in the other list, which owns it from then on and
          // frees it at the end.
          if (next(2) == 0) d->SetList(&indexed);
        }
        break;
      case 6:
        // Class deletes and clears are kept rare, about one step in 200 and one in 500, so that
        // the list has time to grow in between.
        if (next(20) == 0) indexed.Delete(TCountedChild::ClassType(), true);
        if (next(50) == 0) indexed.Clear();
        break;
      case 7:  // by index, freed or detached (then kept by the other list)
        if (indexed.GetCount() > 0) {
          const int32_t i = static_cast<int32_t>(next(static_cast<uint32_t>(indexed.GetCount())));
          TZaroDeclaration* d = indexed.GetItem(i);
          const bool free = next(2) == 0;
          indexed.Delete(i, free);
          // A detached member has no owner, so the other list takes it over; otherwise it would
          // leak.
          if (!free) d->SetList(&other);
        }
        break;
      case 8:
        // Leaves the list unsorted about one time in four, so both ways of answering get used.
        indexed.SetSorted(next(4) != 0);
        break;
      default:
        // Names such as "ax" are not among those searched, so this takes a member out of the
        // results. Case 4 can bring it back.
        if (TZaroDeclaration* d = pick()) d->SetName(std::string(name) + "x");
        break;
    }
    for (const char* n : names) {
      // ASSERT stops at the first difference, because later steps build on the same list and would
      // only repeat it.
      ASSERT_EQ(indexed.GetByName(n, bFalse), walk(indexed, n, nullptr, false)) << "step " << step << " " << n;
      ExpectFirstAgrees(indexed, n, bFalse);
      ASSERT_EQ(indexed.GetByClassAndName(n, TCounted::ClassType(), bFalse, true),
                walk(indexed, n, TCounted::ClassType(), true)) << "step " << step << " " << n;
      ASSERT_EQ(indexed.GetByClassAndName(n, TCounted::ClassType(), bFalse, false),
                walk(indexed, n, TCounted::ClassType(), false)) << "step " << step << " " << n;
    }
  }
  indexed.SetSorted(true);
  // A parent that finds nothing hands the search on, with or without index.
  TZaroDeclarationList child(nullptr, true);
  child.Parent = &indexed;
  new TCounted("zz", nullptr, &indexed);
  EXPECT_EQ(Names(child.GetByName("ZZ", bTrue)), std::vector<std::string>{"zz"});
  child.Collection()->EnableNameIndex();
  new TCounted("zz", nullptr, &child);
  // The child now has its own "zz", which ends the search before the parent is asked, so one
  // member comes back.
  EXPECT_EQ(child.GetByName("zz", bTrue).size(), 1u);
  // The parent now holds two of the name. The child must still report no duplicate, since it
  // answers from its own list.
  new TCounted("zz", nullptr, &indexed);
  ExpectFirstAgrees(child, "zz", bTrue);
  ExpectFirstAgrees(child, "zz", bUnknown);
  EXPECT_EQ(child.GetByName("zz", bTrue).front()->DeclarationList(), &child);
}

// A sorted list keeps its members by address; of several members with one
// name the one declared (joined or named) last comes first, wherever the heap
// put the two.  An unsorted list answers in its own order.
TEST(ZaroDeclarationList, SameNameMembersComeLatestDeclaredFirst) {
  for (bool lowFirst : {true, false}) {
    SCOPED_TRACE(lowFirst ? "lower address declared first" : "higher address declared first");
    TZaroDeclarationList l(nullptr, true);
    // Both objects are made without a list, so their addresses can be compared before either one
    // joins.
    auto* a = new TCounted("m", nullptr, nullptr);
    auto* b = new TCounted("m", nullptr, nullptr);
    // Swaps the pointers where needed so that a has the lower address in one round and the higher
    // in the other. In both rounds a joins first.
    if ((a < b) != lowFirst) std::swap(a, b);
    a->SetList(&l);
    b->SetList(&l);
    for (bool indexed : {false, true}) {
      if (indexed) l.Collection()->EnableNameIndex();
      // The latest to join comes first, whatever the addresses are, and the index must not change
      // that.
      EXPECT_EQ(l.GetByName("M", bFalse), (TZaroDeclArray{b, a}));
      EXPECT_EQ(l.GetByClassAndName("m", TCounted::ClassType(), bFalse, true), (TZaroDeclArray{b, a}));
      ExpectFirstAgrees(l, "m", bFalse);
    }
    // Taking the name later counts as declaring it later.
    a->SetName("n");
    // The name is given up and taken again, which makes a the latest; the capital M folds to the
    // same name.
    a->SetName("M");
    EXPECT_EQ(l.GetByName("m", bFalse), (TZaroDeclArray{a, b}));
    ExpectFirstAgrees(l, "m", bFalse);
    // So does leaving the list and joining it again.
    TZaroDeclarationList other(nullptr, false);
    b->SetList(&other);
    b->SetList(&l);
    EXPECT_EQ(l.GetByName("m", bFalse), (TZaroDeclArray{b, a}));
    // Without sorting, the latest-first rule no longer applies, and the answer has to follow the
    // positions in the list.
    l.SetSorted(false);
    TZaroDeclArray inOrder;
    for (int32_t i = 0; i < l.GetCount(); ++i) inOrder.push_back(l.GetItem(i));
    EXPECT_EQ(l.GetByName("m", bFalse), inOrder);
    ExpectFirstAgrees(l, "m", bFalse);
  }
}

// Every change that can alter a search by name moves the change count (the
// compiler keeps look-up answers while it stands); searches and changes
// that change nothing leave it.
TEST(DeclChanges, CountMovesWithEveryChangeASearchCanSee) {
  TZaroDeclarationList parent(nullptr, true);
  TZaroDeclarationList list(nullptr, true);
  list.Collection()->EnableNameIndex();
  auto* a = new TCounted("a", nullptr, &list);
  new TCounted("b", nullptr, &list);
  TZaroManagingDeclaration owner("owner", nullptr, nullptr);
  TZaroManagingDeclaration base("base", nullptr, nullptr);
  struct TCase {
    const char* What;
    std::function<void()> Change;
    bool Moves;
  };
  // The cases run in this order on the same objects and depend on it. The unchanged name has to be
  // tried while a is still called "a", and the final clear frees a, which has moved to parent by
  // then.
  const TCase cases[] = {
      {"search", [&] { (void)list.GetByName("a", bTrue); }, false},
      {"first by name", [&] { bool dup = false; (void)list.GetFirstByName("A", bTrue, dup); }, false},
      {"same name again", [&] { a->SetName("a"); }, false},
      {"rename", [&] { a->SetName("c"); }, true},
      {"rename in case only", [&] { a->SetName("C"); }, true},
      {"add", [&] { new TCounted("d", nullptr, &list); }, true},
      {"move to another list", [&] { a->SetList(&parent); }, true},
      {"delete", [&] { list.Delete(0, true); }, true},
      {"new list", [&] { TZaroDeclarationList l; }, true},
      {"source", [&] { list.SetSource(nullptr); }, true},
      {"sorting", [&] { list.SetSorted(false); }, true},
      {"inherited members", [&] { owner.InheritManagedDecls(&base, false); }, true},
      {"clear", [&] { parent.Clear(); }, true},
  };
  for (const TCase& c : cases) {
    const uint64_t before = TDeclChanges::Count();
    c.Change();
    // Only a difference is tested, so one operation may move the count by more than one.
    EXPECT_EQ(TDeclChanges::Count() != before, c.Moves) << c.What;
  }
  // Each thread counts its own changes.
  const uint64_t* here = TDeclChanges::Counter();
  const uint64_t* there = nullptr;
  // join makes the new thread's write to there visible before the comparison. The pointer is
  // compared but not read through, as that thread has ended.
  std::thread([&] { there = TDeclChanges::Counter(); }).join();
  EXPECT_NE(here, there);
}

}  // namespace
}  // namespace vantrel
