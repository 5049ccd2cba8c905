/*
 * Cuts an SQL text into the tokens that the statements and the expression parser work on. Tokenize
 * calls GetToken until the text ends or cannot be read; GetToken leaves its result in the FToken
 * members and AddToken copies them into the list. IDX is the position, counted from 1, of the next
 * unread character, and each reader must leave it just behind what it took. A word is tried as a
 * keyword first, then as a fixed word or function, and is otherwise a variable. The list behind IN
 * is read as part of the IN token itself. On failure FStop holds the position.
 */
#include "sql/sql_tokenizer.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

#include "rtl/convert.h"
#include "sql/sql_strings.h"
#include "util/environment.h"

namespace vantrel::sql {

namespace {

// Rows of kind NONE are not found by the word searches below, so their words serve for display
// through TokenOperatorWord.
enum WordKind { NONE, KEYWORD, FUNCTION };

// The texts are held in the rows, so the table is read-only data as the
// program file holds it (pointers would have the loader write it at start).
struct OperatorInfo {
  // The sizes include the closing zero byte. A longer name or word in the operator list does not
  // compile until these are raised.
  char name[20];
  WordKind kind;
  char word[14];
  int level;
};

constexpr OperatorInfo kOperators[] = {
#define SQL_OPERATOR(member, kind, word, level) {#member, kind, word, level},
#include "sql/sql_operators.def"
#undef SQL_OPERATOR
};
// A row's index is used as its TTokenOperator value, so both must have the same order. This check
// catches a missing or extra row but not two rows that have changed places.
static_assert(sizeof(kOperators) / sizeof(kOperators[0]) == kTokenOperatorCount);

constexpr bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Statement keywords of a single word.
bool SimpleKeyword(std::string_view upper, TTokenOperator& op) {
  // JOIN by itself means an inner join. It is tested before the table because it is a second
  // spelling of that operator.
  if (upper == "JOIN") {
    op = tosqlINNERJOIN;
    return true;
  }
  for (int i = 0; i < kTokenOperatorCount; ++i) {
    if (kOperators[i].kind == KEYWORD && upper == kOperators[i].word) {
      op = static_cast<TTokenOperator>(i);
      return true;
    }
  }
  return false;
}

bool FunctionWord(std::string_view lower, TTokenOperator& op) {
  // TRUNC is a second spelling of the toFix function.
  if (lower == "trunc") {
    op = toFix;
    return true;
  }
  for (int i = 0; i < kTokenOperatorCount; ++i) {
    if (kOperators[i].kind == FUNCTION && lower == kOperators[i].word) {
      op = static_cast<TTokenOperator>(i);
      return true;
    }
  }
  return false;
}

bool StartsWithSelect(std::string_view t) {
  // The blank after the word is required, so a list that begins with a name like selected is not
  // taken for a subquery.
  return t.size() >= 7 && SameTextAscii(t.substr(0, 6), "select") && IsSqlBlank(t[6]);
}

}  // namespace

const char* TokenOperatorName(TTokenOperator op) {
  return op < kTokenOperatorCount ? kOperators[op].name : "";
}

const char* TokenOperatorWord(TTokenOperator op) {
  return op < kTokenOperatorCount ? kOperators[op].word : "";
}

int FunctionArity(TTokenOperator op) {
  switch (op) {
    case toLeft:
    case toRight:
    case tosubstr_after:
    case tosubstr_before:
    case toFormat:
    case toFix: return 2;
    case toMid:
    case toDateAdd:
    case toReplace: return 3;
    // This relies on the functions standing together from toLOWER to toReplace. A function added
    // there has one argument unless it gets a case above, and operators outside the range give 0.
    default: return op >= toLOWER && op <= toReplace ? 1 : 0;
  }
}

// Tokens are appended, so the caller passes an empty list, and after a failure it still holds
// those read so far. FSource is a view, so the source text must stay alive while the tokenizer
// uses it.
bool TruqSQLTokenizer::Tokenize(std::string_view source, TTokenList& list) {
  FSource = source;
  IDX = 1;
  SL = static_cast<int32_t>(source.size());
  FStop = 0;
  for (;;) {
    Step s = GetToken();
    if (s == Step::End) return true;
    if (s == Step::Stop) return false;
    AddToken(list);
  }
}

void TruqSQLTokenizer::AddToken(TTokenList& list) const {
  TToken& t = list.emplace_back();
  t.Name = FToken;
  t.TokenKind = FTokenKind;
  t.Operator = FTokenOperator;
  t.Value = FTokenValue;
  t.Level = FTokenLevel;
  // Only IN reads its list; copying the last list onto every later token
  // would make a long list followed by many tokens cost their product.
  if (FTokenOperator == tosqlIN) t.Expression = FTokenExpression;
}

// Returns the next word without moving IDX; the caller moves it to pos when the word is the one it
// wants. The word must consist of letters and be followed by a blank or the end of the text,
// otherwise the result is empty.
std::string TruqSQLTokenizer::LookAhead(int32_t& pos) const {
  int32_t i = IDX;
  while (i <= SL && IsSqlBlank(At(i))) ++i;
  if (i > SL || !IsLetter(At(i))) return {};
  int32_t start = i;
  while (i <= SL && IsLetter(At(i))) ++i;
  pos = i;
  if (i <= SL && !IsSqlBlank(At(i))) return {};
  return std::string(FSource.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(i - start)));
}

