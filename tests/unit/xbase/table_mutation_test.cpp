// A bounded, deterministic stand-in for the table fuzz target: tables made
// by the builders (every kind, with records and memos), cut and mutated
// from a fixed seed, each run through the harness.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "../../fuzz/table_fuzz_harness.h"
#include "xb_test_env.h"
#include "xbase/dbf_build.h"

namespace vantrel::table_mutation_test {
namespace {

// Packs a table and its memo file into one harness input: a split byte, the table bytes, then the
// memo bytes.
std::vector<uint8_t> BuiltSeed(char kind) {
  xbtest::ScratchDir dir;
  const std::string path = dir / "s.dbf";
  XBCREATEDBF2(path, kind, {"NAME,C,12,0", "AMT,N,8,2", "BORN,D,8,0", "OK,L,1,0", "NOTE,M,10,0"}).reset();
  {
    // The inner scope ends the table object's life before its files are read back below.
    auto t = XbOpenTable<XBO_dBaseFld>(path, "", true, false);
    for (int i = 0; i < 3; ++i) {
      t->XbBlank();
      t->XbStringPut("NAME", "N" + std::to_string(i));
      t->XbNumberPut("AMT", i * 1.5);
      t->XbStringPut("BORN", "19800101");
      // Memo lengths are 100, 400 and 700 bytes, so the records differ in memo size.
      t->XbStringPut("NOTE", std::string(static_cast<size_t>(100 + 300 * i), 'm'));
      t->XbAppend();
    }
  }
  auto dbf = xbtest::ReadBytes(path);
  auto memo = xbtest::ReadBytes(dir / (kind == 'F' ? "s.fpt" : "s.dbt"));
  std::vector<uint8_t> in;
  // The table's share of both files in 256ths, rounded down, plus one: 600 table and 1400 memo
  // bytes give 76 + 1 = 77.
  in.push_back(static_cast<uint8_t>(dbf.size() * 256 / (dbf.size() + memo.size()) + 1));
  in.insert(in.end(), dbf.begin(), dbf.end());
  in.insert(in.end(), memo.begin(), memo.end());
  return in;
}

TEST(TableMutation, BuiltTablesAndMutationsRaiseOnlyExpectedErrors) {
  std::vector<std::vector<uint8_t>> seeds = {BuiltSeed('C'), BuiltSeed('4'), BuiltSeed('F')};
  // The committed seeds: peer-made tables and inputs that once failed.
  const std::string dir = std::string(VANTREL_TESTS_DIR "/fuzz/table_seeds");
  if (DIR* d = opendir(dir.c_str())) {
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    // Directory order is unspecified, and seeds are later picked by index, so sorting keeps each
    // round repeatable.
    std::sort(names.begin(), names.end());
    for (const auto& n : names) seeds.push_back(xbtest::ReadBytes(dir + "/" + n));
  }
  ASSERT_GE(seeds.size(), 8u);
  // Sleeps that go through the hook return at once, which keeps 600 rounds quick.
  XbSetSleepHook([](int32_t) {});
  std::mt19937 rng(3001);
  for (const auto& s : seeds) ASSERT_NO_THROW(fuzz::RunTableInput(s.data(), s.size()));
  for (int round = 0; round < 600; ++round) {
    std::vector<uint8_t> in = seeds[rng() % seeds.size()];
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && in.size() > 2; ++e) {
      // Offsets run from 1 to size - 1, leaving out the split byte. About one edit in three aims
      // at the first 200 bytes. The loop's size check keeps both divisors above zero.
      const size_t at = 1 + (rng() % 3 == 0 ? rng() % std::min<size_t>(in.size() - 1, 200) : rng() % (in.size() - 1));
      switch (rng() % 4) {
        case 0: in[at] = static_cast<uint8_t>(rng()); break;
        case 1: in[at] = static_cast<uint8_t>(in[at] ^ (1u << (rng() % 8))); break;
        // The new length lies between 2 and the current size, so a cut never removes the split
        // byte.
        case 2: in.resize(2 + rng() % (in.size() - 1)); break;
        case 3: in[0] = static_cast<uint8_t>(rng()); break;
      }
    }
    try {
      fuzz::RunTableInput(in.data(), in.size());
    } catch (const std::exception& ex) {
      FAIL() << "round " << round << ": " << ex.what();
    }
  }
  XbSetSleepHook(nullptr);
  const std::string cleanup = "rm -rf '" + fuzz::TableScratch() + "'";
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

}  // namespace
}  // namespace vantrel::table_mutation_test
