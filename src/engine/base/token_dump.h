// A readable listing of the tokens of a document: one line per token,
// "LINE:COL Name "text"" (the text with C-style escapes), used by the
// tokdump tool and by the tokenizer's fixture tests.
#pragma once

#include <string>
#include <string_view>

#include "engine/base/tokenizer.h"

namespace vantrel {

struct TTokenDumpOptions {
  bool Loose = false;  // lcoLooseSyntax
  bool All = false;    // list white space and line breaks too
};

// The token text with \\, \", \n, \r, \t and \xHH (other control bytes and
// bytes 127..255) escaped.
std::string EscapeTokenText(std::string_view Text);

// Lists every token of T until the end (a directive is accepted and listed
// as 'directive NAME "ARGUMENT"' before its Directive token).  An error ends
// the listing with "error: MESSAGE"; the result is then false.
bool DumpTokens(TZaroTokenizerBase& T, const TTokenDumpOptions& Options, std::string& Out);

}  // namespace vantrel
