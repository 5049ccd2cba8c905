// The filter language of the generic data sets:
//   expr    := or
//   or      := and { OR and }
//   and     := not { AND not }
//   not     := NOT not | primary
//   primary := "(" expr ")" | operand op operand
//   op      := = | <> | < | > | <= | >=
//   operand := field name (optionally in [ ]) | 'text' ('' for a quote)
//            | number | NULL
// Keywords in any case.  A comparison with a null operand is false, except
// = NULL and <> NULL.  Texts compare as bytes; with foCaseInsensitive ASCII
// letters fold; a text ending in "*" matches by prefix unless
// foNoPartialCompare is set.  Dates, times and numbers compare by value;
// whole numbers (integer fields, literals without a fraction or exponent)
// compare exactly as 64-bit integers.
//
// The text compiles once to a tree; evaluating it reads field values into
// fixed buffers and allocates nothing.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/db_types.h"

namespace vantrel {

class TFields;

class TFilterExpression {
 public:
  // EDatabaseError "Filter expression is invalid: <text>" for bad syntax,
  // "Field '%s' not found" for an unknown field.
  TFilterExpression(std::string_view Text, const TFields& Fields, TFilterOptions Options);
  ~TFilterExpression();
  TFilterExpression(const TFilterExpression&) = delete;
  TFilterExpression& operator=(const TFilterExpression&) = delete;
  // Evaluates on the record the fields read now.
  bool Evaluate() const;

  struct Node;

 private:
  std::vector<Node> FNodes;
  int32_t FRoot = -1;
  TFilterOptions FOptions;
};

}  // namespace vantrel
