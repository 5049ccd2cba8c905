// One run of the decompressors over arbitrary bytes: byte 0 picks the
// decoder (LZ6, the Huffman coder, LZ78, LZW, the SynLZ container and its
// three raw decoders) or a round trip through one coder (compress, then
// decompress must give the bytes back); the rest is the input.  A damaged
// stream may only be refused (an Exception, or the decoder's refusal
// result); anything else escapes to the caller (the fuzzer reports it, the
// seed test fails).
#pragma once

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "rtl/exceptions.h"
#include "util/compress/bighuff.h"
#include "util/compress/lz78.h"
#include "util/compress/lzw.h"
#include "util/compress/synlz.h"
#include "util/lz6.h"

namespace vantrel::fuzz {

// The largest plain length a raw SynLZ input may ask for here (the raw
// decoders write what the header says; their callers size the output).
inline constexpr int32_t kMaxSynLzPlain = 1 << 22;

inline void RunRawSynLz(int Which, const std::string& In) {
  // Exactly the input's bytes, so that a read past them is caught.
  std::vector<uint8_t> src(In.begin(), In.end());
  int32_t length = 0;
  if (src.size() >= 4 || (src.size() >= 2 && (src[1] & 0x80) == 0)) length = SYNLZDECOMPRESSDESTLEN(src.data());
  if (length < 0 || length > kMaxSynLzPlain) return;
  std::vector<uint8_t> dst(static_cast<std::size_t>(length));
  const auto size = static_cast<int32_t>(src.size());
  int32_t got = 0;
  switch (Which) {
    case 0: got = SYNLZDECOMPRESS1PAS(src.data(), size, dst.data()); break;
    case 1: got = SYNLZDECOMPRESS1B(src.data(), size, dst.data()); break;
    default: got = SYNLZDECOMPRESS2(src.data(), size, dst.data()); break;
  }
  if (got != 0 && got != length) throw std::logic_error("SynLZ decoder returned neither 0 nor the header's length");
}

inline void CheckRoundTrip(const std::string& Plain, const std::string& Back, const char* What) {
  if (Back != Plain) throw std::logic_error(std::string(What) + ": the round trip changed the bytes");
}

inline void RunDecompressInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return;
  const int which = Data[0] % 13;
  const std::string in(reinterpret_cast<const char*>(Data + 1), Size - 1);
  std::string out, back;
  try {
    switch (which) {
      case 0: LZ6DECODE(in, out); break;
      case 1: BIGHUFF_DECOMPRESS(in, out); break;
      case 2: LZ_DECOMPRESS(in, out); break;
      case 3: LZWDECOMPRESS(in, out); break;
      case 4: {
        std::string data = in;
        if (COMPRESSSYNLZ(data, false).empty() && data != in) throw std::logic_error("a refused container changed");
        break;
      }
      case 5: case 6: case 7: RunRawSynLz(which - 5, in); break;
      case 8:
        LZ6ENCODE(in, out);
        if (LZ6DECODE(out, back) != static_cast<int32_t>(in.size())) throw std::logic_error("LZ6: length");
        CheckRoundTrip(in, back, "LZ6");
        break;
      case 9: BIGHUFF_COMPRESS(in, out); BIGHUFF_DECOMPRESS(out, back); CheckRoundTrip(in, back, "Huffman"); break;
      case 10: LZ_COMPRESS(in, out); LZ_DECOMPRESS(out, back); CheckRoundTrip(in, back, "LZ78"); break;
      case 11: LZWCOMPRESS(in, out); LZWDECOMPRESS(out, back); CheckRoundTrip(in, back, "LZW"); break;
      default: {
        std::string data = in;
        if (COMPRESSSYNLZ(data, true) != "synlz" || COMPRESSSYNLZ(data, false) != "synlz")
          throw std::logic_error("SynLZ: a container round trip was refused");
        CheckRoundTrip(in, data, "SynLZ");
        break;
      }
    }
  } catch (const Exception&) {
    // A damaged stream refused with the library's error: as it should be.
  }
}

}  // namespace vantrel::fuzz
