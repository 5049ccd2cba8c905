/*
 * Scans a document held as bytes into tokens, one per call, by looking up the first byte's class
 * in a table and then extending the token as far as its rule allows. Next steps to the byte after
 * the current token and Identify scans from there, so a scan has to leave the position on the
 * token's last byte. Look-ahead runs the same scan and then puts the saved state back. Directives
 * are scanned re-entrantly, as their handlers may call the scanner again. The string class owns
 * the bytes, and the file class fills it with normalized text.
 */
#include "engine/base/tokenizer.h"

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>

#include <sys/stat.h>

#include "engine/base/exceptions.h"
#include "rtl/charset.h"
#include "rtl/convert.h"
#include "rtl/exceptions.h"
#include "rtl/paths.h"

namespace vantrel {

namespace {

// What the first byte of a token decides.
enum ECharClass : uint8_t {
  ccOther,
  ccNull,
  ccBlank,
  ccLF,
  ccCR,
  ccBang,
  ccDQuote,
  ccHash,
  ccDollar,
  ccPercent,
  ccAmp,
  ccQuote,
  ccLParen,
  ccRParen,
  ccStar,
  ccPlus,
  ccComma,
  ccMinus,
  ccDot,
  ccSlash,
  ccDigit,
  ccColon,
  ccSemi,
  ccLess,
  ccEqual,
  ccGreater,
  ccAt,
  ccWord,
  ccLBracket,
  ccBackslash,
  ccRBracket,
  ccCaret,
  ccBacktick,
  ccLBrace,
  ccPipe,
  ccQuote91,
  ccQuote93,
};

// Byte property bits.
enum : uint8_t { kDigit = 1, kHex = 2, kOct = 4, kWord = 8, kBlankOrBreak = 16, kDirectiveEnd = 32 };

// cls picks the branch in Identify and holds one class per byte; props holds bits that combine, so
// '7' is a digit, a hexadecimal, an octal and a word byte at once.
struct TCharTables {
  std::array<uint8_t, 256> cls{};
  std::array<uint8_t, 256> props{};
};

constexpr TCharTables BuildCharTables() {
  TCharTables t{};
  for (int c = 0; c < 256; ++c) {
    uint8_t cl = ccOther, p = 0;
    if (c >= '0' && c <= '9') {
      cl = ccDigit;
      p |= kDigit | kHex | kWord;
      if (c <= '7') p |= kOct;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
      cl = ccWord;
      p |= kWord;
      if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) p |= kHex;
    }
    // No case here is a digit, a letter or "_", so nothing set above is lost. Other bytes without
    // a case, among them those from 128 up except 0x91 and 0x93, keep ccOther and scan as
    // tk_Unkown.
    switch (c) {
      case 0: cl = ccNull; break;
      case '\t': case ' ': cl = ccBlank; p |= kBlankOrBreak; break;
      case '\n': cl = ccLF; p |= kBlankOrBreak; break;
      case '\r': cl = ccCR; p |= kBlankOrBreak; break;
      case '!': cl = ccBang; break;
      case '"': cl = ccDQuote; break;
      case '#': cl = ccHash; break;
      case '$': cl = ccDollar; break;
      case '%': cl = ccPercent; break;
      case '&': cl = ccAmp; break;
      case '\'': cl = ccQuote; break;
      case '(': cl = ccLParen; break;
      case ')': cl = ccRParen; p |= kDirectiveEnd; break;
      case '*': cl = ccStar; p |= kDirectiveEnd; break;
      case '+': cl = ccPlus; break;
      case ',': cl = ccComma; break;
      case '-': cl = ccMinus; break;
      case '.': cl = ccDot; break;
      case '/': cl = ccSlash; break;
      case ':': cl = ccColon; break;
      case ';': cl = ccSemi; break;
      case '<': cl = ccLess; break;
      case '=': cl = ccEqual; break;
      case '>': cl = ccGreater; break;
      case '@': cl = ccAt; break;
      case '[': cl = ccLBracket; break;
      case '\\': cl = ccBackslash; break;
      case ']': cl = ccRBracket; break;
      case '^': cl = ccCaret; break;
      case '`': cl = ccBacktick; break;
      case '{': cl = ccLBrace; break;
      case '|': cl = ccPipe; break;
      case '}': p |= kDirectiveEnd; break;
      case 0x91: cl = ccQuote91; break;
      case 0x93: cl = ccQuote93; break;
      default: break;
    }
    t.cls[static_cast<std::size_t>(c)] = cl;
    t.props[static_cast<std::size_t>(c)] = p;
  }
  return t;
}

constexpr TCharTables kChars = BuildCharTables();

// Byte 0 has no property, and At answers 0 outside the document, so a loop that runs while Has is
// true stops at the end of the text without a bounds test of its own.
inline bool Has(uint8_t c, uint8_t prop) { return (kChars.props[c] & prop) != 0; }
inline bool IsDigit(uint8_t c) { return Has(c, kDigit); }
inline bool IsHex(uint8_t c) { return Has(c, kHex); }
inline bool IsOct(uint8_t c) { return Has(c, kOct); }

// The names a directive may have: an identifier or a keyword that is no
// operator word.
constexpr EParserTokenSet kDirectiveNames = EParserTokenSet::Range(tk_kw_Array, tk_kw_With) + EParserTokenSet{tk_Identifier};

// Directives inside directives (a handler that reads on into another one)
// are bounded, so that a malicious text cannot exhaust the stack.
constexpr int32_t kMaxDirectiveDepth = 32;

// The token text without "_" (into a small buffer when it fits).
std::string_view WithoutUnderscores(std::string_view text, char (&buf)[128], std::string& big) {
  if (text.find('_') == std::string_view::npos) return text;
  if (text.size() <= sizeof buf) {
    std::size_t n = 0;
    for (char c : text)
      if (c != '_') buf[n++] = c;
    return std::string_view(buf, n);
  }
  big.clear();
  for (char c : text)
    if (c != '_') big.push_back(c);
  return big;
}

}  // namespace

