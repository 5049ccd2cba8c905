// The table cipher of enciphered DBF tables, memos and index pages.
//
// This is obfuscation, not protection: every byte is XORed with
// (key character or (position and $FF)), the key repeating and the
// position restarting with every call, so equal units give equal bytes and
// known plain bytes (blank-padded fields) reveal the key.  It stays because
// the file format depends on it.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

// Empty KEY: copies SIZE bytes (nothing when the buffers are one) and
// returns 0.  Otherwise transforms BUFFERIN into BUFFEROUT (they may be one
// buffer) and returns 1 when READORWRITE is not 0, else -1.
int32_t ENCRYPTION(const std::string& KEY, const void* BUFFERIN, void* BUFFEROUT, int32_t READORWRITE,
                   int32_t SIZE);
inline int32_t DBEncryption(const std::string& KEY, const void* BUFFERIN, void* BUFFEROUT, int32_t READORWRITE,
                            int32_t SIZE) {
  return ENCRYPTION(KEY, BUFFERIN, BUFFEROUT, READORWRITE, SIZE);
}

}  // namespace vantrel
