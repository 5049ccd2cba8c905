// What the compile fuzz targets share: one compile harness per process over
// a scratch folder of its own (under TMPDIR when set), removed when the
// process ends, and the VANTREL_FUZZ_BASE=1 switch for the system library.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../unit/engine/compiler/compile_harness.h"

namespace vantrel::fuzz {

// Prefix names the scratch folder ("vantrel-fuzz" gives /tmp/vantrel-fuzz-XXXXXX).
inline vantrel::test::TCompileHarness& Harness(const char* Prefix) {
  static std::string dir;
  static vantrel::test::TCompileHarness* h = [Prefix] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + Prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    });
    return new vantrel::test::TCompileHarness(dir);
  }();
  return *h;
}

inline bool WithBaseDefinitions() {
  static const bool on = [] {
    const char* v = std::getenv("VANTREL_FUZZ_BASE");
    return v != nullptr && *v == '1';
  }();
  return on;
}

}  // namespace vantrel::fuzz
