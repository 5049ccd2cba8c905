/*
 * Exercises two compressed formats and a hashed container around the first of them. Compress and
 * Decompress wrap the raw routines with properly sized buffers, and the tests feed them known
 * streams, round trips, inputs that end in a match and damaged data. Format 1 has two decoders
 * that must agree, while format 2 has its own. The container tests check that COMPRESSSYNLZ works
 * in place, returns its name on success, and returns an empty string with the data unchanged when
 * it refuses.
 */
#include "util/compress/synlz.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "compress_corpus.h"

namespace vantrel {
namespace {

using test::Hex;
using test::Unhex;

using Compressor = int32_t (*)(const void*, int32_t, void*);
using Decompressor = int32_t (*)(const void*, int32_t, void*);

std::string Compress(Compressor f, const std::string& s) {
  // The compressor is not told how large the buffer is, so the buffer must have the full
  // destination length beforehand; it is cut to the real size afterwards.
  std::string out(static_cast<size_t>(SYNLZCOMPRESSDESTLEN(static_cast<int32_t>(s.size()))), '\0');
  const int32_t n = f(s.data(), static_cast<int32_t>(s.size()), out.data());
  EXPECT_LE(n, static_cast<int32_t>(out.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// Decodes into a buffer of exactly the header's length with guard bytes
// around it (checked untouched); returns the decoder's result.
int32_t Decompress(Decompressor f, const std::string& stream, std::string& plain) {
  int32_t len = 0;
  // The header is two bytes, or four when the top bit of the second byte is set. When the stream
  // is too short for its header, len stays 0.
  if (stream.size() >= 4 || (stream.size() >= 2 && !(static_cast<uint8_t>(stream[1]) & 0x80))) {
    // The zero-filled copy lets the header be read as four bytes even when the stream has just two
    // or three.
    char head[4] = {};
    std::memcpy(head, stream.data(), std::min<size_t>(4, stream.size()));
    len = SYNLZDECOMPRESSDESTLEN(head);
  }
  std::vector<char> buf(static_cast<size_t>(len) + 64, '\x5A');
  // The output starts after 32 guard bytes and is followed by 32 more, so a write just outside the
  // promised length shows up below.
  const int32_t r = f(stream.data(), static_cast<int32_t>(stream.size()), buf.data() + 32);
  for (int i = 0; i < 32; ++i) {
    EXPECT_EQ(buf[static_cast<size_t>(i)], '\x5A');
    EXPECT_EQ(buf[buf.size() - 1 - static_cast<size_t>(i)], '\x5A');
  }
  // Filled even when the decoder returned 0, so that callers can compare what two decoders left
  // behind on a damaged stream.
  plain.assign(buf.data() + 32, static_cast<size_t>(len));
  return r;
}

TEST(SynLzVectors, HeaderAndLiterals) {
  char head[4] = {};
  // The first word is 0x9C40. Its top bit announces a second word, its low 15 bits are 7232, and
  // the second word adds 1 * 32768, which makes 40000.
  EXPECT_EQ(Compress(SYNLZCOMPRESS1PAS, std::string(40000, 'x')).substr(0, 4), Unhex("40 9c 01 00"));
  std::memcpy(head, Unhex("40 9c 01 00").data(), 4);
  EXPECT_EQ(SYNLZDECOMPRESSDESTLEN(head), 40000);
  // The bytes 01 00 of the previous header stay behind in head; they must be ignored because the
  // top bit of the first word is now clear.
  std::memcpy(head, Unhex("0a 00").data(), 2);
  EXPECT_EQ(SYNLZDECOMPRESSDESTLEN(head), 10);
  // Inputs below 11 bytes never reach the match loop.
  EXPECT_EQ(Compress(SYNLZCOMPRESS1PAS, "0123456789"), Unhex("0a 00 00 00 00 00") + "0123456789");
  // Two header bytes, one control word of four bytes and ten literals.
  EXPECT_EQ(Compress(SYNLZCOMPRESS1PAS, "0123456789").size(), 16u);
  EXPECT_EQ(Compress(SYNLZCOMPRESS1PAS, "abcabcabca"), Unhex("0a 00 00 00 00 00") + "abcabcabca");
  // Zero bytes: the word 0 alone, and the decoders return 0 for it.
  for (Compressor f : {SYNLZCOMPRESS1PAS, SYNLZCOMPRESS2}) {
    char out[16];
    EXPECT_EQ(f("", 0, out), 2);
    EXPECT_EQ(Hex(std::string(out, 2)), "00 00");
  }
  for (Decompressor f : {SYNLZDECOMPRESS1PAS, SYNLZDECOMPRESS1B, SYNLZDECOMPRESS2}) {
    std::string plain;
    EXPECT_EQ(Decompress(f, std::string(2, '\0'), plain), 0);
  }
  EXPECT_EQ(SYNLZCOMPRESSDESTLEN(100), 128);
}

TEST(SynLzVectors, CopiesOfAPeriodicText) {
  // 'abc' repeated: literals for the first period, then one copy item.
  const std::string s = "abcabcabcabcabcabcabcabc";  // 24 bytes
  const std::string packed = Compress(SYNLZCOMPRESS1PAS, s);
  EXPECT_LT(packed.size(), s.size());
  std::string plain;
  EXPECT_EQ(Decompress(SYNLZDECOMPRESS1PAS, packed, plain), 24);
  EXPECT_EQ(plain, s);
}

TEST(SynLzHash, Values) {
  // A tail of three bytes enters as one little-endian word, 0x00636261. Both sums then equal it,
  // and the xor with 0x62610000 gives the value.
  EXPECT_EQ(HASH32("abc", 3), 0x62026261u);
  EXPECT_EQ(HASH32("abc", 0), 0u);
  EXPECT_EQ(HASH32(nullptr, 10), 0u);
  // 16-byte blocks, whole words and the tail all count.
  const std::string s = test::RandomBytes(37, 8);
  // A slow reference: s1 sums the words and s2 sums the running values of s1. The 37 bytes are two
  // blocks of 16, one more word and one tail byte.
  uint32_t s1 = 0, s2 = 0;
  for (size_t i = 0; i + 4 <= 36; i += 4) {
    uint32_t d;
    std::memcpy(&d, s.data() + i, 4);
    s1 += d;
    s2 += s1;
  }
  s1 += static_cast<uint8_t>(s[36]);
  s2 += s1;
  EXPECT_EQ(HASH32(s.data(), 37), s1 ^ (s2 << 16));
}

TEST(SynLzMove, OverlappingForwardCopyRepeatsThePattern) {
  char buf[8] = "ab?????";
  MOVECHARS(buf, buf + 1, 6);
  EXPECT_EQ(std::string(buf, 7), "aaaaaaa");
  char buf2[8] = "abcdefg";
  // Here the destination lies before the source, so the overlap does no harm, and the last two
  // characters stay as they were.
  MOVECHARS(buf2 + 2, buf2, 5);
  EXPECT_EQ(std::string(buf2, 7), "cdefgfg");
}

TEST(SynLzRoundTrip, BothFormatsAndBothFormat1Decoders) {
  // An ASSERT inside the lambda leaves only the lambda, so the remaining inputs are still tried
  // after a failure.
  auto check = [](const std::string& s, const std::string& name) {
    const std::string p1 = Compress(SYNLZCOMPRESS1PAS, s);
    const std::string p2 = Compress(SYNLZCOMPRESS2, s);
    std::string a, b, c;
    const auto n = static_cast<int32_t>(s.size());
    ASSERT_EQ(Decompress(SYNLZDECOMPRESS1PAS, p1, a), n) << name;
    ASSERT_EQ(Decompress(SYNLZDECOMPRESS1B, p1, b), n) << name;
    ASSERT_EQ(Decompress(SYNLZDECOMPRESS2, p2, c), n) << name;
    // Compared with == inside ASSERT_TRUE, so that a failure does not print the whole of a large
    // input.
    ASSERT_TRUE(a == s) << name;
    ASSERT_TRUE(b == s) << name;
    ASSERT_TRUE(c == s) << name;
  };
  for (const auto& in : test::RoundTripInputs()) check(in.data, in.name);
  // Periodic texts of every short period, and long runs of matches.
  for (int period = 1; period < 40; ++period) check(test::RandomBytes(static_cast<size_t>(period), 3).append(2000, 'q'), "run");
  for (int period = 3; period < 40; ++period) {
    const std::string unit = test::RandomBytes(static_cast<size_t>(period), static_cast<uint32_t>(period));
    std::string s;
    while (s.size() < 5000) s += unit;
    check(s, "period " + std::to_string(period));
  }
  std::mt19937 rng(20000);
  for (int i = 0; i < 20000; ++i) check(test::SmallInput(rng) + test::SmallInput(rng) + test::SmallInput(rng), "small");
}

// A match that runs to the very end of the input stops there: the
// compressors never read past SIZE (the sanitizer build checks the exact
// heap buffers).
TEST(SynLzRoundTrip, MatchesUpToTheEndReadNothingBeyond) {
  // Starts at 11, the shortest length that enters the match loop.
  for (size_t n = 11; n < 300; ++n) {
    std::string s;
    while (s.size() < n) s += "xyz";
    s.resize(n);
    // A heap block of exactly n bytes, so that reading one byte too many leaves the block.
    std::vector<char> exact(s.begin(), s.end());
    for (auto f : {SYNLZCOMPRESS1PAS, SYNLZCOMPRESS2}) {
      std::vector<char> out(static_cast<size_t>(SYNLZCOMPRESSDESTLEN(static_cast<int32_t>(n))));
      const int32_t m = f(exact.data(), static_cast<int32_t>(n), out.data());
      std::string plain;
      // The two formats are not interchangeable, so the decoder has to follow the compressor.
      const auto dec = f == SYNLZCOMPRESS1PAS ? SYNLZDECOMPRESS1PAS : SYNLZDECOMPRESS2;
      ASSERT_EQ(Decompress(dec, std::string(out.data(), static_cast<size_t>(m)), plain), static_cast<int32_t>(n));
      ASSERT_EQ(plain, s) << n;
    }
  }
}

// 32 literals fill a control word, which is followed by an empty one.
TEST(SynLzRoundTrip, ItemCountMultipleOf32EndsWithAnEmptyControlWord) {
  for (size_t n : {32u, 64u}) {
    const std::string s = test::RandomBytes(n, 1);
    const std::string p = Compress(SYNLZCOMPRESS1PAS, s);
    // Header, first control word, literals, one further control word for each full 32 after the
    // first, and the empty one at the end. For 64 that is 2 + 4 + 64 + 4 + 4 = 78.
    EXPECT_EQ(p.size(), 2 + 4 + n + (n / 32 - 1) * 4 + 4) << n;
    EXPECT_EQ(p.substr(p.size() - 4), std::string(4, '\0'));
    std::string a, b;
    EXPECT_EQ(Decompress(SYNLZDECOMPRESS1PAS, p, a), static_cast<int32_t>(n));
    EXPECT_EQ(Decompress(SYNLZDECOMPRESS1B, p, b), static_cast<int32_t>(n));
    EXPECT_EQ(a, s);
    EXPECT_EQ(b, s);
  }
}

TEST(SynLzContainer, PackAndUnpack) {
  std::string data;
  // Empty data counts as success both ways but gets no container: it stays empty.
  EXPECT_EQ(COMPRESSSYNLZ(data, true), "synlz");
  EXPECT_EQ(data, "");
  EXPECT_EQ(COMPRESSSYNLZ(data, false), "synlz");
  EXPECT_EQ(data, "");
  for (const auto& in : test::RoundTripInputs()) {
    // An empty input has no eight hash bytes to read below.
    if (in.data.empty()) continue;
    std::string d = in.data;
    ASSERT_EQ(COMPRESSSYNLZ(d, true), "synlz") << in.name;
    uint32_t h1, h2;
    std::memcpy(&h1, d.data(), 4);
    std::memcpy(&h2, d.data() + 4, 4);
    // The container starts with the hash of the plain text, then the hash of the packed stream,
    // and the format 1 stream follows from offset 8.
    EXPECT_EQ(h1, HASH32(in.data.data(), static_cast<int32_t>(in.data.size())));
    EXPECT_EQ(h2, HASH32(d.data() + 8, static_cast<int32_t>(d.size() - 8)));
    EXPECT_EQ(d.substr(8), Compress(SYNLZCOMPRESS1PAS, in.data));
    ASSERT_EQ(COMPRESSSYNLZ(d, false), "synlz") << in.name;
    ASSERT_TRUE(d == in.data) << in.name;
  }
}

TEST(SynLzContainer, RefusalsLeaveDataAsItWas) {
  std::string packed = "The quick brown fox jumps over the lazy dog, the quick brown fox again.";
  ASSERT_EQ(COMPRESSSYNLZ(packed, true), "synlz");
  auto refused = [](std::string d, const std::string& what) {
    const std::string before = d;
    EXPECT_EQ(COMPRESSSYNLZ(d, false), "") << what;
    EXPECT_EQ(d, before) << what;
  };
  // Up to eight bytes there is at most the pair of hashes and no stream.
  for (size_t n = 1; n <= 8; ++n) refused(packed.substr(0, n), "short");
  for (size_t cut = 9; cut < packed.size(); ++cut) refused(packed.substr(0, cut), "cut");
  for (size_t pos = 0; pos < packed.size(); ++pos)
    for (int v : {1, 0x80, 0xFF}) {
      std::string bad = packed;
      // An xor with a value other than 0 always alters the byte, so each of these containers
      // really is damaged.
      bad[pos] = static_cast<char>(bad[pos] ^ v);
      refused(bad, "changed byte " + std::to_string(pos));
    }
}

// Forged containers whose hashes match: a header that does not fit, and one
// that asks for far more than the packed bytes can hold.
std::string Forge(const std::string& stream, const std::string& plain_hash_of) {
  std::string c(8, '\0');
  // The caller names the text whose hash goes in first, so that a stream can pass the hash checks
  // and be refused for its content alone.
  const uint32_t h1 = HASH32(plain_hash_of.data(), static_cast<int32_t>(plain_hash_of.size()));
  const uint32_t h2 = HASH32(stream.data(), static_cast<int32_t>(stream.size()));
  std::memcpy(c.data(), &h1, 4);
  std::memcpy(c.data() + 4, &h2, 4);
  return c + stream;
}

TEST(SynLzContainer, ForgedContainersAreRefused) {
  // In the copy case the header says 5 bytes and the control word 1 marks the first item as a
  // copy, though nothing has been decoded yet. In the last case the header says 1 byte, but two
  // literals follow. The huge length is 0x8000 * 32768 = 2^30.
  struct Case {
    const char* what;
    std::string container;
  } cases[] = {
      {"one header byte", Forge("\x05", "")},
      {"long header cut", Forge(Unhex("00 80 01"), "")},
      // 2^30 bytes from a few bytes of stream: refused before allocating.
      {"huge length", Forge(Unhex("00 80 00 80 00 00 00 00 41"), "")},
      // A copy from an empty slot.
      {"copy from empty slot", Forge(Unhex("05 00 01 00 00 00 10 00"), "")},
      // A literal beyond the header's length.
      {"literal past L", Forge(Unhex("01 00 00 00 00 00 41 42"), "A")},
  };
  for (const Case& c : cases) {
    std::string d = c.container;
    EXPECT_EQ(COMPRESSSYNLZ(d, false), "") << c.what;
    EXPECT_EQ(d, c.container) << c.what;
  }
  // The same checks in the decoders themselves.
  std::string plain;
  EXPECT_EQ(Decompress(SYNLZDECOMPRESS1PAS, Unhex("05 00 01 00 00 00 10 00"), plain), 0);
  EXPECT_EQ(Decompress(SYNLZDECOMPRESS1B, Unhex("05 00 01 00 00 00 10 00"), plain), 0);
  EXPECT_EQ(Decompress(SYNLZDECOMPRESS1PAS, Unhex("01 00 00 00 00 00 41 42"), plain), 0);
  EXPECT_EQ(Decompress(SYNLZDECOMPRESS1B, Unhex("01 00 00 00 00 00 41 42"), plain), 0);
  // A stream that simply ends early still returns L.
  EXPECT_EQ(Decompress(SYNLZDECOMPRESS1PAS, Unhex("05 00 00 00 00 00 41 42"), plain), 5);
  // Just the two literals the stream held are compared; the header promised five bytes.
  EXPECT_EQ(plain.substr(0, 2), "AB");
  // A valid container of a text whose packed bytes are at most 1/100 of it.
  std::string big(100000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = "abc"[i % 3];
  std::string d = big;
  ASSERT_EQ(COMPRESSSYNLZ(d, true), "synlz");
  // Below 2000 bytes for 100000, so the limit that refuses huge lengths must still let real,
  // highly repetitive text through.
  EXPECT_LT(d.size() * 50, big.size());
  ASSERT_EQ(COMPRESSSYNLZ(d, false), "synlz");
  EXPECT_TRUE(d == big);
}

TEST(SynLzDamage, DecodersReturnZeroOrTheLength) {
  std::mt19937 rng(80);
  auto attempt = [](const std::string& s) {
    for (Decompressor f : {SYNLZDECOMPRESS1PAS, SYNLZDECOMPRESS1B, SYNLZDECOMPRESS2}) {
      std::string plain;
      int32_t len = 0;
      if (s.size() >= 4 || (s.size() >= 2 && !(static_cast<uint8_t>(s[1]) & 0x80))) {
        char head[4] = {};
        std::memcpy(head, s.data(), std::min<size_t>(4, s.size()));
        len = SYNLZDECOMPRESSDESTLEN(head);
      }
      // A random header can claim a very large length; above 4 MiB the decoder is skipped, which
      // spares the allocation of such a buffer.
      if (len > (1 << 22)) continue;
      const int32_t r = Decompress(f, s, plain);
      EXPECT_TRUE(r == 0 || r == len);
    }
    // The two format-1 decoders agree byte for byte on every stream.
    std::string a, b;
    // Only streams with a short header are compared here, which keeps the length below 32768.
    if (s.size() < 2 || (static_cast<uint8_t>(s[1]) & 0x80) == 0) {
      EXPECT_EQ(Decompress(SYNLZDECOMPRESS1PAS, s, a), Decompress(SYNLZDECOMPRESS1B, s, b));
      EXPECT_EQ(a, b);
    }
    std::string d = s;
    const std::string r = COMPRESSSYNLZ(d, false);
    // Random data may in principle pass the hashes, so a success is not an error; a refusal,
    // however, must leave the data alone.
    if (r.empty()) { EXPECT_EQ(d, s); }
  };
  for (int i = 0; i < 20000; ++i) attempt(test::RandomBytes(rng() % 48, static_cast<uint32_t>(i)));
  for (int k = 0; k < 10; ++k) {
    const std::string text = test::EnglishText(300 + 40 * k, static_cast<uint32_t>(k));
    for (Compressor f : {SYNLZCOMPRESS1PAS, SYNLZCOMPRESS2}) {
      test::ForEachCutAndFlip(Compress(f, text), attempt);
    }
  }
}

TEST(SynLzThreads, ConcurrentCallsGiveTheSingleThreadResults) {
  const std::string text = test::EnglishText(200000, 9);
  std::string want = text;
  COMPRESSSYNLZ(want, true);
  // Ints rather than bools: vector<bool> packs its elements into shared words, and threads writing
  // neighbouring ones would race.
  std::vector<int> ok(8);
  std::vector<std::thread> threads;
  // The thread number is captured by value, because the loop goes on changing t while the threads
  // run.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      int good = 1;
      for (int i = 0; i < 5; ++i) {
        std::string d = text;
        good &= COMPRESSSYNLZ(d, true) == "synlz" && d == want;
        // Works on the packed data left in d by the line above, so the order matters.
        good &= COMPRESSSYNLZ(d, false) == "synlz" && d == text;
      }
      ok[static_cast<size_t>(t)] = good;
    });
  // The results may be read only after all threads have been joined.
  for (auto& th : threads) th.join();
  for (int v : ok) EXPECT_EQ(v, 1);
}

}  // namespace
}  // namespace vantrel
