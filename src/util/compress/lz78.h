// LZ78 coder with a growing code width.  Codes 0..255 are the one-byte
// phrases; each new phrase is written as bit 1, its parent's code in BIT
// bits and its last byte in 8 bits.  The end is bits 0 0, or bits 0 1 and a
// last code.  BIT starts at 8 and grows when (1 shl BIT) + 1 codes exist.
#pragma once

#include <string>

#include "rtl/streams.h"

namespace vantrel {

// Seeks SOURCE to 0; appends at DESTINATION's position.
void LZ_COMPRESSE(TStream& SOURCE, TStream& DESTINATION);
// Reads from SOURCE's position; appends at DESTINATION's position.  A code
// at or above the number of codes raises EListError, a stream that ends
// before its end mark EReadError; nothing is written then.
void LZ_DECOMPRESSE(TStream& SOURCE, TStream& DESTINATION);

void LZ_COMPRESS(const std::string& INSTR, std::string& OUTSTR);
void LZ_DECOMPRESS(const std::string& INSTR, std::string& OUTSTR);

}  // namespace vantrel
