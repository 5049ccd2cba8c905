// One-shot message digests of byte strings: MD2, MD4, MD5 and SHA-1 as
// digest bytes, and SHA-1, SHA-256 and RIPEMD-160 as lower-case hex text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

using TMD2Digest = std::array<uint8_t, 16>;
using TMD4Digest = std::array<uint8_t, 16>;
using TMD5Digest = std::array<uint8_t, 16>;
using TSHA1Digest = std::array<uint8_t, 20>;

TMD2Digest MD2BYSTRING(std::string_view S);
TMD4Digest MD4BYSTRING(std::string_view S);
TMD5Digest MD5BYSTRING(std::string_view S);
TSHA1Digest SHA1BYSTRING(std::string_view S);

// 40, 64 and 40 lower-case hexadecimal digits.
std::string SHA1HASH(std::string_view X);
std::string SHA256HASH(std::string_view X);
std::string RIPEMD160HASH(std::string_view X);

}  // namespace vantrel