// Keywords of two words become one token, which is why the statements find the table name of SAVE
// TABLE at index 1. FToken keeps just the first word.
bool TruqSQLTokenizer::IsKeyword(const std::string& word) {
  const std::string upper = AsciiUpper(word);
  TTokenOperator op = toNone;
  bool found = false;
  int32_t pos = IDX;
  // Moves IDX past the expected word only when it is there. An order without BY behind it leaves
  // IDX alone and can still be read as a column name.
  auto follows = [&](const char* expected) {
    int32_t p = IDX;
    std::string next = AsciiUpper(LookAhead(p));
    if (next != expected) return false;
    IDX = p;
    return true;
  };
  if (upper == "SELECT") {
    op = tosqlSELECT;
    std::string next = AsciiUpper(LookAhead(pos));
    if (next == "DISTINCT") {
      op = tosqlSELECTDISTINCT;
      IDX = pos;
    }
    found = true;
  } else if (SimpleKeyword(upper, op)) {
    found = true;
  } else if (upper == "SAVE" || upper == "RELEASE") {
    found = follows("TABLE");
    op = upper == "SAVE" ? tosqlSAVETABLE : tosqlRELEASETABLE;
  } else if (upper == "ASSIGN" || upper == "CONNECT") {
    found = follows("TO");
    op = upper == "ASSIGN" ? tosqlASSIGN : tosqlCONNECT;
  } else if (upper == "ORDER" || upper == "GROUP") {
    found = follows("BY");
    op = upper == "ORDER" ? tosqlORDER : tosqlGROUP;
  } else if (upper == "INNER" || upper == "CROSS") {
    found = follows("JOIN");
    op = upper == "INNER" ? tosqlINNERJOIN : tosqlCROSSJOIN;
  } else if (upper == "LEFT" || upper == "RIGHT" || upper == "FULL") {
    // LEFT and RIGHT are function words as well. Without a JOIN behind them found stays false, and
    // GetToken goes on to try them as functions.
    op = upper == "LEFT" ? tosqlLEFTOUTERJOIN : (upper == "RIGHT" ? tosqlRIGHTOUTERJOIN : tosqlFULLOUTERJOIN);
    // OUTER is optional; once read it stays passed over.
    follows("OUTER");
    found = follows("JOIN");
  }
  if (!found) return false;
  FToken = word;
  FTokenKind = tkKeyword;
  FTokenOperator = op;
  FTokenLevel = 0;
  return true;
}

// A false result has two meanings, told apart by failed: the word is a plain name, or it is an IN
// whose list cannot be read, which ends the tokenizing.
bool TruqSQLTokenizer::IsFunction(const std::string& lower_word, bool& failed) {
  failed = false;
  TTokenOperator op;
  if (!FunctionWord(lower_word, op)) return false;
  if (op >= toLOWER && op <= toReplace) {
    // A function word without "(" after it is a name, so that columns such
    // as day or year can be read.
    int32_t i = IDX;
    while (i <= SL && IsSqlBlank(At(i))) ++i;
    if (i > SL || At(i) != '(') return false;
  }
  FTokenKind = tkOperator;
  FTokenLevel = 7;
  FTokenOperator = op;
  if (op != tosqlIN) return true;
  int32_t i = IDX;
  while (i <= SL && IsSqlBlank(At(i))) ++i;
  if (i > SL || At(i) != '(') return false;  // a plain name
  // GetSubExpression moves IDX, so the place of the parenthesis is kept here for FStop to report.
  const int32_t open = i;
  IDX = i;
  if (!GetSubExpression()) {
    failed = true;
    FStop = open;
    return false;
  }
  return true;
}

