/*
 * Runs a Huffman coder for byte strings and streams through fixed vectors, round trips and damaged
 * input. Most text passes through the wrappers Pack and Unpack, while hand-built histograms go
 * straight to the code-length and bit-count helpers, so very large totals need no real data. Codes
 * longer than 32 bits and the edge of the signed 32-bit bit count have their own cases.
 */
#include "util/compress/bighuff.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compress_corpus.h"
#include "rtl/exceptions.h"
#include "rtl/streams.h"

namespace vantrel {
namespace {

using test::Hex;
using test::Unhex;

const auto Pack = test::Through<BIGHUFF_COMPRESS>;
const auto Unpack = test::Through<BIGHUFF_DECOMPRESS>;

// The vectors pin the layout: a little-endian 32-bit count, then tree bits and code bits, each
// padded to 32-bit words that fill from the top bit. For "ab" the tree word is 988C2000: 1 for the
// inner node, 0 and the eight bits of 'b', 0 and those of 'a'. So 'b' is code 0, 'a' is 1, and the
// data word is 80000000. "aaa" gains a second leaf of value 0, which still gives 'a' a one-bit
// code.
TEST(BigHuffVectors, KnownStreams) {
  struct Case {
    const char *input, *stream;
  } cases[] = {
      {"", "00 00 00 00"},
      {"ab", "02 00 00 00 00 20 8c 98 00 00 00 80"},
      {"aaa", "03 00 00 00 00 20 0c 80 00 00 00 e0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(Pack(c.input)), c.stream) << c.input;
    EXPECT_EQ(Unpack(Unhex(c.stream)), c.input) << c.input;
  }
}

TEST(BigHuffRoundTrip, Corpus) {
  test::ExpectCorpusRoundTrips(Pack, Unpack);
}

// The first n Fibonacci numbers from 1, 1.
std::vector<int64_t> Fibonacci(int n) {
  std::vector<int64_t> r;
  int64_t a = 1, b = 1;
  for (int i = 0; i < n; ++i) {
    r.push_back(a);
    const int64_t next = a + b;
    a = b;
    b = next;
  }
  return r;
}

// Fibonacci-weighted counts give the deepest trees: 40 values give codes
// of 39 bits, past the 32 bits of a single word.
TEST(BigHuffLongCodes, CodeTableBeyond32Bits) {
  THISTOGRAMME counts{};
  const std::vector<int64_t> fib = Fibonacci(40);
  for (size_t i = 0; i < fib.size(); ++i) counts[i] = fib[i];
  const auto lengths = BIGHUFF_CODELENGTHS(counts);
  int longest = 0;
  for (int v : lengths) longest = std::max(longest, v);
  EXPECT_EQ(longest, 39);
  // The Kraft sum of a full tree is exactly 1.
  long double kraft = 0;
  // Exact comparison works because the terms are powers of two: lengths 1, 2 and so on up to 39,
  // 39 add up to 1 without rounding. Length 0 marks an unused value and would wrongly add 1.
  for (int i = 0; i < 256; ++i)
    if (lengths[static_cast<size_t>(i)]) kraft += std::ldexp(1.0L, -lengths[static_cast<size_t>(i)]);
  EXPECT_EQ(kraft, 1.0L);
}

// About 15 MB whose byte counts follow the Fibonacci numbers: codes of up
// to 34 bits travel through the stream and back.
TEST(BigHuffLongCodes, RoundTripOfASkewedInput) {
  std::string data;
  const std::vector<int64_t> fib = Fibonacci(35);
  for (size_t i = 0; i < fib.size(); ++i) data.append(static_cast<size_t>(fib[i]), static_cast<char>(i));
  ASSERT_GT(data.size(), 14000000u);
  THISTOGRAMME counts{};
  for (unsigned char c : data) ++counts[c];
  const auto lengths = BIGHUFF_CODELENGTHS(counts);
  EXPECT_GT(*std::max_element(lengths.begin(), lengths.end()), 32);
  const std::string packed = Pack(data);
  ASSERT_TRUE(Unpack(packed) == data);
}

TEST(BigHuffLimits, CodeBitCountBeyond31BitsIsRefused) {
  THISTOGRAMME counts{};
  // Two symbols get one-bit codes, so the total is the sum of the counts: 3,000,000,000 fits the
  // 64-bit result but not the signed 32-bit one.
  counts['a'] = 1500000000;
  counts['b'] = 1500000000;
  EXPECT_EQ(BIGHUFF_CODEBITS(counts), 3000000000LL);
  EXPECT_THROW(BIGHUFF_STREAMBITS(counts), EStreamError);
  counts['b'] = 600000000;
  EXPECT_EQ(BIGHUFF_CODEBITS(counts), 2100000000LL);
  EXPECT_EQ(BIGHUFF_STREAMBITS(counts), 2100000000);
  counts['a'] = 1547483647;  // exactly 2,147,483,647 bits
  EXPECT_EQ(BIGHUFF_STREAMBITS(counts), INT32_MAX);
  ++counts['a'];
  EXPECT_THROW(BIGHUFF_STREAMBITS(counts), EStreamError);
}

TEST(BigHuffStreams, SourceSeekAndDestinationAppend) {
  const std::string text = "hello, huffman";
  std::string want_packed;
  BIGHUFF_COMPRESS(text, want_packed);
  // The compressor and decompressor seek the source to 0; both write at the
  // destination's position and keep what stands before it.
  TMemoryStream src, dst;
  src.Write(text.data(), static_cast<int64_t>(text.size()));
  src.Seek(5, TStream::soFromBeginning);
  dst.Write("KEEP", 4);
  HUFFMAN_COMPRESSE(src, dst);
  EXPECT_EQ(dst.DataString(), "KEEP" + want_packed);
  TMemoryStream packed, back;
  packed.Write(want_packed.data(), static_cast<int64_t>(want_packed.size()));
  packed.Seek(5, TStream::soFromBeginning);
  back.Write("xy", 2);
  HUFFMAN_DECOMPRESSE(packed, back);
  EXPECT_EQ(back.DataString(), "xy" + text);
}

TEST(BigHuffDamage, RefusedWithOutputUnchanged) {
  struct Case {
    const char* what;
    std::string stream;
  } cases[] = {
      {"no count", "\x05\x00"},
      {"negative count", std::string("\xFF\xFF\xFF\xFF", 4)},
      {"count but no tree", std::string("\x05\x00\x00\x00", 4)},
      {"tree never reaches a leaf", std::string("\x05\x00\x00\x00", 4) + std::string(4000, '\xFF')},
      {"root is a leaf", std::string("\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80", 12)},
      {"data cut short", Pack("abcdefgh").substr(0, 12)},
      {"count above the data", std::string("\x40\x00\x00\x00", 4) + Pack("ab").substr(4)},
  };
  for (const Case& c : cases) {
    std::string out = "unchanged";
    EXPECT_ANY_THROW(BIGHUFF_DECOMPRESS(c.stream, out)) << c.what;
    EXPECT_EQ(out, "unchanged") << c.what;
  }
}

TEST(BigHuffDamage, RandomAndCutStreamsAlwaysReturn) {
  // Takes the raw routine instead of Unpack, because the helper presets the output and checks that
  // an exception leaves it alone. A flipped bit may still decode, so success is accepted too.
  test::ExpectDamagedStreamsReturn(77, Pack, BIGHUFF_DECOMPRESS);
}

}  // namespace
}  // namespace vantrel
