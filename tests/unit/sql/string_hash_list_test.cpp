// The string hash list and its hash functions.
#include "sql/string_hash_list.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vantrel::sql {
namespace {

// Pins a two-level hash list of strings and the byte tables and hash functions beneath it. A
// text's first hash picks a slot numbered from 1; when texts meet there, the slot turns into a
// secondary level indexed by a second hash, and texts that meet again share an innermost list
// searched by the compare function. The list gets all three functions at construction, so they
// must agree on case. Fixed values come first, since the list tests rely on known collisions.
TEST(StringHashTables, ShuffleOfSeed255) {
  const auto& t = QPHASHTABLE();
  const uint8_t prefix[] = {0, 34, 146, 56, 119, 82, 210, 8, 248, 198, 116, 104, 84, 73, 13, 68};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(t[i], prefix[i]) << i;
  EXPECT_EQ(QPHashTableDraws(), 256);
  // Draws of 256 and a matching prefix don't prove a permutation; marking each value does, since
  // 256 entries can cover 256 values only without duplicates.
  std::vector<bool> seen(256);
  for (uint8_t v : t) seen[v] = true;
  for (int i = 0; i < 256; ++i) EXPECT_TRUE(seen[i]) << "missing " << i;

  const auto& ins = QPINSENSITIVEHASHTABLE();
  // Folding happens in the table: an upper-case byte takes the lower-case entry 32 places on, so
  // 'A' (65) reads t[97]. Bytes from 128 up stay unfolded.
  for (int c = 'A'; c <= 'Z'; ++c) EXPECT_EQ(ins[c], t[c + 32]) << char(c);
  EXPECT_EQ(ins[65], t[97]);
  for (int b = 128; b < 256; ++b) EXPECT_EQ(ins[b], t[b]) << b;
  EXPECT_EQ(ins['a'], t['a']);
}

TEST(StringHashFunctions, Values) {
  EXPECT_EQ(TinyHash(""), 0);
  EXPECT_EQ(TinyHash("a"), 101);
  EXPECT_EQ(TinyHash("ab"), 71);
  EXPECT_EQ(CrcHash("Name"), 21263);
  EXPECT_EQ(CrcHash("name"), 21446);
  EXPECT_EQ(ICrcHash("Name"), 21446);
  EXPECT_EQ(ICrcHash("name"), 21446);
  EXPECT_EQ(CrcHash(""), 1);
  EXPECT_NE(TinyHash("Name"), TinyHash("name"));
  EXPECT_EQ(ITinyHash("Name"), ITinyHash("name"));
  EXPECT_NE(SmallCrcHash("Name"), SmallCrcHash("name"));
  EXPECT_EQ(ISmallCrcHash("Name"), ISmallCrcHash("name"));
  EXPECT_EQ(HashSecondaryOne("Name"), HashSecondaryOne("name"));
  EXPECT_EQ(HashSecondaryOne(""), 0);
  EXPECT_EQ(HashSecondaryTwo(""), 0);
  EXPECT_FALSE(HashCompare("abc", "ABC"));
  EXPECT_TRUE(IHashCompare("abc", "ABC"));
  EXPECT_FALSE(IHashCompare("abc", "ABCD"));
  EXPECT_TRUE(HashCompare("abc", "abc"));
}

// Golden values from tests/fixtures/sql/hash_golden.py, an independent script
// of the hash definitions.
TEST(StringHashFunctions, MatchGoldenValues) {
  std::ifstream in(std::string(VANTREL_TEST_DATA "/sql/hash_golden.txt"));
  ASSERT_TRUE(in) << "fixture missing";
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string hex;
    int32_t want[8];
    fields >> hex;
    for (int32_t& w : want) fields >> w;
    std::string text;
    // The fixture writes "-" for the empty text, because an empty field would be skipped by >> and
    // the first number read as hex.
    if (hex != "-")
      for (std::size_t i = 0; i + 1 < hex.size(); i += 2) text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    const int32_t got[8] = {CrcHash(text),  ICrcHash(text),  SmallCrcHash(text),     ISmallCrcHash(text),
                            TinyHash(text), ITinyHash(text), HashSecondaryOne(text), HashSecondaryTwo(text)};
    for (int k = 0; k < 8; ++k) ASSERT_EQ(got[k], want[k]) << "function " << k << " of " << hex;
    ++lines;
  }
  // An empty or truncated fixture would otherwise pass with few or no comparisons.
  EXPECT_EQ(lines, 1000);
}

TqpStringHashList MakeList() { return TqpStringHashList(&TinyHash, &HashSecondaryOne, &HashCompare); }

