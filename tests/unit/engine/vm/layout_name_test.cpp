#include "engine/base/build_layout.h"
#include "engine/base/engine_layout.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/vm/instruction_size.h"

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
  EXPECT_EQ(EngineKeepsPositions(), kInstructionPositions);
}

// Code compiled once for both layouts asks the linked machine for the sizes
// the per-layout code has as constants: every opcode's length agrees.
TEST(BuildLayout, RunTimeSizesAreTheConstants) {
  EXPECT_EQ(InstructionHeaderSize(), OCSIZE);
  for (uint32_t op = 0; op < kOpcodeCount; ++op)
    EXPECT_EQ(EngineInstructionLength(static_cast<opCode>(op)), InstructionLength(static_cast<opCode>(op)))
        << OpcodeName(op);
}

}  // namespace
}  // namespace vantrel
