// Text routines of the run-time layer: byte-wise and ASCII case-blind
// comparison, trimming, quoting, line breaks and wrapping, delimiters,
// FormatFloat / FormatCurr, and the zero-terminated buffers of StrAlloc.
// Texts are bytes; nothing here reads the process locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/currency.h"
#include "rtl/extended.h"
#include "rtl/line_break_style.h"

namespace vantrel {

// Negative, 0 or positive: byte-wise / ignoring the case of ASCII letters.
int CompareStr(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);

// Remove the characters with codes up to 32 at the start / the end.
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);

// S between QUOTE characters, inner QUOTEs doubled.
std::string AnsiQuotedStr(std::string_view s, char quote);
inline std::string QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }
// The inverse: S when it does not begin with QUOTE or has no closing QUOTE.
std::string AnsiDequotedStr(std::string_view s, char quote);

// Every CR LF, lone CR and lone LF becomes the style's line break.
std::string AdjustLineBreaks(std::string_view s, TTextLineBreakStyle style);

// A set of byte characters (the 32-byte "set of AnsiChar" layout).
struct TCharSet {
  uint8_t Bits[32] = {};
  bool Contains(unsigned char c) const { return (Bits[c >> 3] >> (c & 7)) & 1; }
};
static_assert(sizeof(TCharSet) == 32);
// Breaks LINE into lines of at most MAXCOL characters where it can: the
// break (BREAKSTR) goes after the last character of BREAKCHARS that keeps
// the line within MAXCOL; a line without such a character stays longer.
// Text inside single or double quotes is never broken; a CR or LF already
// in the text starts a new line.
std::string WrapText(std::string_view line, std::string_view breakStr, const TCharSet& breakChars, int32_t maxCol);

// Position (1-based) of the last character of S that occurs in DELIMITERS;
// 0 when none.
int64_t LastDelimiter(std::string_view delimiters, std::string_view s);
// S[INDEX] (1-based) occurs in DELIMITERS; False for an index outside S.
bool IsDelimiter(std::string_view delimiters, std::string_view s, int64_t index);

// FormatFloat: up to three sections "positive;negative;zero"; in a section
// "0" is a digit that is always shown, "#" one shown when significant, "."
// the decimal point, "," (anywhere before the point) groups the integer
// digits by three, "E+"/"E-"/"e+"/"e-" followed by "0"s a scientific
// exponent, and text in quotes (or any other character) is copied.  The
// value is rounded (ties away from zero) to the decimals the section shows.
// An empty format gives the general text of 15 digits.
std::string FormatFloat(std::string_view format, Extended value);
std::string FormatCurr(std::string_view format, Currency value);

// Buffers for zero-terminated texts: StrAlloc(l) gives l bytes (zeroed)
// that remember their size; StrDispose frees them (nil is ignored).
char* StrAlloc(int64_t size);
void StrDispose(char* p) noexcept;

}  // namespace vantrel
