// libFuzzer entry for the expression parser (make fuzz).
#include <cstddef>
#include <cstdint>

#include "expr_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantrel::fuzz::RunExprInput(data, size);
  return 0;
}
