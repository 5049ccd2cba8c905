// LZ6: a sliding-window coder whose literals, copy commands and end mark are
// symbols of one adaptive Huffman code.  The stream format and the encoder's
// search are fixed, so equal input gives equal output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

inline constexpr int32_t LZCODE_ENDOFFILEERROR = -21;

// Replaces OutData with the stream of InSource; returns its length in bytes
// (always even).
int32_t LZ6ENCODE(std::string_view InSource, std::string& OutData);

// Replaces OutData with the decoded bytes and returns their number.  When
// the stream ends before its end mark the result is LZCODE_ENDOFFILEERROR
// and OutData holds the bytes decoded up to that point.
int32_t LZ6DECODE(std::string_view InSource, std::string& OutData);

}  // namespace vantrel
