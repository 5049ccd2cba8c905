/*
 * Reverses, prints, joins and compares bit sequences held as a 32-bit word and a length, where bit
 * 0 is the first bit.
 */
#include "util/bitsequence.h"

#include <cstdio>

#include "rtl/console.h"

namespace vantrel {

namespace {

uint32_t Reverse32(uint32_t v) {
  return static_cast<uint32_t>(REVERSEDBYTE[v & 0xFF]) << 24 | static_cast<uint32_t>(REVERSEDBYTE[(v >> 8) & 0xFF])
                                                                   << 16 |
         static_cast<uint32_t>(REVERSEDBYTE[(v >> 16) & 0xFF]) << 8 | REVERSEDBYTE[v >> 24];
}

}  // namespace

void BITSEQREVERSE(BITSEQ& BS) {
  const unsigned len = BS.BLEN;
  if (len == 0) {
    BS.BITS = 0;
  } else if (len <= 32) {
    // Shifting 1u by 32 is undefined, so the full length skips the mask. For length 3 and bits
    // 011, reversing the word and shifting it down by 29 gives 110.
    const uint32_t low = len == 32 ? BS.BITS : BS.BITS & ((1u << len) - 1);
    BS.BITS = Reverse32(low) >> (32 - len);
  } else {
    // Bit i lands at len - 1 - i = (31 - i) + (len - 32); past bit 31 it drops.
    const unsigned up = len - 32;
    BS.BITS = up >= 32 ? 0 : Reverse32(BS.BITS) << up;
  }
}

std::string BITSEQASSTRING(const BITSEQ& BS) {
  std::string s(BS.BLEN, '0');
  for (unsigned i = 0; i < BS.BLEN && i < 32; ++i)
    if ((BS.BITS >> i) & 1) s[i] = '1';
  return s;
}

BITSEQ BITSEQPLUS(const BITSEQ& B1, const BITSEQ& B2) {
  const unsigned sum = static_cast<unsigned>(B1.BLEN) + B2.BLEN;
  if (sum > 32) {
    WriteProgramOutput("bit sequence concatenation overflow\n");
  }
  // B2 goes above the bits of B1: 1 of length 1 and 1 of length 2 give 1 + 2 = 3.
  const uint32_t shifted = B1.BLEN >= 32 ? 0 : B2.BITS << B1.BLEN;
  return BITSEQ{B1.BITS + shifted, static_cast<uint8_t>(sum)};
}

bool BITSEQEQUAL(const BITSEQ& B1, const BITSEQ& B2) {
  // Two empty sequences are equal whatever BITS holds.
  return B1.BLEN == B2.BLEN && (B1.BLEN == 0 || B1.BITS == B2.BITS);
}

}  // namespace vantrel
