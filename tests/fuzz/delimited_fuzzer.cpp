// libFuzzer entry for the delimited-text reader and the CSV data set (make
// fuzz).  A broken round trip stops the run with its description.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "delimited_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string fault = vantrel::fuzz::RunDelimitedInput(data, size);
  if (!fault.empty()) {
    std::fprintf(stderr, "delimited_fuzzer: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
