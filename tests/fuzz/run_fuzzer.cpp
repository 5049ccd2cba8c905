// libFuzzer target: compiles arbitrary text the way kq2 does (see
// compile_harness.h) and runs what compiles, bounded by a time budget
// through DOCONTINUE, so that a script that loops for ever is no finding.
// Only engine errors (of the compile or of the run) may come out; anything
// else (another exception, a crash, a leak, undefined behaviour) is a
// finding.  Standard input and output are /dev/null during the run.
// Built by `make fuzz` with clang (-fsanitize=fuzzer,address,undefined).
// VANTREL_FUZZ_BASE=1 declares the system library as well: its file and
// process routines then act for real, so run it from a scratch folder.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "fuzz_harness.h"

// A failed allocation is the script's EOutOfMemory, not a finding.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

vantrel::test::TCompileHarness& Harness() { return vantrel::fuzz::Harness("vantrel-run-fuzz"); }
using vantrel::fuzz::WithBaseDefinitions;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  Harness().CompileRun(std::string_view(reinterpret_cast<const char*>(Data), Size), WithBaseDefinitions(),
                       std::chrono::milliseconds(100));
  return 0;
}
