#include "xbase/expr_handler.h"

#include <cmath>
#include <vector>

#include "xbase/xb_errors.h"

namespace vantrel {

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNameChar(char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

uint8_t PrecedenceOf(uint8_t code) {
  if (code >= OPELEMEQ && code <= OPELEMEXACTEQ) return OPTYPERELAT;
  if (code == OPELEMMULTIPLY || code == OPELEMDIVIDE) return OPTYPEMULT;
  if (code == OPELEMEXPONENT) return OPTYPEUNARY;
  if (code == OPELEMAND) return OPTYPERELAND;
  if (code == OPELEMOR) return OPTYPERELOR;
  if (code == OPELEMNOT) return OPTYPERELNOT;
  return OPTYPEADD;
}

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

// The word at s[p]: a first character and the letters after it, a '.'
// after the run joining it; false when nothing follows the run.
bool ReadWord(const std::string& s, size_t p, std::string& word, size_t& len) {
  size_t i = p + 1;
  while (i < s.size() && IsLetter(s[i])) ++i;
  if (i >= s.size()) return false;
  if (s[i] == '.') ++i;
  len = i - p;
  word = Upper(s.substr(p, len));
  if (!word.empty() && word[0] == '.') word = word.size() >= 2 ? word.substr(1, word.size() - 2) : std::string();
  return true;
}

void Emit(std::string& out, uint8_t code, const std::string& payload) {
  out.push_back(static_cast<char>(code));
  out += payload;
  out.push_back(EXPELEMENTEND);
}

}  // namespace

TxbExpHandler::TxbExpHandler(TxbExpUserLink* AUser, const std::string& AExpression, const std::string& FAlias,
                             bool IsSQL)
    : UserLink(AUser), WildCardAll(IsSQL ? '%' : '*'), WildCardOne(IsSQL ? '_' : '?') {
  if (UserLink) ++UserLink->LiveHandlers;
  struct Undo {
    TxbExpUserLink* link;
    bool armed = true;
    ~Undo() {
      if (armed && link) --link->LiveHandlers;
    }
  } undo{UserLink};
  std::string E = AExpression, U = Upper(AExpression);
  if (!FAlias.empty()) {
    const std::string P1 = FAlias + ".", P2 = FAlias + "->";
    while (true) {
      size_t at = U.find(P1);
      size_t len = P1.size();
      if (at == std::string::npos) {
        at = U.find(P2);
        len = P2.size();
      }
      if (at == std::string::npos) break;
      U.erase(at, len);
      E.erase(at, len);
    }
  }
  Parse(E);
  undo.armed = false;
}

TxbExpHandler::~TxbExpHandler() {
  ObjExpression.reset();
  if (UserLink) --UserLink->LiveHandlers;
}

void TxbExpHandler::Parse(const std::string& Text) {
  if (Text.empty()) {
    ObjExpression.reset();
    ResultType = rtUnknown;
    return;
  }
  nesting_ = 0;
  ObjExpression = GenerateObjects(CompressExpression(Text));
}

void TxbExpHandler::SetExpression(const std::string& S) {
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
    case rtBoolean: AVar.PutBoolean(v.kind == XbValue::Boolean ? v.bln : v.AsNumber() != 0); break;
    default: ResultType = rtUnknown; break;
  }
}

