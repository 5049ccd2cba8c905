#include "engine/base/build_layout.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vantrel {
namespace {

// Each engine test binary is linked against one layout; the library and the
// test agree on which.
TEST(BuildLayout, LibraryAndTestAgreeOnTheLayout) {
#if VANTREL_INSTRUCTION_POSITIONS
  EXPECT_TRUE(kInstructionPositions);
  EXPECT_STREQ(EngineLayoutName(), "kq2");
#else
  EXPECT_FALSE(kInstructionPositions);
  EXPECT_STREQ(EngineLayoutName(), "brelvox2");
#endif
}

}  // namespace
}  // namespace vantrel
