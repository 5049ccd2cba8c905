#include "engine/base/exceptions.h"

#include <charconv>
#include <cstdio>

#include "engine/base/base_class.h"

namespace vantrel {

namespace {

[[noreturn]] void BadDirective(std::string_view directive) {
  throw EConvertError("Invalid format \"" + std::string(directive) + "\"");
}

void Pad(std::string& out, std::string_view text, int width, bool left) {
  std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0;
  if (!left && text.size() < w) out.append(w - text.size(), ' ');
  out.append(text);
  if (left && text.size() < w) out.append(w - text.size(), ' ');
}

// Digits of an integer with a minimum digit count (the precision).
std::string Digits(uint64_t v, bool negative, int precision, int base) {
  char buf[24];
  int n = 0;
  do {
    buf[n++] = "0123456789ABCDEF"[v % static_cast<unsigned>(base)];
    v /= static_cast<unsigned>(base);
  } while (v != 0);
  std::string r;
  if (negative) r.push_back('-');
  for (int i = n; i < precision; ++i) r.push_back('0');
  while (n > 0) r.push_back(buf[--n]);
  return r;
}

}  // namespace

std::string ZaroFormat(std::string_view Fmt, TZaroFmtArgs Args) {
  std::string out;
  out.reserve(Fmt.size() + 32);
  const TZaroFmtArg* next = Args.begin();
  std::size_t i = 0;
  while (i < Fmt.size()) {
    char c = Fmt[i];
    if (c != '%') {
      std::size_t j = Fmt.find('%', i);
      if (j == std::string_view::npos) j = Fmt.size();
      out.append(Fmt.substr(i, j - i));
      i = j;
      continue;
    }
    std::size_t start = i++;
    if (i < Fmt.size() && Fmt[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    bool left = false;
    int width = 0, precision = -1;
    if (i < Fmt.size() && Fmt[i] == '-') {
      left = true;
      ++i;
    }
    while (i < Fmt.size() && Fmt[i] >= '0' && Fmt[i] <= '9' && width < 100000) width = width * 10 + (Fmt[i++] - '0');
    if (i < Fmt.size() && Fmt[i] == '.') {
      ++i;
      precision = 0;
      while (i < Fmt.size() && Fmt[i] >= '0' && Fmt[i] <= '9' && precision < 100000)
        precision = precision * 10 + (Fmt[i++] - '0');
    }
    if (i >= Fmt.size()) BadDirective(Fmt.substr(start));
    char letter = Fmt[i++];
    std::string_view directive = Fmt.substr(start, i - start);
    if (next == Args.end()) BadDirective(directive);
    const TZaroFmtArg& a = *next++;
    switch (letter) {
      case 's':
      case 'S': {
        if (a.kind() != TZaroFmtArg::Kind::Str) BadDirective(directive);
        std::string_view s = a.AsStr();
        if (precision >= 0 && s.size() > static_cast<std::size_t>(precision)) s = s.substr(0, precision);
        Pad(out, s, width, left);
        break;
      }
      case 'd':
      case 'D':
      case 'u':
      case 'U':
      case 'x':
      case 'X': {
        bool hex = letter == 'x' || letter == 'X';
        bool isSigned = letter == 'd' || letter == 'D';
        std::string text;
        if (a.kind() == TZaroFmtArg::Kind::Int) {
          int64_t v = a.AsInt();
          if (isSigned)
            text = Digits(v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v), v < 0, precision, 10);
          else if (hex)
            text = Digits(static_cast<uint64_t>(v), false, precision, 16);
          else
            text = Digits(v < 0 ? static_cast<uint32_t>(v) : static_cast<uint64_t>(v), false, precision, 10);
        } else if (a.kind() == TZaroFmtArg::Kind::UInt) {
          text = Digits(a.AsUInt(), false, precision, hex ? 16 : 10);
        } else {
          BadDirective(directive);
        }
        Pad(out, text, width, left);
        break;
      }
      default:
        BadDirective(directive);
    }
  }
  return out;
}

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

const TZaroBaseDeclClass* FirstLocatedDecl(TZaroDecls Decls) {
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

void ZaroException(const std::string& Msg, TZaroDecls Decls) {
  if (const TZaroBaseDeclClass* d = FirstLocatedDecl(Decls)) _ZaroException(FormatLocation(Msg, d->GetDocPos()));
  _ZaroException(Msg);
}

void ZaroException(const std::string& Msg, std::initializer_list<const TZaroBaseDeclClass*> Decls) {
  ZaroException(Msg, TZaroDecls(Decls.begin(), Decls.size()));
}

void ZaroExceptionFmt(std::string_view Fmt, TZaroFmtArgs Args) { _ZaroException(ZaroFormat(Fmt, Args)); }

void ZaroExceptionFmt(std::string_view Fmt, TZaroFmtArgs Args, const TDocPos& DocPos) {
  ZaroException(ZaroFormat(Fmt, Args), DocPos);
}

void ZaroExceptionFmt(std::string_view Fmt, TZaroFmtArgs Args, TZaroDecls Decls) {
  ZaroException(ZaroFormat(Fmt, Args), Decls);
}

void ZaroExceptionFmt(std::string_view Fmt, TZaroFmtArgs Args, std::initializer_list<const TZaroBaseDeclClass*> Decls) {
  ZaroException(ZaroFormat(Fmt, Args), TZaroDecls(Decls.begin(), Decls.size()));
}

}  // namespace vantrel
