/*
 * Computes SHA-1 with big-endian words and length. Run feeds the padded blocks to Block, which
 * folds each into the five-word context; SHA1BYSTRING turns that into bytes, and SHA1HASH prints
 * those bytes as hex.
 */
#include <bit>

#include "util/digest/block_digest.h"
#include "util/digest/digests.h"

namespace vantrel {

namespace {

struct TSHA1CONTEXT {
  uint32_t HASH[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
};

void Block(TSHA1CONTEXT& c, const uint8_t* p) {
  uint32_t w[80];
  for (int i = 0; i < 16; ++i) w[i] = digest_detail::LoadBE(p + 4 * i);
  // Each later word depends on four earlier ones, so the schedule must be filled in rising order.
  for (int i = 16; i < 80; ++i) w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = c.HASH[0], b = c.HASH[1], cc = c.HASH[2], d = c.HASH[3], e = c.HASH[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) {
      f = (b & cc) | (~b & d);
      k = 0x5A827999u;
    } else if (i < 40) {
      f = b ^ cc ^ d;
      k = 0x6ED9EBA1u;
    } else if (i < 60) {
      f = (b & cc) | (b & d) | (cc & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ cc ^ d;
      k = 0xCA62C1D6u;
    }
    // t reads all five registers before the shifts below overwrite them.
    const uint32_t t = std::rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = cc;
    cc = std::rotl(b, 30);
    b = a;
    a = t;
  }
  c.HASH[0] += a;
  c.HASH[1] += b;
  c.HASH[2] += cc;
  c.HASH[3] += d;
  c.HASH[4] += e;
}

TSHA1CONTEXT Run(std::string_view s) {
  TSHA1CONTEXT c;
  digest_detail::ForEachPaddedBlock(s, true, [&](const uint8_t* b) { Block(c, b); });
  return c;
}

}  // namespace

TSHA1Digest SHA1BYSTRING(std::string_view S) {
  const TSHA1CONTEXT c = Run(S);
  TSHA1Digest d;
  // The high byte goes first: i = 0 shifts by 24, i = 3 by 0, and i = 4 starts the next word.
  for (int i = 0; i < 20; ++i) d[static_cast<size_t>(i)] = static_cast<uint8_t>(c.HASH[i / 4] >> (24 - 8 * (i % 4)));
  return d;
}

std::string SHA1HASH(std::string_view X) {
  std::string out;
  out.reserve(40);
  for (uint8_t b : SHA1BYSTRING(X)) digest_detail::AppendHexLower(out, b);
  return out;
}

}  // namespace vantrel
