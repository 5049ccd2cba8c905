// Inputs shared by the compressor tests.
#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "peer_tools.h"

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

inline std::string EnglishText(size_t n, uint32_t seed) {
  static const char* words[] = {"the ",    "quick ",  "brown ",   "fox ",    "jumps ",   "over ",  "lazy ",
                                "dog. ",   "While ",  "a ",       "script ", "compiles ", "into ", "bytecode, ",
                                "it ",     "runs ",   "on ",      "machine ", "and ",    "stores ", "records\n",
                                "in ",     "tables ", "with ",    "indexes ", "of ",     "every ", "field; "};
  std::mt19937 rng(seed);
  std::string s;
  s.reserve(n + 16);
  while (s.size() < n) s += words[rng() % (sizeof words / sizeof *words)];
  s.resize(n);
  return s;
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

}  // namespace vantrel::test
