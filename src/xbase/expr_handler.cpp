/*
 * Turns the text of an expression into a tree of nodes and evaluates it. Scan cuts a range of the
 * text into a flat list of elements, operand and operator in turn, and Build makes a node of each
 * and folds the list by precedence until one root is left. Groups stay ranges of the one source
 * text until Build reaches them and sends them through BuildNested, which scans and builds again
 * under the shared nesting_ limit. ExpressionSource remembers where parentheses close, so nested
 * ranges don't search the same text again. CompressExpression and GenerateObjects split the same
 * path in two, with a byte stream of elements in between.
 */
#include "xbase/expr_handler.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "xbase/xb_errors.h"
#include "xbase/xb_tools.h"

namespace vantrel {

namespace {

// Plain ASCII ranges, independent of the locale. A byte above 0x7F is neither letter nor digit, so
// it ends a name or a word.
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
// Lower numbers bind tighter, because Build folds them first. A code that matches no test falls
// through to OPTYPEADD, which is also what GenerateObjects assumes for an operator without a
// payload.
uint8_t PrecedenceOf(uint8_t code) {
  if (code >= OPELEMEQ && code <= OPELEMEXACTEQ) return OPTYPERELAT;
  if (code == OPELEMMULTIPLY || code == OPELEMDIVIDE) return OPTYPEMULT;
  if (code == OPELEMEXPONENT) return OPTYPEUNARY;
  if (code == OPELEMAND) return OPTYPERELAND;
  if (code == OPELEMOR) return OPTYPERELOR;
  if (code == OPELEMNOT) return OPTYPERELNOT;
  return OPTYPEADD;
}

// An operator spelling and its element code. Several spellings share one code, such as "<>", "!=",
// "#" and "NE" with 0x82, so the spelling is gone once Scan has made the element.
struct Token {
  const char* text;
  uint8_t code;
};
// Entries 0-7 are words, 8-25 symbols.
const Token kParserValues[26] = {
    {"AND", 0x90}, {"OR", 0x91}, {"EQ", 0x81}, {"NE", 0x82}, {"GE", 0x85}, {"LE", 0x86}, {"LT", 0x84},
    {"GT", 0x83},  {"=", 0x81},  {"+", 0x89},  {"-", 0x8A},  {"*", 0x8B},  {"/", 0x8C},  {"**", 0x8D},
    {"^", 0x8D},   {"<>", 0x82}, {"!=", 0x82}, {"#", 0x82},  {">", 0x83},  {"<", 0x84},  {">=", 0x85},
    {"=>", 0x85},  {"<=", 0x86}, {"=<", 0x86}, {"$", 0x87},  {"==", 0x81},
};

// The word at t[p] (before End): a first character and the letters after
// it, a '.' after the run joining it; false when nothing follows the run.
bool ReadWord(std::string_view t, size_t p, size_t End, std::string& word, size_t& len) {
  // The first character is taken unchecked, so the caller must have seen a letter, or the '.' that
  // opens a dotted word.
  size_t i = p + 1;
  while (i < End && IsLetter(t[i])) ++i;
  // Each word read here needs an operand after it, so one that runs up to the end of the range is
  // refused.
  if (i >= End) return false;
  if (t[i] == '.') ++i;
  len = i - p;
  word = XbUpper(std::string(t.substr(p, len)));
  // A word with an opening dot loses its first and last character: ".AND." becomes "AND", which
  // can be compared with the table.
  if (!word.empty() && word[0] == '.') word = word.size() >= 2 ? word.substr(1, word.size() - 2) : std::string();
  return true;
}

// Writes one stream element: the code byte, the payload, then EXPELEMENTEND. The payload must not
// contain that terminator, or GenerateObjects would cut the element short; CompressExpression
// rejects such text before it scans.
void Emit(std::string& out, uint8_t code, std::string_view payload) {
  out.push_back(static_cast<char>(code));
  out += payload;
  out.push_back(EXPELEMENTEND);
}

TxbExpHandler::Element OperatorElement(uint8_t code) {
  TxbExpHandler::Element e;
  e.code = code;
  e.precedence = PrecedenceOf(code);
  return e;
}

// begin and end are offsets into the text of the ExpressionSource, end being one past the last
// character. They mean something only together with the source that was scanned.
TxbExpHandler::Element RangeElement(uint8_t code, size_t begin, size_t end, std::string text = std::string()) {
  TxbExpHandler::Element e;
  e.code = code;
  e.begin = begin;
  e.end = end;
  e.text = std::move(text);
  return e;
}

TxbExpHandler::Element TextElement(uint8_t code, std::string text) { return RangeElement(code, 0, 0, std::move(text)); }

// Tells whether Node is an operator whose left operand continues a chain.
TxbExpOperator* ChainLink(TxbExpBaseObject* Node) { return Node ? Node->AsOperator() : nullptr; }

}  // namespace

// The wildcard characters are set in the initializer list because Parse, called from the body,
// already hands them to the operators it builds. SQL style uses '%' and '_', the other style '*'
// and '?'.
TxbExpHandler::TxbExpHandler(TxbExpUserLink* AUser, const std::string& AExpression, const std::string& FAlias,
                             bool IsSQL)
    : UserLink(AUser), WildCardAll(IsSQL ? '%' : '*'), WildCardOne(IsSQL ? '_' : '?') {
  if (UserLink) ++UserLink->LiveHandlers;
  // A constructor that throws gets no destructor call, so this guard takes back the LiveHandlers
  // count if the length check or Parse raises. It is disarmed only after Parse has succeeded.
  struct Undo {
    TxbExpUserLink* link;
    bool armed = true;
    ~Undo() {
      if (armed && link) --link->LiveHandlers;
    }
  } undo{UserLink};
  if (AExpression.size() > kMaxExpressionLength) XbRaise(XBERRCONSTRUCTBAD);
  // The prefix is searched in the upper-case copy and cut from both strings at the same offset, so
  // U and E must stay equal in length. FAlias is compared as given and has to arrive in upper case
  // to match.
  std::string E = AExpression, U = XbUpper(AExpression);
  if (!FAlias.empty()) {
    // Each pass deletes the first P1 or, when there is none, the first P2.
    // A deletion at `at` can only make an occurrence that starts less than
    // a prefix's length before it, so no search starts over from the front
    // (FromN: no occurrence of PN starts before it).
    const std::string P1 = FAlias + ".", P2 = FAlias + "->";
    // With a two-character prefix, a cut at 5 can complete a new match at 4 at the earliest, so
    // the search resumes at 5 - 2 + 1 = 4. A cut closer to the front than the prefix length
    // resumes at 0.
    auto before = [](size_t at, size_t len) { return at >= len ? at - len + 1 : 0; };
    size_t from1 = 0, from2 = 0;
    while (true) {
      size_t at = U.find(P1, from1);
      const bool first = at != std::string::npos;
      if (!first) {
        at = U.find(P2, from2);
        if (at == std::string::npos) break;
      }
      const size_t len = first ? P1.size() : P2.size();
      U.erase(at, len);
      E.erase(at, len);
      from1 = before(at, P1.size());
      // A P1 cut may create a P2 match further left than from2, so from2 can only move back here.
      // When P2 itself was found, nothing earlier was left and its own position decides.
      from2 = first ? std::min(from2, before(at, P2.size())) : before(at, P2.size());
    }
  }
  Parse(E);
  undo.armed = false;
}

TxbExpHandler::~TxbExpHandler() {
  // The tree is released while this handler is still counted in LiveHandlers. The destructor
  // writes to UserLink, so the link has to outlive the handler.
  ObjExpression.reset();
  if (UserLink) --UserLink->LiveHandlers;
}

void TxbExpHandler::Parse(const std::string& Text) {
  if (Text.empty()) {
    ObjExpression.reset();
    ResultType = rtUnknown;
    return;
  }
  if (Text.size() > kMaxExpressionLength) XbRaise(XBERRCONSTRUCTBAD);
  // EXPELEMENTEND ends an element in the compressed stream, so it may not occur in the source
  // text.
  if (Text.find(EXPELEMENTEND) != std::string::npos) XbRaise(XBERRSYNTAX, {Text});
  nesting_ = 0;
  ExpressionSource src(Text);
  std::vector<Element> elements;
  Scan(src, 0, Text.size(), elements);
  // The new tree replaces the old one only when Scan and Build both succeed; an error raised in
  // either leaves ObjExpression as it was on entry.
  ObjExpression = Build(src, elements);
}

void TxbExpHandler::SetExpression(const std::string& S) {
  // The tree and the totals are cleared first, so a failing Parse leaves no expression rather than
  // the previous one. The totals must start at zero because Build only raises or adds to them.
  ObjExpression.reset();
  NumberLength = DecimalCount = ArgCount = 0;
  ResultType = rtUnknown;
  Parse(S);
}

std::string TxbExpHandler::GetExpression() const {
  return ObjExpression ? ObjExpression->ExpRebuildExpression() : "";
}

std::string TxbExpHandler::EnumerateType(int32_t AType) const {
  return ObjExpression ? ObjExpression->ExpEnumTypes(AType) : "";
}

void TxbExpHandler::ExpressionResult(XbValue& BufVar) {
  ExpChg = false;
  // Without an expression BufVar is left untouched, and rtUnknown is the only sign the caller
  // gets.
  if (!ObjExpression) {
    ResultType = rtUnknown;
    return;
  }
  TxbExpResultType rt = rtUnknown;
  ObjExpression->ExpParse(BufVar, rt);
  ResultType = rt;
}

void TxbExpHandler::ExpressionResult(Variant& BufVar) {
  XbValue v;
  ExpressionResult(v);
  // This return comes before VarClear, so without an expression the caller's Variant keeps its old
  // content.
  if (!ObjExpression) return;
  VarClear(&BufVar);
  switch (v.kind) {
    case XbValue::Text: VarFromText(&BufVar, v.text); break;
    case XbValue::Number: VarFromDouble(&BufVar, v.num); break;
    case XbValue::Boolean: VarFromBool(&BufVar, v.bln); break;
    case XbValue::Null: VarSetNull(&BufVar); break;
  }
}

void TxbExpHandler::ExpressionAsVariant(TxbVariant& AVar) {
  ExpChg = false;
  if (!ObjExpression) {
    AVar.PutString("");
    ResultType = rtUnknown;
    return;
  }
  XbValue v;
  TxbExpResultType rt = rtUnknown;
  ObjExpression->ExpParse(v, rt);
  ResultType = rt;
  // A null result leaves AVar as it was, though ResultType already holds the type that the
  // evaluation reported.
  if (v.kind == XbValue::Null) return;
  switch (rt) {
    case rtText: AVar.PutString(v.AsText()); break;
    case rtFloat:
    case rtDateTime: AVar.PutFloat(v.AsNumber()); break;
    case rtDate: {
      // The empty date (1e100) and anything beyond a LongInt store the date 0.
      const double d = std::trunc(v.AsNumber());
      AVar.PutDate((d >= -2147483648.0 && d <= 2147483647.0) ? static_cast<int32_t>(d) : 0);
      break;
    }
    // A value that isn't of Boolean kind counts as true when its number is not zero.
    case rtBoolean: AVar.PutBoolean(v.kind == XbValue::Boolean ? v.bln : v.AsNumber() != 0); break;
    default: ResultType = rtUnknown; break;
  }
}

// Positions are 1-based and the search starts with the character after ElemStart. For "F(A,B)"
// with ElemStart 2 the result is 4, the comma, when UseComma is set, and 6, the closing
// parenthesis, when it isn't. If neither turns up the result is n + 1, one past the end.
int32_t TxbExpHandler::ScanFunctionGroup(const std::string& WorkStr, int32_t ElemStart, bool UseComma) {
  const int32_t n = static_cast<int32_t>(WorkStr.size());
  int32_t depth = 0;
  char quote = 0;
  for (int32_t i = ElemStart + 1; i <= n; ++i) {
    const char c = WorkStr[static_cast<size_t>(i - 1)];
    // Inside a literal only its own closing character counts, so commas and parentheses in quoted
    // text neither end the group nor change the depth.
    if (quote) {
      if (c == quote) {
        quote = 0;
        --depth;
      }
      continue;
    }
    switch (c) {
      case '"':
      case '\'':
        quote = c;
        ++depth;
        break;
      case '[':
        quote = ']';
        ++depth;
        break;
      case '{':
        quote = '}';
        ++depth;
        break;
      case '(': ++depth; break;
      case ')':
        if (depth == 0) return i;
        --depth;
        break;
      case ',':
        if (UseComma && depth == 0) return i;
        break;
      default: break;
    }
  }
  return n + 1;
}

// ---------------------------------------------------------------- the source

size_t ExpressionSource::GroupClose(size_t Open) {
  if (groupClose_.empty()) {
    // One pass pairs every '(' with its ')': the pair found from any '('
    // is the one a fresh count from there finds.
    groupClose_.assign(Text.size(), -1);
    // Stack of the '(' not yet closed. In "((a))" the ')' at 3 takes the '(' at 1 and the ')' at 4
    // takes the one at 0. An unpaired '(' keeps -1, and a ')' with nothing open is passed over.
    std::vector<int32_t> open;
    for (size_t i = 0; i < Text.size(); ++i) {
      if (Text[i] == '(') {
        open.push_back(static_cast<int32_t>(i));
      } else if (Text[i] == ')' && !open.empty()) {
        groupClose_[static_cast<size_t>(open.back())] = static_cast<int32_t>(i);
        open.pop_back();
      }
    }
  }
  const int32_t c = Open < groupClose_.size() ? groupClose_[Open] : -1;
  return c < 0 ? std::string_view::npos : static_cast<size_t>(c);
}

// Brackets and braces close with their counterpart, quotes with the same character. The search
// stops before End, and the result is an offset into the whole text, or npos when the literal
// isn't closed in the range.
size_t ExpressionSource::LiteralEnd(size_t At, size_t End) const {
  const char open = Text[At];
  const char close = open == '[' ? ']' : (open == '{' ? '}' : open);
  const size_t c = Text.substr(0, End).find(close, At + 1);
  return c;
}

size_t ExpressionSource::CallClose(size_t Open) {
  // In callClose_ -2 means not looked at yet and -1 means looked at and never closed, so failures
  // are remembered as well as hits.
  if (callClose_.empty()) callClose_.assign(Text.size(), -2);
  if (callClose_[Open] != -2) return callClose_[Open] < 0 ? std::string_view::npos : static_cast<size_t>(callClose_[Open]);
  // A list of open scans instead of recursion: a scan meeting an inner '('
  // whose close is not known yet waits for it and then jumps past it.
  struct Scan {
    size_t open, at;
  };
  std::vector<Scan> scans{{Open, Open + 1}};
  const size_t n = Text.size();
  while (!scans.empty()) {
    const size_t k = scans.size() - 1;
    size_t i = scans[k].at;
    int32_t result = -1;
    bool waiting = false;
    while (i < n) {
      const char c = Text[i];
      if (c == '"' || c == '\'' || c == '[' || c == '{') {
        const size_t e = LiteralEnd(i, n);
        if (e == std::string_view::npos) break;
        i = e + 1;
      } else if (c == '(') {
        const int32_t inner = callClose_[i];
        if (inner == -2) {
          // The waiting scan is parked on the '(' itself, not behind it. In "F(G(1))" the scan
          // from 1 parks at 3, the inner scan records 5 for that position, and the outer one then
          // reads the 5, jumps to 6 and finds its own close there.
          scans[k].at = i;
          scans.push_back({i, i + 1});
          waiting = true;
          break;
        }
        // An inner call that never closes leaves the outer one without a close too, just as an
        // unclosed literal does above.
        if (inner < 0) break;
        i = static_cast<size_t>(inner) + 1;
      } else if (c == ')') {
        result = static_cast<int32_t>(i);
        break;
      } else {
        ++i;
      }
    }
    if (waiting) continue;
    callClose_[scans[k].open] = result;
    scans.pop_back();
  }
  return callClose_[Open] < 0 ? std::string_view::npos : static_cast<size_t>(callClose_[Open]);
}

// Finds the ',' or ')' that ends the argument starting at From, stepping over literals and inner
// parentheses whole. The result is npos when the range runs out first or something inside it isn't
// closed before End.
size_t ExpressionSource::ArgEnd(size_t From, size_t End) {
  size_t i = From;
  while (i < End) {
    const char c = Text[i];
    if (c == '"' || c == '\'' || c == '[' || c == '{') {
      const size_t e = LiteralEnd(i, End);
      if (e == std::string_view::npos) return e;
      i = e + 1;
    } else if (c == '(') {
      const size_t e = CallClose(i);
      if (e == std::string_view::npos || e >= End) return std::string_view::npos;
      i = e + 1;
    } else if (c == ')' || c == ',') {
      return i;
    } else {
      ++i;
    }
  }
  return std::string_view::npos;
}

// ---------------------------------------------------------------- scanning

void TxbExpHandler::Scan(ExpressionSource& Src, size_t Begin, size_t End, std::vector<Element>& Out) {
  const std::string_view t = Src.Text;
  size_t b = Begin, e = End;
  while (b < e && t[b] == ' ') ++b;
  while (e > b && t[e - 1] == ' ') --e;
  constexpr size_t npos = std::string_view::npos;
  size_t p = b;
  // Operands and operators must alternate. The flag decides how a character is read: '-' starts a
  // number where an operand is due and is an operator otherwise.
  bool expectOperand = true;
  auto skipBlanks = [&] {
    while (p < e && t[p] == ' ') ++p;
  };
  while (p < e) {
    bool accepted = false;
    if (expectOperand) {
      // Negation: only at the very start of a (sub)expression; later a NOT
      // takes everything after it as one group.
      const char c = t[p];
      if (c == '!' || c == '.' || IsLetter(c)) {
        std::string word;
        size_t len = 0;
        bool isNot = false;
        if (c == '!') {
          len = 1;
          isNot = true;
        } else if (ReadWord(t, p, e, word, len)) {
          isNot = word == "NOT";
        }
        if (isNot) {
          if (Out.empty()) {
            // No element is finished yet: after a leading NOT the same pass goes on to read its
            // operand, so expectOperand stays set. A NOT with nothing behind it ends in the syntax
            // error below.
            Out.push_back(OperatorElement(OPELEMNOT));
            p += len;
            skipBlanks();
          } else {
            // The range starts at the NOT itself. When BuildNested scans it, Out is empty again
            // and the NOT is taken as a leading one.
            Out.push_back(RangeElement(OPELEMGROUP, p, e));
            p = e;
            accepted = true;
          }
        }
      }
      if (!accepted && p < e) {
        const char d = t[p];
        if (d == '(') {
          const size_t close = Src.GroupClose(p);
          if (close == npos || close >= e) XbRaise(XBERRNOENDPAREND);
          // A group's range leaves out its parentheses, while the range of a function call further
          // down includes both.
          Out.push_back(RangeElement(OPELEMGROUP, p + 1, close));
          p = close + 1;
          accepted = true;
        } else if (d == '.') {
          const size_t close = t.substr(0, e).find('.', p + 1);
          if (close == npos) XbRaise(XBERRNOENDPERIOD);
          const std::string lit = XbUpper(std::string(t.substr(p, close - p + 1)));
          if (lit != ".T." && lit != ".F.") XbRaise(XBERRNOTRUEFALSE);
          Out.push_back(TextElement(OPELEMBOOLEAN, lit));
          p = close + 1;
          accepted = true;
        } else if (IsLetter(d) || d == '_') {
          size_t i = p;
          while (i < e && IsNameChar(t[i])) ++i;
          std::string name(t.substr(p, i - p));
          std::string upper = XbUpper(name);
          const std::string first = name;
          p = i;
          // Lengthens a dotted name until it is a call or a known variable. In "A.AND.B" a known A
          // without Descendents stops at once, so ".AND." is left to be read as an operator; an
          // unknown A, or one with Descendents, takes the next part into the name. "->" leads on
          // only from an unknown name and is stored as ".".
          while (true) {
            if (p < e && t[p] == '(') {
              const size_t close = Src.CallClose(p);
              if (close == npos || close >= e) XbRaise(XBERRNOENDPAREND);
              Out.push_back(RangeElement(OPELEMFUNCTION, p, close + 1, std::move(name)));
              p = close + 1;
              break;
            }
            TxbUserDefFieldVar* v = XBVARIABLEREGISTRY().Find(upper);
            if (!v && UserLink) v = UserLink->FindFieldVar(upper);
            const bool arrow = p + 1 < e && t[p] == '-' && t[p + 1] == '>';
            const bool dot = p < e && t[p] == '.';
            if (!v || (v->Descendents && dot)) {
              if (!dot && !(arrow && !v)) XbRaise(XBERRNOSUCHFUNCTION, {first});
              p += arrow ? 2 : 1;
              size_t j = p;
              while (j < e && IsNameChar(t[j])) ++j;
              const std::string part(t.substr(p, j - p));
              name += "." + part;
              upper += "." + XbUpper(part);
              p = j;
              continue;
            }
            Out.push_back(TextElement(OPELEMVARIABLE, std::move(name)));
            break;
          }
          accepted = true;
        } else if (d == '"' || d == '\'' || d == '[' || d == '{') {
          const char close = d == '[' ? ']' : (d == '{' ? '}' : d);
          const size_t at = t.substr(0, e).find(close, p + 1);
          if (at == npos) XbRaise(XBERRNOENDQUOTE, {std::string(1, d)});
          Out.push_back(TextElement(d == '{' ? OPELEMDATE : OPELEMTEXT, std::string(t.substr(p + 1, at - p - 1))));
          p = at + 1;
          accepted = true;
        } else if (d == '+' || d == '-' || IsDigit(d)) {
          size_t i = p + 1;
          while (i < e && (IsDigit(t[i]) || t[i] == '.')) ++i;
          // A dot at the end of the number is given back, so "5.AND.B" yields 5 and leaves ".AND."
          // for the operator branch.
          if (i > p + 1 && t[i - 1] == '.') --i;
          Out.push_back(TextElement(OPELEMNUMBER, std::string(t.substr(p, i - p))));
          p = i;
          accepted = true;
        }
      }
    } else {
      const char c = t[p];
      if (std::string_view("!#$*+-/<=>^").find(c) != std::string_view::npos) {
        size_t i = p + 1;
        while (i < e && std::string_view("*<=>").find(t[i]) != std::string_view::npos) ++i;
        // The whole run of symbols must match one table entry; there is no retry with a shorter
        // one. In "A=-5" the run is just "=", since '-' can't continue it. A run that reaches the
        // end has no right operand and isn't accepted.
        if (i < e) {
          const std::string_view op = t.substr(p, i - p);
          // The bounds 8 and 26 here, and 0 and 8 in the word loop, follow the layout of
          // kParserValues and must change with it.
          for (int k = 8; k < 26; ++k) {
            if (op == kParserValues[k].text) {
              Out.push_back(OperatorElement(kParserValues[k].code));
              p = i;
              accepted = true;
              break;
            }
          }
        }
      }
      if (!accepted && (c == '.' || IsLetter(c))) {
        std::string word;
        size_t len = 0;
        if (ReadWord(t, p, e, word, len)) {
          for (int k = 0; k < 8; ++k) {
            if (word == kParserValues[k].text) {
              Out.push_back(OperatorElement(kParserValues[k].code));
              p += len;
              accepted = true;
              break;
            }
          }
        }
      }
    }
    if (!accepted) XbRaise(XBERRSYNTAX, {std::string(t.substr(Begin, End - Begin))});
    expectOperand = !expectOperand;
    skipBlanks();
  }
}

// Writes the elements without building nodes, so the current tree is unaffected. Names are still
// looked up by Scan, and an unknown one raises here too. "A = 1" gives a variable element, an
// operator element 0x81 whose payload is its precedence byte, and a number element.
std::string TxbExpHandler::CompressExpression(const std::string& Text) {
  if (Text.size() > kMaxExpressionLength) XbRaise(XBERRCONSTRUCTBAD);
  if (Text.find(EXPELEMENTEND) != std::string::npos) XbRaise(XBERRSYNTAX, {Text});
  ExpressionSource src(Text);
  std::vector<Element> elements;
  Scan(src, 0, Text.size(), elements);
  std::string out;
  for (const Element& e : elements) {
    if (e.code >= 0x81 && e.code <= 0x93) {
      Emit(out, e.code, std::string(1, static_cast<char>(e.precedence)));
    } else if (e.code == OPELEMGROUP) {
      Emit(out, e.code, src.Text.substr(e.begin, e.end - e.begin));
    } else if (e.code == OPELEMFUNCTION) {
      Emit(out, e.code, e.text + std::string(src.Text.substr(e.begin, e.end - e.begin)));
    } else {
      Emit(out, e.code, e.text);
    }
  }
  return out;
}

// ---------------------------------------------------------------- building

std::unique_ptr<TxbExpBaseObject> TxbExpHandler::BuildNested(ExpressionSource& Src, size_t Begin, size_t End) {
  // Limits the recursion through nested groups and calls, so deep input raises an error instead of
  // exhausting the stack. Leave lowers the count again even when Scan or Build throws.
  if (nesting_ >= kMaxDepth) XbRaise(XBERRCONSTRUCTBAD);
  ++nesting_;
  struct Leave {
    int32_t& n;
    ~Leave() { --n; }
  } leave{nesting_};
  std::vector<Element> elements;
  Scan(Src, Begin, End, elements);
  return Build(Src, elements);
}

std::unique_ptr<TxbExpBaseObject> TxbExpHandler::GenerateObjects(const std::string& Stream) {
  if (Stream.empty()) return nullptr;
  // The payloads stay in the stream: groups and calls are ranges of it.
  ExpressionSource src(Stream);
  std::vector<Element> elements;
  size_t start = 0;
  while (start < Stream.size()) {
    size_t end = Stream.find(EXPELEMENTEND, start);
    // The last element may lack its terminator and then runs to the end of the stream.
    if (end == std::string::npos) end = Stream.size();
    Element e;
    e.code = static_cast<uint8_t>(Stream[start]);
    const size_t from = start + 1;
    start = end + 1;
    if ((e.code >= 0x81 && e.code <= 0x93) || e.code == OPELEMUNARY) {
      e.precedence = from < end ? static_cast<uint8_t>(Stream[from]) : static_cast<uint8_t>(OPTYPEADD);
    } else if (e.code == OPELEMGROUP) {
      e.begin = from;
      e.end = end;
    } else if (e.code == OPELEMFUNCTION) {
      const size_t paren = Stream.find('(', from);
      // The '(' found may belong to a later element or not exist at all. The cut then falls on
      // this element's end, which makes the whole payload the name and leaves an empty range.
      const size_t cut = paren < end ? paren : end;
      e.text = Stream.substr(from, cut - from);
      e.begin = cut;
      e.end = end;
    } else {
      e.text = Stream.substr(from, end - from);
    }
    elements.push_back(std::move(e));
  }
  return Build(src, elements);
}

// ArgCount, NumberLength and DecimalCount are gathered across nested builds: each operand other
// than a group adds one to the count, and the two widths keep the largest value met. An empty
// element list gives a null tree, not an error.
std::unique_ptr<TxbExpBaseObject> TxbExpHandler::Build(ExpressionSource& Src, std::vector<Element>& Elements) {
  if (Elements.empty()) return nullptr;
  std::vector<std::unique_ptr<TxbExpBaseObject>> list;
  list.reserve(Elements.size());
  for (Element& el : Elements) {
    const uint8_t code = el.code;
    if ((code >= 0x81 && code <= 0x93) || code == OPELEMUNARY) {
      auto op = std::make_unique<TxbExpOperator>(code, el.precedence);
      op->CaseInsensitive = CaseInsensitive;
      op->UseWildCards = UseWildCards;
      op->WildCardAll = WildCardAll;
      op->WildCardOne = WildCardOne;
      list.push_back(std::move(op));
      continue;
    }
    switch (code) {
      case OPELEMFUNCTION: {
        if (nesting_ >= kMaxDepth) XbRaise(XBERRCONSTRUCTBAD);
        ++nesting_;
        struct Leave {
          int32_t& n;
          ~Leave() { --n; }
        } leave{nesting_};
        list.push_back(std::make_unique<TxbExpFunction>(this, el.text, Src, el.begin, el.end));
        ++ArgCount;
        break;
      }
      case OPELEMVARIABLE: {
        // A variable node needs a UserLink, even when Scan found the name in the registry.
        if (!UserLink) XbRaise(XBERRFIELDINVALID, {el.text});
        auto v = std::make_unique<TxbExpFieldvar>(this, XbUpper(el.text));
        ++ArgCount;
        NumberLength = std::max(NumberLength, v->ExpLen);
        DecimalCount = std::max(DecimalCount, v->ExpDec);
        list.push_back(std::move(v));
        break;
      }
      case OPELEMGROUP: {
        auto g = std::make_unique<TxbExpContainer>();
        g->ArgRight = BuildNested(Src, el.begin, el.end);
        // An empty group "()" has no content node, so its Depth keeps its initial value.
        if (g->ArgRight) g->Depth = g->ArgRight->Depth + 1;
        list.push_back(std::move(g));
        break;
      }
      case OPELEMTEXT:
        list.push_back(std::make_unique<TxbExpTextLit>(el.text));
        ++ArgCount;
        break;
      case OPELEMDATE:
        list.push_back(std::make_unique<TxbExpDateLit>(el.text));
        ++ArgCount;
        break;
      case OPELEMBOOLEAN:
        list.push_back(std::make_unique<TxbExpBlnLit>(el.text));
        ++ArgCount;
        break;
      case OPELEMNUMBER: {
        auto num = std::make_unique<TxbExpNumLit>(el.text);
        ++ArgCount;
        NumberLength = std::max(NumberLength, num->ExpLen);
        DecimalCount = std::max(DecimalCount, num->ExpDec);
        list.push_back(std::move(num));
        break;
      }
      default: break;
    }
  }
  if (list.empty()) XbRaise(XBERRCONSTRUCTBAD);
  // Fold by precedence, left to right within one precedence.  A chain of
  // operators down the left side costs no depth: it is evaluated, rebuilt
  // and freed in a list.
  for (uint8_t prec = 2; prec <= 8 && list.size() > 1; ++prec) {
    std::vector<std::unique_ptr<TxbExpBaseObject>> out;
    out.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      // A node moves to out unless an operator of the current precedence takes it. For "10-3-2"
      // the first '-' takes 3 from the list and 10 from out, and the second takes 2 and that whole
      // node, giving (10-3)-2.
      auto& node = list[i];
      auto* op = node->ExpType == etOperator ? static_cast<TxbExpOperator*>(node.get()) : nullptr;
      if (op && op->Precedence == prec && i + 1 < list.size() && (out.size() + (list.size() - i)) > 1) {
        op->ArgRight = std::move(list[i + 1]);
        ++i;
        // NOT takes only the node on its right; what stands before it stays in out for a later
        // pass.
        if (prec != OPTYPERELNOT && !out.empty()) {
          op->ArgLeft = std::move(out.back());
          out.pop_back();
        }
        // Marks the operator as folded. The etOperator test above then skips it, so later passes
        // treat it as a finished operand.
        op->ExpType = etContainer;
        int32_t depth = op->ArgRight->Depth + 1;
        // A left operand that is itself an operator adds no level, while a right operand adds one
        // each time. Only nesting to the right, or inside a group or call, can therefore use up
        // kMaxDepth.
        if (op->ArgLeft) depth = std::max(depth, op->ArgLeft->Depth + (ChainLink(op->ArgLeft.get()) ? 0 : 1));
        op->Depth = depth;
        if (op->Depth > kMaxDepth) XbRaise(XBERRCONSTRUCTBAD);
      }
      out.push_back(std::move(node));
    }
    list = std::move(out);
  }
  // More than one node is left when an operator found no right operand or two operands stand side
  // by side, which a stream given to GenerateObjects can contain.
  if (list.size() != 1) XbRaise(XBERRCONSTRUCTBAD);
  return std::move(list[0]);
}

}  // namespace vantrel
