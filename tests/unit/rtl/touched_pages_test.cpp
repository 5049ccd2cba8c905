#include "rtl/touched_pages.h"

#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using TRuns = std::vector<std::pair<const char*, const char*>>;

TRuns RunsOf(const void* P, std::size_t Size) {
  TRuns runs;
  ForEachTouchedRun(P, Size, [&](const char* B, const char* E) { runs.emplace_back(B, E); });
  return runs;
}

bool Covered(const TRuns& Runs, const char* At) {
  for (const auto& [b, e] : Runs)
    if (At >= b && At < e) return true;
  return false;
}

// A large zeroed block with bytes written far apart: the runs are in order,
// inside the block, cover every written byte, and leave out nearly all of
// it; a small block is one run, the whole block.
TEST(TouchedPages, RunsCoverWhatWasWrittenAndLittleElse) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t size = std::size_t{256} << 20;
  auto* block = static_cast<char*>(std::calloc(size, 1));
  ASSERT_NE(block, nullptr);
  const std::size_t offsets[] = {0, 5 * page + 3, size / 2, size / 2 + page, size - 1};
  for (std::size_t o : offsets) block[o] = 1;
  const TRuns runs = RunsOf(block, size);
  std::size_t covered = 0;
  const char* last = block;
  for (const auto& [b, e] : runs) {
    EXPECT_LE(last, b);
    EXPECT_LT(b, e);
    EXPECT_LE(e, block + size);
    covered += static_cast<std::size_t>(e - b);
    last = e;
  }
  for (std::size_t o : offsets) EXPECT_TRUE(Covered(runs, block + o)) << o;
  // Where the page map can be read the untouched pages are left out.
  if (access("/proc/self/pagemap", R_OK) == 0) {
    EXPECT_LT(covered, 64 * page);
  }

  const TRuns small = RunsOf(block + 10, 100);
  ASSERT_EQ(small.size(), 1u);
  EXPECT_EQ(small[0].first, block + 10);
  EXPECT_EQ(small[0].second, block + 110);
  EXPECT_TRUE(RunsOf(block, 0).empty());
  std::free(block);
}

}  // namespace
}  // namespace vantrel
