// A bounded, deterministic stand-in for the SQL statement fuzz target: the
// seed statements, then mutations of them from a fixed seed (keywords,
// operators, quotes, brackets and names inserted, characters deleted and
// replaced, pieces of other seeds spliced in), each run through a fresh
// engine over the harness's scratch catalog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "../../fuzz/mutation_rounds.h"
#include "../../fuzz/sql_fuzz_harness.h"

namespace vantrel {
namespace {

TEST(SqlMutation, SeedsAndMutationsRaiseOnlyExpectedErrors) {
  const std::vector<std::string> seeds = fuzz::ReadSeeds(std::string(VANTREL_TESTS_DIR "/fuzz/sql_seeds"));
  ASSERT_GE(seeds.size(), 20u);
  const char* const vocab[] = {"(", ")", "'", ",", ";", " ", "+", "-", "*", "/", "=", "<", ">", "<>", "*=", "#",
                               "/;", "\"", "\t", "SELECT ", " FROM ", " WHERE ", " AND ", " OR ", " NOT ", " in (",
                               "select ", " GROUP BY ", " ORDER BY ", " HAVING ", " AS ", "count(*)", "sum(",
                               "DELETE", "UPDATE ", " SET ", "INSERT INTO ", " VALUES (", "t", "u", "x.", "id",
                               "name", "1", "0", "2.5", "'a'", "''", "replace(", "format(", "'%5d'", "dateadd(",
                               "left(", "mid(", "easter(", "1.2.3", "\x01", "\xff", "DROP TABLE ", "ALTER TABLE ",
                               "ASSIGN TO v ", "SAVE TABLE ", "RELEASE TABLE ", "COMMIT", "ROLLBACK"};
  for (const auto& s : seeds) fuzz::RunSqlInput(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  std::mt19937 rng(4242);
  for (int round = 0; round < 3000; ++round) {
    const std::string in = fuzz::Mutate(seeds, vocab, rng, 6, 24);
    try {
      fuzz::RunSqlInput(reinterpret_cast<const uint8_t*>(in.data()), in.size());
    } catch (const std::exception& ex) {
      FAIL() << "round " << round << " on \"" << in << "\": " << ex.what();
    }
  }
  const std::string cleanup = "rm -rf '" + fuzz::SqlScratch() + "'";
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

}  // namespace
}  // namespace vantrel
