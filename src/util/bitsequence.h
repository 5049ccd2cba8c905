// Bit sequences of up to 32 bits with their length.  Bit 0 is the first bit
// of the sequence.  A length above 32 (a concatenation can make one) stands
// for a sequence whose bits from 32 up are 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vantrel {

struct BITSEQ {
  uint32_t BITS;
  uint8_t BLEN;  // BITLENGTH: 0..32 in use
};
using BITSEQPOINTER = BITSEQ*;
static_assert(sizeof(BITSEQ) == 8 && alignof(BITSEQ) == 4);

namespace bitseq_detail {
constexpr std::array<uint8_t, 256> MakeReversedByte() {
  std::array<uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned r = 0;
    for (int i = 0; i < 8; ++i)
      if (b & (1u << i)) r |= 0x80u >> i;
    t[b] = static_cast<uint8_t>(r);
  }
  return t;
}
}  // namespace bitseq_detail

// Entry b is b with its eight bits in reverse order.
inline constexpr std::array<uint8_t, 256> REVERSEDBYTE = bitseq_detail::MakeReversedByte();

// Bit i goes to BLEN - 1 - i; bits beyond the length become 0.
void BITSEQREVERSE(BITSEQ& BS);
// BLEN characters "0"/"1", bit 0 first.
std::string BITSEQASSTRING(const BITSEQ& BS);
// B1 then B2; the summed length is kept even above 32, and then the line
// "bit sequence concatenation overflow" goes to standard output.
BITSEQ BITSEQPLUS(const BITSEQ& B1, const BITSEQ& B2);
// Equal lengths and, for a length above 0, equal BITS in all 32 bits.
bool BITSEQEQUAL(const BITSEQ& B1, const BITSEQ& B2);

}  // namespace vantrel
