// Format: printf-style formatting over an array of typed arguments.
//
// A directive is
//     "%" [index ":"] ["-"] [width] ["." precision] letter
// where index, width and precision are decimal numbers and width and
// precision may also be "*" (taken from the next argument, which must be an
// integer; a negative "*" width left-justifies).  "%%" gives "%".  Letters
// (either case):
//   d  decimal integer; precision = at least that many digits (zero-filled)
//   u  unsigned decimal (a 32-bit argument counts modulo 2^32, a 64-bit one
//      modulo 2^64)
//   x  upper-case hexadecimal of the same unsigned value; precision as for d
//   e  scientific "d.dddE+ddd", precision = significant digits (default 15)
//   f  fixed, precision = decimals (default 2)
//   g  general (fixed or scientific, whichever the value needs; trailing
//      zeros removed), precision = significant digits (default 15)
//   n  as f with "," between groups of three integer digits
//   m  money: as n behind "$" ("-$1,234.50"), default 2 decimals
//   p  pointer: 16 upper-case hexadecimal digits
//   s  text; precision = at most that many bytes (never a split character)
// Reals round half away from zero on their 18 leading significant digits
// (Currency on its exact digits); "." is the decimal separator whatever the
// process locale.  NaN and the infinities print "NaN", "Inf", "-Inf".  The
// width pads with blanks on the left ("-": on the right); neither width nor
// precision ever cuts a number.
//
// The arguments are consumed in order; "index:" moves to argument INDEX
// (counted from 0) and the following directives go on from there.  A
// directive that is malformed, has an unknown letter, meets an argument of a
// kind it cannot print or finds no argument left raises EConvertError
// `Invalid format "<the directive>"`.  Arguments left over are ignored.
// Argument text is copied as it stands: it is never read as directives.
//
// The result is 8-bit text in the default system code page (UTF-8); UTF-16
// arguments are converted to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "rtl/currency.h"
#include "rtl/extended.h"

