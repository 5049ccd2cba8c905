// The SQL expression evaluator: converts tokens (from an expression text or
// a slice of a statement's tokens) once to postfix order by the tokens'
// precedence levels, then runs the postfix list for every row on a stack of
// 101 values.  Names are resolved through OnGetVariable; a name nobody
// handles evaluates to its own text.
//
// Evaluate keeps the classic contract (any error gives the empty text);
// exceptions raised by the name callback are the caller's own and pass
// through unchanged.  Two reports tell the caller what happened: LastError
// after each Evaluate (the raised message, or "Malformed expression" when
// operands were missing or left over, '' for a clean run) and Parsed after
// each conversion (false when the tokenizer stopped early or the
// conversion failed).
//
// The operand stack grows on demand up to its 101 slots, so an evaluator
// that never runs costs little; a text longer than MaxTextBytes (the
// process's VANTREL_SQL_MAX_BYTES) ends the run with an error.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sql/sql_limits.h"
#include "sql/sql_tokenizer.h"
#include "sql/sql_value.h"

namespace vantrel::sql {

class TruqSQLExpression2;
using TVariableEvent = std::function<void(TruqSQLExpression2& sender, const std::string& name, SqlValue& value,
                                          bool& handled)>;

class TruqSQLExpression2 {
 public:
  static constexpr int kStackSize = 101;

  TruqSQLExpression2() = default;
  virtual ~TruqSQLExpression2() = default;
  TruqSQLExpression2(const TruqSQLExpression2&) = delete;
  TruqSQLExpression2& operator=(const TruqSQLExpression2&) = delete;

  void Clear();
  // Tokenizes TEXT (no sub-select handler) and converts it.
  void SetExpression(std::string_view text);
  const std::string& Expression() const { return FSource; }
  // Copies LIST[first..last] (0-based, both included, clamped) and converts.
  void GetTokenList(const TTokenList& list, int32_t first, int32_t last);
  SqlValue Evaluate();

  TVariableEvent OnGetVariable;
  int64_t MaxTextBytes = SqlLimits::Process().MaxBytes;

  const std::string& LastError() const { return FLastError; }
  bool Parsed() const { return FParsed; }

  void GetInfix(std::vector<std::string>& out) const;
  void GetPostfix(std::vector<std::string>& out) const;
  const TTokenList& Infix() const { return FInfix; }
  // The postfix token being run (for the name callback).
  int32_t CurrentIndex() const { return FIndex; }

 private:
  bool ConvertInfixToPostfix();
  void RunOperator(const TToken& t);
  void RunPush(SqlValue v);
  SqlValue RunPop();
  void RunFunction(const TToken& t);

  std::string FSource;
  TTokenList FInfix;
  std::vector<const TToken*> FPostfix;
  std::vector<SqlValue> VSTACK;
  int32_t SP = 0;
  int32_t FIndex = 0;
  bool FMissing = false;
  std::exception_ptr FCallbackError;
  bool FParsed = true;
  std::string FLastError;
};

// LIKE: only a leading or trailing "%" counts; no "%" is a case-blind equality.
bool IsLike(std::string_view pattern, std::string_view value);

}  // namespace vantrel::sql
