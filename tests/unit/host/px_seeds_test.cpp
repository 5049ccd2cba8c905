// The .px reader's fuzz seeds and the inputs fuzzing found faults with:
// each is refused (the document left alone) or read, and a document read
// comes back from its own image.
#include <gtest/gtest.h>

#include "../../fuzz/fuzz_seeds.h"
#include "host/px_image.h"

namespace vantrel {
namespace {

TEST(PxSeeds, EverySeedIsReadOrRefused) {
  const auto seeds = fuzz::FuzzSeeds("px");
  ASSERT_FALSE(seeds.empty());
  for (const auto& [name, bytes] : seeds) {
    SCOPED_TRACE(name);
    std::string doc = "untouched";
    if (!ReadPxImage(bytes, doc)) {
      EXPECT_EQ(doc, "untouched");
      continue;
    }
    std::string again;
    EXPECT_TRUE(ReadPxImage(MakePxImage(doc), again));
    EXPECT_EQ(again, doc);
  }
}

}  // namespace
}  // namespace vantrel
