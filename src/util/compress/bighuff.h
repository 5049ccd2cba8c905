// Static Huffman coder whose code tree travels in the stream:
//   N      signed 32-bit little-endian: the number of code bits (0 for empty
//          input, and then nothing follows)
//   tree   pre-order, inner node = bit 1 then GAUCHE then DROITE, leaf = bit 0
//          then its byte in 8 bits; padded to a 32-bit word
//   data   the code of every input byte; padded to a 32-bit word
// Codes may be up to 255 bits long.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "rtl/streams.h"

namespace vantrel {

using THISTOGRAMME = std::array<int64_t, 256>;

// Seeks SOURCE to 0 and appends the stream at DESTINATION's position.
// Raises EStreamError (writing nothing) when N would pass 2,147,483,647.
void HUFFMAN_COMPRESSE(TStream& SOURCE, TStream& DESTINATION);
// Seeks SOURCE to 0 and appends the decoded bytes at DESTINATION's
// position.  A damaged or cut stream raises (EReadError, EStreamError) and
// writes nothing.
void HUFFMAN_DECOMPRESSE(TStream& SOURCE, TStream& DESTINATION);

// OUTSTR changes only when the stream routine returns.
void BIGHUFF_COMPRESS(const std::string& INSTR, std::string& OUTSTR);
void BIGHUFF_DECOMPRESS(const std::string& INSTR, std::string& OUTSTR);

// The code length of every byte value for a histogram (0 for a value that
// does not occur), and the total number of code bits N.
std::array<int, 256> BIGHUFF_CODELENGTHS(const THISTOGRAMME& counts);
int64_t BIGHUFF_CODEBITS(const THISTOGRAMME& counts);
// N as the stream stores it; EStreamError when it passes 2,147,483,647.
int32_t BIGHUFF_STREAMBITS(const THISTOGRAMME& counts);

}  // namespace vantrel
