// The string cipher: a byte-wise running-key obfuscation carried as Base64
// text, and its own Base64 coder.  Whoever has the key decodes every text:
// this is obfuscation, not encryption.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// Starting key, multiplier and addend of the running key.
struct TStringCipherKey {
  uint32_t Start;
  uint32_t Multiplier;
  uint32_t Addend;
  bool operator==(const TStringCipherKey&) const = default;
};

// The built-in key.  Changing these values makes every text encoded with
// them unreadable.
inline constexpr TStringCipherKey kDefaultStringCipherKey{0x5A3C96E1u, 0x0019660Du, 0x3C6EF35Fu};

// The setting that replaces the built-in key.
inline constexpr const char* kStringCipherKeyVariable = "VANTREL_STRING_CIPHER_KEY";

// Three 8-digit hexadecimal words (starting key, multiplier, addend)
// separated by "," or ":" or blanks; nothing for any other text.
std::optional<TStringCipherKey> ParseStringCipherKey(std::string_view text);
// The key in force: the setting when it is there (read once), else the
// built-in key.  A setting that is no key raises EConvertError naming the
// setting (never its value) at every call: nothing is coded with a key the
// user did not choose.
const TStringCipherKey& StringCipherKey();

// Raise only for a malformed setting (StringCipherKey); any other failure
// gives "".
std::string ENCODESTR(const std::string& InString);
std::string DECODESTR(const std::string& InString);
std::string ENCODESTRWITHKEY(const std::string& InString, const TStringCipherKey& Key);
std::string DECODESTRWITHKEY(const std::string& InString, const TStringCipherKey& Key);

// Standard Base64 with "=" padding and no line breaks.
std::string ENCODEB64(const std::string& InString);
// Trailing "=" removed; characters outside "!".."z" (blanks, line breaks,
// bytes above "z") are skipped; other non-alphabet characters count as 94,
// of which the low six bits enter the bit stream; left-over bits are dropped.
std::string DECODEB64(const std::string& InString);

}  // namespace vantrel
