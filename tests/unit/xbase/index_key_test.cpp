// The B-tree page model over an in-memory page format that logs every store.
#include "xbase/index_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "xbase/index_file.h"
#include "xbase/index_tag.h"
#include "xbase/xb_errors.h"
#include "xbase/xb_globals.h"

namespace vantrel::index_key_test {
namespace {

// Runs the XBobjIndexKey page logic against a tag whose pages live in a map, so the tests can
// build a tree by hand and look at it afterwards. Open creates the root page object, seeks, reads,
// inserts and deletes go through it, and PageLoad and PageStore move entries between it and the
// map. Tests that change a tree call TagClose before they inspect the pages or the write log.
// CheckTree then compares each interior key with the highest key below it and gathers the leaf
// entries in order.
struct MemEntry {
  std::string key;
  // A record number in a leaf, the child's page number in an interior page.
  int32_t tag;
};
struct MemPage {
  bool leaf = true;
  std::vector<MemEntry> entries;
};

class MemFile : public XBobjIndexFile {
 public:
  // Numbers are handed out once, counting up. A test that fills pages by hand must move this past
  // its highest page, or a split would overwrite one of them.
  int32_t next = 1;
  int32_t GetAvailPage() override { return next++; }
};

// Pages kept in a map; a page over MaxKeys splits: its lower half goes to a
// new page, the upper half stays at the page's address.
class MemTag : public XBobjIndexTag {
 public:
  std::map<int32_t, MemPage> pages;
  // Page numbers in the order they were stored; a page stored twice appears twice.
  std::vector<int32_t> writes;

  explicit MemTag(MemFile* f, uint16_t maxKeys) : XBobjIndexTag(f) {
    MaxKeys = maxKeys;
    // The two names set here make up the "MEM.NDX->MEM" in the corruption message.
    TagName = "MEM";
    f->IndexName = "MEM.NDX";
  }
  // Closing has to happen here: once the base destructor runs, virtual calls no longer reach this
  // PageStore, and the map and log are gone.
  ~MemTag() override { TagClose(); }