int32_t TxbExpHandler::ScanFunctionGroup(const std::string& WorkStr, int32_t ElemStart, bool UseComma) {
  const int32_t n = static_cast<int32_t>(WorkStr.size());
  int32_t depth = 0;
  char quote = 0;
  for (int32_t i = ElemStart + 1; i <= n; ++i) {
    const char c = WorkStr[static_cast<size_t>(i - 1)];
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

std::string TxbExpHandler::CompressExpression(const std::string& Text) {
  if (Text.find(EXPELEMENTEND) != std::string::npos) XbRaise(XBERRSYNTAX, {Text});
  size_t b = 0, e = Text.size();
  while (b < e && Text[b] == ' ') ++b;
  while (e > b && Text[e - 1] == ' ') --e;
  const std::string s = Text.substr(b, e - b);
  const size_t n = s.size();
  std::string out;
  size_t p = 0;
  bool expectOperand = true;
  auto skipBlanks = [&] {
    while (p < n && s[p] == ' ') ++p;
  };
  while (p < n) {
    bool accepted = false;
    if (expectOperand) {
      // Negation: only at the very start of a (sub)expression; later a NOT
      // takes everything after it as one group.
      const char c = s[p];
      if (c == '!' || c == '.' || IsLetter(c)) {
        std::string word;
        size_t len = 0;
        bool isNot = false;
        if (c == '!') {
          word = "!";
          len = 1;
          isNot = true;
        } else if (ReadWord(s, p, word, len)) {
          isNot = word == "NOT";
        }
        if (isNot) {
          if (out.empty()) {
            Emit(out, OPELEMNOT, std::string(1, static_cast<char>(OPTYPERELNOT)));
            p += len;
            skipBlanks();
          } else {
            Emit(out, OPELEMGROUP, s.substr(p));
            p = n;
            accepted = true;
          }
        }
      }
      if (!accepted && p < n) {
        const char d = s[p];
        if (d == '(') {
          int depth = 1;
          size_t i = p + 1;
          for (; i < n; ++i) {
            if (s[i] == '(') ++depth;
            else if (s[i] == ')' && --depth == 0) break;
          }
          if (i >= n) XbRaise(XBERRNOENDPAREND);
          Emit(out, OPELEMGROUP, s.substr(p + 1, i - p - 1));
          p = i + 1;
          accepted = true;
        } else if (d == '.') {
          const size_t close = s.find('.', p + 1);
          if (close == std::string::npos) XbRaise(XBERRNOENDPERIOD);
          const std::string lit = Upper(s.substr(p, close - p + 1));
          if (lit != ".T." && lit != ".F.") XbRaise(XBERRNOTRUEFALSE);
          Emit(out, OPELEMBOOLEAN, lit);
          p = close + 1;
          accepted = true;
        } else if (IsLetter(d) || d == '_') {
          size_t i = p;
          while (i < n && IsNameChar(s[i])) ++i;
          std::string name = s.substr(p, i - p);
          const std::string first = name;
          p = i;
          while (true) {
            if (p < n && s[p] == '(') {
              const int32_t close = ScanFunctionGroup(s.substr(p), 1, false);
              if (close > static_cast<int32_t>(n - p)) XbRaise(XBERRNOENDPAREND);
              Emit(out, OPELEMFUNCTION, name + s.substr(p, static_cast<size_t>(close)));
              p += static_cast<size_t>(close);
              break;
            }
            const std::string upper = Upper(name);
            TxbUserDefFieldVar* v = XBVARIABLEREGISTRY().Find(upper);
            if (!v && UserLink) v = UserLink->FindFieldVar(upper);
            const bool arrow = p + 1 < n && s[p] == '-' && s[p + 1] == '>';
            const bool dot = p < n && s[p] == '.';
            if (!v || (v->Descendents && dot)) {
              if (!dot && !(arrow && !v)) XbRaise(XBERRNOSUCHFUNCTION, {first});
              p += arrow ? 2 : 1;
              size_t j = p;
              while (j < n && IsNameChar(s[j])) ++j;
              name += "." + s.substr(p, j - p);
              p = j;
              continue;
            }
            Emit(out, OPELEMVARIABLE, name);
            break;
          }
          accepted = true;
        } else if (d == '"' || d == '\'' || d == '[' || d == '{') {
          const char close = d == '[' ? ']' : (d == '{' ? '}' : d);
          const size_t at = s.find(close, p + 1);
          if (at == std::string::npos) XbRaise(XBERRNOENDQUOTE, {std::string(1, d)});
          Emit(out, d == '{' ? OPELEMDATE : OPELEMTEXT, s.substr(p + 1, at - p - 1));
          p = at + 1;
          accepted = true;
        } else if (d == '+' || d == '-' || IsDigit(d)) {
          size_t i = p + 1;
          while (i < n && (IsDigit(s[i]) || s[i] == '.')) ++i;
          if (i > p + 1 && s[i - 1] == '.') --i;
          Emit(out, OPELEMNUMBER, s.substr(p, i - p));
          p = i;
          accepted = true;
        }
      }
    } else {
      const char c = s[p];
      if (std::string_view("!#$*+-/<=>^").find(c) != std::string_view::npos) {
        size_t i = p + 1;
        while (i < n && std::string_view("*<=>").find(s[i]) != std::string_view::npos) ++i;
        if (i < n) {
          const std::string op = s.substr(p, i - p);
          for (int k = 8; k < 26; ++k) {
            if (op == kParserValues[k].text) {
              Emit(out, kParserValues[k].code, std::string(1, static_cast<char>(PrecedenceOf(kParserValues[k].code))));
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
        if (ReadWord(s, p, word, len)) {
          for (int k = 0; k < 8; ++k) {
            if (word == kParserValues[k].text) {
              Emit(out, kParserValues[k].code, std::string(1, static_cast<char>(PrecedenceOf(kParserValues[k].code))));
              p += len;
              accepted = true;
              break;
            }
          }
        }
      }
    }
    if (!accepted) XbRaise(XBERRSYNTAX, {Text});
    expectOperand = !expectOperand;
    skipBlanks();
  }
  return out;
}

std::unique_ptr<TxbExpBaseObject> TxbExpHandler::BuildNested(const std::string& Text) {
  if (nesting_ >= kMaxDepth) XbRaise(XBERRCONSTRUCTBAD);
  ++nesting_;
  struct Leave {
    int32_t& n;
    ~Leave() { --n; }
  } leave{nesting_};
  return GenerateObjects(CompressExpression(Text));
}

std::unique_ptr<TxbExpBaseObject> TxbExpHandler::GenerateObjects(const std::string& Stream) {
  if (Stream.empty()) return nullptr;
  std::vector<std::unique_ptr<TxbExpBaseObject>> list;
  size_t start = 0;
  while (start < Stream.size()) {
    size_t end = Stream.find(EXPELEMENTEND, start);
    if (end == std::string::npos) end = Stream.size();
    const uint8_t code = static_cast<uint8_t>(Stream[start]);
    const std::string payload = Stream.substr(start + 1, end - start - 1);
    start = end + 1;
    if ((code >= 0x81 && code <= 0x93) || code == OPELEMUNARY) {
      auto op = std::make_unique<TxbExpOperator>(code, payload.empty() ? OPTYPEADD : static_cast<uint8_t>(payload[0]));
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
        list.push_back(std::make_unique<TxbExpFunction>(this, payload));
        ++ArgCount;
        break;
      }
      case OPELEMVARIABLE: {
        if (!UserLink) XbRaise(XBERRFIELDINVALID, {payload});
        auto v = std::make_unique<TxbExpFieldvar>(this, Upper(payload));
        ++ArgCount;
        NumberLength = std::max(NumberLength, v->ExpLen);
        DecimalCount = std::max(DecimalCount, v->ExpDec);
        list.push_back(std::move(v));
        break;
      }
      case OPELEMGROUP: {
        auto g = std::make_unique<TxbExpContainer>();
        g->ArgRight = BuildNested(payload);
        if (g->ArgRight) g->Depth = g->ArgRight->Depth + 1;
        list.push_back(std::move(g));
        break;
      }
      case OPELEMTEXT:
        list.push_back(std::make_unique<TxbExpTextLit>(payload));
        ++ArgCount;
        break;
      case OPELEMDATE:
        list.push_back(std::make_unique<TxbExpDateLit>(payload));
        ++ArgCount;
        break;
      case OPELEMBOOLEAN:
        list.push_back(std::make_unique<TxbExpBlnLit>(payload));
        ++ArgCount;
        break;
      case OPELEMNUMBER: {
        auto num = std::make_unique<TxbExpNumLit>(payload);
        ++ArgCount;
        NumberLength = std::max(NumberLength, num->ExpLen);
        DecimalCount = std::max(DecimalCount, num->ExpDec);
        list.push_back(std::move(num));
        break;
      }
      default: break;
    }
  }
  // Fold by precedence, left to right within one precedence.
  for (uint8_t prec = 2; prec <= 8 && list.size() > 1; ++prec) {
    std::vector<std::unique_ptr<TxbExpBaseObject>> out;
    out.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      auto& node = list[i];
      auto* op = node->ExpType == etOperator ? static_cast<TxbExpOperator*>(node.get()) : nullptr;
      if (op && op->Precedence == prec && i + 1 < list.size() && (out.size() + (list.size() - i)) > 1) {
        op->ArgRight = std::move(list[i + 1]);
        ++i;
        if (prec != OPTYPERELNOT && !out.empty()) {
          op->ArgLeft = std::move(out.back());
          out.pop_back();
        }
        op->ExpType = etContainer;
        op->Depth = 1 + std::max(op->ArgRight->Depth, op->ArgLeft ? op->ArgLeft->Depth : 0);
        if (op->Depth > kMaxDepth) XbRaise(XBERRCONSTRUCTBAD);
      }
      out.push_back(std::move(node));
    }
    list = std::move(out);
  }
  if (list.size() != 1) XbRaise(XBERRCONSTRUCTBAD);
  return std::move(list[0]);
}

}  // namespace vantrel
