// libFuzzer entry for the MDX decimal key reader (make fuzz): the first 12
// bytes of the input are one stored numeric key.  Any bytes must read as a
// number without touching memory past the key, and a key written back from
// that number must read the same again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "xbase/mdx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantrel::XBFLTBCD in;
  std::memcpy(in.b, data, size < sizeof in.b ? size : sizeof in.b);
  const double v = vantrel::BCD2FLT(in);
  vantrel::XBFLTBCD out;
  vantrel::FLT2BCD(v, out);
  const double again = vantrel::BCD2FLT(out);
  if (std::isfinite(v) && std::fabs(v) < 1E15 && std::fabs(v) >= 1 &&
      std::fabs(again - v) > std::fabs(v) * 1E-15)
    std::abort();
  return 0;
}
