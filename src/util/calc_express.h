// The formula calculator: TCalcExpress parses an arithmetic formula into a
// tree of TTREE nodes once and evaluates it for an array of variable values.
// The Calculator functions of the script unit expressions stand on it.
//
// Nesting is bounded: more than kMaxDepth levels of brackets and function
// arguments, or a tree taller than kMaxHeight nodes (long operator chains),
// make the formula invalid, so parsing, evaluation and freeing never
// recurse deeper than that.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/object.h"

namespace vantrel {

class TStrings;

struct TTREE {
  int32_t NUM = 0;
  std::string CON;
  std::unique_ptr<TTREE> L;
  std::unique_ptr<TTREE> R;
  int32_t Height = 1;  // nodes on the longest path down from here
};

class TCalcExpress : public TObject {
  VANTREL_RTL_CLASS(TCalcExpress, TObject)
 public:
  static constexpr int kMaxDepth = 1000;
  static constexpr int kMaxHeight = 4000;

  TCalcExpress() = default;
  ~TCalcExpress() override = default;

  // The variable names (matched ignoring case).
  void SETVARIABLES(const TStrings* Value);
  void SETVARIABLES(std::vector<std::string> Names) { FVARIABLES = std::move(Names); }
  // Parses Formula; False when it is not a valid formula.
  bool INIT(std::string_view Formula);
  // Evaluates the tree; a variable without a value, an arithmetic error or
  // a missing tree raise.
  long double CALC(std::span<const long double> Values) const;

 private:
  int32_t GETLEX();
  void GETNUMBER();
  std::unique_ptr<TTREE> GETTREE(int depth);
  std::unique_ptr<TTREE> GETOP(int depth);
  std::unique_ptr<TTREE> GETSINGLEOP(int depth);
  std::unique_ptr<TTREE> NEWNODE(int32_t num, std::unique_ptr<TTREE> l = nullptr, std::unique_ptr<TTREE> r = nullptr);
  [[noreturn]] void ERROR(const char* Msg);
  long double Eval(const TTREE* n, std::span<const long double> v) const;

  bool ERR = false;
  int32_t BC = 0;
  int32_t PREVLEX = 0;
  int32_t CURLEX = 0;
  int32_t TOK = 0;  // the token GETLEX returned last (0 at the end)
  std::string TOKTEXT;
  std::size_t POS = 0;  // 0-based here
  std::string FFORMULA;
  std::unique_ptr<TTREE> TREE;
  std::vector<std::string> FVARIABLES;
};

// Calculator(Expression, values, names): 0 on any failure.
long double Calculate(std::string_view Expression, std::span<const long double> Values, const TStrings* Variables);

}  // namespace vantrel
