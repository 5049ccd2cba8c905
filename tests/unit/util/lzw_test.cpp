#include "util/compress/lzw.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "compress_corpus.h"
#include "rtl/exceptions.h"
#include "rtl/streams.h"
#include "util/compress/bit_stream.h"

namespace vantrel {
namespace {

using test::Hex;
using test::Unhex;

const auto LzwPack = test::Through<LZWCOMPRESS>;
const auto LzwUnpack = test::Through<LZWDECOMPRESS>;

// A stream of the given codes, each in its width.
std::string Codes(std::initializer_list<std::pair<uint32_t, unsigned>> codes) {
  std::string out;
  compress_detail::BitWriter w(out);
  for (auto [code, width] : codes) w.Put(code, width);
  w.Align();
  return out;
}

TEST(LzwVectors, KnownStreams) {
  EXPECT_EQ(Hex(LzwPack("")), "00 00 00 00");
  // Codes 99, 258 and 0 in 9 bits each.
  EXPECT_EQ(Hex(LzwPack("aaa")), "00 80 c0 31");
  EXPECT_EQ(LzwPack("aaa"), Codes({{99, 9}, {258, 9}, {0, 9}}));
  // The second code is the one being defined: its phrase is 'aa'.
  EXPECT_EQ(LzwUnpack(Unhex("00 80 c0 31")), "aaa");
  EXPECT_EQ(LzwUnpack(Unhex("00 00 00 00")), "");
  // Bits past the end read as 0: a stream cut after its last data code ends.
  EXPECT_EQ(LzwUnpack(Codes({{99, 9}})), "a");
  EXPECT_EQ(LzwUnpack(""), "");
}

TEST(LzwVectors, ResetWritesCodeOneIn17Bits) {
  // Random bytes add a phrase every two or three bytes: 1 MB resets.
  const std::string data = test::RandomBytes(1 << 20, 12);
  int resets = 0;
  const std::string packed = compress_detail::LzwCompressBytes(data, &resets);
  EXPECT_GE(resets, 1);
  EXPECT_EQ(packed, LzwPack(data));
  EXPECT_TRUE(LzwUnpack(packed) == data);
  // Follow the codes with the decoder's width rule: the first reset comes
  // after 65,279 added phrases, in 17 bits, and the width is 9 again.
  compress_detail::BitReader r(reinterpret_cast<const uint8_t*>(packed.data()), packed.size());
  unsigned bit = 9;
  int64_t codes = 258, data_codes = 0;
  for (;;) {
    const uint32_t code = r.Get(bit);
    if (code == 1) break;
    ASSERT_NE(code, 0u);
    if (data_codes++ > 0) ++codes;
    if ((int64_t{1} << bit) == codes) ++bit;
    ASSERT_LT(bit, 18u);
  }
  EXPECT_EQ(bit, 17u);
  EXPECT_EQ(data_codes, 65279);  // each data code but the first adds a phrase ...
  EXPECT_EQ(codes - 258, 65278);  // ... and the reset's own phrase is the 65,279th
  EXPECT_LT(r.Get(9), 258u + 256u);  // the next code is a 9-bit one-byte phrase
}

// Every final number of codes from 258 to beyond 2,048: where it is a power
// of two the decoder reads the end code one bit wider than it was written.
TEST(LzwVectors, EndCodeAtEveryWidthBoundary) {
  const std::string data = test::RandomBytes(2600, 33);
  for (size_t n = 1; n <= data.size(); ++n) {
    const std::string s = data.substr(0, n);
    ASSERT_EQ(LzwUnpack(LzwPack(s)), s) << n;
  }
}

TEST(LzwRoundTrip, Corpus) {
  test::ExpectCorpusRoundTrips(LzwPack, LzwUnpack);
}

TEST(LzwStreams, BothReadFromThePosition) {
  const std::string text = "to be or not to be, that is the question";
  TMemoryStream src, dst;
  src.Write("skip", 4);
  src.Write(text.data(), static_cast<int64_t>(text.size()));
  src.Seek(4, TStream::soFromBeginning);
  dst.Write("KEEP", 4);
  LZW_COMPRESSE(src, dst);
  EXPECT_EQ(dst.DataString(), "KEEP" + LzwPack(text));
  dst.Seek(4, TStream::soFromBeginning);
  TMemoryStream out;
  out.Write("xy", 2);
  LZW_DECOMPRESSE(dst, out);
  EXPECT_EQ(out.DataString(), "xy" + text);
}

TEST(LzwDamage, RefusedWithOutputUnchanged) {
  struct Case {
    const char* what;
    std::string stream;
  } cases[] = {
      {"code above the number of codes", Codes({{99, 9}, {300, 9}, {0, 9}})},
      {"code equal to the number of codes at the start", Codes({{258, 9}, {0, 9}})},
      {"code equal to the number of codes after a reset", Codes({{99, 9}, {1, 9}, {258, 9}, {0, 9}})},
  };
  for (const Case& c : cases) {
    std::string out = "unchanged";
    EXPECT_THROW(LZWDECOMPRESS(c.stream, out), EListError) << c.what;
    EXPECT_EQ(out, "unchanged") << c.what;
  }
  // A reset then valid codes decodes.
  EXPECT_EQ(LzwUnpack(Codes({{99, 9}, {1, 9}, {100, 9}, {0, 9}})), "ab");
}

TEST(LzwDamage, Width17OnlyTakesResetAndEnd) {
  const std::string data = test::RandomBytes(400000, 9);
  int resets = 0;
  const std::string packed = compress_detail::LzwCompressBytes(data, &resets);
  ASSERT_GE(resets, 1);
  // Find the first reset code (1 in 17 bits) and turn it into 3.
  compress_detail::BitReader r(reinterpret_cast<const uint8_t*>(packed.data()), packed.size());
  unsigned bit = 9;
  int64_t codes = 258;
  size_t bitpos = 0;
  bool prev = false;
  for (;;) {
    const uint32_t code = r.Get(bit);
    if (code == 1) break;
    bitpos += bit;
    if (prev) ++codes;
    prev = true;
    if ((int64_t{1} << bit) == codes) ++bit;
    ASSERT_LT(bit, 18u);
  }
  ASSERT_EQ(bit, 17u);
  std::string bad = packed;
  // The code's last bit is bit (bitpos + 16); set the one before it.
  const size_t target = bitpos + 15;
  const size_t word = target / 32, in_word = 31 - target % 32;
  bad[word * 4 + in_word / 8] = static_cast<char>(bad[word * 4 + in_word / 8] ^ (1 << (in_word % 8)));
  std::string out = "unchanged";
  EXPECT_THROW(LZWDECOMPRESS(bad, out), EListError);
  EXPECT_EQ(out, "unchanged");
}

TEST(LzwDamage, RandomAndCutStreamsAlwaysReturn) {
  test::ExpectDamagedStreamsReturn(79, LzwPack, LZWDECOMPRESS);
}

}  // namespace
}  // namespace vantrel
