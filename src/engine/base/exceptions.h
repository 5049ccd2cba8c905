// The engine's exception class and the routines through which every error the
// engine reports itself is raised, with its source location when known.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "engine/base/types.h"
#include "rtl/exceptions.h"

namespace vantrel {

class TZaroBaseDeclClass;

// Adds nothing to the run-time layer's base: the message already holds the
// location.  Text() is "zrException: " + message.
class zrException : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "zrException"; }
};

// One argument of an engine message format: an integer, a real or a text.
// Texts are borrowed for the duration of the call.
class TZaroFmtArg {
 public:
  enum class Kind : uint8_t { Int, UInt, Float, Str };

  template <std::signed_integral T>
  TZaroFmtArg(T v) : kind_(Kind::Int), i_(v) {}  // NOLINT
  template <std::unsigned_integral T>
    requires(!std::same_as<T, bool>)
  TZaroFmtArg(T v) : kind_(Kind::UInt), u_(v) {}  // NOLINT
  TZaroFmtArg(double v) : kind_(Kind::Float), f_(v) {}        // NOLINT
  TZaroFmtArg(long double v) : kind_(Kind::Float), f_(v) {}   // NOLINT
  TZaroFmtArg(std::string_view v) : kind_(Kind::Str), s_(v) {}  // NOLINT
  TZaroFmtArg(const char* v) : kind_(Kind::Str), s_(v ? v : "") {}  // NOLINT
  TZaroFmtArg(const std::string& v) : kind_(Kind::Str), s_(v) {}    // NOLINT
  TZaroFmtArg(const TDocFileName& v) : kind_(Kind::Str), s_(v.view()) {}  // NOLINT

  Kind kind() const { return kind_; }
  int64_t AsInt() const { return i_; }
  uint64_t AsUInt() const { return u_; }
  long double AsFloat() const { return f_; }
  std::string_view AsStr() const { return s_; }

 private:
  Kind kind_;
  union {
    int64_t i_;
    uint64_t u_;
    long double f_;
  };
  std::string_view s_;
};

using TZaroFmtArgs = std::initializer_list<TZaroFmtArg>;
using TZaroDecls = std::span<const TZaroBaseDeclClass* const>;

// Formats an engine message.  Directives: "%%", and "%" ["-"] [width]
// ["." precision] followed by s (text), d (signed decimal), u (unsigned
// decimal) or x (upper-case hexadecimal).  Arguments are never read as
// directives.  A directive that does not match its argument, or that has no
// argument left, raises EConvertError 'Invalid format "<directive>"'.
std::string ZaroFormat(std::string_view Fmt, TZaroFmtArgs Args);

// Msg, then " at line L, column C" when both are non-zero, then
// ' in file "F"' when the file name is not empty.
std::string FormatLocation(const std::string& Msg, const TDocPos& DocPos);

// The first usable element of Decls (not null, GetDocPos with non-zero line
// and column), or null.
const TZaroBaseDeclClass* FirstLocatedDecl(TZaroDecls Decls);

[[noreturn]] void _ZaroException(const std::string& Msg);
[[noreturn]] void ZaroException(const std::string& Msg);
[[noreturn]] void ZaroException(const std::string& Msg, const TDocPos& DocPos);
[[noreturn]] void ZaroException(const std::string& Msg, TZaroDecls Decls);
[[noreturn]] void ZaroException(const std::string& Msg, std::initializer_list<const TZaroBaseDeclClass*> Decls);

[[noreturn]] void ZaroExceptionFmt(std::string_view Fmt, TZaroFmtArgs Args);
[[noreturn]] void ZaroExceptionFmt(std::string_view Fmt, TZaroFmtArgs Args, const TDocPos& DocPos);
[[noreturn]] void ZaroExceptionFmt(std::string_view Fmt, TZaroFmtArgs Args, TZaroDecls Decls);
[[noreturn]] void ZaroExceptionFmt(std::string_view Fmt, TZaroFmtArgs Args,
                                   std::initializer_list<const TZaroBaseDeclClass*> Decls);

}  // namespace vantrel
