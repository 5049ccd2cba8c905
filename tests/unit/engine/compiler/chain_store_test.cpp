/*
 * Exercises the chain store, a set of named byte blocks kept sorted by name, and the run flag that
 * a chain request changes. Most tests fill a fresh store through ChainSet, then check it through
 * ChainGet, ChainGetString or the record list. Records pass between stores through a TChainArr:
 * SaveChainArray empties one store into it, and LoadChainArray empties it into another.
 */
#include "engine/compiler/chain_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// Keeps the stored order, so comparing the result checks the sorting as well as the contents.
std::vector<std::string> Names(const TChainStore& s) {
  std::vector<std::string> out;
  for (const ChainVar& v : s.Records()) out.push_back(v.VarName);
  return out;
}

TEST(ChainStore, KeepsRecordsInByteOrderOfName) {
  TChainStore s;
  s.ChainSet("a", "1");
  s.ChainSet("c", "3");
  s.ChainSet("b", "2");
  EXPECT_EQ(Names(s), (std::vector<std::string>{"a", "b", "c"}));
  s.ChainSet("B", "x");  // capitals sort first
  s.ChainSet("ab", "y");  // a prefix sorts before the longer name
  EXPECT_EQ(Names(s), (std::vector<std::string>{"B", "a", "ab", "b", "c"}));
  // Names differ by case.
  s.ChainSet("Count", "1");
  s.ChainSet("count", "2");
  EXPECT_EQ(s.ChainGetString("Count"), "1");
  EXPECT_EQ(s.ChainGetString("count"), "2");
}

TEST(ChainStore, ReplacesValueReusingBlockOfSameSize) {
  TChainStore s;
  int32_t a = 7, b = 9;
  s.ChainSet("n", sizeof a, &a);
  void* first = s.ChainGet("n");
  s.ChainSet("n", sizeof b, &b);
  EXPECT_EQ(s.ChainGet("n"), first);
  EXPECT_EQ(*static_cast<int32_t*>(s.ChainGet("n")), 9);
  // Growing from 4 to 8 bytes rules out reuse of the block, so only the single record, its size
  // and its value are checked, not the address.
  int64_t c = 0x0102030405060708;
  s.ChainSet("n", sizeof c, &c);
  EXPECT_EQ(s.Count(), 1u);
  ASSERT_EQ(s.Records()[0].VarSize, 8);
  EXPECT_EQ(*static_cast<int64_t*>(s.ChainGet("n")), c);
}

TEST(ChainStore, ValueReadFromItsOwnBlockSurvivesResize) {
  // A pointer from ChainGet passed back with another size: the copy must be
  // made before the old block is freed.
  TChainStore s;
  s.ChainSet("v", "abcdefgh");
  s.ChainSet("v", 4, s.ChainGet("v"));
  EXPECT_EQ(s.ChainGetString("v"), "abcd");
  // The source now starts inside the block being replaced: two bytes into "abcd" leaves "cd".
  s.ChainSet("v", 2, static_cast<char*>(s.ChainGet("v")) + 2);
  EXPECT_EQ(s.ChainGetString("v"), "cd");
  s.ChainSet("v", 2, s.ChainGet("v"));  // the same block, same size
  EXPECT_EQ(s.ChainGetString("v"), "cd");
}

TEST(ChainStore, NamesAreCutToFiftyBytes) {
  TChainStore s;
  std::string base(50, 'k');
  // Both names are 51 bytes long and differ only in the last, so after the cut the second call
  // replaces the first value.
  s.ChainSet(base + "1", "first");
  s.ChainSet(base + "2", "second");
  EXPECT_EQ(s.Count(), 1u);
  EXPECT_EQ(s.Records()[0].VarName.size(), 50u);
  EXPECT_EQ(s.ChainGetString(base), "second");
  // Lookups cut the name too, so 53 bytes find the 50-byte record, while 49 bytes are a different
  // name and not a prefix match.
  EXPECT_TRUE(s.ChainVarExists(base + "zzz"));
  EXPECT_FALSE(s.ChainVarExists(base.substr(1)));
}

TEST(ChainStore, EmptyValuesAndMissingNames) {
  TChainStore s;
  EXPECT_EQ(s.ChainGet("x"), nullptr);
  EXPECT_EQ(s.ChainGetString("x"), "");
  EXPECT_FALSE(s.ChainVarExists("x"));
  s.ChainRelease("x");
  s.ChainSet("e", "");
  EXPECT_TRUE(s.ChainVarExists("e"));
  // A stored empty value has a non-null block, which tells it apart from a missing name.
  EXPECT_NE(s.ChainGet("e"), nullptr);
  EXPECT_EQ(s.ChainGetString("e"), "");
  s.ChainSet("neg", -5, "abc");  // a negative size stores an empty value
  EXPECT_TRUE(s.ChainVarExists("neg"));
  EXPECT_EQ(s.Records()[1].VarSize, 0);
}

TEST(ChainStore, ReleaseKeepsTheOthersInOrder) {
  const char* names[] = {"a", "c", "e"};  // first, middle, last
  for (const char* gone : names) {
    TChainStore s;
    // Each value equals its own name, so a release that paired names with the wrong values would
    // show up below.
    for (const char* n : {"a", "b", "c", "d", "e"}) s.ChainSet(n, n);
    s.ChainRelease(gone);
    s.ChainRelease("zz");
    std::vector<std::string> expect;
    for (const char* n : {"a", "b", "c", "d", "e"})
      if (std::strcmp(n, gone) != 0) expect.push_back(n);
    EXPECT_EQ(Names(s), expect) << gone;
    for (const std::string& n : expect) EXPECT_EQ(s.ChainGetString(n), n);
  }
}

TEST(ChainStore, RecordsMoveFromOneStoreToTheNext) {
  TChainArr carried;
  // Outlives the first store, but is only compared as an address and never read through.
  const void* block;
  {
    TChainStore first;
    first.ChainSet("name", "value");
    first.ChainSet("other", "x");
    block = first.ChainGet("name");
    first.SaveChainArray(carried);
    EXPECT_EQ(first.Count(), 0u);
    EXPECT_EQ(first.ChainGet("name"), nullptr);
  }  // destroying the first store frees nothing handed out
  ASSERT_EQ(carried.size(), 2u);
  TChainStore next;
  next.LoadChainArray(carried);
  EXPECT_TRUE(carried.empty());
  EXPECT_EQ(next.ChainGet("name"), block);  // moved, not copied
  EXPECT_EQ(next.ChainGetString("name"), "value");
  next.ChainClear();
  EXPECT_EQ(next.Count(), 0u);
}

TEST(RunState, ChainRequestSetsTheRunFlag) {
  TRunContext ctx;
  TRunState rs(ctx);
  EXPECT_EQ(rs.DoContinue(), bUnknown);
  EXPECT_EQ(ctx.DOCONTINUE.load(), bUnknown);
  rs.SetDoContinue(bTrue);
  // Even an empty file name counts as a chain request: it replaces bTrue with bChain in the shared
  // context.
  rs.SetChainFilename("");
  EXPECT_EQ(ctx.DOCONTINUE.load(), bChain);
  EXPECT_EQ(rs.ChainFileName(), "");
  rs.SetChainFilename("next.p");
  EXPECT_EQ(rs.ChainFileName(), "next.p");
}

}  // namespace
}  // namespace vantrel
