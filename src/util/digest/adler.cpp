#include "util/digest/checksums.h"

namespace vantrel {

namespace {
constexpr uint32_t kAdlerBase = 65521;
// Bytes that can be summed before a reduction is due: the largest n with
// 255 n (n + 1) / 2 + (n + 1) (BASE - 1) below 2^32 (as in RFC 1950's NMAX).
constexpr size_t kAdlerRun = 5552;
}  // namespace

void ADLER32BYCHAR(char Ch, uint32_t& Starting_CRC) {
  uint32_t s1 = Starting_CRC & 0xFFFF, s2 = Starting_CRC >> 16;
  s1 = (s1 + static_cast<uint8_t>(Ch)) % kAdlerBase;
  s2 = (s2 + s1) % kAdlerBase;
  Starting_CRC = (s2 << 16) | s1;
}

uint32_t ADLER32BYSTRING(std::string_view S, uint32_t Starting_CRC) {
  if (S.empty()) return Starting_CRC;
  // Reduce the start first so that the deferred reductions below cannot
  // overflow; the sums are the same modulo BASE as step-by-step reduction.
  uint32_t s1 = (Starting_CRC & 0xFFFF) % kAdlerBase, s2 = (Starting_CRC >> 16) % kAdlerBase;
  const auto* p = reinterpret_cast<const uint8_t*>(S.data());
  size_t n = S.size();
  while (n > 0) {
    const size_t run = n < kAdlerRun ? n : kAdlerRun;
    for (size_t i = 0; i < run; ++i) {
      s1 += p[i];
      s2 += s1;
    }
    s1 %= kAdlerBase;
    s2 %= kAdlerBase;
    p += run;
    n -= run;
  }
  return (s2 << 16) | s1;
}

}  // namespace vantrel
