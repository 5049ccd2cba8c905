// Character-set conversion between 8-bit text and UTF-16.
//
// 8-bit text is either UTF-8 (code page 65001, which is also the default
// system code page, and code page 0 which means "the default") or a single
// byte code page: Windows-1250 (Central European) by its table, and every
// other code page number as bytes 0-255 standing for U+0000-U+00FF.  UTF-16
// is code page 1200.
//
// Decoding never fails: a byte sequence that is not UTF-8 gives U+FFFD for
// each maximal ill-formed part, a lone surrogate in UTF-16 gives U+FFFD when
// encoded as UTF-8, and a character a single-byte code page cannot hold
// becomes "?".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

inline constexpr uint16_t kCodePageDefault = 0;  // in a header: the default
inline constexpr uint16_t kCodePageUtf8 = 65001;
inline constexpr uint16_t kCodePageUtf16 = 1200;
inline constexpr uint16_t kCodePageLatin1 = 28591;
inline constexpr uint16_t kCodePageWindows1250 = 1250;
inline constexpr uint16_t kCodePageRaw = 65535;  // bytes without a character set
inline constexpr char16_t kReplacementChar = 0xFFFD;

// The platform's code page for 8-bit text.
constexpr uint16_t DefaultSystemCodePage() { return kCodePageUtf8; }
// 0 stands for the default system code page.
constexpr uint16_t ResolveCodePage(uint16_t cp) { return cp == kCodePageDefault ? DefaultSystemCodePage() : cp; }
constexpr bool CodePageIsUtf8(uint16_t cp) { return ResolveCodePage(cp) == kCodePageUtf8; }
// True when text in code page A reads the same as in code page B: the same
// number, or two single-byte code pages read through the same table.
constexpr bool SameCodePage(uint16_t a, uint16_t b) {
  return ResolveCodePage(a) == ResolveCodePage(b) ||
         (!CodePageIsUtf8(a) && !CodePageIsUtf8(b) && (a == kCodePageWindows1250) == (b == kCodePageWindows1250));
}

// One character: a byte maps to the code unit of the same value; a code unit
// above $FF becomes "?".
constexpr char16_t AnsiCharToWideChar(unsigned char c) { return static_cast<char16_t>(c); }
constexpr unsigned char WideCharToAnsiChar(char16_t c) { return c <= 0xFF ? static_cast<unsigned char>(c) : '?'; }

// One UTF-8 character at the start of IN (which is not empty).  A
// well-formed sequence gives its code point and length with valid set;
// otherwise valid is False and size is the length of the maximal ill-formed
// part there (at least 1).  Overlong forms and surrogates are ill-formed.
struct Utf8Char {
  uint32_t code_point;
  uint8_t size;
  bool valid;
};
Utf8Char DecodeUtf8Char(std::string_view in);
// Appends the UTF-8 form of the code point CP (at most U+10FFFF).
void AppendUtf8(std::string& out, uint32_t cp);

// One character of a single-byte code page (0 and UTF-8 read as Latin-1)
// and back; a character the code page cannot hold becomes "?".  The bytes
// Windows-1250 leaves unassigned stand for the C1 controls of their value.
char16_t SingleByteToUtf16(unsigned char b, uint16_t code_page);
unsigned char CodePointToSingleByte(uint32_t cp, uint16_t code_page);

// UTF-8 text that may hold 8-bit bytes of another code page, to the
// single-byte CODE_PAGE: each well-formed UTF-8 sequence becomes its byte
// there ("?" when the code page has no such character), and ASCII bytes and
// bytes that do not form UTF-8 pass unchanged.  Stops at MAX_BYTES bytes.
std::string Utf8ToSingleByteKeepingBytes(std::string_view in, uint16_t code_page,
                                         std::size_t max_bytes = std::string::npos);

// UTF-8 -> UTF-16.  The *Length form counts code units; the writing form
// writes exactly that many at OUT and returns the end.
std::size_t Utf8ToUtf16Length(std::string_view in);
char16_t* Utf8ToUtf16(std::string_view in, char16_t* out);
std::u16string Utf8ToUtf16String(std::string_view in);

// UTF-16 -> UTF-8.
std::size_t Utf16ToUtf8Length(std::u16string_view in);
char* Utf16ToUtf8(std::u16string_view in, char* out);
std::string Utf16ToUtf8String(std::u16string_view in);

// UTF-16 -> UTF-8 writing at most MAX_BYTES bytes at OUT: stops before the
// first character that would not fit whole.  Returns the bytes written.
std::size_t Utf16ToUtf8Limited(std::u16string_view in, std::size_t max_bytes, char* out);

// The same three conversions for any code page (0 = default).
std::size_t BytesToUtf16Length(std::string_view in, uint16_t code_page);
char16_t* BytesToUtf16(std::string_view in, uint16_t code_page, char16_t* out);
std::u16string BytesToUtf16String(std::string_view in, uint16_t code_page);
std::size_t Utf16ToBytesLength(std::u16string_view in, uint16_t code_page);
char* Utf16ToBytes(std::u16string_view in, uint16_t code_page, char* out);
std::string Utf16ToBytesString(std::u16string_view in, uint16_t code_page);
std::size_t Utf16ToBytesLimited(std::u16string_view in, uint16_t code_page, std::size_t max_bytes, char* out);

// 8-bit text from one code page to another (through UTF-16 when they differ).
std::string ConvertBytes(std::string_view in, uint16_t from_code_page, uint16_t to_code_page);

}  // namespace vantrel
