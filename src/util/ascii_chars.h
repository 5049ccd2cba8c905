// Single ASCII characters: the upper-case hexadecimal digits, and a letter's
// case without a locale.
#pragma once

namespace vantrel {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// C in upper case when it is an ASCII letter; any other byte unchanged.
constexpr char UpperAscii(char C) { return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 32) : C; }

}  // namespace vantrel
