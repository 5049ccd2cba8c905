/*
 * Parses an arithmetic formula by recursive descent into a tree and evaluates that tree for an
 * array of variable values. INIT lower-cases the text, reads the first token and calls GETTREE for
 * sums, which goes through GETOP for products to GETSINGLEOP for operands, functions and powers.
 * Each of these expects its first token already in TOK and leaves the token after its own part
 * there. Variable names must be set before INIT, because the lexer turns them into indexes. CALC
 * needs a successful INIT and can then run many times, since evaluation changes no member.
 */
#include "util/calc_express.h"

#include <cmath>
#include <cstring>
#include <exception>

#include "rtl/convert.h"
#include "rtl/dynarray.h"
#include "rtl/exceptions.h"
#include "rtl/extended.h"
#include "rtl/fpcheck.h"
#include "rtl/math_ext.h"
#include "rtl/object.h"
#include "rtl/string_list.h"
#include "rtl/strings.h"

namespace vantrel {

namespace {

// Code becomes the NUM of the function's node, so the table, the range test in GETSINGLEOP and the
// cases of Eval must change together.
struct TFunctionName {
  const char* Name;
  int32_t Code;
};
// Codes 10..27 are functions of the grammar; 33..41 are tokens the lexer
// knows and no rule accepts.
constexpr TFunctionName kNames[] = {
    {"cos", 10},    {"sin", 11},    {"tan", 12},    {"cotan", 13},     {"abs", 14},   {"sign", 15},
    {"sqrt", 16},   {"ln", 17},     {"exp", 18},    {"arcsin", 19},    {"arccos", 20}, {"arctan", 21},
    {"arcctg", 22}, {"sinh", 23},   {"cosh", 24},   {"tanh", 25},      {"coth", 26},  {"heaviside", 27},
    {"ceil", 33},   {"floor", 34},  {"trunc", 35},  {"random", 36},    {"and", 37},   {"or", 38},
    {"xor", 39},    {"min", 40},    {"max", 41},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// Every intermediate value must be a finite number.
long double Checked(long double v) {
  if (!std::isfinite(v)) throw EInvalidOp();
  return v;
}

// Thrown by ERROR to leave the parser from any depth; INIT catches it and reports an invalid
// formula.
struct TParseError {};

}  // namespace

// The names only take effect at the next INIT: a tree already built holds indexes, not names. A
// null list leaves no names, and the position of a name is the position of its value in CALC.
void TCalcExpress::SETVARIABLES(const TStrings* Value) {
  FVARIABLES.clear();
  if (Value == nullptr) return;
  for (int32_t i = 0; i < Value->Count(); ++i) FVARIABLES.push_back(Value->Get(i));
}

// The message is dropped. The throw unwinds to INIT, and the unique_ptr locals on the way free the
// nodes built so far.
void TCalcExpress::ERROR(const char*) {
  ERR = true;
  throw TParseError{};
}

std::unique_ptr<TTREE> TCalcExpress::NEWNODE(int32_t num, std::unique_ptr<TTREE> l, std::unique_ptr<TTREE> r) {
  auto n = std::make_unique<TTREE>();
  n->NUM = num;
  // A leaf has height 1 and an operator one more than its taller side. A chain such as 1+1+1 grows
  // on the left by one level per operator, so 4000 terms just fit kMaxHeight and 4001 do not.
  const int32_t hl = l ? l->Height : 0, hr = r ? r->Height : 0;
  n->Height = 1 + (hl > hr ? hl : hr);
  n->L = std::move(l);
  n->R = std::move(r);
  if (n->Height > kMaxHeight) ERROR("Formula too deep.");
  return n;
}

// Appends to TOKTEXT instead of replacing it, so a minus put there by GETLEX stays in front. A
// point and an exponent each need a digit after them: "2.5e-3" passes, "2." and "2e" do not.
void TCalcExpress::GETNUMBER() {
  while (POS < FFORMULA.size() && IsDigit(FFORMULA[POS])) TOKTEXT += FFORMULA[POS++];
  if (POS < FFORMULA.size() && FFORMULA[POS] == '.') {
    TOKTEXT += FFORMULA[POS++];
    if (POS >= FFORMULA.size() || !IsDigit(FFORMULA[POS])) ERROR("Wrong number.");
    while (POS < FFORMULA.size() && IsDigit(FFORMULA[POS])) TOKTEXT += FFORMULA[POS++];
  }
  // An "e" straight after the digits counts as an exponent, so "2exp(1)" is a wrong number and not
  // two tokens.
  if (POS < FFORMULA.size() && (FFORMULA[POS] == 'e' || FFORMULA[POS] == 'E')) {
    TOKTEXT += FFORMULA[POS++];
    if (POS < FFORMULA.size() && (FFORMULA[POS] == '+' || FFORMULA[POS] == '-')) TOKTEXT += FFORMULA[POS++];
    if (POS >= FFORMULA.size() || !IsDigit(FFORMULA[POS])) ERROR("Wrong number.");
    while (POS < FFORMULA.size() && IsDigit(FFORMULA[POS])) TOKTEXT += FFORMULA[POS++];
  }
}

int32_t TCalcExpress::GETLEX() {
  TOKTEXT.clear();
  while (POS < FFORMULA.size() && FFORMULA[POS] == ' ') ++POS;
  // The end of the text sets only TOK; PREVLEX and CURLEX keep the last real tokens.
  if (POS >= FFORMULA.size()) return TOK = 0;
  const char c = FFORMULA[POS];
  int32_t code;
  switch (c) {
    case '(': code = 1; ++POS; break;
    case ')': code = 2; ++POS; break;
    case '+': code = 3; ++POS; break;
    case '*': code = 5; ++POS; break;
    case '/': code = 6; ++POS; break;
    case '^': code = 31; ++POS; break;
    case '%': code = 32; ++POS; break;
    case '-':
      // CURLEX still holds the token before this one. Only at the start or after "(" does a minus
      // join the digits: "-2^2" raises the number -2 to a power, while in "3-2" the minus is an
      // operator.
      if (POS + 1 < FFORMULA.size() && IsDigit(FFORMULA[POS + 1]) && (CURLEX == 0 || CURLEX == 1)) {
        TOKTEXT = "-";
        ++POS;
        GETNUMBER();
        code = 7;
      } else {
        code = 4;
        ++POS;
      }
      break;
    default:
      if (IsDigit(c)) {
        GETNUMBER();
        code = 7;
      } else if (IsLetter(c)) {
        const std::size_t start = POS;
        while (POS < FFORMULA.size() && (IsLetter(FFORMULA[POS]) || IsDigit(FFORMULA[POS]))) ++POS;
        const std::string_view word(FFORMULA.data() + start, POS - start);
        code = 8;
        // Function names are looked up before variables, so a variable called "sin" or "min"
        // cannot be reached from a formula.
        for (const TFunctionName& f : kNames)
          if (word == f.Name) code = f.Code;
        if (code == 8) {
          // An unknown name keeps index -1 and still parses; the failure comes in Eval. Of
          // duplicate names the first one wins.
          int32_t index = -1;
          for (std::size_t i = 0; i < FVARIABLES.size(); ++i)
            if (SameTextAscii(FVARIABLES[i], word)) {
              index = static_cast<int32_t>(i);
              break;
            }
          TOKTEXT = std::to_string(index);
        }
      } else {
        ERROR("Unknown symbol.");
      }
  }
  PREVLEX = CURLEX;
  CURLEX = code;
  return TOK = code;
}

// Folds sums to the left: 8-3-2 becomes (8-3)-2, which is 3. It ends at the end of the text or at
// a ")", which stays in TOK for the caller to consume.
std::unique_ptr<TTREE> TCalcExpress::GETTREE(int depth) {
  if (depth > kMaxDepth) ERROR("Formula too deep.");
  std::unique_ptr<TTREE> left = GETOP(depth);
  for (;;) {
    if (TOK == 3 || TOK == 4) {
      const int32_t op = TOK;
      GETLEX();
      std::unique_ptr<TTREE> right = GETOP(depth);
      left = NEWNODE(op, std::move(left), std::move(right));
    } else if (TOK == 0) {
      return left;
    } else if (TOK == 2) {
      // Balances the increment made at the opening bracket. A surplus ")" at the top level takes
      // BC to -1, and INIT then rejects the formula.
      --BC;
      return left;
    } else {
      ERROR("Syntax error.");
    }
  }
}

std::unique_ptr<TTREE> TCalcExpress::GETOP(int depth) {
  bool negate = false;
  // PREVLEX is the token before TOK, so a sign is accepted only at the start or after "("; "1+-2"
  // is therefore a syntax error.
  if (TOK != 0 && (PREVLEX == 0 || PREVLEX == 1)) {
    if (TOK == 4) {
      negate = true;
      GETLEX();
    } else if (TOK == 3) {
      GETLEX();
    }
  }
  std::unique_ptr<TTREE> left = GETSINGLEOP(depth);
  while (TOK == 5 || TOK == 6) {
    const int32_t op = TOK;
    GETLEX();
    std::unique_ptr<TTREE> right = GETSINGLEOP(depth);
    left = NEWNODE(op, std::move(left), std::move(right));
  }
  // The sign covers the whole product and its powers: -x*y is -(x*y) and -x^2 is -(x^2).
  if (negate) left = NEWNODE(9, std::move(left));
  return left;
}

std::unique_ptr<TTREE> TCalcExpress::GETSINGLEOP(int depth) {
  std::unique_ptr<TTREE> n;
  if (TOK == 1) {
    ++BC;
    GETLEX();
    n = GETTREE(depth + 1);
    // With the text at its end there is no ")" to skip; BC then stays above 0 and INIT rejects the
    // formula.
    if (TOK == 2) GETLEX();
  } else if (TOK == 7 || TOK == 8) {
    n = NEWNODE(TOK);
    n->CON = TOKTEXT;
    GETLEX();
  } else if (TOK >= 10 && TOK <= 30) {
    const int32_t fn = TOK;
    GETLEX();
    if (TOK != 1) ERROR("( expected.");
    ++BC;
    GETLEX();
    std::unique_ptr<TTREE> arg = GETTREE(depth + 1);
    if (TOK == 2) GETLEX();
    n = NEWNODE(fn, std::move(arg));
  } else {
    ERROR("Syntax error.");
  }
  // Powers group to the left: 2^3^2 is (2^3)^2, which is 64. An exponent is one number or
  // variable, bare or in a single pair of brackets, and those brackets do not touch BC. "2^(-1)"
  // works because the minus follows "(", but "2^-1" does not.
  while (TOK == 31) {
    GETLEX();
    std::unique_ptr<TTREE> exponent;
    if (TOK == 7 || TOK == 8) {
      exponent = NEWNODE(TOK);
      exponent->CON = TOKTEXT;
      GETLEX();
    } else if (TOK == 1) {
      GETLEX();
      if (TOK != 7 && TOK != 8) ERROR("Wrong exponent.");
      exponent = NEWNODE(TOK);
      exponent->CON = TOKTEXT;
      GETLEX();
      if (TOK != 2) ERROR("Wrong exponent.");
      GETLEX();
    } else {
      ERROR("Wrong exponent.");
    }
    n = NEWNODE(31, std::move(n), std::move(exponent));
  }
  return n;
}

bool TCalcExpress::INIT(std::string_view Formula) {
  TREE.reset();
  ERR = false;
  FFORMULA.assign(Formula);
  for (char& c : FFORMULA)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  // CURLEX 0 marks the start of a formula for the sign rules, so it must be cleared before the
  // first GETLEX, also when the object is used again.
  PREVLEX = CURLEX = TOK = 0;
  POS = 0;
  BC = 0;
  try {
    GETLEX();
    TREE = GETTREE(0);
  } catch (const TParseError&) {
    ERR = true;
  }
  // A tree can come back although brackets are unbalanced, so BC decides as well; no partial tree
  // is kept for CALC.
  if (BC != 0 || ERR) {
    TREE.reset();
    return false;
  }
  return true;
}

long double TCalcExpress::Eval(const TTREE* n, std::span<const long double> v) const {
  if (n == nullptr) throw EInvalidOp();
  auto L = [&] { return Eval(n->L.get(), v); };
  auto R = [&] { return Eval(n->R.get(), v); };
  long double r;
  switch (n->NUM) {
    case 3: r = L() + R(); break;
    case 4: r = L() - R(); break;
    case 5: r = L() * R(); break;
    case 6: {
      // Separate declarations fix the order: the left side is evaluated, and may raise, before the
      // right.
      const long double a = L(), b = R();
      if (b == 0) throw EZeroDivide();
      r = a / b;
      break;
    }
    case 7: r = StrToFloat(n->CON); break;
    case 8: {
      // Catches both the -1 of an unknown name and an index beyond the values passed to CALC.
      int32_t i = -1;
      if (!TryStrToInt(n->CON, i) || i < 0 || static_cast<std::size_t>(i) >= v.size())
        throw EVariantError("Variable without a value");
      r = v[static_cast<std::size_t>(i)];
      break;
    }
    case 9: r = -L(); break;
    case 10: r = std::cos(L()); break;
    case 11: r = std::sin(L()); break;
    case 12: r = MathTan(L()); break;
    case 13: {
      const long double t = std::tan(L());
      if (t == 0) throw EZeroDivide();
      r = 1 / t;
      break;
    }
    case 14: r = std::fabs(L()); break;
    case 15: {
      const long double a = L();
      r = a > 0 ? 1 : a < 0 ? -1 : 0;
      break;
    }
    case 16: r = std::sqrt(L()); break;
    case 17: {
      const long double a = L();
      if (a <= 0) throw EInvalidOp();
      r = std::log(a);
      break;
    }
    case 18: r = std::exp(L()); break;
    case 19: r = MathArcSin(L()); break;
    case 20: r = MathArcCos(L()); break;
    case 21: r = std::atan(L()); break;
    case 22: r = 0xC90FDAA22168C235P-63L - std::atan(L()); break;
    case 23: { const long double a = L(); r = (std::exp(a) - std::exp(-a)) / 2; break; }
    case 24: { const long double a = L(); r = (std::exp(a) + std::exp(-a)) / 2; break; }
    case 25: {
      const long double a = L();
      r = (std::exp(a) - std::exp(-a)) / Checked(std::exp(a) + std::exp(-a));
      break;
    }
    case 26: {
      const long double a = L(), d = std::exp(a) - std::exp(-a);
      if (d == 0) throw EZeroDivide();
      r = (std::exp(a) + std::exp(-a)) / d;
      break;
    }
    case 27: r = L() >= 0 ? 1 : 0; break;
    case 31: {
      const long double a = L(), b = R();
      r = RealPower(a, b);
      break;
    }
    // The parser builds no node that ends here: codes 28..30 pass its range test but have no name
    // in kNames.
    default: r = 0; break;
  }
  // Checking at each node raises where a NaN or infinity arises, such as sqrt(-1), before an outer
  // sign or heaviside could turn it into an ordinary number.
  return Checked(r);
}

long double TCalcExpress::CALC(std::span<const long double> Values) const {
  const std::vector<long double> copy(Values.begin(), Values.end());
  return Eval(TREE.get(), copy);
}

long double Calculate(std::string_view Expression, std::span<const long double> Values, const TStrings* Variables) {
  try {
    TCalcExpress calc;
    calc.SETVARIABLES(Variables);
    if (!calc.INIT(Expression)) return 0;
    return calc.CALC(Values);
  } catch (...) {
    // Any exception ends here, so a caller cannot tell a failure from a formula whose value is 0.
    return 0;
  }
}

}  // namespace vantrel
