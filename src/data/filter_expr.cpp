/*
 * Turns a textual condition over data fields into a tree of nodes, then tests that tree against
 * the fields' current values. The constructor runs a recursive-descent parser that pulls one token
 * at a time and appends nodes to FNodes, keeping the index of the root; it then marks the prefix
 * literals. Evaluate walks the tree from the root, and each comparison picks a value kind and
 * reads both operands as text, exact integers or doubles. Field pointers are resolved while
 * parsing and kept without ownership, so the fields must outlive the expression.
 */
#include "data/filter_expr.h"

#include <cctype>
#include <charconv>
#include <cstring>

#include "data/dataset.h"
#include "data/db_messages.h"
#include "data/fields.h"
#include "rtl/convert.h"
#include "rtl/exceptions.h"

namespace vantrel {

namespace {

enum class TCmpOp { Eq, Ne, Lt, Gt, Le, Ge };
enum class TOperandKind { Field, Text, Number, Null };
enum class TValueKind { Text, Number, DateTime, Boolean };

// Folds ASCII letters only; other bytes, including those of multi-byte characters, pass through
// unchanged.
char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

TValueKind KindOfField(const TField* f) {
  switch (f->DataType()) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: case ftFloat: case ftCurrency:
    case ftBCD:
      return TValueKind::Number;
    case ftDate: case ftTime: case ftDateTime:
      return TValueKind::DateTime;
    case ftBoolean:
      return TValueKind::Boolean;
    default:
      return TValueKind::Text;
  }
}

// Fields whose values are whole numbers (read exactly through AsLargeint).
bool IsIntegerField(const TField* f) {
  switch (f->DataType()) {
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
      return true;
    default:
      return false;
  }
}

// A number literal without a fraction or an exponent that fits in 64 bits.
bool ParseIntegerLiteral(std::string_view Text, int64_t& Value) {
  // std::from_chars refuses a leading plus, so it is dropped first.
  if (!Text.empty() && Text.front() == '+') Text.remove_prefix(1);
  if (Text.empty() || Text.find_first_of(".eE") != std::string_view::npos) return false;
  const char* end = Text.data() + Text.size();
  const auto r = std::from_chars(Text.data(), end, Value);
  // The whole text must be consumed and fit: 9223372036854775808 is out of range, returns false,
  // and the operand is then compared through its double.
  return r.ec == std::errc() && r.ptr == end;
}

// Orders by unsigned byte value, so bytes above 127 sort after ASCII whatever the signedness of
// char. When one text begins with the other, the shorter sorts first: "AB" against "ABC" gives -1.
int CompareBytes(std::string_view a, std::string_view b, bool fold) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(fold ? Fold(a[i]) : a[i]);
    const auto y = static_cast<unsigned char>(fold ? Fold(b[i]) : b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool ApplyOp(TCmpOp op, int c) {
  switch (op) {
    case TCmpOp::Eq: return c == 0;
    case TCmpOp::Ne: return c != 0;
    case TCmpOp::Lt: return c < 0;
    case TCmpOp::Gt: return c > 0;
    case TCmpOp::Le: return c <= 0;
    default: return c >= 0;
  }
}

template <typename T>
int Cmp3(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

struct TFilterOperand {
  TOperandKind Kind = TOperandKind::Null;
  TField* Field = nullptr;
  std::string Text;
  double Number = 0;
  // A number literal that is a whole number: its exact value.
  bool IsInteger = false;
  int64_t Integer = 0;
  // A text literal ending in "*" that matches by prefix.
  bool Prefix = false;
  // The field's native bytes are read here (strings), sized once.
  mutable std::string Scratch;
};

// Left and Right are indexes into FNodes, with -1 for no child; indexes stay valid when the vector
// grows, where pointers would not. Children are appended before their parent, so A = 1 AND B = 2
// gives comparisons 0 and 1 and an And node 2, the root.
struct TFilterExpression::Node {
  enum class Kind { And, Or, Not, Cmp } K = Kind::Cmp;
  int32_t Left = -1, Right = -1;
  TCmpOp Op = TCmpOp::Eq;
  TFilterOperand A, B;
};

namespace {

struct TToken {
  enum class Kind { End, Ident, Text, Number, Op, LParen, RParen, And, Or, Not, Null } K = Kind::End;
  std::string Text;
  TCmpOp Op = TCmpOp::Eq;
};

class TFilterParser {
 public:
  TFilterParser(std::string_view Text, const TFields& Fields, std::vector<TFilterExpression::Node>& Nodes)
      : FText(Text), FFields(Fields), FNodes(Nodes) {
    // Loads the first token, since each parse method expects FTok to hold the next unread one.
    Advance();
  }

  // Tokens left after a full condition, such as a stray closing parenthesis, are an error. Blank
  // text also raises, because ParseOperand meets End where it needs an operand.
  int32_t ParseAll() {
    const int32_t root = ParseOr();
    if (FTok.K != TToken::Kind::End) Invalid();
    return root;
  }

 private:
  [[noreturn]] void Invalid() { DatabaseErrorFmtRaise(SInvalidFilter, {FText}); }

  void Advance() {
    while (FPos < FText.size() && std::isspace(static_cast<unsigned char>(FText[FPos]))) ++FPos;
    // Clears the text and operator of the previous token; the default kind is End, which is what
    // stays when the text has run out.
    FTok = TToken{};
    if (FPos >= FText.size()) return;
    const char c = FText[FPos];
    if (c == '(') {
      FTok.K = TToken::Kind::LParen;
      ++FPos;
    } else if (c == ')') {
      FTok.K = TToken::Kind::RParen;
      ++FPos;
    } else if (c == '\'') {
      ++FPos;
      std::string s;
      for (;;) {
        if (FPos >= FText.size()) Invalid();
        if (FText[FPos] == '\'') {
          // A doubled quote stands for one quote inside the literal: 'it''s' yields it's.
          if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
            s.push_back('\'');
            FPos += 2;
            continue;
          }
          ++FPos;
          break;
        }
        s.push_back(FText[FPos++]);
      }
      FTok.K = TToken::Kind::Text;
      FTok.Text = std::move(s);
    } else if (c == '[') {
      // Brackets skip the keyword test, so names with spaces or a field called AND can be used.
      // There is no escape for a closing bracket, and empty brackets raise.
      const std::size_t end = FText.find(']', FPos + 1);
      if (end == std::string_view::npos || end == FPos + 1) Invalid();
      FTok.K = TToken::Kind::Ident;
      FTok.Text = std::string(FText.substr(FPos + 1, end - FPos - 1));
      FPos = end + 1;
    } else if (c == '=' || c == '<' || c == '>') {
      FTok.K = TToken::Kind::Op;
      const char n = FPos + 1 < FText.size() ? FText[FPos + 1] : '\0';
      if (c == '=') {
        FTok.Op = TCmpOp::Eq;
        ++FPos;
      } else if (c == '<' && n == '>') {
        FTok.Op = TCmpOp::Ne;
        FPos += 2;
      } else if (c == '<' && n == '=') {
        FTok.Op = TCmpOp::Le;
        FPos += 2;
      } else if (c == '>' && n == '=') {
        FTok.Op = TCmpOp::Ge;
        FPos += 2;
      } else {
        FTok.Op = c == '<' ? TCmpOp::Lt : TCmpOp::Gt;
        ++FPos;
      }
    } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' ||
               ((c == '-' || c == '+') && FPos + 1 < FText.size() &&
                (std::isdigit(static_cast<unsigned char>(FText[FPos + 1])) || FText[FPos + 1] == '.'))) {
      // A sign belongs to the number only when a digit or point follows directly; there is no
      // arithmetic, so any other sign raises.
      const std::size_t start = FPos++;
      // The scan is loose: it takes 1e-5 as one token and also 1.2.3, leaving it to TryStrToFloat
      // in ParseOperand to accept or refuse the run. A sign inside counts only right after e or E.
      while (FPos < FText.size() &&
             (std::isdigit(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '.' || FText[FPos] == 'e' ||
              FText[FPos] == 'E' ||
              ((FText[FPos] == '-' || FText[FPos] == '+') && (FText[FPos - 1] == 'e' || FText[FPos - 1] == 'E'))))
        ++FPos;
      FTok.K = TToken::Kind::Number;
      FTok.Text = std::string(FText.substr(start, FPos - start));
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      const std::size_t start = FPos++;
      while (FPos < FText.size() &&
             (std::isalnum(static_cast<unsigned char>(FText[FPos])) || FText[FPos] == '_' || FText[FPos] == '.'))
        ++FPos;
      // The complete word is read before the keyword tests, so ORDERS is not taken for OR. Points
      // are part of the word, which keeps a dotted name in one token.
      FTok.Text = std::string(FText.substr(start, FPos - start));
      if (SameTextAscii(FTok.Text, "AND"))
        FTok.K = TToken::Kind::And;
      else if (SameTextAscii(FTok.Text, "OR"))
        FTok.K = TToken::Kind::Or;
      else if (SameTextAscii(FTok.Text, "NOT"))
        FTok.K = TToken::Kind::Not;
      else if (SameTextAscii(FTok.Text, "NULL"))
        FTok.K = TToken::Kind::Null;
      else
        FTok.K = TToken::Kind::Ident;
    } else {
      Invalid();
    }
  }

  // Bounds that keep the parser's and the evaluator's recursion shallow.
  static constexpr std::size_t kMaxNodes = 4096;
  // FDepth counts open parentheses and nested NOTs only. A long AND or OR chain is parsed in a
  // loop but builds a left-deep tree that EvalNode recurses into, so there the node limit is the
  // bound: 2048 chained comparisons need 4095 nodes and pass, 2049 need 4097 and raise.
  static constexpr int kMaxDepth = 200;

  // Returns the index of the new node. The push may move the vector, so hold no reference into
  // FNodes across this call.
  int32_t NewNode(TFilterExpression::Node::Kind K, int32_t L, int32_t R) {
    if (FNodes.size() >= kMaxNodes) Invalid();
    TFilterExpression::Node n;
    n.K = K;
    n.Left = L;
    n.Right = R;
    FNodes.push_back(std::move(n));
    return static_cast<int32_t>(FNodes.size() - 1);
  }

  // Lowest precedence, grouping to the left. A = 1 OR B = 2 AND C = 3 makes comparisons 0, 1 and
  // 2, then And 3 over 1 and 2, then Or 4 over 0 and 3.
  int32_t ParseOr() {
    int32_t left = ParseAnd();
    while (FTok.K == TToken::Kind::Or) {
      Advance();
      const int32_t right = ParseAnd();
      left = NewNode(TFilterExpression::Node::Kind::Or, left, right);
    }
    return left;
  }

  int32_t ParseAnd() {
    int32_t left = ParseNot();
    while (FTok.K == TToken::Kind::And) {
      Advance();
      const int32_t right = ParseNot();
      left = NewNode(TFilterExpression::Node::Kind::And, left, right);
    }
    return left;
  }

  // NOT binds tighter than AND but looser than a comparison: NOT A = 1 AND B = 2 means (NOT (A =
  // 1)) AND (B = 2).
  int32_t ParseNot() {
    if (FTok.K == TToken::Kind::Not) {
      Advance();
      if (++FDepth > kMaxDepth) Invalid();
      const int32_t inner = ParseNot();
      --FDepth;
      return NewNode(TFilterExpression::Node::Kind::Not, inner, -1);
    }
    return ParsePrimary();
  }

  // Parentheses enclose conditions, not operands, so (A) = 1 raises. A field alone is not a
  // condition either; even a boolean field has to be compared with something.
  int32_t ParsePrimary() {
    if (FTok.K == TToken::Kind::LParen) {
      Advance();
      if (++FDepth > kMaxDepth) Invalid();
      const int32_t inner = ParseOr();
      --FDepth;
      if (FTok.K != TToken::Kind::RParen) Invalid();
      Advance();
      return inner;
    }
    TFilterOperand a = ParseOperand();
    if (FTok.K != TToken::Kind::Op) Invalid();
    const TCmpOp op = FTok.Op;
    Advance();
    TFilterOperand b = ParseOperand();
    const int32_t n = NewNode(TFilterExpression::Node::Kind::Cmp, -1, -1);
    FNodes[static_cast<std::size_t>(n)].Op = op;
    FNodes[static_cast<std::size_t>(n)].A = std::move(a);
    FNodes[static_cast<std::size_t>(n)].B = std::move(b);
    return n;
  }

  TFilterOperand ParseOperand() {
    TFilterOperand o;
    switch (FTok.K) {
      case TToken::Kind::Ident: {
        o.Kind = TOperandKind::Field;
        // The lookup happens once here, so evaluation works from the pointer. Scratch is left
        // empty for fields that must be read through AsString, and OperandText uses that as its
        // signal.
        o.Field = FFields.FieldByName(FTok.Text);
        // A field whose data set keeps values longer than its size is read
        // whole (AsString), never from its buffer alone.
        if (o.Field->DataSize() > 0 &&
            (o.Field->DataSet() == nullptr || !o.Field->DataSet()->KeepsLongText(o.Field)))
          o.Scratch.assign(static_cast<std::size_t>(o.Field->DataSize()) + 2, '\0');
        break;
      }
      case TToken::Kind::Text:
        o.Kind = TOperandKind::Text;
        o.Text = FTok.Text;
        break;
      case TToken::Kind::Number: {
        o.Kind = TOperandKind::Number;
        Extended v = 0;
        if (!TryStrToFloat(FTok.Text, v)) Invalid();
        o.Number = static_cast<double>(v);
        o.IsInteger = ParseIntegerLiteral(FTok.Text, o.Integer);
        // Keeps the spelling as written, because a comparison with a text field uses it: Code =
        // 007 matches "007", not "7".
        o.Text = FTok.Text;
        break;
      }
      case TToken::Kind::Null:
        o.Kind = TOperandKind::Null;
        break;
      default:
        Invalid();
    }
    // Only now may the token be replaced, since the cases above copy from FTok.
    Advance();
    return o;
  }

  std::string_view FText;
  const TFields& FFields;
  std::vector<TFilterExpression::Node>& FNodes;
  std::size_t FPos = 0;
  int FDepth = 0;
  TToken FTok;
};

// Literals are never null, not even an empty text literal; only NULL itself and a field without a
// value are.
bool OperandIsNull(const TFilterOperand& o) {
  if (o.Kind == TOperandKind::Null) return true;
  if (o.Kind == TOperandKind::Field) return o.Field->IsNull();
  return false;
}

// The text of an operand without allocating for plain string fields.
std::string_view OperandText(const TFilterOperand& o, std::string& holder) {
  // The returned view points into the operand, its Scratch or the caller's holder, so it lasts
  // only as long as these stay unchanged. Each side of a comparison therefore needs its own
  // holder.
  if (o.Kind != TOperandKind::Field) return o.Text;
  const TFieldType t = o.Field->DataType();
  if ((t == ftString || t == ftFixedChar) && !o.Scratch.empty()) {
    // Null fields have been ruled out by EvalCompare. Scratch is rewritten on each read although
    // Evaluate is const, so evaluations of one expression must not overlap. The text ends at the
    // first zero byte.
    o.Field->GetData(o.Scratch.data());
    return std::string_view(o.Scratch.data(), std::strlen(o.Scratch.data()));
  }
  holder = o.Field->AsString();
  return holder;
}

// Puts every kind on one scale of doubles: date-times as their numeric value, booleans as 1 or 0.
// Returns false when a text literal cannot be read as the wanted kind. A number literal is passed
// on whatever the kind, so a boolean field can be compared with 1.
bool OperandNumber(const TFilterOperand& o, TValueKind kind, double& out) {
  switch (o.Kind) {
    case TOperandKind::Number:
      out = o.Number;
      return true;
    case TOperandKind::Field:
      if (kind == TValueKind::DateTime)
        out = o.Field->AsDateTime();
      else if (kind == TValueKind::Boolean)
        out = o.Field->AsBoolean() ? 1 : 0;
      else
        out = o.Field->AsFloat();
      return true;
    case TOperandKind::Text: {
      if (kind == TValueKind::DateTime) {
        TDateTime dt = 0;
        if (ParseDateTimeText(o.Text, dt) || ParseTimeText(o.Text, dt)) {
          out = dt;
          return true;
        }
        return false;
      }
      if (kind == TValueKind::Boolean) {
        bool b = false;
        if (!ParseBooleanText(o.Text, b)) return false;
        out = b ? 1 : 0;
        return true;
      }
      Extended v = 0;
      if (!TryStrToFloat(o.Text, v)) return false;
      out = static_cast<double>(v);
      return true;
    }
    default:
      return false;
  }
}

// True (and the exact value) for an operand that is a whole number: an
// integer field or an integer literal.
bool OperandInteger(const TFilterOperand& o, int64_t& out) {
  // A quoted number is not covered: Qty = '5' goes through OperandNumber and compares as doubles.
  if (o.Kind == TOperandKind::Number && o.IsInteger) {
    out = o.Integer;
    return true;
  }
  if (o.Kind == TOperandKind::Field && IsIntegerField(o.Field)) {
    out = o.Field->AsLargeint();
    return true;
  }
  return false;
}

}  // namespace

TFilterExpression::TFilterExpression(std::string_view Text, const TFields& Fields, TFilterOptions Options)
    : FOptions(Options) {
  TFilterParser parser(Text, Fields, FNodes);
  FRoot = parser.ParseAll();
  // A text literal ending in "*" matches by prefix unless partial
  // comparison is off.
  if (!Options.Contains(foNoPartialCompare)) {
    for (Node& n : FNodes) {
      if (n.K != Node::Kind::Cmp) continue;
      for (TFilterOperand* o : {&n.A, &n.B}) {
        if (o->Kind == TOperandKind::Text && !o->Text.empty() && o->Text.back() == '*') {
          o->Prefix = true;
          // 'Ab*' is stored as Ab with Prefix set, and a lone '*' as an empty prefix that matches
          // any text that is not null. The star goes whatever the operator, so Name < 'B*'
          // compares with B.
          o->Text.pop_back();
        }
      }
    }
  }
}

// Defined here because destroying the node vector needs the complete Node type, which this source
// file defines.
TFilterExpression::~TFilterExpression() = default;

namespace {

bool EvalCompare(const TFilterExpression::Node& n, TFilterOptions options) {
  const TFilterOperand& a = n.A;
  const TFilterOperand& b = n.B;
  // Against the NULL literal, = and <> test for presence of a value, NULL = NULL is true, and the
  // ordering operators give false.
  if (a.Kind == TOperandKind::Null || b.Kind == TOperandKind::Null) {
    const bool otherNull = a.Kind == TOperandKind::Null ? OperandIsNull(b) : OperandIsNull(a);
    if (n.Op == TCmpOp::Eq) return otherNull;
    if (n.Op == TCmpOp::Ne) return !otherNull;
    return false;
  }
  // A null field fails every operator, <> included, but the result is plain false, not unknown. So
  // City <> 'X' drops records with a null City, while NOT (City = 'X') keeps them.
  if (OperandIsNull(a) || OperandIsNull(b)) return false;
  // The kind of comparison: the field's, else the literals'.
  TValueKind kind = TValueKind::Text;
  // A field decides how the literal is read. Without fields, two number literals compare as
  // numbers and any other pair as text.
  if (a.Kind == TOperandKind::Field)
    kind = KindOfField(a.Field);
  else if (b.Kind == TOperandKind::Field)
    kind = KindOfField(b.Field);
  else if (a.Kind == TOperandKind::Number && b.Kind == TOperandKind::Number)
    kind = TValueKind::Number;
  // Two fields of different kinds compare as text if either is text, otherwise as numbers through
  // AsFloat, for instance a date with an integer.
  if (a.Kind == TOperandKind::Field && b.Kind == TOperandKind::Field && KindOfField(b.Field) != kind)
    kind = kind == TValueKind::Text || KindOfField(b.Field) == TValueKind::Text ? TValueKind::Text : TValueKind::Number;
  const bool fold = options.Contains(foCaseInsensitive);
  if (kind == TValueKind::Text) {
    std::string ha, hb;
    const std::string_view x = OperandText(a, ha);
    const std::string_view y = OperandText(b, hb);
    if ((n.Op == TCmpOp::Eq || n.Op == TCmpOp::Ne) && (a.Prefix || b.Prefix)) {
      const std::string_view whole = a.Prefix ? y : x;
      const std::string_view prefix = a.Prefix ? x : y;
      // The length test comes first, so "A" cannot match the prefix Ab; for "Abel" the first two
      // bytes are compared and match.
      const bool match = whole.size() >= prefix.size() && CompareBytes(whole.substr(0, prefix.size()), prefix, fold) == 0;
      return n.Op == TCmpOp::Eq ? match : !match;
    }
    return ApplyOp(n.Op, CompareBytes(x, y, fold));
  }
  // Two whole numbers compare exactly (64-bit values beyond a double's
  // precision included).
  if (kind == TValueKind::Number) {
    // For example 9007199254740993 and 9007199254740992 become the same double, but here Cmp3
    // returns 1.
    int64_t i = 0, k = 0;
    if (OperandInteger(a, i) && OperandInteger(b, k)) return ApplyOp(n.Op, Cmp3(i, k));
  }
  double x = 0, y = 0;
  // An unreadable literal counts as different: for a numeric Qty, Qty <> 'abc' is true and every
  // other operator gives false.
  if (!OperandNumber(a, kind, x) || !OperandNumber(b, kind, y)) return n.Op == TCmpOp::Ne;
  return ApplyOp(n.Op, Cmp3(x, y));
}

// And and Or stop as soon as the left side decides, so fields on the right may not be read. Not
// uses only Left.
bool EvalNode(const std::vector<TFilterExpression::Node>& nodes, int32_t i, TFilterOptions options) {
  const TFilterExpression::Node& n = nodes[static_cast<std::size_t>(i)];
  switch (n.K) {
    case TFilterExpression::Node::Kind::And:
      return EvalNode(nodes, n.Left, options) && EvalNode(nodes, n.Right, options);
    case TFilterExpression::Node::Kind::Or:
      return EvalNode(nodes, n.Left, options) || EvalNode(nodes, n.Right, options);
    case TFilterExpression::Node::Kind::Not:
      return !EvalNode(nodes, n.Left, options);
    default:
      return EvalCompare(n, options);
  }
}

}  // namespace

// A negative root accepts every record; otherwise each call reads the fields afresh, so the result
// follows the current record.
bool TFilterExpression::Evaluate() const { return FRoot < 0 || EvalNode(FNodes, FRoot, FOptions); }

}  // namespace vantrel
