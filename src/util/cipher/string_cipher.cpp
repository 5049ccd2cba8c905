/*
 * Turns byte strings into Base64 text and back with a 32-bit running key. ENCODESTR applies Run
 * and then Base64, DECODESTR undoes them in the opposite order, and both take their key from
 * StringCipherKey, which reads the environment once. The running key depends on the bytes already
 * processed, so both directions must start from the same key and a text can only be decoded from
 * its beginning.
 */
#include "util/cipher/string_cipher.h"

#include <array>
#include <cstdlib>

#include "rtl/exceptions.h"
#include "util/string_util.h"

namespace vantrel {

namespace {

constexpr char BIN2B64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Indexed by code - 33 ("!" .. "z"): the 6-bit value + 32 of an alphabet
// character, "~" (94 + 32) for every other character.
constexpr std::array<char, 90> MakeB642BIN() {
  std::array<char, 90> t{};
  for (char& c : t) c = '~';
  for (int i = 0; i < 64; ++i) t[static_cast<size_t>(BIN2B64[i] - 33)] = static_cast<char>(i + 32);
  return t;
}
constexpr std::array<char, 90> B642BIN = MakeB642BIN();
static_assert(B642BIN['A' - 33] == 32 && B642BIN['/' - 33] == 63 + 32 && B642BIN['=' - 33] == '~');

std::string Run(std::string_view in, const TStringCipherKey& key, bool decoding) {
  std::string out(in.size(), '\0');
  uint32_t k = key.Start;
  for (size_t i = 0; i < in.size(); ++i) {
    const auto b = static_cast<uint8_t>(in[i]);
    const auto o = static_cast<uint8_t>(b ^ ((k >> 8) & 0xFF));
    out[i] = static_cast<char>(o);
    // Both directions feed the ciphered byte, which is the output when encoding and the input when
    // decoding; otherwise their keys would drift apart after the first byte. The arithmetic wraps
    // modulo 2^32.
    k = ((decoding ? b : o) + k) * key.Multiplier + key.Addend;
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<TStringCipherKey> ParseStringCipherKey(std::string_view text) {
  uint32_t words[3];
  size_t pos = 0;
  for (int w = 0; w < 3; ++w) {
    if (w > 0) {
      const size_t start = pos;
      while (pos < text.size() && (text[pos] == ',' || text[pos] == ':' || text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
      // A separator is required, so 24 digits in a row are no key; a run such as ", " counts as
      // one.
      if (pos == start) return std::nullopt;
    }
    uint32_t v = 0;
    // Exactly eight digits fill the 32 bits, so a short word such as "1" is refused.
    for (int d = 0; d < 8; ++d, ++pos) {
      if (pos >= text.size()) return std::nullopt;
      const int h = HexDigit(text[pos]);
      if (h < 0) return std::nullopt;
      v = v << 4 | static_cast<uint32_t>(h);
    }
    words[w] = v;
  }
  // Anything after the third word, even a blank, makes the text no key.
  if (pos != text.size()) return std::nullopt;
  return TStringCipherKey{words[0], words[1], words[2]};
}

const TStringCipherKey& StringCipherKey() {
  // Nothing when the setting is there but is no key.
  static const std::optional<TStringCipherKey> key = []() -> std::optional<TStringCipherKey> {
    // Runs at the first call only; later changes of the environment have no effect.
    const char* setting = std::getenv(kStringCipherKeyVariable);
    if (setting == nullptr) return kDefaultStringCipherKey;
    return ParseStringCipherKey(setting);
  }();
  // The value itself is a secret: the message names the setting only.
  if (!key)
    throw EConvertError(std::string("The setting ") + kStringCipherKeyVariable +
                        " is malformed: it must be three 8-digit hexadecimal words separated by \",\", \":\""
                        " or blanks");
  return *key;
}

std::string ENCODESTRWITHKEY(const std::string& InString, const TStringCipherKey& Key) {
  try {
    return ENCODEB64(Run(InString, Key, false));
  } catch (...) {
    return std::string();
  }
}

std::string DECODESTRWITHKEY(const std::string& InString, const TStringCipherKey& Key) {
  try {
    return Run(DECODEB64(InString), Key, true);
  } catch (...) {
    return std::string();
  }
}

// The key is fetched before ENCODESTRWITHKEY enters its try block, so a malformed setting reaches
// the caller instead of becoming "".
std::string ENCODESTR(const std::string& InString) { return ENCODESTRWITHKEY(InString, StringCipherKey()); }
std::string DECODESTR(const std::string& InString) { return DECODESTRWITHKEY(InString, StringCipherKey()); }

std::string ENCODEB64(const std::string& InString) { return STRINGTOBASE64(InString); }

std::string DECODEB64(const std::string& InString) {
  size_t end = InString.size();
  while (end > 0 && InString[end - 1] == '=') --end;
  std::string out;
  out.reserve(end * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (size_t i = 0; i < end; ++i) {
    const auto c = static_cast<unsigned char>(InString[i]);
    // Also keeps the table index within 0..89.
    if (c < '!' || c > 'z') continue;
    const uint32_t v = static_cast<uint32_t>(B642BIN[c - 33] - 32) & 63;
    acc = (acc << 6 | v) & 0xFFFFFF;
    bits += 6;
    // At most one byte is ready per character. "QUI=" collects 12 bits and emits "A", then 4 + 6
    // bits and emits "B"; the last 2 bits are dropped.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace vantrel
