// The decompressors' fuzz seeds and the inputs fuzzing found faults with,
// through the fuzz target's harness: refused with the library's error or
// decoded, never a crash, and every round trip gives the bytes back.
#include <gtest/gtest.h>

#include "../../fuzz/decompress_fuzz_harness.h"
#include "../../fuzz/fuzz_seeds.h"

namespace vantrel {
namespace {

TEST(DecompressSeeds, EverySeedIsDecodedOrRefused) {
  const auto seeds = fuzz::FuzzSeeds("decompress");
  ASSERT_FALSE(seeds.empty());
  for (const auto& [name, bytes] : seeds) {
    SCOPED_TRACE(name);
    EXPECT_NO_THROW(fuzz::RunDecompressInput(fuzz::SeedBytes(bytes), bytes.size()));
  }
}

}  // namespace
}  // namespace vantrel
