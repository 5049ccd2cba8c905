/*
 * Replaces letters by arithmetic on their position 0..25 in the alphabet. AFFINE, ATBASH,
 * CAESARIANSHIFT and ROT13 hand only their formula to MapLetters, which finds the base of each
 * letter and puts it back. VIGENERE has its own loop, because its table starts at the blank and
 * its key character follows the position in the text.
 */
#include "util/cipher/letter_ciphers.h"

#include "rtl/exceptions.h"

namespace vantrel {

namespace {

// Calls f(position) for every letter and stores base + result.
template <typename F>
std::string MapLetters(const std::string& S, F&& f) {
  std::string out = S;
  for (char& ch : out) {
    const auto c = static_cast<unsigned char>(ch);
    int base;
    if (c >= 'A' && c <= 'Z')
      base = 'A';
    else if (c >= 'a' && c <= 'z')
      base = 'a';
    else
      continue;
    const int64_t r = f(static_cast<int64_t>(c - base));
    ch = static_cast<char>(static_cast<uint8_t>(base + r));
  }
  return out;
}

// Pascal's mod: the remainder has the sign of the left side.
inline int64_t Rem(int64_t a, int64_t b) { return a % b; }
// For n above 0 the result lies in 0..n-1: Wrap(-3, 26) is 23, where % alone gives -3.
inline int64_t Wrap(int64_t a, int64_t n) { return ((a % n) + n) % n; }

}  // namespace

std::string AFFINE(const std::string& S, bool bDecrypt, int32_t coprime, int32_t key) {
  // With coprime 5 and key 8, "B" is 1 and gives 13, "N". The product is formed in 64 bits.
  auto encrypt = [&](int64_t x) { return Rem(x * coprime + key, 26); };
  if (!bDecrypt) return MapLetters(S, encrypt);
  return MapLetters(S, [&](int64_t y) {
    // Trying all 26 letters needs no inverse of coprime, so any value of it can be used.
    for (int64_t x = 0; x < 26; ++x)
      if (encrypt(x) == y) return x;
    return y;
  });
}

std::string ATBASH(const std::string& S) {
  return MapLetters(S, [](int64_t x) { return 25 - x; });
}

std::string CAESARIANSHIFT(const std::string& S, int32_t shift) {
  return MapLetters(S, [&](int64_t x) { return Wrap(x + shift, 26); });
}

std::string ROT13(const std::string& S) {
  return MapLetters(S, [](int64_t x) { return x < 13 ? x + 13 : x - 13; });
}

std::string VIGENERE(const std::string& sSource, const std::string& sKey, bool bDecrypt, int32_t iTableSize) {
  if (sKey.empty()) return sSource;
  const int64_t n = iTableSize;
  // First position of a code in the table T[i] = (32 + i) mod 256, i in 0..n;
  // -1 when the code is not in it.
  auto position = [n](unsigned char c) -> int64_t {
    const int64_t p = (static_cast<int64_t>(c) - 32 + 256) % 256;
    return p <= n ? p : -1;
  };
  std::string out = sSource;
  for (size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c == '\r' || c == '\n') continue;
    if (n == 0) throw EDivByZero();
    if (n < 0) throw ERangeError();
    const int64_t p = position(c);
    const int64_t k = position(static_cast<unsigned char>(sKey[i % sKey.size()]));
    // Adding n before subtracting keeps the two directions symmetric: with n 95, "B" (34) and key
    // "!" (1) give 35, and 35 + 95 - 1 wraps back to 34.
    const int64_t index = Wrap(bDecrypt ? p + n - k : p + k, n);
    out[i] = static_cast<char>(static_cast<uint8_t>(32 + index));
  }
  return out;
}

}  // namespace vantrel
