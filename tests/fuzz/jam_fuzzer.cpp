// libFuzzer entry for the JAM message base (make fuzz).
#include <cstddef>
#include <cstdint>

#include "jam_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantrel::fuzz::RunJamInput(data, size);
  return 0;
}