// Reads the text up to the matching parenthesis and leaves the list in FTokenExpression. A
// subquery is handed to OnSubExpression; a plain list is tokenized and written in brackets, so
// ('a', 'b') becomes [a][b]. It returns false when the parenthesis is not closed or the contents
// cannot be read.
bool TruqSQLTokenizer::GetSubExpression() {
  // IDX stands on the "(".
  ++IDX;
  int depth = 0;
  std::string text;
  bool closed = false;
  while (IDX <= SL) {
    char c = At(IDX++);
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth == 0) {
        closed = true;
        break;
      }
      --depth;
    } else {
      text += c;
    }
  }
  if (!closed) return false;
  std::string trimmed(TrimControl(text));
  if (StartsWithSelect(trimmed)) {
    // A subquery needs a handler that runs it. Without one, or when the handler leaves handled
    // false, the whole IN fails.
    if (!OnSubExpression) return false;
    SqlValue value;
    bool handled = false;
    OnSubExpression(*this, trimmed, value, handled);
    if (!handled) return false;
    FTokenExpression = SqlToText(value);
    return true;
  }
  // The list gets a tokenizer of its own, since this one is in the middle of a token and its
  // position and token members must not be disturbed.
  TruqSQLTokenizer inner;
  TTokenList tokens;
  if (!inner.Tokenize(trimmed, tokens)) return false;
  if (tokens.empty()) {
    FTokenExpression = trimmed;
    return true;
  }
  // The brackets mark where each element begins and ends, so [1] does not occur inside [12].
  std::string expr = "[";
  for (const TToken& t : tokens) {
    if (t.TokenKind == tkComma)
      expr += "][";
    else
      expr += t.Name;
  }
  expr += ']';
  FTokenExpression = std::move(expr);
  return true;
}

