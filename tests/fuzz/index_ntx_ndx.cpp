// libFuzzer entry for the NDX and NTX readers (make fuzz).
#include <cstddef>
#include <cstdint>

#include "index_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantrel::fuzz::RunIndexInput(data, size);
  return 0;
}
