// A bounded, deterministic stand-in for the delimited-text fuzz target: the
// committed seeds (and inputs that once failed), each mutated from a fixed
// seed with the bytes that matter to the format, run through the harness.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../../fuzz/delimited_fuzz_harness.h"

namespace vantrel {
namespace {

// Replays the seed files through the fuzz harness, first unchanged and then with 800 rounds of
// small random edits. The harness answers with a fault text, and an empty one means the input
// passed. Seed order and random numbers are both fixed, so a failing round can be repeated.
std::string DelimitedSeedBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DelimitedMutation, SeedsAndMutationsKeepEveryValue) {
  std::vector<std::string> seeds;
  const std::string dir = std::string(VANTREL_TESTS_DIR "/fuzz/delimited_seeds");
  if (DIR* d = opendir(dir.c_str())) {
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    // readdir promises no order, and the rounds pick seeds by index, so without sorting the same
    // random numbers would give other inputs elsewhere.
    std::sort(names.begin(), names.end());
    for (const auto& n : names) seeds.push_back(DelimitedSeedBytes(dir + "/" + n));
  }
  // Also catches a directory that could not be opened, and keeps the modulo by seeds.size() below
  // from dividing by zero.
  ASSERT_GE(seeds.size(), 6u);
  auto run = [](const std::string& in) {
    return fuzz::RunDelimitedInput(reinterpret_cast<const uint8_t*>(in.data()), in.size());
  };
  for (const auto& s : seeds) EXPECT_EQ(run(s), "") << s;
  // The quote is listed twice and so is drawn 2 times in 11. This is an array and not a string, so
  // sizeof counts exactly these bytes, the NUL included.
  static const char kBytes[] = {'"', '"', ',', ';', '\t', '|', '\r', '\n', ' ', 'a', '\0'};
  std::mt19937 rng(4181);
  for (int round = 0; round < 800; ++round) {
    std::string in = seeds[rng() % seeds.size()];
    const int edits = 1 + static_cast<int>(rng() % 4);
    // Stops at one byte, because the next line takes a remainder by in.size() - 1.
    for (int e = 0; e < edits && in.size() > 1; ++e) {
      // Ranges from 1 to size - 1, which leaves the first byte to case 4.
      const size_t at = 1 + rng() % (in.size() - 1);
      switch (rng() % 5) {
        case 0: in[at] = kBytes[rng() % sizeof kBytes]; break;
        case 1: in.insert(in.begin() + static_cast<std::ptrdiff_t>(at), kBytes[rng() % sizeof kBytes]); break;
        case 2: in.erase(at, 1); break;
        // Cuts the input to between 1 and its present length, so it never becomes empty.
        case 3: in.resize(1 + rng() % in.size()); break;
        case 4: in[0] = static_cast<char>(rng()); break;
      }
    }
    const std::string fault = run(in);
    ASSERT_EQ(fault, "") << "round " << round << " input " << testing::PrintToString(in);
  }
  const std::string cleanup = "rm -rf '" + fuzz::DelimitedScratch() + "'";
  EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

}  // namespace
}  // namespace vantrel
