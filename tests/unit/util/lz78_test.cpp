#include "util/compress/lz78.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "compress_corpus.h"
#include "rtl/exceptions.h"
#include "rtl/streams.h"

namespace vantrel {
namespace {

using test::Hex;
using test::Unhex;

const auto Lz78Pack = test::Through<LZ_COMPRESS>;
const auto Lz78Unpack = test::Through<LZ_DECOMPRESS>;

TEST(Lz78Vectors, KnownStreams) {
  struct Case {
    const char *input, *stream;
  } cases[] = {
      {"", "00 00 00 00"},
      // bit 1, code 97 in 8 bits, byte 97; then bits 0 1 and code 97 in 9 bits.
      {"aaa", "10 a6 b0 b0"},
      // bit 1, code 97, byte 98; then bits 0 0.
      {"ab", "00 00 b1 b0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(Lz78Pack(c.input)), c.stream) << c.input;
    EXPECT_EQ(Lz78Unpack(Unhex(c.stream)), c.input) << c.input;
  }
  for (const char* s : {"", "aaa", "ab"}) EXPECT_EQ(Lz78Unpack(Lz78Pack(s)), s);
}

TEST(Lz78RoundTrip, Corpus) {
  test::ExpectCorpusRoundTrips(Lz78Pack, Lz78Unpack);
}

TEST(Lz78Streams, CompressSeeksToZeroDecompressReadsFromThePosition) {
  const std::string text = "abracadabra abracadabra";
  const std::string packed = Lz78Pack(text);
  TMemoryStream src, dst;
  src.Write(text.data(), static_cast<int64_t>(text.size()));
  src.Seek(5, TStream::soFromBeginning);
  dst.Write("KEEP", 4);
  LZ_COMPRESSE(src, dst);
  EXPECT_EQ(dst.DataString(), "KEEP" + packed);
  TMemoryStream in, out;
  in.Write("junk", 4);
  in.Write(packed.data(), static_cast<int64_t>(packed.size()));
  in.Seek(4, TStream::soFromBeginning);
  out.Write("xy", 2);
  LZ_DECOMPRESSE(in, out);
  EXPECT_EQ(out.DataString(), "xy" + text);
}

TEST(Lz78Damage, RefusedWithOutputUnchanged) {
  // A stream of all 1 bits adds phrases until the input ends.
  std::string out = "unchanged";
  EXPECT_THROW(LZ_DECOMPRESS(std::string(64, '\xFF'), out), Exception);
  EXPECT_EQ(out, "unchanged");
  EXPECT_THROW(LZ_DECOMPRESS("", out), EReadError);
  EXPECT_THROW(LZ_DECOMPRESS("\x10\xa6", out), EReadError);
  // Bit 1, code 0, byte 0 (257 codes, width 9), bits 0 1, code 257: at the
  // number of codes.
  // 1 00000000 00000000 0 1 100000001 -> 1000 0000 0000 0000 0011 0000 0001 0000
  EXPECT_THROW(LZ_DECOMPRESS(Unhex("10 30 00 80"), out), EListError);
  // The same with code 1: the phrase of byte 1.
  EXPECT_EQ(Lz78Unpack(Unhex("10 20 00 80")), std::string("\0\0\x01", 3));
  EXPECT_EQ(out, "unchanged");
}

TEST(Lz78Damage, RandomAndCutStreamsAlwaysReturn) {
  test::ExpectDamagedStreamsReturn(78, Lz78Pack, LZ_DECOMPRESS);
}

}  // namespace
}  // namespace vantrel
