// libFuzzer target: compiles arbitrary text through Compile the way kq2 does
// (see compile_harness.h).  Only engine errors may come out; anything else
// (another exception, a crash, a leak, undefined behaviour) is a finding.
// Built by `make fuzz` with clang (-fsanitize=fuzzer,address,undefined),
// never by the default build.  VANTREL_FUZZ_BASE=1 compiles every input with
// the system library declared (slower, reaches the intrinsics).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_harness.h"

namespace {

vantrel::test::TCompileHarness& Harness() { return vantrel::fuzz::Harness("vantrel-fuzz"); }
using vantrel::fuzz::WithBaseDefinitions;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  Harness().Compile(std::string_view(reinterpret_cast<const char*>(Data), Size), WithBaseDefinitions());
  return 0;
}
