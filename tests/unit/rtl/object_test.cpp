// The base object, components and collections without a script: the live
// registry, class names, owners freeing what they own, collection IDs.
#include "rtl/object.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "rtl/collection.h"
#include "rtl/component.h"
#include "rtl/exceptions.h"
#include "rtl/streams.h"
#include "rtl/string_list.h"

namespace vantrel {
namespace {

TEST(ObjectRegistry, LiveFromConstructionToDestruction) {
  const std::size_t before = TObject::LiveCount();
  auto* o = new TStringList;
  EXPECT_TRUE(TObject::IsLive(o));
  EXPECT_EQ(TObject::LiveCount(), before + 1);
  delete o;
  EXPECT_FALSE(TObject::IsLive(o));
  EXPECT_FALSE(TObject::IsLive(nullptr));
  int local = 0;
  EXPECT_FALSE(TObject::IsLive(&local));
  EXPECT_EQ(TObject::LiveCount(), before);
}

TEST(ObjectRegistry, BirthNumbersTellANewObjectAtAnOldAddress) {
  auto* a = new TStringList;
  const uint64_t first = TObject::BirthOf(a);
  EXPECT_NE(first, 0u);
  const void* at = a;
  delete a;
  EXPECT_EQ(TObject::BirthOf(at), 0u);
  auto* b = new TStringList;  // often at the same address
  EXPECT_GT(TObject::BirthOf(b), first);
  EXPECT_EQ(TObject::BirthOf(nullptr), 0u);
  delete b;
}

// A run's trail lists the objects its script was handed that are still
// alive, oldest first.  Not listed: an object never handed out (one an
// owner keeps), one freed meanwhile, one not allocated on its own (a
// member, a local), one made before the trail's scope or after it.  An
// object made while another's constructor arguments are worked out (a
// query's connection) is followed too, and is the older of the two.
TEST(ObjectTrail, ListsHandedOutObjectsStillAlive) {
  TObject* before = new TStringList;
  TObjectTrail trail;
  TObject* kept = nullptr;
  TObject* never_handed = nullptr;
  TComponent* owner = nullptr;
  TComponent* owned = nullptr;
  {
    const TObjectTrail::TScope scope(trail);
    kept = new TStringList;
    never_handed = new TMemoryStream;
    TObject* freed = new TStringList;
    TStringList local;
    // The owner is made while the owned one's arguments are worked out.
    owned = new TComponent(owner = new TComponent(nullptr));
    for (TObject* o : std::initializer_list<TObject*>{kept, freed, &local, owned, owner, before})
      TObjectTrail::NoteHandedOut(o);
    delete freed;
  }
  TObject* after = new TStringList;
  TObjectTrail::NoteHandedOut(after);

  std::vector<TObject*> listed;
  for (const TObjectTrail::TLeft& l : trail.HandedOutAlive()) {
    EXPECT_EQ(l.Birth, TObject::BirthOf(l.Object));
    listed.push_back(l.Object);
  }
  EXPECT_EQ(listed, (std::vector<TObject*>{kept, owner, owned}));
  delete owner;  // and the component it owns
  EXPECT_EQ(trail.HandedOutAlive().size(), 1u);
  for (TObject* o : {kept, never_handed, before, after}) delete o;
  EXPECT_TRUE(trail.HandedOutAlive().empty());
}

TEST(ObjectRegistry, ClassNamesAndInfo) {
  const struct {
    TObject* Obj;
    const char* Name;
  } cases[] = {
      {new TObject, "TObject"},           {new TPersistent, "TPersistent"},
      {new TComponent(nullptr), "TComponent"}, {new TMemoryStream, "TMemoryStream"},
      {new TStringStream(""), "TStringStream"}, {new TStringList, "TStringList"},
      {new TStrings, "TStrings"},          {new TCollection, "TCollection"},
      {new TCollectionItem(nullptr), "TCollectionItem"},
  };
  for (const auto& t : cases) {
    EXPECT_STREQ(t.Obj->ClassName(), t.Name);
    EXPECT_EQ(t.Obj->ToString(), t.Name);
    EXPECT_TRUE(t.Obj->InheritsFrom(TObject::StaticClassInfo()));
    EXPECT_GE(t.Obj->InstanceSize(), sizeof(TObject));
    delete t.Obj;
  }
  TStringList l;
  EXPECT_TRUE(l.InheritsFrom(TPersistent::StaticClassInfo()));
  EXPECT_FALSE(l.InheritsFrom(TComponent::StaticClassInfo()));
  EXPECT_TRUE(l.ClassNameIs("tstringLIST"));
  EXPECT_FALSE(l.ClassNameIs("TStringList2"));
}

TEST(Components, OwnersFreeWhatTheyOwn) {
  auto* owner = new TComponent(nullptr);
  auto* a = new TComponent(owner);
  auto* b = new TComponent(a);  // owned by an owned component
  a->SetName("A");
  EXPECT_EQ(owner->FindComponent("a"), a);
  EXPECT_THROW(owner->GetComponent(1), EListError);
  EXPECT_THROW((new TComponent(owner))->SetName("a"), EComponentError);
  EXPECT_EQ(owner->ComponentCount(), 2);
  delete owner;
  EXPECT_FALSE(TObject::IsLive(a));
  EXPECT_FALSE(TObject::IsLive(b));
}

TEST(Components, DeepOwnershipIsFreedWithoutRecursion) {
  auto* root = new TComponent(nullptr);
  TComponent* last = root;
  for (int i = 0; i < 200000; ++i) last = new TComponent(last);
  root->Destroying();
  EXPECT_TRUE(last->HasState(csDestroying));
  delete root;
  EXPECT_FALSE(TObject::IsLive(last));
}

// A component whose destructor frees a sibling while their owner frees
// them all, and an object made at once at the sibling's address: the owner
// frees the sibling once and leaves the new object alone.
class TFreesSibling : public TComponent {
 public:
  TFreesSibling(TComponent* AOwner, TComponent* ASibling, TComponent** AReborn)
      : TComponent(AOwner), FSibling(ASibling), FReborn(AReborn) {}
  ~TFreesSibling() override {
    FSibling->~TComponent();
    *FReborn = new (FSibling) TComponent(nullptr);
  }

