// Locale-free conversions between numbers and text.
//
// Nothing here reads or sets the process locale: "." is always the decimal
// separator, and the work is done with std::from_chars / std::to_chars and
// plain digit loops.  Invalid text raises EConvertError with the messages
//   "<text>" is an invalid integer
//   "<text>" is an invalid float
//   Invalid currency: "<text>"
// (the offending text in double quotes); every Try... form returns false
// instead and every ...Def form returns its default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rtl/currency.h"
#include "rtl/extended.h"

namespace vantrel {

// ---- Text to integer ---------------------------------------------------------
// Syntax, with nothing before or after (no spaces):
//   [sign] decimal-digits             the value, which must fit the type;
//   [sign] ("$" | "0x" | "0X") hex    1 or more hexadecimal digits whose value
//                                     fits the type's width; the bits are taken
//                                     as the pattern ("$FFFFFFFFFFFFFFFF" is
//                                     Int64 -1), a "-" negates the pattern.
// The sign is "+" or "-"; the unsigned conversions accept "+" only.

bool TryStrToInt64(std::string_view s, int64_t& out) noexcept;
int64_t StrToInt64(std::string_view s);
int64_t StrToInt64Def(std::string_view s, int64_t def) noexcept;

bool TryStrToUInt64(std::string_view s, uint64_t& out) noexcept;
uint64_t StrToUInt64(std::string_view s);
uint64_t StrToUInt64Def(std::string_view s, uint64_t def) noexcept;

// 32-bit: decimal text within -2147483648..2147483647, hexadecimal text of at
// most 32 bits ("$FFFFFFFF" is -1).
bool TryStrToInt(std::string_view s, int32_t& out) noexcept;
int32_t StrToInt(std::string_view s);
int32_t StrToIntDef(std::string_view s, int32_t def) noexcept;

// ---- Text to real ----------------------------------------------------------------
// Syntax: [sign] (digits ["." [digits]] | "." digits) [("e" | "E") [sign] digits],
// "." as the decimal separator whatever the locale; no spaces, no "inf",
// "nan", hexadecimal floats or thousands separators.  The value is rounded
// to the nearest Extended; a value beyond the Extended range is invalid, one
// below the smallest denormal becomes a zero of the same sign.

bool TryStrToFloat(std::string_view s, Extended& out) noexcept;
Extended StrToFloat(std::string_view s);
Extended StrToFloatDef(std::string_view s, Extended def) noexcept;

// The same syntax read into a Double: a value beyond the Double range is
// invalid as well (it would round to an infinity); one below its smallest
// denormal becomes a zero of the same sign.
bool TryStrToDouble(std::string_view s, Double& out) noexcept;

// ---- Text to Currency --------------------------------------------------------------
// The float syntax above, converted exactly from the decimal digits: the
// count is the value times 10000 rounded to the nearest integer, ties to
// even ("1.23456" gives 12346); a count outside the signed 64-bit range is
// invalid.

bool TryStrToCurr(std::string_view s, Currency& out) noexcept;
Currency StrToCurr(std::string_view s);
Currency StrToCurrDef(std::string_view s, Currency def) noexcept;

// ---- The script routines' readings -------------------------------------------------
// As the platform's Val, the script's text-to-number routines skip blanks
// (spaces and tabs) before the number, and the real and Currency ones also
// after it; a text that is still no number is reported as it was given.

std::string_view ValBlanksBefore(std::string_view s) noexcept;
std::string_view ValBlanksAround(std::string_view s) noexcept;
int32_t ValStrToInt(std::string_view s);
int64_t ValStrToInt64(std::string_view s);
uint64_t ValStrToUInt64(std::string_view s);
Extended ValStrToFloat(std::string_view s);
Currency ValStrToCurr(std::string_view s);

// ---- Integer to text --------------------------------------------------------------
// Decimal digits, "-" before a negative value.

// Writes the digits at buf (room for 20 characters; no terminator) and
// returns the end.
char* Int64ToChars(char* buf, int64_t v) noexcept;
char* UInt64ToChars(char* buf, uint64_t v) noexcept;
std::string IntToStr(int64_t v);
std::string UIntToStr(uint64_t v);

// ---- Real to text ----------------------------------------------------------------
// The general format with `precision` significant digits (15 for FloatToStr):
// "." as the decimal separator, no trailing zeros; fixed notation while the
// decimal exponent X of the rounded value satisfies -5 < X < precision, else
// the digits with "." after the first (when there are more), "E", "-" for a
// negative exponent and the exponent without leading zeros.  Rounding to
// the digits is to nearest, an exact tie away from zero.  Zero (also -0) is
// "0"; infinities and NaN give "Inf", "-Inf", "NaN".
//   0.1 -> "0.1"   1E20 -> "1E20"   1234567890123456 -> "1.23456789012346E15"
//   0.0001 -> "0.0001"   0.00001 -> "1E-5"
std::string FloatToStr(Extended v);
std::string FloatToStrGeneral(Extended v, int precision);

// The Currency in the general format with 15 significant digits, computed
// exactly from the count (9223372036854775807 gives "922337203685478").
std::string CurrToStr(Currency c);

// ---- Decimal digits (for formatting routines) --------------------------------------
// value = d1.d2d3... x 10^exponent.  `digits` holds only '0'..'9'; it is empty
// when the rounded value is zero (exponent 0 then).
struct DecimalDigits {
  bool negative = false;
  int exponent = 0;
  std::string digits;
};

// "NaN", "Inf" or "-Inf" for a value that is not finite, else nullptr.
const char* NonFiniteText(Extended v) noexcept;

// |v| rounded to `significant` digits (at least 1), an exact tie away from
// zero; exactly `significant` digits (trailing zeros kept), empty for 0.
// v must be finite.
void FloatToDigits(Extended v, int significant, DecimalDigits& out);

// |v| rounded to a multiple of 10^-decimals (decimals >= 0), an exact tie
// away from zero; the digits run from the first significant one down to the
// 10^-decimals place (trailing zeros kept), empty when the rounded value is
// 0.  v must be finite.
void FloatToFixedDigits(Extended v, int decimals, DecimalDigits& out);

// |v| first rounded to `significant` digits (as FloatToDigits), then that
// decimal text rounded to a multiple of 10^-decimals, half away from zero:
// the platform's fixed formats, which round the value as it prints (2.665,
// whose nearest Extended lies just below, gives 2.67 at two decimals).  The
// digits are as FloatToFixedDigits gives them.
void FloatToRoundedFixedDigits(Extended v, int significant, int decimals, DecimalDigits& out);

// |v| first rounded to 18 significant digits, then that decimal text to
// `significant` digits, half away from zero (FormatFloat's exponent form,
// rounding as its fixed form does).
void FloatToRoundedDigits(Extended v, int significant, DecimalDigits& out);

// Renders digits in the general format described at FloatToStrGeneral
// (trailing zeros of `d.digits` are dropped first).
std::string FormatGeneralDigits(const DecimalDigits& d, int precision);

}  // namespace vantrel
