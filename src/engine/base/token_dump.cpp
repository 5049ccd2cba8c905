/*
 * Runs a tokenizer to the end of its document and appends one line per listed token to a string,
 * escaping token text so that each entry stays on one line.
 */
#include "engine/base/token_dump.h"

#include "rtl/exceptions.h"

namespace vantrel {

std::string EscapeTokenText(std::string_view Text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string r;
  r.reserve(Text.size() + 2);
  for (char ch : Text) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\': r += "\\\\"; break;
      case '"': r += "\\\""; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      default:
        // The byte is unsigned here, so 0xE9 takes this branch and gives \xE9: its high half
        // indexes the digit table first, then its low half.
        if (c < 32 || c >= 127) {
          r += "\\x";
          r.push_back(kHex[c >> 4]);
          r.push_back(kHex[c & 15]);
        } else {
          r.push_back(ch);
        }
    }
  }
  return r;
}

bool DumpTokens(TZaroTokenizerBase& T, const TTokenDumpOptions& Options, std::string& Out) {
  ECompilerOptionsSet opts = T.Options();
  opts.Set(lcoLooseSyntax, Options.Loose);
  T.SetOptions(opts);
  T.OnHandleDirective = [&Out](TZaroTokenizerBase*, const std::string& Directive, const std::string& Argument) {
    Out += "directive " + Directive + " \"" + EscapeTokenText(Argument) + "\"\n";
    return true;
  };
  try {
    for (;;) {
      EParserToken tok = T.Next();
      if (!Options.All && (tok == tk_WhiteSpace || tok == tk_NewLine)) continue;
      TDocPos p = T.GetDocPos();
      Out += std::to_string(p.Line) + ":" + std::to_string(p.Col) + " " + ZaroTokenToString(tok);
      // tk_NULL has no bytes, and for a directive the handler path has already moved the token
      // start past the opening bytes, so neither gets a text.
      if (tok != tk_NULL && tok != tk_Directive) Out += " \"" + EscapeTokenText(T.GetTokView()) + "\"";
      Out += "\n";
      if (tok == tk_NULL) return true;
    }
  } catch (const Exception& e) {
    Out += "error: " + e.Message() + "\n";
    return false;
  }
}

}  // namespace vantrel
