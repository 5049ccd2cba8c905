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

#include "../unit/engine/compiler/compile_harness.h"

namespace {

std::string gDir;

// The scratch folder of this process (under TMPDIR when set), removed when
// the process ends.
vantrel::test::TCompileHarness& Harness() {
  static vantrel::test::TCompileHarness* h = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vantrel-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    gDir = pattern;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(gDir, ec);
    });
    return new vantrel::test::TCompileHarness(gDir);
  }();
  return *h;
}

bool WithBaseDefinitions() {
  static const bool on = [] {
    const char* v = std::getenv("VANTREL_FUZZ_BASE");
    return v != nullptr && *v == '1';
  }();
  return on;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  Harness().Compile(std::string_view(reinterpret_cast<const char*>(Data), Size), WithBaseDefinitions());
  return 0;
}
