// libFuzzer entry for the decompressors (make fuzz).
#include <cstddef>
#include <cstdint>

#include "decompress_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantrel::fuzz::RunDecompressInput(data, size);
  return 0;
}