// ---------------------------------------------------------------------------
// TZaroTokenizerBase

TZaroTokenizerBase::TZaroTokenizerBase(std::string_view AFileName) : FFileName(AFileName) {
  TZaroTokenizerBase::Reset(false);
}

// Offsets are int32_t, hence the size limit. The bytes are not copied: the owner must keep them in
// place until the next SetDocument or a clearing Reset. The scan position is left alone.
void TZaroTokenizerBase::SetDocument(const char* Data, std::size_t Size) {
  if (Size > static_cast<std::size_t>(INT32_MAX))
    ZaroException("The script text is too large (2 GB or more)", GetDocPos());
  FData = Data ? Data : "";
  FLen = static_cast<int32_t>(Size);
}

TDocPos TZaroTokenizerBase::GetDocPos() const {
  if (OverridePos != nullptr) return *OverridePos;
  TDocPos r;
  r.Line = FTokLine + NullPos.Line;
  if (FTokLineStart > FTokStart && FTokStart >= 0 && FTokLineStart <= FLen) {
    // The line counters have moved past the token (a look past a line
    // break): its own line and column are counted back from its start.
    int32_t lineStart = FTokStart;
    while (lineStart > 0 && FData[lineStart - 1] != '\n' && FData[lineStart - 1] != '\r') --lineStart;
    uint32_t breaks = 0;
    for (int32_t i = FTokStart; i < FTokLineStart; ++i)
      if (FData[i] == '\n' || (FData[i] == '\r' && (i + 1 >= FLen || FData[i + 1] != '\n'))) ++breaks;
    r.Line = r.Line > breaks ? r.Line - breaks : r.Line;
    r.Col = NullPos.Col + static_cast<uint32_t>(FTokStart - lineStart);
  } else {
    r.Col = FTokLineStart > FTokStart ? 0 : NullPos.Col + static_cast<uint32_t>(FTokStart - FTokLineStart);
  }
  r.FileName = FFileName.empty() ? NullPos.FileName : FFileName;
  return r;
}

// Covers FTokStart through FPos, both included. At the end of the document FPos equals FLen, so
// tk_NULL has an empty text.
std::string_view TZaroTokenizerBase::GetTokView() const {
  if (FPos < 0 || FPos >= FLen || FTokStart > FPos || FTokStart < 0) return std::string_view();
  return std::string_view(FData + FTokStart, static_cast<std::size_t>(FPos - FTokStart + 1));
}

void TZaroTokenizerBase::RaiseInvalidInteger() {
  ZaroExceptionFmt("\"%s\" is an invalid integer", {GetTokView()}, GetDocPos());
}

// Keeps the low 32 bits, so $FFFFFFFF gives -1 and a larger value is cut without an error; one
// that does not fit 64 bits still raises.
int32_t TZaroTokenizerBase::GetTokInt() { return static_cast<int32_t>(static_cast<uint32_t>(GetTokUInt64())); }

uint64_t TZaroTokenizerBase::GetTokUInt64() {
  char buf[128];
  std::string big;
  std::string_view text = WithoutUnderscores(GetTokView(), buf, big);
  if (FTok == tk_typ_Integer_Bin) {
    if (text.size() >= 2 && text[0] == '0' && text[1] == 'b') text.remove_prefix(2);
    uint64_t v = 0;
    for (char c : text) {
      if (c != '0' && c != '1') RaiseInvalidInteger();
      // Tested before doubling: after 64 significant digits the top bit is set, so a 65th raises,
      // while leading zeros do not count.
      if (v >> 63) RaiseInvalidInteger();  // a further digit does not fit
      v = v * 2 + static_cast<uint64_t>(c - '0');
    }
    return v;
  }
  uint64_t v;
  if (!TryStrToUInt64(text, v)) RaiseInvalidInteger();
  return v;
}