  // Fills the page object from the map and returns false for a page that is not there. Whether a
  // page is the root is decided by comparing its number with RootBlock, not stored with the page.
  bool PageLoad(int32_t PN, XBobjIndexKey* PIK) override {
    auto it = pages.find(PN);
    if (it == pages.end()) return false;
    const bool root = PN == RootBlock;
    PIK->IsRoot = root;
    PIK->PageType = it->second.leaf ? (root ? ptRootLeaf : ptLeaf) : (root ? ptRoot : ptNode);
    for (const auto& e : it->second.entries) {
      auto* k = new XBobjIndexKeyData(0);
      k->PutString(e.key);
      k->Tag = e.tag;
      PIK->Add(k);
    }
    return true;
  }
  // Stores entries from up to but not including to, replacing whatever the page held, and logs the
  // store.
  void Write(int32_t page, bool leaf, XBobjIndexKey* PIK, int32_t from, int32_t to) {
    MemPage p;
    p.leaf = leaf;
    for (int32_t i = from; i < to; ++i) p.entries.push_back({PIK->Entry(i)->GetString(), PIK->Entry(i)->Tag});
    pages[page] = p;
    writes.push_back(page);
  }
  // With five keys A to E and MaxKeys 4, half is 2: A and B go to a new page, the parent gets key
  // B pointing to it, and C, D and E stay in this object and are written last.
  bool PageStore(XBobjIndexKey* PIK) override {
    // Taken before the split, so a change of page type during AddNodeKey does not affect how the
    // halves are stored.
    const bool leaf = PIK->IsLeaf();
    if (PIK->Count() > MaxKeys) {
      const int32_t half = PIK->Count() / 2;
      const int32_t np = Owner->GetAvailPage();
      Write(np, leaf, PIK, 0, half);
      // The last entry of the lower half has its highest key, which is what the parent must hold
      // for the new page. The copy is freed at the end of this block, so AddNodeKey must not keep
      // the pointer.
      std::unique_ptr<XBobjIndexKeyData> sep(PIK->Entry(half - 1)->CloneLinks());
      sep->Tag = np;
      PIK->AddNodeKey(sep.get());
      // Index 0 each time, because the remaining entries move down after a deletion.
      for (int32_t i = 0; i < half; ++i) PIK->DeleteAt(0);
      // Keeps the position on the same entry after the shift: with half 2, index 3 becomes 1. A
      // position in the half that moved away becomes 0.
      PIK->CurKey = std::max(0, PIK->CurKey - half);
    }
    PIK->PageType = leaf ? ptLeaf : ptNode;
    // Page is read only now because AddNodeKey can change it: when a root splits, the upper half
    // moves to another new page.
    Write(PIK->Page, leaf, PIK, 0, PIK->Count());
    return true;
  }
  // Starts from a new root object, so a position held by the previous one is lost and the pages
  // are read from the map again.
  void Open() {
    RootPage = std::make_unique<XBobjIndexKey>(this, nullptr, RootBlock);
  }
};

// The caller keeps ownership and passes the raw pointer on for the length of a call.
std::unique_ptr<XBobjIndexKeyData> Key(const std::string& s, int32_t tag = 0) {
  auto k = std::make_unique<XBobjIndexKeyData>(0);
  k->PutString(s);
  k->Tag = tag;
  return k;
}

// Highest key of the subtree under a page; checks every interior key on the
// way and collects the leaf entries in order.
std::string CheckTree(const MemTag& t, int32_t page, std::vector<MemEntry>& out, int depth = 0) {
  EXPECT_LT(depth, 10);
  // A child number with no page makes at() throw, which fails the test.
  const MemPage& p = t.pages.at(page);
  // An empty page is a failure even as the root, so this check suits only trees that still hold
  // keys.
  EXPECT_FALSE(p.entries.empty()) << "page " << page;
  std::string high;
  for (const auto& e : p.entries) {
    if (p.leaf) {
      out.push_back(e);
      high = e.key;
    } else {
      // After the loop this is the highest key of the last child, and so of the whole subtree.
      high = CheckTree(t, e.tag, out, depth + 1);
      EXPECT_EQ(e.key, high) << "interior key of page " << page << " for child " << e.tag;
    }
  }
  return high;
}

struct Fixture {
  MemFile file;
  // Declared after the file because it takes the file's address; destruction runs in reverse, so
  // the file still exists while the tag closes. Four keys per page make a fifth one split it.
  MemTag tag{&file, 4};
  // One leaf page as root holding the given entries.
  void Leaf(const std::vector<MemEntry>& es) {
    // Takes the number from the file's counter, so a later split cannot be given the root's page.
    tag.RootBlock = file.next++;
    tag.pages[tag.RootBlock] = {true, es};
  }
  // Collects key and record pairs from one end to the other. The read calls report success, and
  // the entry itself is picked up from the tag's CurKeyInfo.
  std::vector<std::pair<std::string, int32_t>> Walk(bool forward) {
    std::vector<std::pair<std::string, int32_t>> r;
    tag.Open();
    bool ok = forward ? tag.RootPage->ReadTopKey() : tag.RootPage->ReadBottomKey();
    while (ok) {
      r.emplace_back(tag.CurKeyInfo.GetString(), tag.CurKeyInfo.Tag);
      ok = forward ? tag.RootPage->ReadNextKey() : tag.RootPage->ReadPreviousKey();
    }
    return r;
  }
};

TEST(IndexPage, EmptyPage) {
  Fixture f;
  f.Leaf({});
  f.tag.Open();
  XBobjIndexKey* p = f.tag.RootPage.get();
  EXPECT_FALSE(p->ReadTopKey());
  EXPECT_FALSE(p->ReadBottomKey());
  EXPECT_FALSE(p->ReadNextKey());
  EXPECT_FALSE(p->ReadPreviousKey());
  EXPECT_FALSE(p->ReadCurrentKey());
  auto k = Key("A");
  // With nothing to compare against, the search key counts as beyond the end, and the position
  // stays 0, where a first key would go.
  EXPECT_EQ(p->SeekKey(IgnoreRecNum, k.get(), MATCHISEXACT), 1);
  EXPECT_EQ(p->CurKey, 0);
  EXPECT_EQ(p->SeekNodeTag(1), -1);
  EXPECT_EQ(p->ShowPercentile(), 0.0);
  EXPECT_EQ(p->ReadPercentile(0.5), 0);
}

// Without a seek, reading forward starts at the first entry and reading backward at the last. A
// new fixture per case keeps a position from carrying over.
TEST(IndexPage, NeverPositionedLeafReadsBothWays) {
  const struct {
    bool forward;
    int32_t rec;
  } cases[] = {{true, 1}, {false, 3}};
  for (const auto& c : cases) {
    Fixture f;
    f.Leaf({{"A", 1}, {"B", 2}, {"C", 3}});
    f.tag.Open();
    ASSERT_TRUE(c.forward ? f.tag.RootPage->ReadNextKey() : f.tag.RootPage->ReadPreviousKey());
    EXPECT_EQ(f.tag.CurKeyInfo.Tag, c.rec);
  }
}

// Three entries share the key K, and the record argument picks among them. Result 0 means found,
// with curKey as its zero-based index: record 7 is at 2. MaxRecNum matches none and stops behind
// the equal keys, which is where a new duplicate belongs.
TEST(IndexPage, SeekKeyRecordArguments) {
  const struct {
    int32_t rec;
    int32_t result;
    int32_t curKey;
  } cases[] = {
      {MaxRecNum, -1, 4},    // just after record 9's entry, on "L"
      {IgnoreRecNum, 0, 1},  // record 4's entry
      {7, 0, 2},
      {9, 0, 3},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.Leaf({{"A", 1}, {"K", 4}, {"K", 7}, {"K", 9}, {"L", 2}});
    f.tag.Open();
    auto k = Key("K");
    EXPECT_EQ(f.tag.RootPage->SeekKey(c.rec, k.get(), MATCHISEXACT), c.result) << c.rec;
    EXPECT_EQ(f.tag.RootPage->CurKey, c.curKey) << c.rec;
  }
}

// A single entry makes the seek result a plain comparison. "AB" against "ABC" gives 0, -1 or 1 for
// partial, exact and high matching, and trailing blanks do not count.
TEST(IndexPage, PartialMatchAndInvertedCompare) {
  const struct {
    const char* search;
    const char* entry;
    int32_t partial;
    int32_t expected;
  } cases[] = {
      {"AB", "ABC", MATCHISPARTIAL, 0}, {"AB", "ABC", MATCHISEXACT, -1}, {"AB", "ABC", MATCHISHIGH, 1},
      {"AB  ", "AB", MATCHISEXACT, 0},  {"B", "A", MATCHISEXACT, 1},      {"A", "B", MATCHISEXACT, -1},
  };
  for (bool invert : {false, true}) {
    for (const auto& c : cases) {
      Fixture f;
      f.Leaf({{c.entry, 5}});
      f.tag.InvertCmpr = invert;
      f.tag.Open();
      auto k = Key(c.search);
      int32_t r = f.tag.RootPage->SeekKey(IgnoreRecNum, k.get(), c.partial);
      // Inverting flips the sign, and a match stays 0.
      EXPECT_EQ(r, invert ? -c.expected : c.expected) << c.search << " vs " << c.entry << " invert " << invert;
    }
  }
}

// Out-of-range positions land on the nearest end, 1.5 on the last entry and -0.2 on the first. NaN
// gives the first entry rather than an index outside the page.
TEST(IndexPage, ReadPercentileLandsOnAnEntry) {
  const struct {
    double pct;
    int32_t rec;
  } cases[] = {{0.0, 1}, {0.5, 3}, {0.99, 4}, {1.0, 4}, {1.5, 4}, {-0.2, 1},
               {std::numeric_limits<double>::quiet_NaN(), 1}, {std::numeric_limits<double>::infinity(), 4}};
  for (const auto& c : cases) {
    Fixture f;
    f.Leaf({{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}});
    f.tag.Open();
    EXPECT_EQ(f.tag.RootPage->ReadPercentile(c.pct), c.rec) << c.pct;
  }
}

// Two levels: root 1 over leaves 2 and 3.
void TwoLevels(Fixture& f) {
  // Pages 1 to 3 are in use, so the next split gets 4.
  f.file.next = 4;
  f.tag.RootBlock = 1;
  f.tag.pages[1] = {false, {{"C", 2}, {"F", 3}}};
  f.tag.pages[2] = {true, {{"A", 1}, {"B", 2}, {"C", 3}}};
  f.tag.pages[3] = {true, {{"D", 4}, {"E", 5}, {"F", 6}}};
}

// Three levels: root 1 over interior 2 and 3, over leaves 4, 5, 6, 7.
void ThreeLevels(Fixture& f) {
  // As in the smaller tree, the counter starts behind the hand-made pages, here 1 to 7.
  f.file.next = 8;
  f.tag.RootBlock = 1;
  f.tag.pages[1] = {false, {{"D", 2}, {"H", 3}}};
  f.tag.pages[2] = {false, {{"B", 4}, {"D", 5}}};
  f.tag.pages[3] = {false, {{"F", 6}, {"H", 7}}};
  f.tag.pages[4] = {true, {{"A", 1}, {"B", 2}}};
  f.tag.pages[5] = {true, {{"C", 3}, {"D", 4}}};
  f.tag.pages[6] = {true, {{"E", 5}, {"F", 6}}};
  f.tag.pages[7] = {true, {{"G", 7}, {"H", 8}}};
}

TEST(IndexPage, WalksAndRetrieveFlags) {
  Fixture f;
  ThreeLevels(f);
  auto fw = f.Walk(true);
  auto bw = f.Walk(false);
  ASSERT_EQ(fw.size(), 8u);
  std::reverse(bw.begin(), bw.end());
  EXPECT_EQ(fw, bw);
  for (size_t i = 0; i < fw.size(); ++i) EXPECT_EQ(fw[i].first, std::string(1, static_cast<char>('A' + i)));

  // Bit 1 marks the first key of the tree and 2 the last. B and D end a leaf and E starts one, and
  // all three give 0, so the ends of a page must not be taken for the ends of the tree.
  const struct {
    const char* key;
    int32_t bits;
  } cases[] = {{"A", 1}, {"B", 0}, {"D", 0}, {"E", 0}, {"H", 2}};
  for (const auto& c : cases) {
    f.tag.Open();
    auto k = Key(c.key);
    ASSERT_EQ(f.tag.RootPage->SeekKey(IgnoreRecNum, k.get(), MATCHISEXACT), 0);
    XBobjIndexKeyData got(0);
    EXPECT_EQ(f.tag.RootPage->RetrieveKey(&got), c.bits) << c.key;
    EXPECT_EQ(got.GetString(), c.key);
  }
}

// Adding a key at the end of a leaf must raise the keys above it. Inserting DD after D in page 5
// turns D into DD in page 2 and then in the root. After H, the root's second key becomes HH and
// its first stays D. No leaf passes four keys, so nothing splits.
TEST(IndexPage, HighKeysPropagateOnInsertAndDelete) {
  const struct {
    const char* name;
    void (*build)(Fixture&);
    const char* after;  // the key to position after
    const char* insert;
    std::vector<std::string> rootKeys;
  } cases[] = {
      {"parent only", TwoLevels, "C", "CC", {"CC", "F"}},
      {"parent and grandparent", ThreeLevels, "D", "DD", {"DD", "H"}},
      {"root's last stays", ThreeLevels, "H", "HH", {"D", "HH"}},
  };
  for (const auto& c : cases) {
    Fixture f;
    c.build(f);
    f.tag.Open();
    auto k = Key(c.after);
    ASSERT_EQ(f.tag.RootPage->SeekKey(IgnoreRecNum, k.get(), MATCHISEXACT), 0) << c.name;
    auto n = Key(c.insert, 99);
    // With true the new key goes behind the entry just found.
    f.tag.RootPage->InsertKey(n.get(), true);
    // Closed first, because the checks below read the stored pages and not the page objects.
    f.tag.TagClose();
    std::vector<std::string> root;
    for (auto& e : f.tag.pages[1].entries) root.push_back(e.key);
    EXPECT_EQ(root, c.rootKeys) << c.name;
    std::vector<MemEntry> leaves;
    CheckTree(f.tag, 1, leaves);
  }
}

// Page 3 holds nothing but C. Deleting it must also remove the root's entry for that page, leaving
// the entries for pages 2 and 4; otherwise the root would lead to an empty leaf.
TEST(IndexPage, DeletingOnlyEntryRemovesParentEntry) {
  Fixture f;
  f.file.next = 5;
  f.tag.RootBlock = 1;
  f.tag.pages[1] = {false, {{"B", 2}, {"C", 3}, {"E", 4}}};
  f.tag.pages[2] = {true, {{"A", 1}, {"B", 2}}};
  f.tag.pages[3] = {true, {{"C", 3}}};
  f.tag.pages[4] = {true, {{"D", 4}, {"E", 5}}};
  f.tag.Open();
  auto k = Key("C");
  ASSERT_EQ(f.tag.RootPage->SeekKey(IgnoreRecNum, k.get(), MATCHISEXACT), 0);
  f.tag.RootPage->DeleteKey();
  f.tag.TagClose();
  ASSERT_EQ(f.tag.pages[1].entries.size(), 2u);
  EXPECT_EQ(f.tag.pages[1].entries[0].tag, 2);
  EXPECT_EQ(f.tag.pages[1].entries[1].tag, 4);
  std::vector<MemEntry> leaves;
  CheckTree(f.tag, 1, leaves);
  EXPECT_EQ(leaves.size(), 4u);

  // Deleting the last entry of a page lowers the parent's key for it.
  f.tag.Open();
  auto e = Key("E");
  ASSERT_EQ(f.tag.RootPage->SeekKey(IgnoreRecNum, e.get(), MATCHISEXACT), 0);
  // Page 4 keeps D alone, so the root's key for it has to drop from E to D.
  f.tag.RootPage->DeleteKey();
  f.tag.TagClose();
  EXPECT_EQ(f.tag.pages[1].entries.back().key, "D");
  leaves.clear();
  CheckTree(f.tag, 1, leaves);
}

TEST(IndexPage, RootSplitWritesChildFirstAndNewRootLast) {
  Fixture f;
  f.Leaf({{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}});
  const int32_t root = f.tag.RootBlock;
  f.tag.Open();
  auto k = Key("E", 5);
  // E is greater than the four entries, so the result is 1 and the position is behind D, where the
  // insert below puts it.
  ASSERT_EQ(f.tag.RootPage->SeekKey(MaxRecNum, k.get(), MATCHISEXACT), 1);
  f.tag.RootPage->InsertKey(k.get(), false);
  f.tag.TagClose();
  // The lower half to a new page, the upper half to a second new page (the
  // old root's entries move), then the new root at the old root's address.
  ASSERT_EQ(f.tag.writes.size(), 3u);
  // With the root stored last, its address holds the old page until both halves exist, and the new
  // root never points to a page that has not been written.
  EXPECT_EQ(f.tag.writes.back(), root);
  EXPECT_FALSE(f.tag.pages[root].leaf);
  std::vector<MemEntry> leaves;
  CheckTree(f.tag, root, leaves);
  ASSERT_EQ(leaves.size(), 5u);
  EXPECT_EQ(leaves.back().key, "E");
}

// Builds a tree from 300 single inserts, opening and closing it around each, and compares both
// walks with a sorted list.
TEST(IndexPage, RandomInsertsStaySortedAndBalanced) {
  std::mt19937 rng(7);
  Fixture f;
  f.Leaf({});
  std::vector<std::pair<std::string, int32_t>> expect;
  for (int32_t rec = 1; rec <= 300; ++rec) {
    // One to three letters out of six allow 6 + 36 + 216 = 258 different keys, so 300 records are
    // bound to contain duplicates.
    std::string s(1 + rng() % 3, 'A');
    for (auto& ch : s) ch = static_cast<char>('A' + rng() % 6);
    f.tag.Open();
    auto k = Key(s, rec);
    // Seeking with MaxRecNum stops behind equal keys, and the insert with false goes in at that
    // spot, so duplicates stay in record order.
    f.tag.RootPage->SeekKey(MaxRecNum, k.get(), MATCHISEXACT);
    f.tag.RootPage->InsertKey(k.get(), false);
    f.tag.TagClose();
    expect.emplace_back(s, rec);
  }
  // Has to be stable: only keys are compared, and equal ones must keep the record order in which
  // they were inserted.
  std::stable_sort(expect.begin(), expect.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::vector<MemEntry> leaves;
  CheckTree(f.tag, f.tag.RootBlock, leaves);
  auto fw = f.Walk(true);
  EXPECT_EQ(fw, expect);
  auto bw = f.Walk(false);
  std::reverse(bw.begin(), bw.end());
  EXPECT_EQ(bw, expect);

  // Delete every third key by record number and check again.
  for (int32_t rec = 3; rec <= 300; rec += 3) {
    f.tag.Open();
    // Finds the entry by record number alone; a key would not do, since several records can share
    // it.
    ASSERT_TRUE(f.tag.RootPage->SeekRecNum(rec)) << rec;
    f.tag.RootPage->DeleteKey();
    f.tag.TagClose();
  }
  expect.erase(std::remove_if(expect.begin(), expect.end(), [](auto& e) { return e.second % 3 == 0; }),
               expect.end());
  // CheckTree appends to the list, so the earlier entries are cleared first.
  leaves.clear();
  CheckTree(f.tag, f.tag.RootBlock, leaves);
  EXPECT_EQ(f.Walk(true), expect);
}

// Page 2 names page 1, its own ancestor, as a child. Going down to the first leaf would circle
// between the two, so the read must stop with an error.
TEST(IndexPage, ChildPointingBackToAncestorIsCorruption) {
  Fixture f;
  f.file.next = 3;
  f.tag.RootBlock = 1;
  f.tag.pages[1] = {false, {{"B", 2}}};
  f.tag.pages[2] = {false, {{"B", 1}}};
  f.tag.Open();
  try {
    f.tag.RootPage->ReadTopKey();
    // Reached only if the read returns without throwing.
    FAIL() << "no error";
  } catch (const EZivazadError& e) {
    EXPECT_STREQ(e.what(), "Index file MEM.NDX->MEM is corrupted");
  }
  // Besides throwing, the engine marks the file itself.
  EXPECT_TRUE(f.file.Corrupted);
  // Drops the page objects before the tag's destructor runs TagClose.
  f.tag.RootPage.reset();
}

}  // namespace
}  // namespace vantrel::index_key_test
