// The message base's fuzz seeds and the inputs fuzzing found faults with,
// through the fuzz target's harness: read, written to and reindexed without
// a crash or an escaping error.
#include <gtest/gtest.h>

#include "../../../fuzz/fuzz_seeds.h"
#include "../../../fuzz/jam_fuzz_harness.h"

namespace vantrel {
namespace {

TEST(JamSeeds, EverySeedIsReadOrRefused) {
  const auto seeds = fuzz::FuzzSeeds("jam");
  ASSERT_FALSE(seeds.empty());
  for (const auto& [name, bytes] : seeds) {
    SCOPED_TRACE(name);
    EXPECT_NO_THROW(fuzz::RunJamInput(fuzz::SeedBytes(bytes), bytes.size()));
  }
  std::filesystem::remove_all(fuzz::JamScratch());
}

}  // namespace
}  // namespace vantrel