 private:
  TComponent* FSibling;
  TComponent** FReborn;
};

TEST(Components, AComponentFreedByASiblingIsNotFreedAgain) {
  for (const bool destroyComponents : {false, true}) {
    SCOPED_TRACE(destroyComponents ? "DestroyComponents" : "Free");
    auto* owner = new TComponent(nullptr);
    auto* sibling = new TComponent(owner);
    TComponent* reborn = nullptr;
    new TFreesSibling(owner, sibling, &reborn);  // the last, so freed first
    if (destroyComponents) {
      owner->DestroyComponents();
      EXPECT_EQ(owner->ComponentCount(), 0);
    }
    delete owner;
    ASSERT_NE(reborn, nullptr);
    ASSERT_TRUE(TObject::IsLive(reborn));
    delete reborn;
  }
}

TEST(Components, NamesAndTags) {
  const struct {
    const char* Name;
    bool Valid;
  } names[] = {{"Btn", true}, {"_x1", true}, {"1x", false}, {"a b", false}, {"a-b", false}, {"", true}};
  for (const auto& t : names) {
    TComponent c(nullptr);
    if (t.Valid)
      EXPECT_NO_THROW(c.SetName(t.Name)) << t.Name;
    else
      EXPECT_THROW(c.SetName(t.Name), EComponentError) << t.Name;
  }
  TComponent c(nullptr);
  c.SetTag(-5);
  EXPECT_EQ(c.Tag(), -5);
}

TEST(Collections, IdsItemsAndOwnership) {
  auto* c = new TCollection;
  TCollectionItem* a = c->Add();
  TCollectionItem* b = c->Add();
  EXPECT_EQ(a->ID(), 0);
  EXPECT_EQ(b->ID(), 1);
  c->Delete(0);
  EXPECT_FALSE(TObject::IsLive(a));
  EXPECT_EQ(c->Add()->ID(), 2);
  EXPECT_THROW(c->Delete(5), EListError);
  EXPECT_THROW(c->Insert(9), EListError);
  auto* outside = new TCollectionItem(nullptr);
  outside->SetCollection(c);
  EXPECT_EQ(outside->ID(), 3);
  EXPECT_EQ(outside->GetNamePath(), "TCollection[2]");
  delete b;
  EXPECT_EQ(c->Count(), 2);
  TCollection copy;
  outside->SetDisplayName("named");
  copy.Assign(c);
  EXPECT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.GetItem(1)->DisplayName(), "named");
  delete c;
  EXPECT_FALSE(TObject::IsLive(outside));
}

// Clear and freeing the collection take the items from the last to the
// first, each still in place (index, count) when its destructor runs and
// gone before the next one's.
class TLoggedItem : public TCollectionItem {
 public:
  TLoggedItem(TCollection* ACollection, std::vector<std::string>* ALog) : TCollectionItem(ACollection), FLog(ALog) {}
  ~TLoggedItem() override {
    FLog->push_back(std::to_string(ID()) + " at " + std::to_string(Index()) + " of " +
                    std::to_string(Collection()->Count()));
  }