Extended TZaroTokenizerBase::GetTokFloat() {
  char buf[128];
  std::string big;
  std::string_view text = WithoutUnderscores(GetTokView(), buf, big);
  Extended v;
  if (!TryStrToFloat(text, v)) ZaroExceptionFmt("\"%s\" is an invalid float", {GetTokView()}, GetDocPos());
  return v;
}

// Drops the leading "#" and keeps the low byte of the number: "#321" gives 321 & 0xFF = 65. A text
// that does not convert counts as 0.
char16_t TZaroTokenizerBase::GetTokChar() {
  std::string_view text = GetTokView();
  if (!text.empty()) text.remove_prefix(1);
  int32_t code = StrToIntDef(text, 0);
  return AnsiCharToWideChar(static_cast<unsigned char>(code & 0xFF));
}

// Options, handlers and the file name stay. Without ClearDoc the same text is scanned again from
// its first byte: FPos is -1 because Next steps forward before it reads.
void TZaroTokenizerBase::Reset(bool ClearDoc) {
  FLastTok = tk_NULL;
  FTok = tk_NULL;
  FTokStart = 0;
  FPos = -1;
  FInPeek = false;
  FLine = 0;
  FLineStart = 0;
  FTokLine = 0;
  FTokLineStart = 0;
  FDirectiveDepth = 0;
  if (ClearDoc) {
    FData = "";
    FLen = 0;
  }
}

TTokenizerState TZaroTokenizerBase::getState() const {
  return TTokenizerState{FTokStart, FPos, FLastTok, FTok, FInPeek, FLine, FLineStart, FTokLine, FTokLineStart};
}

void TZaroTokenizerBase::setState(const TTokenizerState& State) {
  FTokStart = State.TokStart;
  FPos = State.Pos;
  FLastTok = State.LastTok;
  FTok = State.Tok;
  FInPeek = State.InPeek;
  FLine = State.Line;
  FLineStart = State.LineStart;
  FTokLine = State.TokLine;
  FTokLineStart = State.TokLineStart;
}

void TZaroTokenizerBase::SetPos(int32_t APos) {
  FTokStart = APos;
  FPos = APos - 1;
  Next();
}

// Puts FPos one byte before the token, so the next Next lands on its first byte again, and sets
// the line counters back to that point; otherwise a break inside the token would be counted twice.
// One step only: FLastTok is used up and becomes tk_NULL. Returns the kind of the undone token.
EParserToken TZaroTokenizerBase::tempRollBack() {
  EParserToken r = FTok;
  FTok = FLastTok;
  FLastTok = tk_NULL;
  FTokStart = FTokStart - 1;
  FPos = FTokStart;
  FLine = FTokLine;
  FLineStart = FTokLineStart;
  return r;
}

EParserToken TZaroTokenizerBase::EndOfDocument() {
  if (FPos > FLen) FPos = FLen;
  // The end of the document is where it stands: an error found there (a
  // missing "end", an unterminated comment) names that line and column.
  if (FPos == FLen) FTokStart = FLen;
  FTokLine = FLine;
  FTokLineStart = FLineStart;
  return setTok(tk_NULL);
}

EParserToken TZaroTokenizerBase::NextNoWhiteSpace() {
  EParserToken remembered = FTok;
  EParserToken r;
  do {
    r = Next();
  } while (r == tk_WhiteSpace || r == tk_NewLine);
  // LastTok then names the token before this call instead of a skipped blank.
  FLastTok = remembered;
  return r;
}

// Skipping a directive still runs its handlers, since they are called while it is scanned. tk_NULL
// is not in the skipped set, so the loop ends with the document.
EParserToken TZaroTokenizerBase::NextNoJunk() {
  EParserToken remembered = FTok;
  EParserToken r;
  do {
    r = Next();
  } while (r == tk_WhiteSpace || r == tk_NewLine || r == tk_Comment || r == tk_Directive);
  FLastTok = remembered;
  return r;
}

namespace {

// The state is taken before inPeek is set, so putting it back also restores the flag's old value,
// and a peek within a peek leaves it true. It is put back on an exception as well, so a failed
// look-ahead does not move the scanner. What directive handlers did is not undone; they can test
// InPeek.
template <typename F>
EParserToken PeekWith(TZaroTokenizerBase& t, const TTokenizerState& s, bool& inPeek, F step) {
  inPeek = true;
  EParserToken r;
  try {
    r = step();
  } catch (...) {
    t.setState(s);
    throw;
  }
  t.setState(s);
  return r;
}

}  // namespace

