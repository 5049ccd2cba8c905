/*
 * Builds the text of engine errors and throws it as zrException. The Fmt overloads format first
 * and then pass the finished text to the plain overloads, which append the place; a percent sign
 * in a file name is therefore never read as a directive. Each raising path ends in _ZaroException.
 */
#include "engine/base/exceptions.h"

#include "engine/base/base_class.h"

namespace vantrel {

std::string FormatText(std::string_view Fmt, TFmtArgs Args) { return Format(Fmt, Args); }

std::string FormatLocation(const std::string& Msg, const TDocPos& DocPos) {
  std::string r = Msg;
  if (DocPos.Line != 0 && DocPos.Col != 0) {
    r += " at line ";
    r += UIntToStr(DocPos.Line);
    r += ", column ";
    r += UIntToStr(DocPos.Col);
  }
  if (!DocPos.FileName.empty()) {
    r += " in file \"";
    r += DocPos.FileName.view();
    r += '"';
  }
  return r;
}

const TZaroBaseDeclClass* FirstLocatedDecl(TDecls Decls) {
  for (const TZaroBaseDeclClass* d : Decls) {
    if (d == nullptr) continue;
    TDocPos p = d->GetDocPos();
    if (p.Col != NullDocPos.Col && p.Line != NullDocPos.Line) return d;
  }
  return nullptr;
}

void _ZaroException(const std::string& Msg) { throw zrException(Msg); }

void ZaroException(const std::string& Msg) { _ZaroException(Msg); }

void ZaroException(const std::string& Msg, const TDocPos& DocPos) { _ZaroException(FormatLocation(Msg, DocPos)); }

void ZaroException(const std::string& Msg, TDecls Decls) {
  // This call never returns, so the bare message below is thrown only when no declaration has a
  // position.
  if (const TZaroBaseDeclClass* d = FirstLocatedDecl(Decls)) _ZaroException(FormatLocation(Msg, d->GetDocPos()));
  _ZaroException(Msg);
}

void ZaroException(const std::string& Msg, std::initializer_list<const TZaroBaseDeclClass*> Decls) {
  // The span only views the list's array, which outlives this call.
  ZaroException(Msg, TDecls(Decls.begin(), Decls.size()));
}

void ZaroExceptionFmt(std::string_view Fmt, TFmtArgs Args) { _ZaroException(FormatText(Fmt, Args)); }

void ZaroExceptionFmt(std::string_view Fmt, TFmtArgs Args, const TDocPos& DocPos) {
  ZaroException(FormatText(Fmt, Args), DocPos);
}

void ZaroExceptionFmt(std::string_view Fmt, TFmtArgs Args, TDecls Decls) {
  ZaroException(FormatText(Fmt, Args), Decls);
}

void ZaroExceptionFmt(std::string_view Fmt, TFmtArgs Args, std::initializer_list<const TZaroBaseDeclClass*> Decls) {
  ZaroException(FormatText(Fmt, Args), TDecls(Decls.begin(), Decls.size()));
}

}  // namespace vantrel
