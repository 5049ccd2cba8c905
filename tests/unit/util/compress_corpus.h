// Inputs shared by the compressor tests.
#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "peer_tools.h"
#include "rtl/exceptions.h"

namespace vantrel::test {

inline std::string Hex(const std::string& s) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

inline std::string Unhex(const std::string& hex) {
  std::string out;
  int nibble = -1;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else
      continue;
    if (nibble < 0) {
      nibble = v;
    } else {
      out += static_cast<char>(nibble << 4 | v);
      nibble = -1;
    }
  }
  return out;
}

// n bytes of words drawn at random from `words`.
template <size_t N>
std::string TextOfWords(const char* const (&words)[N], size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s;
  s.reserve(n + 16);
  while (s.size() < n) s += words[rng() % N];
  s.resize(n);
  return s;
}

inline std::string EnglishText(size_t n, uint32_t seed) {
  static const char* words[] = {"the ",    "quick ",  "brown ",   "fox ",    "jumps ",   "over ",  "lazy ",
                                "dog. ",   "While ",  "a ",       "script ", "compiles ", "into ", "bytecode, ",
                                "it ",     "runs ",   "on ",      "machine ", "and ",    "stores ", "records\n",
                                "in ",     "tables ", "with ",    "indexes ", "of ",     "every ", "field; "};
  return TextOfWords(words, n, seed);
}

struct NamedInput {
  std::string name;
  std::string data;
};

// '', one byte, 'ab', all byte values, the staging-buffer sizes around
// 65,536, 1 MB random, 1 MB of text and 1 MB of one byte value.
inline std::vector<NamedInput> RoundTripInputs() {
  return {
      {"empty", ""},
      {"one byte", "\xC3"},
      {"ab", "ab"},
      {"all bytes", AllBytes()},
      {"65535", RandomBytes(65535, 1)},
      {"65536", EnglishText(65536, 2)},
      {"65537", RandomBytes(65537, 3)},
      {"1 MB random", RandomBytes(1 << 20, 4)},
      {"1 MB text", EnglishText(1 << 20, 5)},
      {"1 MB one value", std::string(1 << 20, 'z')},
  };
}

// Small random inputs of varied shape: random bytes, few-symbol texts and runs.
inline std::string SmallInput(std::mt19937& rng) {
  const size_t n = rng() % 64;
  std::string s(n, '\0');
  const unsigned alphabet = 1 + rng() % 4 == 1 ? 256 : 1 + rng() % 6;
  for (char& c : s) c = static_cast<char>('a' + rng() % alphabet);
  return s;
}

// A string-to-string call over a routine that writes its result to an out
// parameter: Through<LZ_COMPRESS>(s).
template <auto Routine>
std::string Through(const std::string& s) {
  std::string out;
  Routine(s, out);
  return out;
}

// Every input of the corpus and 20,000 small inputs come back unchanged.
template <class Pack, class Unpack>
void ExpectCorpusRoundTrips(Pack&& pack, Unpack&& unpack) {
  for (const auto& in : RoundTripInputs()) ASSERT_TRUE(unpack(pack(in.data)) == in.data) << in.name;
  std::mt19937 rng(20000);
  for (int i = 0; i < 20000; ++i) {
    const std::string s = SmallInput(rng);
    ASSERT_EQ(unpack(pack(s)), s) << i;
  }
}

// Every prefix of `packed` and every copy of it with one bit flipped.
template <class Attempt>
void ForEachCutAndFlip(const std::string& packed, Attempt&& attempt) {
  for (size_t cut = 0; cut < packed.size(); ++cut) attempt(packed.substr(0, cut));
  for (size_t pos = 0; pos < packed.size(); ++pos) {
    std::string bad = packed;
    bad[pos] = static_cast<char>(bad[pos] ^ (1 << (pos % 8)));
    attempt(bad);
  }
}

// 20,000 short random streams, then the cut and flipped forms of ten packed
// texts of 200 to 650 bytes.
template <class Pack, class Attempt>
void ForEachDamagedStream(uint32_t seed, Pack&& pack, Attempt&& attempt) {
  std::mt19937 rng(seed);
  for (int i = 0; i < 20000; ++i) attempt(RandomBytes(rng() % 48, static_cast<uint32_t>(i)));
  for (int k = 0; k < 10; ++k)
    ForEachCutAndFlip(pack(EnglishText(200 + 50 * k, static_cast<uint32_t>(k))), attempt);
}

// A decompressor given damaged streams either succeeds or raises one of our
// exceptions, and then leaves its output as it was.
template <class Pack, class Decompress>
void ExpectDamagedStreamsReturn(uint32_t seed, Pack&& pack, Decompress&& decompress) {
  ForEachDamagedStream(seed, pack, [&](const std::string& s) {
    std::string out = "old";
    try {
      decompress(s, out);
    } catch (const Exception&) {
      EXPECT_EQ(out, "old");
    }
  });
}

}  // namespace vantrel::test
