/*
 * XORs a buffer with a mask built from the repeating key and the low eight bits of each position.
 * The mask does not depend on the data, so a second pass with the same key restores the bytes.
 */
#include "xbase/table_cipher.h"

#include <cstring>

namespace vantrel {

int32_t ENCRYPTION(const std::string& KEY, const void* BUFFERIN, void* BUFFEROUT, int32_t READORWRITE,
                   int32_t SIZE) {
  const uint8_t* in = static_cast<const uint8_t*>(BUFFERIN);
  uint8_t* out = static_cast<uint8_t*>(BUFFEROUT);
  if (KEY.empty()) {
    if (SIZE > 0 && in && out && in != out) std::memmove(out, in, static_cast<size_t>(SIZE));
    return 0;
  }
  if (in && out) {
    size_t p = 0;
    for (int32_t i = 0; i < SIZE; ++i) {
      out[i] = static_cast<uint8_t>(in[i] ^ (static_cast<uint8_t>(KEY[p]) | (i & 0xFF)));
      if (++p == KEY.size()) p = 0;
    }
  }
  return READORWRITE != 0 ? 1 : -1;
}

}  // namespace vantrel