EParserToken TZaroTokenizerBase::Peek() {
  return PeekWith(*this, getState(), FInPeek, [this] { return Next(); });
}

EParserToken TZaroTokenizerBase::PeekNoWhiteSpace() {
  return PeekWith(*this, getState(), FInPeek, [this] { return NextNoWhiteSpace(); });
}

EParserToken TZaroTokenizerBase::PeekNoJunk() {
  return PeekWith(*this, getState(), FInPeek, [this] { return NextNoJunk(); });
}

// Returns the kind that matched, even when NextAfter has already moved on to another token.
EParserToken TZaroTokenizerBase::Expect(EParserToken Token, bool NextBefore, bool NextAfter) {
  if (NextBefore) NextNoJunk();
  EParserToken r = FTok;
  if (FTok != Token)
    ZaroExceptionFmt("Found unexpected token \"%s\", expected \"%s\"", {GetTokView(), TokenName(Token)},
                     GetDocPos());
  if (NextAfter) NextNoJunk();
  return r;
}

EParserToken TZaroTokenizerBase::Expect(const EParserTokenSet& Tokens, bool NextBefore, bool NextAfter) {
  if (NextBefore) NextNoJunk();
  EParserToken r = FTok;
  if (!Tokens.Contains(FTok)) ZaroExceptionFmt("Found unexpected token \"%s\"", {TokenName(FTok)}, GetDocPos());
  if (NextAfter) NextNoJunk();
  return r;
}

// For "\r\n" at offsets 4 and 5, the CR counts a line that starts at 5, and the LF then only moves
// that start to 6, so the pair is one break.
void TZaroTokenizerBase::StepCountingLine() {
  ++FPos;
  uint8_t c = Cur();
  if (c == '\r') {
    NewLineAt(FPos + 1);
  } else if (c == '\n') {
    if (At(FPos - 1) == '\r')
      FLineStart = FPos + 1;  // the CR already counted this break
    else
      NewLineAt(FPos + 1);
  }
}

// Passes the byte at FPos, then the blanks and line breaks after it in one go. No closing byte of
// the callers is a blank or a break, so none is passed over. FPos ends on the first other byte or
// at FLen, which is why callers test InDoc.
void TZaroTokenizerBase::AdvanceCountingLines() {
  do {
    uint8_t c = Cur();
    if (c == '\n') {
      NewLineAt(FPos + 1);
    } else if (c == '\r') {
      if (Ahead(1) == '\n') ++FPos;
      NewLineAt(FPos + 1);
    }
    ++FPos;
  } while (InDoc(FPos) && Has(Cur(), kBlankOrBreak));
}

void TZaroTokenizerBase::CheckDirectiveEnd() {
  uint8_t c = Cur();
  if (!InDoc(FPos) || (c != '}' && c != '*'))
    ZaroExceptionFmt("Found unexpected token \"%s\", expected \"%s\"", {TokenName(FTok), "}"}, GetDocPos());
}

