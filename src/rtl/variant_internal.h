// Internals shared by the Variant sources: the kind classes the operations
// dispatch on and the exact number form that conversions and arithmetic
// work with.  Not for use outside src/rtl/variant*.cpp.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "rtl/variant.h"

namespace vantrel::variant_detail {

// Reads / writes a whole Variant at a raw address.
inline Variant Load(const void* p) {
  Variant v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store(void* p, const Variant& v) { std::memcpy(p, &v, sizeof v); }

// The small set of classes binary operations dispatch on.
enum class Kind : uint8_t {
  Empty,
  Null,
  Int,       // every integer code
  Real,      // Single, Double, Date
  Cur,       // Currency
  Bool,      // Boolean
  Str8,      // String (8-bit block)
  Str16,     // OleStr, UString (UTF-16 block)
  Other,     // anything this layer does not compute with
};
Kind KindOf(uint16_t code) noexcept;

// Codes whose value this layer does not own: arrays, interfaces, custom.
bool IsForeignManaged(uint16_t code) noexcept;

// A number taken out of a Variant (or read from text), exactly.
struct Number {
  enum Form : uint8_t { Int, Real, Cur } form = Int;
  bool narrow = false;   // an integer kind of 32 bits or less (Integer results allowed)
  bool unsigned64 = false;  // a UInt64 (bitwise results stay UInt64)
  bool single = false;   // Real: from a Single (a Currency compares with it in that format)
  __int128 i = 0;        // Int: the value, in [-2^63, 2^64)
  double d = 0;          // Real
  int64_t cur = 0;       // Cur: the count of ten-thousandths
};

[[noreturn]] void RaiseInvalidCast();
[[noreturn]] void RaiseUnsupported();

// Text as a number: Integer, Int64, UInt64 or Double, the first that holds
// it.  False when the text is no number.
bool ReadNumberText(std::string_view utf8, Number& out);
// The number a Variant stands for: integer codes, reals, Currency; Empty is
// the Integer 0 and a Boolean the Integer -1 or 0; strings are read as
// numbers.  Anything else raises "Invalid variant cast".
Number ToNumber(const Variant& v);
// The text of a string Variant as UTF-8 (8-bit strings in another code page
// are converted).
std::string StringText(const Variant& v);

// "True"/"False" in any case, or a number (non-zero is True); other text
// raises "Invalid variant cast".
bool TextToBool(std::string_view text);

// Number conversions.
Extended NumberToExtended(const Number& n);
double NumberToDouble(const Number& n);
// Rounded half to even onto an integer in [-2^63, 2^64); EInvalidOp beyond.
__int128 NumberToInteger(const Number& n);

// A result integer as the first kind that holds it: Integer (only when
// NARROW), Int64, UInt64, else Double.
void StoreInteger(Variant& out, __int128 v, bool narrow);

}  // namespace vantrel::variant_detail