TEST(StringHashList, ThreeTextsInOneSecondaryBucket) {
  // Both hashes must collide for all three texts, or the innermost list checked below would never
  // form.
  for (const char* s : {"aaa", "aag", "aao"}) {
    EXPECT_EQ(TinyHash(s), 75) << s;
    EXPECT_EQ(HashSecondaryOne(s), 11) << s;
  }
  TqpStringHashList list = MakeList();
  list.AddString("aaa", 1, 10);
  list.AddString("aag", 2, 20);
  list.AddString("aao", 3, 30);
  // Capacity follows the highest slot used, here hash 75, not the number of texts.
  EXPECT_EQ(list.Capacity(), 75);
  TqpHashSlot* slot = list.Get(75);
  ASSERT_NE(slot, nullptr);
  ASSERT_TRUE(slot->list);
  auto* items = static_cast<TqpHashItems*>(slot->list.get());
  TqpHashSlot* inner = items->Get(11);
  ASSERT_NE(inner, nullptr);
  ASSERT_TRUE(inner->list);
  EXPECT_EQ(inner->list->Capacity(), 3);
  struct Want {
    const char* s;
    int id, ex;
  } wants[] = {{"aaa", 1, 10}, {"aag", 2, 20}, {"aao", 3, 30}};
  for (const Want& w : wants) {
    int32_t id = 0, ex = 0;
    EXPECT_TRUE(list.Hash(w.s, id, ex)) << w.s;
    EXPECT_EQ(id, w.id);
    EXPECT_EQ(ex, w.ex);
  }
  int32_t id = 0, ex = 0;
  EXPECT_FALSE(list.Hash("aaz", id, ex));
  EXPECT_EQ(id, -1);
}

TEST(StringHashList, DuplicatesEmptyTextAndBuckets) {
  TqpStringHashList list = MakeList();
  list.AddString("t", 1, 1);
  list.AddString("t", 2, 2);
  int32_t id, ex;
  ASSERT_TRUE(list.Hash("t", id, ex));
  // The first entry added wins a lookup among duplicates.
  EXPECT_EQ(id, 1);
  // Stored twice: the slot became a secondary level holding both.
  ASSERT_TRUE(list.Get(TinyHash("t"))->list);

  // The empty text hashes to 0, below the first slot, so adding it neither grows the list nor
  // makes it findable.
  list.AddString("", 9, 9);
  EXPECT_FALSE(list.Hash("", id, ex));
  EXPECT_EQ(list.Capacity(), TinyHash("t"));

  list.AddString("zz", 3, 3);
  EXPECT_EQ(list.Capacity(), std::max(TinyHash("t"), TinyHash("zz")));
  // Valid buckets run from 1 to Capacity(). The preset 5s show that a miss overwrites both outputs
  // with -1.
  for (int32_t bucket : {0, -1, list.Capacity() + 1}) {
    id = 5;
    ex = 5;
    EXPECT_FALSE(list.HashEx("t", id, ex, bucket)) << bucket;
    EXPECT_EQ(id, -1);
    EXPECT_EQ(ex, -1);
  }
  // Case-sensitive comparison.
  EXPECT_FALSE(list.Hash("T", id, ex));
}

TEST(StringHashList, GetPutCapacityAndClear) {
  TqpStringHashList list = MakeList();
  list.SetCapacity(4);
  EXPECT_EQ(list.Capacity(), 4);
  // A smaller capacity is ignored; the list shrinks only through Clear here.
  list.SetCapacity(2);
  EXPECT_EQ(list.Capacity(), 4);
  EXPECT_EQ(list.Get(0), nullptr);
  EXPECT_EQ(list.Get(5), nullptr);
  ASSERT_NE(list.Get(4), nullptr);
  TqpHashSlot slot;
  slot.word = std::make_unique<TqpHashWord>("x", 1, 2);
  // Put doesn't grow the list: slot 5 lies past capacity 4, so the entry is dropped.
  list.Put(5, std::move(slot));
  EXPECT_EQ(list.Capacity(), 4);
  TqpHashSlot other;
  other.word = std::make_unique<TqpHashWord>("y", 1, 2);
  list.Put(2, std::move(other));
  EXPECT_EQ(list.Get(2)->word->S, "y");

  for (const char* s : {"aaa", "aag", "aao", "alpha", "beta", "gamma"}) list.AddString(s, 1, 1);
  list.Clear();
  EXPECT_EQ(list.Capacity(), 0);
  int32_t id, ex;
  for (const char* s : {"aaa", "aag", "alpha", "y"}) EXPECT_FALSE(list.Hash(s, id, ex)) << s;
  // Usable again after Clear.
  list.AddString("beta", 7, 8);
  EXPECT_TRUE(list.Hash("beta", id, ex));
  EXPECT_EQ(id, 7);
}

TEST(StringHashList, InsensitiveListFindsEitherCase) {
  // The second hash already ignores case, so only the first hash and the comparison differ from
  // MakeList.
  TqpStringHashList list(&ITinyHash, &HashSecondaryOne, &IHashCompare);
  list.AddString("Orders", 4, 0);
  int32_t id, ex;
  EXPECT_TRUE(list.Hash("ORDERS", id, ex));
  EXPECT_EQ(id, 4);
}

}  // namespace
}  // namespace vantrel::sql