// On entry FPos is on "$"; on a normal return it is on the closing byte. OnParseDirective goes
// first, and if it returns false it must leave FPos on the "$", since the name is read from there.
// If it returns true or throws, OnHandleDirective is not called. Without an OnHandleDirective the
// text is skipped and the result stays false.
bool TZaroTokenizerBase::HandleDirective() {
  // Counts down again on every way out, exceptions included. The count is raised before the test,
  // so 32 levels pass and the 33rd raises.
  struct DepthGuard {
    int32_t& depth;
    explicit DepthGuard(int32_t& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
  } guard(FDirectiveDepth);
  if (FDirectiveDepth > kMaxDirectiveDepth) ZaroException("Compiler directives nested too deeply", GetDocPos());

  bool result = false;
  std::exception_ptr handlerError;
  if (OnParseDirective) {
    try {
      result = OnParseDirective(this);
    } catch (...) {
      handlerError = std::current_exception();
    }
  }
  if (handlerError == nullptr && !result) {
    if (OnHandleDirective) {
      Next();
      Expect(kDirectiveNames, false, false);
      std::string directive(GetTokView());
      NextNoWhiteSpace();
      std::string argument;
      uint8_t c = Cur();
      // The token just read starts the argument, unless it is the closing byte. FPos is stretched
      // to the byte before the next closing one, so the view from FTokStart holds the raw text. A
      // quoted string that comes first was scanned as one token, so in {$I 'a}b'} its "}" does not
      // end the argument.
      if (!(InDoc(FPos) && (c == '}' || c == '*'))) {
        while (InDoc(FPos + 1) && !Has(Ahead(1), kDirectiveEnd)) StepCountingLine();
        argument.assign(GetTokView());
        ++FPos;
      }
      try {
        result = OnHandleDirective(this, directive, argument);
      } catch (...) {
        handlerError = std::current_exception();
      }
    } else {
      while (InDoc(FPos) && !Has(Cur(), kDirectiveEnd)) StepCountingLine();
    }
  }
  // The closing byte is checked before a handler's exception goes on, so an unclosed directive
  // reports that error instead of the handler's.
  CheckDirectiveEnd();
  if (handlerError) std::rethrow_exception(handlerError);
  return result;
}

EParserToken TZaroTokenizerBase::ScanDirective() {
  setTok(tk_Directive);
  if (!HandleDirective()) ZaroException("Unknown compiler directive", GetDocPos());
  return tk_Directive;
}

// Prefixes are lower case only: "0X1F" gives the integer "0" and then the identifier "X1F". A
// digit of the base must follow the prefix, not "_", or the two bytes become tk_Unkown.
EParserToken TZaroTokenizerBase::ScanNumber() {
  uint8_t c = Cur();
  if (c == '0') {
    uint8_t n = Ahead(1);
    if (n == 'b') {
      ++FPos;
      n = Ahead(1);
      if (n != '0' && n != '1') return setTok(tk_Unkown);
      ++FPos;
      while ((n = Ahead(1)) == '0' || n == '1' || n == '_') ++FPos;
      return setTok(tk_typ_Integer_Bin);
    }
    if (n == 'x') {
      ++FPos;
      if (!IsHex(Ahead(1))) return setTok(tk_Unkown);
      ++FPos;
      while (IsHex(n = Ahead(1)) || n == '_') ++FPos;
      return setTok(tk_typ_Integer_Hex);
    }
    if (n == 'o') {
      ++FPos;
      if (!IsOct(Ahead(1))) return setTok(tk_Unkown);
      ++FPos;
      while (IsOct(n = Ahead(1)) || n == '_') ++FPos;
      return setTok(tk_typ_Integer_Oct);
    }
    if (IsDigit(n)) {
      // "0" and a run of digits and "_": octal when the run holds only
      // octal digits and no fraction follows; otherwise decimal below.
      int32_t e = FPos + 1;
      bool octal = true;
      for (uint8_t d; InDoc(e) && (IsDigit(d = At(e)) || d == '_'); ++e)
        if (d == '8' || d == '9') octal = false;
      // "0755" is octal; "0189" and "017.5" fall through and are scanned as decimal from the first
      // byte, as FPos has not moved yet.
      if (octal && !(At(e) == '.' && IsDigit(At(e + 1)))) {
        FPos = e - 1;
        return setTok(tk_typ_Integer_Oct);
      }
    }
  }
  uint8_t n;
  while (IsDigit(n = Ahead(1)) || n == '_') ++FPos;
  // A digit must follow the dot, so "1..5" gives "1", ".." and "5". An exponent is looked for only
  // after a fraction: "1e5" gives "1" and the identifier "e5".
  if (Ahead(1) == '.' && IsDigit(Ahead(2))) {
    ++FPos;
    while (IsDigit(n = Ahead(1)) || n == '_') ++FPos;
    n = Ahead(1);
    uint8_t m = Ahead(2);
    if ((n == 'E' || n == 'e') && (m == '+' || m == '-' || IsDigit(m))) {
      ++FPos;
      if (m == '+' || m == '-') ++FPos;
      while (IsDigit(n = Ahead(1)) || n == '_') ++FPos;
    }
    return setTok(tk_typ_Float);
  }
  return setTok(tk_typ_Integer);
}

EParserToken TZaroTokenizerBase::Identify() {
  // Recorded before anything moves, so an error such as an unclosed string names where the token
  // begins, not where the scan stopped.
  FTokStart = FPos;
  FTokLine = FLine;
  FTokLineStart = FLineStart;
  if (!InDoc(FPos)) return setTok(tk_NULL);
  const uint8_t c = static_cast<uint8_t>(FData[FPos]);
  const bool loose = FOptions.Contains(lcoLooseSyntax);
  switch (static_cast<ECharClass>(kChars.cls[c])) {
    case ccNull:  // a zero byte inside the document
      return setTok(tk_Unkown);
    case ccBlank:
      while (Ahead(1) == ' ' || Ahead(1) == '\t') ++FPos;
      return setTok(tk_WhiteSpace);
    case ccLF:
      NewLineAt(FPos + 1);
      return setTok(tk_NewLine);
    case ccCR:
      if (Ahead(1) == '\n') ++FPos;
      NewLineAt(FPos + 1);
      return setTok(tk_NewLine);
    case ccBang:
      if (loose && Ahead(1) == '=') {
        ++FPos;
        return setTok(tk_cmp_NotEqual);
      }
      return setTok(tk_Unkown);
    case ccDQuote:
      ++FPos;
      while (InDoc(FPos) && Cur() != '"') AdvanceCountingLines();
      if (!InDoc(FPos)) {
        ClampToDocument();
        ZaroExceptionFmt("%s while scanning string literal", {"EOF"}, GetDocPos());
      }
      return setTok(tk_typ_HereString);
    case ccHash: {
      if (!InDoc(FPos + 1)) return setTok(tk_Unkown);
      ++FPos;
      uint8_t d = Cur();
      if (d == '$') {
        if (!IsHex(Ahead(1))) return setTok(tk_Unkown);
        ++FPos;
        while (IsHex(Ahead(1))) ++FPos;
        return setTok(tk_typ_Char);
      }
      if (IsDigit(d)) {
        while (IsDigit(Ahead(1))) ++FPos;
        return setTok(tk_typ_Char);
      }
      return setTok(tk_Unkown);
    }
    case ccDollar: {
      if (!IsHex(Ahead(1))) return setTok(tk_Unkown);
      ++FPos;
      uint8_t n;
      while (IsHex(n = Ahead(1)) || n == '_') ++FPos;
      return setTok(tk_typ_Integer_Hex);
    }
    case ccPercent:
      return setTok(loose ? tk_op_MOD : tk_Unkown);
    case ccAmp:
      if (!loose) return setTok(tk_Unkown);
      if (Ahead(1) == '&') {
        ++FPos;
        return setTok(tk_op_AND);
      }
      return setTok(tk_op_Plus);
    case ccQuote: {
      // A doubled quote is not joined here: 'it''s' comes out as two adjacent string tokens, 'it'
      // and 's'. A line break or the end of the document before the closing quote raises.
      ++FPos;
      uint8_t d;
      while (InDoc(FPos) && (d = Cur()) != '\n' && d != '\r' && d != '\'') ++FPos;
      if (!InDoc(FPos) || Cur() != '\'') {
        ClampToDocument();
        ZaroExceptionFmt("%s while scanning string literal", {"EOL"}, GetDocPos());
      }
      return setTok(tk_typ_String);
    }
    case ccLParen: {
      if (Ahead(1) != '*') return setTok(tk_sym_ParenthesisOpen);
      // Both opening bytes are passed first, so the "*" of "(*)" cannot also close the comment.
      FPos += 2;
      EParserToken r;
      if (InDoc(FPos) && Cur() == '$') {
        r = ScanDirective();
      } else {
        while (InDoc(FPos) && !(Cur() == '*' && (!InDoc(FPos + 1) || Ahead(1) == ')'))) AdvanceCountingLines();
        r = setTok(tk_Comment);
      }
      // The comment loop and a directive closed by "*" both stop on that byte; this step takes in
      // the ")". If the "*" is the last byte of the text, FPos runs to FLen and the clamp brings
      // it back.
      if (InDoc(FPos) && Cur() == '*') ++FPos;
      ClampToDocument();
      return r;
    }
    case ccRParen:
      return setTok(tk_sym_ParenthesisClose);
    case ccStar:
      if (Ahead(1) == '*') {
        ++FPos;
        return setTok(tk_op_Power);
      }
      if (Ahead(1) == '=') {
        ++FPos;
        return setTok(tk_op_AssignMul);
      }
      return setTok(tk_op_Multiply);
    case ccPlus:
      if (Ahead(1) == '=') {
        ++FPos;
        return setTok(tk_op_AssignPlus);
      }
      return setTok(tk_op_Plus);
    case ccComma:
      return setTok(tk_sym_Comma);
    case ccMinus:
      if (Ahead(1) == '=') {
        ++FPos;
        return setTok(tk_op_AssignMinus);
      }
      return setTok(tk_op_Minus);
    case ccDot:
      if (Ahead(1) == '.') {
        ++FPos;
        return setTok(tk_sym_DotDot);
      }
      return setTok(tk_op_Dot);
    case ccSlash: {
      uint8_t n = Ahead(1);
      if (n == '*') {
        FPos += 2;
        while (InDoc(FPos) && !(Cur() == '*' && (!InDoc(FPos + 1) || Ahead(1) == '/'))) AdvanceCountingLines();
        if (InDoc(FPos) && Cur() == '*') ++FPos;
        ClampToDocument();
        return setTok(tk_Comment);
      }
      if (n == '/') {
        // Stops before the line break, which becomes a tk_NewLine token of its own.
        ++FPos;
        while (InDoc(FPos + 1) && (n = Ahead(1)) != '\n' && n != '\r') ++FPos;
        return setTok(tk_Comment);
      }
      if (n == '=') {
        ++FPos;
        return setTok(tk_op_AssignDiv);
      }
      return setTok(tk_op_Divide);
    }
    case ccDigit:
      return ScanNumber();
    case ccColon:
      if (Ahead(1) == '=') {
        ++FPos;
        return setTok(tk_op_Assign);
      }
      return setTok(tk_sym_Colon);
    case ccSemi:
      return setTok(tk_sym_SemiColon);
    case ccLess: {
      uint8_t n = Ahead(1);
      if (n == '=') {
        ++FPos;
        return setTok(tk_cmp_LessThanOrEqual);
      }
      if (n == '>') {
        ++FPos;
        return setTok(tk_cmp_NotEqual);
      }
      if (n == '<' && loose) {
        ++FPos;
        return setTok(tk_op_SHL);
      }
      return setTok(tk_cmp_LessThan);
    }
    case ccEqual:
      if (loose && Ahead(1) == '=') ++FPos;
      return setTok(tk_cmp_Equal);
    case ccGreater: {
      uint8_t n = Ahead(1);
      if (n == '=') {
        ++FPos;
        return setTok(tk_cmp_GreaterThanOrEqual);
      }
      if (n == '>' && loose) {
        ++FPos;
        return setTok(tk_op_SHR);
      }
      return setTok(tk_cmp_GreaterThan);
    }
    case ccAt:
      return setTok(tk_op_Addr);
    case ccWord: {
      int32_t p = FPos + 1;
      while (p < FLen && Has(static_cast<uint8_t>(FData[p]), kWord)) ++p;
      FPos = p - 1;
      int32_t len = FPos - FTokStart + 1;
      EParserToken kw;
      // The length test spares the lookup; a keyword outside 2 to 9 bytes would need these limits
      // changed, or it would scan as an identifier.
      if (len >= 2 && len <= 9 &&
          Zaro_IsKeyword(std::string_view(FData + FTokStart, static_cast<std::size_t>(len)), kw))
        return setTok(kw);
      return setTok(tk_Identifier);
    }
    case ccLBracket:
      return setTok(tk_op_Index);
    case ccBackslash:
      if (loose && IsOct(Ahead(1)) && IsOct(Ahead(2)) && IsOct(Ahead(3))) {
        FPos += 3;
        return setTok(tk_typ_Integer_Oct);
      }
      return setTok(tk_Unkown);
    case ccRBracket:
      return setTok(tk_sym_BracketClose);
    case ccCaret:
      return setTok(tk_op_Deref);
    case ccBacktick:
    case ccQuote91:
    case ccQuote93: {
      if (!loose) return setTok(tk_Unkown);
      // 0x91 is closed by 0x91 or 0x92, 0x93 by 0x93 or 0x94, a backtick by another backtick.
      // Unlike the other two string forms, this one runs to the end of the text without an error
      // when nothing closes it.
      uint8_t close1 = c, close2 = c;
      if (c == 0x91) close2 = 0x92;
      if (c == 0x93) close2 = 0x94;
      ++FPos;
      uint8_t d;
      while (InDoc(FPos) && (d = Cur()) != close1 && d != close2) AdvanceCountingLines();
      ClampToDocument();
      return setTok(tk_typ_String);
    }
    case ccLBrace:
      ++FPos;
      if (InDoc(FPos) && Cur() == '$') return ScanDirective();
      while (InDoc(FPos) && Cur() != '}') AdvanceCountingLines();
      ClampToDocument();
      return setTok(tk_Comment);
    case ccPipe:
      if (loose && Ahead(1) == '|') {
        ++FPos;
        return setTok(tk_op_OR);
      }
      return setTok(tk_Unkown);
    case ccOther:
    default:
      return setTok(tk_Unkown);
  }
}

// ---------------------------------------------------------------------------
// TZaroTokenizerString

TZaroTokenizerString::TZaroTokenizerString(std::string ADoc, std::string_view AFileName)
    : TZaroTokenizerBase(AFileName), FDoc(std::move(ADoc)) {
  // Done here and not in the base constructor, because FDoc does not exist until the base is
  // built. FData points into FDoc, so FDoc must not change without a new SetDocument.
  SetDocument(FDoc.data(), FDoc.size());
}

void TZaroTokenizerString::SetDoc(std::string ADoc) {
  Reset(true);
  FDoc = std::move(ADoc);
  SetDocument(FDoc.data(), FDoc.size());
}

void TZaroTokenizerString::Reset(bool ClearDoc) {
  TZaroTokenizerBase::Reset(ClearDoc);
  if (ClearDoc) FDoc.clear();
}

// The last byte compared must lie in the document; the 64-bit sum keeps a long Key from
// overflowing. A match of three bytes at Pos 4 makes Pos 6, so the next Next reads from 7. On a
// mismatch nothing moves, and an empty Key never matches.
bool TZaroTokenizerString::Compare(std::string_view Key) {
  int32_t pos = Pos();
  int32_t len = Len();
  if (Key.empty() || pos < 0 || pos >= len || static_cast<int64_t>(pos) + static_cast<int64_t>(Key.size()) - 1 >= len)
    return false;
  for (std::size_t i = 0; i < Key.size(); ++i)
    if (CaseChar(FDoc[static_cast<std::size_t>(pos) + i]) != CaseChar(Key[i])) return false;
  SetScanPos(pos + static_cast<int32_t>(Key.size()) - 1);
  return true;
}

std::string TZaroTokenizerString::GetTokString() const { return std::string(GetTokView()); }

uint8_t TZaroTokenizerString::GetChar(int32_t Offset) const {
  int64_t p = static_cast<int64_t>(Pos()) + Offset;
  if (p < 0 || p >= Len()) return 0;
  return static_cast<uint8_t>(FDoc[static_cast<std::size_t>(p)]);
}

// ---------------------------------------------------------------------------
// TZaroTokenizerFile

std::string TZaroTokenizerFile::NormalizeLines(std::string Bytes) {
  // In place: every CR LF and lone CR becomes one LF, so the text only
  // shrinks; the runs between CRs move with memmove (a text without CR is
  // kept as it is).
  char* const data = Bytes.data();
  // out never exceeds in, so unread bytes are not overwritten. "a\r\n\rb" becomes "a\n\nb", and
  // the end adds the missing line feed; an empty text stays empty.
  const std::size_t n = Bytes.size();
  std::size_t in = 0, out = 0;
  while (in < n) {
    const void* cr = std::memchr(data + in, '\r', n - in);
    const std::size_t at = cr != nullptr ? static_cast<std::size_t>(static_cast<const char*>(cr) - data) : n;
    if (out != in) std::memmove(data + out, data + in, at - in);
    out += at - in;
    if (at == n) break;
    data[out++] = '\n';
    in = at + 1;
    if (in < n && data[in] == '\n') ++in;
  }
  Bytes.resize(out);
  if (!Bytes.empty() && Bytes.back() != '\n') Bytes.push_back('\n');
  return Bytes;
}

namespace {

[[noreturn]] void RaiseFileError(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
      throw EInOutError("File not found");
    case EACCES:
    case EPERM:
      throw EInOutError("File access denied");
    default:
      throw EInOutError("Disk read error");
  }
}

std::string ReadWholeFile(const std::string& name) {
  if (!UsableFileName(name)) throw EInOutError("File not found");
  // Cleared so that a failure that does not set errno is not reported with a stale value.
  errno = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(name.c_str(), "rb"), &std::fclose);
  if (f == nullptr) RaiseFileError(errno);
  // Read straight into the string, at first at the size the file system
  // gives (one byte more, to meet the end in the same read), then in steps
  // for a file that grows or has no size (a pipe).  A buffer on the stack
  // would cost a copy, and a large one leaves every call made later at
  // that depth on fresh stack pages.
  constexpr std::size_t kLimit = static_cast<std::size_t>(INT32_MAX);
  constexpr std::size_t kStep = 65536;
  std::size_t want = kStep;
  struct stat st {};
  if (::fstat(::fileno(f.get()), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    if (static_cast<std::size_t>(st.st_size) > kLimit) ZaroException("The script text is too large (2 GB or more)");
    // A file of 100 bytes is asked for 101; fread gives 100, less than asked, and the loop ends
    // after one call.
    want = static_cast<std::size_t>(st.st_size) + 1;
  }
  std::string bytes;
  for (;;) {
    const std::size_t at = bytes.size();
    bytes.resize(at + want);  // may throw std::bad_alloc: the file is closed on the way out
    const std::size_t n = std::fread(bytes.data() + at, 1, want, f.get());
    bytes.resize(at + n);
    if (bytes.size() > kLimit) ZaroException("The script text is too large (2 GB or more)");
    if (n < want) break;
    want = kStep;
  }
  if (std::ferror(f.get()) != 0) RaiseFileError(errno == 0 ? EIO : errno);
  return bytes;
}

// A UTF-8 byte order mark, as some editors put before the text, is no part
// of the source.
std::string WithoutByteOrderMark(std::string Bytes) {
  // Left in, the three bytes would scan as three tk_Unkown tokens before the first real one.
  if (Bytes.starts_with("\xEF\xBB\xBF")) Bytes.erase(0, 3);
  return Bytes;
}

}  // namespace

// The file is read before the base is built, so a read error leaves no tokenizer behind.
TZaroTokenizerFile::TZaroTokenizerFile(const std::string& AFileName)
    : TZaroTokenizerString(NormalizeLines(WithoutByteOrderMark(ReadWholeFile(AFileName))), AFileName) {}

TZaroTokenizerFile::TZaroTokenizerFile(std::u16string_view AFileName)
    : TZaroTokenizerFile(Utf16ToUtf8String(AFileName)) {}

}  // namespace vantrel
