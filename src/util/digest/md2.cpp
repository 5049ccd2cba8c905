/*
 * Computes MD2 in one pass: whole 16-byte blocks go straight from the input through Transform,
 * then the padded tail, then the running checksum as a last block. Transform updates the chaining
 * state and the checksum together, so the blocks must come in message order. The digest is the
 * first 16 bytes of STATE.
 */
#include "util/digest/digests.h"

namespace vantrel {

namespace {

// The substitution table of MD2, built from the digits of pi.
constexpr uint8_t PI_SUBST[256] = {
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,  98,  167, 5,   243, 192, 199,
    115, 140, 152, 147, 43,  217, 188, 76,  130, 202, 30,  155, 87,  60,  253, 212, 224, 22,  103, 66,  111, 24,
    138, 23,  229, 18,  190, 78,  196, 214, 218, 158, 222, 73,  160, 251, 245, 142, 187, 47,  238, 122, 169, 104,
    121, 145, 21,  178, 7,   63,  148, 194, 16,  137, 11,  34,  95,  33,  128, 127, 93,  154, 90,  144, 50,  39,
    53,  62,  204, 231, 191, 247, 151, 3,   255, 25,  48,  179, 72,  165, 181, 209, 215, 94,  146, 42,  172, 86,
    170, 198, 79,  184, 56,  210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4,   241, 69,  157, 112, 89,
    100, 113, 135, 32,  134, 91,  207, 101, 230, 45,  168, 2,   27,  96,  37,  173, 174, 176, 185, 246, 28,  70,
    97,  105, 52,  64,  126, 15,  85,  71,  163, 35,  221, 81,  175, 58,  195, 92,  249, 206, 186, 197, 234, 38,
    44,  83,  13,  110, 133, 40,  132, 9,   211, 223, 205, 244, 65,  129, 77,  82,  106, 220, 55,  200, 108, 193,
    171, 250, 36,  225, 123, 8,   12,  189, 177, 74,  120, 136, 149, 139, 227, 99,  232, 109, 233, 203, 213, 254,
    59,  0,   29,  57,  242, 239, 183, 14,  102, 88,  208, 228, 166, 119, 114, 248, 235, 117, 75,  10,  49,  68,
    80,  180, 143, 237, 31,  26,  219, 153, 141, 51,  159, 17,  131, 20};

// A mistyped table entry that repeats another value stops the build; two swapped entries would
// still pass.
constexpr bool IsPermutation() {
  bool seen[256] = {};
  for (uint8_t v : PI_SUBST) {
    if (seen[v]) return false;
    seen[v] = true;
  }
  return true;
}
static_assert(IsPermutation());

struct TMD2_CTX {
  uint8_t STATE[48] = {};  // the 16 state bytes and room for the block rounds
  uint8_t CHECKSUM[16] = {};
  int32_t COUNT = 0;
  uint8_t BUFFER[16] = {};
};

void Transform(TMD2_CTX& c, const uint8_t* block) {
  for (int i = 0; i < 16; ++i) {
    // STATE holds three parts: the chaining value in 0 to 15, the block in 16 to 31 and the XOR of
    // both in 32 to 47.
    c.STATE[16 + i] = block[i];
    c.STATE[32 + i] = static_cast<uint8_t>(c.STATE[i] ^ block[i]);
  }
  uint8_t t = 0;
  for (int round = 0; round < 18; ++round) {
    // Each byte is changed by the substitution of the byte just produced, so t links all 48
    // positions and carries on into the next round.
    for (int k = 0; k < 48; ++k) t = c.STATE[k] ^= PI_SUBST[t];
    t = static_cast<uint8_t>(t + round);
  }
  uint8_t l = c.CHECKSUM[15];
  // The checksum chains too: l starts as the last checksum byte and then holds the one just
  // written.
  for (int i = 0; i < 16; ++i) l = c.CHECKSUM[i] ^= PI_SUBST[block[i] ^ l];
}

}  // namespace

TMD2Digest MD2BYSTRING(std::string_view S) {
  TMD2_CTX c;
  const auto* p = reinterpret_cast<const uint8_t*>(S.data());
  size_t n = S.size();
  for (; n >= 16; n -= 16, p += 16) Transform(c, p);
  // RFC 1319 padding: n bytes of value n, then the checksum as a block.
  const uint8_t pad = static_cast<uint8_t>(16 - n);
  for (size_t i = 0; i < n; ++i) c.BUFFER[i] = p[i];
  for (size_t i = n; i < 16; ++i) c.BUFFER[i] = pad;
  Transform(c, c.BUFFER);
  uint8_t sum[16];
  for (int i = 0; i < 16; ++i) sum[i] = c.CHECKSUM[i];
  Transform(c, sum);
  TMD2Digest d;
  for (int i = 0; i < 16; ++i) d[static_cast<size_t>(i)] = c.STATE[i];
  return d;
}

}  // namespace vantrel
