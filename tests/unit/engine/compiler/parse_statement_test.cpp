/*
 * Feeds short pieces of source to the statement parser and checks the trees it returns, what they
 * do when run, and the wording of errors. Stmt loads the text and parses one statement; a test
 * then casts the node, prints parts of it with Sx, or runs it with CompileRun and reads globals
 * back through Val. Options set in a test stay in force for its later Stmt calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/tree/tree_control.h"
#include "engine/tree/tree_statements.h"
#include "parse_test_util.h"

namespace vantrel::test {
namespace {

class ParseStatement : public ::testing::Test, public ParseFixture {
 protected:
  // Names resolve only among the globals, so a variable must be declared here before a test's text
  // can use it.
  void SetUp() override {
    for (const char* n : {"a", "b", "c", "i", "x", "y"}) Global(ltInt64, n);
  }
  // One statement from the start of Text.
  std::unique_ptr<TZaroTree_Base> Stmt(const std::string& Text) {
    Source(Text);
    return std::unique_ptr<TZaroTree_Base>(P.ParseStatement(true, EParserTokenSet{tk_sym_SemiColon}));
  }
  int64_t Val(const char* Name) { return *static_cast<int64_t*>(C.GetGlobalVar(Name)->Ptr()); }
};

TEST_F(ParseStatement, ParsedStatementsRun) {
  std::unique_ptr<TZaroTree_Base> s = Stmt(
      "begin\n"
      "  x := 0;\n"
      "  while x < 5 do x := x + 1;\n"
      "  if x = 5 then y := 1 else y := 2;\n"
      "  repeat a := a + 2; until a >= 7;\n"
      "  case x of 1, 3..4, 7: b := 1; 5: b := 2; else b := 3; end;\n"
      "end;");
  ASSERT_NE(dynamic_cast<TZaroTree_StatementList*>(s.get()), nullptr);
  // The assignment, while, if, repeat and case count; statements nested in them belong to their
  // own nodes.
  EXPECT_EQ(static_cast<TZaroTree_StatementList*>(s.get())->Count(), 5);
  CompileRun(s.get());
  EXPECT_EQ(Val("x"), 5);
  EXPECT_EQ(Val("y"), 1);
  // The condition is tested after the body, so a goes 2, 4, 6, 8 and stops at the first value of
  // at least 7.
  EXPECT_EQ(Val("a"), 8);
  // With x at 5 the labels 1, 3..4 and 7 all miss and the second arm runs; 3 here would mean the
  // else part.
  EXPECT_EQ(Val("b"), 2);
}

TEST_F(ParseStatement, CaseArmsKeepTheirLabelsInOrder) {
  std::unique_ptr<TZaroTree_Base> s = Stmt("case x of 1, 3..5, 7: y := 1; else y := 2; end;");
  auto* c = dynamic_cast<TZaroTree_Case*>(s.get());
  ASSERT_NE(c, nullptr);
  // One arm with three labels: the range stays a single value and is not expanded to 3, 4, 5.
  ASSERT_EQ(c->Fields().Count(), 1);
  const auto& v = c->Fields()[0]->Values();
  ASSERT_EQ(v.Count(), 3);
  EXPECT_EQ(Sx(v[0]) + " " + Sx(v[1]) + " " + Sx(v[2]), "1 (range 3 5) 7");
  EXPECT_EQ(Sx(c->ElseBody()), "(:= y 2)");
  EXPECT_EQ(In.Tok(), tk_NULL);
}

TEST_F(ParseStatement, IfWithEmptyBodyKeepsItsElse) {
  std::unique_ptr<TZaroTree_Base> s = Stmt("if c = 1 then else x := 1;");
  auto* n = dynamic_cast<TZaroTree_If*>(s.get());
  ASSERT_NE(n, nullptr);
  // An empty branch is a null pointer, not an empty node, so users of Body have to allow for null.
  EXPECT_EQ(n->Body(), nullptr);
  EXPECT_EQ(Sx(n->ElseBody()), "(:= x 1)");
}

TEST_F(ParseStatement, StepAndWithBuildTheSameLoop) {
  std::unique_ptr<TZaroTree_Base> s1 = Stmt("for i := 1 to 9 step 2 do x := i;");
  std::unique_ptr<TZaroTree_Base> s2 = Stmt("for i := 1 to 9 with 2 do x := i;");
  auto* f1 = dynamic_cast<TZaroTree_For*>(s1.get());
  auto* f2 = dynamic_cast<TZaroTree_For*>(s2.get());
  ASSERT_NE(f1, nullptr);
  ASSERT_NE(f2, nullptr);
  for (TZaroTree_For* f : {f1, f2}) {
    EXPECT_EQ(f->LoopType, loopUp);
    EXPECT_EQ(Sx(f->Counter()) + " " + Sx(f->Limit()) + " " + Sx(f->Step()) + " " + Sx(f->Body()),
              "(:= i 1) 9 2 (:= x i)");
  }
  std::unique_ptr<TZaroTree_Base> s3 = Stmt("for i := 9 downto 1 do ;");
  EXPECT_EQ(dynamic_cast<TZaroTree_For*>(s3.get())->LoopType, loopDown);
}

TEST_F(ParseStatement, LooseSemicolons) {
  const char* src = "begin a := 1;; b := 2 end;";
  EXPECT_EQ(ErrorOf([&] { Stmt(src); }),
            "Found unexpected token \"b\", expected \"End\" at line 1, column 16 in file \"t.p\"");
  // The input works on this same option set, so the parser sees the change at the next Stmt.
  C.Options.Include(lcoLooseSemicolon);
  std::unique_ptr<TZaroTree_Base> s = Stmt(src);
  EXPECT_EQ(static_cast<TZaroTree_StatementList*>(s.get())->Count(), 2);
  // Under loose semicolons the last statement needs no terminator.
  EXPECT_EQ(static_cast<TZaroTree_StatementList*>(Stmt("begin a := 1 end;").get())->Count(), 1);
  // Ten empty statements are skipped; an eleventh ends the list.
  std::string ten = "begin a := 1" + std::string(11, ';') + " b := 2 end;";
  // The first of the eleven semicolons ends a := 1, which leaves ten empty statements.
  EXPECT_EQ(static_cast<TZaroTree_StatementList*>(Stmt(ten).get())->Count(), 2);
  std::string eleven = "begin a := 1" + std::string(12, ';') + " b := 2 end;";
  EXPECT_NE(ErrorOf([&] { Stmt(eleven); }), "(no error)");
}

TEST_F(ParseStatement, LooseSyntaxLeavesOutThenDoAndOf) {
  const char* src = "if x = 0 begin y := 3; end;";
  EXPECT_EQ(ErrorOf([&] { Stmt(src); }),
            "Found unexpected token \"begin\", expected \"Then\" at line 1, column 10 in file \"t.p\"");
  C.Options.Include(lcoLooseSyntax);
  std::unique_ptr<TZaroTree_Base> s = Stmt(src);
  CompileRun(s.get());
  EXPECT_EQ(Val("y"), 3);
  EXPECT_NE(dynamic_cast<TZaroTree_While*>(Stmt("while x = 1 begin end;").get()), nullptr);
}

TEST_F(ParseStatement, Errors) {
  struct Case {
    const char* Src;
    const char* Message;
  } cases[] = {
      {"try a := 1; end;", "Found unexpected token \"End\" at line 1, column 13"},
      {"for i do x := 1;", "Variable expected at line 1, column 7"},
      {"repeat a := 1; b := 2;", "Found unexpected token \"\", expected \"Until\""},
      {"case x of 1; end;", "Found unexpected token \"SemiColon\" at line 1, column 12"},
      {"case x of 1 x := 1; end;", "Operator expected at line 1, column 13"},
      {"begin a := 1 end;", "Found unexpected token \"End\" at line 1, column 14"},
      {"while x do", "(no error)"},
  };
  for (const Case& c : cases) {
    std::string m = ErrorOf([&] { Stmt(c.Src); });
    // Only the start is compared, so a row may leave out the file name or position. A row of "(no
    // error)" must parse.
    EXPECT_EQ(m.substr(0, std::string(c.Message).size()), c.Message) << c.Src << " -> " << m;
  }
}

TEST_F(ParseStatement, DeepNestingIsAnErrorNotACrash) {
  std::string deep;
  // No begin is closed, so an error is due at any depth; it has to arrive as an exception.
  for (int k = 0; k < 3000; ++k) deep += "begin ";
  EXPECT_NE(ErrorOf([&] { Stmt(deep); }), "(no error)");
}

}  // namespace
}  // namespace vantrel::test
