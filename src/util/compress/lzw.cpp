/*
 * Writes the code of the longest known phrase and adds that phrase plus the next byte to the
 * dictionary; the decoder infers the same entries from successive codes. It therefore runs one
 * entry behind the compressor, and the two width tests differ by one to match. A reset takes both
 * sides back to the single bytes and 9-bit codes.
 */
#include "util/compress/lzw.h"

#include "util/compress/bit_stream.h"
#include "util/compress/phrase_table.h"

namespace vantrel {

namespace compress_detail {

namespace {
constexpr int32_t kRoot = -1;
constexpr int32_t kEndCode = 0;
constexpr int32_t kResetCode = 1;
constexpr int32_t kFirstFree = 258;
constexpr unsigned kStartWidth = 9;
constexpr unsigned kResetWidth = 17;
}  // namespace

std::string LzwCompressBytes(std::string_view data, int* resets) {
  std::string out;
  out.reserve(data.size() + 16);
  BitWriter w(out);
  PhraseMap map;
  int32_t codes = kFirstFree;
  unsigned bit = kStartWidth;
  int32_t node = kRoot;
  for (unsigned char c : data) {
    if (node == kRoot) {
      node = c + 2;
      continue;
    }
    const int32_t child = map.Find(node, c);
    if (child >= 0) {
      node = child;
      continue;
    }
    map.Add(node, c, codes++);
    w.Put(static_cast<uint32_t>(node), bit);
    // At 513 codes the highest is 512, which needs 10 bits; the decoder then holds 512 codes.
    if ((int32_t{1} << bit) + 1 == codes) ++bit;
    if (bit == kResetWidth) {
      w.Put(kResetCode, kResetWidth);
      map.Clear();
      codes = kFirstFree;
      bit = kStartWidth;
      if (resets) ++*resets;
    }
    // c has not been written yet, so it opens the next phrase; its one-byte code stays valid after
    // a reset.
    node = c + 2;
  }
  if (node != kRoot) w.Put(static_cast<uint32_t>(node), bit);
  // If the data ends at 512 codes, the decoder already reads 10 bits while this is written in 9;
  // the extra bit is padding or past the end, so it reads as 0.
  w.Put(kEndCode, bit);
  w.Align();
  return out;
}

}  // namespace compress_detail

using namespace compress_detail;

void LZW_COMPRESSE(TStream& SOURCE, TStream& DESTINATION) {
  const std::string data = ReadRest(SOURCE);
  const std::string out = LzwCompressBytes(data, nullptr);
  DESTINATION.Write(out.data(), static_cast<int64_t>(out.size()));
}

void LZW_DECOMPRESSE(TStream& SOURCE, TStream& DESTINATION) {
  const std::string in = ReadRest(SOURCE);
  BitReader r(Bytes(in), in.size());
  PhraseList phrases(2);
  const int32_t fresh = phrases.Count();  // 258
  unsigned bit = kStartWidth;
  int32_t previous = -1;
  uint8_t first = 0;
  std::string out;
  for (;;) {
    const auto code = static_cast<int32_t>(r.Get(bit));
    if (code == kEndCode) break;
    if (code == kResetCode) {
      phrases.Truncate(fresh);
      bit = kStartWidth;
      // The first code after a reset has no predecessor, so it adds no phrase.
      previous = -1;
      continue;
    }
    // At width 17 the compressor writes only the reset and the end code.
    if (bit >= kResetWidth) BadIndex(code);
    const int32_t count = phrases.Count();
    if (code < count) {
      phrases.Emit(code, out);
      const uint8_t f = phrases.First(code);
      if (previous >= 0) phrases.Add(previous, f);
      first = f;
    } else if (code == count && previous >= 0) {
      // The code names the phrase still being built: previous plus its own first byte. Input "aaa"
      // gives codes 99, 258, 0, and 258 arrives while count is 258.
      phrases.Add(previous, first);
      phrases.Emit(code, out);
    } else {
      BadIndex(code);
    }
    previous = code;
    if ((int32_t{1} << bit) == phrases.Count()) ++bit;
  }
  DESTINATION.Write(out.data(), static_cast<int64_t>(out.size()));
}

void LZWCOMPRESS(const std::string& INSTR, std::string& OUTSTR) {
  RunOverStrings(INSTR, OUTSTR, [](TStream& s, TStream& d) { LZW_COMPRESSE(s, d); });
}

void LZWDECOMPRESS(const std::string& INSTR, std::string& OUTSTR) {
  RunOverStrings(INSTR, OUTSTR, [](TStream& s, TStream& d) { LZW_DECOMPRESSE(s, d); });
}

}  // namespace vantrel
