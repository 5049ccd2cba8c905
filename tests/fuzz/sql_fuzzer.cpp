// libFuzzer entry for the text-file SQL engine's statements (make fuzz).
#include <cstddef>
#include <cstdint>

#include "sql_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantrel::fuzz::RunSqlInput(data, size);
  return 0;
}