// Reads one token from IDX on and fills the FToken members. Blanks are passed over first, so text
// that ends in blanks gives End and not an error.
TruqSQLTokenizer::Step TruqSQLTokenizer::GetToken() {
  FToken.clear();
  while (IDX <= SL && IsSqlBlank(At(IDX))) ++IDX;
  if (IDX > SL) return Step::End;
  const int32_t start = IDX;
  const char c = At(IDX);
  auto stop = [&](int32_t at) {
    FStop = at;
    return Step::Stop;
  };
  if (static_cast<unsigned char>(c) < 32) return stop(start);
  switch (c) {
    case '#':
      FToken = "#";
      FTokenKind = tkHash;
      FTokenOperator = toHash;
      FTokenValue = SqlValue::Text("#");
      ++IDX;
      return Step::Token;
    case '\'': {
      // IDX counts from 1, so used as an offset it already points behind the opening quote. For
      // 'ab' at the start of the text the search begins at offset 1, close is 3, the token is ab
      // and IDX becomes 5.
      std::size_t close = FSource.find('\'', static_cast<std::size_t>(IDX));
      if (close == std::string_view::npos) return stop(start);
      FToken.assign(FSource.substr(static_cast<std::size_t>(IDX), close - static_cast<std::size_t>(IDX)));
      IDX = static_cast<int32_t>(close) + 2;
      FTokenKind = tkOperand;
      FTokenOperator = toAString;
      FTokenValue = SqlValue::Text(FToken);
      return Step::Token;
    }
    case '(':
    case ')':
      FToken = c;
      FTokenKind = c == '(' ? tkOpen : tkClose;
      FTokenOperator = c == '(' ? toOpen : toClose;
      FTokenLevel = 1;
      ++IDX;
      return Step::Token;
    case ',':
      FToken = ",";
      FTokenKind = tkComma;
      FTokenOperator = toComma;
      FTokenValue = SqlValue::Text(",");
      ++IDX;
      return Step::Token;
    default: break;
  }
  if (IsDigit(c)) {
    while (IDX <= SL && (IsDigit(At(IDX)) || At(IDX) == '.')) ++IDX;
    FToken.assign(FSource.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(IDX - start)));
    Extended x;
    // The run above takes digits and dots alike, so 1.2.3 arrives here whole and fails, and IDX
    // goes back to its first digit. A minus sign is not part of the number but a token of its own.
    if (!TryStrToFloat(FToken, x)) {
      IDX = start;
      return stop(start);
    }
    FTokenKind = tkOperand;
    FTokenOperator = toNumber;
    FTokenValue = SqlValue::Real(static_cast<double>(x));
    return Step::Token;
  }
  // Dots and underscores belong to a word, so table.column is one token. A word must begin with a
  // letter.
  if (IsLetter(c)) {
    while (IDX <= SL && (IsLetter(At(IDX)) || IsDigit(At(IDX)) || At(IDX) == '.' || At(IDX) == '_')) ++IDX;
    std::string word(FSource.substr(static_cast<std::size_t>(start) - 1, static_cast<std::size_t>(IDX - start)));
    // Keywords are tried first, because a word with a second part such as GROUP BY has to be taken
    // whole before its first half can pass as a name.
    if (IsKeyword(word)) return Step::Token;
    FToken = word;
    const std::string lower = AsciiLower(word);
    if (lower == "or" || lower == "and") {
      FTokenKind = tkOperator;
      FTokenLevel = 0;
      FTokenOperator = lower == "or" ? toOr : toAnd;
      return Step::Token;
    }
    if (lower == "pi") {
      FTokenKind = tkOperand;
      // The token's text stays pi while its value is the number, and the same split holds for date
      // and time below.
      FTokenValue = SqlValue::Real(M_PI);
      FTokenOperator = toNumber;
      return Step::Token;
    }
    if (lower == "date" || lower == "time") {
      FTokenKind = tkOperand;
      FTokenOperator = toAString;
      // The clock is read while tokenizing, so the token's value keeps this moment however often
      // it is used later.
      TDateTime now = NOW();
      if (lower == "date") {
        FTokenValue = SqlValue::Text(DateToSQLString(now));
      } else {
        int h, m, s, ms;
        DecodeTime(now, h, m, s, ms);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d", h, m, s);
        FTokenValue = SqlValue::Text(buf);
      }
      return Step::Token;
    }
    bool failed = false;
    if (IsFunction(lower, failed)) return Step::Token;
    // IsFunction has already set FStop to the parenthesis of the list, so it is not overwritten
    // with the start of the word.
    if (failed) return Step::Stop;
    FTokenKind = tkOperand;
    FTokenOperator = toVariable;
    return Step::Token;
  }
  const bool last = IDX == SL;
  // The zero character stands in at the end of the text, so the tests for operators of two
  // characters do not read beyond it.
  const char next = last ? '\0' : At(IDX + 1);
  // IDX moves on by the length of the operator's text, so the text passed in must match the
  // characters in the source exactly.
  auto op = [&](const char* text, TTokenOperator o, int level) {
    FToken = text;
    FTokenKind = tkOperator;
    FTokenOperator = o;
    FTokenLevel = level;
    IDX += static_cast<int32_t>(FToken.size());
    return Step::Token;
  };
  switch (c) {
    case '*': return next == '=' ? op("*=", toLOJ, 3) : op("*", toMultiply, 6);
    case '+': return op("+", toAdd, 4);
    case '-': return op("-", toSubtract, 3);
    case '/': return op("/", toDivide, 5);
    case '<':
      // A comparison sign as the very last character has nothing to compare with, so it stops the
      // tokenizer here.
      if (last) return stop(start);
      if (next == '=') return op("<=", toLe, 3);
      if (next == '>') return op("<>", toNe, 3);
      return op("<", toLt, 3);
    case '=': return next == '*' ? op("=*", toROJ, 3) : op("=", toEq, 3);
    case '>':
      if (last) return stop(start);
      return next == '=' ? op(">=", toGe, 3) : op(">", toGt, 3);
    // A character that begins no token ends the tokenizing with FStop on it; it is not skipped.
    default: return stop(start);
  }
}

}  // namespace vantrel::sql
