// The key sorter: order, unique mode, key forms, runs and its errors.
#include "xbase/sorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "xbase/xb_errors.h"
#include "xbase/xb_globals.h"

namespace vantrel::sorter_test {
namespace {

// One key as the sorter returned it. The value is kept as raw bytes, so one comparison serves
// text, floats and dates and also notices a change in a single bit.
struct Out {
  TxbVariantType type;
  std::string bytes;
  int32_t rec;
  bool operator==(const Out& o) const { return type == o.type && bytes == o.bytes && rec == o.rec; }
};

// Takes the remaining keys in sorted order. The bytes are copied for each key because `k` is
// reused by the next call. Retrieval closes the sorter for further AddKey calls, so this comes
// after all adding.
std::vector<Out> Drain(TxbSort& s) {
  std::vector<Out> r;
  TxbVariant k(0);
  int32_t rec = 0;
  while (s.GetNextKey(&k, rec))
    r.push_back({k.TypeOfVar, std::string(reinterpret_cast<char*>(k.Memory), static_cast<size_t>(k.SizeOfVar)), rec});
  return r;
}

void AddText(TxbSort& s, const std::string& t, int32_t rec) {
  TxbVariant v(0);
  v.PutString(t);
  s.AddKey(&v, rec);
}

std::string FloatBytes(double d) {
  std::string b(8, '\0');
  std::memcpy(b.data(), &d, 8);
  return b;
}

TEST(KeySorter, NoKeys) {
  TxbSort s(10, false, true);
  TxbVariant k(0);
  int32_t rec = 0;
  EXPECT_FALSE(s.GetNextKey(&k, rec));
  // Asked again after the end, the sorter must keep answering false.
  EXPECT_FALSE(s.GetNextKey(&k, rec));
  EXPECT_EQ(s.Count(), 0);
}

TEST(KeySorter, EqualKeysUniqueAndBlanks) {
  // Equal keys are ordered by record number, and descending order reverses both: "A" gives 2, 7, 9
  // ascending and 9, 7, 2 descending. Unique mode keeps the first of them in output order, so
  // record 2 survives ascending and record 9 descending. Trailing blanks do not count: "AB  "
  // equals "AB", and a blank key comes back empty.
  const struct {
    bool unique, ascend;
    std::vector<std::pair<std::string, int32_t>> in;
    std::vector<std::pair<std::string, int32_t>> out;
  } cases[] = {
      {false, true, {{"B", 5}, {"A", 9}, {"A", 2}, {"A", 7}}, {{"A", 2}, {"A", 7}, {"A", 9}, {"B", 5}}},
      {false, false, {{"B", 5}, {"A", 9}, {"A", 2}, {"A", 7}}, {{"B", 5}, {"A", 9}, {"A", 7}, {"A", 2}}},
      {true, true, {{"A", 9}, {"A", 2}, {"B", 5}, {"A", 7}}, {{"A", 2}, {"B", 5}}},
      {true, false, {{"A", 9}, {"A", 2}, {"B", 5}, {"A", 7}}, {{"B", 5}, {"A", 9}}},
      {false, true, {{"   ", 1}}, {{"", 1}}},
      {true, true, {{"AB  ", 1}, {"AB", 2}}, {{"AB", 1}}},
      {false, true, {{"AB", 3}, {"AB  ", 1}, {"A", 2}}, {{"A", 2}, {"AB", 1}, {"AB", 3}}},
  };
  for (const auto& c : cases) {
    TxbSort s(10, c.unique, c.ascend);
    for (auto& [t, r] : c.in) AddText(s, t, r);
    std::vector<std::pair<std::string, int32_t>> got;
    for (auto& o : Drain(s)) {
      EXPECT_EQ(o.type, xbvtText);
      got.emplace_back(o.bytes, o.rec);
    }
    EXPECT_EQ(got, c.out) << "unique " << c.unique << " ascend " << c.ascend;
  }
}

TEST(KeySorter, FloatsComeBackBitExactInOrder) {
  // Negative numbers are included because the raw bits of a double order them the wrong way round:
  // -1.5 has a larger bit pattern than -1.0.
  const std::vector<double> order = {-1.5, -1.0, 0.0, 2.0};
  TxbSort s(8, false, true);
  int32_t rec = 1;
  for (double d : {2.0, -1.0, 0.0, -1.5}) {
    TxbVariant v(0);
    v.PutFloat(d);
    s.AddKey(&v, rec++);
  }
  auto out = Drain(s);
  ASSERT_EQ(out.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(out[i].type, xbvtFloat);
    EXPECT_EQ(out[i].bytes, FloatBytes(order[i])) << i;
  }
}

TEST(KeySorter, Errors) {
  // A null message marks a case that must succeed. The limit given to the constructor is
  // inclusive: with 3, "ABC" passes and "ABCD" fails. The constructor itself accepts at most 240.
  const struct {
    const char* name;
    void (*run)();
    const char* message;
  } cases[] = {
      {"at the limit", [] { TxbSort s(3, false, true); AddText(s, "ABC", 1); }, nullptr},
      {"one over", [] { TxbSort s(3, false, true); AddText(s, "ABCD", 1); },
       "Sort key length must be 1-3 bytes, is 4"},
      {"create 241", [] { TxbSort s(241, false, true); }, "Sort key length must be 1-240 bytes, is 241"},
      {"after retrieval",
       [] {
         TxbSort s(3, false, true);
         AddText(s, "A", 1);
         TxbVariant k(0);
         int32_t r;
         // The first GetNextKey ends the adding phase, even with keys still left to fetch, so the
         // AddKey that follows must throw.
         s.GetNextKey(&k, r);
         AddText(s, "B", 2);
       },
       "Cannot add sort keys after beginning retrieval"},
      {"boolean",
       [] {
         TxbSort s(3, false, true);
         TxbVariant v(0);
         v.PutBoolean(true);
         s.AddKey(&v, 1);
       },
       "Variant type cannot be sorted"},
  };
  for (const auto& c : cases) {
    if (!c.message) {
      EXPECT_NO_THROW(c.run()) << c.name;
      continue;
    }
    try {
      c.run();
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EZivazadError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
  }
}

TEST(KeySorter, CollationFoldsCase) {
  uint8_t table[256];
  // Maps a-z to the upper case letters and leaves other bytes as they are, so "abc" and "ABC"
  // become equal keys.
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
  for (bool unique : {false, true}) {
    TxbSort s(5, unique, true, table);
    AddText(s, "abc", 2);
    AddText(s, "ABD", 3);
    AddText(s, "ABC", 1);
    auto out = Drain(s);
    std::vector<std::pair<std::string, int32_t>> got;
    for (auto& o : out) got.emplace_back(o.bytes, o.rec);
    // Keys come back in a spelling rebuilt from the folded bytes, not as each record gave them.
    // The expected letters match the first one added for each folded letter: a, b and c from
    // "abc", D from "ABD". Record 1 therefore returns "abc" although it was added as "ABC", and
    // unique mode keeps it as the lowest record number.
    if (unique)
      EXPECT_EQ(got, (std::vector<std::pair<std::string, int32_t>>{{"abc", 1}, {"abD", 3}}));
    else
      EXPECT_EQ(got, (std::vector<std::pair<std::string, int32_t>>{{"abc", 1}, {"abc", 2}, {"abD", 3}}));
  }
}

TEST(KeySorter, ManyDatesMakeSeveralRuns) {
  std::mt19937 rng(11);
  TxbSort s(4, false, true);
  std::vector<std::pair<int32_t, int32_t>> expect;
  // 150000 keys drawn from 100000 dates are certain to repeat some, so the order by record number
  // across separate runs is tested along with the merge.
  for (int32_t rec = 1; rec <= 150000; ++rec) {
    const int32_t j = 2400000 + static_cast<int32_t>(rng() % 100000);
    TxbVariant v(0);
    v.PutDate(j);
    s.AddKey(&v, rec);
    expect.emplace_back(j, rec);
  }
  EXPECT_GT(s.RunCount(), 1);
  std::sort(expect.begin(), expect.end());
  TxbVariant k(0);
  int32_t rec = 0;
  size_t i = 0;
  while (s.GetNextKey(&k, rec)) {
    // Stops before reading past the expected list if the sorter returns too many keys; the size
    // check after the loop catches too few.
    ASSERT_LT(i, expect.size());
    ASSERT_EQ(k.TypeOfVar, xbvtDate);
    ASSERT_EQ(k.GetDate(), expect[i].first) << i;
    ASSERT_EQ(rec, expect[i].second) << i;
    ++i;
  }
  EXPECT_EQ(i, expect.size());
}

// Random keys against std::stable_sort on (prepared bytes, record number).
TEST(KeySorter, MatchesStableSort) {
  std::mt19937 rng(5);
  for (int kind = 0; kind < 3; ++kind) {
    for (int mode = 0; mode < 3; ++mode) {
      // Mode 0 is ascending, 1 descending and 2 ascending with unique keys.
      const bool ascend = mode != 1, unique = mode == 2;
      TxbSort s(9, unique, ascend);
      // `prep` holds bytes whose unsigned order is the sort order, `out` the bytes the sorter
      // should hand back.
      struct In {
        std::string prep;
        int32_t rec;
        std::string out;
      };
      std::vector<In> in;
      std::vector<int32_t> recs(3000);
      for (size_t i = 0; i < recs.size(); ++i) recs[i] = static_cast<int32_t>(i + 1);
      // Shuffled, so that adding order and record order differ and ties cannot come out right by
      // accident.
      std::shuffle(recs.begin(), recs.end(), rng);
      for (int32_t rec : recs) {
        TxbVariant v(0);
        std::string prep, out;
        if (kind == 0) {
          // Up to three characters, with blanks among them, give many duplicates and many keys
          // that differ in trailing blanks alone.
          std::string t(rng() % 4, ' ');
          for (auto& ch : t) ch = "AB C"[rng() % 4];
          v.PutString(t);
          out = t;
          while (!out.empty() && out.back() == ' ') out.pop_back();
          prep = out;
        } else if (kind == 1) {
          // Quarters from -25 to 24.75 are exact in binary, so the byte comparison involves no
          // rounding.
          const double d = (static_cast<int>(rng() % 200) - 100) / 4.0;
          v.PutFloat(d);
          out = FloatBytes(d);
          uint64_t u;
          std::memcpy(&u, &d, 8);
          // Makes the bits sort as unsigned numbers. Positive values get the top bit set, so 1.0
          // goes from 3FF0... to BFF0..., above the negatives. Negative values have all bits
          // inverted: -1.0 becomes 400F... and -2.0 becomes 3FFF..., which is lower, as needed.
          u = (u >> 63) ? ~u : (u | (1ull << 63));
          for (int b = 7; b >= 0; --b) prep.push_back(static_cast<char>(u >> (8 * b)));
        } else {
          const int32_t j = 2450000 + static_cast<int32_t>(rng() % 50);
          v.PutDate(j);
          out.assign(reinterpret_cast<const char*>(&j), 4);
          for (int b = 3; b >= 0; --b) prep.push_back(static_cast<char>(static_cast<uint32_t>(j) >> (8 * b)));
        }
        s.AddKey(&v, rec);
        in.push_back({prep, rec, out});
      }
      // Appends the record number, high byte first, to break ties. Records stay below 65536, so
      // its first byte is 0 and sorts below any text character; a shorter text thus stays ahead of
      // a longer one that starts with it.
      auto key = [](const In& a) {
        std::string k = a.prep;
        for (int b = 3; b >= 0; --b) k.push_back(static_cast<char>(static_cast<uint32_t>(a.rec) >> (8 * b)));
        return k;
      };
      std::stable_sort(in.begin(), in.end(), [&](const In& a, const In& b) {
        // Descending order swaps the two operands, which reverses the record numbers too. Bytes
        // are compared as uint8_t, because a signed char would put values from 0x80 up before the
        // others.
        auto ka = key(a), kb = key(b);
        return ascend ? std::lexicographical_compare(ka.begin(), ka.end(), kb.begin(), kb.end(),
                                                     [](char x, char y) { return (uint8_t)x < (uint8_t)y; })
                      : std::lexicographical_compare(kb.begin(), kb.end(), ka.begin(), ka.end(),
                                                     [](char x, char y) { return (uint8_t)x < (uint8_t)y; });
      });
      if (unique) {
        std::vector<In> u;
        // Equal keys are adjacent after the sort, so comparing with the last one kept is enough.
        // The first of each group stays, the one with the lowest record number.
        for (auto& e : in)
          if (u.empty() || u.back().prep != e.prep) u.push_back(e);
        in = u;
      }
      auto out = Drain(s);
      ASSERT_EQ(out.size(), in.size()) << kind << " " << mode;
      for (size_t i = 0; i < in.size(); ++i) {
        ASSERT_EQ(out[i].bytes, in[i].out) << kind << " " << mode << " at " << i;
        ASSERT_EQ(out[i].rec, in[i].rec) << kind << " " << mode << " at " << i;
      }
    }
  }
}

}  // namespace
}  // namespace vantrel::sorter_test
