// A bounded, deterministic stand-in for the expression fuzz target: the
// seed expressions mutated from a fixed seed (characters replaced,
// inserted and deleted from a vocabulary of operators, quotes, brackets,
// names and digits; pieces spliced), each parsed, rebuilt and evaluated.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "../../fuzz/expr_fuzz_harness.h"
#include "xb_test_env.h"

namespace vantrel {
namespace {

TEST(ExprMutation, SeedsAndMutationsRaiseOnlyExpectedErrors) {
  const std::string dir = std::string(VANTREL_TEST_DATA) + "/../fuzz/expr_seeds";
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> seeds;
  for (const auto& n : names) {
    const auto b = xbtest::ReadBytes(dir + "/" + n);
    seeds.emplace_back(b.begin(), b.end());
  }
  ASSERT_GE(seeds.size(), 10u);
  const char* const vocab[] = {"(", ")", "\"", "'", "[", "]", "{", "}", ".", ",", "+", "-", "*", "/", "^", "=",
                               "<", ">", "#", "$", "!", " ", "NOT ", ".AND.", ".OR.", ".T.", "NAME", "AMT",
                               "BORN", "OK", "NOTE", "CUST.", "->", "UPPER(", "PADL(", "1", "0", "9.5", "\x01",
                               "\xff", "TRUE", "PI", "ZZZ(", "STR(", "CTOD(\"", "{2024", "1e5"};
  std::mt19937 rng(4242);
  for (const auto& s : seeds) fuzz::RunExprInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  for (int round = 0; round < 4000; ++round) {
    std::string in = seeds[rng() % seeds.size()];
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = in.empty() ? 0 : rng() % (in.size() + 1);
      const std::string piece = vocab[rng() % std::size(vocab)];
      switch (rng() % 4) {
        case 0: in.insert(at, piece); break;
        case 1:
          if (at < in.size()) in.erase(at, 1 + rng() % 3);
          break;
        case 2:
          if (at < in.size()) in.replace(at, 1, piece);
          break;
        case 3: {
          const std::string& other = seeds[rng() % seeds.size()];
          const size_t from = rng() % (other.size() + 1);
          in.insert(at, other.substr(from, rng() % 12));
          break;
        }
      }
    }
    try {
      fuzz::RunExprInput(reinterpret_cast<const uint8_t*>(in.data()), in.size());
    } catch (const std::exception& ex) {
      FAIL() << "round " << round << " on \"" << in << "\": " << ex.what();
    }
  }
  const std::string cleanup = "rm -rf '" + fuzz::ExprScratch() + "'";
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

}  // namespace
}  // namespace vantrel
