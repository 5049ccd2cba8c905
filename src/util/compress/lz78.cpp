/*
 * Grows a dictionary of phrases while compressing, writing each new phrase as a known one plus one
 * byte; decoding rebuilds the same dictionary in the same order. Both directions start from the
 * 256 single bytes and apply WidthRule after each addition, which keeps their code widths in step.
 * Output is gathered in memory and written once at the end, so an exception while decoding leaves
 * DESTINATION untouched.
 */
#include "util/compress/lz78.h"

#include "util/compress/bit_stream.h"
#include "util/compress/phrase_table.h"

namespace vantrel {

namespace {

using namespace compress_detail;

constexpr int32_t kRoot = -1;

// After every added phrase: (1 shl BIT) + 1 codes make BIT grow.
inline void WidthRule(unsigned& bit, int64_t codes) {
  // At 257 codes the highest is 256, which no longer fits in 8 bits, so the width becomes 9.
  if ((int64_t{1} << bit) + 1 == codes) ++bit;
}

}  // namespace

void LZ_COMPRESSE(TStream& SOURCE, TStream& DESTINATION) {
  SOURCE.Seek(0, TStream::soFromBeginning);
  const std::string data = ReadRest(SOURCE);
  std::string out;
  out.reserve(data.size() / 2 + 16);
  BitWriter w(out);
  PhraseMap map;
  int32_t codes = 256;
  unsigned bit = 8;
  int32_t node = kRoot;
  for (unsigned char c : data) {
    if (node == kRoot) {
      node = c;
      continue;
    }
    const int32_t child = map.Find(node, c);
    if (child >= 0) {
      node = child;
      continue;
    }
    map.Add(node, c, codes++);
    w.Bit(true);
    w.Put(static_cast<uint32_t>(node), bit);
    w.Put(c, 8);
    WidthRule(bit, codes);
    // c went out with the phrase, so the next phrase starts at the byte after it.
    node = kRoot;
  }
  w.Bit(false);
  if (node == kRoot) {
    w.Bit(false);
  } else {
    // A leftover match is already in the dictionary, so its code alone completes the data.
    w.Bit(true);
    w.Put(static_cast<uint32_t>(node), bit);
  }
  w.Align();
  DESTINATION.Write(out.data(), static_cast<int64_t>(out.size()));
}

void LZ_DECOMPRESSE(TStream& SOURCE, TStream& DESTINATION) {
  const std::string in = ReadRest(SOURCE);
  BitReader r(Bytes(in), in.size());
  PhraseList phrases(0);
  unsigned bit = 8;
  std::string out;
  for (;;) {
    const bool add = r.Bit();
    // Bits past the end read as 0 and would pass for the end mark, so test before using them.
    if (r.PastEnd()) Truncated();
    if (add) {
      const int32_t code = static_cast<int32_t>(r.Get(bit));
      const auto c = static_cast<uint8_t>(r.Get(8));
      if (r.PastEnd()) Truncated();
      if (code >= phrases.Count()) BadIndex(code);
      phrases.Add(code, c);
      phrases.Emit(phrases.Count() - 1, out);
      WidthRule(bit, phrases.Count());
      continue;
    }
    const bool last = r.Bit();
    if (r.PastEnd()) Truncated();
    if (last) {
      const int32_t code = static_cast<int32_t>(r.Get(bit));
      if (r.PastEnd()) Truncated();
      if (code >= phrases.Count()) BadIndex(code);
      phrases.Emit(code, out);
    }
    break;
  }
  DESTINATION.Write(out.data(), static_cast<int64_t>(out.size()));
}

void LZ_COMPRESS(const std::string& INSTR, std::string& OUTSTR) {
  RunOverStrings(INSTR, OUTSTR, [](TStream& s, TStream& d) { LZ_COMPRESSE(s, d); });
}

void LZ_DECOMPRESS(const std::string& INSTR, std::string& OUTSTR) {
  RunOverStrings(INSTR, OUTSTR, [](TStream& s, TStream& d) { LZ_DECOMPRESSE(s, d); });
}

}  // namespace vantrel
