// A bounded, deterministic stand-in for the SQL statement fuzz target: the
// seed statements, then mutations of them from a fixed seed (keywords,
// operators, quotes, brackets and names inserted, characters deleted and
// replaced, pieces of other seeds spliced in), each run through a fresh
// engine over the harness's scratch catalog.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../../fuzz/sql_fuzz_harness.h"

namespace vantrel {
namespace {

TEST(SqlMutation, SeedsAndMutationsRaiseOnlyExpectedErrors) {
  const std::string dir = std::string(VANTREL_TEST_DATA) + "/../fuzz/sql_seeds";
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> seeds;
  for (const auto& n : names) {
    std::ifstream in(dir + "/" + n, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    seeds.push_back(bytes.str());
  }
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
    std::string in = seeds[rng() % seeds.size()];
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = in.empty() ? 0 : rng() % (in.size() + 1);
      const std::string piece = vocab[rng() % std::size(vocab)];
      switch (rng() % 4) {
        case 0: in.insert(at, piece); break;
        case 1:
          if (at < in.size()) in.erase(at, 1 + rng() % 6);
          break;
        case 2:
          if (at < in.size()) in.replace(at, 1, piece);
          break;
        case 3: {
          const std::string& other = seeds[rng() % seeds.size()];
          const size_t from = rng() % (other.size() + 1);
          in.insert(at, other.substr(from, rng() % 24));
          break;
        }
      }
    }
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