 private:
  std::vector<std::string>* FLog;
};

TEST(Collections, ItemsAreFreedFromTheLast) {
  for (const bool clear : {true, false}) {
    SCOPED_TRACE(clear ? "Clear" : "Free");
    std::vector<std::string> log;
    auto* c = new TCollection([&log](TCollection* C) { return new TLoggedItem(C, &log); });
    for (int i = 0; i < 5; ++i) c->Add();
    c->Exchange(0, 4);
    c->GetItem(2)->SetIndex(0);  // IDs in order: 2 4 1 3 0
    c->Delete(1);
    if (clear) {
      c->Clear();
      EXPECT_EQ(c->Count(), 0);
      EXPECT_EQ(c->Add()->ID(), 5);
      log.push_back("cleared");
    }
    delete c;
    std::vector<std::string> expected = {"4 at 1 of 5", "0 at 3 of 4", "3 at 2 of 3", "1 at 1 of 2", "2 at 0 of 1"};
    if (clear) {
      expected.push_back("cleared");
      expected.push_back("5 at 0 of 1");
    }
    EXPECT_EQ(log, expected);
  }
}

// The one case-blind compare of names (INI sections and keys, SQL names,
// compiler directives, class names): ASCII letters fold, nothing else does,
// and every byte counts, NULs included.  Order folds to lower case, so '_'
// sorts before the letters of either case.
TEST(TextAscii, FoldsAsciiLettersOnly) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view A, B;
    bool Same;
    int Order;
  } cases[] = {
      {"Section"sv, "sECTION"sv, true, 0},
      {""sv, ""sv, true, 0},
      {"ab"sv, "ABC"sv, false, -1},
      {"abd"sv, "ABC"sv, false, 1},
      {"@"sv, "`"sv, false, -1},                 // 0x40 and 0x60: not letters
      {"["sv, "{"sv, false, -1},
      {"\xC3\xA9"sv, "\xC3\x89"sv, false, 1},   // e-acute and E-acute in UTF-8
      {"\xE9"sv, "\xC9"sv, false, 1},           // and in Latin-1
      {"_"sv, "A"sv, false, -1},
      {"a\0b"sv, "A\0B"sv, true, 0},
      {"a\0b"sv, "a\0c"sv, false, -1},
      // Differences past the first eight and sixteen bytes, after equal and
      // after case-folded runs, and a shorter string that is a prefix.
      {"bolt-00010;qty=28"sv, "BOLT-00010;QTY=29"sv, false, -1},
      {"abcdefghijklmnopq"sv, "abcdefghijklmnopQ"sv, true, 0},
      {"abcdefgh_"sv, "abcdefghA"sv, false, -1},
      {"abcdefgh"sv, "abcdefghi"sv, false, -1},
      {"0123456789abcdef\xE9x"sv, "0123456789ABCDEF\xC9x"sv, false, 1},
      {"AbCdEfGhIjKlMnOp"sv, "aBcDeFgHiJkLmNoP"sv, true, 0},
      {"same-prefix-same-prefix-z"sv, "same-prefix-same-prefix-@"sv, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.A) + " / " + std::string(c.B));
    EXPECT_EQ(SameTextAscii(c.A, c.B), c.Same);
    EXPECT_EQ(SameTextAscii(c.B, c.A), c.Same);
    EXPECT_EQ(CompareTextAscii(c.A, c.B), c.Order);
    EXPECT_EQ(CompareTextAscii(c.B, c.A), -c.Order);
  }
}
}  // namespace
}  // namespace vantrel
