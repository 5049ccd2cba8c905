// libFuzzer entry for the table reader (make fuzz).
#include <cstddef>
#include <cstdint>

#include "table_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantrel::fuzz::RunTableInput(data, size);
  return 0;
}
