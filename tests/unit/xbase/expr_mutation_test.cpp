// A bounded, deterministic stand-in for the expression fuzz target: the
// seed expressions mutated from a fixed seed (characters replaced,
// inserted and deleted from a vocabulary of operators, quotes, brackets,
// names and digits; pieces spliced), each parsed, rebuilt and evaluated.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "../../fuzz/expr_fuzz_harness.h"
#include "../../fuzz/mutation_rounds.h"
#include "xb_test_env.h"

namespace vantrel::expr_mutation_test {
namespace {

TEST(ExprMutation, SeedsAndMutationsRaiseOnlyExpectedErrors) {
  const std::vector<std::string> seeds = fuzz::ReadSeeds(std::string(VANTREL_TESTS_DIR "/fuzz/expr_seeds"));
  ASSERT_GE(seeds.size(), 10u);
  const char* const vocab[] = {"(", ")", "\"", "'", "[", "]", "{", "}", ".", ",", "+", "-", "*", "/", "^", "=",
                               "<", ">", "#", "$", "!", " ", "NOT ", ".AND.", ".OR.", ".T.", "NAME", "AMT",
                               "BORN", "OK", "NOTE", "CUST.", "->", "UPPER(", "PADL(", "1", "0", "9.5", "\x01",
                               "\xff", "TRUE", "PI", "ZZZ(", "STR(", "CTOD(\"", "{2024", "1e5"};
  std::mt19937 rng(4242);
  for (const auto& s : seeds) fuzz::RunExprInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  for (int round = 0; round < 4000; ++round) {
    const std::string in = fuzz::Mutate(seeds, vocab, rng, 3, 12);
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
}  // namespace vantrel::expr_mutation_test
