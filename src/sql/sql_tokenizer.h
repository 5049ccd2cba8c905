// The SQL tokenizer: turns one statement or expression into tokens carrying
// text, kind, operator, precedence level, literal value and, for IN, the
// value-list text.  Multi-word keywords (SELECT DISTINCT, ORDER BY, LEFT
// OUTER JOIN ...) become one token by looking ahead.
//
// Blanks are space, TAB, LF, VT, FF and CR.  Tokenize reports whether it
// read the whole text; a character that makes no token, an unterminated
// quote, an unconvertible number, a "<" or ">" at the end, or an IN list
// that cannot be read stops it, and the 1-based stop position is reported.
// The tokens read before the stop stay in the list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/sql_value.h"

namespace vantrel::sql {

enum TTokenKind : uint8_t { tkKeyword = 0, tkOperator, tkOperand, tkOpen, tkClose, tkComma, tkHash };
static_assert(sizeof(TTokenKind) == 1);

enum TTokenOperator : uint8_t {
#define SQL_OPERATOR(member, kind, word, level) member,
#include "sql/sql_operators.def"
#undef SQL_OPERATOR
  kTokenOperatorCount
};
static_assert(sizeof(TTokenOperator) == 1);
static_assert(kTokenOperatorCount == 94);
static_assert(toNone == 0 && toEq == 14 && tosqlALTER == 30 && tosqlSELECTDISTINCT == 47 && tosqlGROUP == 60 &&
              tosqlIN == 64 && toLOWER == 65 && toReplace == 92 && tosqlROLLBACK == 93);

// The member's name ("toEq") and the word or symbol that stands for it.
const char* TokenOperatorName(TTokenOperator op);
const char* TokenOperatorWord(TTokenOperator op);
// Operators the evaluator runs as functions: their argument count (0 for
// the others).
int FunctionArity(TTokenOperator op);

struct TToken {
  std::string Name;
  TTokenKind TokenKind = tkKeyword;
  TTokenOperator Operator = toNone;
  SqlValue Value;
  int32_t Level = 0;
  std::string Expression;  // IN tokens only: the value list "[a][b]"
};

using TTokenList = std::vector<TToken>;

class TruqSQLTokenizer;
// Sub-select handler: answers the text inside "in (...)" that begins with
// "select" with a value and handled = true.
using TSubExpressionEvent =
    std::function<void(TruqSQLTokenizer& sender, const std::string& subexpression, SqlValue& value, bool& handled)>;

class TruqSQLTokenizer {
 public:
  // Appends the tokens of SOURCE to LIST; true when the whole text was read.
  bool Tokenize(std::string_view source, TTokenList& list);
  // 1-based position where the last Tokenize stopped (0 after a whole read).
  int32_t StopPosition() const { return FStop; }

  TSubExpressionEvent OnSubExpression;

  // Internal steps, public for tests.
  // The next word after IDX (letters only) followed by a blank or the end;
  // POS becomes the position after it.  IDX does not move.
  std::string LookAhead(int32_t& pos) const;

 private:
  enum class Step { Token, End, Stop };
  Step GetToken();
  bool IsKeyword(const std::string& word);
  bool IsFunction(const std::string& lower_word, bool& failed);
  bool GetSubExpression();
  void AddToken(TTokenList& list) const;
  char At(int32_t i) const { return FSource[static_cast<std::size_t>(i) - 1]; }

  std::string_view FSource;
  int32_t IDX = 1;
  int32_t SL = 0;
  int32_t FStop = 0;
  std::string FToken;
  TTokenKind FTokenKind = tkKeyword;
  SqlValue FTokenValue;
  TTokenOperator FTokenOperator = toNone;
  int32_t FTokenLevel = 0;
  std::string FTokenExpression;
};

inline bool IsSqlBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

}  // namespace vantrel::sql
