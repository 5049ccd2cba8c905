// LZW coder with a growing code width and a dictionary reset.  Code 0 ends
// the stream, code 1 resets the dictionary, byte b is code b + 2; BIT starts
// at 9.  When the width would reach 17 the compressor writes code 1 in 17
// bits and starts over, so data codes are at most 16 bits wide.
#pragma once

#include <string>
#include <string_view>

#include "rtl/streams.h"

namespace vantrel {

// Both read from SOURCE's position and append at DESTINATION's position.
void LZW_COMPRESSE(TStream& SOURCE, TStream& DESTINATION);
// Bits beyond the end of the input read as 0 (so the stream ends).  A code
// above the number of codes, one equal to it with no previous phrase, or any
// code but 0 and 1 at width 17 raises EListError; nothing is written then.
void LZW_DECOMPRESSE(TStream& SOURCE, TStream& DESTINATION);

void LZWCOMPRESS(const std::string& INSTR, std::string& OUTSTR);
void LZWDECOMPRESS(const std::string& INSTR, std::string& OUTSTR);

namespace compress_detail {
// The compressor over bytes; counts its dictionary resets in *resets.
std::string LzwCompressBytes(std::string_view data, int* resets);
}  // namespace compress_detail

}  // namespace vantrel
