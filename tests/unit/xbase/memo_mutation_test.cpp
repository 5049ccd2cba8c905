// A bounded, deterministic stand-in for the memo fuzz target: the seed
// files (peer-made and builder-shaped), mutated from a fixed seed (byte
// changes, cuts, splices, block numbers and header fields set to edge
// values), each run through the harness.  Nothing but EZivazadError may
// come out, and nothing may hang or crash.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "../../fuzz/memo_fuzz_harness.h"
#include "xb_test_env.h"

namespace vantrel::memo_mutation_test {
namespace {

std::vector<std::vector<uint8_t>> Seeds() {
  const std::string dir = std::string(VANTREL_TESTS_DIR "/fuzz/memo_seeds");
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::vector<uint8_t>> seeds;
  for (const auto& n : names) seeds.push_back(xbtest::ReadBytes(dir + "/" + n));
  return seeds;
}

void PutLE32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (at + 4 > b.size()) return;
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST(MemoMutation, SeedsAndMutationsRaiseOnlyEngineErrors) {
  const auto seeds = Seeds();
  ASSERT_GE(seeds.size(), 7u);
  // Failed reads and writes retry after a pause; no need to wait here.
  XbSetSleepHook([](int32_t) {});
  std::mt19937 rng(1307);
  const uint32_t edges[] = {0, 1, 2, 7, 8, 63, 64, 511, 512, 513, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x10000};
  for (const auto& s : seeds) ASSERT_NO_THROW(fuzz::RunMemoInput(s.data(), s.size()));
  for (int round = 0; round < 1000; ++round) {
    std::vector<uint8_t> in = seeds[rng() % seeds.size()];
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits && in.size() > 5; ++e) {
      switch (rng() % 6) {
        case 0: in[rng() % in.size()] = static_cast<uint8_t>(rng()); break;
        case 1: in.resize(5 + rng() % (in.size() - 4)); break;
        case 2: {  // a header or block field set to an edge value
          const size_t field = 5 + (rng() % 2 ? (rng() % 6) * 4 : 512 * (rng() % 8) + (rng() % 2) * 4);
          PutLE32(in, field, edges[rng() % std::size(edges)]);
          break;
        }
        case 3: PutLE32(in, 1, edges[rng() % std::size(edges)]); break;  // the block number
        case 4: in[0] = static_cast<uint8_t>(rng() % 3); break;
        case 5: {  // splice a piece of itself
          const size_t from = 5 + rng() % (in.size() - 5), len = rng() % 64;
          const size_t to = 5 + rng() % (in.size() - 5);
          for (size_t i = 0; i < len && from + i < in.size() && to + i < in.size(); ++i) in[to + i] = in[from + i];
          break;
        }
      }
    }
    try {
      fuzz::RunMemoInput(in.data(), in.size());
    } catch (const std::exception& ex) {
      FAIL() << "round " << round << ": " << ex.what();
    }
  }
  XbSetSleepHook(nullptr);
  const std::string cleanup = "rm -rf '" + fuzz::MemoScratch() + "'";
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

}  // namespace
}  // namespace vantrel::memo_mutation_test
