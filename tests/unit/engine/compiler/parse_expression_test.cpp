/*
 * Parses short expressions and checks the trees they give, the errors for malformed text and, at
 * the end, the result of running one. Sx writes a tree as a nested prefix string, so a single
 * comparison covers operators, grouping and operand order. Most tests pass text through Shape or
 * Expr; those that depend on return tokens load it with Source first and then call the parsing
 * method themselves. The names used in the expressions have to be declared before parsing, which
 * SetUp does for each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "parse_test_util.h"

namespace vantrel::test {

// Walks the tree recursively. Null prints as nil and an omitted operand as _, and both are handled
// before the casts. A node that fits several casts takes the first, so their order matters.
std::string Sx(const TZaroTree_Base* N) {
  if (N == nullptr) return "nil";
  if (TZaroTree_Base::IsEmpty(N)) return "_";
  if (auto* o = dynamic_cast<const TZaroTree_Operator*>(N)) {
    std::string sym;
    switch (o->OperatorType()) {
      // The unary signs get names of their own, so that a negation cannot be mistaken for a
      // subtraction in the output.
      case op_UnaryMinus: sym = "neg"; break;
      case op_UnaryPlus: sym = "pos"; break;
      case op_Index: sym = "[]"; break;
      default: sym = OP_STR[o->OperatorType()];
    }
    std::string r = "(" + sym + " " + Sx(o->LeftNode());
    // A unary operator has no right node and prints one operand, as in (neg a).
    if (o->Right() != nullptr) r += " " + Sx(o->Right());
    return r + ")";
  }
  if (auto* c = dynamic_cast<const TZaroTree_Invoke*>(N)) {
    std::string r = "(call " + Sx(c->Expr());
    for (const TZaroTree_ExprBase* a : c->Params()) r += " " + Sx(a);
    return r + ")";
  }
  if (auto* a = dynamic_cast<const TZaroTree_OpenArray*>(N)) {
    std::string r = "(array";
    for (const TZaroTree_Base* v : a->Values()) r += " " + Sx(v);
    return r + ")";
  }
  if (auto* g = dynamic_cast<const TZaroTree_Range*>(N)) return "(range " + Sx(g->Lo()) + " " + Sx(g->Hi()) + ")";
  if (auto* s = dynamic_cast<const TZaroTree_Char*>(N)) return "#" + s->GetVarAsString();
  if (auto* s = dynamic_cast<const TZaroTree_String*>(N)) {
    std::string t = s->GetVarAsString();  // quoted
    // Takes off the outer quotes. The size check matters because size() - 2 is unsigned and would
    // wrap round for a shorter text.
    return "'" + (t.size() >= 2 ? t.substr(1, t.size() - 2) : t) + "'";
  }
  if (auto* g = dynamic_cast<const TZaroTree_GlobalVar*>(N)) {
    // A variable prints its name; a literal or folded constant has none and prints its value.
    if (g->GlobalVar() != nullptr && !g->GlobalVar()->Name().empty()) return g->GlobalVar()->Name();
    return g->GetVarAsString();
  }
  return "?";
}

namespace {

class ParseExpression : public ::testing::Test, public ParseFixture {
 protected:
  void SetUp() override {
    for (const char* n : {"a", "b", "c", "i", "j", "x", "y"}) Global(ltInt64, n);
  }
  // The temporary tree lives until the end of the full expression, long enough for Sx to copy it
  // into a string.
  std::string Shape(const std::string& Text) { return Sx(Expr(Text).get()); }
};

// Subtraction groups to the left, while := and ** group to the right. A minus sign after + or - is
// merged into the operator, so a - -b becomes a + b, but after * or < it stays a negation. The
// name after a dot is held as a string, not as the global b.
TEST_F(ParseExpression, TreeShapes) {
  struct Case {
    const char* Src;
    const char* Tree;
  } cases[] = {
      {"1 + 2 * 3", "(+ 1 (* 2 3))"},
      {"1 - 2 - 3", "(- (- 1 2) 3)"},
      {"a := b := c", "(:= a (:= b c))"},
      {"-a * b", "(* (neg a) b)"},
      {"not a = b", "(= (not a) b)"},
      {"@a.b", "(@ (. a 'b'))"},
      {"a.b^", "(^ (. a 'b'))"},
      {"a[i, j]", "([] ([] a i) j)"},
      {"a - -b", "(+ a b)"},
      {"a + -b", "(- a b)"},
      {"a * -b", "(* a (neg b))"},
      {"a < -b", "(< a (neg b))"},
      {"x := + y", "(:= x y)"},
      {"a * + - b", "(* a (neg b))"},
      {"x := - -y", "(:= x (pos y))"},
      {"(a + b) * c", "(* (+ a b) c)"},
      {"a ** b ** c", "(** a (** b c))"},
      {"[1..3, 5]", "(array (range 1 3) 5)"},
      {"[]", "(array)"},
      {"[a, , b]", "(array a _ b)"},
      {"x(1, a)", "(call x 1 a)"},
      {"x()", "(call x)"},
      {"x(, 1)", "(call x _ 1)"},
      {"a.b(1)", "(call (. a 'b') 1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shape(c.Src), c.Tree) << c.Src;
}

TEST_F(ParseExpression, Errors) {
  struct Case {
    const char* Src;
    const char* Message;
  } cases[] = {
      {"a b", "Operator expected at line 1, column 3 in file \"t.p\""},
      {"(1 + 2;", "Closing parenthesis expected at line 1, column 7 in file \"t.p\""},
      {"x(1; 2)", "Closing parenthesis expected at line 1, column 4 in file \"t.p\""},
      {"1 + 2)", "Found closing parenthesis without matching opening parenthesis at line 1, column 6 in file \"t.p\""},
      {"a[]", "Invalid evaluation at line 1, column 3 in file \"t.p\""},
      {"a.1", "Identifier expected"},
      {"a or -b", "Expression expected3 at line 1, column 6 in file \"t.p\""},
      {"not -b", "Expression expected3 at line 1, column 5 in file \"t.p\""},
      {"a + b:", "Invalid label at line 1, column 6 in file \"t.p\""},
      {"zz", "Unknown declaration \"zz\" at line 1, column 1 in file \"t.p\""},
      {"a +", "Invalid evaluation at line 1, column 3 in file \"t.p\""},
      {"[1, 2;", "Found unexpected token \";\", expected \"BracketClose\" at line 1, column 6"},
  };
  for (const Case& c : cases) {
    std::string m = ErrorOf([&] { Expr(c.Src); });
    // Compares only the start of the message, up to the length of the entry, so an entry may leave
    // out the position.
    EXPECT_EQ(m.substr(0, std::string(c.Message).size()), c.Message) << c.Src << " -> " << m;
  }
}

TEST_F(ParseExpression, EmptyExpressionBeforeAReturnTokenIsNil) {
  Source("; x");
  // Nothing stands before the semicolon, so there is no tree, and the semicolon stays the current
  // token. In the second half "end" is not among the return tokens, so the same empty expression
  // is an error.
  EXPECT_EQ(P.ParseExpression(EParserTokenSet{tk_sym_SemiColon}, true, true), nullptr);
  EXPECT_EQ(In.Tok(), tk_sym_SemiColon);
  Source("end");
  EXPECT_EQ(ErrorOf([&] { delete P.ParseExpression(EParserTokenSet{tk_sym_SemiColon}, true, true); }),
            "Invalid evaluation at line 1, column 1 in file \"t.p\"");
}

TEST_F(ParseExpression, ReturnTokensDoNotEndInsideParentheses) {
  Source("(a , b) , c");
  // A comma inside the group is no return token: it ends the expression.
  EXPECT_NE(ErrorOf([&] { delete P.ParseExpression(EParserTokenSet{tk_sym_Comma}, true, false); }), "(no error)");
  // Outside parentheses the comma ends the expression and is not consumed, so a caller can go on
  // with c.
  Source("a + b , c");
  std::unique_ptr<TZaroTree_ExprBase> e(P.ParseExpression(EParserTokenSet{tk_sym_Comma}, true, false));
  EXPECT_EQ(Sx(e.get()), "(+ a b)");
  EXPECT_EQ(In.Tok(), tk_sym_Comma);
}

// Two quoted parts with a blank between them give the same text as a doubled quote, and a single
// character becomes a char instead of a string. A leading 0 means octal, so 017 is 8 + 7 = 15. The
// largest 64-bit value stays unsigned and does not turn into -1.
TEST_F(ParseExpression, Literals) {
  struct Case {
    const char* Src;
    const char* Tree;
  } cases[] = {
      {"'it''s'", "'it's'"},  {"'a' 'b'", "'a'b'"},   {"'a'", "#a"},
      {"''", "''"},           {"#65#66", "'AB'"},     {"0o17", "15"},
      {"017", "15"},          {"0o1_0", "8"},         {"$FF", "255"},
      {"0b101", "5"},         {"0xFFFFFFFFFFFFFFFF", "18446744073709551615"},
  };
  for (const Case& c : cases) EXPECT_EQ(Shape(c.Src), c.Tree) << c.Src;
  std::unique_ptr<TZaroTree_ExprBase> e = Expr("'a'#13");
  auto* s = dynamic_cast<TZaroTree_String*>(e.get());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Sx(s), std::string("'a\r'"));
}

TEST(OctToIntStr, PrefixesAndSeparators) {
  EXPECT_EQ(OctToIntStr("0o17"), "15");
  EXPECT_EQ(OctToIntStr("017"), "15");
  EXPECT_EQ(OctToIntStr("0o1_0"), "8");
  // Three octal digits after a backslash: 1 * 64 + 0 * 8 + 1 = 65.
  EXPECT_EQ(OctToIntStr("\\101"), "65");
}

TEST_F(ParseExpression, FoldingAndTypeExpressions) {
  // With true the constant parts are folded, so one node holding 1 + 6 = 7 remains where
  // TreeShapes sees two operators.
  std::unique_ptr<TZaroTree_ExprBase> e = Expr("1 + 2 * 3", true);
  auto* g = dynamic_cast<TZaroTree_GlobalVar*>(e.get());
  ASSERT_NE(g, nullptr) << Sx(e.get());
  EXPECT_EQ(g->GetVarAsInt(), 7);

  Source("1..5;");
  std::unique_ptr<TZaroTree_Base> r(P.ParseTypeExpression(EParserTokenSet{tk_sym_SemiColon}, true, false));
  EXPECT_EQ(Sx(r.get()), "(range 1 5)");
  // The upper bound is missing, and the error points to column 4, the semicolon found in its
  // place.
  Source("1..;");
  EXPECT_EQ(ErrorOf([&] { delete P.ParseTypeExpression(EParserTokenSet{tk_sym_SemiColon}, true, false); }),
            "Expression is not a valid range at line 1, column 4 in file \"t.p\"");
}

// These texts are never closed, so some error is due anyway. What counts is that it arrives as an
// exception and the recursion does not exhaust the stack first.
TEST_F(ParseExpression, DeepNestingIsAnErrorNotACrash) {
  std::string deep(5000, '(');
  deep += "1";
  EXPECT_NE(ErrorOf([&] { Expr(deep); }), "(no error)");
  std::string calls;
  for (int k = 0; k < 2000; ++k) calls += "x(";
  EXPECT_NE(ErrorOf([&] { Expr(calls); }), "(no error)");
  std::string brackets(3000, '[');
  EXPECT_NE(ErrorOf([&] { Expr(brackets); }), "(no error)");
}

TEST_F(ParseExpression, ParsedAssignmentRuns) {
  // The test reads and writes the variables' storage directly; the int64_t casts rely on SetUp
  // declaring them as ltInt64.
  TZaroGlobalVar* x = C.GetGlobalVar("x");
  TZaroGlobalVar* a = C.GetGlobalVar("a");
  *static_cast<int64_t*>(a->Ptr()) = 4;
  std::unique_ptr<TZaroTree_ExprBase> e = Expr("x := (a + 3) * 2 - -a", true);
  CompileRun(e.get());
  // (4 + 3) * 2 is 14, and subtracting -4 gives 18.
  EXPECT_EQ(*static_cast<int64_t*>(x->Ptr()), 18);
}

}  // namespace
}  // namespace vantrel::test
