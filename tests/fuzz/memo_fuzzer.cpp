// libFuzzer entry for the memo objects (make fuzz).
#include <cstddef>
#include <cstdint>

#include "memo_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantrel::fuzz::RunMemoInput(data, size);
  return 0;
}
