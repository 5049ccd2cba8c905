// The engine's exception class and the routines through which every error the
// engine reports itself is raised, with its source location when known.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "engine/base/types.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"

namespace vantrel {

class TZaroBaseDeclClass;

// Adds nothing to the run-time layer's base: the message already holds the
// location.  Text() is "zrException: " + message.
class zrException : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const override { return "zrException"; }
};

// The arguments of an engine message: the run-time layer's type-safe
// formatting arguments (integers, reals, texts, ...), written as a braced
// list: ZaroExceptionFmt("Unknown type \"%s\"", {Name}, Pos).
using TFmtArg = FormatArg;
using TFmtArgs = std::initializer_list<FormatArg>;
using TDecls = std::span<const TZaroBaseDeclClass* const>;

// Formats an engine message with the run-time layer's Format (directives
// %s, %d, %u, %x, ...).  Arguments are never read as directives; a directive
// that does not match its argument raises EConvertError
// 'Invalid format "<directive>"'.
std::string FormatText(std::string_view Fmt, TFmtArgs Args);

// Msg, then " at line L, column C" when both are non-zero, then
// ' in file "F"' when the file name is not empty.
std::string FormatLocation(const std::string& Msg, const TDocPos& DocPos);

// The first usable element of Decls (not null, GetDocPos with non-zero line
// and column), or null.
const TZaroBaseDeclClass* FirstLocatedDecl(TDecls Decls);

[[noreturn]] void _ZaroException(const std::string& Msg);
[[noreturn]] void ZaroException(const std::string& Msg);
[[noreturn]] void ZaroException(const std::string& Msg, const TDocPos& DocPos);

// AStep's result; an integer or floating-point error it raises (a division
// by zero, an overflow of a constant's evaluation: the run-time's errors,
// which carry no place) becomes an engine error at APos.
template <typename F>
auto EvaluatedAt(const TDocPos& APos, F&& AStep) -> decltype(AStep()) {
  try {
    return AStep();
  } catch (const EInterror& e) {
    ZaroException(e.Message(), APos);
  } catch (const EMathError& e) {
    ZaroException(e.Message(), APos);
  }
}
[[noreturn]] void ZaroException(const std::string& Msg, TDecls Decls);
[[noreturn]] void ZaroException(const std::string& Msg, std::initializer_list<const TZaroBaseDeclClass*> Decls);

[[noreturn]] void ZaroExceptionFmt(std::string_view Fmt, TFmtArgs Args);
[[noreturn]] void ZaroExceptionFmt(std::string_view Fmt, TFmtArgs Args, const TDocPos& DocPos);
[[noreturn]] void ZaroExceptionFmt(std::string_view Fmt, TFmtArgs Args, TDecls Decls);
[[noreturn]] void ZaroExceptionFmt(std::string_view Fmt, TFmtArgs Args,
                                   std::initializer_list<const TZaroBaseDeclClass*> Decls);

}  // namespace vantrel