namespace vantrel {

struct Variant;
class AnsiString;
class UnicodeString;

// ---- The typed argument record --------------------------------------------
// Kind codes, as the engine passes them.
enum : uint8_t {
  vtInteger = 0,      // VInteger: signed 32-bit value
  vtBoolean = 1,      // VBoolean: 0 or not
  vtChar = 2,         // VChar: one byte character
  vtExtended = 3,     // VExtended: address of a 10-byte Extended
  vtString = 4,       // VString: address of a ShortString
  vtPointer = 5,      // VPointer: the pointer value
  vtWideChar = 9,     // VWideChar: one UTF-16 code unit
  vtAnsiString = 11,  // VAnsiString: an 8-bit string block (nil = '')
  vtCurrency = 12,    // VCurrency: address of a Currency count (8 bytes)
  vtVariant = 13,     // VVariant: address of a 24-byte Variant
  vtInterface = 14,   // VInterface: the interface reference
  vtWideString = 15,  // VWideString: a UTF-16 string block (nil = '')
  vtInt64 = 16,       // VInt64: address of a signed 64-bit value
  vtQWord = 17,       // VQWord: address of an unsigned 64-bit value
  // Native callers only (never produced by scripts): VText is the address of
  // a std::string_view holding UTF-8 text.
  vtStringView = 64,
};

// 16 bytes: the value (or address) at 0, the kind code at 8.  Values behind
// addresses are read with memcpy (no alignment needed).
struct TVarRec {
  union {
    int32_t VInteger;
    uint8_t VBoolean;
    char VChar;
    char16_t VWideChar;
    const void* VExtended;
    const void* VString;
    const void* VPointer;
    const void* VAnsiString;
    const void* VCurrency;
    const void* VVariant;
    const void* VInterface;
    const void* VWideString;
    const void* VInt64;
    const void* VQWord;
    const std::string_view* VText;
  };
  uint8_t VType;
};
static_assert(sizeof(TVarRec) == 16 && offsetof(TVarRec, VType) == 8);
static_assert(std::is_trivially_copyable_v<TVarRec>);

// ---- Formatting -----------------------------------------------------------
std::string FormatBuf(std::string_view format, const TVarRec* args, std::size_t count);
// The same text appended to OUT (on an error OUT may hold part of it).
void FormatAppend(std::string& out, std::string_view format, const TVarRec* args, std::size_t count);
inline std::string Format(std::string_view format, std::span<const TVarRec> args) {
  return FormatBuf(format, args.data(), args.size());
}

// ---- Type-safe front end for native code ------------------------------------
// One argument of any C++ type that has a meaning here; it keeps the value
// (so a temporary may be passed) and yields the record pointing into itself.
//   Format("%s at line %d, column %d", {"Oops", 3, 7})
//   FormatMsg("%s at line %d", name, line)
class FormatArg {
 public:
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
             !std::is_same_v<T, char16_t>)
  FormatArg(T v) {  // NOLINT: implicit by design
    if constexpr (std::is_signed_v<T> && sizeof(T) <= 4) {
      Set(vtInteger).VInteger = static_cast<int32_t>(v);
    } else if constexpr (std::is_signed_v<T> || sizeof(T) <= 4) {
      int64_ = static_cast<int64_t>(v);
      Set(vtInt64);
    } else {
      uint64_ = static_cast<uint64_t>(v);
      Set(vtQWord);
    }
  }
  FormatArg(bool v) { Set(vtBoolean).VBoolean = v ? 1 : 0; }  // NOLINT
  FormatArg(char c) { Set(vtChar).VChar = c; }                // NOLINT
  FormatArg(char16_t c) { Set(vtWideChar).VWideChar = c; }    // NOLINT
  FormatArg(float v) : FormatArg(static_cast<Extended>(v)) {}   // NOLINT
  FormatArg(double v) : FormatArg(static_cast<Extended>(v)) {}  // NOLINT
  FormatArg(Extended v) : extended_(v) { Set(vtExtended); }     // NOLINT
  FormatArg(Currency c) : int64_(c.count) { Set(vtCurrency); } // NOLINT
  FormatArg(std::string_view s) : text_(s) { Set(vtStringView); }  // NOLINT
  FormatArg(const std::string& s) : text_(s) { Set(vtStringView); }  // NOLINT
  FormatArg(const char* s) : text_(s ? std::string_view(s) : std::string_view()) { Set(vtStringView); }  // NOLINT
  FormatArg(const void* p) { Set(vtPointer).VPointer = p; }     // NOLINT
  FormatArg(std::nullptr_t) { Set(vtPointer).VPointer = nullptr; }  // NOLINT
  // Script values: shared, not copied (they must outlive the call).
  FormatArg(const AnsiString& s);     // NOLINT
  FormatArg(const UnicodeString& s);  // NOLINT
  FormatArg(const Variant& v) { Set(vtVariant).VVariant = &v; }  // NOLINT
  // An argument record made elsewhere, passed through unchanged.
  FormatArg(const TVarRec& rec) : rec_(rec) {}  // NOLINT

  FormatArg(const FormatArg&) = delete;
  FormatArg& operator=(const FormatArg&) = delete;

  // The record, with addresses into this object.
  TVarRec Rec() const;

 private:
  TVarRec& Set(uint8_t kind) {
    rec_.VPointer = nullptr;
    rec_.VType = kind;
    return rec_;
  }
  TVarRec rec_{};
  union {
    int64_t int64_ = 0;
    uint64_t uint64_;
    Extended extended_;
    std::string_view text_;
  };
};

std::string Format(std::string_view format, std::initializer_list<FormatArg> args);

template <class... Args>
std::string FormatMsg(std::string_view format, const Args&... args) {
  return Format(format, {FormatArg(args)...});
}

}  // namespace vantrel
